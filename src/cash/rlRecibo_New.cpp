/*
 * Prints receipts and payment authorisations, and records them for given accounts.
 * EmitirReciboIndividual writes one receipt that covers a list of accounts, EmitirRecibosDasContas
 * one for each account; both first check the budget, then commit, and only then hand the new codes
 * to EmitirRecibo, which builds the report and passes it to Mostra. When it prints, the report
 * selects the receipts by code and is asked for one band at a time: necessitaDados walks receipts
 * and copies, and preencheBanda fills the band from the database. The Vias counter and the current
 * row of qeRelatorio carry the state between those calls.
 */
#include "cash/rlRecibo_New.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaRecibos.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace {

// The form is laid out in 1/96 inch.
double mm(double unidades) { return unidades * 25.4 / 96.0; }

// Digits only, so the result can go straight into an SQL list: 12 and 15 give "12, 15". An empty
// list gives an empty text and would make "IN ()" invalid, so callers must rule it out first.
QString inteiros(const QList<qint32> &codigos)
{
    QStringList partes;
    for (qint32 c : codigos) partes << QString::number(c);
    return partes.join(QStringLiteral(", "));
}

QString dataEHora(TDateTime d)
{
    const bool comHora = d.timePart().value() != 0;
    return Funcoes::FormatDateTime(comHora ? QStringLiteral("dd/mm/yyyy hh:nn") : QStringLiteral("dd/mm/yyyy"), d);
}

QString palavraDaNatureza(int natureza)
{
    return natureza == -1 ? QStringLiteral("Despesa") : natureza == 1 ? QStringLiteral("Receita") : QString();
}

// A date-time field set and not 0.
bool temData(TField *f) { return f && !f->IsNull() && !f->AsDateTime().isNull(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The report

T_rlRecibo_New::T_rlRecibo_New(QObject *parent) : T_R_(parent)
{
    setObjectName(QStringLiteral("rlRecibo_New"));
    qrRelatorio->ReportTitle = QStringLiteral("Recibo");
    qrRelatorio->PageSize = QPageSize(QPageSize::Letter);
    qrRelatorio->CustomPaper = true;
    qrRelatorio->LeftMargin = qrRelatorio->RightMargin = qrRelatorio->BottomMargin = 10;
    qrRelatorio->TopMargin = 15;
    qrRelatorio->Font = Relatorio::ReportFont(10);
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) { necessitaDados(mais); };
    qeContas = new TQuery(this);
    qeContas->LockType = ltReadOnly;

    qrbnDetalhe->Height = mm(522);
    qrbnDetalhe->Font = Relatorio::ReportFont(10);
    // Positions and sizes below are given in form units and converted here: the full width of 721
    // units becomes about 190.8 mm. A number assigned without this helper or mm() would come out
    // nearly four times too large.
    const auto caixa = [](TQRPrintable *c, double esquerda, double topo, double largura, double altura) {
        c->Left = mm(esquerda), c->Top = mm(topo), c->Width = mm(largura), c->Height = mm(altura);
    };
    const auto rotulo = [&](const char *nome, double esquerda, double topo, double largura, double altura,
                            const QFont &fonte) {
        auto *l = qrbnDetalhe->Add<TQRLabel>(QString::fromLatin1(nome));
        caixa(l, esquerda, topo, largura, altura);
        l->Font = fonte;
        l->ParentFont = false;
        return l;
    };
    const auto linha = [&](const char *nome, double esquerda, double topo, double largura) {
        auto *s = qrbnDetalhe->Add<TQRShape>(QString::fromLatin1(nome));
        caixa(s, esquerda, topo, largura, 1);
        return s;
    };
    using Relatorio::ReportFont;

    qrimLogotipo = qrbnDetalhe->Add<TQRImage>(QStringLiteral("qrimLogotipo"));
    caixa(qrimLogotipo, 0, 0, 100, 100);
    qrlbEmpresa = rotulo("qrlbEmpresa", 112, 2, 417, 17, ReportFont(8, true));
    qrlbCNPJ = rotulo("qrlbCNPJ", 536, 2, 185, 17, ReportFont(8, true));
    qrlbEndereco = rotulo("qrlbEndereco", 112, 24, 609, 73, ReportFont(8));
    qrlbEndereco->WordWrap = true;
    qrlbTitulo = rotulo("qrlbTitulo", 144, 112, 434, 25, ReportFont(12, true));
    qrlbTitulo->Alignment = Qt::AlignHCenter;
    qrlbValor = rotulo("qrlbValor", 584, 112, 129, 25, ReportFont(12, true));
    qrlbValor->Alignment = Qt::AlignRight;
    qrshFio = linha("qrshFio", 8, 138, 705);
    qrlbRotuloFavorecido = rotulo("qrlbRotuloFavorecido", 8, 152, 86, 17, ReportFont(10));
    qrlbFavorecido = rotulo("qrlbFavorecido", 96, 152, 617, 17, ReportFont(10, true));
    rotulo("qrlbRotuloQuantia", 8, 176, 86, 17, ReportFont(10))->Caption = QStringLiteral("A quantia de:");
    qrlbExtenso = rotulo("qrlbExtenso", 96, 176, 617, 17, ReportFont(10, true));
    rotulo("qrlbRotuloReferente", 8, 200, 86, 17, ReportFont(10))->Caption = QStringLiteral("Referente a:");
    qrlbReferente = rotulo("qrlbReferente", 96, 200, 617, 97, Relatorio::FixedFont(10));
    qrlbReferente->WordWrap = true;
    qrlbLocalEData = rotulo("qrlbLocalEData", 264, 304, 457, 17, ReportFont(10));
    qrshAssinatura = linha("qrshAssinatura", 264, 376, 449);
    qrlbAssinante = rotulo("qrlbAssinante", 264, 384, 449, 17, ReportFont(10));
    qrlbAssinante->Alignment = Qt::AlignHCenter;
    qrlbControle = rotulo("qrlbControle", 0, 438, 233, 17, ReportFont(10));
    qrbcCodigo = qrbnDetalhe->Add<TQRCodigoDeBarras>(QStringLiteral("qrbcCodigo"));
    caixa(qrbcCodigo, 0, 456, 461, 51);
    qrbcCodigo->Modulo = mm(1);
    qrbcCodigo->AlturaDasBarras = mm(50);
    qrshCorte = linha("qrshCorte", 0, 512, 721);
    // The cut line sits at 512, under the bar code, which ends at 456 + 51 = 507, and inside the
    // band's height of 522; anything moved must keep that order.
    qrshCorte->Dotted = true;

    // The header: the company, its address and the place and date of today.
    const Funcoes::TDadosDaEmpresa &d = Funcoes::DadosDaEmpresa();
    const QString logotipo = Funcoes::LogoFileName();
    if (!logotipo.isEmpty() && QFile::exists(logotipo)) qrimLogotipo->Picture.load(logotipo);
    Empresa = d.RazaoSocial.isEmpty() ? d.Nome : d.RazaoSocial;
    qrlbEmpresa->Caption = Empresa;
    qrlbCNPJ->Caption = d.CNPJ > 0 ? QStringLiteral("CNPJ: ") + Funcoes::MyCNPJ(double(d.CNPJ)) : QString();
    QStringList endereco;
    // An address of one character or less counts as not filled in, and its district, postcode and
    // city are left out with it; telephones and e-mail follow on their own.
    if (d.Endereco.size() > 1)
        endereco << Funcoes::MyEndereco2(d.Endereco, d.Numero, d.Complemento) << d.Bairro
                 << Funcoes::MyCEP(d.CEP) + u' ' + d.Cidade + u'-' + d.UF;
    if (!d.Telefones.isEmpty()) endereco << QStringLiteral("Telefones: ") + d.Telefones;
    if (!d.EMail.isEmpty()) endereco << QStringLiteral("E-mail: ") + d.EMail;
    qrlbEndereco->Caption = endereco.join(u'\n');
    if (!d.Cidade.isEmpty()) {
        const TDateTime hoje = TDateTime::today();
        qrlbLocalEData->Caption = d.Cidade + u'-' + d.UF + QStringLiteral(", ") + Funcoes::FormatDateTime(QStringLiteral("d"), hoje) +
                                  QStringLiteral(" de ") + Funcoes::FormatDateTime(QStringLiteral("mmmm"), hoje) +
                                  QStringLiteral(" de ") + Funcoes::FormatDateTime(QStringLiteral("yyyy"), hoje);
    }
    viasConfiguradas_ = Funcoes::NumeroDeVias(QStringLiteral("Recibo"));
}

// Fifteen digits: "0001" and the code padded to eleven, so 1234 gives "000100000001234". A qint32
// has at most ten digits, so the cut to eleven loses nothing. Codes below 1 give an empty text.
QString T_rlRecibo_New::NumeroDeControle(qint32 Recibo)
{
    if (Recibo < 1) return {};
    return QStringLiteral("0001") + QString::number(Recibo).rightJustified(11, u'0').right(11);
}

// Sets up, at the start of a printing, the state that necessitaDados works on. An empty list of
// codes becomes "-1" to keep the SQL valid; with no rows found, or no copies configured, the
// printing is cancelled.
void T_rlRecibo_New::qrRelatorioBeforePrint(bool &PrintReport)
{
    qeRelatorio->Close();
    qeRelatorio->SetSQL(u8("SELECT Código, Natureza, DataDePagamento, Favorecido, Memorando\n"
                           "FROM Recibos\n"
                           "WHERE Código IN (") +
                        (Recibos.isEmpty() ? QStringLiteral("-1") : inteiros(Recibos)) +
                        QStringLiteral(")\nORDER BY Favorecido, Código"));
    // The base opens the selection with its readable error report; the bands then ask for
    // their data themselves, one band a copy.
    qrRelatorio->DataSet = qeRelatorio;
    T_R_::qrRelatorioBeforePrint(PrintReport);
    qrRelatorio->DataSet = nullptr;
    if (!PrintReport) return;
    // The letter form with its own margins, whatever paper the printer holds.
    qrRelatorio->PageSize = QPageSize(QPageSize::Letter);
    if (!qeRelatorio->Active() || qeRelatorio->RecordCount() == 0 || viasConfiguradas_ < 1) {
        PrintReport = false;
        return;
    }
    // Row and counter are reset together, so a second run of the same report object starts again
    // from the first receipt with all its copies.
    qeRelatorio->First();
    Vias = viasConfiguradas_;
}

// Each call yields one band, and MaisDados false ends the report. With 2 copies and receipts A and
// B the bands are A, A, B, B: Vias goes 2, 1, 0, and at 0 the next call moves to B and sets 2
// again. After B's last copy Next reaches the end.
void T_rlRecibo_New::necessitaDados(bool &MaisDados)
{
    if (!qeRelatorio->Active()) {
        MaisDados = false;
        return;
    }
    if (Vias <= 0) {
        qeRelatorio->Next();
        if (!qeRelatorio->Eof()) Vias = viasConfiguradas_;
    }
    MaisDados = !qeRelatorio->Eof() && Vias > 0;
    if (!MaisDados) return;
    // Compared before the decrement below, so the dotted line appears only on the last copy of
    // each receipt.
    qrshCorte->Enabled = Vias == 1;
    preencheBanda();
    --Vias;
}

// Fills the band from the current row of qeRelatorio, without moving it. It runs once per copy, so
// every caption that varies and the bar code have to be set or cleared each time: what is left
// alone would show the previous receipt's value.
void T_rlRecibo_New::preencheBanda()
{
    const qint32 codigo = qeRelatorio->FieldByName(u8("Código"))->AsInteger();
    const qint16 natureza = qint16(qeRelatorio->FieldByName(QStringLiteral("Natureza"))->AsInteger());
    const bool pago = temData(qeRelatorio->FieldByName(QStringLiteral("DataDePagamento")));
    const QString favorecido = qeRelatorio->FieldByName(QStringLiteral("Favorecido"))->AsString();

    // The payment date decides the wording, not the Tipo given to EmitirRecibo, which changes only
    // the report's title: a receipt whose date is empty prints as an authorisation.
    qrlbTitulo->Caption = (pago ? QStringLiteral("RECIBO") : u8("AUTORIZAÇÃO DE PAGAMENTO")) + QStringLiteral(": ") +
                          FuncoesGerais::MultID(codigo);
    qrlbRotuloFavorecido->Caption = (pago ? QStringLiteral("Recebi de") : QStringLiteral("Pague a")) + u':';
    if (natureza != 1 && pago) {
        // a payment made: the business pays, the payee signs
        qrlbFavorecido->Caption = Empresa;
        qrlbAssinante->Caption = favorecido;
    } else {
        qrlbFavorecido->Caption = favorecido;
        qrlbAssinante->Caption = Funcoes::InfoSessao().NomeDoUsuario;
    }

    // The accounts of the receipt, each in one sentence.
    qeContas->Close();
    // The accounts must have the receipt's own nature, so a linked account of the other sign
    // enters neither the text nor the total. The joins are inner: an account without its launch or
    // connection drops out as well.
    qeContas->SetSQL(u8("SELECT C.Código AS Conta, L.Histórico, L.CentroDeResultado, X.Usuário, L.DataDeEmissão, "
                        "L.Memorando, L.NF, L.NFSérie, C.DataDeVencimento, C.ValorDaConta, C.Acréscimos, C.Descontos, "
                        "C.ValorPago\n"
                        "FROM Recibos_Contas R JOIN Contas C ON R.Conta = C.Código JOIN Conexões X ON C.Conexão = X.Código "
                        "JOIN Lançamentos L ON C.Lançamento = L.Código\n"
                        "WHERE\n"
                        "(R.Recibo = :Recibo) AND\n"
                        "(C.Natureza = :Natureza)\n"
                        "ORDER BY C.Código"));
    qeContas->Parameters().ParamByName(QStringLiteral("Recibo")).Value = codigo;
    qeContas->Parameters().ParamByName(QStringLiteral("Natureza")).Value = natureza;
    DataBase::AbreDataSet(qeContas);
    QStringList frases;
    Currency total;
    const TDateTime hoje = TDateTime::today();
    for (qeContas->First(); !qeContas->Eof(); qeContas->Next()) {
        const auto campo = [this](const char *nome) { return qeContas->FieldByName(u8(nome)); };
        FuncoesInfo::TInfoHistorico historico;
        FuncoesInfo::GetInfoHistorico(campo("Histórico")->AsString(), historico);
        QString frase = palavraDaNatureza(natureza) + u8(" n° ") + FuncoesGerais::MultID(campo("Conta")->AsInteger()) +
                        QStringLiteral(" de ") + historico.Descricao;
        const qint16 centro = qint16(campo("CentroDeResultado")->AsInteger());
        if (centro > 0) {
            FuncoesInfo::TInfoCentroDeResultado info;
            FuncoesInfo::GetInfoCentroDeResultado(centro, info);
            frase += QStringLiteral(" (") + info.Descricao + u')';
        }
        const QString memorando = campo("Memorando")->AsString();
        if (!memorando.isEmpty()) frase += u' ' + memorando;
        const double nf = campo("NF")->AsFloat();
        if (nf > 0) frase += QStringLiteral(" nf ") + Funcoes::MyFormatInt(nf) + campo("NFSérie")->AsString();
        const TDateTime emissao = campo("DataDeEmissão")->AsDateTime();
        frase += QStringLiteral(" emitido em ") + dataEHora(emissao);
        TField *vencimento = campo("DataDeVencimento");
        if (temData(vencimento) && vencimento->AsDateTime().date() != emissao.date()) {
            const TDateTime v = vencimento->AsDateTime();
            frase += (hoje.date() < v.date() ? QStringLiteral(" a vencer") : QStringLiteral(" vencido")) + QStringLiteral(" em ") +
                     dataEHora(v);
        }
        // For expenses the user of the account's connection is named too, looked up as a supplier.
        // Blank and "0" mean there is none, and a user for whom no name is found is left out.
        if (natureza == -1) {
            const QString usuario = campo("Usuário")->AsString().trimmed();
            if (!usuario.isEmpty() && usuario != u"0") {
                FuncoesInfo::TInfoFavorecido quem;
                FuncoesInfo::GetInfoFornecedor(usuario, quem);
                if (!quem.Nome.isEmpty()) frase += QStringLiteral(" (+") + quem.Nome + u')';
            }
        }
        frases << frase;
        // A paid receipt adds up what was paid; otherwise the amount due is worked out: 100.00
        // less a discount of 5.00 plus 2.00 of additions gives 97.00. The total comes from the
        // accounts, and the value stored in the receipt is not read.
        total += pago ? campo("ValorPago")->AsCurrency()
                      : campo("ValorDaConta")->AsCurrency() - campo("Descontos")->AsCurrency() + campo("Acréscimos")->AsCurrency();
    }
    DataBase::FechaDataSet(qeContas);

    QString texto = frases.join(QStringLiteral("; ")) + u'.';
    qrlbValor->Caption = u'=' + Funcoes::MyFormatFloat(false, 2, total) + u'=';
    qrlbExtenso->Caption = Funcoes::ExtensoDeGrana(total) + u'.';
    if (pago && !frases.isEmpty()) texto += QStringLiteral("\n\n") + u8("Pelo que damos plena quitação.");
    qrlbReferente->Caption = texto;

    qrlbControle->Caption = NumeroDeControle(codigo);
    qrbcCodigo->Enabled = codigo >= 1;
    // The bars carry the fifteen digits of the control number and a final "0", sixteen in all;
    // with a code below 1 the bar code is disabled and emptied.
    qrbcCodigo->Digitos = codigo >= 1 ? qrlbControle->Caption + u'0' : QString();
}

// ---------------------------------------------------------------------------------------------
// Recording and printing

namespace rlRecibo_New {

const char *const SecaoDoCodigoDoCliente = "CONFIGURAÇÕES";
const char *const ChaveDoCodigoDoCliente = "CódigoDoCliente";

QString CodigoDoCliente()
{
    return Funcoes::ReadSystemConfig(0, u8(SecaoDoCodigoDoCliente), u8(ChaveDoCodigoDoCliente), QString()).trimmed();
}

namespace {

// The budget is enforced for one client code only, matched exactly, capitals included; with any
// other code ValidaOrcamento returns at once and EmitirRecibo skips the audit.
bool orcamentoControlado() { return CodigoDoCliente() == u"VESKO"; }

} // namespace

// May be replaced, or left empty to show nothing. The report is a local object of EmitirRecibo, so
// a replacement must finish with it before returning.
std::function<void(T_R_ &)> Mostra = [](T_R_ &Relatorio) { Relatorio.Preview(); };

// Stops the operation when the unpaid expense accounts of the list would take a history over its
// budget for the current month. The accounts are summed by history first, so several small ones on
// the same history are judged together. Accounts already paid and income are left out of that sum.
void ValidaOrcamento(const QList<qint32> &Contas)
{
    if (Contas.isEmpty() || !orcamentoControlado()) return;
    DataBase::AssertTransaction();
    const QString principal = FuncoesFinanceiras::ContasQueryValorPrincipal(QStringLiteral("L"), QStringLiteral("C"));
    TQuery listadas;
    listadas.LockType = ltReadOnly;
    listadas.SetSQL(u8("SELECT L.Histórico, SUM(") + principal +
                    u8(") ValorTotal\n"
                       "FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código\n"
                       "WHERE\n"
                       "  (C.Código IN (") +
                    inteiros(Contas) +
                    u8(")) AND\n"
                       "  (C.DataDePagamento IS NULL) AND\n"
                       "  (C.Natureza = -1)\n"
                       "GROUP BY L.Histórico"));
    DataBase::AbreDataSet(&listadas);
    const TDateTime agora = DataBase::ServerNow();
    const QDate hoje = agora.date();
    // The month is taken from the server's clock, not the workstation's: in February 2024 it runs
    // from the 1st at 00:00 to the 29th at 23:59:59.5.
    const TDateTime inicio = TDateTime::fromDate(QDate(hoje.year(), hoje.month(), 1));
    const TDateTime fim = TDateTime::fromQDateTime(
        QDateTime(QDate(hoje.year(), hoje.month(), hoje.daysInMonth()), QTime(23, 59, 59, 500)));
    for (listadas.First(); !listadas.Eof(); listadas.Next()) {
        const QString historico = listadas.FieldByName(u8("Histórico"))->AsString();
        const Currency listado = listadas.FieldByName(QStringLiteral("ValorTotal"))->AsCurrency();
        // The history is bound, never written into the statements.
        const Currency orcamento = Funcoes::VarAsCurrency(DataBase::LookupQuery(
            u8("Históricos_Previsões2"), u8("Histórico;Ano;Mês"), QVariantList{historico, hoje.year(), hoje.month()},
            QStringLiteral("Valor")));
        // What was paid this month on the history: the history is the launch's, as above.
        const Currency gasto = Funcoes::VarAsCurrency(DataBase::ResultQuery(
            u8("SELECT SUM(C.ValorPago) FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código "
               "WHERE (C.DataDePagamento BETWEEN :Inicio AND :Fim) AND (L.Histórico = :Historico) AND (C.Natureza = -1)"),
            QVariantList{QVariant::fromValue(inicio), QVariant::fromValue(fim), historico}));
        // With a budget of 1000 and 700 already paid, 300 more still passes, as reaching the limit
        // is allowed; 301 is refused.
        if (orcamento >= gasto + listado) continue;
        FuncoesInfo::TInfoHistorico info;
        FuncoesInfo::GetInfoHistorico(historico, info);
        // The query is closed before the message, and the code counts on MyExcept_Sorry not
        // returning: the loop would otherwise go on over a closed query.
        DataBase::FechaDataSet(&listadas);
        Funcoes::MyExcept_Sorry(u8("a baixa solicitada ultrapassaria os gastos previstos no orçamento do histórico \"") +
                                info.Descricao + QStringLiteral("\" no período de \"") +
                                Funcoes::FormatDateTime(QStringLiteral("mmm/yyyy"), TDateTime::today()) + QStringLiteral("\"."));
    }
    DataBase::FechaDataSet(&listadas);
}

void EmitirReciboIndividual(quint8 Tipo, const QList<qint32> &Contas, qint16 Natureza, qint16 Unidade,
                            TDateTime Data, Currency Valor, const QString &Favorecido)
{
    ValidaOrcamento(Contas);
    FuncoesGrava::TInfoRecibo recibo;
    recibo.Natureza = Natureza;
    recibo.Unidade = Unidade;
    recibo.DataDePagamento = Data;
    recibo.ValorPago = Valor;
    recibo.Favorecido = Favorecido.left(40);
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // SetRecibo comes first because the links need the recibo.Codigo it supplies. Receipt and
        // links are committed together, and the inner block ends the transaction before the report
        // is shown, so it is not held open during the preview.
        FuncoesGrava::SetRecibo(1, recibo);
        for (qint32 conta : Contas) FuncoesGrava::SetRecibo_Conta(1, {recibo.Codigo, conta});
        transacao.Commit();
    }
    EmitirRecibo(Tipo, {recibo.Codigo});
}

// The budget is checked for the whole list before anything is written. After that each account
// stands alone: if the third cannot be found, the first two receipts are already recorded, but the
// error leaves before EmitirRecibo and nothing is printed.
void EmitirRecibosDasContas(quint8 Tipo, const QList<qint32> &Contas)
{
    ValidaOrcamento(Contas);
    QList<qint32> recibos;
    for (qint32 codigo : Contas) {
        FuncoesGrava::TInfoConta conta;
        if (!FuncoesGrava::GetConta(codigo, conta))
            Funcoes::MyExcept_Sorry(QStringLiteral("a conta %1 não foi encontrada.").arg(FuncoesGerais::MultID(codigo)));
        // Accounts of another nature are passed over without a message. If none is left,
        // EmitirRecibo gets an empty list and the report cancels itself.
        if (conta.Natureza != 1 && conta.Natureza != -1) continue;
        FuncoesGrava::TInfoLancamento lancamento;
        if (!FuncoesGrava::GetLancamento(conta.Lancamento, lancamento, false))
            Funcoes::MyExcept_Sorry(
                QStringLiteral("o lançamento %1 não foi encontrado.").arg(FuncoesGerais::MultID(conta.Lancamento)));
        FuncoesInfo::TInfoFavorecido favorecido;
        if (!lancamento.Cliente.trimmed().isEmpty() && lancamento.Cliente.trimmed() != u"0")
            FuncoesInfo::GetInfoCliente(lancamento.Cliente, favorecido);
        else
            FuncoesInfo::GetInfoFornecedor(lancamento.Fornecedor, favorecido);
        FuncoesGrava::TInfoRecibo recibo;
        recibo.Natureza = conta.Natureza;
        recibo.Unidade = lancamento.Unidade;
        // An account not yet paid passes on its empty date, and that is what later makes the
        // receipt print as an authorisation.
        recibo.DataDePagamento = conta.DataDePagamento;
        recibo.ValorPago = conta.ValorDaConta + conta.Acrescimos - conta.Descontos;
        recibo.Favorecido = favorecido.Nome.left(40);
        // The receipt and its link go together: a receipt that covers nothing is never left
        // behind; those recorded before stay.
        DataBase::TTransacao transacao;
        FuncoesGrava::SetRecibo(1, recibo);
        FuncoesGrava::SetRecibo_Conta(1, {recibo.Codigo, codigo});
        transacao.Commit();
        recibos << recibo.Codigo;
    }
    EmitirRecibo(Tipo, recibos);
}

void EmitirRecibo(quint8 Tipo, const QList<qint32> &Recibos)
{
    T_rlRecibo_New relatorio;
    relatorio.Recibos = Recibos;
    if (Tipo == 0)
        relatorio.qrRelatorio->ReportTitle = QStringLiteral("Recibo");
    else if (Tipo == 1)
        relatorio.qrRelatorio->ReportTitle = u8("Autorização de Pagamento");
    if (orcamentoControlado() && relatorio.Prepare()) relatorio.AuditReport();
    if (Mostra) Mostra(relatorio);
}

} // namespace rlRecibo_New
