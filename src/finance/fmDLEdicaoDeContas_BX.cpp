/*
 * Settles accounts payable and receivable: a dialog loads the chosen accounts, takes corrections
 * and payment data, and writes the settlement in one transaction. Baixa opens it, FormShow reads
 * the accounts through LeContas into contas_, and confirming runs tbParametrosBeforePost, which
 * checks the input and hands Grava a TBaixa. Row i of the list stands for contas_[i], and
 * Recalcula carries the sums of the ticked rows into the fields of tbParametros. While code fills
 * the list or the amounts, carregando_ is raised so that their change handlers do not take it for
 * typing. The receipt and the cheque come after the post.
 */
#include "finance/fmDLEdicaoDeContas_BX.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "cash/RLCheque.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/ContasEstados.h"
#include "finance/ListasDeContas.h"
#include "finance/fmDLEdicaoDeContas_BX_ED.h"
#include "finance/fmDLEdicaoDeContas_BX_EN.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"
#include "shell/dmVendas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QBoxLayout>
#include <algorithm>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

using FuncoesGrava::TInfoConta;

namespace fmDLEdicaoDeContas_BX {

namespace {

// One rounding for the charges Grava writes, so the part paid and the part left open are rounded
// by the same rule.
Currency arredonda(Currency valor) { return Funcoes::Rounded(Funcoes::Arredondar2(), -1, valor); }

// Both species carry cheque data. The next cheque number and the offer to print are for species 2
// alone, so those places test the number themselves instead of calling this.
bool especieDeCheque(quint8 especie) { return especie == 2 || especie == 12; }

// Joins the codes for an SQL IN list. An empty list gives empty text, and "IN ()" is not valid SQL
// on every engine, so the caller has to stop before that.
QString listaDeCodigos(const QList<qint32> &Contas)
{
    QStringList codigos;
    codigos.reserve(Contas.size());
    for (qint32 c : Contas) codigos << QString::number(c);
    return codigos.join(u',');
}

// The guard of every row this settlement rewrites: still open and as it was listed.
// Both sides of the value's test as money, on both engines (a function's result has no numeric
// affinity in SQLite, and PostgreSQL compares a bound amount only with its type named).
QString guardaDaBaixa()
{
    // Grava binds its values as a plain list, the value read and then the status read, so the two
    // parameters must keep this order. A null value is compared as 0.
    return QStringLiteral("(DataDePagamento IS NULL) AND (Natureza <> 0) AND (") +
           DataBase::SrvCast(DataBase::SrvIsNull(QStringLiteral("ValorDaConta"), QStringLiteral("0")), Funcoes::varCurrency) +
           QStringLiteral(" = ") + DataBase::SrvCast(QStringLiteral(":ValorLido"), Funcoes::varCurrency) +
           QStringLiteral(") AND (Status = :StatusLido)");
}

// The record of an account as the settlement writes it: what it keeps of the row read.
TInfoConta base(const TConta &c)
{
    // Amounts, payment form, bank account and document are left out on purpose: the caller sets
    // them. A partial settlement calls this twice for one account, once for the row that stays
    // open and once for the row that carries the payment.
    TInfoConta info;
    info.Codigo = c.Codigo;
    info.Conexao = c.Conexao;
    info.Lancamento = c.Lancamento;
    info.Natureza = c.Natureza;
    info.Status = qint16(c.Status);
    info.DataDeVencimento = c.DataDeVencimento;
    info.DataDeRecebimento = c.DataDeRecebimento;
    info.ConexaoDoRecebimento = c.ConexaoDoRecebimento;
    info.SP = c.SP;
    info.Parcelas = c.Parcelas;
    info.Parcela = c.Parcela;
    return info;
}

} // namespace

// The client's name wins; the supplier's is used when there is no client.
QString TConta::Descricao() const { return Historico + QStringLiteral(" de ") + (Cliente.isEmpty() ? Fornecedor : Cliente); }

QString TextoDaConsulta(const QList<qint32> &Contas)
{
    // The left joins keep accounts that lack a client or a supplier, while an account without its
    // entry or history is dropped. Rows come by code, not in the order of the list given, and a
    // code given twice comes once. LeContas finds the columns by these aliases, so a renamed alias
    // must change there too.
    return QStringLiteral(
               "SELECT C.Lançamento, C.Código, C.Conexão, C.Natureza, C.Status, H.Descrição AS Histórico, Cl.Nome AS Cliente, "
               "Fr.Nome AS Fornecedor, C.FormaDePagamento, C.DataDeVencimento, C.ValorDaConta, ")
           + FuncoesFinanceiras::ContasQueryAcrescimos(QStringLiteral("L"), QStringLiteral("C")) + QStringLiteral(" AS Acréscimos, ")
           + FuncoesFinanceiras::ContasQueryDescontos(QStringLiteral("L"), QStringLiteral("C"))
           + QStringLiteral(" AS Descontos, C.DataDeRecebimento, C.ConexãoDoRecebimento, C.ContaCorrente, C.SP, C.Parcelas, "
                            "C.Parcela\n"
                            "FROM (((Contas C JOIN Lançamentos L ON C.Lançamento = L.Código) JOIN Históricos H ON L.Histórico = "
                            "H.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN Fornecedores Fr ON L.Fornecedor "
                            "= Fr.Código\n"
                            "WHERE C.Código IN (")
           + listaDeCodigos(Contas) + QStringLiteral(")\nORDER BY C.Código");
}

QList<TConta> LeContas(const QList<qint32> &Contas)
{
    QList<TConta> lidas;
    // Without this the query would end in an empty IN list.
    if (Contas.isEmpty()) return lidas;
    const TSqlRows r = TConnection::Default()->Select(TextoDaConsulta(Contas));
    // The positions are looked up once by name, before the loop, so the order of the columns in
    // the SELECT is free to change.
    const auto col = [&r](const char *nome) { return r.indexOf(QString::fromUtf8(nome)); };
    const int cLanc = col("Lançamento"), cCod = col("Código"), cCnx = col("Conexão"), cNat = col("Natureza"),
              cSta = col("Status"), cHis = col("Histórico"), cCli = col("Cliente"), cFor = col("Fornecedor"),
              cFp = col("FormaDePagamento"), cVen = col("DataDeVencimento"), cVal = col("ValorDaConta"),
              cAcr = col("Acréscimos"), cDsc = col("Descontos"), cRec = col("DataDeRecebimento"),
              cCnxRec = col("ConexãoDoRecebimento"), cCc = col("ContaCorrente"), cSp = col("SP"), cPs = col("Parcelas"),
              cP = col("Parcela");
    lidas.reserve(r.rows.size());
    for (const QVector<QVariant> &l : r.rows) {
        TConta c;
        c.Lancamento = Funcoes::VarAsInteger(l.at(cLanc));
        c.Codigo = Funcoes::VarAsInteger(l.at(cCod));
        c.Conexao = Funcoes::VarAsInteger(l.at(cCnx));
        c.Natureza = qint16(Funcoes::VarAsInteger(l.at(cNat)));
        c.Status = Funcoes::VarAsInteger(l.at(cSta));
        c.Historico = Funcoes::VarAsString(l.at(cHis));
        c.Cliente = Funcoes::VarAsString(l.at(cCli));
        c.Fornecedor = Funcoes::VarAsString(l.at(cFor));
        c.FormaDePagamento = qint16(Funcoes::VarAsInteger(l.at(cFp)));
        c.DataDeVencimento = Funcoes::VarAsDateTime(l.at(cVen));
        c.ValorLido = Funcoes::VarAsCurrency(l.at(cVal));
        c.AcrescimosLidos = Funcoes::VarAsCurrency(l.at(cAcr));
        c.DescontosLidos = Funcoes::VarAsCurrency(l.at(cDsc));
        c.DataDeRecebimento = Funcoes::VarAsDateTime(l.at(cRec));
        c.ConexaoDoRecebimento = Funcoes::VarAsInteger(l.at(cCnxRec));
        c.ContaCorrente = Funcoes::VarAsInteger(l.at(cCc));
        c.SP = qint16(Funcoes::VarAsInteger(l.at(cSp)));
        c.Parcelas = qint16(Funcoes::VarAsInteger(l.at(cPs)));
        c.Parcela = qint16(Funcoes::VarAsInteger(l.at(cP)));
        // The working amounts start equal to those read. Editing changes only the working ones;
        // the others stay as they came, because Grava needs them for the guard and to work out
        // what remains open.
        c.Valor = c.ValorLido;
        c.Acrescimos = c.AcrescimosLidos;
        c.Descontos = c.DescontosLidos;
        lidas << c;
    }
    return lidas;
}

QList<qint32> Grava(int Operacao, int ListaCompleta, const QList<TConta> &Contas, const TBaixa &Baixa)
{
    const quint8 especie = FuncoesFinanceiras::Especie(Baixa.FormaDePagamento);
    const qint32 sessao = Funcoes::InfoSessao().Sessao;
    QList<qint32> recibo;
    Currency restante = Baixa.Valor;

    DataBase::AssertTransaction();
    // Covers all the accounts: a SetConta that raises leaves the loop before Commit, and then none
    // of the settlement is kept.
    DataBase::TTransacao transacao;
    for (const TConta &c : Contas) {
        if (!c.Marcada) continue;
        const Currency lido = c.ValorLido;
        // The working value caps what one account takes, so a value lowered in the dialog settles
        // only that much even when more money is at hand.
        const Currency aplicado = restante < c.Valor ? restante : c.Valor;
        // Same order as the parameters in guardaDaBaixa: value, then status.
        const QVariantList guarda{QVariant::fromValue(lido), c.Status};

        TInfoConta paga = base(c);
        // Compared with the value read, not the working one. An account is therefore split both
        // when the money runs out on it and when the operator lowered its value.
        const bool parcial = lido > aplicado;
        if (parcial) {
            // The account's own row stays open with what is left and the charges not paid.
            TInfoConta resto = base(c);
            resto.FormaDePagamento = c.FormaDePagamento;
            // With 100.00 read and 60.00 applied, the existing row is rewritten with 40.00 and a
            // second row is made for the 60.00.
            resto.ValorDaConta = lido - aplicado;
            // For one account with 10.00 of charges read and 4.00 paid now, 6.00 stay on the open
            // row. Had 12.00 been paid, the difference would be negative and the floor keeps it at
            // zero. Discounts follow the same rule.
            resto.Acrescimos = std::max(Currency(), arredonda(c.AcrescimosLidos - Baixa.Acrescimos));
            resto.Descontos = std::max(Currency(), arredonda(c.DescontosLidos - Baixa.Descontos));
            resto.ValorPago = resto.ValorDaConta + resto.Acrescimos - resto.Descontos;
            resto.ContaCorrente = c.ContaCorrente;
            FuncoesGrava::SetConta(2, resto, guardaDaBaixa(), guarda);
            // The old code stays with the open remainder, so the payment goes out as a record of
            // its own, without a code yet.
            paga.Codigo = 0;
        }

        paga.ValorDaConta = aplicado;
        if (Operacao == ContasEstados::opBaixar && ListaCompleta > 1) {
            // Each account of a longer list takes its own charges in proportion to what is paid of
            // it: 50.00 applied of 200.00 gives 0.25, so 8.00 of charges become 2.00. A zero value
            // would divide by zero; it counts as paid whole.
            const double parte = lido.isZero() ? 1.0 : aplicado / lido;
            paga.Acrescimos = arredonda(c.Acrescimos * parte);
            paga.Descontos = arredonda(c.Descontos * parte);
        } else {
            // Here the charges are the ones in the dialog's fields, taken as they stand and not in
            // proportion.
            paga.Acrescimos = arredonda(Baixa.Acrescimos);
            paga.Descontos = arredonda(Baixa.Descontos);
        }
        // 60.00 applied with 5.00 of discount and 2.00 of charges is 57.00 paid.
        paga.ValorPago = aplicado - paga.Descontos + paga.Acrescimos;
        // The document's bank is written only together with a document, which is why the dialog
        // closes that edit while the document is empty.
        if (!Baixa.Documento.isEmpty()) {
            paga.Documento = Baixa.Documento.left(40);
            paga.Documento_Banco = Baixa.Documento_Banco;
        }
        paga.FormaDePagamento = Baixa.FormaDePagamento;
        // An account received earlier without a session gets this one; a session already recorded
        // is kept.
        if (paga.DataDeRecebimento.value() != 0 && paga.ConexaoDoRecebimento == 0) paga.ConexaoDoRecebimento = sessao;
        paga.DataDePagamento = Baixa.DataDePagamento;
        // The payment date may be empty, and then no paying session is recorded either.
        if (paga.DataDePagamento.value() != 0) paga.ConexaoDoPagamento = sessao;
        paga.ContaCorrente = Baixa.ContaCorrente;
        // The cheque's data comes from the settlement, so every account paid in this run receives
        // the same cheque. The series is stored in upper case, so one typed in small letters does
        // not become a second series in the search ProximoCheque makes.
        if (especieDeCheque(especie)) {
            paga.TemCheque = true;
            paga.CH.Titular = Baixa.Cheque_Titular;
            paga.CH.CMC7 = Baixa.Cheque_CMC7;
            paga.CH.Banco = Baixa.Cheque_Banco;
            paga.CH.Agencia = Baixa.Cheque_Agencia;
            paga.CH.Conta2 = Baixa.Cheque_Conta2;
            paga.CH.DVConta2 = Baixa.Cheque_DVConta2;
            paga.CH.Serie = Baixa.Cheque_Serie.toUpper();
            paga.CH.Numero = Baixa.Cheque_Numero;
            paga.CH.DVNumero = Baixa.Cheque_DVNumero;
            paga.CH.Data = Baixa.Cheque_Data;
            paga.CH.Favorecido = Baixa.Cheque_Favorecido;
        } else if (especie == 3) {
            // As with the cheque, the same card data goes to each account paid. Other species
            // write neither block.
            paga.TemCartao = true;
            paga.CC.Titular = Baixa.Cartao_Titular;
            paga.CC.Autorizacao = Baixa.Cartao_Autorizacao.left(16);
            paga.CC.Data = Baixa.Cartao_Data;
        }
        // The new row needs no guard: the existing row was already tested when its remainder was
        // written above. A full settlement rewrites the existing row, so the guard goes here.
        if (parcial) FuncoesGrava::SetConta(1, paga);
        else FuncoesGrava::SetConta(2, paga, guardaDaBaixa(), guarda);
        // Taken after SetConta, because a split payment enters it with code 0.
        recibo << paga.Codigo;

        restante -= aplicado;
        // Ticked accounts after the one that used up the money are left untouched.
        if (restante <= Currency()) break;
    }
    transacao.Commit();
    return recibo;
}

// Sets the charges as percentages of each account's working value, ticked or not. A negative
// percentage leaves that amount alone, while zero clears it. Example: 2% on 150.00 gives 3.00.
void AplicaEncargos(QList<TConta> &Contas, double PercentualDeAcrescimos, double PercentualDeDescontos)
{
    for (TConta &c : Contas) {
        if (PercentualDeAcrescimos >= 0) c.Acrescimos = Funcoes::MyRound(-1, c.Valor * (PercentualDeAcrescimos / 100.0));
        if (PercentualDeDescontos >= 0) c.Descontos = Funcoes::MyRound(-1, c.Valor * (PercentualDeDescontos / 100.0));
    }
}

// Proposes the bank data and the next cheque of a bank account. It first finds the highest series
// issued and then the highest number within it: with series A up to 500 and series B up to 12, it
// gives B and 13. False means there is no such account or it has no bank.
bool ProximoCheque(qint32 ContaCorrente, TProximoCheque &Cheque)
{
    Cheque = {};
    if (ContaCorrente <= 0) return false;
    const TSqlRows cc = TConnection::Default()->Select(
        QStringLiteral("SELECT Banco, Agência, Conta, DVConta FROM ContasCorrentes WHERE Código = :C"), {ContaCorrente});
    if (cc.rows.isEmpty() || Funcoes::VarAsInteger(cc.rows.first().at(0)) <= 0) return false;
    const QVector<QVariant> &l = cc.rows.first();
    Cheque.Banco = qint16(Funcoes::VarAsInteger(l.at(0)));
    Cheque.Agencia = qint16(Funcoes::VarAsInteger(l.at(1)));
    Cheque.Conta2 = Funcoes::VarAsInteger(l.at(2));
    Cheque.DVConta2 = Funcoes::VarAsString(l.at(3));
    // The values follow the order of the parameters in the condition below; the series is appended
    // later because its test comes last.
    const QVariantList chave{Cheque.Banco, Cheque.Agencia, Cheque.Conta2, Cheque.DVConta2};
    // In SQL a null equals nothing, so the digit is tested through SrvIsNull; otherwise cheques
    // stored without a digit would not be found.
    const QString onde = QStringLiteral("(Banco = :B) AND (Agência = :A) AND (Conta2 = :C) AND (") +
                         DataBase::SrvIsNull(QStringLiteral("DVConta2"), QStringLiteral("''")) + QStringLiteral(" = :D)");
    Cheque.Serie = Funcoes::VarAsString(
        DataBase::ResultQuery(QStringLiteral("SELECT MAX(Série) FROM Contas_CH WHERE ") + onde, chave));
    // MAX over no rows is null, which leaves the series empty when no cheque was issued yet. The
    // number is then not looked up, and the caller still gets the bank data with a true result.
    if (!Cheque.Serie.isEmpty()) {
        QVariantList comSerie = chave;
        comSerie << Cheque.Serie;
        Cheque.Numero = Funcoes::VarAsInteger(DataBase::ResultQuery(
                            QStringLiteral("SELECT MAX(Número) FROM Contas_CH WHERE ") + onde + QStringLiteral(" AND (Série = :S)"),
                            comSerie))
                        + 1;
    }
    return true;
}

// Opens the dialog and waits for it; the result says whether it was confirmed.
bool Baixa(int Operacao, const QList<qint32> &Contas)
{
    T_fmDLEdicaoDeContas_BX dialogo;
    // Both must be set before exec, since the accounts are read when the form is shown.
    dialogo.Operacao = Operacao;
    dialogo.Codigos = Contas;
    dialogo.exec();
    return dialogo.Confirmed;
}

} // namespace fmDLEdicaoDeContas_BX

// =============================================================================================
// The dialog

using fmDLEdicaoDeContas_BX::TConta;

namespace {

// These names tie the table's fields to the edits, and ControlEnter picks its proposal by
// comparing a field's name with them, so each name lives in one place.
const QString bxValor = QStringLiteral("ValorDaConta");
const QString bxAcrescimos = QStringLiteral("Acréscimos");
const QString bxDescontos = QStringLiteral("Descontos");
const QString bxTotal = QStringLiteral("ValorTotal");
const QString bxForma = QStringLiteral("FormaDePagamento");
const QString bxPagamento = QStringLiteral("DataDePagamento");
const QString bxContaCorrente = QStringLiteral("ContaCorrente");
const QString bxDocumento = QStringLiteral("Documento");
const QString bxDocumentoBanco = QStringLiteral("Documento_Banco");
const QString bxCMC7 = QStringLiteral("Cheque_CMC7");
const QString bxChData = QStringLiteral("Cheque_Data");
const QString bxChBanco = QStringLiteral("Cheque_Banco");
const QString bxChAgencia = QStringLiteral("Cheque_Agência");
const QString bxChConta2 = QStringLiteral("Cheque_Conta2");
const QString bxChDVConta2 = QStringLiteral("Cheque_DVConta2");
const QString bxChSerie = QStringLiteral("Cheque_Série");
const QString bxChNumero = QStringLiteral("Cheque_Número");
const QString bxChDVNumero = QStringLiteral("Cheque_DVNúmero");
const QString bxChTitular = QStringLiteral("Cheque_Titular");
const QString bxChFavorecido = QStringLiteral("Cheque_Favorecido");
const QString bxCcTitular = QStringLiteral("Cartão_Titular");
const QString bxCcData = QStringLiteral("Cartão_Data");
const QString bxCcAutorizacao = QStringLiteral("Cartão_Autorização");

// The dialog shown last. FormShow sets it and the destructor clears it, so Atual gives null when
// there is none.
T_fmDLEdicaoDeContas_BX *g_bxAtual = nullptr;

QString valorDaLista(Currency v) { return Funcoes::MyFormatFloat2(false, 2, v); }

} // namespace

// Builds the fields first, then their rules, then the controls, because the rules look the fields
// up by name and the edits bind to them. No account is read here: the operation and the codes are
// not known until the caller sets them.
T_fmDLEdicaoDeContas_BX::T_fmDLEdicaoDeContas_BX(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDLEdicaoDeContas_BX"));
    // A first title only; FormShow replaces it with the name of the operation asked for.
    setWindowTitle(ContasEstados::NomeDaOperacao(ContasEstados::opBaixar));
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    // Adds the definition and the field together and returns the field, so that a display format
    // can be set in the same statement.
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho, bool obrigatorio, const QString &rotulo = {}) {
        t->AddFieldDef(nome, tipo, tamanho, obrigatorio);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        f->Required = obrigatorio;
        if (!rotulo.isEmpty()) f->DisplayLabel = rotulo;
        return f;
    };
    const QString moeda = QStringLiteral(",0.00");
    // A braced list is evaluated from left to right, so the four fields are created in the order
    // written.
    for (TField *f : {campo(bxValor, TFieldType::Currency, 0, true, QStringLiteral("Valor da Conta")),
                      campo(bxAcrescimos, TFieldType::Currency, 0, false), campo(bxDescontos, TFieldType::Currency, 0, false),
                      campo(bxTotal, TFieldType::Currency, 0, true, QStringLiteral("Valor total"))}) {
        f->DisplayFormat = moeda;
        f->EditFormat = QStringLiteral("0.00");
        f->Tag |= 1;   // a zero is a value here
    }
    campo(bxForma, TFieldType::Smallint, 0, true, QStringLiteral("Forma de pgto"))->DisplayFormat = QStringLiteral("000");
    // Not required: a settlement without a payment date is accepted, and then no receipt is made.
    campo(bxPagamento, TFieldType::DateTime, 0, false, QStringLiteral("Pagamento"))->DisplayFormat =
        QStringLiteral("dd/mm/yyyy hh:nn");
    campo(bxContaCorrente, TFieldType::Smallint, 0, true, QStringLiteral("Conta corrente"))->DisplayFormat =
        QStringLiteral("#000");
    campo(bxDocumento, TFieldType::String, 30, false);
    campo(bxDocumentoBanco, TFieldType::Smallint, 0, false, QStringLiteral("Banco"))->DisplayFormat = QStringLiteral("000");
    campo(bxCMC7, TFieldType::String, 40, false, QStringLiteral("CMC7"));
    campo(bxChData, TFieldType::DateTime, 0, false, QStringLiteral("Data do cheque"))->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    campo(bxChBanco, TFieldType::Smallint, 0, false, QStringLiteral("Banco"))->DisplayFormat = QStringLiteral("000");
    campo(bxChAgencia, TFieldType::Smallint, 0, false, QStringLiteral("Agência"))->DisplayFormat = QStringLiteral("0000");
    campo(bxChConta2, TFieldType::Integer, 0, false, QStringLiteral("Conta"));
    campo(bxChDVConta2, TFieldType::String, 1, false, QStringLiteral("Dígito da conta"));
    campo(bxChSerie, TFieldType::String, 8, false, QStringLiteral("Série"));
    campo(bxChNumero, TFieldType::Integer, 0, false, QStringLiteral("Número do cheque"));
    campo(bxChDVNumero, TFieldType::String, 1, false, QStringLiteral("Dígito do número"));
    campo(bxChTitular, TFieldType::String, 40, false, QStringLiteral("Titular"));
    campo(bxChFavorecido, TFieldType::String, 40, false, QStringLiteral("Favorecido"));
    campo(bxCcTitular, TFieldType::String, 40, false, QStringLiteral("Titular"));
    campo(bxCcData, TFieldType::DateTime, 0, false, QStringLiteral("Data do cartão"))->DisplayFormat =
        QStringLiteral("dd/mm/yyyy");
    campo(bxCcAutorizacao, TFieldType::String, 16, false, QStringLiteral("Autorização"));

    // The amounts follow one another; the rules of the payment form and the next cheque
    // follow the form and the bank account.
    auto total = [this](TField *) {
        // Recalcula and carrega write the amounts one at a time. Without this test, the first
        // write would copy a mix of new and old fields into the account.
        if (carregando_) return;
        TDataSet *d = tbParametros;
        const Currency v = d->FieldByName(bxValor)->AsCurrency(), a = d->FieldByName(bxAcrescimos)->AsCurrency(),
                       s = d->FieldByName(bxDescontos)->AsCurrency();
        d->FieldByName(bxTotal)->SetAsCurrency(v + a - s);
        // With one account the typed amounts go back to it, because Grava works from contas_. With
        // several, the fields hold sums, which cannot be shared out again, and each account is
        // changed through the list.
        if (contas_.size() == 1) {
            contas_[0].Valor = v;
            contas_[0].Acrescimos = a;
            contas_[0].Descontos = s;
            desenha(0);
        }
    };
    for (const QString &n : {bxValor, bxAcrescimos, bxDescontos}) tbParametros->FieldByName(n)->OnChange = total;
    // An account may be settled for less than its value, which splits it, but not for more. With
    // several accounts the field is a sum, so the limit of a single one does not apply.
    tbParametros->FieldByName(bxValor)->OnValidate = [this](TField *f) {
        if (carregando_ || contas_.size() != 1) return;
        if (f->AsCurrency() > contas_[0].ValorLido)
            Funcoes::MyExcept(QStringLiteral("Perdão, o valor desta conta não pode ser superior a ") +
                              Funcoes::MyFormatFloat2(false, 2, contas_[0].ValorLido) + u'.');
    };
    // The limit is the value alone; charges do not raise it. Equal is accepted.
    tbParametros->FieldByName(bxDescontos)->OnValidate = [this](TField *f) {
        if (carregando_) return;
        if (f->AsCurrency() > tbParametros->FieldByName(bxValor)->AsCurrency())
            FuncoesForm::FieldValidateError(f, QStringLiteral("O desconto não pode ser superior ao valor da conta."));
    };
    tbParametros->FieldByName(bxPagamento)->OnValidate = [this](TField *f) {
        if (!f->IsNull()) FuncoesBusca::ValidateDataLancamento(edDataDePagamento, f->AsDateTime());
    };
    // The access of the cheque's edits is settled first, then the proposal fills their fields.
    tbParametros->FieldByName(bxForma)->OnChange = [this](TField *) {
        regrasDaForma();
        proximoCheque();
    };
    tbParametros->FieldByName(bxContaCorrente)->OnChange = [this](TField *) { proximoCheque(); };
    tbParametros->FieldByName(bxCMC7)->OnChange = [this](TField *f) { cmc7Mudou(f); };
    // The bank belongs to the document, and Grava ignores it when there is no document.
    tbParametros->FieldByName(bxDocumento)->OnChange = [this](TField *f) {
        CtrlAccess({edDocumento_Banco}, !f->AsString().isEmpty());
    };

    // ---- Controls
    pcPaginas = new QTabWidget(pnCampos);
    pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
    auto pagina = [this](const char *nome, const QString &titulo) {
        auto *p = new QWidget;
        p->setObjectName(QString::fromLatin1(nome));
        p->setLayout(new QGridLayout);
        pcPaginas->addTab(p, titulo);
        return p;
    };
    // The order of the pages matters: proximoCheque opens the cheque page by its index, 1.
    QWidget *campos = pagina("tsCampos", QStringLiteral("Campos"));
    QWidget *cheque = pagina("tsCheque", QStringLiteral("Cheque"));
    QWidget *cartao = pagina("tsCartao", QStringLiteral("Cartão"));
    QWidget *lista = pagina("tsContas", QStringLiteral("Contas"));

    // Puts a label and its edit side by side on one row of the page's grid. The label is made the
    // edit's buddy, so the letter marked with & moves the focus there. Column 2 serves the check
    // digits, which share the row of their number.
    auto edit = [this](QWidget *p, int linha, const char *nome, const QString &rotulo, const QString &campo, bool numerico,
                       int coluna = 0) {
        TDBEdit *ed = numerico ? new TDBNumericEdit(p) : new TDBEdit(p);
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        auto *l = new QLabel(rotulo, p);
        l->setBuddy(ed);
        auto *g = static_cast<QGridLayout *>(p->layout());
        g->addWidget(l, linha, coluna);
        g->addWidget(ed, linha, coluna + 1);
        return ed;
    };
    edValorDaConta = edit(campos, 0, "edValorDaConta", QStringLiteral("V&alor:"), bxValor, true);
    edAcrescimos = edit(campos, 1, "edAcrescimos", QStringLiteral("Ac&réscimos:"), bxAcrescimos, true);
    edDescontos = edit(campos, 2, "edDescontos", QStringLiteral("De&scontos:"), bxDescontos, true);
    edValorTotal = edit(campos, 3, "edValorTotal", QStringLiteral("Valor total:"), bxTotal, true);
    edFormaDePagamento = edit(campos, 4, "edFormaDePagamento", QStringLiteral("&Forma de pgto:"), bxForma, true);
    edDataDePagamento = edit(campos, 5, "edDataDePagamento", QStringLiteral("Pa&gamento:"), bxPagamento, false);
    edContaCorrente = edit(campos, 6, "edContaCorrente", QStringLiteral("&Conta corrente:"), bxContaCorrente, true);
    edDocumento = edit(campos, 7, "edDocumento", QStringLiteral("Número do &doc.:"), bxDocumento, false);
    edDocumento_Banco = edit(campos, 8, "edDocumento_Banco", QStringLiteral("&Banco:"), bxDocumentoBanco, true);
    // The total is worked out from the other three amounts and is not typed.
    edValorTotal->SetReadOnly(true);
    // the lists beside the code edits
    auto listaAoLado = [](TDBEdit *ed, ListasDeContas::TLista qual, int linha, const QString &vazio = {}) {
        TDBLookupComboBox *lc = ListasDeContas::AoLado(ed, qual, vazio);
        // The row must be the one its edit was given, or the list lands beside another field.
        static_cast<QGridLayout *>(ed->parentWidget()->layout())->addWidget(lc, linha, 2, 1, 2);
        return lc;
    };
    lcFormaDePagamento = listaAoLado(edFormaDePagamento, ListasDeContas::lsFormasDePagamento, 4);
    lcContaCorrente = listaAoLado(edContaCorrente, ListasDeContas::lsContasCorrentes, 6);
    lcDocumento_Banco = listaAoLado(edDocumento_Banco, ListasDeContas::lsBancos, 8, QStringLiteral("(Nenhum)"));
    edCheque_CMC7 = edit(cheque, 0, "edCheque_CMC7", QStringLiteral("C&MC7:"), bxCMC7, false);
    edCheque_Titular = edit(cheque, 1, "edCheque_Titular", QStringLiteral("&Titular:"), bxChTitular, false);
    edCheque_Banco = edit(cheque, 2, "edCheque_Banco", QStringLiteral("&Banco:"), bxChBanco, true);
    lcCheque_Banco = listaAoLado(edCheque_Banco, ListasDeContas::lsBancos, 2);
    edCheque_Agencia = edit(cheque, 3, "edCheque_Agencia", QStringLiteral("A&gência:"), bxChAgencia, true);
    edCheque_Conta2 = edit(cheque, 4, "edCheque_Conta2", QStringLiteral("&Conta:"), bxChConta2, true);
    edCheque_DVConta2 = edit(cheque, 4, "edCheque_DVConta2", QStringLiteral("-"), bxChDVConta2, false, 2);
    edCheque_Serie = edit(cheque, 5, "edCheque_Serie", QStringLiteral("&Série:"), bxChSerie, false);
    edCheque_Numero = edit(cheque, 6, "edCheque_Numero", QStringLiteral("&Número:"), bxChNumero, true);
    edCheque_DVNumero = edit(cheque, 6, "edCheque_DVNumero", QStringLiteral("-"), bxChDVNumero, false, 2);
    edCheque_Data = edit(cheque, 7, "edCheque_Data", QStringLiteral("&Data:"), bxChData, false);
    edCheque_Favorecido = edit(cheque, 8, "edCheque_Favorecido", QStringLiteral("&Favorecido:"), bxChFavorecido, false);
    edCartao_Titular = edit(cartao, 0, "edCartao_Titular", QStringLiteral("&Titular:"), bxCcTitular, false);
    edCartao_Data = edit(cartao, 1, "edCartao_Data", QStringLiteral("&Data:"), bxCcData, false);
    edCartao_Autorizacao = edit(cartao, 2, "edCartao_Autorizacao", QStringLiteral("&Autorização:"), bxCcAutorizacao, false);
    // The fields use rows 0 to 8; the empty row 9 takes the spare height and keeps them together
    // at the top.
    for (QWidget *p : {campos, cheque, cartao}) static_cast<QGridLayout *>(p->layout())->setRowStretch(9, 1);

    auto *gl = static_cast<QGridLayout *>(lista->layout());
    lbDescricao = new QLabel(lista);
    lbDescricao->setObjectName(QStringLiteral("lbDescricao"));
    buEncargos = new QPushButton(QStringLiteral("&Encargos"), lista);
    buEncargos->setObjectName(QStringLiteral("buEncargos"));
    lvContas = new QTreeWidget(lista);
    lvContas->setObjectName(QStringLiteral("lvContas"));
    lvContas->setRootIsDecorated(false);
    lvContas->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvContas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvContas->setHeaderLabels({QStringLiteral("Conta"), QStringLiteral("Valor"), QStringLiteral("Acr."),
                               QStringLiteral("Dsc."), QStringLiteral("Vl. Total")});
    const int larguras[] = {140, 62, 40, 40, 62};
    for (int i = 0; i < 5; ++i) lvContas->setColumnWidth(i, larguras[i]);
    gl->addWidget(lbDescricao, 0, 0);
    gl->addWidget(buEncargos, 0, 1);
    gl->addWidget(lvContas, 1, 0, 1, 2);
    gl->setColumnStretch(0, 1);
    connect(buEncargos, &QPushButton::clicked, this, [this] { encargos(); });
    // Qt sends this signal for any change of an item, its texts included, so changes made by code
    // are held back by carregando_. What remains is the operator ticking a row. The row number
    // serves as index into contas_, which holds as long as the list is not sorted.
    connect(lvContas, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (carregando_) return;
        const int i = lvContas->indexOfTopLevelItem(item);
        if (i < 0 || i >= contas_.size()) return;
        contas_[i].Marcada = item->checkState(0) == Qt::Checked;
        Recalcula();
    });
    connect(lvContas, &QTreeWidget::currentItemChanged, this, [this] { mostraDescricao(); });
    connect(lvContas, &QTreeWidget::itemDoubleClicked, this, [this] { EditaSelecionada(); });

    auto *g = new QGridLayout;
    g->addWidget(pcPaginas, 0, 0);
    // Qt refuses a second layout on a widget that already has one, so the base form's goes first.
    // Deleting a layout does not delete the widgets it arranged.
    delete pnCampos->layout();
    pnCampos->setLayout(g);
}

T_fmDLEdicaoDeContas_BX::~T_fmDLEdicaoDeContas_BX()
{
    // Another dialog may have been shown since, and its pointer must not be cleared by this one.
    if (g_bxAtual == this) g_bxAtual = nullptr;
}

T_fmDLEdicaoDeContas_BX *T_fmDLEdicaoDeContas_BX::Atual() { return g_bxAtual; }

void T_fmDLEdicaoDeContas_BX::FormShow()
{
    g_bxAtual = this;
    setWindowTitle(ContasEstados::NomeDaOperacao(Operacao));
    // The base form is shown before carrega, which writes into the parameter table and opens or
    // closes the controls.
    T_dt::FormShow();
    carrega();
}

// Holds every account read, ticked or not.
QString T_fmDLEdicaoDeContas_BX::codigosDaLista() const
{
    QStringList c;
    for (const TConta &conta : contas_) c << QString::number(conta.Codigo);
    return c.join(u',');
}

// Reads the accounts and fills the list and the fields: sums, the common form and bank
// account, and the cheque of the first account when the form is a cheque.
void T_fmDLEdicaoDeContas_BX::carrega()
{
    // Stays raised until the fields are filled. This also runs again after a conflict in the
    // settlement, and then the ticks and corrections made so far are replaced by what the database
    // holds.
    carregando_ = true;
    contas_ = fmDLEdicaoDeContas_BX::LeContas(Codigos);
    // The first account's nature stands for the whole list: rights, messages, default values and
    // the cheque rules all follow it.
    natureza_ = contas_.isEmpty() ? 0 : contas_.first().Natureza;
    lvContas->clear();
    // The items are filled before they join the list, which then takes them in one step: an
    // item in the list tells the view of each of its changes.
    QList<QTreeWidgetItem *> itens;
    itens.reserve(contas_.size());
    for (const TConta &c : contas_) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, Funcoes::MultID(c.Codigo));
        item->setData(0, Qt::UserRole, c.Codigo);
        item->setCheckState(0, Qt::Checked);
        for (int col = 1; col < 5; ++col) item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, c.Descricao());
        preencheValores(item, c);
        itens << item;
    }
    lvContas->addTopLevelItems(itens);
    // A single account cannot be unticked; its amounts are changed in the fields instead.
    lvContas->setEnabled(contas_.size() > 1);

    TDataSet *d = tbParametros;
    if (contas_.size() == 1) {
        d->FieldByName(bxValor)->SetAsCurrency(contas_[0].Valor);
        d->FieldByName(bxAcrescimos)->SetAsCurrency(contas_[0].Acrescimos);
        d->FieldByName(bxDescontos)->SetAsCurrency(contas_[0].Descontos);
        d->FieldByName(bxTotal)->SetAsCurrency(contas_[0].Total());
    }
    // Both start false for an empty list, so the tests below stop before calling first(), which
    // needs at least one element.
    bool mesmaForma = !contas_.isEmpty(), mesmaConta = !contas_.isEmpty();
    for (const TConta &c : contas_) {
        mesmaForma = mesmaForma && c.FormaDePagamento == contas_.first().FormaDePagamento;
        mesmaConta = mesmaConta && c.ContaCorrente == contas_.first().ContaCorrente;
    }
    // A form is proposed only when all the accounts agree on it, and one of species 9 is left for
    // the operator to choose.
    if (mesmaForma && contas_.first().FormaDePagamento > 0 &&
        FuncoesFinanceiras::Especie(contas_.first().FormaDePagamento) != 9)
        d->FieldByName(bxForma)->SetAsInteger(contas_.first().FormaDePagamento);
    if (mesmaConta && contas_.first().ContaCorrente > 0)
        d->FieldByName(bxContaCorrente)->SetAsInteger(contas_.first().ContaCorrente);
    // Setting the form and the bank account above may already have proposed the next cheque. The
    // cheque stored with the first account is written after that, so its data prevails.
    if (fmDLEdicaoDeContas_BX::especieDeCheque(FuncoesFinanceiras::Especie(qint16(d->FieldByName(bxForma)->AsInteger())))) {
        FuncoesGrava::TInfoConta primeira;
        if (FuncoesGrava::GetConta(contas_.first().Codigo, primeira) && primeira.TemCheque) {
            const auto &ch = primeira.CH;
            d->FieldByName(bxChTitular)->SetAsString(ch.Titular);
            // Zeros are not copied, so the field stays null. That matters for the bank:
            // proximoCheque takes a null bank as the sign that it may make its proposal.
            if (ch.Banco > 0) d->FieldByName(bxChBanco)->SetAsInteger(ch.Banco);
            if (ch.Agencia > 0) d->FieldByName(bxChAgencia)->SetAsInteger(ch.Agencia);
            if (ch.Conta2 > 0) d->FieldByName(bxChConta2)->SetAsInteger(ch.Conta2);
            d->FieldByName(bxChDVConta2)->SetAsString(ch.DVConta2);
            d->FieldByName(bxChSerie)->SetAsString(ch.Serie);
            if (ch.Numero > 0) d->FieldByName(bxChNumero)->SetAsInteger(ch.Numero);
            d->FieldByName(bxChDVNumero)->SetAsString(ch.DVNumero);
            if (ch.Data.value() != 0) d->FieldByName(bxChData)->SetAsDateTime(ch.Data);
            d->FieldByName(bxChFavorecido)->SetAsString(ch.Favorecido);
        }
    }
    // Lowered before the sums are made, because Recalcula returns at once while the flag is up.
    carregando_ = false;
    Recalcula();

    // Charges are typed for one account; several take them from the list.
    CtrlAccess({edAcrescimos, edDescontos}, contas_.size() == 1, FuncoesForm::caKeepValues);
    // The value can be typed only in a partial settlement of one account; otherwise it follows the
    // accounts.
    CtrlAccess({edValorDaConta}, contas_.size() == 1 && Operacao == ContasEstados::opBaixarParcialmente,
               FuncoesForm::caKeepValues);
    CtrlAccess({edValorTotal}, false, FuncoesForm::caKeepValues);
    CtrlAccess({edDocumento_Banco}, !d->FieldByName(bxDocumento)->AsString().isEmpty());
    buEncargos->setEnabled(AcessoFinanceiro2(ContasEstados::opAcrescimos) || AcessoFinanceiro2(ContasEstados::opDescontos));
    // Raised again so that anything the access rules change in the fields does not reach the
    // handlers of the amounts and of the CMC7 line.
    carregando_ = true;
    regrasDaForma();
    carregando_ = false;
    // Selecting the first row already shows its description; the call after it also covers the
    // empty list, where the label must be cleared.
    if (lvContas->topLevelItemCount() > 0) lvContas->setCurrentItem(lvContas->topLevelItem(0));
    mostraDescricao();
}

// Rewrites the amounts of one row from contas_. The flag goes back to its earlier state, not to
// false, so a caller that had raised it keeps it raised.
void T_fmDLEdicaoDeContas_BX::desenha(int linha)
{
    QTreeWidgetItem *item = lvContas->topLevelItem(linha);
    if (!item || linha >= contas_.size()) return;
    const bool antes = carregando_;
    carregando_ = true;
    preencheValores(item, contas_[linha]);
    carregando_ = antes;
}

// Leaves the flag to its caller. carrega calls it on items that are not in the list yet, desenha
// on items that are, with the flag raised.
void T_fmDLEdicaoDeContas_BX::preencheValores(QTreeWidgetItem *Item, const fmDLEdicaoDeContas_BX::TConta &c)
{
    Item->setText(1, valorDaLista(c.Valor));
    Item->setText(2, valorDaLista(c.Acrescimos));
    Item->setText(3, valorDaLista(c.Descontos));
    Item->setText(4, valorDaLista(c.Total()));
}

// For changes that touch every account, such as percentages; one edited row needs only desenha and
// Recalcula.
void T_fmDLEdicaoDeContas_BX::Redesenha()
{
    for (int i = 0; i < contas_.size(); ++i) desenha(i);
    Recalcula();
}

// Sums the ticked accounts into the fields. Two ticked accounts of 100.00 with 5.00 of charges and
// 50.00 with 10.00 of discount give 150.00, 5.00, 10.00 and a total of 145.00. With none ticked
// the value is zero, which tbParametrosBeforePost refuses.
void T_fmDLEdicaoDeContas_BX::Recalcula()
{
    if (carregando_) return;
    Currency v, a, s;
    for (int i = 0; i < contas_.size(); ++i) {
        if (!contas_[i].Marcada) continue;
        v += contas_[i].Valor;
        a += contas_[i].Acrescimos;
        s += contas_[i].Descontos;
    }
    carregando_ = true;
    TDataSet *d = tbParametros;
    // Fields are written only while the record is open for editing.
    if (d->isEditing()) {
        d->FieldByName(bxValor)->SetAsCurrency(v);
        d->FieldByName(bxAcrescimos)->SetAsCurrency(a);
        d->FieldByName(bxDescontos)->SetAsCurrency(s);
        d->FieldByName(bxTotal)->SetAsCurrency(v + a - s);
    }
    carregando_ = false;
}

void T_fmDLEdicaoDeContas_BX::mostraDescricao()
{
    // No current row gives -1, which leaves the label empty.
    const int i = lvContas->indexOfTopLevelItem(lvContas->currentItem());
    lbDescricao->setText(i >= 0 && i < contas_.size() ? contas_[i].Descricao() : QString());
}

// The cheque's fields for species 2 and 12, the card's for species 3.
void T_fmDLEdicaoDeContas_BX::cmc7Mudou(TField *Campo)
{
    // Splits the typed or scanned line into the cheque's fields. It works in up to two passes: if
    // the splitter rewrites the line, the rewritten text is put in the field, and its own change
    // event brings it back here to be split.
    if (carregando_ || !Funcoes::CMC7Ativado()) return;
    TDataSet *d = tbParametros;
    const QString digitada = Campo->AsString();
    // Clears only the fields that come from the line; holder, payee and date stay.
    if (digitada.trimmed().isEmpty()) {
        for (const QString &n : {bxChBanco, bxChAgencia, bxChSerie, bxChConta2, bxChDVConta2, bxChNumero, bxChDVNumero})
            d->FieldByName(n)->Clear();
        return;
    }
    QString linha = digitada, compensacao, dvCheque, dvConta;
    quint16 banco = 0, agencia = 0;
    quint32 cheque = 0, conta = 0;
    // The splitter may not be installed, so it is tested before the call. In that case the line
    // remains as typed, falls to the last branch and is cleared.
    const bool separou = FuncoesBusca::CMC7Campos2 &&
                         FuncoesBusca::CMC7Campos2(linha, banco, agencia, compensacao, dvCheque, cheque, dvConta, conta);
    if (separou && linha == digitada) {
        d->FieldByName(bxChBanco)->SetAsInteger(banco);
        d->FieldByName(bxChAgencia)->SetAsInteger(agencia);
        d->FieldByName(bxChSerie)->SetAsString(compensacao);
        // Account and cheque number are unsigned 32-bit values, which may not fit a signed
        // integer, hence the wider setter.
        d->FieldByName(bxChConta2)->SetAsLargeInt(conta);
        d->FieldByName(bxChDVConta2)->SetAsString(dvConta);
        d->FieldByName(bxChNumero)->SetAsLargeInt(cheque);
        d->FieldByName(bxChDVNumero)->SetAsString(dvCheque);
    } else if (linha != digitada) {
        // the line in its normal form comes through here again and is split then
        Campo->SetAsString(linha);
    } else {
        // a line that cannot be read: the reader reads the cheque again
        Campo->Clear();
    }
}

// Opens the edits that fit the payment form and closes the others.
void T_fmDLEdicaoDeContas_BX::regrasDaForma()
{
    const quint8 especie = FuncoesFinanceiras::Especie(qint16(tbParametros->FieldByName(bxForma)->AsInteger()));
    const bool cheque = fmDLEdicaoDeContas_BX::especieDeCheque(especie), cartao = especie == 3;
    const bool cmc7 = Funcoes::CMC7Ativado();
    CtrlAccess({edCheque_CMC7}, cheque && cmc7, FuncoesForm::caRequired);
    // With CMC7 active these are closed but keep their values, because cmc7Mudou fills them from
    // the line, which is then the one to type. Without it the line is closed and these are typed.
    CtrlAccess({edCheque_Banco, edCheque_Agencia, edCheque_Conta2, edCheque_DVConta2, edCheque_Serie, edCheque_Numero,
                edCheque_DVNumero},
               cheque && !cmc7, cmc7 ? quint8(FuncoesForm::caKeepValues) : quint8(0));
    CtrlAccess({edCheque_Data}, cheque);
    CtrlAccess({edCheque_Titular, edCheque_Favorecido}, cheque);
    CtrlAccess({edCartao_Data, edCartao_Titular, edCartao_Autorizacao}, cartao);
}

// Relies on natureza_, so the answer has meaning only after carrega has read the accounts.
bool T_fmDLEdicaoDeContas_BX::AcessoFinanceiro2(quint8 Acao) const
{
    return FuncoesCaixa::AcessoFinanceiro2(Acao, natureza_, TDateTime());
}

// Payables paid by cheque from a bank account: its bank data and the cheque after the highest
// one issued, while the cheque's bank is still empty.
void T_fmDLEdicaoDeContas_BX::proximoCheque()
{
    TDataSet *d = tbParametros;
    // A bank already filled means a cheque typed, loaded or proposed before, and it is not
    // overwritten when the form or the bank account changes.
    if (!d->isEditing() || !d->FieldByName(bxChBanco)->IsNull()) return;
    const TDateTime pagamento = d->FieldByName(bxPagamento)->AsDateTime();
    // Done before the tests below, so the cheque's date follows the payment date for other forms
    // and for receivables too. The time of day is dropped.
    if (pagamento.value() != 0) d->FieldByName(bxChData)->SetAsDateTime(TDateTime::fromDate(pagamento.date()));
    const qint32 cc = d->FieldByName(bxContaCorrente)->AsInteger();
    if (natureza_ != -1 || FuncoesFinanceiras::Especie(qint16(d->FieldByName(bxForma)->AsInteger())) != 2 || cc <= 0) return;
    fmDLEdicaoDeContas_BX::TProximoCheque ch;
    if (!fmDLEdicaoDeContas_BX::ProximoCheque(cc, ch)) return;
    d->FieldByName(bxChBanco)->SetAsInteger(ch.Banco);
    d->FieldByName(bxChAgencia)->SetAsInteger(ch.Agencia);
    d->FieldByName(bxChConta2)->SetAsInteger(ch.Conta2);
    d->FieldByName(bxChDVConta2)->SetAsString(ch.DVConta2);
    // For an account with no earlier cheque only the bank data is filled; series and number are
    // left for the operator.
    if (!ch.Serie.isEmpty()) {
        d->FieldByName(bxChSerie)->SetAsString(ch.Serie);
        d->FieldByName(bxChNumero)->SetAsInteger(ch.Numero);
    }
    // During loading the fields may be filled, but the dialog still opens on its first page.
    if (!carregando_) pcPaginas->setCurrentIndex(1);
}

// Asks for percentages and applies them to the whole list. The button is open when either right is
// held, so both are asked for here and passed on separately.
void T_fmDLEdicaoDeContas_BX::encargos()
{
    const bool acr = AcessoFinanceiro2(ContasEstados::opAcrescimos), dsc = AcessoFinanceiro2(ContasEstados::opDescontos);
    if (!acr && !dsc) return;
    // A negative value means "not given", and AplicaEncargos then leaves that amount as it is.
    double pa = -1, pd = -1;
    if (!T_fmDLEdicaoDeContas_BX_EN::Pergunta(acr, dsc, pa, pd)) return;
    fmDLEdicaoDeContas_BX::AplicaEncargos(contas_, pa, pd);
    Redesenha();
}

void T_fmDLEdicaoDeContas_BX::EditaSelecionada()
{
    const int i = lvContas->indexOfTopLevelItem(lvContas->currentItem());
    if (i < 0 || i >= contas_.size()) return;
    // The account is edited in place, so a cancelled edit needs no redraw.
    if (!T_fmDLEdicaoDeContas_BX_ED::Edita(contas_[i])) return;
    desenha(i);
    Recalcula();
}

void T_fmDLEdicaoDeContas_BX::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F2 && Shift == Qt::NoModifier && lvContas->hasFocus()) {
        // Marks the key as handled. F2 outside the list goes on to the base form.
        Key = 0;
        EditaSelecionada();
        return;
    }
    T_dt::FormKeyDown(Key, Shift);
}

// An empty field proposes its usual value as the operator reaches it.
void T_fmDLEdicaoDeContas_BX::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    TDataSet *d = tbParametros;
    if (!d->isEditing()) return;
    auto *ed = qobject_cast<TDBEdit *>(Sender);
    // Only an enabled edit whose field is null gets a proposal, so a value already there is not
    // replaced.
    if (!ed || !ed->Field() || !ed->Field()->IsNull() || !ed->isEnabled()) return;
    TField *f = ed->Field();
    const QString nome = f->FieldName();
    if (nome == bxForma) {
        const int forma = Funcoes::ReadSystemConfig(0, natureza_ == -1 ? QStringLiteral("Despesas") : QStringLiteral("Receitas"),
                                                    QStringLiteral("FormaDePagamento"), 0);
        if (forma > 0) f->SetAsInteger(forma);
    } else if (nome == bxPagamento) {
        // The payment date is proposed with the time of day; the cheque's date below takes only
        // the day.
        f->SetAsDateTime(TDateTime::now());
    } else if (nome == bxContaCorrente) {
        const qint32 cc = FuncoesCaixa::ContaCorrenteDoCaixa();
        if (cc > 0) f->SetAsInteger(cc);
    } else if (nome == bxChData) {
        const TDateTime p = d->FieldByName(bxPagamento)->AsDateTime();
        if (p.value() != 0) f->SetAsDateTime(TDateTime::fromDate(p.date()));
    } else if (nome == bxChTitular || nome == bxChFavorecido) {
        // The firm on its own side, the accounts' one payee on the other.
        const bool daEmpresa = (nome == bxChTitular) == (natureza_ == -1);
        // For payables (nature -1) the firm is the holder and the supplier or client the payee;
        // for receivables it is the other way round. Comparing the two conditions for equality
        // covers all four cases.
        if (daEmpresa) {
            f->SetAsString(Funcoes::DadosDaEmpresa().RazaoSocial);
        } else {
            // DISTINCT yields one row only when every account has the same client and supplier.
            // With more than one pair there is no single name to propose and the field stays
            // empty.
            const TSqlRows r = TConnection::Default()->Select(
                QStringLiteral("SELECT DISTINCT L.Cliente, L.Fornecedor FROM Contas C INNER JOIN Lançamentos L ON "
                               "C.Lançamento = L.Código WHERE C.Código IN (") + codigosDaLista() + u')');
            if (r.rows.size() == 1 && !contas_.isEmpty()) {
                const QString cliente = Funcoes::VarAsString(r.rows.first().at(0));
                const QString fornecedor = Funcoes::VarAsString(r.rows.first().at(1));
                // A code of 0 counts as none. The name can come from the first account, since all
                // of them share the same one.
                if (!cliente.isEmpty() && cliente != u"0") f->SetAsString(contas_.first().Cliente);
                else if (!fornecedor.isEmpty() && fornecedor != u"0") f->SetAsString(contas_.first().Fornecedor);
            }
        }
    } else {
        // Fields without a usual value skip the selection below.
        return;
    }
    // Selected, so that typing replaces the proposal.
    ed->selectAll();
}

// Checks the fields, the rights, the document and the authorization, in that order, and then
// writes the settlement. Errors raised on the way keep the record from being posted, so the
// operator can correct it and confirm again.
void T_fmDLEdicaoDeContas_BX::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    // Emptied first, so that a failed attempt leaves no codes from an earlier one for the receipt.
    recibo_.clear();
    // Zero is what Recalcula leaves when no account is ticked.
    if (d->FieldByName(bxValor)->AsCurrency().isZero())
        Funcoes::MyExcept(QStringLiteral("Por favor, selecione pelo menos uma conta para baixa."));
    FuncoesInfo::TInfoFormaDePagamento forma;
    FuncoesInfo::GetInfoFormaDePagamento(qint16(d->FieldByName(bxForma)->AsInteger()), forma);
    if (forma.Codigo <= 0 || !forma.Ativo)
        FuncoesForm::MyFocusControl(edFormaDePagamento, QStringLiteral("Por favor, informe uma forma de pagamento ativa."));
    FuncoesInfo::TInfoContaCorrente cc;
    FuncoesInfo::GetInfoContaCorrente(qint16(d->FieldByName(bxContaCorrente)->AsInteger()), cc);
    if (cc.Codigo <= 0 || !cc.Ativo)
        FuncoesForm::MyFocusControl(edContaCorrente, QStringLiteral("Por favor, informe uma conta corrente ativa."));
    // The opener's word is not taken for the right: the settlement asks for itself.
    if (!AcessoFinanceiro2(ContasEstados::opBaixar)) {
        // This second test only chooses the message: without the right, the operator is told so;
        // with it, what is lacking is an open cash desk on this computer.
        if (!TDireitos::UserAccess(ContasEstados::Direito(ContasEstados::opBaixar, natureza_)))
            Funcoes::MyExcept_Sorry(natureza_ == -1 ? QStringLiteral("você não tem autorização para baixar contas a pagar.")
                                                    : QStringLiteral("você não tem autorização para baixar contas a receber."));
        Funcoes::MyExcept_Sorry(QStringLiteral("é preciso um caixa aberto neste computador para baixar contas."));
    }

    // Only ticked accounts go to the document check and to the authorization.
    QList<qint32> codigos;
    for (const TConta &c : contas_)
        if (c.Marcada) codigos << c.Codigo;
    FuncoesBusca::ValidaDocumento(edDocumento, d->FieldByName(bxDocumento)->AsString(),
                                  qint16(d->FieldByName(bxDocumentoBanco)->AsInteger()), codigos);
    // Comes after the other checks, so nobody is asked to authorize a settlement that would be
    // refused anyway.
    FuncoesCaixa::SolicitaAutorizacaoDeBaixa(this, natureza_, codigos);

    // A plain copy of the fields, which lets Grava work without the dialog. The form and the bank
    // account come from the records just checked.
    fmDLEdicaoDeContas_BX::TBaixa b;
    b.Valor = d->FieldByName(bxValor)->AsCurrency();
    b.Acrescimos = d->FieldByName(bxAcrescimos)->AsCurrency();
    b.Descontos = d->FieldByName(bxDescontos)->AsCurrency();
    b.FormaDePagamento = forma.Codigo;
    b.DataDePagamento = d->FieldByName(bxPagamento)->AsDateTime();
    b.ContaCorrente = cc.Codigo;
    b.Documento = d->FieldByName(bxDocumento)->AsString();
    b.Documento_Banco = qint16(d->FieldByName(bxDocumentoBanco)->AsInteger());
    b.Cheque_CMC7 = d->FieldByName(bxCMC7)->AsString();
    b.Cheque_Titular = d->FieldByName(bxChTitular)->AsString();
    b.Cheque_Favorecido = d->FieldByName(bxChFavorecido)->AsString();
    b.Cheque_Banco = qint16(d->FieldByName(bxChBanco)->AsInteger());
    b.Cheque_Agencia = qint16(d->FieldByName(bxChAgencia)->AsInteger());
    b.Cheque_Conta2 = d->FieldByName(bxChConta2)->AsInteger();
    b.Cheque_DVConta2 = d->FieldByName(bxChDVConta2)->AsString();
    b.Cheque_Serie = d->FieldByName(bxChSerie)->AsString();
    b.Cheque_Numero = d->FieldByName(bxChNumero)->AsInteger();
    b.Cheque_DVNumero = d->FieldByName(bxChDVNumero)->AsString();
    b.Cheque_Data = d->FieldByName(bxChData)->AsDateTime();
    b.Cartao_Titular = d->FieldByName(bxCcTitular)->AsString();
    b.Cartao_Autorizacao = d->FieldByName(bxCcAutorizacao)->AsString();
    b.Cartao_Data = d->FieldByName(bxCcData)->AsDateTime();
    try {
        // The size is that of the whole list, not of the ticked part. With three accounts listed
        // and one ticked, the charges still come from that account in proportion, as for any
        // longer list.
        recibo_ = fmDLEdicaoDeContas_BX::Grava(Operacao, int(contas_.size()), contas_, b);
    } catch (const FuncoesGrava::EContaModificada &e) {
        // The whole settlement was undone; the list shows the accounts as they are now.
        carrega();
        // Raised after the reload, so the operator reads it with the new amounts already on the
        // screen.
        Funcoes::MyExcept_Sorry(QStringLiteral("a conta %1 foi baixada ou alterada em outra estação depois que esta lista "
                                               "foi aberta. Nenhuma conta desta baixa foi gravada; a lista foi atualizada, "
                                               "por favor confira os valores e confirme de novo.")
                                    .arg(Funcoes::MultID(e.Conta)));
    }
    // Reached only when the settlement was written; these members carry what tbParametrosAfterPost
    // needs.
    pagamento_ = b.DataDePagamento;
    // Only cheques issued for payables are printed, and only for species 2.
    chequeImpresso_ = natureza_ == -1 && FuncoesFinanceiras::Especie(b.FormaDePagamento) == 2;
    cheque_ = b;
}

// After the commit: the receipt of the accounts that carry the payment, then the cheque.
void T_fmDLEdicaoDeContas_BX::tbParametrosAfterPost(TDataSet *d)
{
    T_dt::tbParametrosAfterPost(d);
    // The settlement is already committed, so trouble with the receipt or the printer must not
    // look like a failed settlement. An abort passes in silence and other errors are shown, but
    // none leaves this method.
    try {
        // Without a payment date there is no receipt, even though rows were written.
        if (pagamento_.value() != 0 && !recibo_.isEmpty()) FuncoesCaixa::Autenticacao(false, 1, recibo_, natureza_);
        if (chequeImpresso_ && Funcoes::Confirma(QStringLiteral("Você deseja imprimir o cheque?")))
            RLCheque::ImprimaCheque(cheque_.Cheque_Banco, cheque_.Cheque_Agencia, cheque_.Cheque_Conta2, cheque_.Cheque_DVConta2,
                                    cheque_.Cheque_Serie, cheque_.Cheque_Numero, cheque_.Cheque_DVNumero);
    } catch (const EAbort &) {
    } catch (...) {
        fm::HandleException();
    }
}
