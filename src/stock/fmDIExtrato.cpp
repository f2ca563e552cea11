/*
 * Prints a stock statement: for each active product chosen, its balance before a period, the
 * movements in it with a running balance, and totals of what came in and went out. The dialog
 * gathers the filters into one criteria record, from which both the product list and the movement
 * statement are built. Just before printing, the report loads the opening balances and indexes the
 * movements by product, so each product band only steps through its own run of rows. The bands
 * share the running balance and counters, so the product band has to reset them before its
 * movements are walked. Criteria and statement must be set on the report before it is shown.
 */
#include "stock/fmDIExtrato.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDIExtrato {

// Builds the list of active products, one detail band each. Valores is emptied and refilled in the
// order the placeholders appear, because SetSql binds by position. A chosen product overrides
// category and supplier, so at most one value is bound.
QString SqlDosProdutos(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    // Products without a supplier fall under this text instead of a null group. Its leading space
    // stays in the group key and is trimmed only when the group band prints it.
    const QString porFornecedor = SrvIsNull(u"O.Nome"_s, SrvQuotedStr(u" <Não Informado>"_s));
    // With neither grouping the column still exists, holding one constant, because the group band
    // reads Grupo by name.
    QString grupo = SrvQuotedStr(u"(GERAL)"_s);
    if (c.Agrupar == 1) grupo = u"O.Descrição"_s;
    else if (c.Agrupar == 2) grupo = porFornecedor;
    QStringList s{u"SELECT"_s, grupo, u"AS Grupo,"_s, u"P.Código, P.Descrição, P.Tipo, P.UNE AS UN"_s, u"FROM"_s, u"Produtos P"_s};
    // The inner join leaves out a product whose category is not found, while the left join for
    // suppliers keeps the product under the text above.
    if (c.Agrupar == 1) s << u"INNER JOIN Categorias O ON P.Categoria = O.Código"_s;
    else if (c.Agrupar == 2) s << u"LEFT JOIN Fornecedores O ON P.Fornecedor = O.Código"_s;
    s << u"WHERE (P.Ativo = "_s + SrvBool(true) + u')';
    if (c.Produto > 0) {
        s << u"AND (P.Código = :Produto)"_s;
        Valores << c.Produto;
    } else {
        if (c.Categoria > 0) s << u"AND (P.Categoria = %1)"_s.arg(c.Categoria);
        if (!c.Fornecedor.isEmpty()) {
            s << u"AND (P.Fornecedor = :Fornecedor)"_s;
            Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor).toLongLong();
        }
    }
    QString ordem = u"ORDER BY "_s;
    // The group has to lead the order: the report opens a group when Grupo changes from one row to
    // the next, so unsorted rows would split a group into several. The product code at the end
    // settles equal descriptions.
    if (c.Agrupar == 1) ordem += SrvOrderText(u"O.Descrição"_s) + u", "_s;
    else if (c.Agrupar == 2) ordem += SrvOrderText(porFornecedor) + u", "_s;
    s << ordem + SrvOrderText(u"P.Descrição"_s) + u", P.Código"_s;
    return s.join(u'\n');
}

// Builds the movements of the period, both ends included, with the quantity multiplied by the
// line's factor. Orders whose Natureza is 0 are left out. Valores follows the same positional rule
// as in SqlDosProdutos, and the product filters have to match that statement's.
QString SqlDosMovimentos(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    // the products of the statement's own list: the one chosen, or those of the category and
    // supplier chosen (the lines of a product left out of the list are never walked)
    const bool filtraProdutos = c.Produto <= 0 && (c.Categoria > 0 || !c.Fornecedor.isEmpty());
    QStringList s{u"SELECT R.Produto, P.DataDaEntrega, R.Pedido, R.Setor, P.Natureza, R.QDE * R.Fator AS QDE"_s,
                  filtraProdutos ? u"FROM (Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código) INNER JOIN Produtos T ON "
                                   "R.Produto = T.Código"_s
                                 : u"FROM Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código"_s,
                  u"WHERE (P.DataDaEntrega BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) +
                      u") AND (P.Natureza <> 0)"_s};
    if (c.Produto > 0) {
        s << u"AND (R.Produto = :Produto)"_s;
        Valores << c.Produto;
    } else if (filtraProdutos) {
        if (c.Categoria > 0) s << u"AND (T.Categoria = %1)"_s.arg(c.Categoria);
        if (!c.Fornecedor.isEmpty()) {
            s << u"AND (T.Fornecedor = :Fornecedor)"_s;
            Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor).toLongLong();
        }
    }
    // Branch belongs to the order and sector to the line, hence the two aliases. Both are
    // integers, so they are written straight into the text and take no place in Valores.
    if (c.Unidade > 0) s << u"AND (P.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u"AND (R.Setor = %1)"_s.arg(c.Setor);
    // Product always comes first, since TMovimentos::Abre records each product's rows as one
    // unbroken run. The chosen order only sorts inside that run.
    QString ordem = u"R.Produto, "_s;
    // Order 2 cuts the delivery time to its day, so Natureza DESC puts that day's entries (1)
    // before its exits (-1): an exit at 09:00 prints after an entry at 15:00. Order 3 keeps the
    // time, and Natureza decides only between equal times. The sequence matters because the
    // running balance follows it.
    if (c.Ordem == 1) ordem += u"R.Pedido"_s;
    else ordem += (c.Ordem == 2 ? SrvForceDate(u"P.DataDaEntrega"_s) : u"P.DataDaEntrega"_s) + u", P.Natureza DESC, R.Pedido"_s;
    s << u"ORDER BY"_s << ordem;
    return s.join(u'\n');
}

// Builds the descriptive data of the period's orders, one row for each, kept apart from the
// movements so that it is not repeated on every line. It is not filtered by product or sector, so
// it may bring orders no movement uses. The favoured party is the client when the entry has one,
// otherwise the supplier.
QString SqlDosPedidos(const TCriterios &c)
{
    using namespace DataBase;
    QStringList s{
        // a branch without a short name is named by its name
        u"SELECT P.Código, "_s + SrvIsNull(SrvNullIf(u"U.Sigla"_s, u"''"_s), u"U.Nome"_s) + u" AS Unidade, H.Descrição AS Histórico, "_s +
            SrvIIf(u"L.Cliente IS NULL"_s, u"F.Nome"_s, u"N.Nome"_s) + u" AS Favorecido, L.Memorando, L.NF, L.NFSérie"_s,
        u"FROM ((((Pedidos P INNER JOIN Lançamentos L ON P.Lançamento = L.Código) INNER JOIN Unidades U ON P.Unidade = U.Código) "
        "INNER JOIN Históricos H ON L.Histórico = H.Código) LEFT JOIN Clientes N ON L.Cliente = N.Código) LEFT JOIN Fornecedores F "
        "ON L.Fornecedor = F.Código"_s,
        u"WHERE (P.DataDaEntrega BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) +
            u") AND (P.Natureza <> 0)"_s};
    if (c.Unidade > 0) s << u"AND (P.Unidade = %1)"_s.arg(c.Unidade);
    return s.join(u'\n');
}

// Returns the quantity in stock by product at the start of the period. Only kinds that keep stock
// are put in the hash; a product not in it reads as 0 through value().
QHash<qint32, double> SaldosIniciais(qint16 Unidade, qint16 Setor, TDateTime Inicio)
{
    // With fewer than two branches the filter is dropped by passing 0, which the statements above
    // also take as no branch chosen.
    if (FuncoesGerais::NumeroDeUnidades() < 2) Unidade = 0;
    TQuery q;
    q.LockType = ltReadOnly;
    q.SetSQL(u"SELECT E.Produto, E.QDE, P.Tipo FROM ("_s + FuncoesGerais::ViewEstoque(Unidade, Setor, 0, Inicio, true, 1) +
             u") E INNER JOIN Produtos P ON E.Produto = P.Código"_s);
    q.Open();
    QHash<qint32, double> saldos;
    for (q.First(); !q.Eof(); q.Next())
        if (RelatoriosDeEstoque::TipoComEstoque(q.FieldByName(u"Tipo"_s)->AsString()))
            saldos.insert(q.FieldByName(u"Produto"_s)->AsInteger(), q.FieldByName(u"QDE"_s)->AsFloat());
    return saldos;
}

// Prepares the walk: loads orders and sectors into hashes, opens the movements and notes where
// each product's rows lie. The query is kept by pointer and repositioned later, so it must stay
// alive and open until the last movement is printed.
void TMovimentos::Abre(TQuery *Movimentos, const TCriterios &Criterios)
{
    q_ = Movimentos;
    pedidos_.clear();
    setores_.clear();
    linhas_.clear();
    faixas_.clear();
    proxima_ = fim_ = 0;
    {
        // The block closes off the two lookup queries once their rows are copied, before the
        // movements are opened.
        TQuery p;
        p.LockType = ltReadOnly;
        p.SetSQL(SqlDosPedidos(Criterios));
        p.Open();
        TField *codigo = p.FieldByName(u"Código"_s), *unidade = p.FieldByName(u"Unidade"_s),
               *historico = p.FieldByName(u"Histórico"_s), *favorecido = p.FieldByName(u"Favorecido"_s),
               *memorando = p.FieldByName(u"Memorando"_s), *nf = p.FieldByName(u"NF"_s), *serie = p.FieldByName(u"NFSérie"_s);
        for (p.First(); !p.Eof(); p.Next())
            pedidos_.insert(codigo->AsInteger(), {unidade->AsString(), historico->AsString(), favorecido->AsString(),
                                                  memorando->AsString(), nf->AsString(), serie->AsString()});
        TQuery s;
        s.LockType = ltReadOnly;
        s.SetSQL(u"SELECT Código, Descrição FROM Setores"_s);
        s.Open();
        for (s.First(); !s.Eof(); s.Next()) setores_.insert(s.Fields().at(0)->AsInteger(), s.Fields().at(1)->AsString());
    }
    QVariantList valores;
    q_->Close();
    q_->SetSQL(SqlDosMovimentos(Criterios, valores));
    // Values go in by position, so their order must be that of the placeholders in the statement.
    for (int i = 0; i < valores.size() && i < q_->Parameters().Count(); ++i) q_->Parameters().Items(i).Value = valores.at(i);
    q_->Open();
    // the rows come by product: each product's run is where it starts and how long it is
    TField *produto = q_->FieldByName(u"Produto"_s), *pedido = q_->FieldByName(u"Pedido"_s);
    // These two fields are kept because Entrada and Saida read them from whatever record Proximo
    // has moved to.
    natureza_ = q_->FieldByName(u"Natureza"_s);
    qde_ = q_->FieldByName(u"QDE"_s);
    linhas_.reserve(size_t(q_->RecordCount()));
    // Record numbers start at 1 and count every row, skipped ones too, since the increment sits in
    // the loop header and still runs after continue.
    int linha = 1;
    for (q_->First(); !q_->Eof(); q_->Next(), ++linha) {
        // An order that the inner joins of SqlDosPedidos left out has no description, so its
        // movement is not listed and does not enter the balance.
        if (!pedidos_.contains(pedido->AsInteger())) continue;
        // A new product starts as {0, 0}, and its first kept row fixes the start. For rows 1 to 4
        // of products 7, 7, 7, 9 with row 2 skipped, linhas_ becomes 1, 3, 4, product 7 gets {0,
        // 2} and product 9 gets {2, 1}.
        auto &faixa = faixas_[produto->AsInteger()];
        if (faixa.second++ == 0) faixa.first = int(linhas_.size());
        linhas_.push_back(linha);
    }
}

// Sets the walk to one product's run. A product without movements gets {0, 0}, so the first
// Proximo returns false.
void TMovimentos::Comeca(qint32 Produto)
{
    const std::pair<int, int> faixa = faixas_.value(Produto, {0, 0});
    proxima_ = faixa.first;
    fim_ = faixa.first + faixa.second;
}

// Moves the query to the next row of the run and returns false at its end, leaving the query where
// it was. For the run {0, 2} over rows 1, 3, 4 it goes to record 1, then 3, then stops.
bool TMovimentos::Proximo()
{
    if (proxima_ >= fim_) return false;
    q_->SetRecNo(linhas_[size_t(proxima_++)]);
    return true;
}

// The direction comes from Natureza, not from the sign of the quantity: 1 is an entry and -1 an
// exit. Any other value counts as 0 on both sides.
double TMovimentos::Entrada() const { return natureza_->AsInteger() == 1 ? qde_->AsFloat() : 0.0; }
double TMovimentos::Saida() const { return natureza_->AsInteger() == -1 ? qde_->AsFloat() : 0.0; }

// Joins the order's number, branch, sector, history and favoured party for the record Proximo
// stopped at. A null sector leaves its place empty between the commas.
QString TMovimentos::Descricao() const
{
    const TPedido p = pedidos_.value(q_->FieldByName(u"Pedido"_s)->AsInteger());
    const TField *setor = q_->FieldByName(u"Setor"_s);
    QString t = FuncoesGerais::MultID(q_->FieldByName(u"Pedido"_s)->AsFloat()) + u", "_s + p.Unidade + u", "_s +
                (setor->IsNull() ? QString() : setores_.value(setor->AsInteger())) + u", "_s + p.Historico + u" de "_s + p.Favorecido;
    if (const QString memo = p.Memorando.trimmed(); !memo.isEmpty()) t += u' ' + memo;
    // An invoice number of "0" is taken as none, and the series is added only after a number.
    if (const QString nf = p.NF.trimmed(); !nf.isEmpty() && nf != u"0") t += u" nf "_s + nf + u' ' + p.NFSerie.trimmed();
    return t.trimmed();
}

} // namespace fmDIExtrato

// ---------------------------------------------------------------------------------------------
// The layout

namespace {
// Left edges of the columns. The quantity columns are 17 wide, leaving a gap of 1: an entry runs
// from 134 to 151 and the exit starts at 152. The balance takes the rest of the page.
constexpr double exData = 0, exDescricao = 27, exEntrada = 134, exSaida = 152, exSaldo = 170;
}

T_fmDIExtrato_RL::T_fmDIExtrato_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace RelatoriosDeEstoque;
    setObjectName(u"fmDIExtrato_RL"_s);
    qrRelatorio->ReportTitle = u"Extrato"_s;
    const double largura = UsaPapel(QPageSize(QPageSize::A4));
    const double wSaldo = largura - exSaldo;

    qeMovimentos = new TQuery(this);
    qeMovimentos->setObjectName(u"qeMovimentos"_s);
    qeMovimentos->LockType = ltReadOnly;

    // Fields are looked up by name at each print because neither query has its statement while the
    // layout is being built.
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    const auto mov = [this](const QString &n) { return qeMovimentos->FieldByName(n); };
    // Formats a quantity by the unit of the product now on the detail band, so movements follow
    // their product's unit.
    const auto quantidade = [campo](double q) { return FuncoesGerais::FormatQde(campo(u"UN"_s)->AsString(), false, q); };

    qrbnCabecalho->Height = 5;
    Rotulo(qrbnCabecalho, u"Data"_s, exData, 0.5, exDescricao - 1);
    Rotulo(qrbnCabecalho, u"Pedido/Unidade/Setor/Histórico/Favorecido/Memorando/NF"_s, exDescricao, 0.5, exEntrada - exDescricao);
    Rotulo(qrbnCabecalho, u"Entrada"_s, exEntrada, 0.5, 17, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"Saída"_s, exSaida, 0.5, 17, Qt::AlignRight);
    Rotulo(qrbnCabecalho, u"Saldo"_s, exSaldo, 0.5, wSaldo, Qt::AlignRight);

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    Valor(qrgrGrupo, u"qrdbGrupo"_s, 0, 1, largura, [campo] { return campo(u"Grupo"_s)->AsString().trimmed(); })->Font =
        Relatorio::ReportFont(9, true);
    // Counts products inside the group, so it restarts with each group header.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { noGrupo_ = 0; };

    // the product, on silver
    qrbnDetalhe->Height = 5;
    qrbnDetalhe->Font = Relatorio::ReportFont(8, true);
    Rotulo(qrbnDetalhe, u"Produto:"_s, 0, 0.5, 17);
    Valor(qrbnDetalhe, u"qrexProduto"_s, 17, 0.5, exEntrada - 17, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    })->Font = Relatorio::ReportFont(8, true);
    Rotulo(qrbnDetalhe, u"Estoque"_s, exSaida, 0.5, 17, Qt::AlignRight);
    auto *estoque = Valor(qrbnDetalhe, u"qrexEstoque"_s, exSaldo, 0.5, wSaldo, [this] { return inicial_; }, {}, Qt::AlignRight);
    // The value stays a number while the printed text is replaced by the quantity in the product's
    // unit.
    estoque->OnPrint = [this, quantidade](TQRPrintable *, QString &v) { v = quantidade(inicial_); };
    // Runs before the product's movements and starts its state afresh: opening balance, running
    // balance, both totals and whether its kind keeps stock. Without this the previous product's
    // figures would carry over.
    qrbnDetalhe->BeforePrint = [this, campo, estoque](TQRBand *b, bool &) {
        b->Color = QColor(0xC0, 0xC0, 0xC0);
        const qint32 produto = campo(u"Código"_s)->AsInteger();
        inicial_ = saldos_.value(produto);
        saldo_ = inicial_;
        entradas_ = saidas_ = 0;
        possuiEstoque_ = FuncoesGerais::PossuiEstoque(campo(u"Tipo"_s)->AsString());
        T_RL::HighlightNegatives({estoque});
        ++noGrupo_, ++noTotal_;
    };

    // the movements, under the product
    qrbnMovimento = qrRelatorio->AddBand(rbSubDetail, u"qrbnMovimento"_s);
    qrbnMovimento->Height = 4;
    qrbnMovimento->Font = Relatorio::ReportFont(7);
    // Positions the walk on the product just printed. The colour goes back to white so that
    // striping starts the same way under each product.
    qrbnMovimento->Requery = [this, campo](TQRBand *b) {
        b->Color = Qt::white;
        movimentos_.Comeca(campo(u"Código"_s)->AsInteger());
    };
    // Each call moves the query one row on, so everything printed in the band reads the same
    // movement.
    qrbnMovimento->OnNeedData = [this](TQRBand *, bool &Mais) { Mais = movimentos_.Proximo(); };
    Valor(qrbnMovimento, u"qrdbData"_s, exData, 0, exDescricao - 1,
          [mov] { return Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, mov(u"DataDaEntrega"_s)->AsDateTime()); });
    Valor(qrbnMovimento, u"qrexDescricao"_s, exDescricao, 0, exEntrada - exDescricao - 1,
          [this] { return movimentos_.Descricao(); });
    Valor(qrbnMovimento, u"qrdbEntrada"_s, exEntrada, 0, 17, [this, quantidade] { return quantidade(movimentos_.Entrada()); },
          {}, Qt::AlignRight);
    Valor(qrbnMovimento, u"qrdbSaida"_s, exSaida, 0, 17, [this, quantidade] { return quantidade(movimentos_.Saida()); }, {},
          Qt::AlignRight);
    auto *saldo = Valor(qrbnMovimento, u"qrexSaldo"_s, exSaldo, 0, wSaldo, [this] { return saldo_; }, {}, Qt::AlignRight);
    saldo->OnPrint = [this, quantidade](TQRPrintable *, QString &v) { v = quantidade(saldo_); };
    // Updates the balance before the line prints, so the line shows the balance after its own
    // movement. From an opening 10, an entry of 5 shows 15 and a following exit of 3 shows 12,
    // with totals of 5 and 3.
    qrbnMovimento->BeforePrint = [this, saldo](TQRBand *b, bool &) {
        const double entrada = movimentos_.Entrada(), saida = movimentos_.Saida();
        entradas_ += entrada, saidas_ += saida;
        // a kind that keeps no stock keeps its opening balance
        if (possuiEstoque_) saldo_ += entrada - saida;
        T_RL::HighlightNegatives({saldo});
        // The first movement finds white and takes the alternate colour, the second goes back to
        // white, and so on.
        b->Color = b->Color == QColor(Qt::white) ? AlternateRowColor() : QColor(Qt::white);
    };
    qrbnMovimentoRodape = qrRelatorio->AddBand(rbSubFooter, u"qrbnMovimentoRodape"_s);
    qrbnMovimentoRodape->Height = 5;
    qrbnMovimentoRodape->Font = Relatorio::ReportFont(7, true);
    // Ties the totals to the movement band, so they close each product's run of movements.
    qrbnMovimento->FooterBand = qrbnMovimentoRodape;
    Valor(qrbnMovimentoRodape, u"qrexEntradas"_s, exEntrada, 0.5, 17, [this] { return entradas_; }, u",0.000"_s, Qt::AlignRight);
    Valor(qrbnMovimentoRodape, u"qrexSaidas"_s, exSaida, 0.5, 17, [this] { return saidas_; }, u",0.000"_s, Qt::AlignRight);

    qrbnGrupoRodape->Height = 6;
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    // Group and report totals count products, not movements or quantities, which may be in
    // different units.
    Valor(qrbnGrupoRodape, u"qrexTotalDoGrupo"_s, 0, 1, largura, [this] { return u"Total: "_s + Itens(noGrupo_); });
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    Valor(qrbnSumario, u"qrexTotalGeral"_s, 0, 1, largura, [this] { return u"Total Geral: "_s + Itens(noTotal_); });
}

// Takes the product statement with its values, bound by position. Criterios has to be set
// separately, since the balances and movements are read from it.
void T_fmDIExtrato_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

void T_fmDIExtrato_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Clears the counters for every run, so printing again does not add to the earlier count.
    noGrupo_ = noTotal_ = 0;
    // every product's balance before the period in one statement, not one per product
    saldos_ = fmDIExtrato::SaldosIniciais(Criterios.Unidade, Criterios.Setor, Criterios.Inicio);
    // and every product's movements in one more
    movimentos_.Abre(qeMovimentos, Criterios);
    // The base comes last, when balances and movements are already loaded for the bands.
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------
// The dialog

T_fmDIExtrato::T_fmDIExtrato(QWidget *parent) : T_fmDIFiltrosDeEstoque(parent, u"fmDIExtrato"_s, u"Extrato"_s)
{
    using namespace ControlesLigados;
    using RelatoriosDeEstoque::Combo;
    tbListagem->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    TField *produto = tbListagem->AddField(u"Produto"_s, TFieldType::Integer, fkData);
    tbListagem->AddFieldDef(u"Produto_Descrição"_s, TFieldType::String, 40);
    TField *descricao = tbListagem->AddField(u"Produto_Descrição"_s, TFieldType::String, fkData, 40);
    // A new parameter record is filled with the remembered filters and the default period.
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };
    // the main supplier of the product
    qeFornecedores_->SetSQL(u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos P WHERE "
                            "P.Fornecedor = F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));

    QWidget *p = pnCampos;
    CriaPeriodo();
    edProduto = Ligado<TDBEdit>(p, "edProduto", dsDados, u"Produto"_s);
    edProduto_Descricao = Ligado<TDBEdit>(p, "edProduto_Descricao", dsDados, u"Produto_Descrição"_s);
    // The description is never typed: it is filled by the product search or cleared with the
    // product.
    edProduto_Descricao->setEnabled(false);
    // Clearing the text empties both product and description; otherwise the typed text is looked
    // up. Either way the category and supplier boxes are then set again, as they depend on whether
    // a product is chosen.
    produto->OnSetText = [this, descricao](TField *f, const QString &texto) {
        if (texto.trimmed().isEmpty()) {
            f->Clear();
            descricao->Clear();
        } else {
            FuncoesBusca::ProdutoSetText(f, texto.trimmed(), descricao, edProduto_Descricao);
        }
        habilita();
    };
    // The numbers are what SqlDosProdutos and buOKClick test. 9 is neither 1 nor 2, so the list
    // gets the constant group and the group band is switched off.
    cbAgrupar = Combo(p, "cbAgrupar", {{1, u"Por Categoria"_s}, {2, u"Por Fornecedor"_s}, {9, u"Não Agrupar"_s}});
    cbOrdem = Combo(p, "cbOrdem", {{1, u"Código"_s}, {2, u"Natureza"_s}, {3, u"Hora"_s}});
    // These inherited controls play no part in this statement's criteria, so they are hidden.
    clTipos->hide();
    chConsignado->hide();

    auto *formulario = new QFormLayout;
    LinhaDoPeriodo(formulario);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    auto *linhaDoProduto = new QHBoxLayout;
    linhaDoProduto->addWidget(edProduto);
    linhaDoProduto->addWidget(edProduto_Descricao, 1);
    edProduto->setMaximumWidth(90);
    // The label is tied to the code box by hand, because a form row holding a layout gives its
    // label no control to focus.
    formulario->addRow(FuncoesForm::Rotulo(u"Produ&to:"_s, edProduto), linhaDoProduto);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(u"&Agrupar:"_s, cbAgrupar);
    formulario->addRow(u"&Ordem:"_s, cbOrdem);
    // A widget holds only one layout, so the inherited one must go before a new one is set.
    // Deleting a layout leaves its widgets in place.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDIExtrato::FormShow()
{
    T_fmDIFiltrosDeEstoque::FormShow();
    // what a caller (the product register) asked for comes before what was remembered
    if (tbListagem->Active()) {
        // Reads a value the caller left as a dynamic property and removes it, so the next time the
        // form is shown it is not applied again. A missing property reads as 0, meaning nothing
        // asked for.
        const auto pedido = [this](const char *nome) {
            const int valor = property(nome).toInt();
            setProperty(nome, QVariant());
            return valor;
        };
        const int unidade = pedido("Unidade"), setor = pedido("Setor"), produto = pedido("Produto");
        if (unidade > 0 || setor > 0 || produto > 0) tbListagem->Edit();
        // A branch asked for is ignored when the branch box is disabled, so the caller cannot
        // change a fixed choice.
        if (unidade > 0 && lcUnidade->isEnabled()) tbListagem->FieldByName(u"Unidade"_s)->SetAsInteger(unidade);
        if (setor > 0) tbListagem->FieldByName(u"Setor"_s)->SetAsInteger(setor);
        // Set as text, not as a number, so that it passes through the product field's OnSetText
        // and the description is filled as if typed.
        if (produto > 0) tbListagem->FieldByName(u"Produto"_s)->SetText(u"/"_s + QString::number(produto));
        const TDateTime inicio = property("DataInicial").value<TDateTime>();
        setProperty("DataInicial", QVariant());
        if (inicio.value() > 0) dpDataInicial->setDate(inicio.toQDateTime().date());
    }
    // With exactly one sector there is nothing to choose, and Criterios then passes 0, no sector
    // filter.
    lcSetor->setEnabled(FuncoesGerais::NumeroDeSetores() != 1);
    habilita();
}

// A chosen product settles the list by itself, so category and supplier are open only while it is
// null. Their contents stay, but Criterios does not read them then.
void T_fmDIExtrato::habilita()
{
    if (!tbListagem->Active()) return;
    const bool semProduto = tbListagem->FieldByName(u"Produto"_s)->IsNull();
    lcCategoria->setEnabled(semProduto);
    lcFornecedor->setEnabled(semProduto);
}

// Restores the last choices, grouping by supplier and ordering by hour when none was saved. The
// default period is set with today at 23:59:59, the last second of the day.
void T_fmDIExtrato::novosParametros()
{
    LeFiltros();
    RelatoriosDeEstoque::Escolhe(cbAgrupar, ReadFormConfig(u"cbAgrupar"_s, 2));
    RelatoriosDeEstoque::Escolhe(cbOrdem, ReadFormConfig(u"cbOrdem"_s, 3));
    PeriodoPadrao(QDate::currentDate(), QTime(23, 59, 59));
}

// Saves grouping and order under the same names novosParametros reads them back by.
void T_fmDIExtrato::tbListagemBeforePost(TDataSet *d)
{
    T_fmDIFiltrosDeEstoque::tbListagemBeforePost(d);
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"cbOrdem"_s, cbOrdem->currentData().toInt());
}

// Gathers the filters into the one record that both statements and the balances use. A disabled
// sector box counts as 0, and category and supplier are taken only without a product, so those
// left in the boxes neither filter nor show in the header text.
fmDIExtrato::TCriterios T_fmDIExtrato::Criterios() const
{
    fmDIExtrato::TCriterios c;
    c.Inicio = Inicio();
    c.Fim = Fim();
    c.Unidade = Unidade();
    c.Setor = lcSetor->isEnabled() ? Setor() : qint16(0);
    c.Produto = tbListagem->FieldByName(u"Produto"_s)->AsInteger();
    if (c.Produto <= 0) {
        c.Categoria = Categoria();
        c.Fornecedor = Fornecedor();
    }
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Ordem = cbOrdem->currentData().toInt();
    return c;
}

// Reads the criteria once and gives the same copy to the report and to the product statement, so
// the list and its movements agree. The report lives on the stack and has to be shown before this
// method returns.
void T_fmDIExtrato::buOKClick()
{
    T_fmDIFiltrosDeEstoque::buOKClick();
    const fmDIExtrato::TCriterios c = Criterios();
    T_fmDIExtrato_RL relatorio;
    relatorio.Criterios = c;
    QVariantList valores;
    relatorio.SetSql(fmDIExtrato::SqlDosProdutos(c, valores), valores);
    if (c.Agrupar == 9) relatorio.qrgrGrupo->Enabled = false;
    QString texto;
    // Adds one part to the header line, with a separator between parts; only filters in use are
    // named, and the period closes the line.
    const auto soma = [&texto](const QString &parte) { Funcoes::AddStrSep(texto, u";"_s, parte); };
    if (c.Unidade > 0) soma(u"Unidade: "_s + lcUnidade->currentText());
    if (c.Setor > 0) soma(u"Setor: "_s + lcSetor->currentText());
    if (c.Categoria > 0) soma(u"Categoria: "_s + lcCategoria->currentText());
    if (!c.Fornecedor.isEmpty()) soma(u"Fornecedor: "_s + lcFornecedor->currentText());
    soma(u"Saldo "_s + Funcoes::AmaciaPeriodo(0, false, c.Inicio, c.Fim));
    relatorio.qrlbDescricao->Caption = texto;
    RelatoriosDeEstoque::Mostra(relatorio, Preview ? 0 : 1);
}
