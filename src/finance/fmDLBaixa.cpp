/*
 * Searches open receivables, lets the operator tick them and settles the ticked ones as one batch.
 * The namespace functions hold the rules and the database work, and the dialog classes gather the
 * input and call them. Buscar fills the list from SQLDaBusca, Totais sums the ticks into
 * TotalSelecionado, and posting the parameter row runs tbParametrosBeforePost, which calls
 * Verifica and then Baixa. After a success tbParametrosAfterPost searches again. The cheque and
 * card classes plug in through virtual hooks, and aplicando_ keeps field and list events quiet
 * while code is changing the controls.
 */
#include "finance/fmDLBaixa.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace BaixaEmBloco {

// Builds the statement as lines joined at the end. Each condition ends in AND, so the fixed
// Natureza test must stay last in the WHERE part to close it. The detail table is left joined, so
// a receivable without a cheque or card row is still listed, unless a bank is asked for: the test
// on Contas_CH.Banco then drops it.
QString SQLDaBusca(const TFiltro &F)
{
    const bool cheque = F.Especie == kCheque;
    const QString detalhe = cheque ? u"Contas_CH"_s : u"Contas_CC"_s;
    QStringList s;
    s << u"SELECT C.Código, H.Descrição AS Histórico, Cl.Nome AS Cliente, L.DataDeEmissão, C.DataDeVencimento, "
         "C.ValorDaConta, C.Acréscimos, C.Descontos, C.FormaDePagamento, "_s
             + (cheque ? u"Contas_CH.Banco, Contas_CH.Agência, Contas_CH.Número, Contas_CH.DVNúmero, Contas_CH.Série"_s
                       : u"Contas_CC.Autorização, Contas_CC.Número"_s);
    s << u"FROM (((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON L.Histórico = "
         "H.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN "_s
             + detalhe + u" ON C.Código = "_s + detalhe + u".Conta"_s;
    s << u"WHERE"_s;
    // Competencia is the index into this table, so its order has to match the codes offered in
    // lcCompetencia: 4 picks C.DataDeVencimento. Position 0 is only a filler, and 9 lies outside
    // the range tested below, which leaves the search without a date condition.
    static const char *const colunas[] = {"", "L.DataDaInclusão", "L.DataDeEdição", "L.DataDeEmissão", "C.DataDeVencimento",
                                          "C.DataDeRecebimento"};
    if (F.Competencia >= 1 && F.Competencia <= 5)
        s << u"("_s + QString::fromUtf8(colunas[F.Competencia]) + u" BETWEEN "_s + DataBase::SrvFDateTime(F.De) + u" AND "_s
                 + DataBase::SrvFDateTime(F.Ate) + u") AND"_s;
    if (F.Unidade > 0) s << u"(L.Unidade = "_s + QString::number(F.Unidade) + u") AND"_s;
    // One filter with two meanings: a bank code is compared with the cheque's own row, a card code
    // with the payment form of the account. Zero or less adds no condition.
    if (F.Criterio > 0)
        s << (cheque ? u"(Contas_CH.Banco = "_s : u"(C.FormaDePagamento = "_s) + QString::number(F.Criterio) + u") AND"_s;
    s << u"(C.DataDePagamento IS NULL) AND"_s;
    // The codes are written into the IN list as numbers. An empty list would give IN (), which is
    // not valid SQL, hence the -1 below.
    QStringList formas;
    for (const auto &l : TConnection::Default()
                             ->Select(u"SELECT Código FROM FormasDePagamento WHERE Espécie = :E"_s, {F.Especie})
                             .rows)
        formas << QString::number(Funcoes::VarAsInteger(l.value(0)));
    // No form of the species: nothing of it can be listed.
    s << u"(C.FormaDePagamento IN ("_s + (formas.isEmpty() ? u"-1"_s : formas.join(u',')) + u")) AND"_s;
    s << u"(C.Natureza = +1)"_s;
    s << u"ORDER BY C.DataDeVencimento, L.DataDeEmissão, C.Código"_s;
    return s.join(u'\n');
}

Currency Taxa(Currency Total, Currency Creditado) { return Total - Creditado; }

// With a total of 1000.00 and 975.00 credited the fee is 25.00 and the result 25 / 1000 * 100 =
// 2.5. The divisor of 1 for a zero total only avoids a division by zero; the figure then has no
// meaning as a share.
double TaxaPercentual(Currency Total, Currency Creditado)
{
    const double total = Total == Currency() ? 1.0 : Total.toDouble();
    return Taxa(Total, Creditado).toDouble() / total * 100;
}

QString TextoDaTaxa(double Percentual) { return Funcoes::MyFormatFloat2(false, 4, Percentual) + u"%"_s; }

// The second argument carries the same sign as Natureza in the accounts: +1 for what is received,
// -1 for what is paid. The payable right is asked for only when ComTaxa is true, so a cheque batch
// or a card batch credited in full needs just the first one.
void VerificaDireito(bool ComTaxa)
{
    if (!FuncoesCaixa::AcessoFinanceiro2(4, 1, TDateTime()) || (ComTaxa && !FuncoesCaixa::AcessoFinanceiro2(4, -1, TDateTime())))
        Funcoes::MyExcept_Sorry(u"usuário/computador não habilitado para baixar contas."_s);
}

// Order matters for the message shown. A card batch with nothing ticked comes from the dialog with
// a total of 0, so no amount can pass the range test and the operator hears about the credited
// value first; a cheque batch gets straight to the empty list. History and supplier are demanded
// only when a fee will be booked, that is when the credited amount is below the total.
void Verifica(const TBaixa &B)
{
    if (B.Especie == kCartao) {
        if (B.ValorCreditado < Currency::fromRaw(100) || B.ValorCreditado > B.Total)
            Funcoes::MyExcept_Sorry(u"o valor creditado deve ser igual ou inferior ao valor total das contas."_s);
        if (B.ValorCreditado < B.Total) {
            if (B.Historico.isEmpty()) Funcoes::MyExcept_Please(u"informe o histórico da taxa de serviço."_s);
            if (B.Fornecedor.isEmpty()) Funcoes::MyExcept_Please(u"informe o fornecedor da taxa de serviço."_s);
        }
    }
    if (B.Contas.isEmpty()) Funcoes::MyExcept_Please(u"selecione as contas para a baixa."_s);
}

// Repeats Verifica although the dialog has already called it, so the rules hold for a caller that
// comes here directly. Rights are checked once the fee is known and before the transaction opens.
// Everything written after that depends on the single Commit at the end: a refusal on the way
// leaves by exception and never reaches it.
qint32 Baixa(const TBaixa &B)
{
    Verifica(B);
    // Verifica has already refused a credited amount above the total, so the fee cannot be
    // negative here. It is worked out from the batch itself; the fee fields on the screen are for
    // display and are not read.
    const Currency taxa = B.Especie == kCartao ? Taxa(B.Total, B.ValorCreditado) : Currency();
    VerificaDireito(taxa > Currency());
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    qint32 lancamentoDaTaxa = 0;
    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    // The fee becomes a launch plus one account that is born paid: due date and payment date are
    // the same day, and the value and the paid value are both the fee. With 1000.00 ticked and
    // 975.00 credited, the receivables enter the bank account in full and this expense of 25.00
    // brings the net down to the amount credited.
    if (taxa > Currency()) {
        FuncoesGrava::TInfoLancamento l;
        l.Status = 256;
        // A search over all units leaves Unidade at 0, but a launch needs one, so the local unit
        // takes the fee.
        l.Unidade = B.Unidade > 0 ? B.Unidade : Funcoes::UnidadeLocal();
        l.Historico = B.Historico;
        l.CentroDeResultado = 0;
        l.Fornecedor = B.Fornecedor;
        l.DataDeEmissao = B.DataDePagamento;
        l.ValorDoLancamento = taxa;
        l.Natureza = -1;
        FuncoesGrava::SetLancamento(1, l, false);
        // SetLancamento fills in l.Codigo, so it has to run before the account below can point to
        // its launch.
        lancamentoDaTaxa = l.Codigo;
        FuncoesGrava::TInfoConta c;
        c.Lancamento = l.Codigo;
        c.Natureza = -1;
        c.DataDeVencimento = c.DataDePagamento = B.DataDePagamento;
        c.ConexaoDoPagamento = conexao;
        c.FormaDePagamento = FuncoesGerais::EspecieToFormaDePagamento(1, true);
        c.ValorDaConta = c.ValorPago = taxa;
        c.ContaCorrente = B.ContaCorrente;
        FuncoesGrava::SetConta(1, c);
    }
    // One guarded update per account: one settled or removed meanwhile undoes the batch.
    const QString sql = u"UPDATE Contas SET DataDeEdição = "_s + DataBase::SrvNow()
                        + u", DataDePagamento = :D, ConexãoDoPagamento = :X, ContaCorrente = :CC, ValorPago = ValorDaConta + "_s
                        + DataBase::SrvIsNull(u"Acréscimos"_s, u"0"_s) + u" - "_s + DataBase::SrvIsNull(u"Descontos"_s, u"0"_s)
                        + u" WHERE (Código = :C) AND (DataDePagamento IS NULL) AND (Natureza = 1)"_s;
    // The count of changed rows is the test: anything but 1 means the account no longer meets the
    // WHERE conditions. A code given twice fails as well, because the first update has already
    // filled DataDePagamento. The values are listed in the order the names appear in the
    // statement, D, X, CC and C, and a session number that is not positive is stored as NULL.
    TConnection *cn = TConnection::Default();
    for (const qint32 codigo : B.Contas)
        if (cn->Execute(sql, {QVariant::fromValue(B.DataDePagamento), conexao > 0 ? QVariant(conexao) : QVariant(),
                              B.ContaCorrente, codigo})
            != 1)
            Funcoes::MyExcept_Sorry(u"a conta "_s + FuncoesGerais::MultID(codigo)
                                    + u" não está mais em aberto. Nenhum pagamento foi efetivado."_s);
    transacao.Commit();
    return lancamentoDaTaxa;
}

} // namespace BaixaEmBloco

// =============================================================================================
// The dialogs

namespace baixa_em_bloco_ui {

// Upper end of the period when no time was saved. BETWEEN includes its limits, and a limit of
// 23:59:59 sharp would leave out a record stamped 23:59:59.500.
const QTime kFimDoDia(23, 59, 59, 997);

} // namespace baixa_em_bloco_ui

using namespace baixa_em_bloco_ui;

// Builds what both variants share: queries, parameter fields, controls, layout and events. The
// derived constructors run afterwards and add their own, so they can rely on everything created
// here. No search is made until the operator asks for one.
T_fmDLBaixa::T_fmDLBaixa(int Especie, QWidget *parent) : T_fmDT(parent), especie_(Especie)
{
    // The window has to survive OK, since tbParametrosAfterPost goes on to search again and list
    // what remains.
    CloseAfterOK = false;
    qeContas = ControlesLigados::Lista(this, "qeContas", QString());
    qeUnidades = ControlesLigados::Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s);
    qeContasCorrentes = ControlesLigados::Lista(this, "qeContasCorrentes",
                                u"SELECT Código, Descrição FROM ContasCorrentes WHERE "_s
                                    + DataBase::SrvByteInByteSet(int(DataBase::GroupSet()), u"Regras"_s, false)
                                    + u" ORDER BY Ativo DESC, Código"_s);
    // The text of this query comes from the derived constructors, banks for cheques and payment
    // forms for cards. It must be set before FormShow opens it.
    qeCriterios = ControlesLigados::Lista(this, "qeCriterios", QString());

    TField *f = Campo("Competência", TFieldType::Integer);
    f->Required = true;
    f->Tag |= 1;
    f->DisplayLabel = u"Competência"_s;
    Campo("Unidade", TFieldType::Smallint);
    Campo("Critério", TFieldType::Integer);
    f = Campo("TotalSelecionado", TFieldType::Currency);
    f->DisplayFormat = u",0.00"_s;
    f = Campo("DataDePagamento", TFieldType::DateTime);
    f->Required = true;
    f->DisplayLabel = u"Pagamento"_s;
    f->DisplayFormat = u"dd/mm/yyyy"_s;
    f = Campo("ContaCorrente", TFieldType::Smallint);
    f->Required = true;
    f->DisplayLabel = u"Conta corrente"_s;
    f->DisplayFormat = u"000"_s;

    QWidget *p = pnCampos;
    lcCompetencia = new TDBLookupComboBox(p);
    lcCompetencia->setObjectName(u"lcCompetencia"_s);
    // The codes are the ones SQLDaBusca turns into columns, and 9 is the one regras looks for to
    // switch the period off. A new entry needs a change in those places too.
    fmDBSimples::LigaLista(lcCompetencia, dsDados, u"Competência"_s,
                           fmDBSimples::ListaFixa(this, {{9, u"(Todas)"_s},
                                                         {1, u"Inclusão"_s},
                                                         {2, u"Edição"_s},
                                                         {3, u"Emissão"_s},
                                                         {4, u"Vencimento"_s},
                                                         {5, u"Recebimento"_s}}));
    lcUnidade = ControlesLigados::Consulta(p, "lcUnidade", dsDados, u"Unidade"_s, qeUnidades, u"Nome"_s, u"(Todas)"_s);
    lcCriterio = ControlesLigados::Consulta(p, "lcCriterio", dsDados, u"Critério"_s, qeCriterios, u"Descrição"_s, u"(Todos)"_s);
    lcContaCorrente = ControlesLigados::Consulta(p, "lcContaCorrente", dsDados, u"ContaCorrente"_s, qeContasCorrentes, u"Descrição"_s, {});
    edDe = new QDateEdit(p);
    edDe->setObjectName(u"edDe"_s);
    edAte = new QDateEdit(p);
    edAte->setObjectName(u"edAte"_s);
    edHoraDe = new QTimeEdit(p);
    edHoraDe->setObjectName(u"edHoraDe"_s);
    edHoraAte = new QTimeEdit(p);
    edHoraAte->setObjectName(u"edHoraAte"_s);
    for (QTimeEdit *t : {edHoraDe, edHoraAte}) t->setDisplayFormat(u"HH:mm:ss"_s);
    for (QDateEdit *d : {edDe, edAte}) {
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setCalendarPopup(true);
    }
    buBuscar = new QPushButton(u"Buscar"_s, p);
    buBuscar->setObjectName(u"buBuscar"_s);
    buMarcar = new QPushButton(u"->"_s, p);
    buMarcar->setObjectName(u"buMarcar"_s);
    buDesmarcar = new QPushButton(u"<-"_s, p);
    buDesmarcar->setObjectName(u"buDesmarcar"_s);
    lbContas = new QListWidget(p);
    lbContas->setObjectName(u"lbContas"_s);
    lbSelecionado = new QLabel(p);
    lbSelecionado->setObjectName(u"lbSelecionado"_s);
    edDataDePagamento = ControlesLigados::Ligado<TDBDateEdit>(p, "edDataDePagamento", dsDados, u"DataDePagamento"_s);

    auto *lay = new QVBoxLayout(p);
    auto *topo = new QFormLayout;
    const auto rotulo = [p](const QString &t, QWidget *w) {
        auto *l = new QLabel(t, p);
        l->setBuddy(w);
        return l;
    };
    topo->addRow(rotulo(u"Co&mpetência:"_s, lcCompetencia), lcCompetencia);
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(rotulo(u"&de:"_s, edDe));
    periodo->addWidget(edDe);
    periodo->addWidget(edHoraDe);
    periodo->addWidget(rotulo(u"&a:"_s, edAte));
    periodo->addWidget(edAte);
    periodo->addWidget(edHoraAte);
    periodo->addWidget(buBuscar);
    topo->addRow(QString(), periodo);
    topo->addRow(rotulo(u"&Unidade:"_s, lcUnidade), lcUnidade);
    topo->addRow(rotulo(Especie == BaixaEmBloco::kCheque ? u"&Banco:"_s : u"&Cartão:"_s, lcCriterio), lcCriterio);
    lay->addLayout(topo);
    auto *meio = new QHBoxLayout;
    meio->addWidget(lbContas, 1);
    auto *botoes = new QVBoxLayout;
    botoes->addWidget(buMarcar);
    botoes->addWidget(buDesmarcar);
    botoes->addStretch();
    meio->addLayout(botoes);
    lay->addLayout(meio, 1);
    lay->addWidget(lbSelecionado);
    auto *baixo = new QFormLayout;
    // The card constructor finds this layout by its name to append its rows. Without the name
    // findChild would return null there.
    baixo->setObjectName(u"loBaixo"_s);
    baixo->addRow(rotulo(u"&Pagamento:"_s, edDataDePagamento), edDataDePagamento);
    baixo->addRow(rotulo(u"&Conta Corrente para depósito:"_s, lcContaCorrente), lcContaCorrente);
    lay->addLayout(baixo);
    // Tab walks the window as it reads, top to bottom: the controls were made in another order.
    QWidget *anterior = lcCompetencia;
    for (QWidget *w : std::initializer_list<QWidget *>{edDe, edHoraDe, edAte, edHoraAte, buBuscar, lcUnidade, lcCriterio,
                                                       lbContas, buMarcar, buDesmarcar, edDataDePagamento, lcContaCorrente}) {
        setTabOrder(anterior, w);
        anterior = w;
    }

    fm::Handle(buBuscar, &QPushButton::clicked, this, [this] { Buscar(true); });
    // Each state that really changes already fires itemChanged and so Totais; the closing call
    // brings the label and the total up to date even when no item changed.
    const auto marcaTudo = [this](bool marca) {
        for (int i = 0; i < lbContas->count(); ++i) lbContas->item(i)->setCheckState(marca ? Qt::Checked : Qt::Unchecked);
        Totais();
    };
    fm::Handle(buMarcar, &QPushButton::clicked, this, [marcaTudo] { marcaTudo(true); });
    fm::Handle(buDesmarcar, &QPushButton::clicked, this, [marcaTudo] { marcaTudo(false); });
    // Covers ticks made by hand. Buscar raises aplicando_ while it fills the list, because every
    // setData, tooltip or check state on an item already in the list would also arrive here and
    // sum a half-built list.
    connect(lbContas, &QListWidget::itemChanged, this, [this] {
        if (!aplicando_) Totais();
    });
    // Chains the handler the base class had installed instead of replacing it: that one runs
    // first, and regras then adjusts the controls to the new field values.
    dsDados->OnDataChange = [this, framework = dsDados->OnDataChange](TDataSource *s, TField *fld) {
        if (framework) framework(s, fld);
        regras();
    };
}

// The handler captures this and calls the virtual regras. The data source still exists while the
// base class is being destroyed, so the handler is removed first; a late data change would
// otherwise call into a form that is partly gone.
T_fmDLBaixa::~T_fmDLBaixa() { dsDados->OnDataChange = {}; }

// Declares the column and creates the field over it, returning the field so the caller can set
// label, format and events. The name is decoded as UTF-8 because many carry accents, and
// FieldByName elsewhere must spell it the same way.
TField *T_fmDLBaixa::Campo(const char *Nome, TFieldType Tipo, int Tamanho)
{
    const QString n = QString::fromUtf8(Nome);
    tbParametros->AddFieldDef(n, Tipo, Tamanho);
    return tbParametros->AddField(n, Tipo, fkData, Tamanho);
}

void T_fmDLBaixa::FormShow()
{
    for (TQuery *q : {qeUnidades, qeContasCorrentes, qeCriterios}) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *l : {lcUnidade, lcCriterio, lcContaCorrente}) l->RefreshList();
    const QDate hoje = QDate::currentDate();
    edDe->setDate(hoje);
    edAte->setDate(hoje);
    edHoraDe->setTime(QTime::fromString(ReadFormConfig(u"edHoraDe"_s, u"00:00:00"_s), u"HH:mm:ss.zzz"_s));
    if (!edHoraDe->time().isValid()) edHoraDe->setTime(QTime(0, 0));
    // The saved text has to use the same pattern tbParametrosBeforePost writes, milliseconds
    // included. Text that does not parse gives an invalid time, and the end of the day is used.
    const QTime fim = QTime::fromString(ReadFormConfig(u"edHoraAte"_s, QString()), u"HH:mm:ss.zzz"_s);
    edHoraAte->setTime(fim.isValid() ? fim : kFimDoDia);
    T_fmDT::FormShow();
    regras();
}

// Starts a new row with the choices remembered from the last settlement; the due date, 4, is the
// default kind of date. A criterion of 0 means none was remembered, and the field is then left
// alone instead of being set to a code that does not exist.
void T_fmDLBaixa::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_fmDT::tbParametrosNewRecord(DataSet);
    DataSet->FieldByName(u"Competência"_s)->SetAsInteger(ReadControlConfig(lcCompetencia, 4));
    const int criterio = ReadControlConfig(lcCriterio, 0);
    if (criterio > 0) DataSet->FieldByName(u"Critério"_s)->SetAsInteger(criterio);
}

// Leaves early while aplicando_ is up, which stops it from re-entering itself through the data
// events and also from lowering a flag that Buscar has raised. The date and time editors are
// usable only when a kind of date is chosen, as code 9 makes the search ignore them.
void T_fmDLBaixa::regras()
{
    if (aplicando_ || !tbParametros->Active()) return;
    aplicando_ = true;
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
    const bool periodo = tbParametros->FieldByName(u"Competência"_s)->AsInteger() != 9;
    for (QWidget *w : std::initializer_list<QWidget *>{edDe, edAte, edHoraDe, edHoraAte}) w->setEnabled(periodo);
    aplicando_ = false;
}

// Offers the last day of the searched period as payment date, the first time the operator enters
// the empty field. Searching up to 31/03 suggests 31/03. A date already there is kept, and the
// selection lets typing replace the suggestion.
void T_fmDLBaixa::ControlEnter(QWidget *Sender)
{
    T_fmDT::ControlEnter(Sender);
    if (Sender == edDataDePagamento && tbParametros->isEditing() && tbParametros->FieldByName(u"DataDePagamento"_s)->IsNull()) {
        tbParametros->FieldByName(u"DataDePagamento"_s)->SetAsDateTime(TDateTime::fromDate(edAte->date()));
        edDataDePagamento->selectAll();
    }
}

// Serves the button with Marcar true, and the refresh after a settlement or a failure with false.
// In the second case the rows come unticked and an empty result is not announced, since nothing
// left open is a normal outcome there.
void T_fmDLBaixa::Buscar(bool Marcar)
{
    TField *criterio = tbParametros->FieldByName(u"Critério"_s);
    if (especie_ == BaixaEmBloco::kCartao && criterio->AsInteger() <= 0)
        Funcoes::MyExcept_Please(u"preencha o campo \"Cartão de Crédito\"."_s);
    // Bank account, and for cards the fee's history and supplier, are remembered per bank or card.
    // They are put back at each search, so a value chosen before pressing the button gives way to
    // the remembered one, if there is one.
    if (criterio->AsInteger() > 0) {
        const int conta = ReadFormConfig(u"lcContaCorrente."_s + QString::number(criterio->AsInteger()), 0);
        if (conta > 0) tbParametros->FieldByName(u"ContaCorrente"_s)->SetAsInteger(conta);
        Criterio_Restaura(criterio->AsInteger());
    }
    BaixaEmBloco::TFiltro f;
    f.Especie = especie_;
    f.Competencia = tbParametros->FieldByName(u"Competência"_s)->AsInteger();
    f.De = TDateTime::fromQDateTime(QDateTime(edDe->date(), edHoraDe->time()));
    f.Ate = TDateTime::fromQDateTime(QDateTime(edAte->date(), edHoraAte->time()));
    f.Unidade = qint16(tbParametros->FieldByName(u"Unidade"_s)->AsInteger());
    f.Criterio = criterio->AsInteger();
    qeContas->Close();
    qeContas->SetSQL(BaixaEmBloco::SQLDaBusca(f));
    qeContas->Open();
    if (Marcar && qeContas->IsEmpty()) Funcoes::Mensagem(u"Nenhum registro encontrado com as condições dadas."_s);
    aplicando_ = true;
    lbContas->clear();
    for (qeContas->First(); !qeContas->Eof(); qeContas->Next()) {
        const auto fld = [this](const char *n) { return qeContas->FieldByName(QString::fromUtf8(n)); };
        // The same sum the settlement writes to ValorPago: 100.00 plus 2.00 of additions less 5.00
        // of discounts is listed, totalled and paid as 97.00. Change one and the other has to
        // follow, or the ticked total will differ from what is booked.
        const Currency valor = fld("ValorDaConta")->AsCurrency() + fld("Acréscimos")->AsCurrency() - fld("Descontos")->AsCurrency();
        const qint32 codigo = fld("Código")->AsInteger();
        auto *item = new QListWidgetItem(
            fld("DataDeVencimento")->AsDateTime().date().toString(u"dd/MM/yyyy"_s) + u"   "_s
                + Funcoes::MyFormatFloat2(false, 2, valor).rightJustified(14) + u"   "_s + FuncoesGerais::MultID(codigo) + u" "_s
                + InfoDaConta(qeContas),
            lbContas);
        // Two data roles carry the row from here on: the account code, read by Marcadas, and the
        // net value, read by Totais. The visible text is never parsed back.
        item->setData(Qt::UserRole, codigo);
        item->setData(Qt::UserRole + 1, QVariant::fromValue(valor.toDouble()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Marcar ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(u"Conta: "_s + FuncoesGerais::MultID(codigo) + u"\r\nHistórico: "_s + fld("Histórico")->AsString()
                         + u"\r\nCliente: "_s + fld("Cliente")->AsString());
    }
    aplicando_ = false;
    // The flag is down again by now, so this one call sums the finished list and lets the field
    // events react to the new total.
    Totais();
}

QList<qint32> T_fmDLBaixa::Marcadas() const
{
    QList<qint32> r;
    for (int i = 0; i < lbContas->count(); ++i)
        if (lbContas->item(i)->checkState() == Qt::Checked) r << lbContas->item(i)->data(Qt::UserRole).toInt();
    return r;
}

// Recounts the whole list each time, so the result does not depend on which tick changed. The
// field is written only while the row is being edited; for cards that write triggers the handler
// that discards the credited amount.
void T_fmDLBaixa::Totais()
{
    int n = 0;
    Currency total;
    for (int i = 0; i < lbContas->count(); ++i)
        if (lbContas->item(i)->checkState() == Qt::Checked) {
            ++n;
            total += Currency::fromDouble(lbContas->item(i)->data(Qt::UserRole + 1).toDouble());
        }
    lbSelecionado->setText(Funcoes::Concorda(u"Selecionado*s"_s, u' ', n) + u": "_s + Funcoes::MyFormatInt(n) + u"   "_s
                           + Funcoes::MyFormatFloat2(false, 2, total));
    if (tbParametros->Active() && tbParametros->isEditing()) tbParametros->FieldByName(u"TotalSelecionado"_s)->SetAsCurrency(total);
}

// Does the settlement as part of posting the row: if anything here throws, the post does not go
// on. The batch is put together from the ticks and fields, completed by Variante_Prepara and
// checked before any setting is saved, so a refused batch is not remembered.
void T_fmDLBaixa::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    // metaObject gives the class of the actual window, T_fmDLBaixaCH or T_fmDLBaixaCC, so access
    // can be granted to each variant separately.
    if (FuncoesSeguranca::MyFormAccess(QString::fromLatin1(metaObject()->className())) == 0)
        Funcoes::MyExcept_Sorry(u"usuário não habilitado para baixar contas."_s);
    BaixaEmBloco::TBaixa b;
    b.Especie = especie_;
    b.Contas = Marcadas();
    b.DataDePagamento = DataSet->FieldByName(u"DataDePagamento"_s)->AsDateTime();
    b.ContaCorrente = qint16(DataSet->FieldByName(u"ContaCorrente"_s)->AsInteger());
    b.Unidade = qint16(DataSet->FieldByName(u"Unidade"_s)->AsInteger());
    b.Total = DataSet->FieldByName(u"TotalSelecionado"_s)->AsCurrency();
    Variante_Prepara(b);
    BaixaEmBloco::Verifica(b);
    const qint32 criterio = DataSet->FieldByName(u"Critério"_s)->AsInteger();
    WriteControlConfig(lcCriterio, criterio, true);
    WriteControlConfig(lcCompetencia, DataSet->FieldByName(u"Competência"_s)->AsInteger(), false);
    WriteFormConfig(u"edHoraDe"_s, edHoraDe->time().toString(u"HH:mm:ss.zzz"_s));
    WriteFormConfig(u"edHoraAte"_s, edHoraAte->time().toString(u"HH:mm:ss.zzz"_s));
    // Saved before Baixa is tried: if that fails, Buscar below reads this setting back and so
    // keeps the bank account the operator has just chosen.
    WriteFormConfig(u"lcContaCorrente."_s + QString::number(criterio), int(b.ContaCorrente), true);
    try {
        BaixaEmBloco::Baixa(b);
    } catch (...) {
        // what changed meanwhile shows at once; the operator's ticks are for the rows still open
        const QList<qint32> marcadas = b.Contas;
        Buscar(false);
        for (int i = 0; i < lbContas->count(); ++i)
            if (marcadas.contains(lbContas->item(i)->data(Qt::UserRole).toInt())) lbContas->item(i)->setCheckState(Qt::Checked);
        // Passing the exception on skips the line that sets baixou_, so tbParametrosAfterPost
        // cannot report a success.
        throw;
    }
    baixou_ = true;
}

// baixou_ is handed over from tbParametrosBeforePost and cleared at once, so one settlement is
// announced once. Variante_Lembra has to come before Buscar, which reads those same settings back
// into the fields.
void T_fmDLBaixa::tbParametrosAfterPost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosAfterPost(DataSet);
    if (!baixou_) return;
    baixou_ = false;
    // The row is back in edit: the search after the settlement lists what is still open.
    Funcoes::Mensagem(u"Baixa efetuada com sucesso."_s);
    Variante_Lembra(tbParametros->FieldByName(u"Critério"_s)->AsInteger());
    Buscar(false);
}

// ---------------------------------------------------------------------------------------------

T_fmDLBaixaCH::T_fmDLBaixaCH(QWidget *parent)
    : T_fmDLBaixa(BaixaEmBloco::kCheque, parent)
{
    setObjectName(u"fmDLBaixaCH"_s);
    setWindowTitle(u"Baixa de Cheques"_s);
    qeCriterios->SetSQL(u"SELECT Código, Descrição FROM Bancos ORDER BY Código"_s);
}

// Pads the number to seven digits and groups it in threes from the right: 850 becomes 0000850 and
// then 0.000.850, while 12345678 gives 12.345.678. The padding also guarantees at least one digit
// before the first dot. Bank 1 and branch 123 come out as 001/0123.
QString T_fmDLBaixaCH::InfoDaConta(TDataSet *Linha) const
{
    const auto fld = [Linha](const char *n) { return Linha->FieldByName(QString::fromUtf8(n)); };
    const qint64 numero = fld("Número")->AsInteger();
    QString n = QString::number(numero).rightJustified(7, u'0');
    n = n.left(n.size() - 6) + u'.' + n.mid(n.size() - 6, 3) + u'.' + n.right(3);
    return QString::number(fld("Banco")->AsInteger()).rightJustified(3, u'0') + u'/'
           + QString::number(fld("Agência")->AsInteger()).rightJustified(4, u'0') + u" n° "_s + n + u'-'
           + fld("DVNúmero")->AsString() + u' ' + fld("Série")->AsString();
}

// Adds what only cards need: the credited amount, the fee worked out from it, and the history and
// supplier it is booked under. The events form a chain: a new total clears the credited amount,
// and a changed amount refreshes or clears the two fee fields.
T_fmDLBaixaCC::T_fmDLBaixaCC(QWidget *parent)
    : T_fmDLBaixa(BaixaEmBloco::kCartao, parent)
{
    setObjectName(u"fmDLBaixaCC"_s);
    setWindowTitle(u"Baixa de Cartões de Crédito"_s);
    qeCriterios->SetSQL(u"SELECT Código, Descrição FROM FormasDePagamento WHERE (Espécie = 3) AND "_s
                        + DataBase::SrvByteInByteSet(int(DataBase::GroupSet()), u"Regras"_s, false)
                        + u" ORDER BY Ativo DESC, Descrição"_s);
    tbParametros->FieldByName(u"Critério"_s)->DisplayLabel = u"Cartão de Crédito"_s;
    tbParametros->FieldByName(u"Critério"_s)->Required = true;
    qeHistoricos = ControlesLigados::Lista(this, "qeHistoricos",
                           u"SELECT Código, Descrição FROM Históricos WHERE (Natureza = -1) AND "_s
                               + DataBase::SrvByteInByteSet(int(DataBase::GroupSet()), u"Regras"_s, false)
                               + u" ORDER BY Nível"_s);
    TField *f = Campo("ValorCreditado", TFieldType::Currency);
    f->Required = true;
    f->DisplayLabel = u"Valor Creditado"_s;
    f->DisplayFormat = u",0.00"_s;
    // An empty amount empties both fee fields, as treating it as zero would show the whole total
    // as fee. With 1000.00 ticked, typing 975.00 shows 25.00 and 2,5000%.
    f->OnChange = [this](TField *v) {
        if (aplicando_) return;
        TField *taxa = tbParametros->FieldByName(u"TaxaDeServiço"_s);
        TField *taxaP = tbParametros->FieldByName(u"TaxaDeServiçoP"_s);
        if (v->IsNull()) {
            taxa->Clear();
            taxaP->Clear();
            return;
        }
        const Currency total = tbParametros->FieldByName(u"TotalSelecionado"_s)->AsCurrency();
        taxa->SetAsCurrency(BaixaEmBloco::Taxa(total, v->AsCurrency()));
        taxaP->SetAsFloat(BaixaEmBloco::TaxaPercentual(total, v->AsCurrency()));
    };
    f = Campo("TaxaDeServiço", TFieldType::Currency);
    f->DisplayFormat = u",0.00"_s;
    f->Tag |= 1;
    f = Campo("TaxaDeServiçoP", TFieldType::Float);
    f->Tag |= 1;
    f->OnGetText = [](TField *t, QString &texto, bool) { texto = t->IsNull() ? QString() : BaixaEmBloco::TextoDaTaxa(t->AsFloat()); };
    f = Campo("Histórico", TFieldType::String, 5);
    f->DisplayLabel = u"Histórico"_s;
    f = Campo("Fornecedor", TFieldType::String, 20);
    f->DisplayLabel = u"Fornecedor"_s;
    // The search routine settles the code in the field and answers a list whose second entry is
    // the name. A cleared code or a shorter answer clears the name, so an old name never stays
    // beside a new code. edFornecedor is created further down, which is fine because the handler
    // reads it only when text is entered.
    f->OnSetText = [this](TField *s, const QString &t) {
        QVariant r;
        FuncoesBusca::FornecedorSetText(edFornecedor, s, t, {}, r);
        // the administrator's name beside the code, as found
        TField *nome = tbParametros->FieldByName(u"FornecedorNome"_s);
        const QVariantList achado = r.toList();
        if (s->IsNull() || achado.size() < 2) nome->Clear();
        else nome->SetAsString(Funcoes::VarAsString(achado.at(1)));
    };
    Campo("FornecedorNome", TFieldType::String, 60);
    // An amount typed for one set of ticks must not be measured against another, so any change of
    // the total drops it. Ticks should therefore be finished before the amount is entered.
    tbParametros->FieldByName(u"TotalSelecionado"_s)->OnChange = [this](TField *) {
        if (!aplicando_) tbParametros->FieldByName(u"ValorCreditado"_s)->Clear();
    };

    QWidget *p = pnCampos;
    edValorCreditado = ControlesLigados::Ligado<TDBNumericEdit>(p, "edValorCreditado", dsDados, u"ValorCreditado"_s);
    edTaxaDeServico = ControlesLigados::Ligado<TDBNumericEdit>(p, "edTaxaDeServico", dsDados, u"TaxaDeServiço"_s);
    edTaxaDeServico->setReadOnly(true);
    edTaxaDeServicoP = ControlesLigados::Ligado<TDBEdit>(p, "edTaxaDeServicoP", dsDados, u"TaxaDeServiçoP"_s);
    edTaxaDeServicoP->setReadOnly(true);
    // worked out, never typed: Tab passes them by
    edTaxaDeServico->setFocusPolicy(Qt::NoFocus);
    edTaxaDeServicoP->setFocusPolicy(Qt::NoFocus);
    lcHistorico = ControlesLigados::Consulta(p, "lcHistorico", dsDados, u"Histórico"_s, qeHistoricos, u"Descrição"_s, {});
    edFornecedor = ControlesLigados::Ligado<TDBEdit>(p, "edFornecedor", dsDados, u"Fornecedor"_s);
    edFornecedorNome = ControlesLigados::Ligado<TDBEdit>(p, "edFornecedorNome", dsDados, u"FornecedorNome"_s);
    edFornecedorNome->setReadOnly(true);
    edFornecedorNome->setFocusPolicy(Qt::NoFocus);
    auto *baixo = p->findChild<QFormLayout *>(u"loBaixo"_s);
    const auto rotulo = [p](const QString &t, QWidget *w) {
        auto *l = new QLabel(t, p);
        l->setBuddy(w);
        return l;
    };
    baixo->addRow(rotulo(u"&Valor creditado:"_s, edValorCreditado), edValorCreditado);
    auto *taxa = new QHBoxLayout;
    taxa->addWidget(edTaxaDeServico);
    taxa->addWidget(edTaxaDeServicoP);
    baixo->addRow(rotulo(u"Taxa de serviço:"_s, edTaxaDeServico), taxa);
    baixo->addRow(rotulo(u"&Histórico da taxa:"_s, lcHistorico), lcHistorico);
    auto *forn = new QHBoxLayout;
    forn->addWidget(edFornecedor);
    forn->addWidget(edFornecedorNome, 1);
    baixo->addRow(rotulo(u"&Fornecedor:"_s, edFornecedor), forn);
    // Continues the tab chain from lcContaCorrente, the last control in the order set by the base
    // constructor.
    setTabOrder(lcContaCorrente, edValorCreditado);
    setTabOrder(edValorCreditado, lcHistorico);
    setTabOrder(lcHistorico, edFornecedor);
}

// The base class opens only its own three lists, so the fee histories are opened and loaded here.
void T_fmDLBaixaCC::FormShow()
{
    DataBase::AbreDataSet(qeHistoricos);
    lcHistorico->RefreshList();
    T_fmDLBaixa::FormShow();
}

// Without a positive authorization number the description stays empty, and the card number is left
// out too. The number goes through MyCCNumero together with the payment form of the row.
QString T_fmDLBaixaCC::InfoDaConta(TDataSet *Linha) const
{
    const qint32 autorizacao = Linha->FieldByName(u"Autorização"_s)->AsInteger();
    if (autorizacao <= 0) return {};
    QString t = u" at "_s + Funcoes::MyFormatInt(autorizacao);
    const QString numero = Linha->FieldByName(u"Número"_s)->AsString();
    if (!numero.isEmpty())
        t += u" n° "_s + FuncoesGerais::MyCCNumero(qint16(Linha->FieldByName(u"FormaDePagamento"_s)->AsInteger()), numero);
    return t;
}

// Suggests the full ticked total, which means no fee; the operator lowers it to what was really
// credited. Setting the field runs its change handler, so the fee fields show zero at once.
void T_fmDLBaixaCC::ControlEnter(QWidget *Sender)
{
    T_fmDLBaixa::ControlEnter(Sender);
    TField *v = tbParametros->FieldByName(u"ValorCreditado"_s);
    if (Sender == edValorCreditado && tbParametros->isEditing() && v->IsNull()) {
        v->SetAsCurrency(tbParametros->FieldByName(u"TotalSelecionado"_s)->AsCurrency());
        edValorCreditado->selectAll();
    }
}

// Empty settings leave the fields as they are. The supplier goes in through SetText and not
// SetAsString so that its OnSetText handler looks the code up and fills in the name.
void T_fmDLBaixaCC::Criterio_Restaura(qint32 Criterio)
{
    const QString h = ReadFormConfig(u"lcHistorico."_s + QString::number(Criterio), QString());
    if (!h.isEmpty()) tbParametros->FieldByName(u"Histórico"_s)->SetAsString(h);
    const QString f = ReadFormConfig(u"edFornecedor."_s + QString::number(Criterio), QString());
    if (!f.isEmpty()) tbParametros->FieldByName(u"Fornecedor"_s)->SetText(f);
}

// Runs just before Verifica and uses the same range test, only to put the cursor in the amount
// that is about to be refused. The two conditions should be changed together.
void T_fmDLBaixaCC::Variante_Prepara(BaixaEmBloco::TBaixa &B)
{
    B.ValorCreditado = tbParametros->FieldByName(u"ValorCreditado"_s)->AsCurrency();
    B.Historico = tbParametros->FieldByName(u"Histórico"_s)->AsString();
    B.Fornecedor = tbParametros->FieldByName(u"Fornecedor"_s)->AsString();
    if (B.ValorCreditado < Currency::fromRaw(100) || B.ValorCreditado > B.Total) edValorCreditado->setFocus();
}

// Called only after a settlement went through, so a failed attempt does not change what is
// remembered for the card. A batch without fee may store empty texts, which Criterio_Restaura
// passes over.
void T_fmDLBaixaCC::Variante_Lembra(qint32 Criterio)
{
    WriteFormConfig(u"lcHistorico."_s + QString::number(Criterio), tbParametros->FieldByName(u"Histórico"_s)->AsString(), true);
    WriteFormConfig(u"edFornecedor."_s + QString::number(Criterio), tbParametros->FieldByName(u"Fornecedor"_s)->AsString(),
                    true);
}
