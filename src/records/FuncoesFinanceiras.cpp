/*
 * Supplies SQL text for an account's current value, principal, additions and discounts, plus a few
 * money rules worked out in C++. Each ContasQuery function asks Existe whether its server function
 * can be used, then returns either a call assembled by Chamada or the stored column wrapped by
 * Armazenado; the caller places that text in its own query. The answers of Existe are shared state
 * that lasts until FinalizaFuncoesFinanceiras clears it, so a change of database needs that call
 * first. The other functions read payment forms, payee terms and settled accounts through
 * FuncoesInfo and FuncoesGrava, or calculate the Price factor.
 */
#include "records/FuncoesFinanceiras.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QStringList>
#include <cmath>
#include <optional>

namespace FuncoesFinanceiras {

namespace {

// The values index both kNomes and existe, so fnCount must stay last and a new function needs its
// name at the same position in kNomes.
enum Funcao { fnValorTotal, fnValorPrincipal, fnAcrescimos, fnDescontos, fnCount };

const char *const kNomes[fnCount] = {"fn_Contas_ValorTotal", "fn_Contas_ValorPrincipal", "fn_Contas_Acrescimos",
                                     "fn_Contas_Descontos"};

// Whether each server function exists: asked on first use, then kept for the run.
std::optional<bool> existe[fnCount];

bool Existe(Funcao f)
{
    // An empty optional means "not asked yet", which differs from a stored false. With prJet the
    // && stops before ProcedureExists, so false is kept without asking the database.
    if (!existe[f])
        existe[f] = DataBase::ProviderID() != prJet && DataBase::ProcedureExists(QString::fromLatin1(kNomes[f]), true);
    return *existe[f];
}

// The call of a server function: the account columns qualified by Contas, today, and then the
// terms columns qualified by Terms. The classic server keeps them in the dbo schema; ours call
// them by the bare name.
QString Chamada(Funcao f, const QString &Terms, const QString &Contas, const QStringList &antes,
                const QStringList &depois, const QStringList &termos)
{
    const int provider = DataBase::ProviderID();
    const bool nossos = provider == prSQLite || provider == prPostgreSQL;
    // The arguments are matched by position, so the order of the lists is part of the contract
    // with the server function. For ContasQueryValorPrincipal("L", "C") on SQLite the call reads
    // fn_Contas_ValorPrincipal(C.Natureza, C.Status, the date, C.DataDeVencimento,
    // C.DataDePagamento, C.ValorDaConta, C.Descontos): the date is third because kAntes holds two
    // columns.
    QStringList args;
    for (const QString &c : antes) args << Contas + u'.' + c;
    args << DataBase::SrvFDateTime(TDateTime());
    for (const QString &c : depois) args << Contas + u'.' + c;
    for (const QString &c : termos) args << Terms + u'.' + c;
    return (nossos ? QString() : QStringLiteral("dbo.")) + QString::fromLatin1(kNomes[f]) + u'(' +
           args.join(QStringLiteral(", ")) + u')';
}

// The fallback when the server function cannot be used. A null column counts as 0, and the cast
// makes the expression a currency value whatever type the bare 0 would have given it.
QString Armazenado(const QString &Contas, const QString &coluna)
{
    return DataBase::SrvCast(DataBase::SrvIsNull(Contas + u'.' + coluna, QStringLiteral("0")), Funcoes::varCurrency);
}

// These lists are pieces of the server functions' parameter lists. Reordering one, or adding a
// column to it, changes every call that uses it.
const QStringList kAntes = {QStringLiteral("Natureza"), QStringLiteral("Status")};
const QStringList kPrincipal = {QStringLiteral("DataDeVencimento"), QStringLiteral("DataDePagamento"),
                                QStringLiteral("ValorDaConta"), QStringLiteral("Descontos")};
const QStringList kMulta = {QStringLiteral("DiasParaMulta"), QStringLiteral("PercentualDeMulta"),
                            QStringLiteral("PercentualDeJuros")};
const QStringList kDesconto = {QStringLiteral("DiasParaDesconto"), QStringLiteral("PercentualDeDesconto"),
                               QStringLiteral("DiasParaDesconto2"), QStringLiteral("PercentualDeDesconto2")};

} // namespace

quint8 Especie(qint16 FormaDePagamento)
{
    if (FormaDePagamento == 1) return 1;   // cash, registered or not
    if (FormaDePagamento <= 0) return 0;
    FuncoesInfo::TInfoFormaDePagamento info;
    FuncoesInfo::GetInfoFormaDePagamento(FormaDePagamento, info);
    return info.Especie;
}

void EncargosFinanceiros(qint16 Natureza, const QString &Cliente, const QString &Fornecedor,
                         double &PercentualDeMulta, qint16 &DiasParaMulta, double &PercentualDeJuros,
                         double &PercentualDeDesconto, qint16 &DiasParaDesconto,
                         double &PercentualDeDesconto2, qint16 &DiasParaDesconto2)
{
    FuncoesInfo::TInfoFavorecido info;   // blank: zero terms
    // The two branches do not back each other up: Natureza 1 with an empty Cliente leaves the
    // terms at zero even if Fornecedor is filled. The seven outputs are assigned in either case,
    // so values the caller had in them do not survive.
    if (Natureza == 1 && !Cliente.isEmpty()) FuncoesInfo::GetInfoCliente(Cliente, info);
    else if (Natureza == -1 && !Fornecedor.isEmpty()) FuncoesInfo::GetInfoFornecedor(Fornecedor, info);
    PercentualDeDesconto = info.PercentualDeDesconto;
    DiasParaDesconto = info.DiasParaDesconto;
    PercentualDeMulta = info.PercentualDeMulta;
    DiasParaMulta = info.DiasParaMulta;
    PercentualDeJuros = info.PercentualDeJuros;
    PercentualDeDesconto2 = 0;   // payees carry one tier only
    DiasParaDesconto2 = 0;
}

// The widest call: 2 leading columns, the date, 6 account columns and 7 terms, 16 arguments in
// all. The fallback reads ValorDaConta and ignores Terms, so it reflects neither late charges nor
// early discounts.
QString ContasQueryValor(const QString &Terms, const QString &Contas)
{
    if (!Existe(fnValorTotal)) return Armazenado(Contas, QStringLiteral("ValorDaConta"));
    return Chamada(fnValorTotal, Terms, Contas, kAntes,
                   kPrincipal + QStringList{QStringLiteral("Acréscimos"), QStringLiteral("ValorPago")},
                   kMulta + kDesconto);
}

// Passes no terms, so the alias in Terms does not appear in the resulting text on either path.
QString ContasQueryValorPrincipal(const QString &Terms, const QString &Contas)
{
    if (!Existe(fnValorPrincipal)) return Armazenado(Contas, QStringLiteral("ValorDaConta"));
    return Chamada(fnValorPrincipal, Terms, Contas, kAntes, kPrincipal, {});
}

// Takes the penalty and interest terms but not the discount tiers; ContasQueryDescontos does the
// reverse. Both add Acréscimos after the principal columns.
QString ContasQueryAcrescimos(const QString &Terms, const QString &Contas)
{
    if (!Existe(fnAcrescimos)) return Armazenado(Contas, QStringLiteral("Acréscimos"));
    return Chamada(fnAcrescimos, Terms, Contas, kAntes, kPrincipal + QStringList{QStringLiteral("Acréscimos")}, kMulta);
}

QString ContasQueryDescontos(const QString &Terms, const QString &Contas)
{
    if (!Existe(fnDescontos)) return Armazenado(Contas, QStringLiteral("Descontos"));
    return Chamada(fnDescontos, Terms, Contas, kAntes, kPrincipal + QStringList{QStringLiteral("Acréscimos")}, kDesconto);
}

QString LPrefix() { return QStringLiteral("L"); }

double FatorPrice(qint32 Parcelas, double Taxa)
{
    // A count below 1 has no instalments either: the formula would give a negative factor.
    if (Parcelas <= 0 || Taxa == 0) return 0;
    const double i = Taxa / 100;
    // Present value of an annuity turned round: i / (1 - (1 + i)^-n). For 12 instalments at 2 %,
    // 1.02^-12 is about 0.7885, so 0.02 / 0.2115 gives about 0.09456, which Currency rounds to
    // 0.0946. A single instalment at 2 % gives 1.02, the debt plus one month's interest.
    const double fator = i / (1 - std::pow(1 + i, -Parcelas));
    // A rate so small that 1 + i rounds to exactly 1 makes the divisor 0 and the factor infinite.
    // It is caught here, before the conversion to Currency.
    if (!std::isfinite(fator)) return 0;
    return Currency::fromDouble(fator).toDouble();
}

void FinalizaFuncoesFinanceiras()
{
    // Goes back to "not asked", not to false; a stored false would keep the fallback columns in
    // use on the next database as well.
    for (std::optional<bool> &e : existe) e.reset();
}

void Notifica_Baixa(qint32 Conta, bool, bool ShowProgress)
{
    using FuncoesEmail::HtmlEscape;
    Funcoes::TEMail_Sender sender;
    Funcoes::Default_Email(sender);
    if (!sender.Configurado) return;
    FuncoesGrava::TInfoConta conta;
    if (!FuncoesGrava::GetConta(Conta, conta)) return;
    FuncoesGrava::TInfoLancamento lancamento;
    if (!FuncoesGrava::GetLancamento(conta.Lancamento, lancamento, false)) return;
    if (conta.DataDePagamento.value() <= 0) return;
    FuncoesInfo::TInfoHistorico historico;
    FuncoesInfo::GetInfoHistorico(lancamento.Historico, historico);
    FuncoesInfo::TInfoFavorecido pagador;
    // The customer takes precedence; the supplier is looked up just when the launch has no
    // customer code.
    if (!lancamento.Cliente.isEmpty())
        FuncoesInfo::GetInfoCliente(lancamento.Cliente, pagador);
    else
        FuncoesInfo::GetInfoFornecedor(lancamento.Fornecedor, pagador);
    if (pagador.EMail.trimmed().isEmpty()) return;

    // Every value from the database is escaped: a name may hold "<" or "&".
    QString linha = QStringLiteral("Agradecemos o pagamento n° <b>") + HtmlEscape(FuncoesGerais::MultID(Conta))
                  + QStringLiteral("</b> referente a <b>") + HtmlEscape(historico.Descricao);
    // For the listed types the description alone does not tell one period from another in the
    // message, so the month and year of the launch's issue date follow it.
    if (std::find(Constantes::NOTIFICA_TIPOS.begin(), Constantes::NOTIFICA_TIPOS.end(), historico.Tipo)
        != Constantes::NOTIFICA_TIPOS.end())
        Funcoes::AddStr(linha, u' ' + Funcoes::FormatDateTime(QStringLiteral("mmm/yyyy"), lancamento.DataDeEmissao));
    Funcoes::AddStr(linha, QStringLiteral("</b> com data de vencimento em <b>")
                               + Funcoes::MyFormatDateTime(conta.DataDeVencimento) + QStringLiteral("</b>."));
    QString corpo;
    Funcoes::AddStrLF(corpo, QStringLiteral("<b>") + HtmlEscape(Funcoes::DescricaoMinima(pagador.Nome, -1))
                                 + QStringLiteral("</b>,"));
    Funcoes::AddStrLF(corpo, linha);
    Funcoes::AddStrLF(corpo, QStringLiteral("Sua pontualidade contribui para a excelência em nossos serviços."));
    Funcoes::AddStrLF(corpo, QStringLiteral(" "));
    Funcoes::AddStrLF(corpo, QStringLiteral("Atenciosamente,"));
    Funcoes::AddStrLF(corpo, QStringLiteral("Departamento Financeiro - ")
                                 + HtmlEscape(Funcoes::InfoSessao().NomeFantasia));
    // Two passes, because the final text "\n<br>" itself holds "\n": line feeds first become "\r",
    // and the second pass then searches for a character that its replacement does not contain.
    corpo = Funcoes::StrTrans(corpo, QStringLiteral("\n"), QStringLiteral("\r"));
    corpo = Funcoes::StrTrans(corpo, QStringLiteral("\r"), QStringLiteral("\n<br>"));

    QString msg;
    FuncoesEmail::Send_Mail(sender, pagador.EMail.trimmed(), QStringLiteral("Confirmação de baixa"), QString(), corpo,
                            msg, QString(), ShowProgress);
}

} // namespace FuncoesFinanceiras
