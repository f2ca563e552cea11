// The purchase suggestion on both engines, from its dialog: consumption 10 raised by 20 %
// less stock 3 and 2 ordered is 7; a negative stock counts as none; 2,3 with no reserve
// rounds up to 3; transfers are no consumption; "critical only" drops a suggestion of 0; the
// value totals print as money; no type ticked is refused before running. "Criar cotação" writes the branch's quotation with its
// lines and total in one transaction, as the quotation window starts one; a line that fails
// leaves nothing; a second quotation of the branch is refused.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDISugestaoDeCompras.h"

#include <functional>
#include <thread>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sugestao {

// ARROZ: minimum 4, consumption 10, stock 3, 2 ordered. FEIJAO: the same with stock -5.
// SAL: consumption 2,3, no minimum. OLEO: only transferred, no minimum, no stock. LIMPEZA
// (type T, not in quotations): consumption 1.
class SugestaoDeCompras : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // rows a test before this one read from its own database answer for none of these
        FuncoesInfo::FinalizaFuncoesInfo();
        Constantes::InitConstantes();
        const QDate d = Funcoes::BeginOfMonth(TDateTime::today()).date().addMonths(-1);
        const int mes = d.year() * 10000 + d.month() * 100;
        const QString quando = QDate::currentDate().addDays(-3).toString(u"yyyy-MM-dd"_s) + u" 10:00:00"_s;
        for (const QString &sql : {
                 u"INSERT INTO Setores (Código, Descrição) VALUES (1, 'DEPOSITO')"_s,
                 u"INSERT INTO Categorias (Código, Descrição) VALUES (1, 'MERCEARIA')"_s,
                 u"INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')"_s,
                 u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('901', 'COTAÇÕES', '901', 1, 200)"),
                 u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, EstoqueMínimo) VALUES "
                    "(1, 'ARROZ', 'I', 1, 'UN', 'UN', 2, 4), (2, 'FEIJAO', 'I', 1, 'UN', 'UN', 3, 4), "
                    "(3, 'SAL', 'I', 1, 'UN', 'UN', 1.5, NULL), (4, 'OLEO', 'I', 1, 'UN', 'UN', 8, NULL), "
                    "(5, 'LIMPEZA', 'T', 1, 'UN', 'UN', 10, NULL)"),
                 u"INSERT INTO Períodos (Código) VALUES (%1)"_s.arg(mes),
                 u8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES "
                    "(1, %1, 1, 1, 3), (2, %1, 1, 1, -5), (4, %1, 1, 1, 0)")
                     .arg(mes),
                 // an exit with the consumption, a transfer and an open purchase
                 u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão) VALUES (1, 1, 206, '%1'), (2, 1, 210, '%1')")
                     .arg(quando),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Tipo) VALUES (3, 1, 201)"),
                 u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (1, 1, -1, 1), (2, 2, -1, 1)"),
                 u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaRequisição) VALUES (3, 3, 1, 1, '%1')")
                     .arg(quando),
                 u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator) VALUES "
                    "(1, 1, 0, 1, 10, 1), (1, 2, 0, 2, 5, 2), (1, 3, 0, 3, 2.3, 1), (1, 4, 0, 5, 1, 1), "
                    "(2, 1, 0, 4, 5, 1), (3, 1, 0, 1, 2, 1), (3, 2, 0, 2, 2, 1)"),
             })
            ASSERT_NO_THROW(conn().Execute(sql)) << sql.toStdString();
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        FuncoesGerais::NumeroDeUnidades(true);
        RelatoriosDeProdutos::Instala();
        salvo_ = T_fmDISugestaoDeCompras::Mostra;
        T_fmDISugestaoDeCompras::Mostra = [this](T_R_ &r, int) {
            QStringList linhas;
            if (r.Prepare())
                for (const TPage &p : r.qrRelatorio->Pages())
                    for (const TPlacedBand &b : p.Bands) {
                        if (b.Type == rbGroupFooter || b.Type == rbSummary)
                            for (const TPlacedText &t : b.Texts)
                                if (t.Control->objectName().endsWith(u"Valor"))
                                    totais << t.Control->objectName() + u'=' + t.Text;
                        if (b.Type != rbDetail) continue;
                        QString produto, compre;
                        for (const TPlacedText &t : b.Texts) {
                            if (t.Control->objectName() == u"qrexProduto") produto = t.Text;
                            if (t.Control->objectName() == u"qrdbSugestao") compre = t.Text;
                        }
                        linhas << produto + u'=' + compre;
                    }
            relatorios << linhas;
        };
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        T_fmDISugestaoDeCompras::Mostra = salvo_;
        if (!IsSkipped()) {
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesGerais::Esvazia();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
            FuncoesGerais::NumeroDeUnidades(true);
        }
        SchemaDatabaseTest::TearDown();
    }
    void abre(const std::function<void(T_fmDISugestaoDeCompras *)> &acao)
    {
        JanelaModal::Com<T_fmDISugestaoDeCompras>([] { Janelas::Abre(u"T_fmDISugestaoDeCompras"_s); }, acao);
    }
    static void aperta(QWidget *w, const QString &nome)
    {
        auto *b = qobject_cast<QAbstractButton *>(JanelaModal::Controle(w, nome));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    // Types the reserve and presses "Visualizar".
    static void relatorio(T_fmDISugestaoDeCompras *w, const QString &reserva)
    {
        JanelaModal::Digita(w, u"edReserva"_s, reserva);
        aperta(w, u"buOK"_s);
    }
    QList<QStringList> relatorios;
    // the value totals of the group footers and of the summary, every report in turn
    QStringList totais;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(SugestaoDeCompras, ConsumptionMinimumStockAndOrdersMakeTheSuggestion)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    abre([this](T_fmDISugestaoDeCompras *w) {
        relatorio(w, u"20"_s);
        relatorio(w, u"0"_s);
        aperta(w, u"chCriticos"_s);
        relatorio(w, u"0"_s);
        aperta(w, u"chArredondar"_s);
        relatorio(w, u"0"_s);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_TRUE(caixas.shown().isEmpty()) << caixas.texts().join(u'|').toStdString();
    ASSERT_EQ(relatorios.size(), 4);
    // 10 x 1,2 - (3 + 2) = 7; -5 counts as 0: 12 - 2 = 10; 2,3 x 1,2 = 2,76 up to 3; 1,2 up to 2
    EXPECT_EQ(relatorios[0], (QStringList{u"0001 ARROZ=7"_s, u"0002 FEIJAO=10"_s, u"0005 LIMPEZA=2"_s, u"0003 SAL=3"_s}));
    EXPECT_EQ(relatorios[1], (QStringList{u"0001 ARROZ=5"_s, u"0002 FEIJAO=8"_s, u"0005 LIMPEZA=1"_s, u"0003 SAL=3"_s}));
    // not only the critical ones: OLEO, only transferred, suggests 0 (printed "-")
    EXPECT_EQ(relatorios[2], (QStringList{u"0001 ARROZ=5"_s, u"0002 FEIJAO=8"_s, u"0005 LIMPEZA=1"_s, u"0004 OLEO=-"_s,
                                          u"0003 SAL=3"_s}));
    EXPECT_EQ(relatorios[3].last(), u"0003 SAL=2,3"_s) << relatorios[3].join(u' ').toStdString();
}

TEST_P(SugestaoDeCompras, ValueTotalsPrintAsMoney)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    abre([this](T_fmDISugestaoDeCompras *w) {
        relatorio(w, u"20"_s);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_TRUE(caixas.shown().isEmpty()) << caixas.texts().join(u'|').toStdString();
    // 7 x 2 + 10 x 3 + 2 x 10 + 3 x 1,50 = 68,50, never the quantity form "68,5"
    EXPECT_EQ(totais, (QStringList{u"qrexGrupoValor=68,50"_s, u"qrexGeralValor=68,50"_s}));
}

TEST_P(SugestaoDeCompras, NoTypeTickedIsRefusedBeforeRunning)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    abre([this](T_fmDISugestaoDeCompras *w) {
        w->clTipos->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < w->clTipos->count(); ++i) {
            w->clTipos->setCurrentRow(i);
            if (w->clTipos->item(i)->checkState() == Qt::Checked) Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
        }
        aperta(w, u"buOK"_s);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_TRUE(relatorios.isEmpty());
    ASSERT_EQ(caixas.shown().size(), 1);
    EXPECT_TRUE(caixas.texts()[0].contains(u"marque ao menos um tipo de produto"_s)) << caixas.texts()[0].toStdString();
}

TEST_P(SugestaoDeCompras, CreatingTheQuotationWritesItWholeOnce)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    abre([this](T_fmDISugestaoDeCompras *w) {
        // a report run leaves the quotation's fields closed until the button opens them
        relatorio(w, u"20"_s);
        for (QWidget *c : std::initializer_list<QWidget *>{w->dpDataEntrega, w->dpDataConferencia, w->lcSetorEntrega})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        aperta(w, u"buCotacao"_s);
        EXPECT_EQ(w->buCotacao->text(), u"Criar cotação"_s);
        EXPECT_TRUE(w->dpDataEntrega->isEnabled());
        aperta(w, u"buCotacao"_s);
        // a second one: the branch has an open quotation now
        aperta(w, u"buCotacao"_s);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_EQ(caixas.texts(), (QStringList{u"Preencha a data e o setor para gerar a lista."_s,
                                           u"A lista de compras será gerada apenas para os insumos, produtos e beneficiamentos."_s,
                                           u"Lista de compras gerada!"_s, u"Já existe uma cotação em aberto."_s}));
    const qint32 codigo = MovimentoDeEstoque::CotacaoAberta(1);
    ASSERT_GT(codigo, 0);
    const auto cabecalho = conn().Select(u8("SELECT Tipo, ValorDoLançamento, ValorTotal, Status FROM Lançamentos WHERE Código = :C"),
                                         QVariantList{codigo});
    ASSERT_EQ(cabecalho.rows.size(), 1);
    EXPECT_EQ(cabecalho.rows[0][0].toInt(), 200);
    // 7 x 2 + 10 x 3 + 3 x 1,5 (LIMPEZA is no ingredient, product or processed good)
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(cabecalho.rows[0][1]), 48.5);
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(cabecalho.rows[0][2]), 48.5);
    const auto pedido = conn().Select(u8("SELECT Natureza, Status FROM Pedidos WHERE Lançamento = :C"), QVariantList{codigo});
    ASSERT_EQ(pedido.rows.size(), 1);
    EXPECT_EQ(pedido.rows[0][0].toInt(), 0) << "a quotation moves no stock";
    EXPECT_EQ(pedido.rows[0][1].toInt(), 1024);
    // the quotation window reads it back as the branch's product list
    MovimentoDeEstoque::TDocumento d;
    QString erro;
    ASSERT_TRUE(MovimentoDeEstoque::CarregaCotacao(codigo, 0, d, erro)) << erro.toStdString();
    QStringList linhas;
    for (const auto &l : d.Linhas) linhas << u"%1:%2:%3"_s.arg(l.Produto).arg(l.Qde).arg(l.PrecoTotal.toDouble());
    EXPECT_EQ(linhas, (QStringList{u"1:7:14"_s, u"2:10:30"_s, u"3:3:4.5"_s}));
}

TEST_P(SugestaoDeCompras, ALineThatFailsLeavesNothing)
{
    if (IsSkipped()) return;
    if (isPostgres()) {
        conn().Execute(u"CREATE FUNCTION falha_terceira() RETURNS trigger AS $$ BEGIN "
                       "IF NEW.Item = 3 THEN RAISE EXCEPTION 'falha'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s);
        conn().Execute(u8("CREATE TRIGGER falha BEFORE INSERT ON Pedidos_Produtos FOR EACH ROW EXECUTE FUNCTION falha_terceira()"));
    } else {
        conn().Execute(u8("CREATE TRIGGER falha BEFORE INSERT ON Pedidos_Produtos WHEN NEW.Item = 3 "
                          "BEGIN SELECT RAISE(ABORT, 'falha'); END"));
    }
    const auto contagem = [this] {
        return conn().Select(u8("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 200")).rows[0][0].toInt() * 1000 +
               conn().Select(u8("SELECT COUNT(*) FROM Pedidos_Produtos")).rows[0][0].toInt();
    };
    const int antes = contagem();
    fmDISugestaoDeCompras::TCotacao c;
    c.Linhas = {{1, 7, Currency::fromDouble(2)}, {2, 10, Currency::fromDouble(3)}, {3, 3, Currency::fromDouble(1.5)}};
    EXPECT_ANY_THROW(fmDISugestaoDeCompras::GravaCotacao(c));
    EXPECT_EQ(contagem(), antes);
    EXPECT_EQ(MovimentoDeEstoque::CotacaoAberta(1), 0);
}

// Another station's quotation written between the check and the insert: the unique index
// refuses the second, which writes nothing and says so.
TEST_P(SugestaoDeCompras, TwoStationsAtOnceMakeOneQuotation)
{
    if (IsSkipped()) return;
    fmDISugestaoDeCompras::TCotacao c;
    // a product without a purchase price: the total is 0, stored as 0
    c.Linhas = {{1, 7, Currency()}};
    const qint32 primeira = fmDISugestaoDeCompras::GravaCotacao(c);
    ASSERT_GT(primeira, 0);
    const auto total = conn().Select(u8("SELECT ValorDoLançamento, ValorTotal FROM Lançamentos WHERE Código = :C"), QVariantList{primeira});
    EXPECT_FALSE(total.rows[0][0].isNull());
    EXPECT_FALSE(total.rows[0][1].isNull());
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(total.rows[0][0]), 0);
    c.Linhas = {{2, 10, Currency::fromDouble(3)}};
    try {
        fmDISugestaoDeCompras::GravaCotacao(c);
        ADD_FAILURE() << "a second open quotation of the branch was written";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(u"Outra estação acaba de abrir a cotação"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 200")).rows[0][0].toInt(), 1);
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Produto = 2 AND Pedido > 3")).rows[0][0].toInt(), 0);
}

INSTANTIATE_ENGINES(SugestaoDeCompras);

// Each product's newest purchase of the 90 days before 30/06/2026 12:00. ARROZ (1) was bought
// on 20/06 and again on 25/06; FEIJAO (2) twice in document 1 and once in document 2, all at
// the same instant; MILHO (8) twice in document 1 at that instant; SAL (6) on 10/05 from no
// supplier. Not to be found: TRIGO (3), bought before the 90 days, and OLEO (5), only sold.
// The branch 2 bought AZEITE (4) and, on 29/06, 1,100 lines of ACUCAR (7) in one document:
// enough lines to stop the newest-first reading of the whole company before the others.
class UltimasCompras : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QStringList acucar;
        for (int item = 1; item <= 1100; ++item)
            acucar << u"(7, %1, 0, 7, %1, 1, %2)"_s.arg(item).arg(1 + item / 1000.0, 0, 'f', 3);
        for (const QString &sql : {
                 u"INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"_s,
                 u"INSERT INTO Fornecedores (Código, Nome, Contato, Telefones) VALUES (1, 'ATACADO', 'ANA', '3333-1111')"_s,
                 u"INSERT INTO Categorias (Código, Descrição) VALUES (1, 'MERCEARIA')"_s,
                 u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'ARROZ', 'I', 1, 'UN', 'UN'), "
                    "(2, 'FEIJAO', 'I', 1, 'UN', 'UN'), (3, 'TRIGO', 'I', 1, 'UN', 'UN'), (4, 'AZEITE', 'I', 1, 'UN', 'UN'), "
                    "(5, 'OLEO', 'I', 1, 'UN', 'UN'), (6, 'SAL', 'I', 1, 'UN', 'UN'), (7, 'ACUCAR', 'I', 1, 'UN', 'UN'), "
                    "(8, 'MILHO', 'I', 1, 'UN', 'UN')"),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão, Fornecedor) VALUES "
                    "(1, 1, 201, '2026-06-20 09:00:00', 1), (2, 1, 201, '2026-06-20 09:00:00', 1), "
                    "(3, 1, 201, '2026-06-25 10:00:00', 1), (4, 1, 201, '2026-03-01 10:00:00', 1), "
                    "(5, 2, 201, '2026-06-21 10:00:00', 1), (6, 1, 206, '2026-06-26 10:00:00', NULL), "
                    "(7, 2, 201, '2026-06-29 08:00:00', 1), (8, 1, 201, '2026-05-10 10:00:00', NULL)"),
                 u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (1, 1, 1, 1), (2, 2, 1, 1), "
                    "(3, 3, 1, 1), (4, 4, 1, 1), (5, 5, 1, 2), (6, 6, -1, 1), (7, 7, 1, 2), (8, 8, 1, 1)"),
                 u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço) VALUES "
                    "(1, 1, 0, 1, 5, 1, 2), (1, 2, 0, 2, 1, 1, 10), (1, 3, 0, 2, 2, 1, 11), (1, 4, 0, 8, 1, 1, 7), "
                    "(1, 5, 0, 8, 2, 1, 8), (2, 1, 0, 2, 3, 1, 12), (3, 1, 0, 1, 6, 1, 2.5), (4, 1, 0, 3, 1, 1, 9), "
                    "(5, 1, 0, 4, 1, 1, 20), (6, 1, 0, 5, 1, 1, 5), (8, 1, 0, 6, 1, 1, 4)"),
                 u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço) VALUES ") + acucar.join(u", "_s),
             })
            ASSERT_NO_THROW(conn().Execute(sql)) << sql.left(300).toStdString();
    }
};

TEST_P(UltimasCompras, EachProductsNewestPurchaseOfTheNinetyDays)
{
    if (IsSkipped()) return;
    const auto texto = [](const QHash<qint32, fmDISugestaoDeCompras::TUltimaCompra> &compras) {
        QStringList linhas;
        for (qint32 p = 1; p <= 8; ++p)
            if (compras.contains(p)) {
                const auto &c = compras[p];
                linhas << u"%1 %2 %3 %4x%5"_s.arg(p)
                              .arg(c.Fornecedor.isEmpty() ? u"-"_s : c.Fornecedor,
                                   c.Data.toQDateTime().toString(u"dd/MM hh:mm"_s))
                              .arg(c.Qde)
                              .arg(c.Preco);
            }
        return linhas;
    };
    const TDateTime agora = TDateTime::encode(2026, 6, 30, 12);
    const QList<qint32> produtos{1, 2, 3, 4, 5, 6, 7, 8};
    const QStringList daMatriz{u"1 ATACADO 3333-1111 (ANA) 25/06 10:00 6x2.5"_s, u"2 ATACADO 3333-1111 (ANA) 20/06 09:00 3x12"_s,
                               u"6 - 10/05 10:00 1x4"_s, u"8 ATACADO 3333-1111 (ANA) 20/06 09:00 2x8"_s};
    // the branch 1 reads every line newest first; the whole company stops after ACUCAR's
    // lines and looks for the others on their own: the same lines either way
    const struct {
        qint16 unidade;
        QStringList esperado;
    } casos[] = {
        {1, daMatriz},
        {0,
         {daMatriz[0], daMatriz[1], u"4 ATACADO 3333-1111 (ANA) 21/06 10:00 1x20"_s, daMatriz[2],
          u"7 ATACADO 3333-1111 (ANA) 29/06 08:00 1100x2.1"_s, daMatriz[3]}},
    };
    // read on the report's connection, and read beside it from before the products are known
    // (the 1,100 lines cut that reading inside ACUCAR's instant)
    using TLe = std::function<QHash<qint32, fmDISugestaoDeCompras::TUltimaCompra>(qint16, const QList<qint32> &)>;
    const std::pair<const char *, TLe> maneiras[] = {
        {"in turn", [agora](qint16 u, const QList<qint32> &p) { return fmDISugestaoDeCompras::UltimasCompras(u, agora, p); }},
        {"beside", [agora](qint16 u, const QList<qint32> &p) { return fmDISugestaoDeCompras::TUltimasCompras(u, agora).Le(p); }},
        // the reading beside had every line before the products were known
        {"beside, read ahead",
         [agora](qint16 u, const QList<qint32> &p) {
             fmDISugestaoDeCompras::TUltimasCompras compras(u, agora);
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             return compras.Le(p);
         }},
        // the products that may be asked known from the start: the reading beside stops for
        // them, and looks for the ones it missed, before the products are asked
        {"beside, candidates read ahead",
         [agora](qint16 u, const QList<qint32> &p) {
             fmDISugestaoDeCompras::TUltimasCompras compras(u, agora, true, u8("SELECT Código FROM Produtos"));
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             return compras.Le(p);
         }},
        {"beside, candidates", [agora](qint16 u, const QList<qint32> &p) {
             return fmDISugestaoDeCompras::TUltimasCompras(u, agora, true, u8("SELECT Código FROM Produtos")).Le(p);
         }},
        // a product asked that was not a candidate: its lines were passed over, and it is looked
        // for on its own
        {"beside, product 2 no candidate",
         [agora](qint16 u, const QList<qint32> &p) {
             fmDISugestaoDeCompras::TUltimasCompras compras(u, agora, true, u8("SELECT Código FROM Produtos WHERE Código <> :C"), {2});
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             return compras.Le(p);
         }},
    };
    for (const auto &[maneira, le] : maneiras) {
        for (const auto &caso : casos) EXPECT_EQ(texto(le(caso.unidade, produtos)), caso.esperado) << maneira << ", branch " << caso.unidade;
        // only the products asked
        EXPECT_EQ(texto(le(0, {2})), QStringList{daMatriz[1]}) << maneira;
        EXPECT_TRUE(le(0, {}).isEmpty()) << maneira;
    }
    // a reading beside nobody asks stops when it is let go, and the next one is had as usual
    { fmDISugestaoDeCompras::TUltimasCompras largada(0, agora); }
    EXPECT_EQ(texto(fmDISugestaoDeCompras::TUltimasCompras(1, agora).Le(produtos)), daMatriz);
}

INSTANTIATE_ENGINES(UltimasCompras);

} // namespace sugestao
