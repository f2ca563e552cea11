/*
 * Lists what the open tabs have consumed, grouped by service kind, or how much of one chosen
 * product each tab holds. The dialog keeps the operator's choices in a record; OK reads them into
 * a TCriterios, Texto runs the query that Sql builds from it and lays the rows out in the cash
 * printer's width, and the text goes to that printer or to the screen. Texto reads the columns by
 * position and finds its breaks by comparing neighbouring rows, so the SELECT list and the ORDER
 * BY of Sql must change together with it.
 */
#include "tabs/fmDSPreVendasRL_ResumoPorAtendimento.h"
#include "shell/FuncoesForm.h"

#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/db/Constantes.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"
#include "tabs/RelatoriosDoAtendimento.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString raTitulo = u"RESUMO POR ATENDIMENTO"_s;
// Status bits: a cancelled tab; the service charge (on the tab: it charges it; on a line: the
// line counts for it).
constexpr int raCancelado = 1, raServico = 64;

QString raValor(Currency v) { return Funcoes::MyFormatFloat(false, 2, v); }

} // namespace

namespace fmDSPreVendasRL_ResumoPorAtendimento {

// Gives one row per tab and product. The inner joins leave out a tab without rounds or lines, even
// one that has a delivery fee. Texto counts on these positions: 0 Tipo, 1 Lançamento, 6 UN, 7 fee,
// 8 quantity, 9 price, 10 service charge.
QString Sql(const TCriterios &c)
{
    using namespace DataBase;
    // The service charge is rounded line by line before SUM adds it up. A line counts only if both
    // the tab and the line carry bit 64, and a missing price or percentage counts as 0. Two lines
    // of 10.33 at 10% give 1.03 + 1.03 = 2.06, where rounding the charge on their sum would give
    // 2.07.
    const QString comissao = SrvRound(
        u"("_s
            + SrvIIf(SrvByteInByteSet(raServico, u"L.Status"_s, false) + u" AND "_s
                         + SrvByteInByteSet(raServico, u"R.Status"_s, false),
                     SrvIsNull(u"R.PreçoTotal"_s, u"0"_s), u"0.00"_s)
            + u") * ("_s + SrvIsNull(u"P.Comissão"_s, u"0"_s) + u" / 100)"_s,
        2);
    // MIN takes the tab's fee once per group, where SUM would multiply it by the lines joined. The
    // fee still repeats on each product row of the tab, so it must be read from one row only.
    QStringList s{
        u"SELECT L.Tipo, L.Código AS Lançamento, L.Atendimento, L.DataDaInclusão, R.Produto, "
        "Pr.Descrição AS Produto_Descrição, Pr.UNE AS UN, MIN(L.ValorDoFrete) AS ValorDoFrete, SUM(R.QDE) AS QDE, "
        "SUM(R.PreçoTotal) AS PreçoTotal, SUM("_s
            + comissao + u") AS ValorDaComissão"_s,
        u"FROM ((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
        "P.Código = R.Pedido) INNER JOIN Produtos Pr ON R.Produto = Pr.Código"_s,
        // open, not cancelled tabs of the tab screen, main lines only
        u"WHERE (L.DataDeEmissão IS NULL) AND (R.SubItem = 0) AND NOT "_s
            + SrvByteInByteSet(raCancelado, u"L.Status"_s, false) + u" AND (L.Tipo BETWEEN 16 AND 64)"_s,
    };
    // The choices of sector, product, category and seller cut lines, not tabs: a tab with items of
    // two sectors is listed with the chosen sector's items alone, and its items and service charge
    // cover just those, while the fee remains the whole tab's. A value of 0 adds no condition.
    if (c.Unidade > 0) s << u"AND (L.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u"AND (R.Setor = %1)"_s.arg(c.Setor);
    // A product decides alone, so a category still present in the criteria cannot empty the
    // result.
    if (c.Produto > 0) s << u"AND (R.Produto = %1)"_s.arg(c.Produto);
    else if (c.Categoria > 0) s << u"AND (Pr.Categoria = %1)"_s.arg(c.Categoria);
    if (c.Vendedor > 0)
        s << u"AND (P.Vendedor = "_s + FuncoesGerais::SrvDelimitedFornecedor(QString::number(c.Vendedor)) + u')';
    // Tipo leads the order so that the rows of a type stay together, and Código keeps apart two
    // tabs with the same Atendimento. The description and the unit are grouped because the SELECT
    // shows them outside an aggregate.
    s << u"GROUP BY L.Tipo, L.Código, L.Atendimento, L.DataDaInclusão, R.Produto, Pr.Descrição, Pr.UNE"_s
      << u"ORDER BY L.Tipo, L.Atendimento, L.Código, R.Produto"_s;
    return s.join(u' ');
}

QString Texto(const TCriterios &c, int W)
{
    // The number columns take 19: a blank, 7 for the quantity, a blank, 10 for the value. On 40
    // columns 21 remain for the text; W has to be greater than 19.
    const int D = W - 19;
    const bool porProduto = c.Produto > 0;
    QStringList condicoes;
    if (!c.NomeDaUnidade.isEmpty()) condicoes << u"Unidade: "_s + c.NomeDaUnidade;
    if (c.Setor > 0) condicoes << u"Setor: "_s + c.NomeDoSetor;
    if (porProduto) condicoes << u"Produto: "_s + c.DescricaoDoProduto;
    else if (c.Categoria > 0) condicoes << u"Categoria: "_s + c.NomeDaCategoria;
    if (c.Vendedor > 0) condicoes << u"Vendedor: "_s + c.NomeDoVendedor;

    QStringList out;
    if (!condicoes.isEmpty()) out << u"Condições: "_s + condicoes.join(u';') << Funcoes::Repl(u"-"_s, W);
    const TSqlRows linhas = TConnection::Default()->Select(Sql(c));
    // The conditions, if there are some, are already in the output, so an empty result still tells
    // what was asked for.
    if (linhas.rows.isEmpty()) {
        out << u"Nenhum registro com as condições informadas."_s;
        return out.join(u'\n');
    }
    out << Funcoes::PadR(u"Produto"_s, D) + u" Qde     Prç. Total"_s
        << Funcoes::Repl(u"-"_s, D) + u" ------- ----------"_s;

    const auto linha = [D](const QString &texto, const QString &qde, Currency valor) {
        return Funcoes::PadR(texto, D) + u' ' + Funcoes::PadL(qde, 7) + u' ' + Funcoes::PadL(raValor(valor), 10);
    };
    // The 9 blanks stand for the quantity column and the blank on each side of it (1 + 7 + 1),
    // which puts the amount under those written by linha.
    const auto valorSo = [D](const QString &rotulo, Currency valor) {
        return Funcoes::PadR(rotulo, D) + Funcoes::Space(9) + Funcoes::PadL(raValor(valor), 10);
    };
    // Read once, so that a run across midnight dates all tabs against the same day.
    const TDateTime hoje = TDateTime::today();
    // With a product chosen all rows are of that product, so the first row's unit serves the lines
    // and the totals. In the listing it stays empty.
    const QString unidadeDoProduto =
        porProduto && !linhas.rows.isEmpty() ? Funcoes::VarAsString(linhas.rows.first().at(6)) : QString();
    Currency geral, doTipo;
    double qdeGeral = 0, qdeDoTipo = 0;
    int tipos = 0;
    // Each turn handles a whole tab: i is its first row and fim its last, and i moves to fim at
    // the end. With rows of tabs 501, 501 and 502, the first turn takes rows 0 and 1, the second
    // row 2.
    for (qsizetype i = 0; i < linhas.rows.size(); ++i) {
        const QVector<QVariant> &r = linhas.rows.at(i);
        const int tipo = Funcoes::VarAsInteger(r.at(0));
        const qint32 lancamento = Funcoes::VarAsInteger(r.at(1));
        const int forma = Constantes::TipoToFormaDeAtendimento(tipo);
        // The break is on the service kind and not on Tipo: neighbouring types that map to the
        // same kind share one heading and one total.
        const bool novoTipo = i == 0 || Constantes::TipoToFormaDeAtendimento(Funcoes::VarAsInteger(linhas.rows.at(i - 1).at(0))) != forma;
        if (novoTipo) {
            if (i > 0) out << u" "_s;
            out << FuncoesGerais::DescricaoDoTipo(tipo, false).toUpper() << Funcoes::Repl(u"-"_s, W);
            doTipo = {};
            qdeDoTipo = 0;
            ++tipos;
        }
        // the tab's rows, one per product
        qsizetype fim = i;
        // The bound is tested first, so the row after the last is not read. The ORDER BY of Sql is
        // what makes a tab's rows adjacent.
        while (fim + 1 < linhas.rows.size() && Funcoes::VarAsInteger(linhas.rows.at(fim + 1).at(1)) == lancamento
               && Funcoes::VarAsInteger(linhas.rows.at(fim + 1).at(0)) == tipo)
            ++fim;
        Currency itens, servico;
        double qde = 0;
        for (qsizetype k = i; k <= fim; ++k) {
            itens += Funcoes::VarAsCurrency(linhas.rows.at(k).at(9));
            servico += Funcoes::VarAsCurrency(linhas.rows.at(k).at(10));
            qde += Funcoes::VarAsFloat(linhas.rows.at(k).at(8));
        }
        // Taken from the tab's first row and kept out of the loop above, since each of its rows
        // repeats the same fee.
        const Currency frete = Funcoes::VarAsCurrency(r.at(7));
        const QString cabeca =
            FuncoesGerais::DescricaoDoAtendimento(tipo, lancamento, Funcoes::VarAsInteger(r.at(2)), true) + u' '
            + Funcoes::DataAbreviadissima(Funcoes::VarAsDateTime(r.at(3)), hoje);
        // With a product chosen the query returns a single row per tab, so heading and quantity
        // fit on one line. Quantities are added up only here, where they share a unit; in the
        // listing qdeDoTipo stays 0.
        if (porProduto) {
            out << linha(cabeca, FuncoesGerais::FormatQde(unidadeDoProduto, false, qde), itens);
            qdeDoTipo += qde;
        } else {
            // The first tab of a kind follows the heading's rule directly; the later ones are set
            // off by a separating line.
            if (!novoTipo) out << u" "_s;
            out << cabeca.left(W);
            for (qsizetype k = i; k <= fim; ++k) {
                const QVector<QVariant> &p = linhas.rows.at(k);
                const QString unidade = Funcoes::VarAsString(p.at(6));
                out << linha(FuncoesGerais::CodigoDoProduto(p.at(4)) + u' '
                                 + Impressoras::TextoDeDados(Funcoes::VarAsString(p.at(5))),
                             FuncoesGerais::FormatQde(unidade, false, Funcoes::VarAsFloat(p.at(8))),
                             Funcoes::VarAsCurrency(p.at(9)));
            }
            if (servico > Currency()) out << valorSo(Funcoes::Nomenclatura2(u"Taxa de Serviço"_s) + u':', servico);
            // shown, but paid apart from the tab's consumption
            if (frete > Currency()) out << valorSo(Funcoes::Nomenclatura2(u"Taxa de Entrega"_s) + u':', frete);
            out << valorSo(u"Total:"_s, itens + servico);
        }
        // The fee that the tab's own Total leaves out enters the kind's total here. In the
        // listing, items of 50.00, service of 5.00 and a fee of 8.00 print a Total of 55.00 and
        // add 63.00.
        doTipo += itens + servico + frete;
        geral += itens + servico + frete;
        i = fim;
        // The same test as novoTipo, made against the row after the tab, so that each heading is
        // closed by one total.
        const bool ultimoDoTipo = fim + 1 == linhas.rows.size()
                                  || Constantes::TipoToFormaDeAtendimento(Funcoes::VarAsInteger(linhas.rows.at(fim + 1).at(0))) != forma;
        if (ultimoDoTipo) {
            out << Funcoes::Repl(u"-"_s, W)
                << linha(u"Total de "_s + FuncoesGerais::DescricaoDoTipo(tipo, false).toUpper() + u':',
                         FuncoesGerais::FormatQde(unidadeDoProduto, false, qdeDoTipo), doTipo);
            // Carried over when the kind closes, because the next heading resets qdeDoTipo. The
            // money goes into geral tab by tab instead.
            qdeGeral += qdeDoTipo;
        }
    }
    // more than one kind contributed
    if (tipos > 1 && geral != doTipo)
        out << u" "_s << linha(u"Total Geral:"_s, FuncoesGerais::FormatQde(unidadeDoProduto, false, qdeGeral), geral);
    return out.join(u'\n');
}

} // namespace fmDSPreVendasRL_ResumoPorAtendimento

// Builds the record's fields, the lists of choices and the boxes bound to them. The lists are
// opened later, at the first FormShow.
T_fmDSPreVendasRL_ResumoPorAtendimento::T_fmDSPreVendasRL_ResumoPorAtendimento(QWidget *parent)
    : T_fmDI(parent), listas_(std::make_unique<RelatoriosDoAtendimento::TListas>(this))
{
    setObjectName(u"fmDSPreVendasRL_ResumoPorAtendimento"_s);
    setWindowTitle(u"Resumo por Atendimento"_s);
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Setor"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    tbListagem->AddFieldDef(u"Produto_Descrição"_s, TFieldType::String, 40);
    tbListagem->AddFieldDef(u"Categoria"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Vendedor"_s, TFieldType::Integer);
    tbListagem->OnNewRecord = [this](TDataSet *) { tbListagemAfterInsert(); };

    T_dmVendas *dm = T_dmVendas::dmVendas();
    const QString ordem = u" ORDER BY "_s;
    // These two sources are members because FormShow counts their rows to decide whether the boxes
    // are enabled. Without a data module Lista gets a null source along with the SELECT.
    unidades_ = listas_->Lista(u"qeUnidades"_s, dm ? dm->dsUnidades : nullptr,
                      u"SELECT Código, Nome FROM Unidades"_s + ordem + DataBase::SrvOrderText(u"Nome"_s));
    setores_ = listas_->Lista(u"qeSetores"_s, dm ? dm->dsSetores : nullptr,
                     u"SELECT Código, Descrição FROM Setores"_s + ordem + DataBase::SrvOrderText(u"Descrição"_s));
    TDataSource *categorias =
        listas_->Lista(u"qeCategorias"_s, dm ? dm->dsCategorias : nullptr,
              u"SELECT Código, Descrição FROM Categorias"_s + ordem + DataBase::SrvOrderText(u"Descrição"_s));
    TDataSource *vendedores =
        listas_->Lista(u"qeVendedores"_s, dm ? dm->dsVendedores : nullptr,
              u"SELECT Código, Nome, Ativo FROM Vendedores"_s + ordem + DataBase::SrvOrderText(u"Nome"_s));

    const auto lista = [this](const QString &nome, const QString &campo, TDataSource *fonte, const QString &mostra,
                              const QString &vazio, int icone) {
        return RelatoriosDoAtendimento::Caixa(pnCampos, dsDados, nome, campo, fonte, mostra, vazio, icone);
    };
    lcUnidade = lista(u"lcUnidade"_s, u"Unidade"_s, unidades_, u"Nome"_s, u"(Todas)"_s, dmVendas::icUnidade);
    lcSetor = lista(u"lcSetor"_s, u"Setor"_s, setores_, u"Descrição"_s, u"(Todos)"_s, dmVendas::icSetor);
    lcCategoria = lista(u"lcCategoria"_s, u"Categoria"_s, categorias, u"Descrição"_s, u"(Todas)"_s, dmVendas::icCategoria);
    lcVendedor = lista(u"lcVendedor"_s, u"Vendedor"_s, vendedores, u"Nome"_s, u"(Todos)"_s, dmVendas::icFavorecido);
    lcVendedor->setMaxVisibleItems(12);

    edProduto = new TDBEdit(pnCampos);
    edProduto->setObjectName(u"edProduto"_s);
    edProduto->SetDataSource(dsDados);
    edProduto->SetDataField(u"Produto"_s);
    edProduto_Descricao = new TDBEdit(pnCampos);
    edProduto_Descricao->setObjectName(u"edProduto_Descricao"_s);
    edProduto_Descricao->SetDataSource(dsDados);
    edProduto_Descricao->SetDataField(u"Produto_Descrição"_s);
    edProduto_Descricao->setReadOnly(true);
    edProduto_Descricao->setFocusPolicy(Qt::NoFocus);

    auto *formulario = new QFormLayout;
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    auto *produto = new QHBoxLayout;
    produto->addWidget(edProduto);
    produto->addWidget(edProduto_Descricao, 1);
    // A form row that holds a layout gets no buddy from QFormLayout, so the label is made
    // separately with edProduto as its target for the shortcut key.
    formulario->addRow(FuncoesForm::Rotulo(u"&Produto:"_s, edProduto), produto);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Vendedor:"_s, lcVendedor);
    // A widget takes only one layout: unless the old one is deleted first, Qt refuses the new one.
    // Deleting a layout leaves the widgets alive.
    delete pnCampos->layout();
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addLayout(formulario);
    campos->addStretch(1);
    // Qt's default order is that of creation, which would put the product after all the boxes;
    // this chain follows the order on screen.
    setTabOrder(lcUnidade, lcSetor);
    setTabOrder(lcSetor, edProduto);
    setTabOrder(edProduto, lcCategoria);
    setTabOrder(lcCategoria, lcVendedor);

    // A null field means that the record as a whole changed, so the product may have changed too.
    // Edits to the other fields are passed over.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f || f->FieldName() == u"Produto"_s) dsDadosDataChange();
    });
}

T_fmDSPreVendasRL_ResumoPorAtendimento::~T_fmDSPreVendasRL_ResumoPorAtendimento() = default;

void T_fmDSPreVendasRL_ResumoPorAtendimento::FormCreate()
{
    T_fmDI::FormCreate();
    // the dialog runs again and again with what the operator chose
    CloseAfterOK = false;
}

void T_fmDSPreVendasRL_ResumoPorAtendimento::FormShow()
{
    // Done at the first showing only. The lists must be open before their rows are counted below,
    // and the handler on Produto has to be set before a code is entered as text, because it is
    // what hands the description field to ProdutoSetText.
    if (!prontos_) {
        prontos_ = true;
        listas_->Abre();
        if (!tbListagem->Active()) tbListagem->Open();
        TField *produto = tbListagem->FieldByName(u"Produto"_s);
        produto->DisplayWidth = 20;
        FuncoesGerais::LookupValidChars2(produto);
        produto->OnSetText = [this](TField *f, const QString &texto) {
            FuncoesBusca::ProdutoSetText(f, texto, tbListagem->FieldByName(u"Produto_Descrição"_s),
                                         edProduto_Descricao);
        };
    }
    T_fmDI::FormShow();
    // a list of one row leaves nothing to choose
    for (const auto &[lc, fonte] : {std::pair{lcUnidade, unidades_}, std::pair{lcSetor, setores_}})
        lc->setEnabled(fonte->DataSet()->RecordCount() > 1);
    // Brings the category box in line with the record as it now stands, without relying on a
    // change signal.
    dsDadosDataChange();
}

void T_fmDSPreVendasRL_ResumoPorAtendimento::dsDadosDataChange()
{
    // The signal may come while the table is closed or has no fields yet, and then there is no
    // Produto to look up.
    if (!tbListagem->Active() || tbListagem->Fields().isEmpty()) return;
    // Only the box is switched off. The record keeps its category, which Criterios passes over
    // while a product is chosen.
    lcCategoria->setEnabled(tbListagem->FieldByName(u"Produto"_s)->IsNull());
}

void T_fmDSPreVendasRL_ResumoPorAtendimento::tbListagemAfterInsert()
{
    // A saved 0 means no choice, and the field is then left null.
    const auto numero = [this](const QString &campo, const QString &chave) {
        const int valor = ReadFormConfig(chave, 0);
        if (valor != 0) tbListagem->FieldByName(campo)->SetAsInteger(valor);
    };
    numero(u"Unidade"_s, u"lcUnidade"_s);
    numero(u"Setor"_s, u"lcSetor"_s);
    numero(u"Categoria"_s, u"lcCategoria"_s);
    numero(u"Vendedor"_s, u"lcVendedor"_s);
    const int produto = ReadFormConfig(u"edProduto"_s, 0);
    // Entered as text and not as a number, so that it takes the path of typed input through the
    // handler set in FormShow.
    if (produto > 0) tbListagem->FieldByName(u"Produto"_s)->SetText(u"/"_s + QString::number(produto));
}

void T_fmDSPreVendasRL_ResumoPorAtendimento::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    // An empty field is written as 0, which tbListagemAfterInsert reads back as no choice.
    WriteFormConfig(u"lcUnidade"_s, d->FieldByName(u"Unidade"_s)->AsInteger(), true);
    WriteFormConfig(u"lcSetor"_s, d->FieldByName(u"Setor"_s)->AsInteger(), true);
    WriteFormConfig(u"edProduto"_s, d->FieldByName(u"Produto"_s)->AsInteger(), true);
    WriteFormConfig(u"lcCategoria"_s, d->FieldByName(u"Categoria"_s)->AsInteger(), true);
    WriteFormConfig(u"lcVendedor"_s, d->FieldByName(u"Vendedor"_s)->AsInteger(), true);
}

// Turns the record into criteria. A box that FormShow disabled for having fewer than two rows
// leaves its criterion at 0, even if the record holds a saved code. Names are filled only beside a
// code above 0, and Texto relies on that when it prints the branch.
fmDSPreVendasRL_ResumoPorAtendimento::TCriterios T_fmDSPreVendasRL_ResumoPorAtendimento::Criterios() const
{
    using RelatoriosDoAtendimento::Escolha;
    fmDSPreVendasRL_ResumoPorAtendimento::TCriterios c;
    const auto valor = [this](const QString &campo) { return tbListagem->FieldByName(campo)->AsInteger(); };
    // the branch applies as chosen: a summary of one branch lists that branch's tabs only
    if (lcUnidade->isEnabled()) {
        c.Unidade = qint16(valor(u"Unidade"_s));
        if (c.Unidade > 0) c.NomeDaUnidade = Escolha(lcUnidade);
    }
    if (lcSetor->isEnabled()) {
        c.Setor = qint16(valor(u"Setor"_s));
        if (c.Setor > 0) c.NomeDoSetor = Escolha(lcSetor);
    }
    c.Produto = valor(u"Produto"_s);
    if (c.Produto > 0) c.DescricaoDoProduto = tbListagem->FieldByName(u"Produto_Descrição"_s)->AsString();
    else {
        c.Categoria = qint16(valor(u"Categoria"_s));
        if (c.Categoria > 0) c.NomeDaCategoria = Escolha(lcCategoria);
    }
    c.Vendedor = valor(u"Vendedor"_s);
    if (c.Vendedor > 0) c.NomeDoVendedor = Escolha(lcVendedor);
    return c;
}

void T_fmDSPreVendasRL_ResumoPorAtendimento::buOKClick()
{
    // The base handler runs first and the record is read after it. Without a cash printer the text
    // is 40 columns wide and goes to the screen; Preview sends it there even when a printer
    // exists.
    T_fmDI::buOKClick();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const QString texto = fmDSPreVendasRL_ResumoPorAtendimento::Texto(Criterios(), caixa ? caixa->Colunas() : 40);
    if (Preview || !caixa)
        ImpressoraDoCaixa_TLView::View(raTitulo, texto);
    else
        caixa->ImprimeDocumento(raTitulo, texto, 0, false, 0);
}
