/*
 * Bills many customers in one run: the dialog gathers the parameters, a batch of launches with
 * their accounts is built in memory, the user confirms its totals, and only then is it written.
 * The functions in GerarContas know nothing of the dialog; they work on a TParametros, which
 * Parametros() copies from the dialog's fields. The order matters: Verifica refuses bad
 * parameters, Prepara reads the customers and fills a TLote, Resumo words the question, and Grava
 * writes the pairs one by one. Posting the parameter record is what starts all this. The codes of
 * the written accounts then lead to the printing of their slips.
 */
#include "collections/dlGerarContas.h"

#include "collections/fmDLCobrancaEnvio.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/GanchosDeCobranca.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fmProgresso.h"

#include <QtCore/QDate>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace GerarContas {

namespace {

// A history of this type bills through Contratos: the value, discount, due day and history then
// come from each contract instead of from the customer and the parameters.
const int kContrato = 70;
// Type whose history receives the agreement's part of an account when GerarConvenio is on.
const int kConvenio = 94;
// Counts monthly passes, so it does not bind accounts that share one emission. The message in
// Verifica spells the number out, so both must change together.
const int kMaximoPorLote = 48;

// The amount, the discount and each part go through this one rounding, so that what is compared,
// added up and written has the same two places.
Currency arredonda(Currency v) { return Funcoes::Rounded(Funcoes::Arredondar2(), 2, v); }

} // namespace

// Brings a typed or pasted list to a single separator: "12\r\n15;18" becomes "12,15,18". Blanks
// around the items stay, and no item is checked here.
QString NormalizaLista(const QString &Texto)
{
    QString t = Texto;
    // The pair has to go first. Replaced one character at a time it would leave two commas, and
    // DescricaoDaLista, which counts commas, would report a customer too many.
    t.replace(u"\r\n"_s, u","_s);
    t.replace(u'\r', u',');
    t.replace(u'\n', u',');
    t.replace(u';', u',');
    return t;
}

// Looks for separators only, not at the items, so "12," already counts as a list. Callers use it
// to tell one customer from several before they look anything up.
bool EhLista(const QString &Texto) { return Texto.contains(u';') || Texto.contains(u',') || Texto.contains(u'\n'); }

// Empty items are skipped, so "12,,15," gives 12 and 15, in the order typed. Repeated codes stay
// repeated, which does no harm in the IN list they end up in. The first item that is not a whole
// number of zero or more stops the reading with a message naming it.
QList<qint64> CodigosDaLista(const QString &Texto)
{
    QList<qint64> codigos;
    for (const QString &item : NormalizaLista(Texto).split(u',')) {
        const QString t = item.trimmed();
        if (t.isEmpty()) continue;
        bool ok = false;
        // A failed conversion also returns 0, so only ok tells a bad item from a real zero.
        const qint64 c = t.toLongLong(&ok);
        if (!ok || c < 0) Funcoes::MyExcept_Sorry(u"o item \""_s + t + u"\" da lista de clientes não é um código de cliente."_s);
        codigos << c;
    }
    return codigos;
}

// Stands in for the customer's name when several were typed. It counts separators and not codes:
// two commas in "12,15,18" make three customers.
QString DescricaoDaLista(const QString &Texto)
{
    const QString t = NormalizaLista(Texto);
    return Funcoes::Concorda(u"(%c cliente*s)"_s, u' ', double(1 + t.count(u',')));
}

// Moves N to the first date, from N itself onwards, that falls on day Dia. With N on 20 March, day
// 25 gives 25 March and day 10 gives 10 April. A day the month lacks becomes its last one: 15
// April with day 31 gives 30 April. Without a day, or with a null date, N comes back as it was.
TDateTime VencimentoNoDia(TDateTime N, int Dia)
{
    if (Dia <= 0 || N.isNull()) return N;
    const QDate d = N.date();
    QDate mes = d;
    // The day has already passed, so the next month is meant. addMonths shortens the day where it
    // must, so 31 January leads into February and not past it; only the year and month of the
    // result are used.
    if (d.day() > Dia) mes = d.addMonths(1);
    else if (d.day() == Dia) return N;
    // Without the limit a date such as 31 April would be an invalid QDate.
    const QDate alvo(mes.year(), mes.month(), qMin(Dia, QDate(mes.year(), mes.month(), 1).daysInMonth()));
    // fromDate starts at midnight, so the time of day N had is added back.
    return TDateTime::fromDate(alvo) + N.timePart().value();
}

// Checks the rules one after the other and stops at the first that fails. Foco may be null;
// otherwise it receives the name of the field at fault, spelled as tbParametrosBeforePost compares
// it when it places the cursor.
void Verifica(const TParametros &P, QString *Foco)
{
    // Foco is filled before MyExcept, because the exception leaves the function at that point.
    const auto recusa = [Foco](const char *foco, const QString &texto) {
        if (Foco) *Foco = QString::fromUtf8(foco);
        Funcoes::MyExcept(texto);
    };
    const QString menor = u"Desculpe, o campo '%1' deve ser menor ou igual ao campo '%2'."_s;
    if (P.DataDeVencimento < P.DataDeEmissao)
        recusa("DataDeEmissão", menor.arg(u"Data de emissão"_s, u"Data de vencimento"_s));
    // Parcela 0 means that the accounts are not numbered, and Parcelas is then not looked at. Part
    // 3 of 2 is refused, part 2 of 2 is accepted.
    if (P.Parcela > 0 && P.Parcelas < P.Parcela) recusa("Parcela", menor.arg(u"Parcela"_s, u"Parcelas"_s));
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(P.Historico, h);
    // A contract history may be a group, since it only selects contracts and each contract brings
    // its own history. Any other is written to the launch as it is, and so has to be analytic.
    if (!h.Analitico && h.Tipo != kContrato) recusa("Histórico", u"Por favor, informe um histórico analítico."_s);
    if (P.Contas > kMaximoPorLote && !P.ContasNaMesmaEmissao)
        recusa("Contas", u"Desculpe, não é permitido a criação de mais de 48 contas para um mesmo cliente no mesmo lote."_s);
    // Applies only when both periods are given; equal periods are refused as well. The days are
    // compared even with the early discount switched off, which is why regras clears the second
    // period then.
    if (P.Dias > 0 && P.Dias2 > 0 && P.Dias >= P.Dias2)
        recusa("Dias", u"Desculpe, o campo \"dias para desconto 1\" deve ser inferior ao campo \"dias para desconto 2\"."_s);
}

// Writes the one SELECT behind each pass of Prepara. The columns carry the same names whatever the
// type, with constants where a type has nothing to offer, so Prepara needs no cases of its own.
// The customer codes are left as marks in the text and returned in Valores, so text and values
// must be used together.
QString SQLDosClientes(const TParametros &P, int Tipo, TDateTime Emissao, bool ComFuncao, QVariantList &Valores)
{
    // The values are matched to the marks :C1, :C2 and so on, so nothing from an earlier call may
    // stay in front of them.
    Valores.clear();
    const bool contrato = Tipo == kContrato;
    const QString historico = DataBase::SrvQuoted(P.Historico);
    QStringList s;
    s << u"SELECT Cl.Código, Cl.Nome, Cl.Unidade, T.ValorDoDesconto, Cl.TipoDeCliente, Cl.Convênio, Cl.PercentualDoConvênio, "_s;
    // A contract's own history wins, and the chosen one fills in where the contract has none.
    s << (contrato ? DataBase::SrvIsNull(u"Cn.Histórico"_s, historico) : historico) + u" AS Histórico,"_s;
    // This is a percentage. The constant 0 for the other types makes Prepara fall back on the
    // fixed ValorDoDesconto of the customer's type.
    s << (contrato ? DataBase::SrvIsNull(u"Cn.Desconto"_s, u"T.Desconto"_s) : u"0"_s) + u" AS Desconto,"_s;
    // Day 0 tells VencimentoNoDia to leave the due date alone.
    s << (contrato ? u"Cn.DiaDoVencimento"_s : u"0"_s) + u" AS DiaDoVencimento,"_s;
    // A contract without a value of its own bills its product's price, as its window shows it.
    QString valor;
    // The sources of the amount in order of precedence: a value typed in the dialog, then the
    // contract, then the database function if it exists. With none of them a negative constant
    // goes out, which Prepara reads as "no amount" and leaves the customer out.
    if (P.Valor > Currency()) valor = DataBase::SrvCur(P.Valor);
    else if (contrato) valor = DataBase::SrvIsNull(u"Cn.Valor"_s, u"Pr.PreçoDeVenda"_s);
    else if (ComFuncao) {
        // SQL Server calls a scalar function only with its schema in front; SQLite and PostgreSQL
        // take the bare name.
        const int provedor = DataBase::ProviderID();
        valor = (provedor == prSQLite || provedor == prPostgreSQL ? QString() : u"dbo."_s)
                + u"fn_TOVRIN_ValorDaConta(Cl.Código, "_s + historico + u")"_s;
    } else valor = DataBase::SrvCur(Currency::fromUnits(-1));
    s << valor + u" AS ValorDaConta1,"_s;
    // The second candidate is a negative constant here, so Prepara passes over it.
    s << DataBase::SrvCur(Currency::fromUnits(-1)) + u" AS ValorDaConta2"_s;
    s << u"FROM Clientes Cl JOIN TiposDeCliente T ON Cl.TipoDeCliente = T.Código"_s;
    if (contrato) {
        // An inner join: a customer with two matching contracts yields two rows, and so two
        // accounts a pass, and one without a contract yields none.
        s << u"JOIN Contratos Cn ON Cl.Código = Cn.Cliente"_s;
        s << u"JOIN Produtos Pr ON Cn.Produto = Pr.Código"_s;
    }
    // A customer or list of customers replaces the whole set of filters in the other branch; the
    // conditions added after both branches still apply.
    if (!P.Cliente.trimmed().isEmpty()) {
        // The codes are whole numbers, bound as such: a typed list never becomes SQL text.
        const QList<qint64> codigos = CodigosDaLista(P.Cliente);
        QStringList marcas;
        for (int i = 0; i < codigos.size(); ++i) {
            marcas << u":C"_s + QString::number(i + 1);
            Valores << codigos.at(i);
        }
        // A text of separators alone holds no code, and "IN ()" is not valid SQL in every
        // database. CodigosDaLista refuses negative codes, so -1 cannot be one the user typed.
        if (marcas.isEmpty()) marcas << u"-1"_s;
        s << u"WHERE (Cl.Código IN ("_s + marcas.join(u',') + u")) "_s;
    } else {
        // Each filter brings its own trailing AND, so they can be left out in any combination.
        s << u"WHERE"_s;
        if (P.Unidade > 0) s << u"(Cl.Unidade = "_s + QString::number(P.Unidade) + u") AND "_s;
        if (P.TipoDeCliente > 0) s << u"(Cl.TipoDeCliente = "_s + QString::number(P.TipoDeCliente) + u") AND "_s;
        if (P.AgenteCobrador > 0) s << u"(Cl.AgenteCobrador = "_s + QString::number(P.AgenteCobrador) + u") AND "_s;
        // A negative Situacao means no filter; 1 selects the active customers and 0 the inactive
        // ones.
        if (P.Situacao >= 0) s << u"(Cl.Ativo = "_s + DataBase::SrvBool(P.Situacao == 1) + u") AND "_s;
        if (!P.Grupo.isEmpty()) s << FuncoesGerais::FiltraGrupo(u"Cl.Grupo"_s, P.Grupo) + u" AND "_s;
        // Leaves out customers with an unpaid receivable due before DataLimite. The comparison is
        // strict, so an account due at that very moment does not count as a debt.
        if (P.SemDividas)
            s << u"NOT EXISTS(SELECT * FROM Lançamentos L JOIN Contas C ON L.Código = C.Lançamento WHERE (L.Cliente = "
                 "Cl.Código) AND (C.DataDePagamento IS NULL) AND (C.DataDeVencimento < "_s
                     + DataBase::SrvFDateTime(P.DataLimite) + u") AND (C.Natureza = +1)) AND "_s;
        // Completes the last AND, or the bare WHERE when no filter was given, and lets the
        // conditions below start with an AND of their own.
        s << DataBase::SrvEverCond() + u" "_s;
    }
    if (contrato) {
        // Holds for typed customers too: naming a customer does not bring back an inactive
        // contract.
        s << u"AND (Cn.Ativo = "_s + DataBase::SrvTrue() + u")"_s;
        s << u"AND "_s + FuncoesGerais::FiltraHistorico(u"Cn.Histórico"_s, P.Historico);
        // An upper day below the first, or none, is raised to the first: 10 and 0 select day 10
        // alone, 10 and 20 select 10 to 20. Only contracts have such a day, so other types ignore
        // this filter.
        if (P.DiaDoVencimento1 > 0)
            s << u"AND (Cn.DiaDoVencimento BETWEEN "_s + QString::number(P.DiaDoVencimento1) + u" AND "_s
                     + QString::number(qMax(P.DiaDoVencimento1, P.DiaDoVencimento2)) + u")"_s;
    }
    // Histories of other types get no such check and may be launched several times a month. The
    // check sees only what the database holds, and Prepara writes nothing, so several passes over
    // one month do not shut each other out.
    if (contrato || Tipo == 92 || Tipo == 93) {
        // Against a second launch in the same month. The contracts' launches carry the
        // contracts' own histories, which lie at or below the one chosen.
        const QDate e = Emissao.date();
        // The whole calendar month of the emission counts, not the days around it: an emission on
        // 15 March searches from the 1st to the end of the 31st. Going to the next month and back
        // a day finds the last day whatever the month's length.
        const QDate primeiro(e.year(), e.month(), 1);
        const TDateTime de = TDateTime::fromDate(primeiro);
        const TDateTime ate = TDateTime::fromQDateTime(QDateTime(primeiro.addMonths(1).addDays(-1), QTime(23, 59, 59, 500)));
        const QString doHistorico = contrato ? FuncoesGerais::FiltraHistorico(u"L.Histórico"_s, P.Historico)
                                             : u"(L.Histórico = "_s + historico + u")"_s;
        s << u"AND NOT EXISTS(SELECT * FROM Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento WHERE (L.Cliente = "
             "Cl.Código) AND "_s
                 + doHistorico + u" AND (L.DataDeEmissão BETWEEN "_s + DataBase::SrvFDateTime(de) + u" AND "_s
                 + DataBase::SrvFDateTime(ate) + u") AND ((C.Natureza = +1) OR ((C.Natureza = 0) AND "_s
                 + DataBase::SrvByteInByteSet(128, u"C.Status"_s, false) + u"))) "_s;
    }
    // The order carries through to the end: the progress shows the names in it, Grava writes in
    // it, and the codes of the new accounts are listed in it.
    s << u"ORDER BY Cl.Nome"_s;
    return s.join(u'\n');
}

// Fills the batch without writing anything, so it can be dropped at any point before Grava. Each
// pass runs the query for its own emission date and turns every customer row into one account, or
// two when an agreement pays a share. Customers without an amount are passed over, and a missing
// unit stops the whole run.
TLote Prepara(const TParametros &P, const TProgresso &Progresso)
{
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(P.Historico, h);
    const int tipo = h.Tipo;
    // Asked once, before the passes, since the answer goes into the text of every query.
    const bool funcao = DataBase::ProcedureExists(u"fn_TOVRIN_ValorDaConta"_s, true);
    QString convenio;
    // While convenio is empty the agreement's share counts as zero further down, so the account
    // stays in one piece.
    if (P.GerarConvenio) FuncoesGerais::TipoToHistorico(kConvenio, false, convenio);

    TLote lote;
    TDateTime emissao = P.DataDeEmissao, vencimento = P.DataDeVencimento;
    int parcela = P.Parcela;
    // A count of zero still makes one pass.
    const int passos = qMax(1, P.Contas);
    TConnection *c = TConnection::Default();
    for (int k = 1; k <= passos; ++k) {
        QVariantList valores;
        // The query runs anew in each pass because the check against a second launch depends on
        // that pass's emission month.
        const TSqlRows linhas = c->Select(SQLDosClientes(P, tipo, emissao, funcao, valores), valores);
        const auto col = [&](const char *n) { return linhas.indexOf(QString::fromUtf8(n)); };
        const int cCodigo = col("Código"), cNome = col("Nome"), cUnidade = col("Unidade"), cValorDoDesconto = col("ValorDoDesconto"),
                  cTipo = col("TipoDeCliente"), cPercentual = col("PercentualDoConvênio"), cHistorico = col("Histórico"),
                  cDesconto = col("Desconto"), cDia = col("DiaDoVencimento"), cValor1 = col("ValorDaConta1"),
                  cValor2 = col("ValorDaConta2");
        for (int r = 0; r < linhas.rows.size(); ++r) {
            const auto &l = linhas.rows.at(r);
            const QString codigo = Funcoes::VarAsString(l.value(cCodigo));
            const QString nome = Funcoes::VarAsString(l.value(cNome));
            // A refusal from Progresso gives up the entire batch, earlier passes included; the
            // caller receives an empty one.
            if (Progresso && !Progresso(k, passos, r + 1, int(linhas.rows.size()), nome)) return {};
            FuncoesInfo::TInfoTipoDeCliente tipoDeCliente;
            // Two bits of the type's Status matter below: 16384 lets the early-discount terms
            // through, and 8192 is copied to the Status of the account.
            FuncoesInfo::GetInfoTipoDeCliente(qint16(Funcoes::VarAsInteger(l.value(cTipo))), tipoDeCliente);
            // 1. terms
            const bool antecipacao = P.DescontoAteOVencimento && (tipoDeCliente.Status & 16384);
            // 2. amount
            Currency a;
            const Currency v1 = Funcoes::VarAsCurrency(l.value(cValor1)), v2 = Funcoes::VarAsCurrency(l.value(cValor2));
            // NULL is tested separately so that it cannot pass for an amount of zero, and a
            // negative figure means that the source had none.
            if (!l.value(cValor1).isNull() && v1 >= Currency()) a = v1;
            else if (!l.value(cValor2).isNull() && v2 >= Currency()) a = v2;
            // Rounded before the test below, so an amount that comes to 0.00 is skipped like a
            // real zero.
            a = arredonda(a);
            // An account of nothing is never written: it would be born settled and the
            // customer silently not billed.
            if (a <= Currency()) continue;
            // 3. agreement's share
            const double share = convenio.isEmpty() ? 0 : Funcoes::VarAsFloat(l.value(cPercentual));
            // 4. discount
            Currency d;
            // Worked out on the whole account and divided among the parts later. A discount above
            // the amount leaves the customer out of this pass; one equal to it is kept and settles
            // the account.
            if (P.AceitarDescontos) {
                const double pct = Funcoes::VarAsFloat(l.value(cDesconto));
                // The contract's percentage goes before the fixed amount of the customer's type.
                // On 200.00, 5 percent gives 10.00; with no percentage and a fixed 15.00, the
                // discount is 15.00.
                d = pct > 0 ? arredonda(a * (pct / 100)) : Funcoes::VarAsCurrency(l.value(cValorDoDesconto));
            }
            // 5.
            if (d > a) continue;
            // 6. due date
            const TDateTime n = VencimentoNoDia(vencimento, Funcoes::VarAsInteger(l.value(cDia)));
            qint16 unidade = qint16(Funcoes::VarAsInteger(l.value(cUnidade)));
            // A customer without a unit is billed by the local one. If that is missing too the run
            // stops, and nothing has been written by then.
            if (unidade <= 0) unidade = Funcoes::UnidadeLocal();
            if (unidade <= 0) Funcoes::MyExcept_Sorry(u"unidade não informada para o cliente "_s + nome + u"."_s);
            // 7. parts
            struct TParte {
                QString historico;
                // Fraction of the whole account, from the percentage divided by 100; it applies to
                // the amount and to the discount alike.
                double peso;
            };
            // The customer's part comes first, under the row's history, and the agreement's part
            // follows under its own. For 500.00 with a discount of 50.00 and a share of 80
            // percent, the customer gets 100.00 less 10.00 and the agreement 400.00 less 40.00.
            QList<TParte> partes{{Funcoes::VarAsString(l.value(cHistorico)), (100 - share) / 100}};
            if (share > 0) partes << TParte{convenio, share / 100};
            for (const TParte &parte : partes) {
                TRegistro reg;
                reg.Nome = nome;
                // A reference into reg, as is co below: filling them fills the record that is
                // added to the batch at the end.
                FuncoesGrava::TInfoLancamento &la = reg.Lancamento;
                la.Tipo = 16;
                la.Unidade = unidade;
                la.Historico = parte.historico;
                // Looked up by customer, so both parts of a divided account go to the same one.
                la.CentroDeResultado = FuncoesGerais::GetCliente_CentroDeResultado(codigo);
                la.DataDeEmissao = emissao;
                la.Cliente = codigo;
                la.ValorDoLancamento = arredonda(a * parte.peso);
                la.EncargosCarregados = true;
                la.Natureza = 1;
                // Where the terms do not apply all four fields are written as zero, whatever the
                // dialog still holds.
                la.PercentualDeDesconto = antecipacao ? P.PercentualDeDesconto : 0;
                la.DiasParaDesconto = antecipacao ? P.Dias : 0;
                la.PercentualDeDesconto2 = antecipacao ? P.PercentualDeDesconto2 : 0;
                la.DiasParaDesconto2 = antecipacao ? P.Dias2 : 0;
                la.PercentualDeMulta = P.PercentualDeMulta;
                la.DiasParaMulta = P.DiasParaMulta;
                la.PercentualDeJuros = P.PercentualDeJuros;
                FuncoesGrava::TInfoConta &co = reg.Conta;
                co.Natureza = 1;
                co.Status = (tipoDeCliente.Status & 8192) ? 8192 : 0;
                co.DataDeVencimento = n;
                co.FormaDePagamento = P.FormaDePagamento;
                // One account carries its whole launch, so the two amounts are equal.
                co.ValorDaConta = la.ValorDoLancamento;
                if (d > Currency()) co.Descontos = arredonda(d * parte.peso);
                // The number moves on with the months: starting at part 3 of 12, three monthly
                // passes give 3, 4 and 5 of 12. Accounts of the same emission all keep the first
                // number.
                if (P.Parcela > 0) {
                    co.Parcela = qint16(parcela);
                    co.Parcelas = qint16(P.Parcelas);
                }
                // A discount that covers the whole part leaves nothing to collect, so the account
                // is born settled: paid on its due date, with 0.00 received.
                if (co.Descontos > Currency() && co.Descontos == co.ValorDaConta) {
                    co.DataDePagamento = n;
                    co.ValorPago = Currency();
                    co.ContaCorrente = 0;
                }
                // The total is gross. Discounts are added up apart, and Resumo shows them on a
                // line of their own.
                lote.Total += co.ValorDaConta;
                lote.Descontos += co.Descontos;
                lote.Registros << reg;
            }
        }
        // 8.
        if (!P.ContasNaMesmaEmissao) {
            // Both dates move by a calendar month and keep their time of day. A day the next month
            // lacks becomes its last: 31 January goes to 28 or 29 February.
            emissao = TDateTime::fromDate(emissao.date().addMonths(1)) + emissao.timePart().value();
            vencimento = TDateTime::fromDate(vencimento.date().addMonths(1)) + vencimento.timePart().value();
            ++parcela;
        }
    }
    return lote;
}

// Words the question asked between Prepara and Grava, so the accounts it counts exist only in
// memory. The line on discounts appears only when there are some.
QString Resumo(const TLote &Lote)
{
    const double n = double(Lote.Registros.size());
    QString t = Funcoes::Concorda(u"Sucesso! %c conta*s fo+i*ram criada*s."_s, u' ', n) + u"\n\n"_s
                + Funcoes::Concorda(u"Total da*s conta*s: "_s, u' ', n) + Funcoes::MyFormatFloat(true, 2, Lote.Total) + u"."_s;
    if (Lote.Descontos > Currency()) t += u"\nTotal descontado: "_s + Funcoes::MyFormatFloat(true, 2, Lote.Descontos) + u"."_s;
    return t + u"\n\nVocê deseja gravar estes dados?"_s;
}

// Writes the batch pair by pair and returns the codes of the new accounts. Stopping halfway is
// allowed and keeps what was written. Lote is not const because the write functions fill in the
// new codes. Gravadas, which may be null, gives the caller the codes even when a later pair throws
// and nothing is returned.
QList<qint32> Grava(TLote &Lote, const std::function<bool(int, int)> &Continuar, QList<qint32> *Gravadas)
{
    QList<qint32> novas;
    const int total = int(Lote.Registros.size());
    for (int i = 0; i < total; ++i) {
        // Asked between pairs and outside any transaction, so a refusal cannot leave a launch
        // without its account.
        if (Continuar && !Continuar(i + 1, total)) break;
        TRegistro &r = Lote.Registros[i];
        // The launch and its account stand or fall together; the pairs written before stay.
        DataBase::AssertTransaction();
        DataBase::TTransacao transacao;
        FuncoesGrava::SetLancamento(1, r.Lancamento, false);
        // The launch has its code only once SetLancamento has run, and the account refers to it by
        // that code; the two writes cannot change places.
        r.Conta.Lancamento = r.Lancamento.Codigo;
        FuncoesGrava::SetConta(1, r.Conta);
        transacao.Commit();
        // Only after the commit, so that the list holds no account that was rolled back.
        novas << r.Conta.Codigo;
        // Renewed after every pair, so that it is up to date if the next one fails.
        if (Gravadas) *Gravadas = novas;
    }
    return novas;
}

// The two reasons it gives match what Prepara leaves out: customers already launched in the
// emission month, and customers for whom no amount was found.
QString SemContas()
{
    return u"Nenhuma conta foi criada.\n\nPor favor, verifique se estas já foram criadas nas respectivas datas de emissão, ou "
           "se os clientes têm o valor da conta requerido informado em seu cadastro."_s;
}

} // namespace GerarContas

// =============================================================================================
// The dialog

namespace gerar_contas_ui {

// The remembered parameters, by field name.
const char *const Lembrados[] = {"DataDeEmissão", "DataDeVencimento", "Valor", "Histórico", "DescontoAtéOVencimento",
                                 "Contas", "Parcela", "Parcelas", "FormaDePagamento", "GerarConvênio",
                                 "AceitarDescontos", "DiaDoVencimento1", "DiaDoVencimento2", "PercentualDeDesconto",
                                 "Dias", "PercentualDeDesconto2", "Dias2", "PercentualDeMulta", "DiasParaMulta",
                                 "PercentualDeJuros"};
// Filters that lembra stores only after a run without a customer. A run for a given customer does
// not use them, and so leaves the ones remembered before as they were.
const char *const LembradosSemCliente[] = {"Situação", "Unidade", "Grupo", "TipoDeCliente", "AgenteCobrador",
                                           "SemDívidas"};

} // namespace gerar_contas_ui

using namespace gerar_contas_ui;

// Builds the window in code. The fields come first because the controls are bound to them by name,
// then the lookup lists the combo boxes need, then the controls and the tabs that arrange them.
// The rules are hooked to the data source last, when every widget they touch exists.
T_dlGerarContas::T_dlGerarContas(QWidget *parent) : T_dt(parent)
{
    setObjectName(u"dlGerarContas"_s);
    setWindowTitle(u"Gerar Contas"_s);
    CloseAfterOK = false;

    const auto campo = [this](const char *nome, TFieldType tipo, int tamanho = 0) {
        const QString n = QString::fromUtf8(nome);
        tbParametros->AddFieldDef(n, tipo, tamanho);
        return tbParametros->AddField(n, tipo, fkData, tamanho);
    };
    const auto rotulado = [](TField *f, const char *rotulo) {
        f->DisplayLabel = QString::fromUtf8(rotulo);
        return f;
    };
    TField *f = rotulado(campo("Histórico", TFieldType::String, 5), "Histórico");
    f->Required = true;
    f = rotulado(campo("FormaDePagamento", TFieldType::Smallint), "Forma de pagamento");
    f->Required = true;
    for (const char *n : {"DataDeEmissão", "DataDeVencimento", "DataLimite"}) {
        f = campo(n, TFieldType::DateTime);
        f->DisplayFormat = u"dd/mm/yyyy"_s;
    }
    rotulado(tbParametros->FieldByName(u"DataDeEmissão"_s), "Data de emissão")->Required = true;
    rotulado(tbParametros->FieldByName(u"DataDeVencimento"_s), "Data de vencimento")->Required = true;
    rotulado(tbParametros->FieldByName(u"DataLimite"_s), "Sem dívidas até");
    f = rotulado(campo("Valor", TFieldType::Currency), "Valor");
    f->DisplayFormat = u",0.00"_s;
    f = rotulado(campo("Contas", TFieldType::Integer), "Contas por cliente");
    f->Required = true;
    // Higher than the 48 that Verifica allows for monthly accounts, because accounts of the same
    // emission and due date have no such limit.
    f->MaxValue = 1000;
    campo("DescontoAtéOVencimento", TFieldType::Boolean);
    for (const char *n : {"PercentualDeDesconto", "PercentualDeDesconto2"}) {
        f = campo(n, TFieldType::Float);
        f->DisplayFormat = u"#0.0000'%'"_s;
    }
    rotulado(tbParametros->FieldByName(u"PercentualDeDesconto"_s), "Desconto 1");
    rotulado(tbParametros->FieldByName(u"PercentualDeDesconto2"_s), "Desconto 2");
    rotulado(campo("Dias", TFieldType::Smallint), "Dias 1");
    rotulado(campo("Dias2", TFieldType::Smallint), "Dias 2");
    for (const char *n : {"PercentualDeMulta", "PercentualDeJuros"}) {
        f = campo(n, TFieldType::Currency);
        f->DisplayFormat = u"#0.00'%'"_s;
    }
    rotulado(tbParametros->FieldByName(u"PercentualDeMulta"_s), "Multa");
    rotulado(tbParametros->FieldByName(u"PercentualDeJuros"_s), "Juros");
    f = rotulado(campo("DiasParaMulta", TFieldType::Smallint), "Após");
    f->DisplayFormat = u"#0 'Dias'"_s;
    // Long enough for a whole list of codes, not just one.
    f = rotulado(campo("Cliente", TFieldType::String, 4096), "Cliente");
    // Everything typed for the customer passes here and ends in one of three ways: blank clears
    // code and name, a list is stored with commas, and anything else goes to the customer search,
    // which should yield one code.
    f->OnSetText = [this](TField *Sender, const QString &Text) {
        TField *nome = tbParametros->FieldByName(u"ClienteNome"_s);
        const QString t = Text.trimmed();
        if (t.isEmpty()) {
            Sender->Clear();
            nome->Clear();
        } else if (GerarContas::EhLista(t)) {
            const QString lista = GerarContas::NormalizaLista(t);
            GerarContas::CodigosDaLista(lista);   // a bad item is refused here, naming it
            // Stored only after the check above, so a bad list leaves the previous content in
            // place.
            Sender->SetAsString(lista);
            nome->SetAsString(GerarContas::DescricaoDaLista(lista));
        } else {
            QVariant r;
            FuncoesBusca::ClienteSetText(edCliente, Sender, t, false, {}, {}, {}, {}, r);
            // The search may answer with a single value or with a list; in a list the code is the
            // first element.
            const QVariant codigo = r.toList().isEmpty() ? r : r.toList().value(0);
            if (Funcoes::VarIsNullOrEmpty(codigo)) {
                // Nothing was found or chosen. Both fields are cleared, so that the name of an
                // earlier customer does not stay beside an empty code.
                Sender->Clear();
                nome->Clear();
                return;
            }
            Sender->SetAsString(Funcoes::VarAsString(codigo));
            FuncoesInfo::TInfoFavorecido info;
            FuncoesInfo::GetInfoCliente(Sender->AsString(), info);
            nome->SetAsString(info.Nome);
        }
    };
    campo("ClienteNome", TFieldType::String, 60);
    f = rotulado(campo("Situação", TFieldType::Integer), "Situação");
    f->Tag |= 1;
    campo("Unidade", TFieldType::Smallint);
    campo("Grupo", TFieldType::String, 10);
    f = campo("TipoDeCliente", TFieldType::Smallint);
    f->DisplayFormat = u"000"_s;
    campo("AgenteCobrador", TFieldType::Smallint);
    campo("SemDívidas", TFieldType::Boolean);
    campo("ContasNaMesmaEmissão", TFieldType::Boolean);
    campo("GerarConvênio", TFieldType::Boolean);
    campo("AceitarDescontos", TFieldType::Boolean);
    for (const char *n : {"DiaDoVencimento1", "DiaDoVencimento2"}) campo(n, TFieldType::Integer)->Tag |= 1;
    rotulado(campo("Parcela", TFieldType::Smallint), "Parcela");
    rotulado(campo("Parcelas", TFieldType::Smallint), "Parcelas")->MaxValue = 120;

    // Only histories of nature 1, the nature given to the launches and accounts created here.
    auto *qeHistoricos = ControlesLigados::Lista(this, "qeHistoricos",
                                 u"SELECT Código, Descrição FROM Históricos WHERE Natureza = 1 ORDER BY Código"_s);
    // Payment forms no longer active cannot be chosen for new accounts.
    auto *qeFormas = ControlesLigados::Lista(this, "qeFormas",
                             u"SELECT Código, Descrição FROM FormasDePagamento WHERE Ativo = "_s + DataBase::SrvTrue()
                                 + u" ORDER BY Descrição"_s);
    auto *qeUnidades = ControlesLigados::Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s);
    auto *qeGrupos = ControlesLigados::Lista(this, "qeGrupos", u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s);
    auto *qeTipos = ControlesLigados::Lista(this, "qeTiposDeCliente", u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s);
    auto *qeAgentes = ControlesLigados::Lista(this, "qeAgentes", u"SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"_s);
    // Kept so that FormShow can open them; here they are only defined.
    listas_ = {qeHistoricos, qeFormas, qeUnidades, qeGrupos, qeTipos, qeAgentes};

    QWidget *p = pnCampos;
    lcHistorico = ControlesLigados::Consulta(p, "lcHistorico", dsDados, u"Histórico"_s, qeHistoricos, u"Descrição"_s, {});
    lcFormaDePagamento = ControlesLigados::Consulta(p, "lcFormaDePagamento", dsDados, u"FormaDePagamento"_s, qeFormas, u"Descrição"_s, {});
    lcUnidade = ControlesLigados::Consulta(p, "lcUnidade", dsDados, u"Unidade"_s, qeUnidades, u"Nome"_s, u"(Todas)"_s);
    lcGrupo = ControlesLigados::Consulta(p, "lcGrupo", dsDados, u"Grupo"_s, qeGrupos, u"Descrição"_s, u"(Todos)"_s);
    lcTipoDeCliente = ControlesLigados::Consulta(p, "lcTipoDeCliente", dsDados, u"TipoDeCliente"_s, qeTipos, u"Descrição"_s, u"(Todos)"_s);
    lcAgenteCobrador = ControlesLigados::Consulta(p, "lcAgenteCobrador", dsDados, u"AgenteCobrador"_s, qeAgentes, u"Descrição"_s, u"(Todos)"_s);
    lcSituacao = ControlesLigados::Ligado<TDBLookupComboBox>(p, "lcSituacao", dsDados, u"Situação"_s);
    // The values are the ones SQLDosClientes tests: 1 for active, 0 for inactive.
    fmDBSimples::LigaLista(lcSituacao, dsDados, u"Situação"_s, fmDBSimples::ListaFixa(this, {{1, u"Ativos"_s}, {0, u"Inativos"_s}}));
    edDataDeEmissao = ControlesLigados::Ligado<TDBDateEdit>(p, "edDataDeEmissao", dsDados, u"DataDeEmissão"_s);
    edDataDeVencimento = ControlesLigados::Ligado<TDBDateEdit>(p, "edDataDeVencimento", dsDados, u"DataDeVencimento"_s);
    edDataLimite = ControlesLigados::Ligado<TDBDateEdit>(p, "edDataLimite", dsDados, u"DataLimite"_s);
    edValor = ControlesLigados::Ligado<TDBNumericEdit>(p, "edValor", dsDados, u"Valor"_s);
    // An empty value means that each account takes its amount from the contract or the database
    // function.
    edValor->setPlaceholderText(u"(Padrão)"_s);
    edPercentualDeDesconto = ControlesLigados::Ligado<TDBNumericEdit>(p, "edPercentualDeDesconto", dsDados, u"PercentualDeDesconto"_s);
    edPercentualDeDesconto2 = ControlesLigados::Ligado<TDBNumericEdit>(p, "edPercentualDeDesconto2", dsDados, u"PercentualDeDesconto2"_s);
    edPercentualDeMulta = ControlesLigados::Ligado<TDBNumericEdit>(p, "edPercentualDeMulta", dsDados, u"PercentualDeMulta"_s);
    edPercentualDeJuros = ControlesLigados::Ligado<TDBNumericEdit>(p, "edPercentualDeJuros", dsDados, u"PercentualDeJuros"_s);
    edContas = ControlesLigados::Ligado<TDBEdit>(p, "edContas", dsDados, u"Contas"_s);
    edDias = ControlesLigados::Ligado<TDBEdit>(p, "edDias", dsDados, u"Dias"_s);
    edDias2 = ControlesLigados::Ligado<TDBEdit>(p, "edDias2", dsDados, u"Dias2"_s);
    edDiasParaMulta = ControlesLigados::Ligado<TDBEdit>(p, "edDiasParaMulta", dsDados, u"DiasParaMulta"_s);
    edCliente = ControlesLigados::Ligado<TDBEdit>(p, "edCliente", dsDados, u"Cliente"_s);
    edClienteNome = ControlesLigados::Ligado<TDBEdit>(p, "edClienteNome", dsDados, u"ClienteNome"_s);
    // The name is set only by the handler of the Cliente field, so typing or tabbing into it would
    // serve no purpose.
    edClienteNome->setReadOnly(true);
    edClienteNome->setFocusPolicy(Qt::NoFocus);
    edParcela = ControlesLigados::Ligado<TDBEdit>(p, "edParcela", dsDados, u"Parcela"_s);
    edParcelas = ControlesLigados::Ligado<TDBEdit>(p, "edParcelas", dsDados, u"Parcelas"_s);
    const auto caixa = [&](const char *nome, const char *campoDaCaixa, const QString &texto) {
        auto *c = ControlesLigados::Ligado<TDBCheckBox>(p, nome, dsDados, QString::fromUtf8(campoDaCaixa));
        c->setText(texto);
        return c;
    };
    ckDescontoAteOVencimento = caixa("ckDescontoAteOVencimento", "DescontoAtéOVencimento", u"&Desconto por antecipação:"_s);
    ckSemDividas = caixa("ckSemDividas", "SemDívidas", u"Sem dívidas até:"_s);
    ckContasNaMesmaEmissao = caixa("ckContasNaMesmaEmissao", "ContasNaMesmaEmissão", u"Na mesma emissão e vencimento"_s);
    ckGerarConvenio = caixa("ckGerarConvenio", "GerarConvênio", u"&Convênio"_s);
    ckAceitarDescontos = caixa("ckAceitarDescontos", "AceitarDescontos", u"Aceitar &Descontos"_s);
    cbDiaDoVencimento1 = new TDBLookupComboBox(p);
    cbDiaDoVencimento1->setObjectName(u"cbDiaDoVencimento1"_s);
    cbDiaDoVencimento2 = new TDBLookupComboBox(p);
    cbDiaDoVencimento2->setObjectName(u"cbDiaDoVencimento2"_s);
    {
        QList<std::pair<QVariant, QString>> dias;
        for (int d = 1; d <= 31; ++d) dias.append({d, QString::number(d)});
        fmDBSimples::LigaLista(cbDiaDoVencimento2, dsDados, u"DiaDoVencimento2"_s, fmDBSimples::ListaFixa(this, dias));
        // Only the first day offers 0 for "no filter". The second is enabled by regras once the
        // first is chosen, and so needs no such entry.
        dias.prepend({0, u"(Não filtrar)"_s});
        fmDBSimples::LigaLista(cbDiaDoVencimento1, dsDados, u"DiaDoVencimento1"_s, fmDBSimples::ListaFixa(this, dias));
    }
    // This label and the next show the weekday of the two dates; regras fills them in.
    lbDiaDaEmissao = new QLabel(p);
    lbDiaDaEmissao->setObjectName(u"lbDiaDaEmissao"_s);
    lbDiaDoVencimento = new QLabel(p);
    lbDiaDoVencimento->setObjectName(u"lbDiaDoVencimento"_s);
    for (QLabel *l : {lbDiaDaEmissao, lbDiaDoVencimento}) l->setStyleSheet(u"color: red"_s);

    const auto rotulo = [p](const QString &texto, QWidget *w) {
        auto *l = new QLabel(texto, p);
        // In Qt the letter marked with & in a label moves the focus only if the label has a buddy.
        l->setBuddy(w);
        return l;
    };
    const auto linha = [](std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws) h->addWidget(w);
        // The stretch takes up the spare width, so the fields keep their size and stay at the
        // left.
        h->addStretch();
        return h;
    };
    pcParametros = new QTabWidget(p);
    pcParametros->setObjectName(u"pcParametros"_s);
    auto *geral = new QWidget;
    auto *lg = new QFormLayout(geral);
    lg->addRow(rotulo(u"&Histórico:"_s, lcHistorico), lcHistorico);
    lg->addRow(rotulo(u"&Emissão:"_s, edDataDeEmissao), linha({edDataDeEmissao, lbDiaDaEmissao}));
    lg->addRow(rotulo(u"&Vencimento:"_s, edDataDeVencimento), linha({edDataDeVencimento, lbDiaDoVencimento}));
    lg->addRow(rotulo(u"Va&lor:"_s, edValor), edValor);
    lg->addRow(rotulo(u"&Contas por cliente:"_s, edContas), linha({edContas, ckContasNaMesmaEmissao}));
    lg->addRow(rotulo(u"Pa&rcela:"_s, edParcela), linha({edParcela, rotulo(u"de:"_s, edParcelas), edParcelas}));
    lg->addRow(ckDescontoAteOVencimento);
    lg->addRow(rotulo(u"Desconto 1:"_s, edPercentualDeDesconto),
               linha({edPercentualDeDesconto, rotulo(u"D&ias 1:"_s, edDias), edDias}));
    lg->addRow(rotulo(u"Desconto 2:"_s, edPercentualDeDesconto2),
               linha({edPercentualDeDesconto2, rotulo(u"D&ias 2:"_s, edDias2), edDias2}));
    lg->addRow(rotulo(u"&Multa:"_s, edPercentualDeMulta),
               linha({edPercentualDeMulta, rotulo(u"A&pós:"_s, edDiasParaMulta), edDiasParaMulta}));
    lg->addRow(rotulo(u"&Juros:"_s, edPercentualDeJuros), edPercentualDeJuros);
    pcParametros->addTab(geral, u"Geral"_s);
    auto *filtro = new QWidget;
    auto *lf = new QFormLayout(filtro);
    lf->addRow(rotulo(u"&Cliente:"_s, edCliente), linha({edCliente, edClienteNome}));
    lf->addRow(rotulo(u"&Situação:"_s, lcSituacao), lcSituacao);
    lf->addRow(rotulo(u"&Unidade:"_s, lcUnidade), lcUnidade);
    lf->addRow(rotulo(u"&Grupo:"_s, lcGrupo), lcGrupo);
    lf->addRow(rotulo(u"&Tipo de cliente:"_s, lcTipoDeCliente), lcTipoDeCliente);
    lf->addRow(rotulo(u"&Agente cobrador:"_s, lcAgenteCobrador), lcAgenteCobrador);
    lf->addRow(ckSemDividas, edDataLimite);
    lf->addRow(rotulo(u"Dia &vencimento de:"_s, cbDiaDoVencimento1),
               linha({cbDiaDoVencimento1, rotulo(u"até:"_s, cbDiaDoVencimento2), cbDiaDoVencimento2}));
    pcParametros->addTab(filtro, u"Filtro"_s);
    auto *mais = new QWidget;
    auto *lm = new QFormLayout(mais);
    lm->addRow(rotulo(u"&Forma de pgto:"_s, lcFormaDePagamento), lcFormaDePagamento);
    lm->addRow(ckGerarConvenio);
    lm->addRow(ckAceitarDescontos);
    pcParametros->addTab(mais, u"Mais opções"_s);
    // Qt does not replace the layout of a widget that already has one, so the inherited one has to
    // go before the tabs can be laid out.
    delete pnCampos->layout();
    auto *lp = new QVBoxLayout(pnCampos);
    lp->addWidget(pcParametros);


    // The handler already in place is captured and still called first; replacing it outright would
    // cut off whatever the base window does on a change.
    dsDados->OnDataChange = [this, framework = dsDados->OnDataChange](TDataSource *s, TField *fld) {
        if (framework) framework(s, fld);
        regras(fld);
    };
}

// The handler holds a pointer to this object and uses its widgets. It is taken off first, so that
// a data change during the rest of the destruction cannot reach regras.
T_dlGerarContas::~T_dlGerarContas() { dsDados->OnDataChange = {}; }

// The lists are opened and the combo boxes refreshed from them before the base class shows the
// window. The rules then run once without a changed field, so the controls start out matching the
// loaded parameters.
void T_dlGerarContas::FormShow()
{
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *l : {lcHistorico, lcFormaDePagamento, lcUnidade, lcGrupo, lcTipoDeCliente, lcAgenteCobrador})
        l->RefreshList();
    T_dt::FormShow();
    regras(nullptr);
}

// Fills a new parameter record from what lembra stored after the last run and, where nothing was
// stored, from defaults. The formats read here must stay those that lembra writes.
void T_dlGerarContas::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_dt::tbParametrosNewRecord(DataSet);
    const auto fld = [DataSet](const char *n) { return DataSet->FieldByName(QString::fromUtf8(n)); };
    double multa = 0, juros = 0, d1 = 0, d2 = 0;
    qint16 diasMulta = 0, dias1 = 0, dias2 = 0;
    // Supplies the default fine, interest and discount terms, used below where no value was
    // remembered.
    FuncoesFinanceiras::EncargosFinanceiros(1, u"0"_s, {}, multa, diasMulta, juros, d1, dias1, d2, dias2);
    // An empty text means nothing remembered, and the default is used. Since lembra writes an
    // empty text for a null field, a field left blank comes back with its default. A result of
    // zero is not set, so the field stays null and looks empty.
    const auto numero = [&](const char *n, double padrao) {
        const QString v = ReadFormConfig(QString::fromUtf8(n), QString());
        const double x = v.isEmpty() ? padrao : v.toDouble();
        if (x != 0) fld(n)->SetAsFloat(x);
    };
    numero("Parcela", 0);
    numero("Parcelas", 0);
    numero("PercentualDeDesconto", d1);
    numero("Dias", dias1);
    numero("PercentualDeDesconto2", d2);
    numero("Dias2", dias2);
    numero("PercentualDeMulta", multa);
    numero("DiasParaMulta", diasMulta);
    numero("PercentualDeJuros", juros);
    numero("Contas", 1);
    numero("FormaDePagamento", FuncoesGerais::EspecieToFormaDePagamento(4, true));
    numero("Situação", 1);
    fld("AceitarDescontos")->SetAsBoolean(ReadFormConfig(u"AceitarDescontos"_s, true));
    for (const char *n : {"Histórico", "Grupo"}) {
        const QString v = ReadFormConfig(QString::fromUtf8(n), QString());
        if (!v.isEmpty()) fld(n)->SetAsString(v);
    }
    for (const char *n : {"DataDeEmissão", "DataDeVencimento"}) {
        // Dates are stored in ISO form, independent of the display format; a missing or unreadable
        // one gives an invalid date and the field is left alone.
        const QDate d = QDate::fromString(ReadFormConfig(QString::fromUtf8(n), QString()), Qt::ISODate);
        if (d.isValid()) fld(n)->SetAsDateTime(TDateTime::fromDate(d));
    }
    for (const char *n : {"Valor", "Unidade", "TipoDeCliente", "AgenteCobrador", "DiaDoVencimento2", "DiaDoVencimento1"})
        numero(n, 0);
    for (const char *n : {"GerarConvênio", "SemDívidas", "DescontoAtéOVencimento"})
        fld(n)->SetAsBoolean(ReadFormConfig(QString::fromUtf8(n), false));
    // The customer register's record open with a customer lends its code.
    if (GanchosDeCobranca::CodigoDoClienteAberto && fld("Cliente")->IsNull()) {
        const QVariant codigo = GanchosDeCobranca::CodigoDoClienteAberto();
        // SetText and not SetAsString, so that the field's handler runs and fills in the
        // customer's name as well.
        if (!Funcoes::VarIsNullOrEmpty(codigo)) fld("Cliente")->SetText(u"/"_s + Funcoes::VarAsString(codigo));
    }
}

// Rewrites the clipboard itself, so the user's next paste brings commas instead of line breaks.
// Text of a single line is left untouched.
void T_dlGerarContas::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    if (Sender == edCliente) {
        // A column of codes copied from a spreadsheet arrives as one list.
        QClipboard *c = QGuiApplication::clipboard();
        const QString t = c ? c->text() : QString();
        if (!t.isEmpty() && (t.contains(u'\n') || t.contains(u'\r'))) {
            // A copied column usually ends in a line break. Trimmed first, "12\r\n15\r\n" becomes
            // "12,15" without a comma at the end that would count as another customer.
            QString lista = t.trimmed();
            lista.replace(u"\r\n"_s, u","_s);
            lista.replace(u'\n', u',');
            lista.replace(u'\r', u',');
            c->setText(lista);
        }
    }
}

// Derives from the current values which controls are enabled and which fields are required. Field
// is the one that changed, or null when the rules are applied as a whole. Apart from one case they
// depend on the values alone, so they can be run again at any time.
void T_dlGerarContas::regras(TField *Field)
{
    // Setting or clearing a field below raises the data change event that calls this method, so
    // the flag stops it from entering itself.
    if (aplicando_ || !tbParametros->Active()) return;
    aplicando_ = true;
    const auto fld = [this](const char *n) { return tbParametros->FieldByName(QString::fromUtf8(n)); };
    const QString nome = Field ? Field->FieldName() : QString();
    const bool comCliente = !fld("Cliente")->AsString().trimmed().isEmpty();
    ckContasNaMesmaEmissao->setEnabled(comCliente);
    // Accounts of the same emission are offered only for given customers. The mark is removed
    // along with the customer, as it would otherwise still lift the limit of 48.
    if (!comCliente && fld("ContasNaMesmaEmissão")->AsBoolean()) fld("ContasNaMesmaEmissão")->SetAsBoolean(false);
    // The filters are disabled but keep their values, so they return when the customer is cleared;
    // Parametros is what leaves them out of the run.
    for (QWidget *w : std::initializer_list<QWidget *>{lcAgenteCobrador, lcGrupo, lcTipoDeCliente, lcSituacao, ckSemDividas})
        w->setEnabled(!comCliente);
    // With a single unit there is nothing to choose.
    lcUnidade->setEnabled(!comCliente && FuncoesGerais::NumeroDeUnidades() > 1);
    fld("Situação")->Required = !comCliente;
    const bool comParcela = fld("Parcela")->AsInteger() > 0;
    edParcelas->setEnabled(comParcela);
    fld("Parcelas")->Required = comParcela;
    const bool antecipacao = fld("DescontoAtéOVencimento")->AsBoolean();
    for (QWidget *w : std::initializer_list<QWidget *>{edPercentualDeDesconto, edDias, edPercentualDeDesconto2, edDias2})
        w->setEnabled(antecipacao);
    fld("PercentualDeDesconto")->Required = antecipacao;
    // Only when the box itself was just switched off. Verifica compares the two periods even then,
    // so a leftover second one could block the run from a disabled control.
    if (!antecipacao && Field && nome == u"DescontoAtéOVencimento")
        for (const char *n : {"Dias2", "PercentualDeDesconto2"}) fld(n)->Clear();
    const bool semDividas = fld("SemDívidas")->AsBoolean() && !comCliente;
    edDataLimite->setEnabled(semDividas);
    fld("DataLimite")->Required = semDividas;
    const bool dia = fld("DiaDoVencimento1")->AsInteger() > 0;
    cbDiaDoVencimento2->setEnabled(dia);
    fld("DiaDoVencimento2")->Required = dia;
    // The locale is fixed, so the short weekday is in Portuguese whatever the system's language.
    const auto semana = [](TField *f) {
        return f->IsNull() ? QString() : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(f->AsDateTime().date(), u"ddd"_s);
    };
    lbDiaDaEmissao->setText(semana(fld("DataDeEmissão")));
    lbDiaDoVencimento->setText(semana(fld("DataDeVencimento")));
    aplicando_ = false;
}

// Takes a copy of the record for the functions of GerarContas, which therefore never touch the
// dialog's fields.
GerarContas::TParametros T_dlGerarContas::Parametros() const
{
    const auto fld = [this](const char *n) { return tbParametros->FieldByName(QString::fromUtf8(n)); };
    GerarContas::TParametros p;
    p.Historico = fld("Histórico")->AsString();
    p.FormaDePagamento = qint16(fld("FormaDePagamento")->AsInteger());
    p.DataDeEmissao = fld("DataDeEmissão")->AsDateTime();
    p.DataDeVencimento = fld("DataDeVencimento")->AsDateTime();
    p.Valor = fld("Valor")->AsCurrency();
    p.Contas = fld("Contas")->AsInteger();
    p.DescontoAteOVencimento = fld("DescontoAtéOVencimento")->AsBoolean();
    p.PercentualDeDesconto = fld("PercentualDeDesconto")->AsFloat();
    p.PercentualDeDesconto2 = fld("PercentualDeDesconto2")->AsFloat();
    p.Dias = qint16(fld("Dias")->AsInteger());
    p.Dias2 = qint16(fld("Dias2")->AsInteger());
    p.PercentualDeMulta = fld("PercentualDeMulta")->AsFloat();
    p.DiasParaMulta = qint16(fld("DiasParaMulta")->AsInteger());
    p.PercentualDeJuros = fld("PercentualDeJuros")->AsFloat();
    p.Cliente = fld("Cliente")->AsString();
    // Zero is a real choice here, the inactive customers, so an empty field has to become -1 for
    // "no filter".
    p.Situacao = fld("Situação")->IsNull() ? -1 : fld("Situação")->AsInteger();
    p.Unidade = qint16(fld("Unidade")->AsInteger());
    p.Grupo = fld("Grupo")->AsString();
    p.TipoDeCliente = qint16(fld("TipoDeCliente")->AsInteger());
    p.AgenteCobrador = qint16(fld("AgenteCobrador")->AsInteger());
    p.SemDividas = fld("SemDívidas")->AsBoolean();
    p.DataLimite = fld("DataLimite")->AsDateTime();
    p.ContasNaMesmaEmissao = fld("ContasNaMesmaEmissão")->AsBoolean();
    p.GerarConvenio = fld("GerarConvênio")->AsBoolean();
    p.AceitarDescontos = fld("AceitarDescontos")->AsBoolean();
    p.DiaDoVencimento1 = fld("DiaDoVencimento1")->AsInteger();
    p.DiaDoVencimento2 = fld("DiaDoVencimento2")->AsInteger();
    p.Parcela = fld("Parcela")->AsInteger();
    p.Parcelas = fld("Parcelas")->AsInteger();
    if (!p.Cliente.trimmed().isEmpty()) {
        // a customer given: the filters do not apply
        p.Situacao = -1;
        // Zero means "not filtered" in SQLDosClientes. The range of due days is kept, because it
        // selects among a customer's contracts.
        p.Unidade = p.TipoDeCliente = p.AgenteCobrador = 0;
        p.Grupo.clear();
        p.SemDividas = false;
    }
    return p;
}

// Stores the parameters as text for tbParametrosNewRecord to read back. The filters are stored
// only if semCliente is true.
void T_dlGerarContas::lembra(bool semCliente)
{
    for (const char *n : Lembrados) {
        TField *f = tbParametros->FieldByName(QString::fromUtf8(n));
        QString v;
        // The form follows the field's type: ISO for dates, 1 or 0 for booleans, and up to 15
        // significant digits for numbers, since the usual six would turn 1234567.89 into
        // 1.23457e+06. Null dates and numbers become an empty text.
        if (f->DataType() == TFieldType::DateTime) v = f->IsNull() ? QString() : f->AsDateTime().date().toString(Qt::ISODate);
        else if (f->DataType() == TFieldType::Boolean) v = f->AsBoolean() ? u"1"_s : u"0"_s;
        else if (f->DataType() == TFieldType::String) v = f->AsString();
        else v = f->IsNull() ? QString() : QString::number(f->AsFloat(), 'g', 15);
        WriteFormConfig(QString::fromUtf8(n), v, true);
    }
    if (!semCliente) return;
    for (const char *n : LembradosSemCliente) {
        TField *f = tbParametros->FieldByName(QString::fromUtf8(n));
        QString v;
        if (f->DataType() == TFieldType::Boolean) v = f->AsBoolean() ? u"1"_s : u"0"_s;
        else if (f->DataType() == TFieldType::String) v = f->AsString();
        else v = f->IsNull() ? QString() : QString::number(f->AsInteger());
        WriteFormConfig(QString::fromUtf8(n), v, true);
    }
}

// Carries out the run as part of posting the record. The base class checks first, then come the
// user's right, the rules, the remembering and the run itself. An exception at any step ends the
// sequence there.
void T_dlGerarContas::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    if (FuncoesSeguranca::MyFormAccess(u"T_dlGerarContas"_s) == 0)
        Funcoes::MyExcept_Sorry(u"usuário não habilitado para gerar contas."_s);
    const GerarContas::TParametros p = Parametros();
    QString foco;
    try {
        GerarContas::Verifica(p, &foco);
    } catch (...) {
        // The names are those Verifica puts in Foco. With none of them the focus stays where it
        // is, and the message is raised again all the same.
        if (foco == u"DataDeEmissão") edDataDeEmissao->setFocus();
        else if (foco == u"Parcela") edParcela->setFocus();
        else if (foco == u"Histórico") lcHistorico->setFocus();
        else if (foco == u"Contas") edContas->setFocus();
        else if (foco == u"Dias") edDias->setFocus();
        throw;
    }
    // Before the run, so that the parameters are kept even if the user then declines the batch or
    // it fails.
    lembra(p.Cliente.trimmed().isEmpty());
    executa(p);
}

// Leads the run from the batch to the slips. Nothing is written until the user confirms, and the
// slips are made only from the codes in ContasCriadas, so a declined batch passes through the rest
// without printing.
void T_dlGerarContas::executa(const GerarContas::TParametros &P)
{
    // A second run from the same window must not print the accounts of the first again.
    ContasCriadas.clear();
    GerarContas::TLote lote;
    try {
        lote = GerarContas::Prepara(P, [this](int k, int n, int r, int rs, const QString &nome) {
            return fmProgresso::Progresso(this, k, n, u"Criando um lote de inclusão..."_s, r, rs, u"Cliente "_s + nome);
        });
        // The progress is ended on both ways out, with or without an exception, and before any
        // message is shown.
        fmProgresso::Progresso();
    } catch (...) {
        fmProgresso::Progresso();
        throw;
    }
    if (lote.Registros.isEmpty()) {
        Funcoes::Alerta(GerarContas::SemContas());
        return;
    }
    if (Funcoes::Confirma(GerarContas::Resumo(lote))) {
        try {
            // Stopping here keeps the pairs already written, and ContasCriadas lists just those,
            // so their slips can still be printed.
            GerarContas::Grava(
                lote,
                [this](int i, int n) {
                    return fmProgresso::Progresso(this, i, n, u"Incluíndo efetivamente os registros..."_s);
                },
                &ContasCriadas);
            fmProgresso::Progresso();
        } catch (...) {
            fmProgresso::Progresso();
            throw;
        }
    }
    qint32 agente = P.AgenteCobrador;
    // A run by filter brings its own agent. For one customer the agent is read from the register;
    // for a list none is looked up, since its customers may have different agents.
    if (agente == 0 && !P.Cliente.trimmed().isEmpty() && !GerarContas::EhLista(P.Cliente)) {
        const TSqlRows r = TConnection::Default()->Select(u"SELECT AgenteCobrador FROM Clientes WHERE Código = :C"_s,
                                                          {GerarContas::CodigosDaLista(P.Cliente).value(0)});
        if (!r.rows.isEmpty()) agente = Funcoes::VarAsInteger(r.rows.at(0).value(0));
    }
    // No slips without an agent or without new accounts, nor for more than 1001 accounts in one
    // run.
    if (agente > 0 && !ContasCriadas.isEmpty() && ContasCriadas.size() <= 1001) {
        // If AbreCobranca is set it takes the place of the usual printing and receives the same
        // agent and codes.
        if (GerarContas::AbreCobranca) GerarContas::AbreCobranca(agente, ContasCriadas);
        else fmDLCobrancaEnvio2::ImprimeBoletos3(agente, ContasCriadas);
    }
    // The customer register open shows its second page, where the new accounts are.
    if (GanchosDeCobranca::PaginaDoClienteAberto) {
        // The accounts are already committed at this point, so an error in the customer's window
        // is dropped and does not make the finished run look failed.
        try {
            GanchosDeCobranca::PaginaDoClienteAberto(1);
        } catch (...) {
        }
    }
}
