/*
 * Lists products on paper or in preview, from the choices made in a dialog. The dialog turns its
 * bound record and combos into one criteria value, Sql turns that into a statement plus the values
 * to bind, and the report receives both through SetSql before it is shown. While printing, each
 * product row has its costs worked out before its band is drawn, then its recipe is queried again
 * and its notes are wrapped into lines. The report's expressions read the current query row or
 * members filled by those steps, so the order of the band handlers matters. A single product can
 * also be shown directly, with the same columns but without group and summary.
 */
#include "stock/fmDIProdutos.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/fm.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The ten product types, in the register's order.
const QList<std::pair<QString, QString>> &diTiposDeProduto()
{
    static const QList<std::pair<QString, QString>> tipos = {
        {u"P"_s, u"Produto"_s},        {u"I"_s, u"Insumo"_s},          {u"S"_s, u"Serviço"_s},
        {u"G"_s, u"Taxa de Entrega"_s}, {u"X"_s, u"Taxa de Serviço"_s}, {u"F"_s, u"Fabricação"_s},
        {u"C"_s, u"Composição"_s},     {u"B"_s, u"Beneficiamento"_s},  {u"R"_s, u"Perda"_s},
        {u"T"_s, u"Patrimônio"_s},
    };
    return tipos;
}

// Each value is stored as the item's data, so the criteria and the saved settings work with values
// and not with positions. Items can be reordered without changing what a saved setting means.
QComboBox *diCombo(QWidget *Pai, const char *Nome, const QList<std::pair<QVariant, QString>> &Itens)
{
    auto *c = new QComboBox(Pai);
    c->setObjectName(QString::fromLatin1(Nome));
    for (const auto &[valor, texto] : Itens) c->addItem(texto, valor);
    return c;
}

// Selects by value. A value that is no longer in the list makes findData return -1, and the first
// item is taken instead, so the combo does not end up without a selection.
void diEscolhe(QComboBox *Combo, const QVariant &Valor)
{
    const int i = Combo->findData(Valor);
    Combo->setCurrentIndex(i >= 0 ? i : 0);
}

// Shown in the supplier column as it stands; diGrupo puts a space before it when it serves as a
// group name.
const QString diSemFornecedor = u"<Sem Fornecedor>"_s;

// The group's expression, and its order, of a grouping.
QString diGrupo(int Agrupar)
{
    // The result is an SQL expression, not a value: a column for category, a column with a
    // fallback for supplier, and a quoted constant for anything else, which puts all rows into one
    // group.
    if (Agrupar == 1) return u"C.Descrição"_s;
    if (Agrupar == 2) return DataBase::SrvIsNull(u"F.Nome"_s, DataBase::SrvQuotedStr(u' ' + diSemFornecedor));
    return DataBase::SrvQuotedStr(u"(GERAL)"_s);
}

// This piece ends in a comma and diPrecos opens with " AS Fornecedor", so a supplier expression
// has to be placed between them. Both statements are built that way, which gives the report the
// same field names whichever one it runs.
const QString diColunas =
    u"P.Código, P.Descrição, P.Ativo, P.Tipo, P.UNA, P.UNAFator, P.UNE, C.Descrição AS Categoria, "_s;
const QString diPrecos =
    u" AS Fornecedor, P.Disponível, P.Tributação, P.Alíquota, P.IPI, P.PreçoDeCompra, P.PercentualDeCusto, "
    "P.PercentualDeLucro, P.Consignado, P.PreçoDeVenda, P.Observações"_s;
// The inner join leaves out a product whose category has no row. The left join keeps a product
// without a supplier, with F.Nome null, which is why that column is wrapped in SrvIsNull.
const QString diDeOnde =
    u"FROM (Produtos P INNER JOIN Categorias C ON P.Categoria = C.Código) LEFT JOIN Fornecedores F ON P.Fornecedor = F.Código"_s;

} // namespace

namespace fmDIProdutos {

// Each condition ends in AND and SrvEverCond closes the list, so filters can be added or left out
// freely. With Situacao 1 and Categoria 5 the text gets a condition on P.Ativo and one on
// :Categoria, and Valores holds just 5. Values must be appended in the order their placeholders
// appear, because SetSql assigns them by position.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    // The caller's list may hold values from an earlier call, which would shift the positions.
    Valores.clear();
    QStringList s{u"SELECT"_s, diGrupo(c.Agrupar) + u" AS Grupo, "_s + diColunas +
                                   SrvIsNull(u"F.Nome"_s, SrvQuotedStr(diSemFornecedor)) + diPrecos,
                  diDeOnde, u"WHERE"_s};
    if (c.Produto > 0) {
        // one product: the filters do not apply
        s << u"(P.Código = :Produto) AND"_s;
        Valores << c.Produto;
    } else {
        // 1 asks for active and 2 for inactive products; another value, such as the combo's 9,
        // adds no condition. Disponibilidade works the same way below.
        if (c.Situacao == 1 || c.Situacao == 2) s << u"(P.Ativo = "_s + SrvBool(c.Situacao == 1) + u") AND"_s;
        // Both "9" and an empty text mean all types, so default criteria do not filter by type.
        if (c.Tipo != u"9" && !c.Tipo.isEmpty()) s << u"(P.Tipo = "_s + SrvQuotedStr(c.Tipo) + u") AND"_s;
        if (c.Tributacao != u"9" && !c.Tributacao.isEmpty())
            s << u"(P.Tributação = "_s + SrvQuotedStr(c.Tributacao) + u") AND"_s;
        if (c.Disponibilidade == 1 || c.Disponibilidade == 2)
            s << u"(P.Disponível = "_s + SrvBool(c.Disponibilidade == 1) + u") AND"_s;
        // Codes start above zero here: 0 is what an unset category gives and means all of them.
        if (c.Categoria > 0) {
            s << u"(P.Categoria = :Categoria) AND"_s;
            Valores << c.Categoria;
        }
        if (!c.Fornecedor.trimmed().isEmpty()) {
            // refused unless a whole number, then bound
            s << u"(P.Fornecedor = :Fornecedor) AND"_s;
            Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.trimmed()).toLongLong();
        }
    }
    // Needed even when no filter was added, since WHERE must be followed by a condition.
    s << SrvEverCond();
    // Rows of one group must come out next to each other, because the group band compares
    // consecutive rows. The grouping column therefore goes first, then the description, with the
    // code deciding between equal descriptions.
    QString ordem = u"ORDER BY "_s;
    if (c.Agrupar == 1) ordem += SrvOrderText(u"C.Descrição"_s) + u", "_s;
    // the products without a main supplier first, whatever the collation makes of the blank
    else if (c.Agrupar == 2)
        ordem += SrvIIf(u"F.Nome IS NULL"_s, u"0"_s, u"1"_s) + u", "_s + SrvOrderText(u"F.Nome"_s) + u", "_s;
    s << ordem + SrvOrderText(u"P.Descrição"_s) + u", P.Código"_s;
    return s.join(u'\n');
}

// Returns the same columns as Sql, so the same bands can print the row. The group is a blank
// constant because SoEsteProduto turns its band off, and no ORDER BY is needed for one product
// code.
QString SqlDoCadastro(qint32 Produto, QVariantList &Valores)
{
    using namespace DataBase;
    Valores = {Produto};
    return QStringList{u"SELECT "_s + SrvQuotedStr(u" "_s) + u" AS Grupo, "_s + diColunas +
                           SrvIsNull(u"F.Nome"_s, SrvQuotedStr(u"(Não Informado)"_s)) + diPrecos,
                       diDeOnde, u"WHERE P.Código = :Produto"_s}
        .join(u'\n');
}

// Only the category and supplier filters are described. With both set the result reads like
// "Categoria: Bebidas, Fornecedor: Silva"; with neither, or with a single product chosen, it is
// empty.
QString TextoDosCriterios(const TCriterios &c)
{
    if (c.Produto > 0) return {};
    QStringList partes;
    if (c.Categoria > 0) partes << u"Categoria: "_s + c.NomeDaCategoria;
    if (!c.Fornecedor.trimmed().isEmpty()) partes << u"Fornecedor: "_s + c.NomeDoFornecedor;
    return partes.join(u", "_s);
}

// The factor is left out when it is 1 and the second unit when it equals the first. UNA "CX",
// factor 12 and UNE "UN" give "CX 12UN"; "UN", 1 and "UN" give "UN".
QString TextoDaUnidade(const QString &UNA, double Fator, const QString &UNE)
{
    QString texto = UNA;
    if (Fator != 1) texto += u' ' + Funcoes::FormatFloat(u",0.###"_s, Fator);
    if (UNE != UNA) texto += UNE;
    return texto;
}

// The rate follows the description only for codes C and S, and IPI only when above zero. Code C
// with a rate of 18 and IPI of 5 gives the description followed by " 18% IPI 5%".
QString TextoDaTributacao(const QString &Tributacao, double Aliquota, double IPI)
{
    QString texto = FuncoesGerais::DescricaoDaAliquota(Tributacao);
    if (Tributacao == u"C" || Tributacao == u"S") texto += u' ' + Funcoes::FormatFloat(u",0.##"_s, Aliquota) + u'%';
    if (IPI > 0) texto += u" IPI "_s + Funcoes::FormatFloat(u",0.##"_s, IPI) + u'%';
    return texto;
}

} // namespace fmDIProdutos

// ---------------------------------------------------------------------------------------------
// The layout

namespace {

// Height of one printed line. The product band is built from it: three lines plus 1 gives 14.5,
// with tops at 0, 4.5 and 9.
constexpr double diLinha = 4.5;

// The name is made from the number of controls already in the band, so a label added later to the
// same band gets a different number.
TQRLabel *diRotulo(TQRBand *Banda, const QString &Texto, double Esquerda, double Topo, double Largura,
                   Qt::Alignment Alinhamento = Qt::AlignLeft)
{
    auto *l = Banda->Add<TQRLabel>(u"qrlb"_s + QString::number(Banda->Controls().size()));
    l->Caption = Texto;
    l->Left = Esquerda, l->Top = Topo, l->Width = Largura, l->Height = diLinha;
    l->Alignment = Alinhamento;
    l->Font = Relatorio::ReportFont(7, true);
    return l;
}

// The expression is kept as a function and not evaluated here, so it must capture by value
// whatever the constructor holds locally. The control is returned so that the caller can set its
// font or keep it for colouring.
TQRExpr *diValor(TQRBand *Banda, const QString &Nome, double Esquerda, double Topo, double Largura,
                 std::function<QVariant()> Expressao, const QString &Mascara = {}, Qt::Alignment Alinhamento = Qt::AlignLeft)
{
    auto *e = Banda->Add<TQRExpr>(Nome);
    e->Expression = std::move(Expressao);
    e->Mask = Mascara;
    e->Left = Esquerda, e->Top = Topo, e->Width = Largura, e->Height = diLinha;
    e->Alignment = Alinhamento;
    return e;
}

QString diContagem(int Itens) { return Funcoes::Concorda(u"%c ite+m*ns"_s, u' ', Itens); }

} // namespace

// Lays out the bands but gives the main query no statement: SetSql or SoEsteProduto has to be
// called before the report is shown.
T_fmDIProdutos_RL::T_fmDIProdutos_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDIProdutos_RL"_s);
    qrRelatorio->ReportTitle = u"Produtos"_s;
    qrRelatorio->PageSize = QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter, u"Letter"_s, QPageSize::FuzzyOrientationMatch);
    Shading = true;
    // Usable width between the margins. Right-hand controls are placed or stretched relative to
    // it, while the left-hand positions are fixed numbers.
    const double largura = qrRelatorio->PaperSize().width() - qrRelatorio->LeftMargin - qrRelatorio->RightMargin;
    qrlbEmpresa->Width = largura - 80;
    qrlbDataHora->Left = largura - 40;
    qrsyTitulo->Width = largura;
    qrlbDescricao->Width = largura;
    qrlbSistema->Width = largura - 40;
    qrsyPagina->Left = largura - 40;

    // Holds the recipe of one product at a time; reabreComposicao changes its parameter as the
    // main query moves on.
    qeComposicao = new TQuery(this);
    qeComposicao->setObjectName(u"qeComposicao"_s);
    qeComposicao->LockType = ltReadOnly;
    qeComposicao->SetSQL(
        u"SELECT C.Produto2, P.Descrição, C.QDE, C.Fator, C.Observações, P.UNAFator, P.UNE, P.Tipo, P.PreçoDeCompra, "
        "P.PercentualDeCusto, P.Consignado FROM Produtos_Composições C INNER JOIN Produtos P ON C.Produto2 = P.Código "
        "WHERE C.Produto = :Produto ORDER BY "_s +
        DataBase::SrvOrderText(u"P.Descrição"_s) + u", C.Produto2"_s);

    // Looks the field up on each call, so an expression sees the row that is current when it runs.
    // The lambda holds only this, and its copies stay valid after the constructor returns.
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };

    // the group: its name; its footer and the summary count the products
    qrgrGrupo->Height = 6;
    // A change in this value starts a new group, which relies on the ordering made by Sql.
    qrgrGrupo->Expression = [this] { return qeRelatorio->FieldByName(u"Grupo"_s)->AsString(); };
    diValor(qrgrGrupo, u"qrdbGrupo"_s, 0, 1, largura, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font =
        Relatorio::ReportFont(9, true);
    // The group's count restarts at its header and grows in the detail band's BeforePrint, so the
    // footer finds the finished count.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { noGrupo_ = 0; };
    qrbnGrupoRodape->Height = 6;
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    // The trim removes the space that diGrupo puts before the name for products without a
    // supplier.
    diValor(qrbnGrupoRodape, u"qrexTotalDoGrupo"_s, 0, 1, largura, [this, campo] {
        return u"Total de "_s + campo(u"Grupo"_s)->AsString().trimmed() + u": "_s + diContagem(noGrupo_);
    })->Font = Relatorio::ReportFont(8, true);
    qrbnSumario->Height = 6;
    diValor(qrbnSumario, u"qrexTotalGeral"_s, 0, 1, largura, [this] { return u"Total Geral: "_s + diContagem(noTotal_); })
        ->Font = Relatorio::ReportFont(8, true);

    // the product: three lines
    qrbnDetalhe->Height = 3 * diLinha + 1;
    diRotulo(qrbnDetalhe, u"Produto:"_s, 0, 0, 14);
    diValor(qrbnDetalhe, u"qrexProduto"_s, 14, 0, 100, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    })->Font = Relatorio::ReportFont(8, true);
    diRotulo(qrbnDetalhe, u"Unidade:"_s, 116, 0, 13);
    diValor(qrbnDetalhe, u"qrexUnidade"_s, 129, 0, 20, [campo] {
        return fmDIProdutos::TextoDaUnidade(campo(u"UNA"_s)->AsString(), campo(u"UNAFator"_s)->AsFloat(),
                                            campo(u"UNE"_s)->AsString());
    });
    diRotulo(qrbnDetalhe, u"Tributação:"_s, 150, 0, 16);
    diValor(qrbnDetalhe, u"qrexTributacao"_s, 166, 0, largura - 166, [campo] {
        return fmDIProdutos::TextoDaTributacao(campo(u"Tributação"_s)->AsString(), campo(u"Alíquota"_s)->AsFloat(),
                                               campo(u"IPI"_s)->AsFloat());
    });
    diRotulo(qrbnDetalhe, u"Categoria:"_s, 0, diLinha, 16);
    diValor(qrbnDetalhe, u"qrdbCategoria"_s, 16, diLinha, 62, [campo] { return campo(u"Categoria"_s)->AsString(); });
    diRotulo(qrbnDetalhe, u"Fornecedor:"_s, 80, diLinha, 17);
    diValor(qrbnDetalhe, u"qrdbFornecedor"_s, 97, diLinha, largura - 97, [campo] { return campo(u"Fornecedor"_s)->AsString(); });
    const double t = 2 * diLinha;
    // The third section of the mask prints a dash for zero.
    const QString dinheiro = u",##0.00;;-"_s;
    diRotulo(qrbnDetalhe, u"Compra:"_s, 0, t, 12);
    diValor(qrbnDetalhe, u"qrdbPrecoDeCompra"_s, 12, t, 22, [campo] { return campo(u"PreçoDeCompra"_s)->AsFloat(); },
            dinheiro, Qt::AlignRight);
    diRotulo(qrbnDetalhe, u"Custo:"_s, 38, t, 10);
    // Reads the member filled by calculaProduto and not a column, since the cost comes from
    // PrecoDeCusto.
    diValor(qrbnDetalhe, u"qrexPrecoDeCusto"_s, 48, t, 22, [this] { return custo_.toDouble(); }, dinheiro, Qt::AlignRight);
    diRotulo(qrbnDetalhe, u"Ideal:"_s, 74, t, 10);
    // A product that is not available for sale shows a text instead of a number here, in the sale
    // price and in the difference.
    auto *ideal = diValor(qrbnDetalhe, u"qrexPrecoIdeal"_s, 84, t, 22,
                          [this]() -> QVariant { return paraVenda_ ? QVariant(ideal_.toDouble()) : QVariant(u"(nv)"_s); },
                          u",##0.00;(,##0.00);-"_s, Qt::AlignRight);
    diRotulo(qrbnDetalhe, u"Venda:"_s, 110, t, 11);
    diValor(qrbnDetalhe, u"qrdbPrecoDeVenda"_s, 121, t, 22,
            [this, campo]() -> QVariant { return paraVenda_ ? QVariant(campo(u"PreçoDeVenda"_s)->AsFloat()) : QVariant(u"(nv)"_s); },
            dinheiro, Qt::AlignRight);
    diRotulo(qrbnDetalhe, u"Difer.:"_s, 147, t, 11);
    auto *diferenca = diValor(qrbnDetalhe, u"qrexDiferenca"_s, 158, t, 22,
                              [this]() -> QVariant { return paraVenda_ ? QVariant(diferenca_) : QVariant(u"(nv)"_s); },
                              u",0.00\"%\";(,0.00\"%\");-"_s, Qt::AlignRight);
    // The handler already on the band is kept and called first; replacing it outright would lose
    // what it does for the row. The recipe bands later copy this band's colour.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, ideal, diferenca](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        // Must run before the colours are chosen and the expressions are read, otherwise they
        // would show the previous product's figures.
        calculaProduto();
        // Black is set explicitly because the control is reused for each product and would
        // otherwise stay red after a negative one.
        ideal->FontColor = paraVenda_ && ideal_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
        diferenca->FontColor = paraVenda_ && diferenca_ < 0 ? QColor(Qt::red) : QColor(Qt::black);
        ++noGrupo_;
        ++noTotal_;
    };

    // the recipe lines, under the product in its row's colour
    qrbnComposicaoCabecalho = qrRelatorio->AddBand(rbSubHeader, u"qrbnComposicaoCabecalho"_s);
    qrbnComposicaoCabecalho->Height = diLinha;
    qrbnComposicaoCabecalho->Font = Relatorio::ReportFont(7, true);
    // One table serves both the headings and the value columns below, which use it by index, so a
    // column moved here moves in both. The last column takes whatever width is left after 174.
    const struct {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
    } colunas[] = {{"Composição", 4, 70, Qt::AlignLeft},    {"Observações", 76, 40, Qt::AlignLeft},
                   {"Qde", 117, 20, Qt::AlignRight},         {"Fator", 138, 14, Qt::AlignRight},
                   {"Qde Líquida", 153, 20, Qt::AlignRight}, {"Cst parcial", 174, largura - 174, Qt::AlignRight}};
    // The titles are plain char literals with accented letters, so they are converted as UTF-8.
    for (const auto &c : colunas) diRotulo(qrbnComposicaoCabecalho, QString::fromUtf8(c.titulo), c.esquerda, 0, c.largura, c.alinhamento);
    // Copied at print time, because the product band's colour can differ from one product to the
    // next.
    qrbnComposicaoCabecalho->BeforePrint = [this](TQRBand *b, bool &) { b->Color = qrbnDetalhe->Color; };

    qrbnComposicao = qrRelatorio->AddBand(rbSubDetail, u"qrbnComposicao"_s);
    qrbnComposicao->Height = diLinha;
    qrbnComposicao->Font = Relatorio::ReportFont(7);
    qrbnComposicao->DataSet = qeComposicao;
    qrbnComposicao->HeaderBand = qrbnComposicaoCabecalho;
    // Reloads the recipe for the product being printed and clears its cost sum before the lines
    // are added up.
    qrbnComposicao->Requery = [this](TQRBand *) { reabreComposicao(); };
    const auto linha = [this](const QString &n) { return qeComposicao->FieldByName(n); };
    const auto quantidade = [](double q) { return Funcoes::FormatFloat(u",0.####"_s, q); };
    diValor(qrbnComposicao, u"qrexComponente"_s, colunas[0].esquerda, 0, colunas[0].largura, [linha] {
        return FuncoesGerais::CodigoDoProduto(linha(u"Produto2"_s)->Value()) + u' ' + linha(u"Descrição"_s)->AsString();
    });
    diValor(qrbnComposicao, u"qrdbObservacoes"_s, colunas[1].esquerda, 0, colunas[1].largura,
            [linha] { return linha(u"Observações"_s)->AsString(); });
    diValor(qrbnComposicao, u"qrexQDE"_s, colunas[2].esquerda, 0, colunas[2].largura,
            [linha, quantidade] { return quantidade(linha(u"QDE"_s)->AsFloat()) + u' ' + linha(u"UNE"_s)->AsString(); }, {},
            Qt::AlignRight);
    diValor(qrbnComposicao, u"qrexFator"_s, colunas[3].esquerda, 0, colunas[3].largura,
            [linha, quantidade] { return quantidade(linha(u"Fator"_s)->AsFloat()); }, {}, Qt::AlignRight);
    // Net quantity is the quantity times the factor: 2 with a factor of 0.5 prints as 1, followed
    // by the component's unit.
    diValor(qrbnComposicao, u"qrexQDELiquida"_s, colunas[4].esquerda, 0, colunas[4].largura, [linha, quantidade] {
        return quantidade(linha(u"Fator"_s)->AsFloat() * linha(u"QDE"_s)->AsFloat()) + u' ' + linha(u"UNE"_s)->AsString();
    }, {}, Qt::AlignRight);
    diValor(qrbnComposicao, u"qrexCustoParcial"_s, colunas[5].esquerda, 0, colunas[5].largura,
            [this] { return custoDaLinha_.toDouble(); }, u",0.00##;;-"_s, Qt::AlignRight);
    // The line's cost uses QDE alone, without the factor: 0.25 of a component costing 10 gives
    // 2.5. It is computed before the line's expressions are read and added to the sum that the
    // recipe footer prints, so this must run once per line.
    qrbnComposicao->BeforePrint = [this, linha](TQRBand *b, bool &) {
        b->Color = qrbnDetalhe->Color;
        const Currency custo = FuncoesGerais::PrecoDeCusto(linha(u"Produto2"_s)->AsInteger());
        custoDaLinha_ = Currency::fromDouble(linha(u"QDE"_s)->AsFloat() * custo.toDouble());
        custoDaComposicao_ += custoDaLinha_;
    };
    qrbnComposicaoRodape = qrRelatorio->AddBand(rbSubFooter, u"qrbnComposicaoRodape"_s);
    qrbnComposicaoRodape->Height = diLinha + 1;
    qrbnComposicao->FooterBand = qrbnComposicaoRodape;
    diRotulo(qrbnComposicaoRodape, u"Custo da Composição:"_s, 120, 0, 52, Qt::AlignRight);
    diValor(qrbnComposicaoRodape, u"qrexCustoDaComposicao"_s, colunas[5].esquerda, 0, colunas[5].largura,
            [this] { return custoDaComposicao_.toDouble(); }, u",0.00#"_s, Qt::AlignRight)
        ->Font = Relatorio::ReportFont(7, true);
    qrbnComposicaoRodape->BeforePrint = [this](TQRBand *b, bool &) { b->Color = qrbnDetalhe->Color; };

    // the preparation notes, one printed line each
    qrbnPreparoCabecalho = qrRelatorio->AddBand(rbSubHeader, u"qrbnPreparoCabecalho"_s);
    qrbnPreparoCabecalho->Height = diLinha;
    diRotulo(qrbnPreparoCabecalho, u"Modo de preparo:"_s, 4, 0, 60);
    // This band has no data set; Requery prepares the lines and OnNeedData hands them out.
    qrbnPreparo = qrRelatorio->AddBand(rbSubDetail, u"qrbnPreparo"_s);
    qrbnPreparo->Height = 3.5;
    qrbnPreparo->Font = Relatorio::FixedFont(7);
    qrbnPreparo->HeaderBand = qrbnPreparoCabecalho;
    auto *texto = qrbnPreparo->Add<TQRLabel>(u"qrlbPreparo"_s);
    texto->Left = 4, texto->Width = largura - 4, texto->Height = 3.5;
    // Wraps the current product's notes at 120 characters, a count that matches a printed width
    // because the font is fixed. Blank notes are handled apart, since splitting an empty text
    // would still give one empty line. The position goes back to the start for each product.
    qrbnPreparo->Requery = [this](TQRBand *) {
        const QString notas = qeRelatorio->FieldByName(u"Observações"_s)->AsString();
        preparo_ = notas.trimmed().isEmpty() ? QStringList() : Funcoes::MyWrapText(notas, 120).split(u'\n');
        linhaDoPreparo_ = 0;
    };
    // Each call delivers one line and moves on; setting mais to false once the list is used up
    // ends the band.
    qrbnPreparo->OnNeedData = [this, texto](TQRBand *, bool &mais) {
        mais = linhaDoPreparo_ < preparo_.size();
        if (mais) texto->Caption = preparo_.at(linhaDoPreparo_++);
    };
}

// Values are matched to parameters by position and not by name, and the loop stops at the shorter
// of the two lists. The statement goes in first because the parameters belong to it.
void T_fmDIProdutos_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

// Prepares the report for a single product, replacing SetSql for the caller. Group, summary and
// row shading are turned off, as they have no use with one row.
void T_fmDIProdutos_RL::SoEsteProduto(qint32 Produto)
{
    QVariantList valores;
    // SetSql takes the list by reference, so it sees the value that SqlDoCadastro stores there,
    // whichever argument is evaluated first.
    SetSql(fmDIProdutos::SqlDoCadastro(Produto, valores), valores);
    qrgrGrupo->Enabled = false;
    qrbnSumario->Enabled = false;
    Shading = false;
}

void T_fmDIProdutos_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The overall count is reset only here, so running the same report object again does not add
    // to the earlier total.
    noGrupo_ = noTotal_ = 0;
    // the recipe query is ready before the first product asks for its lines
    if (!qeComposicao->Active()) {
        // Product 0 is a placeholder that lets the query open; reabreComposicao sets the real code
        // later.
        qeComposicao->Parameters().ParamByName(u"Produto"_s).Value = 0;
        qeComposicao->Open();
    }
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Relies on the main query standing on the product being printed. The query is closed before its
// parameter changes and reopened to fetch the new lines, and the cost sum restarts with them.
void T_fmDIProdutos_RL::reabreComposicao()
{
    custoDaComposicao_ = {};
    qeComposicao->Close();
    qeComposicao->Parameters().ParamByName(u"Produto"_s).Value = qeRelatorio->FieldByName(u"Código"_s)->AsInteger();
    qeComposicao->Open();
}

// Fills the members that the product band prints. For a product not available for sale only the
// cost is worked out; the ideal price and the difference stay at zero and the expressions print
// "(nv)" instead.
void T_fmDIProdutos_RL::calculaProduto()
{
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    custo_ = FuncoesGerais::PrecoDeCusto(campo(u"Código"_s)->AsInteger());
    paraVenda_ = campo(u"Disponível"_s)->AsBoolean();
    ideal_ = {};
    diferenca_ = 0;
    if (!paraVenda_) return;
    ideal_ = FuncoesGerais::PrecoIdeal(custo_, campo(u"PercentualDeLucro"_s)->AsFloat());
    // The difference is a percentage of the ideal price: an ideal of 10 gives 20 for a sale price
    // of 12 and -20 for 8. An ideal price of zero or less is skipped, which also avoids dividing
    // by zero.
    if (ideal_ > Currency())
        diferenca_ = (campo(u"PreçoDeVenda"_s)->AsFloat() - ideal_.toDouble()) / ideal_.toDouble() * 100;
}

// ---------------------------------------------------------------------------------------------
// The dialog

std::function<void(T_R_ &, int)> T_fmDIProdutos::Mostra = [](T_R_ &Relatorio, int Tag) {
    // Tag 1 prints directly and another value opens the preview. Both ways of showing the report
    // go through this function, so replacing it redirects them together.
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

// The report lives only during this call, so whatever Mostra holds must be done with it before
// returning.
void T_fmDIProdutos::ImprimeProduto(qint32 Produto)
{
    T_fmDIProdutos_RL relatorio;
    relatorio.SoEsteProduto(Produto);
    Mostra(relatorio, 0);
}

// Product, category and supplier are fields of tbListagem, while the other choices live only in
// their combos. The lookup queries are just defined here and opened when the dialog is first
// shown.
T_fmDIProdutos::T_fmDIProdutos(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(u"fmDIProdutos"_s);
    setWindowTitle(u"Produtos"_s);
    tbListagem->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    tbListagem->AddFieldDef(u"Descrição"_s, TFieldType::String, 50);
    tbListagem->AddFieldDef(u"Categoria"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Fornecedor"_s, TFieldType::Integer);
    // A new record starts from the saved choices; the handler also sets the combos, so they must
    // exist before a record is inserted.
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };
    TField *produto = tbListagem->AddField(u"Produto"_s, TFieldType::Integer, fkData);
    produto->DisplayLabel = u"Produto"_s;
    TField *descricao = tbListagem->AddField(u"Descrição"_s, TFieldType::String, fkData, 50);
    tbListagem->AddField(u"Categoria"_s, TFieldType::Smallint, fkData);
    tbListagem->AddField(u"Fornecedor"_s, TFieldType::Integer, fkData);

    QWidget *p = pnCampos;
    edProduto = Ligado<TDBEdit>(p, "edProduto", dsDados, u"Produto"_s);
    edDescricao = Ligado<TDBEdit>(p, "edDescricao", dsDados, u"Descrição"_s);
    // The description is filled in by the product lookup, so it can be neither typed in nor
    // reached with Tab.
    edDescricao->setReadOnly(true);
    edDescricao->setFocusPolicy(Qt::NoFocus);
    produto->OnSetText = [this, descricao](TField *f, const QString &texto) {
        if (texto.trimmed().isEmpty()) {
            f->Clear();
        } else {
            FuncoesBusca::ProdutoSetText(f, texto.trimmed(), descricao, edDescricao);
        }
        if (f->IsNull()) descricao->SetAsString(u"(Todos)"_s);
        habilitaFiltros();
    };

    cbSituacao = diCombo(p, "cbSituacao", {{9, u"(Todas)"_s}, {1, u"Ativos"_s}, {2, u"Inativos"_s}});
    // The value for all is the text "9" and not a number, because the type codes are letters and
    // Sql compares texts.
    QList<std::pair<QVariant, QString>> tipos{{u"9"_s, u"(Todos)"_s}};
    for (const auto &[letra, nome] : diTiposDeProduto()) tipos.append({letra, nome});
    cbTipo = diCombo(p, "cbTipo", tipos);
    cbTributacao = diCombo(p, "cbTributacao", {{u"9"_s, u"(Todas)"_s}, {u"S"_s, u"ISS"_s}, {u"C"_s, u"ICMS"_s},
                                               {u"I"_s, u"Isento"_s}, {u"U"_s, u"Substituição"_s}, {u"N"_s, u"Não Incidência"_s}});
    cbDisponibilidade = diCombo(p, "cbDisponibilidade", {{9, u"(Todas)"_s}, {1, u"Disponíveis"_s}, {2, u"Indisponíveis"_s}});
    qeCategorias_ = Lista(this, "qeCategorias", u"SELECT Código, Descrição FROM Categorias ORDER BY "_s +
                                                    DataBase::SrvOrderText(u"Descrição"_s));
    // the suppliers of products: those that are some product's main supplier
    qeFornecedores_ = Lista(this, "qeFornecedores",
                            u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos P WHERE "
                            "P.Fornecedor = F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));
    lcCategoria = Consulta(p, "lcCategoria", dsDados, u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todas)"_s);
    lcFornecedor = Consulta(p, "lcFornecedor", dsDados, u"Fornecedor"_s, qeFornecedores_, u"Nome"_s, u"(Todos)"_s);
    // With 9, diGrupo falls back to its constant and buOKClick hides the group band.
    cbAgrupar = diCombo(p, "cbAgrupar", {{1, u"Por Categoria"_s}, {2, u"Por Fornecedor"_s}, {9, u"Não Agrupar"_s}});

    auto *formulario = new QFormLayout;
    auto *linhaDoProduto = new QHBoxLayout;
    linhaDoProduto->addWidget(edProduto);
    linhaDoProduto->addWidget(edDescricao, 1);
    edProduto->setMaximumWidth(90);
    formulario->addRow(u"P&roduto:"_s, linhaDoProduto);
    // A row whose field is a layout gets no buddy by itself, so the label's shortcut has to be
    // tied to the product edit here.
    qobject_cast<QLabel *>(formulario->labelForField(linhaDoProduto))->setBuddy(edProduto);
    formulario->addRow(u"&Situação:"_s, cbSituacao);
    formulario->addRow(u"&Tipo:"_s, cbTipo);
    formulario->addRow(u"Tri&butação:"_s, cbTributacao);
    formulario->addRow(u"&Disponibilidade:"_s, cbDisponibilidade);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(u"&Agrupar:"_s, cbAgrupar);
    // A widget accepts only one layout, so the existing one must go before the new one can be
    // installed.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDIProdutos::FormCreate()
{
    T_fmDI::FormCreate();
    // the dialog runs again and again with what the operator chose
    CloseAfterOK = false;
}

void T_fmDIProdutos::FormShow()
{
    // The lookup lists are opened on the first show only and stay open for later ones.
    if (!abertas_) {
        abertas_ = true;
        qeCategorias_->Open();
        qeFornecedores_->Open();
    }
    T_fmDI::FormShow();
    habilitaFiltros();
    // opened by the register for its loaded product: that product's layout, previewed
    const qint32 produto = property("Produto").toInt();
    if (produto > 0) {
        // Cleared at once so that a later show works as the ordinary dialog. The code has already
        // been copied and travels in the lambda.
        setProperty("Produto", QVariant());
        // The zero timer lets the current show finish before the preview opens and the dialog
        // closes.
        QTimer::singleShot(0, this, [this, produto] {
            // An exception must not escape into Qt's event loop. As close() comes after the catch,
            // the dialog also closes when the report fails.
            try {
                ImprimeProduto(produto);
            } catch (...) {
                fm::HandleException();
            }
            close();
        });
    }
}

// Restores what tbListagemBeforePost saved. Without saved settings the filters start at 9, meaning
// all, and the grouping at 2, by supplier. A category of 0 or an empty supplier leaves its field
// unset.
void T_fmDIProdutos::novosParametros()
{
    diEscolhe(cbSituacao, ReadFormConfig(u"cbSituacao"_s, 9));
    diEscolhe(cbTipo, ReadFormConfig(u"cbTipo"_s, u"9"_s));
    diEscolhe(cbTributacao, ReadFormConfig(u"cbTributacao"_s, u"9"_s));
    diEscolhe(cbDisponibilidade, ReadFormConfig(u"cbDisponibilidade"_s, 9));
    diEscolhe(cbAgrupar, ReadFormConfig(u"cbAgrupar"_s, 2));
    if (const int categoria = ReadFormConfig(u"lcCategoria"_s, 0); categoria > 0)
        tbListagem->FieldByName(u"Categoria"_s)->SetAsInteger(categoria);
    if (const QString fornecedor = ReadFormConfig(u"lcFornecedor"_s, QString()); !fornecedor.isEmpty())
        tbListagem->FieldByName(u"Fornecedor"_s)->SetAsString(fornecedor);
    // The product is not among the saved settings, so a new record starts with all products.
    tbListagem->FieldByName(u"Produto"_s)->Clear();
    tbListagem->FieldByName(u"Descrição"_s)->SetAsString(u"(Todos)"_s);
}

// The filters are enabled only while the table is active and its product is null, the same split
// that Sql makes between one product and the filtered list.
void T_fmDIProdutos::habilitaFiltros()
{
    // a chosen product stands alone: the filters keep their values but do not apply
    const bool todos = tbListagem->Active() && tbListagem->FieldByName(u"Produto"_s)->IsNull();
    // The grouping combo is left out on purpose of the list, since Sql applies the grouping to a
    // single product too.
    for (QWidget *w : std::initializer_list<QWidget *>{cbSituacao, cbTipo, cbTributacao, cbDisponibilidade, lcCategoria,
                                                       lcFornecedor})
        w->setEnabled(todos);
}

// Saves the item values and not their positions, under the names that novosParametros reads back.
// An unset category is stored as 0, which is read back as no category.
void T_fmDIProdutos::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    WriteFormConfig(u"cbSituacao"_s, cbSituacao->currentData().toInt());
    WriteFormConfig(u"cbTipo"_s, cbTipo->currentData().toString());
    WriteFormConfig(u"cbTributacao"_s, cbTributacao->currentData().toString());
    WriteFormConfig(u"cbDisponibilidade"_s, cbDisponibilidade->currentData().toInt());
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"lcCategoria"_s, d->FieldByName(u"Categoria"_s)->AsInteger());
    WriteFormConfig(u"lcFornecedor"_s, d->FieldByName(u"Fornecedor"_s)->AsString(), true);
}

// Gathers the bound fields and the combos into one value. A product of 0 stands for none chosen.
// The two names are the texts on display and serve only the report's description, while the
// filters use the codes.
fmDIProdutos::TCriterios T_fmDIProdutos::Criterios() const
{
    fmDIProdutos::TCriterios c;
    c.Produto = tbListagem->FieldByName(u"Produto"_s)->AsInteger();
    c.Situacao = cbSituacao->currentData().toInt();
    c.Tipo = cbTipo->currentData().toString();
    c.Tributacao = cbTributacao->currentData().toString();
    c.Disponibilidade = cbDisponibilidade->currentData().toInt();
    c.Categoria = qint16(tbListagem->FieldByName(u"Categoria"_s)->AsInteger());
    c.Fornecedor = tbListagem->FieldByName(u"Fornecedor"_s)->AsString();
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.NomeDaCategoria = lcCategoria->currentText();
    c.NomeDoFornecedor = lcFornecedor->currentText();
    return c;
}

// The criteria are read after the inherited step has run. Each click builds a fresh report, so a
// group band hidden for one run does not stay hidden in the next.
void T_fmDIProdutos::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDIProdutos::TCriterios c = Criterios();
    T_fmDIProdutos_RL relatorio;
    QVariantList valores;
    // Sql fills valores through its reference before SetSql's body reads it, so passing both in
    // one call works.
    relatorio.SetSql(fmDIProdutos::Sql(c, valores), valores);
    relatorio.qrlbDescricao->Caption = fmDIProdutos::TextoDosCriterios(c);
    if (c.Agrupar == 9) relatorio.qrgrGrupo->Enabled = false;
    Mostra(relatorio, Preview ? 0 : 1);
}
