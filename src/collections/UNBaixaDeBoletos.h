#pragma once
// Settling one account at the counter from what the operator types or scans: the 44-digit bar
// code or the 47-digit typeable line of a slip, a cash receipt's code, an account's code or a
// slip's settlement code. Reconhece splits the text into the five fields of a typeable line;
// Decodifica reads the fields back into the slip's settlement code, due date and value; Procura
// finds the accounts and checks that they can be settled together; Grava writes the payment.
// Everything the operator typed reaches the database only as bound values.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGravaContas.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace UNBaixaDeBoletos {

// The five fields of a typeable line: Campo1 "NNNNN.NNNNN" (or the text as typed when it is
// no line), Campo2 and Campo3 eleven digits, Campo4 one, Campo5 fourteen.
struct TCampos {
    QString Campo1, Campo2, Campo3, Campo4, Campo5;
    bool Linha() const { return Campo1.size() == 11; }
};

// The text rule of the first field: a bar code or a typeable line fills the five fields alike;
// a receipt code becomes the code of its one account.
TCampos Reconhece(const QString &Texto);
// A field of eleven digits must end with the check digit of the ten before it:
// "Desculpe, o dígito de auto correção é inválido.".
void VerificaCampo(const QString &Campo);

struct TCodigo {
    qint64 CodigoDeBaixa = 0;   // the slip's code; 0 when an account code was typed
    qint32 Conta = 0;
    qint16 Banco = 0;
    qint32 Agencia = 0;
    qint64 Cedente = 0;
    TDateTime Vencimento;
    Currency Valor;
};
// The fields read back. Hoje decides which date a due-date factor names (the one nearest).
TCodigo Decodifica(const TCampos &Campos, TDateTime Hoje);

struct TContaAchada {
    qint32 Codigo = 0;
    Currency ValorDaConta, Acrescimos, Descontos, Abatimento;
};
struct TBaixa {
    QList<TContaAchada> Contas;
    qint16 Natureza = 0;
    QString Sacado, Memorando;
    TDateTime Vencimento;
    Currency ValorDoDocumento, Acrescimos, Descontos, Abatimento;
};
// The accounts of the code, checked to be settled together by this user.
TBaixa Procura(const TCodigo &Codigo);

// Writes the payment split (its accounts with form, amount and dates) over the one account
// found: the found account takes the first share of the payment and the other shares become
// new accounts of the same launch. The account is written only while still open with the value
// read. Returns the codes written.
QList<qint32> Grava(const TBaixa &Baixa, const FuncoesGrava::TAInfoConta &Pagamentos, Currency Acrescimos,
                    Currency Descontos);

} // namespace UNBaixaDeBoletos
