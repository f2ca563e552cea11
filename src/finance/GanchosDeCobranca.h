#pragma once
// The bank-slip functions finance needs from the collections subsystem, which lives above it:
// a small set of hooks the program fills at start (src/app). While a hook is empty, calling it
// says in Portuguese that bank slips are not available in this installation and does nothing.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

namespace GanchosDeCobranca {

// The bank's check digit of a value (a number or a text of digits): one character. With
// Estrito an unknown bank fails; without it the caller's text comes back unchanged.
inline std::function<QString(const QVariant &Valor, qint16 Banco, bool Estrito, const QString &Padrao)> DVBanco;
// The slip issue dialog for the accounts given, through the collecting agent.
inline std::function<void(qint32 Agente, const QList<qint32> &Contas)> ImprimeBoletos3;

// The customer register open in the main window, for the monthly batch of receivables: the
// code of its customer (Null when it is not open or shows none), and the turn of its pages to
// the page of that index. Filled by the customer register's library; empty, there is none.
inline std::function<QVariant()> CodigoDoClienteAberto;
inline std::function<void(int Pagina)> PaginaDoClienteAberto;

// The check digits of a bank account's agency, account, and both together, by the bank's
// rule (a blank where the bank has none), for the cheque deposit file.
inline std::function<QChar(qint16 Banco, qint32 Agencia)> DVAgencia;
inline std::function<QChar(qint16 Banco, qint32 Agencia, qint32 Conta)> DVConta;
inline std::function<QChar(qint16 Banco, qint32 Agencia, qint32 Conta)> DVAgencia_Conta;

// The calls the finance windows make: the hook, or the apology when it is empty.
QString DVBanco_(const QVariant &Valor, qint16 Banco, bool Estrito, const QString &Padrao = {});
void ImprimeBoletos3_(qint32 Agente, const QList<qint32> &Contas);
QChar DVAgencia_(qint16 Banco, qint32 Agencia);
QChar DVConta_(qint16 Banco, qint32 Agencia, qint32 Conta);
QChar DVAgencia_Conta_(qint16 Banco, qint32 Agencia, qint32 Conta);

// "Desculpe, a emissão de boletos não está disponível nesta instalação."
QString Indisponivel();

} // namespace GanchosDeCobranca
