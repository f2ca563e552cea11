/*
 * Turns open accounts into collection slips, numbers and records them, and hands them to output
 * routines. EnvieCobranca drives it: PreparaCobranca checks the agent and fixes the numbering
 * ranges, Seleciona reads the accounts, and neighbouring rows with the same key are merged into
 * one slip. Instrucoes then writes the slip's text, Numera gives its number and Grava stores it,
 * in that order. The output routines are shared state held by Saidas and are called after the
 * whole batch is recorded. VerificaRetorno and Boleto_ConfirmaImpressao work later on finished
 * slips, checking them against the database and marking their accounts as printed.
 */
#include "collections/UNCobranca.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>

namespace UNCobranca {

namespace {

// Gives 10 to the power k in whole numbers, so the slip codes lose no digits to floating point;
// zero or a negative k gives 1.
qint64 Pot10(int k)
{
    qint64 p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

// Pads with zeros on the left and keeps the rightmost digits, so a longer value loses its leading
// ones: Zeros(3, 26) is "026" and Zeros(3, 1234) is "234".
QString Zeros(int largura, qint64 valor) { return QString::number(valor).rightJustified(largura, u'0').right(largura); }

// Money brought to cents once, by the shared rounding setting: what is printed and what the
// bar code carries are then the same amount.
Currency Centavos(Currency v) { return Funcoes::Rounded(Funcoes::Arredondar2(), 2, v); }

QString Dinheiro(Currency v) { return Funcoes::MyFormatFloat(false, 2, v).trimmed(); }

QString DiaMesAno(TDateTime d) { return d.date().toString(u"dd/MM/yyyy"); }

// The slips are recorded (and maybe printed) by then: a warning, not a failure.
void Indisponivel() { Funcoes::Alerta(u8("Desculpe, os arquivos de remessa não estão disponíveis nesta instalação.")); }

// One selected account row.
struct TLinha {
    // Status holds just the two bits kept by the mask 12288 (4096 and 8192), not the account's
    // whole status.
    qint32 Conta = 0, Lancamento = 0, Status = 0;
    // Percentages are in units of one per cent (2 means 2%). The interest is a monthly rate, which
    // Instrucoes divides by 30 for the daily amount.
    double PercentualDeMulta = 0, PercentualDeJuros = 0, PercentualDeDesconto = 0, PercentualDeDesconto2 = 0;
    int DiasParaMulta = 0, DiasParaDesconto = 0, DiasParaDesconto2 = 0;
    TDateTime DataDeVencimento, DataDeEmissao;
    Currency ValorDaConta, Descontos;
    QString Historico, Memorando, Cliente, ClienteNome, Grupo, Endereco, Complemento, Bairro, Cidade, UF, CEP,
        RazaoSocial;
    qint32 Numero = 0, Parcela = 0, Parcelas = 0;
    qint16 Unidade = 0;
    // Zero means not informed. A double holds whole numbers exactly up to about 9 quadrillion, so
    // the 14 digits of a CNPJ fit without loss.
    double CNPJ = 0, CPF = 0;

    // What two accounts must share to go on one slip: payer, discount bits, due date and the
    // launch's charges. NovoBoleto takes these from the first row alone, so a new term that
    // affects the slip's charges belongs here too, or merged accounts would silently get the first
    // one's terms.
    QVariantList Chave() const
    {
        return {Cliente, Status, DataDeVencimento.value(), PercentualDeJuros, PercentualDeMulta, DiasParaMulta,
                PercentualDeDesconto, DiasParaDesconto, PercentualDeDesconto2, DiasParaDesconto2};
    }
};

// Compares the keys position by position; both come from Chave and so have the same length and
// order.
bool MesmaChave(const TLinha &a, const TLinha &b)
{
    const QVariantList x = a.Chave(), y = b.Chave();
    for (int i = 0; i < x.size(); ++i)
        if (!Funcoes::CompareVar(x[i], y[i])) return false;
    return true;
}

// Builds the selection and fills params in the order in which the names first appear in the text,
// so a new condition must append its value at the same point as its text. A list of accounts
// replaces the dialog's filters, but the conditions after that branch (unpaid, positive, Natureza
// +1, payment form, not yet printed) still apply.
QString SelecaoSQL(const QList<qint32> &Contas, qint32 Agente, const TParametrosDeEnvio &O, QVariantList &params)
{
    QStringList s;
    // The mask 12288 keeps bits 4096 and 8192 of the status. Other bits, such as the printed mark
    // 1024, would otherwise enter the grouping key and split accounts that belong on one slip.
    s << u8("SELECT DISTINCT C.Código AS Conta, C.Lançamento, C.Status ") + DataBase::SrvBwAnd() + u8(" 12288 AS Status, "
                                                                                                    "L.PercentualDeMulta, "
                                                                                                    "L.DiasParaMulta, "
                                                                                                    "L.PercentualDeJuros, "
                                                                                                    "L.PercentualDeDesconto, "
                                                                                                    "L.DiasParaDesconto, "
                                                                                                    "L.PercentualDeDesconto2, "
                                                                                                    "L.DiasParaDesconto2, "
                                                                                                    "C.DataDeVencimento, "
                                                                                                    "C.ValorDaConta, "
                                                                                                    "L.DataDeEmissão, L.Histórico, "
                                                                                                    "L.Memorando, C.Acréscimos, "
                                                                                                    "C.Descontos, C.Parcela, "
                                                                                                    "C.Parcelas, L.Cliente, "
                                                                                                    "Cl.Nome AS ClienteNome, "
                                                                                                    "L.Unidade, Cl.Grupo, Cl.CEP, "
                                                                                                    "Cl.Endereço, Cl.Número, "
                                                                                                    "Cl.Complemento, Cl.Bairro, "
                                                                                                    "Cl.Cidade, Cl.UF, Cl.CNPJ, "
                                                                                                    "Cl.RazãoSocial, Cl.CPF, "
                                                                                                    "0 AS Convênio ");
    // The left join keeps accounts whose launch has no customer row. Filters on Cl columns still
    // drop them, because a comparison with NULL is not true.
    s << u8("FROM (Contas C JOIN Lançamentos L ON C.Lançamento = L.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código");
    QString w = u8("WHERE ");
    if (!Contas.isEmpty()) {
        QStringList codigos;
        for (qint32 c : Contas) codigos << QString::number(c);
        w += codigos.size() == 1 ? u8("(C.Código = ") + codigos[0] + u8(") AND ")
                                 : u8("(C.Código IN (") + codigos.join(u',') + u8(")) AND ");
    } else {
        // Every value from the dialog is bound, never pasted into the statement.
        const auto intervalo = [&](const char *coluna, const TIntervalo &i, const char *nome) {
            if (!i.Ativo()) return;
            w += u8("(%1 BETWEEN :%2De AND :%2Ate) AND ").arg(u8(coluna), u8(nome));
            // The range covers whole days: the start falls to midnight and the end goes to half a
            // second before the next midnight. An end of 10 March thus still takes a row stamped
            // 10 March 18:00.
            params << QVariant::fromValue(TDateTime(std::floor(i.De.value())))
                   << QVariant::fromValue(TDateTime(std::floor(i.Ate.value()) + 86399.5 / 86400.0));
        };
        intervalo("C.DataDaInclusão", O.Inclusao, "Inclusao");
        intervalo("L.DataDeEmissão", O.Emissao, "Emissao");
        intervalo("C.DataDeVencimento", O.Vencimento, "Vencimento");
        intervalo("Cl.DataDaInclusão", O.Cadastro, "Cadastro");
        // One amount other than zero is enough to turn the filter on, and both ends are then
        // bound: 0 and 500 selects values up to 500.
        if (!O.ValorInicial.isZero() || !O.ValorFinal.isZero()) {
            w += u8("(C.ValorDaConta BETWEEN :ValorInicial AND :ValorFinal) AND ");
            params << O.ValorInicial.toDouble() << O.ValorFinal.toDouble();
        }
        if (!O.Cliente.isEmpty()) {
            w += u8("(L.Cliente = :Cliente) AND ");
            params << O.Cliente;
        }
        if (!O.Historico.isEmpty()) w += FuncoesGerais::FiltraHistorico(u8("L.Histórico"), O.Historico) + u8(" AND ");
        // This tests the customer's unit, while the unit printed on the slip comes from the launch
        // (L.Unidade); the two may differ.
        if (O.Unidade > 0) {
            w += u8("(Cl.Unidade = :Unidade) AND ");
            params << O.Unidade;
        }
        if (!O.Grupo.isEmpty()) w += FuncoesGerais::FiltraGrupo(u8("Cl.Grupo"), O.Grupo) + u8(" AND ");
        if (O.SomenteVinculados) {
            w += u8("(Cl.AgenteCobrador = :Agente) AND ");
            params << Agente;
        }
        if (O.FiltrarSituacao) {
            w += u8("(Cl.Ativo = :Situacao) AND ");
            params << O.Situacao;
        }
    }
    // These conditions hold for both ways of selecting, so an account named explicitly is still
    // left out once it has a payment date.
    w += u8("(C.DataDePagamento IS NULL) AND (C.ValorDaConta > 0) AND (C.Natureza = +1) AND ");
    if (O.SomenteNaoImpressos)
        w += u8("(NOT ((C.Status ") + DataBase::SrvBwAnd() + u8(" 1024) = 1024)) AND ");
    const TSqlRows formas =
        TConnection::Default()->Select(u8("SELECT Código FROM FormasDePagamento WHERE Espécie = 4 ORDER BY Código"));
    QStringList f;
    for (const auto &r : formas.rows) f << QString::number(Funcoes::VarAsInteger(r.at(0)));
    // An empty IN list is not valid SQL; the code -1 keeps the statement well formed when no
    // payment form has Espécie 4.
    if (f.isEmpty()) f << u8("-1");
    w += f.size() == 1 ? u8("(C.FormaDePagamento = ") + f[0] + u8(")")
                       : u8("(C.FormaDePagamento IN (") + f.join(u',') + u8("))");
    s << w;
    return s.join(u'\n');
}

// Runs the selection and copies the rows into TLinha. Columns are found by name once, before the
// loop, so the order of the SELECT may change but its names and aliases must match the ones asked
// for here.
QList<TLinha> Seleciona(const QList<qint32> &Contas, qint32 Agente, const TParametrosDeEnvio &O)
{
    QVariantList params;
    const QString sql = SelecaoSQL(Contas, Agente, O, params);
    const TSqlRows r = TConnection::Default()->Select(sql, params);
    const auto c = [&r](const char *nome) { return r.indexOf(u8(nome)); };
    const int cConta = c("Conta"), cLanc = c("Lançamento"), cSta = c("Status"), cPM = c("PercentualDeMulta"),
              cDM = c("DiasParaMulta"), cPJ = c("PercentualDeJuros"), cPD = c("PercentualDeDesconto"),
              cDD = c("DiasParaDesconto"), cPD2 = c("PercentualDeDesconto2"), cDD2 = c("DiasParaDesconto2"),
              cVen = c("DataDeVencimento"), cVal = c("ValorDaConta"), cEmi = c("DataDeEmissão"), cHis = c("Histórico"),
              cMem = c("Memorando"), cDes = c("Descontos"), cP = c("Parcela"), cPs = c("Parcelas"), cCli = c("Cliente"),
              cNome = c("ClienteNome"), cUni = c("Unidade"), cGru = c("Grupo"), cCEP = c("CEP"), cEnd = c("Endereço"),
              cNum = c("Número"), cCom = c("Complemento"), cBai = c("Bairro"), cCid = c("Cidade"), cUF = c("UF"),
              cCNPJ = c("CNPJ"), cRaz = c("RazãoSocial"), cCPF = c("CPF");
    using namespace Funcoes;
    QList<TLinha> linhas;
    linhas.reserve(r.rows.size());
    for (const QVector<QVariant> &l : r.rows) {
        TLinha x;
        x.Conta = VarAsInteger(l.at(cConta));
        x.Lancamento = VarAsInteger(l.at(cLanc));
        x.Status = VarAsInteger(l.at(cSta));
        x.PercentualDeMulta = VarAsFloat(l.at(cPM));
        x.DiasParaMulta = VarAsInteger(l.at(cDM));
        x.PercentualDeJuros = VarAsFloat(l.at(cPJ));
        x.PercentualDeDesconto = VarAsFloat(l.at(cPD));
        x.DiasParaDesconto = VarAsInteger(l.at(cDD));
        x.PercentualDeDesconto2 = VarAsFloat(l.at(cPD2));
        x.DiasParaDesconto2 = VarAsInteger(l.at(cDD2));
        // The time of day is dropped because the due date is part of the grouping key: two
        // accounts due on the same day at different hours must still share a slip.
        x.DataDeVencimento = VarAsDateTime(l.at(cVen)).datePart();
        x.ValorDaConta = VarAsCurrency(l.at(cVal));
        x.DataDeEmissao = VarAsDateTime(l.at(cEmi));
        x.Historico = VarAsString(l.at(cHis));
        x.Memorando = VarAsString(l.at(cMem)).trimmed();
        x.Descontos = VarAsCurrency(l.at(cDes));
        x.Parcela = VarAsInteger(l.at(cP));
        x.Parcelas = VarAsInteger(l.at(cPs));
        x.Cliente = VarAsString(l.at(cCli));
        x.ClienteNome = VarAsString(l.at(cNome));
        x.Unidade = qint16(VarAsInteger(l.at(cUni)));
        x.Grupo = VarAsString(l.at(cGru));
        x.CEP = VarAsString(l.at(cCEP));
        x.Endereco = VarAsString(l.at(cEnd));
        x.Numero = VarAsInteger(l.at(cNum));
        x.Complemento = VarAsString(l.at(cCom));
        x.Bairro = VarAsString(l.at(cBai));
        x.Cidade = VarAsString(l.at(cCid));
        x.UF = VarAsString(l.at(cUF));
        x.CNPJ = VarAsFloat(l.at(cCNPJ));
        x.RazaoSocial = VarAsString(l.at(cRaz));
        x.CPF = VarAsFloat(l.at(cCPF));
        linhas << x;
    }
    // Customer name, due date, history, emission: the slips of one customer come together.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinha &a, const TLinha &b) {
        if (a.ClienteNome != b.ClienteNome) return a.ClienteNome < b.ClienteNome;
        if (a.DataDeVencimento.value() != b.DataDeVencimento.value())
            return a.DataDeVencimento.value() < b.DataDeVencimento.value();
        if (a.Historico != b.Historico) return a.Historico < b.Historico;
        if (a.DataDeEmissao.value() != b.DataDeEmissao.value()) return a.DataDeEmissao.value() < b.DataDeEmissao.value();
        // The account code settles the last ties, so the same selection gives the same order, and
        // the same grouping, on each run.
        return a.Conta < b.Conta;
    });
    return linhas;
}

// Adds a piece of text after a semicolon unless the text already contains it. The test is for a
// substring, so "Curso" is not added to "Curso de verão". This keeps merged accounts with equal
// memos from repeating them.
void Acrescenta(QString &referente, const QString &parte)
{
    if (parte.isEmpty() || referente.contains(parte)) return;
    if (!referente.isEmpty()) referente += u';';
    referente += parte;
}

// The payer, the agent's identification and the launch's charges of the slip's first row.
TInfoBoleto NovoBoleto(const TLinha &x, const TInfoCobranca &I)
{
    TInfoBoleto b;
    b.Sacado = x.ClienteNome.left(100);
    b.Endereco = x.Endereco.left(30);
    b.Numero = x.Numero;
    b.Complemento = x.Complemento.left(20);
    b.Bairro = x.Bairro.left(30);
    b.Cidade = x.Cidade.left(30);
    b.UF = x.UF.left(2);
    // Keeps the digits alone: "01310-100" becomes 01310100 and is stored as 1310100, so the
    // leading zero has to be put back when printing. Nine digits at most still fit an int, and an
    // empty text gives 0.
    QString cep;
    for (QChar ch : x.CEP)
        if (ch.isDigit()) cep += ch;
    b.CEP = cep.left(9).toInt();
    b.CNPJ = x.CNPJ;
    // The payer is either a company or a person: with a CNPJ the corporate name is taken and the
    // CPF is left unset.
    if (b.CNPJ != 0) b.RazaoSocial = x.RazaoSocial.left(100);
    else b.CPF = x.CPF;
    b.Status = x.Status;
    b.DataDeEmissao = x.DataDeEmissao.datePart();
    b.Cliente = x.Cliente;
    b.ClienteNome = x.ClienteNome;
    FuncoesInfo::TInfoUnidade unidade;
    // Without a unit, group or history the look-up is skipped and the info stays freshly
    // constructed, so its description comes from that untouched value.
    if (x.Unidade) FuncoesInfo::GetInfoUnidade(x.Unidade, unidade);
    b.UnidadeNome = unidade.Nome.left(40);
    FuncoesInfo::TInfoGrupo grupo;
    if (!x.Grupo.isEmpty()) FuncoesInfo::GetInfoGrupo(x.Grupo, grupo);
    b.GrupoDescricao = grupo.Descricao.left(40);
    b.Historico = x.Historico;
    FuncoesInfo::TInfoHistorico historico;
    if (!x.Historico.isEmpty()) FuncoesInfo::GetInfoHistorico(x.Historico, historico);
    b.HistoricoDescricao = historico.Descricao.left(40);
    // An instalment number above the total makes no sense in print, so both are zeroed together.
    // Both lines test the row x, since b.Parcela has already changed by the second one.
    b.Parcela = x.Parcelas < x.Parcela ? 0 : x.Parcela;
    b.Parcelas = x.Parcelas < x.Parcela ? 0 : x.Parcelas;
    const FuncoesInfo::TInfoAgenteCobrador &a = I.Agente;
    b.Tipo = a.TipoDeCobranca;
    b.Banco = qint16(a.Banco);
    b.Agencia = qint16(a.Agencia);
    b.TipoDeConta = a.TipoDeConta;
    b.Conta = a.Conta;
    b.Cedente = a.CodigoDoCedente;
    b.Carteira = a.Carteira;
    // From here the terms come from the first row. They hold for the whole slip because Chave
    // makes the merged rows agree on them.
    b.DataDeVencimento = x.DataDeVencimento;
    b.PercentualDeDesconto = x.PercentualDeDesconto;
    b.PercentualDeDesconto2 = x.PercentualDeDesconto2;
    b.PercentualDeJuros = x.PercentualDeJuros;
    b.PercentualDeMulta = x.PercentualDeMulta;
    b.DiasParaDesconto = x.DiasParaDesconto;
    b.DiasParaDesconto2 = x.DiasParaDesconto2;
    b.DiasParaMulta = x.DiasParaMulta;
    b.Posto = a.VariacaoPosto;
    b.TipoSicredi = 0;
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    b.Emissor = (u8("(") + FuncoesGerais::MultID(s.CodigoDoUsuario.toDouble()) + u8(") ") + s.NomeDoUsuario + u8(" em ")
                 + s.NomeDaRede)
                    .left(64);
    // Band 0 is the discount valid up to the due date itself; bands 1 and 2 get earlier dates in
    // EnvieCobranca.
    b.Descontos[0].Data = b.DataDeVencimento;
    return b;
}

// Writes the slip's instruction lines and works out its fine and daily interest. It needs the
// amounts already rounded and the discount bands filled, so it runs after both steps in
// EnvieCobranca.
void Instrucoes(TInfoBoleto &b, const TInfoCobranca &I, const TParametrosDeEnvio &O)
{
    const FuncoesInfo::TInfoAgenteCobrador &a = I.Agente;
    QStringList linhas;
    for (const QString &i : {a.Instrucao1, a.Instrucao2, a.Instrucao3, a.Instrucao4, a.Instrucao5}) {
        // The first blank instruction ends the list, so a text in Instrucao3 is not used when
        // Instrucao2 is empty.
        if (i.isEmpty()) break;
        linhas << i;
    }
    const bool arquivo = a.FormaDeEnvio == 1;
    const QString sePago = arquivo ? QString() : u8("SE PAGO ");
    // Goes from band 2 down to 0, and PrimeiroDesconto keeps the highest band that has a value.
    // Each line states the amount to charge, not the discount: 100.00 due on 10/03/2026 with 5%
    // for paying 10 days early gives "ATÉ 28/02/2026", charging 95,00.
    for (int t = 2; t >= 0; --t) {
        if (b.Descontos[t].Valor <= Currency()) continue;
        if (b.PrimeiroDesconto < 0) b.PrimeiroDesconto = t;
        const TDateTime d = b.Descontos[t].Data;
        linhas << sePago + u8("ATÉ ") + (d.date() != b.DataDeVencimento.date() ? DiaMesAno(d) : u8("O VENCIMENTO"))
                      + u8(": COBRAR ") + a.Moeda + u8(" ") + Dinheiro(b.ValorDaConta - b.Abatimento - b.Descontos[t].Valor);
    }
    // When payment after the due date is refused, the branch below is skipped, so ValorDaMulta and
    // ValorDosJuros are not calculated either.
    if (O.NaoReceberAposOVencimento) {
        linhas << u8("*** NÃO RECEBER APÓS O VENCIMENTO ***");
    } else if (b.PercentualDeJuros + b.PercentualDeMulta > 0) {
        // The discounts tied to a date are not taken off here, since they no longer apply after
        // the due date; the abatement applies at any time.
        const Currency base = b.ValorDaConta - b.Abatimento;
        if (b.PercentualDeMulta > 0) b.ValorDaMulta = Funcoes::MyRound(2, base * (b.PercentualDeMulta / 100));
        // The monthly rate becomes an amount per day: on 200.00, a 2% fine is 4.00, and 3% a month
        // is 0.1% a day, or 0.20.
        if (b.PercentualDeJuros > 0) b.ValorDosJuros = Funcoes::MyRound(2, base * (b.PercentualDeJuros / 30 / 100));
        QString texto = sePago + u8("APÓS ")
                        + (b.DiasParaMulta != 0 ? DiaMesAno(b.DataDeVencimento + b.DiasParaMulta) : u8("O VENCIMENTO"));
        const bool multa = b.PercentualDeMulta > 0, juros = b.PercentualDeJuros > 0;
        if (multa) {
            texto += u8(" MULTA DE ") + a.Moeda + u8(" ") + Dinheiro(b.ValorDaMulta);
            // For a text file the fine closes its own line and the interest starts the next one
            // with "MAIS"; in print both share one line, as in "MULTA DE ... 4,00 MAIS JUROS DE
            // ... 0,20 AO DIA".
            if (arquivo) {
                linhas << texto;
                texto.clear();
            } else {
                texto += u8(" ");
            }
        }
        if (multa && juros) texto += u8("MAIS");
        if (juros) texto += u8(" JUROS DE ") + a.Moeda + u8(" ") + Dinheiro(b.ValorDosJuros) + u8(" AO DIA");
        if (!texto.isEmpty()) linhas << texto;
    }
    for (const QString &m : I.Mensagens) linhas << m;
    // Sacado is the customer's name cut to 100 characters, so this line appears when the full name
    // is longer than that.
    if (!b.ClienteNome.isEmpty() && b.ClienteNome != b.Sacado) linhas << b.ClienteNome + u8(" (") + b.Cliente + u8(")");
    for (const QString &l : Funcoes::MyWrapText(b.Referente, 100).split(u'\n')) linhas << l;
    // Blank lines go before the cut, so that they don't use up places among the nine.
    linhas.removeAll(QString());
    // Nine lines are kept, so the order above is also the priority: with many instructions and
    // messages, the "Referente a" text is the first to be lost.
    b.Instrucoes = linhas.mid(0, 9);
}

// The pooled look-up of a slip by its bank identification and own number.
QVariantList IdentificacaoDaCobranca(const TInfoBoleto &b)
{
    // The order must match the parameters of ProcuraCobranca and of the INSERT in Grava, where the
    // new code is appended last. A change here must be made in both statements.
    return {b.Tipo, b.Banco, b.Agencia, b.Conta, b.Cedente, b.Carteira, b.CodigoDeBaixa};
}

const QString ProcuraCobranca = u8(
    "SELECT Código, Status FROM Cobranças WHERE (Tipo = :Tipo) AND (Banco = :Banco) AND (Agência = :Agencia) AND "
    "(Conta = :Conta) AND (Cedente = :Cedente) AND (Carteira = :Carteira) AND (CódigoDeBaixa = :CodigoDeBaixa)");

// Gives the slip its number. A single account within the limit uses its own code, so issuing it
// again yields the same number and Grava finds the existing record. A slip of several accounts, or
// an account above the limit, takes the next number of the agent's sequence, which lies in a
// separate range.
void Numera(TInfoBoleto &b, const TInfoCobranca &I)
{
    qint64 completo;
    // Needs at least one account in the slip, which the grouping loop provides by adding the first
    // row before this call.
    const bool sequencia = I.SomenteSequencia || b.Contas.size() > 1 || b.Contas.first().Conta > I.LimiteDaConta;
    if (sequencia) {
        if (I.SequenciaMinima + I.SequenciaMaxima < 0)
            Funcoes::MyExcept(u8("Os parâmetros de seqüência para o agente cobrador são inválidos."));
        // Each agent counts in a sequence of its own, named by its code: agent 7 uses "#AGC007".
        const QString tabela = u8("#AGC") + Zeros(3, I.Agente.Codigo);
        // Draws numbers until one is not yet recorded for the same bank identification. The search
        // sees the slips stored earlier in this batch, because EnvieCobranca records each slip
        // before numbering the next.
        for (;;) {
            // Seq_ID never hands out its maximum: one above the last number the agent allows.
            const qint64 n = DataBase::Seq_ID(tabela, QString(), int(qMax<qint64>(I.SequenciaMinima, 1)),
                                              int(qMin<qint64>(I.SequenciaMaxima + 1, 2147483647)));
            if (n < I.SequenciaMinima) Funcoes::MyExcept(u8("Seqüência mínima atingida."));
            if (n > I.SequenciaMaxima) Funcoes::MyExcept(u8("Seqüência máxima atingida."));
            // The full code is kind, bank, prefix and number in one. For bank 237 with prefix 99
            // the base is 123799000000000; adding 900000001 gives 123799900000001, and its last
            // eleven digits, 99900000001, are the CodigoDeBaixa.
            completo = I.Base + n;
            b.CodigoDeBaixa = completo % Pot10(11);
            if (TConnection::Default()->Select(ProcuraCobranca, IdentificacaoDaCobranca(b)).rows.isEmpty()) break;
        }
    } else {
        completo = I.Base + b.Contas.first().Conta;
    }
    b.CodigoCompleto = completo;
    b.CodigoDeBaixa = completo % Pot10(11);
}

// Finds or creates the slip's record and links its accounts to it. It searches by CodigoDeBaixa
// and stores CodigoCompleto, so Numera must have run.
void Grava(TInfoBoleto &b)
{
    DataBase::TTransacao t;
    TConnection *c = TConnection::Default();
    const TSqlRows achada = c->Select(ProcuraCobranca, IdentificacaoDaCobranca(b));
    // A slip issued again keeps its record: the code and status already stored are read back
    // rather than reset.
    if (!achada.rows.isEmpty()) {
        b.Cobranca = Funcoes::VarAsInteger(achada.rows[0].at(0));
        b.CobrancaStatus = Funcoes::VarAsInteger(achada.rows[0].at(1));
    } else {
        // The code is 0 when no number could be obtained, and the insert must not go ahead with
        // it.
        const qint32 codigo = DataBase::Seq_ID(u8("Cobranças"), u8("Código"), Constantes::PrimeiroID, Constantes::UltimoID);
        if (codigo == 0) Funcoes::Nunca(u8("Desculpe, não é possível criar um registro de cobrança."));
        QVariantList p = IdentificacaoDaCobranca(b);
        p << codigo;
        c->Execute(u8("INSERT INTO Cobranças (DataDaInclusão, DataDeEdição, Status, Tipo, Banco, Agência, Conta, Cedente, "
                      "Carteira, CódigoDeBaixa, Código) VALUES (")
                       + DataBase::SrvNow() + u8(", ") + DataBase::SrvNow()
                       + u8(", 0, :Tipo, :Banco, :Agencia, :Conta, :Cedente, :Carteira, :CodigoDeBaixa, :Codigo)"),
                   p);
        b.Cobranca = codigo;
        b.CobrancaStatus = 0;
    }
    // A row already there (a slip issued again) stays as it is: one statement that inserts only
    // what is missing, so no failed insert ever spoils the transaction.
    for (const TContaDoBoleto &k : b.Contas)
        c->Execute(u8("INSERT INTO Contas_CB (Conta, Cobrança, DataDeEdição, Status) SELECT :Conta, :Cobranca, ")
                       + DataBase::SrvNow()
                       + u8(", 0 WHERE NOT EXISTS (SELECT 1 FROM Contas_CB WHERE (Conta = :Conta) AND (Cobrança = "
                            ":Cobranca)) ON CONFLICT DO NOTHING"),
                   {k.Conta, b.Cobranca});
    // The second link uses the full code instead of the record's own one. VerificaRetorno later
    // compares the slip through both tables, so the two must be written together.
    for (const TContaDoBoleto &k : b.Contas)
        c->Execute(u8("INSERT INTO Contas_BL (Conta, CódigoDeBaixa, DataDeEdição, Status, UsadoParaBaixa, DataDeEmissão) "
                      "SELECT :Conta, :Codigo, ")
                       + DataBase::SrvNow() + u8(", 0, ") + DataBase::SrvFalse() + u8(", ") + DataBase::SrvNow()
                       + u8(" WHERE NOT EXISTS (SELECT 1 FROM Contas_BL WHERE (Conta = :Conta) AND (CódigoDeBaixa = "
                            ":Codigo)) ON CONFLICT DO NOTHING"),
                   {k.Conta, b.CodigoCompleto});
    // The commit comes last, so the record and both sets of links are complete by the time it is
    // reached.
    t.Commit();
}

// Sample slips of the self-check, one per bank and portfolio (0: any portfolio) and one of
// MultiBank, all due on 2026-03-10 (a factor past the 2025 restart). Their lines were worked
// out by hand from the banks' rules, field by field, outside this program.
struct TAmostra {
    int tipo;
    qint16 banco;
    int carteiraDoAgente;
    qint16 agencia;
    int tipoDeConta;
    qint32 conta, cedente;
    int carteira;
    qint64 codigo;
    qint32 posto, tipoSicredi;
    // The value in cents, the same digits that end a bank line's last field: 15075 is 150.75 and
    // appears there as 0000015075.
    qint64 centavos;
    const char *linha;
};

// The first row that fits is the one used, so a row with portfolio 0 placed before a specific one
// of the same bank would hide it. The expected lines have single blanks between fields.
const TAmostra Amostras[] = {
    {1, 1, 0, 1234, 0, 567890, 123456, 17, 12345678901LL, 1, 0, 15075,
     "00191.23454 67890.112344 00567.890173 2 13810000015075"},
    {1, 33, 0, 123, 1, 45678, 0, 0, 9876543LL, 0, 0, 9999, "03391.23010 45678.398764 54300.033773 7 13810000009999"},
    {1, 104, 1, 1234, 0, 1, 654321, 1, 123456789LL, 0, 0, 100000,
     "10491.65432 21900.123403 01234.567897 1 13810000100000"},
    {1, 104, 12, 1234, 0, 1, 12345678, 12, 123456789LL, 0, 0, 100000,
     "10499.12346 56789.123488 70123.456785 8 13810000100000"},
    {1, 104, 82, 1234, 0, 1, 12345678, 82, 12345678LL, 0, 0, 100000,
     "10498.21232 45678.123485 70123.456785 1 13810000100000"},
    {1, 237, 0, 1234, 0, 1234567, 0, 9, 12345678901LL, 0, 0, 25050,
     "23791.23405 91234.567898 01123.456707 1 13810000025050"},
    {1, 341, 0, 1234, 0, 12345, 0, 175, 12345678LL, 0, 0, 25050, "34191.75124 34567.851232 41234.510000 4 13810000025050"},
    {1, 356, 0, 1234, 0, 1234567, 0, 20, 1234567LL, 0, 0, 25050, "35691.23411 23456.790007 00012.345674 9 13810000025050"},
    {1, 399, 0, 1234, 0, 1, 1234567, 2, 12345678901LL, 0, 0, 25050,
     "39991.23452 67001.234565 78901.069621 5 13810000025050"},
    {1, 409, 0, 1234, 0, 123456, 1234567, 20, 12345678901LL, 0, 0, 25050,
     "40995.12347 56700.000120 34567.890107 3 13810000025050"},
    {1, 748, 0, 1234, 0, 1, 12345, 1, 21000123LL, 5, 1, 25050, "74891.12107 00123.812349 05123.451030 3 13810000025050"},
    {200, 0, 0, 0, 0, 0, 123456, 0, 654321LL, 0, 0, 432100 / 100,
     "0991.5.000000004321.10032026.123456.654321.2.026.7"},
};

} // namespace

// The one shared set of output routines, created on first use. It is returned by reference so that
// it can be filled from elsewhere; EnvieCobranca tests each routine before calling it.
TSaidas &Saidas()
{
    static TSaidas saidas;
    return saidas;
}

// Works out the printed codes of a slip. The typeable line is derived from the bar code, so the
// two calls can't change places.
void CodigosDoBoleto(const TInfoBoleto &b, QString &Codigo, QString &Linha, QString &NossoNumero, QString &AgenciaCedente)
{
    Codigo.clear();
    Linha.clear();
    NossoNumero.clear();
    // Receipts and other kinds have no bar code: the three cleared texts stay empty and
    // AgenciaCedente is left as the caller passed it.
    if (b.Tipo != BankUtils::CobrancaBancaria && b.Tipo != BankUtils::CobrancaMultiBank) return;
    BankUtils::CodigoDeBarras(b, AgenciaCedente, Codigo, NossoNumero);
    BankUtils::LinhaDigitavel(b.Tipo, b.Banco, Codigo, Linha);
}

// Runs the bar-code routines on a known slip and stops with an exception if the typeable line
// differs from the expected one. A bank or kind with no sample, such as receipts, returns without
// a test.
void VerificaCodigos(int Tipo, qint16 Banco, int Carteira)
{
    for (const TAmostra &a : Amostras) {
        if (a.tipo != Tipo) continue;
        // A sample with portfolio 0 serves whatever portfolio the agent uses, but is computed with
        // its own: an agent of bank 237 is tested with portfolio 9.
        if (Tipo == BankUtils::CobrancaBancaria && (a.banco != Banco || (a.carteiraDoAgente && a.carteiraDoAgente != Carteira)))
            continue;
        BankUtils::TInfoBoletoBanco b;
        b.Tipo = Tipo;
        b.Banco = Tipo == BankUtils::CobrancaMultiBank ? 0 : Banco;
        b.Agencia = a.agencia;
        b.TipoDeConta = a.tipoDeConta;
        b.Conta = a.conta;
        b.Cedente = a.cedente;
        b.Carteira = a.carteira;
        b.CodigoDeBaixa = a.codigo;
        b.Posto = a.posto;
        b.TipoSicredi = a.tipoSicredi;
        b.DataDeEmissao = TDateTime::encode(2026, 2, 10);
        // 10 March 2026 is 381 days after 22 February 2025, when the factor restarted at 1000, so
        // the last field of the bank samples starts with 1381. Changing this date invalidates the
        // expected lines.
        b.DataDeVencimento = TDateTime::encode(2026, 3, 10);
        // The raw value counts ten-thousandths, hence the factor 100: 15075 cents become 1507500,
        // which is 150.75.
        b.ValorDaConta = Currency::fromRaw(a.centavos * 100);
        b.QtdeDeContas = 0;
        QString ac, codigo, nosso, linha;
        BankUtils::CodigoDeBarras(b, ac, codigo, nosso);
        BankUtils::LinhaDigitavel(Tipo, b.Banco, codigo, linha);
        while (linha.contains(u8("  "))) linha.replace(u8("  "), u8(" "));
        // Runs of blanks were reduced to one above, so a difference in spacing alone does not fail
        // the check.
        if (linha != u8(a.linha))
            Funcoes::MyExcept(u8("Desculpe, uma verificação de segurança falhou.\n\nPor favor, contate o suporte."));
        return;
    }
}

// Loads the agent by its code and goes on with the overload below. The transaction check comes
// first, before anything is read.
TInfoCobranca PreparaCobranca(qint32 Agente, const TParametrosDeEnvio &O)
{
    DataBase::AssertTransaction();
    FuncoesInfo::TInfoAgenteCobrador agente;
    FuncoesInfo::GetInfoAgenteCobrador(qint16(Agente), agente);
    return PreparaCobranca(agente, O);
}

// Validates the agent and derives how its slips are numbered. It changes its own copy in I.Agente,
// so the caller's agent stays as it was and the later steps must read the adjusted one from the
// result.
TInfoCobranca PreparaCobranca(const FuncoesInfo::TInfoAgenteCobrador &Agente, const TParametrosDeEnvio &O)
{
    TInfoCobranca I;
    I.Agente = Agente;
    FuncoesInfo::TInfoAgenteCobrador &a = I.Agente;
    switch (a.TipoDeCobranca) {
    case BankUtils::CobrancaBancaria:
        if (a.CodigoDoCedente < 1) Funcoes::MyExcept_Please(u8("informe o código do cedente."));
        if (a.Carteira == 0) Funcoes::MyExcept(u8("Carteira não informada."));
        break;
    case BankUtils::CobrancaRecibo:
        a.Banco = 0;
        break;
    case BankUtils::CobrancaMultiBank:
        // A MultiBank slip belongs to no single bank. With these fields at zero, its record is
        // identified by kind, assignor, portfolio and number alone.
        a.Banco = a.Agencia = a.Conta = 0;
        a.DVAgencia.clear();
        a.DVConta.clear();
        if (a.CodigoDoCedente < 1) Funcoes::MyExcept_Please(u8("informe o código do cedente."));
        break;
    default:
        break;
    }
    QString pnb = a.PNB.trimmed();
    // Checks the number's prefix: a blank one takes the default, and one already filled in must
    // begin with the required digits, though it may be longer.
    const auto exige = [&pnb](const QString &inicio, const QString &padrao) {
        if (pnb.isEmpty()) pnb = padrao;
        else if (!pnb.startsWith(inicio, Qt::CaseInsensitive)) Funcoes::Nunca(u8("PNB inválido"));
    };
    const int anoAtual = QDate::currentDate().year();
    if (a.TipoDeCobranca == BankUtils::CobrancaMultiBank) {
        // The prefix carries the year, so numbers of different years don't meet: 2026 gives
        // "91026".
        pnb = u8("91") + Zeros(3, anoAtual % 1000);
    } else if (a.TipoDeCobranca == BankUtils::CobrancaBancaria) {
        if (a.Banco == 1 && (a.Carteira == 17 || a.Carteira == 18)) {
            // An assignor code of up to six digits is itself the prefix: 123456 gives "123456" and
            // leaves five digits for the number. A longer code doesn't fit that way and uses a
            // prefix starting with 9.
            if (a.CodigoDoCedente <= 999999) exige(Zeros(6, a.CodigoDoCedente), Zeros(6, a.CodigoDoCedente));
            else exige(u8("9"), u8("99"));
        } else if (a.Banco == 104 && a.Carteira == 82) {
            exige(u8("082"), u8("082"));
        } else if (a.Banco == 748) {
            // In 2026 this gives "000262", and with five free digits the numbers run from 26200000
            // to 26299999 at most.
            pnb = u8("000") + Zeros(2, anoAtual % 100) + u8("2");
        }
    }
    // Prefixes of up to two characters, including a blank one, become "99", so at most nine digits
    // stay free and the sequence fits an int.
    if (pnb.size() <= 2) pnb = u8("99");
    a.PNB = pnb;
    if (a.FormaDeEnvio == 2) Funcoes::MyExcept_Sorry(u8("boleto pré-impresso desativado."));
    if (pnb.size() > 11) Funcoes::MyExcept_Sorry(u8("o código de baixa está configurado incorretamente."));
    // Prefix and number share eleven digits. The count uses the text, so leading zeros take up
    // places: "082" leaves eight, not nine.
    const int livres = 11 - int(pnb.size());
    switch (a.TipoDeCobranca) {
    // The digits above the eleventh tell kind and bank apart: bank 237 gives 123700000000000, a
    // receipt 200000000000000. Numera removes them again with the remainder by 10 to the 11th.
    case BankUtils::CobrancaBancaria: I.Base = 100000000000000LL + qint64(a.Banco) * 100000000000LL; break;
    case BankUtils::CobrancaRecibo: I.Base = 200000000000000LL; break;
    case BankUtils::CobrancaMultiBank: I.Base = 320000000000000LL; break;
    default: I.Base = 0;
    }
    bool numerico = false;
    const qint64 prefixo = pnb.toLongLong(&numerico);
    if (numerico) I.Base += prefixo * Pot10(livres);
    // With fewer than six free digits there is no room for account codes beside the sequence, so a
    // limit of 0 sends every slip to the sequence, which starts at the agent's UNB.
    if (livres < 6) {
        I.SomenteSequencia = true;
        I.SequenciaMinima = a.UNB;
        I.LimiteDaConta = 0;
    } else {
        // The free range is split so the two sources can't collide: with nine free digits, account
        // codes go up to 899999999 and the sequence runs from 900000000 to 999999999.
        I.SequenciaMinima = 9 * Pot10(livres - 1);
        I.LimiteDaConta = I.SequenciaMinima - 1;
    }
    I.SequenciaMaxima = Pot10(livres) - 1;
    for (const QString &m : O.Mensagens) {
        // As with the agent's instructions, the first blank message ends the list.
        if (m.isEmpty()) break;
        I.Mensagens << m.left(255);
    }
    I.Visualizar = O.Visualizar;
    I.Impressora = O.Destino.left(255);
    I.ArquivoDaEmpresa = O.ArquivoDaEmpresa;
    I.InformativoFinanceiro = O.InformativoFinanceiro;
    // Mode 2 turns a text-file agent into a printing one. This has to come before the self-check
    // below, which runs for printing only, and it also changes the wording chosen in Instrucoes.
    if (a.FormaDeEnvio == 1 && O.Modo == 2) a.FormaDeEnvio = 3;
    // The bar-code routines prove themselves before any number is claimed or row written.
    if (a.FormaDeEnvio == 3) VerificaCodigos(a.TipoDeCobranca, qint16(a.Banco), a.Carteira);
    return I;
}

// Issues the slips of the given accounts, or of the dialog's filters when the list is empty, and
// returns them. Rows are read once, sorted, then consumed in runs with the same key. An empty
// result is reported by an alert and an empty list, not by an exception.
QList<TInfoBoleto> EnvieCobranca(const QList<qint32> &Contas, qint32 Agente, const TParametrosDeEnvio &O)
{
    TInfoCobranca I = PreparaCobranca(Agente, O);
    const FuncoesInfo::TInfoAgenteCobrador &a = I.Agente;
    // Receipts and MultiBank slips are recorded under bank 0, so that row is created first when it
    // doesn't exist yet.
    if (a.Banco == 0 || a.TipoDeCobranca != BankUtils::CobrancaBancaria)
        TConnection::Default()->Execute(
            u8("INSERT INTO Bancos (Código, Descrição, DataDaInclusão, DataDeEdição, Status) SELECT 0, :Descricao, :Data, "
               ":Data, 0 WHERE NOT EXISTS (SELECT 1 FROM Bancos WHERE Código = 0) ON CONFLICT DO NOTHING"),
            {u8("(GERAL)"), QVariant::fromValue(TDateTime::encode(2001, 1, 1))});

    const QList<TLinha> linhas = Seleciona(Contas, Agente, O);
    QList<TInfoBoleto> boletos;
    qsizetype i = 0;
    while (i < linhas.size()) {
        const TLinha &primeira = linhas[i];
        TInfoBoleto b = NovoBoleto(primeira, I);
        // Merges the rows that follow while their key equals the first one's. Only neighbours are
        // joined, which is why Seleciona sorts by customer and due date.
        while (i < linhas.size() && MesmaChave(linhas[i], primeira)) {
            const TLinha &x = linhas[i];
            b.Contas << TContaDoBoleto{x.Lancamento, x.Conta};
            b.ValorDaConta += x.ValorDaConta;
            b.ValorDosDescontos += x.Descontos;
            // The status bit decides what the discount means: an abatement holds whatever the
            // payment date, otherwise it counts as the discount valid up to the due date. The bit
            // is part of the key, so a slip doesn't mix the two.
            if (b.Status & StatusAbatimento) b.Abatimento += x.Descontos;
            else b.Descontos[0].Valor += x.Descontos;
            // The descriptive fields start with the first row's values. Where a later account
            // differs the field is emptied, so the slip doesn't state something true of just one
            // of them.
            if (b.Contas.size() > 1) {
                if (x.Cliente != b.Cliente) b.Cliente.clear(), b.ClienteNome.clear();
                if (x.Unidade != primeira.Unidade) b.UnidadeNome.clear();
                if (x.Grupo != primeira.Grupo) b.GrupoDescricao.clear();
                if (x.Historico != b.Historico) b.Historico.clear(), b.HistoricoDescricao.clear();
                if (x.DataDeEmissao.date() != b.DataDeEmissao.date()) b.DataDeEmissao = TDateTime();
                b.Parcela = b.Parcelas = 0;
            }
            FuncoesInfo::TInfoHistorico h;
            if (!x.Historico.isEmpty()) FuncoesInfo::GetInfoHistorico(x.Historico, h);
            QString parte = x.Memorando;
            // Takes off the 13 characters of "Referente a: " before adding to the text; the
            // heading is put back below, so it appears once however many accounts are merged.
            QString referente = b.Referente.mid(b.Referente.startsWith(u8("Referente a: ")) ? 13 : 0);
            Acrescenta(referente, parte);
            Acrescenta(referente, h.Descricao);
            if (h.Tipo == 70 || h.Tipo == 91 || h.Tipo == 92 || h.Tipo == 93)
                referente += u8(" ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(x.DataDeEmissao.date(), u8("MMM/yyyy"));
            // The instalment is added even when the memo was skipped as a repeat: two accounts
            // with the memo "Curso" can give "Curso parc. 1/3 parc. 2/3".
            if (x.Parcela > 0)
                referente += u8(" parc. ") + Funcoes::MyFormatFloat(false, 0, double(x.Parcela)).trimmed() + u8("/")
                             + Funcoes::MyFormatFloat(false, 0, double(x.Parcelas)).trimmed();
            b.Referente = (u8("Referente a: ") + referente).left(120);
            ++i;
            // The index has already moved on, so further rows with the same key begin another slip
            // instead of being lost.
            if (b.Contas.size() == MaximoDeContas) break;
        }
        b.QtdeDeContas = int(b.Contas.size());
        // Bring the slip's amounts to cents once: the printed value and the coded one agree.
        b.ValorDaConta = Centavos(b.ValorDaConta);
        b.ValorDosDescontos = Centavos(b.ValorDosDescontos);
        b.Abatimento = Centavos(b.Abatimento);
        b.Descontos[0].Valor = Centavos(b.Descontos[0].Valor);
        // The percentage applies to the gross value or to the value less the fixed discounts: 5%
        // on 100.00 with 10.00 off is 5.00 in the first case and 4.50 in the second.
        const Currency base = (b.Status & StatusDescontoBruto) ? b.ValorDaConta : b.ValorDaConta - b.ValorDosDescontos;
        // A percentage with a number of days fills its own band, ending that many days before the
        // due date. With zero days it has the same date as band 0 and is added to the discount
        // already there.
        const auto faixa = [&](double percentual, int dias, int n) {
            if (percentual <= 0) return;
            const Currency valor = Funcoes::MyRound(2, base * (percentual / 100));
            if (dias != 0) {
                b.Descontos[n].Data = b.DataDeVencimento - dias;
                b.Descontos[n].Valor = valor;
            } else {
                b.Descontos[0].Valor += valor;
            }
        };
        faixa(b.PercentualDeDesconto, b.DiasParaDesconto, 1);
        faixa(b.PercentualDeDesconto2, b.DiasParaDesconto2, 2);
        // The order matters: the instructions read the finished bands, Grava needs the number, and
        // the next slip's numbering must find this one recorded.
        Instrucoes(b, I, O);
        Numera(b, I);
        Grava(b);
        boletos << b;
    }

    if (boletos.isEmpty()) {
        Funcoes::Alerta(u8("Desculpe, nenhum registro de cobrança com os critérios informados")
                        + (O.Descricao.isEmpty() ? u8(".") : u8(":\n\n") + O.Descricao));
        return boletos;
    }
    TSaidas &s = Saidas();
    switch (a.TipoDeCobranca) {
    case BankUtils::CobrancaBancaria:
    case BankUtils::CobrancaRecibo:
    case BankUtils::CobrancaMultiBank:
        if (a.FormaDeEnvio == 1) {
            if (s.ArquivoTexto) s.ArquivoTexto(I, boletos);
            else Indisponivel();
        } else if (a.FormaDeEnvio == 3) {
            // A missing print routine raises an exception, unlike a missing file routine, which
            // only warns. The slips have been through Grava by this point.
            if (!s.Boletos) Funcoes::MyExcept_Sorry(u8("a impressão de boletos não está disponível nesta instalação."));
            s.Boletos(I, boletos, O.Formulario);
            // Registered portfolios also go through the Registrada routine, after printing.
            if (BankUtils::CobrancaRegistrada(qint16(a.Banco), a.Carteira)) {
                if (s.Registrada) s.Registrada(I, boletos);
                else Indisponivel();
            }
        }
        if (O.Modo == 1 && s.Conferencia) s.Conferencia(boletos, O.Descricao);
        break;
    // The slips of a kind with no output were numbered and recorded all the same, and are still
    // returned.
    default:
        Funcoes::Alerta(u8("Desculpe, modalidade de cobrança não preparada."));
    }
    return boletos;
}

// Tells whether a slip still matches the database, following both links written by Grava. Each
// path must give the same number of accounts, sum of code endings and total value; a single
// difference returns false.
bool VerificaRetorno(const TInfoBoleto &b)
{
    QStringList codigos;
    qint64 soma = 0;
    for (const TContaDoBoleto &k : b.Contas) {
        if (k.Conta <= 0 || codigos.size() >= 64) break;
        codigos << QString::number(k.Conta);
        // The last three digits serve as a light checksum: accounts 1234 and 5678 give 234 + 678 =
        // 912. Another account in place of one of them usually changes the sum even if the count
        // is equal.
        soma += k.Conta % 1000;
    }
    // The codes are integers turned into text here, so they can be joined into the statement; -1
    // keeps the IN list valid when there are none.
    const QString lista = codigos.isEmpty() ? u8("-1") : codigos.join(u',');
    const auto confere = [&](const QString &sql, const QVariantList &p) {
        const TSqlRows r = TConnection::Default()->Select(sql, p);
        if (r.rows.isEmpty()) return false;
        const QVector<QVariant> &l = r.rows[0];
        // The slip carries its value in cents by the shared rounding: so is the sum compared.
        return Funcoes::VarAsInteger(l.at(0)) == codigos.size() && qint64(Funcoes::VarAsFloat(l.at(1))) == soma
               && Centavos(Funcoes::VarAsCurrency(l.at(2))) == b.ValorDaConta;
    };
    // The checks in confere read these three columns by position, so their order is fixed.
    const QString colunas = u8("SELECT COUNT(*), SUM(C.Código % 1000), SUM(C.ValorDaConta) ");
    // The portfolio comes before the assignor in this statement, the reverse of
    // IdentificacaoDaCobranca, so that list can't be reused for the parameters.
    const bool cobranca = confere(
        colunas
            + u8("FROM Cobranças B INNER JOIN Contas_CB CB ON B.Código = CB.Cobrança INNER JOIN Contas C ON CB.Conta = "
                 "C.Código WHERE (B.Tipo = :Tipo) AND (B.Banco = :Banco) AND (B.Agência = :Agencia) AND (B.Conta = "
                 ":Conta) AND (B.Carteira = :Carteira) AND (B.Cedente = :Cedente) AND (B.CódigoDeBaixa = :Codigo) AND "
                 "(CB.Conta IN (")
            + lista + u8(")) AND (C.Natureza = +1)"),
        {b.Tipo, b.Banco, b.Agencia, b.Conta, b.Carteira, b.Cedente, b.CodigoDeBaixa});
    if (!cobranca) return false;
    // This path searches by the full code without naming the accounts, so an extra account linked
    // to the code raises the count and fails the check.
    return confere(colunas
                       + u8("FROM Contas C INNER JOIN Contas_BL BL ON C.Código = BL.Conta WHERE (BL.CódigoDeBaixa = "
                            ":Codigo) AND (C.Natureza = +1)"),
                   {b.CodigoCompleto});
}

// Sets the printed mark, bit 1024, and keeps the other bits: 4096 becomes 5120. A null status
// counts as 0, since an OR with NULL would give NULL, and marking twice changes nothing.
void SubConfirma(qint32 Conta)
{
    TConnection::Default()->Execute(u8("UPDATE Contas SET\n  Status = ") + DataBase::SrvIsNull(u8("Status"), u8("0"))
                                        + u8(" ") + DataBase::SrvBwOr() + u8(" 1024\nWHERE\n  Código = :C"),
                                    {Conta});
}

// Marks the accounts of printed slips, so that a selection with SomenteNaoImpressos leaves them
// out. EnvieCobranca does not set the mark itself; it takes a separate call with the slips.
void Boleto_ConfirmaImpressao(const QList<TInfoBoleto> &Boletos)
{
    for (const TInfoBoleto &b : Boletos)
        for (const TContaDoBoleto &k : b.Contas) {
            // An account code of zero or less ends this slip's list; the loop goes on with the
            // next slip.
            if (k.Conta <= 0) break;
            SubConfirma(k.Conta);
        }
}

} // namespace UNCobranca
