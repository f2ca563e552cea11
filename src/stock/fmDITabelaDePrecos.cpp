/*
 * Builds the price list of the active and available products, with one chosen sale price for each,
 * grouped by category or in a single group. The window keeps category and supplier in its
 * one-record dataset and the price, grouping and order in combo boxes, all stored as form
 * configuration and proposed again for a new record. On OK the choices are gathered in a
 * TCriterios, from which come the statement with its bound values and the criteria line under the
 * title. The report object takes both and counts the items as it prints, per group and in total.
 * Mostra then decides between preview and paper.
 */
#include "stock/fmDITabelaDePrecos.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Each item carries its numeric value as user data, so callers store and compare that value and
// never the position, which depends on how the list was filled.
QComboBox *tpCombo(QWidget *Pai, const char *Nome, const QList<std::pair<int, QString>> &Itens)
{
    auto *c = new QComboBox(Pai);
    c->setObjectName(QString::fromLatin1(Nome));
    for (const auto &[valor, texto] : Itens) c->addItem(texto, valor);
    return c;
}

// A value that isn't in the list selects the first item: a stored price 4 falls back to the first
// price when only three are offered. On an empty combo nothing gets selected.
void tpEscolhe(QComboBox *Combo, int Valor)
{
    const int i = Combo->findData(Valor);
    Combo->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

namespace fmDITabelaDePrecos {

QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    // Values are appended in the order their placeholders appear in the text, because SetSql
    // assigns them by position. A new condition must add its text and its value at the same point.
    Valores.clear();
    const bool porCategoria = c.Agrupar == 1;
    // The number becomes part of a column name and can't be bound, so it is held to 1 to 5: 0
    // gives 1 and 9 gives 5. Table 1 reads PreçoDeVenda without a suffix and table 3 reads
    // PreçoDeVenda3; both come out as PreçoDeVenda, so the report needs just one field name.
    const int tabela = std::clamp(c.Preco, 1, 5);
    QStringList s{u"SELECT "_s + (porCategoria ? u"C.Descrição"_s : SrvQuotedStr(u"(GERAL)"_s)) + u" AS Grupo,"_s,
                  u"P.Código, P.Descrição, P.UNA, P.UNAFator, P.UNE, P.PreçoDeVenda"_s +
                      (tabela > 1 ? QString::number(tabela) : QString()) + u" AS PreçoDeVenda"_s,
                  u"FROM Produtos P"_s};
    // The inner join leaves out products whose category doesn't exist in Categorias, while the
    // ungrouped list still shows them; the two totals can therefore differ.
    if (porCategoria) s << u"INNER JOIN Categorias C ON P.Categoria = C.Código"_s;
    s << u"WHERE (P.Ativo = "_s + SrvTrue() + u") AND (P.Disponível = "_s + SrvTrue() + u")"_s;
    if (c.Categoria > 0) {
        s << u"AND (P.Categoria = :Categoria)"_s;
        Valores << c.Categoria;
    }
    if (!c.Fornecedor.trimmed().isEmpty()) {
        // any product with a supplier line of theirs, main supplier or not; the code is bound
        s << u"AND EXISTS(SELECT * FROM Produtos_Fornecedores WHERE (Produto = P.Código) AND (Fornecedor = :Fornecedor))"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.trimmed()).toLongLong();
    }
    // The category description must lead the order, or the rows of one group would be scattered
    // and its header and subtotal would repeat. The product code at the end gives products with
    // equal descriptions a fixed sequence.
    s << u"ORDER BY "_s + (porCategoria ? SrvOrderText(u"C.Descrição"_s) + u", "_s : QString()) +
             (c.Ordenar == 1 ? u"P.Código"_s : SrvOrderText(u"P.Descrição"_s) + u", P.Código"_s);
    return s.join(u'\n');
}

QString TextoDosCriterios(const TCriterios &c)
{
    QStringList partes;
    // The price is named only when there is more than one to choose from. With no criterion at all
    // the result is an empty text.
    if (Funcoes::PrecosDeVenda() > 1) partes << u"Preço: "_s + Funcoes::PrecoDeVendaDescricao(c.Preco);
    if (c.Categoria > 0) partes << u"Categoria: "_s + c.NomeDaCategoria;
    if (!c.Fornecedor.trimmed().isEmpty()) partes << u"Fornecedor: "_s + c.NomeDoFornecedor;
    return partes.join(u';');
}

// Below two the singular is used, so 0 and 1 give "Item" and 2 gives "Itens".
QString Contagem(int Itens) { return Funcoes::MyFormatInt(Itens) + (Itens < 2 ? u" Item"_s : u" Itens"_s); }

} // namespace fmDITabelaDePrecos

T_fmDITabelaDePrecos_RL::T_fmDITabelaDePrecos_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDITabelaDePrecos_RL"_s);
    qrRelatorio->ReportTitle = u"Tabela de Preços"_s;
    const double largura = UsaPapel(QPageSize(QPageSize::A4));
    qrRelatorio->CustomPaper = false;
    Shading = true;
    // The expressions below run while the report prints, long after this constructor has returned.
    // They therefore capture campo by value, and it looks the field up at each call, when the
    // statement is already set.
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    const auto texto = [](TQRBand *banda, const QString &nome, double esquerda, double largura, std::function<QVariant()> e,
                          const QString &mascara = {}, Qt::Alignment a = Qt::AlignLeft) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Mask = mascara;
        t->Left = esquerda, t->Width = largura, t->Alignment = a;
        return t;
    };
    const auto rotulo = [](TQRBand *banda, const QString &texto, double esquerda, double largura, Qt::Alignment a) {
        auto *l = banda->Add<TQRLabel>(u"qrlb"_s + QString::number(banda->Controls().size()));
        l->Caption = texto;
        l->Left = esquerda, l->Width = largura, l->Alignment = a;
    };
    // Columns are measured from the right edge: with a width of 190 the price runs from 145 to 170
    // and the unit from 172 to 190, leaving 2 between them. The product takes the rest, less the
    // same gap.
    const double preco = largura - 45, un = largura - 18;
    rotulo(qrbnCabecalho, u"Produto"_s, 0, preco - 2, Qt::AlignLeft);
    rotulo(qrbnCabecalho, u"Preço"_s, preco, 25, Qt::AlignRight);
    rotulo(qrbnCabecalho, u"UN"_s, un, 18, Qt::AlignLeft);
    texto(qrbnDetalhe, u"qrexProduto"_s, 0, preco - 2, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    texto(qrbnDetalhe, u"qrdbPrecoDeVenda"_s, preco, 25, [campo] { return campo(u"PreçoDeVenda"_s)->AsFloat(); },
          u",##0.00;(,##0.00);-"_s, Qt::AlignRight);
    texto(qrbnDetalhe, u"qrdbUNE"_s, un, 18, [campo] { return campo(u"UNE"_s)->AsString(); });
    // The handler already on the band is kept and called first, since assigning a new one would
    // otherwise drop it. Both counters then advance once per detail row.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        ++noGrupo_;
        ++noTotal_;
    };

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    texto(qrgrGrupo, u"qrdbGrupo"_s, 0, largura, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font =
        Relatorio::ReportFont(9, true);
    // The group count restarts at the header, not at the footer, because the footer's expression
    // still has to read it after the last detail row.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { noGrupo_ = 0; };
    qrbnGrupoRodape->Height = 6;
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    texto(qrbnGrupoRodape, u"qrexTotalDoGrupo"_s, 0, largura, [this, campo] {
        return u"Total de "_s + campo(u"Grupo"_s)->AsString() + u": "_s + fmDITabelaDePrecos::Contagem(noGrupo_);
    });
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    texto(qrbnSumario, u"qrexTotalGeral"_s, 0, largura,
          [this] { return u"Total Geral: "_s + fmDITabelaDePrecos::Contagem(noTotal_); });
}

void T_fmDITabelaDePrecos_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    qeRelatorio->SetSQL(Sql);
    // Stops at the shorter of the two lists, so a surplus value or parameter is passed over
    // without an index error.
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

void T_fmDITabelaDePrecos_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Both counts start from zero at each run, so printing the same report object again doesn't
    // add to the earlier total.
    noGrupo_ = noTotal_ = 0;
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Held in a replaceable function so that the output can be redirected without changing the window.
// Tag 1 prints, and every other value opens the preview.
std::function<void(T_R_ &, int)> T_fmDITabelaDePrecos::Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

T_fmDITabelaDePrecos::T_fmDITabelaDePrecos(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(u"fmDITabelaDePrecos"_s);
    setWindowTitle(u"Tabela de Preços"_s);
    tbListagem->AddFieldDef(u"Categoria"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Fornecedor"_s, TFieldType::Integer);
    tbListagem->AddField(u"Categoria"_s, TFieldType::Smallint, fkData);
    tbListagem->AddField(u"Fornecedor"_s, TFieldType::Integer, fkData);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    QWidget *p = pnCampos;
    // Left empty here; FormShow adds the prices once their number and descriptions are read.
    cbPreco = tpCombo(p, "cbPreco", {});
    qeCategorias_ = Lista(this, "qeCategorias", u"SELECT Código, Descrição FROM Categorias ORDER BY "_s +
                                                    DataBase::SrvOrderText(u"Descrição"_s));
    // the suppliers of some product: a supplier line or the main supplier
    qeFornecedores_ = Lista(this, "qeFornecedores",
                            u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos_Fornecedores "
                            "PF WHERE PF.Fornecedor = F.Código) OR EXISTS (SELECT 1 FROM Produtos P WHERE P.Fornecedor = "
                            "F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));
    lcCategoria = Consulta(p, "lcCategoria", dsDados, u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todas)"_s);
    lcFornecedor = Consulta(p, "lcFornecedor", dsDados, u"Fornecedor"_s, qeFornecedores_, u"Nome"_s, u"(Todos)"_s);
    cbAgrupar = tpCombo(p, "cbAgrupar", {{1, u"Por Categoria"_s}, {9, u"Não Agrupar"_s}});
    cbOrdenar = tpCombo(p, "cbOrdenar", {{1, u"Código"_s}, {2, u"Descrição"_s}});
    auto *formulario = new QFormLayout;
    formulario->addRow(u"P&reço:"_s, cbPreco);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(u"&Agrupar:"_s, cbAgrupar);
    formulario->addRow(u"&Ordenar:"_s, cbOrdenar);
    // A widget holds one layout, and Qt refuses a second while the first exists. Deleting the old
    // one doesn't delete the controls it arranged, and a null pointer does no harm.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDITabelaDePrecos::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
}

void T_fmDITabelaDePrecos::FormShow()
{
    // The guard keeps a second showing from adding the prices to the combo again. Lists and prices
    // are loaded ahead of the inherited FormShow, because novosParametros can select a stored
    // price only among items that already exist.
    if (!abertas_) {
        abertas_ = true;
        qeCategorias_->Open();
        qeFornecedores_->Open();
        const int tabelas = Funcoes::PrecosDeVenda();
        for (int i = 1; i <= tabelas; ++i) cbPreco->addItem(Funcoes::PrecoDeVendaDescricao(i), i);
    }
    T_fmDI::FormShow();
    // one table: nothing to choose
    cbPreco->setEnabled(Funcoes::PrecosDeVenda() > 1);
}

// Runs for each new record of tbListagem. Category and supplier go into the record's fields, while
// the other three choices exist only in their combos. Without a stored value the proposal is the
// first price, grouped by category and ordered by description.
void T_fmDITabelaDePrecos::novosParametros()
{
    if (const int categoria = ReadFormConfig(u"lcCategoria"_s, 0); categoria > 0)
        tbListagem->FieldByName(u"Categoria"_s)->SetAsInteger(categoria);
    if (const QString fornecedor = ReadFormConfig(u"lcFornecedor"_s, QString()); !fornecedor.isEmpty())
        tbListagem->FieldByName(u"Fornecedor"_s)->SetAsString(fornecedor);
    tpEscolhe(cbPreco, Funcoes::PrecosDeVenda() > 1 ? ReadFormConfig(u"cbPreco"_s, 1) : 1);
    tpEscolhe(cbAgrupar, ReadFormConfig(u"cbAgrupar"_s, 1));
    tpEscolhe(cbOrdenar, ReadFormConfig(u"cbOrdenar"_s, 2));
}

void T_fmDITabelaDePrecos::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    WriteFormConfig(u"cbPreco"_s, cbPreco->currentData().toInt());
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"cbOrdenar"_s, cbOrdenar->currentData().toInt());
    // A category of 0 stands for no choice: novosParametros reads it back and leaves the field
    // alone.
    WriteFormConfig(u"lcCategoria"_s, d->FieldByName(u"Categoria"_s)->AsInteger());
    WriteFormConfig(u"lcFornecedor"_s, d->FieldByName(u"Fornecedor"_s)->AsString(), true);
}

fmDITabelaDePrecos::TCriterios T_fmDITabelaDePrecos::Criterios() const
{
    fmDITabelaDePrecos::TCriterios c;
    // With a single price the combo is disabled and 1 is used. An empty selection converts to 0
    // and is raised to 1.
    c.Preco = cbPreco->isEnabled() ? std::max(1, cbPreco->currentData().toInt()) : 1;
    c.Categoria = qint16(tbListagem->FieldByName(u"Categoria"_s)->AsInteger());
    c.Fornecedor = tbListagem->FieldByName(u"Fornecedor"_s)->AsString();
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Ordenar = cbOrdenar->currentData().toInt();
    c.NomeDaCategoria = lcCategoria->currentText();
    c.NomeDoFornecedor = lcFornecedor->currentText();
    return c;
}

void T_fmDITabelaDePrecos::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDITabelaDePrecos::TCriterios c = Criterios();
    // The report lives only until this method ends, so a replacement for Mostra must finish with
    // it before returning and must not keep the reference.
    T_fmDITabelaDePrecos_RL relatorio;
    QVariantList valores;
    // SetSql takes valores by reference, so it sees the list as Sql filled it, whichever argument
    // is evaluated first. Passing a copy here could hand over the list while still empty.
    relatorio.SetSql(fmDITabelaDePrecos::Sql(c, valores), valores);
    relatorio.qrlbDescricao->Caption = fmDITabelaDePrecos::TextoDosCriterios(c);
    Mostra(relatorio, Preview ? 0 : 1);
}
