// The band engine's sub-detail bands (their own query re-run under each detail row, or rows
// asked for one by one) and its label pages (detail bands side by side in columns).

#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/db/DataSetSQL.h"
#include "shell/relatorios/Relatorio.h"

#include <QtCore/QStringList>
#include <cmath>

namespace bandas {

// Each placed band of the report as "name:texts", page after page, a "--" between pages.
QStringList placed(const TQuickRep &rep)
{
    QStringList out;
    for (size_t p = 0; p < rep.Pages().size(); ++p) {
        if (p > 0) out << QStringLiteral("--");
        for (const TPlacedBand &b : rep.Pages()[p].Bands) {
            QStringList texts;
            for (const TPlacedText &t : b.Texts) texts << t.Text;
            out << b.Name + u':' + texts.join(u'|');
        }
    }
    return out;
}

TQRExpr *expr(TQRBand *band, const QString &name, std::function<QVariant()> e)
{
    auto *t = band->Add<TQRExpr>(name);
    t->Expression = std::move(e);
    t->Width = 30;
    return t;
}

class SubDetalhe : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        conn().Execute(q("CREATE TABLE Mestre (Código INTEGER PRIMARY KEY, Nome VARCHAR(20))"));
        conn().Execute(q("CREATE TABLE Linhas (Código %1, Mestre INTEGER, Item VARCHAR(20), Valor NUMERIC(19,4))").arg(identityKey()));
        RegisterCanonicalNames({q("Mestre"), q("Código"), q("Nome"), q("Linhas"), q("Item"), q("Valor")});
        for (int i = 1; i <= 3; ++i)
            conn().Execute(q("INSERT INTO Mestre (Código, Nome) VALUES (:C, :N)"), QVariantList{i, q("M%1").arg(i)});
        // three lines under M1, none under M2, one under M3
        const struct {
            int mestre;
            const char *item;
            double valor;
        } linhas[] = {{1, "b", 2.5}, {1, "a", 1.25}, {1, "c", 3}, {3, "z", 7}};
        for (const auto &l : linhas)
            conn().Execute(q("INSERT INTO Linhas (Mestre, Item, Valor) VALUES (:M, :I, :V)"),
                           QVariantList{l.mestre, q(l.item), l.valor});
    }
};

// The recipe-style listing: header, the master row's own lines in their order and a footer
// with their sum; a master row without lines prints neither header nor footer; the group
// footer and the summary still close after the last sub-detail row.
TEST_P(SubDetalhe, EachMasterRowPrintsItsOwnLinesBetweenHeaderAndFooter)
{
    TQuickRep rep;
    rep.PageSize = QPageSize(QPageSize::A4);
    TQuery mestre, linhas;
    mestre.SetSQL(q("SELECT Código, Nome FROM Mestre ORDER BY Código"));
    mestre.Open();
    linhas.SetSQL(q("SELECT Item, Valor FROM Linhas WHERE Mestre = :Mestre ORDER BY Item"));
    linhas.Parameters().ParamByName(q("Mestre")).Value = 0;
    linhas.Open();
    rep.DataSet = &mestre;

    TQRBand *detalhe = rep.AddBand(rbDetail, q("det"));
    expr(detalhe, q("nome"), [&] { return mestre.FieldByName(q("Nome"))->AsString(); });
    TQRBand *cab = rep.AddBand(rbSubHeader, q("cab"));
    expr(cab, q("t"), [] { return q("Linhas"); });
    TQRBand *sub = rep.AddBand(rbSubDetail, q("sub"));
    expr(sub, q("item"), [&] { return linhas.FieldByName(q("Item"))->AsString(); });
    TQRBand *rod = rep.AddBand(rbSubFooter, q("rod"));
    double soma = 0;
    expr(rod, q("soma"), [&] { return QString::number(soma); });
    sub->DataSet = &linhas;
    sub->HeaderBand = cab;
    sub->FooterBand = rod;
    int consultas = 0;
    sub->Requery = [&](TQRBand *) {
        ++consultas;
        soma = 0;
        linhas.Close();
        linhas.Parameters().ParamByName(q("Mestre")).Value = mestre.FieldByName(q("Código"))->AsInteger();
        linhas.Open();
    };
    sub->AfterPrint = [&](TQRBand *, bool printed) {
        if (printed) soma += linhas.FieldByName(q("Valor"))->AsFloat();
    };
    rep.AddBand(rbSummary, q("sum"));

    rep.Prepare();
    EXPECT_EQ(consultas, 3);
    EXPECT_EQ(placed(rep), (QStringList{q("det:M1"), q("cab:Linhas"), q("sub:a"), q("sub:b"), q("sub:c"), q("rod:6.75"),
                                        q("det:M2"), q("det:M3"), q("cab:Linhas"), q("sub:z"), q("rod:7"), q("sum:")}));
}

INSTANTIATE_ENGINES(SubDetalhe);

// Rows asked for one by one (a product's notes cut into lines), and a long run of them
// flowing onto the next page after the band that started it.
TEST(SubDetalheSemConsulta, LinesAskedOneByOneFlowOntoTheNextPage)
{
    TQuickRep rep;
    rep.PageSize = QPageSize(QSizeF(100, 60), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    rep.TopMargin = rep.BottomMargin = 5;
    const QList<QStringList> notas{{q("x1"), q("x2")}, {}, {q("y1"), q("y2"), q("y3"), q("y4"), q("y5"), q("y6"), q("y7"), q("y8"), q("y9"), q("y10")}};
    int mestre = -1, linha = 0;
    TQRBand *detalhe = rep.AddBand(rbDetail, q("det"));
    expr(detalhe, q("m"), [&] { return QString::number(mestre); });
    rep.OnNeedData = [&](TQuickRep *, bool &more) {
        more = ++mestre < notas.size();
        linha = 0;
    };
    TQRBand *cab = rep.AddBand(rbSubHeader, q("cab"));
    TQRBand *sub = rep.AddBand(rbSubDetail, q("sub"));
    sub->HeaderBand = cab;
    QString atual;
    expr(sub, q("l"), [&] { return atual; });
    sub->OnNeedData = [&](TQRBand *, bool &more) {
        more = linha < notas[mestre].size();
        if (more) atual = notas[mestre][linha++];
    };
    rep.Prepare();
    // 50 mm of room, 5 mm bands: ten a page
    ASSERT_EQ(rep.PageCount(), 2);
    EXPECT_EQ(placed(rep), (QStringList{q("det:0"), q("cab:"), q("sub:x1"), q("sub:x2"), q("det:1"), q("det:2"), q("cab:"),
                                        q("sub:y1"), q("sub:y2"), q("sub:y3"), q("--"), q("sub:y4"), q("sub:y5"), q("sub:y6"),
                                        q("sub:y7"), q("sub:y8"), q("sub:y9"), q("sub:y10")}));
}

// A sheet of 3 x 10 labels: left to right, then down, each column at its place, a new sheet
// when the last row is full; a band after the labels starts below their last row.
TEST(Etiquetas, LabelsFillEachRowThenEachSheet)
{
    TQuickRep rep;
    rep.PageSize = QPageSize(QPageSize::Letter);
    rep.TopMargin = 12.7, rep.BottomMargin = 12.7, rep.LeftMargin = 4.8, rep.RightMargin = 4.8;
    rep.Columns = 3;
    rep.ColumnWidth = 66.7;
    rep.ColumnSpace = 3.1;
    TQRBand *etiqueta = rep.AddBand(rbDetail, q("et"));
    etiqueta->Height = 25.4;
    int n = 0;
    expr(etiqueta, q("n"), [&] { return QString::number(n); });
    rep.OnNeedData = [&](TQuickRep *, bool &more) { more = ++n <= 31; };
    TQRBand *sumario = rep.AddBand(rbSummary, q("fim"));
    sumario->Height = 5;
    rep.Prepare();

    ASSERT_EQ(rep.PageCount(), 2);
    const auto &primeira = rep.Pages()[0].Bands;
    ASSERT_EQ(primeira.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const QRectF r = primeira[size_t(i)].Rect;
        EXPECT_NEAR(r.left(), 4.8 + (i % 3) * (66.7 + 3.1), 1e-6) << i;
        EXPECT_NEAR(r.top(), 12.7 + (i / 3) * 25.4, 1e-6) << i;
        EXPECT_NEAR(r.width(), 66.7, 1e-6);
        EXPECT_EQ(primeira[size_t(i)].Texts.front().Text, QString::number(i + 1));
        // the label's text sits inside its own column
        EXPECT_NEAR(primeira[size_t(i)].Texts.front().Rect.left(), r.left(), 1e-6);
    }
    const auto &segunda = rep.Pages()[1].Bands;
    ASSERT_EQ(segunda.size(), 2u);
    EXPECT_EQ(segunda[0].Texts.front().Text, q("31"));
    EXPECT_NEAR(segunda[0].Rect.left(), 4.8, 1e-6);
    EXPECT_EQ(segunda[1].Name, q("fim"));
    EXPECT_NEAR(segunda[1].Rect.top(), 12.7 + 25.4, 1e-6) << "the summary goes below the open row";
    EXPECT_NEAR(segunda[1].Rect.left(), 4.8, 1e-6);
}

// Without a column width the columns share the width between the margins.
TEST(Etiquetas, ColumnsShareTheWidthWhenNoneIsGiven)
{
    TQuickRep rep;
    rep.PageSize = QPageSize(QSizeF(100, 30), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    rep.LeftMargin = rep.RightMargin = 0, rep.TopMargin = rep.BottomMargin = 0;
    rep.Columns = 3;
    rep.ColumnSpace = 2;
    TQRBand *etiqueta = rep.AddBand(rbDetail, q("et"));
    etiqueta->Height = 25;
    int n = 0;
    rep.OnNeedData = [&](TQuickRep *, bool &more) { more = ++n <= 4; };
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 2);
    EXPECT_NEAR(rep.DetailWidth(), 32, 1e-6);
    EXPECT_NEAR(rep.Pages()[0].Bands[2].Rect.left(), 68, 1e-6);
    EXPECT_NEAR(rep.Pages()[1].Bands[0].Rect.left(), 0, 1e-6);
}

} // namespace bandas
