#pragma once
// The collection receipt: the lines of the banks' return files matched to the slips and
// accounts they pay, the accounts settled, the bank's tariffs booked as settled payables.
//
// A line is settled whole or not at all: its accounts are checked first (still open, same due
// date, a usable share of the payment each), then written in one transaction, each account
// only while it is still open with the value read; the slip's code is marked used only with its
// account. When any account of the line was changed meanwhile the line's writes are undone and
// the line reads "Conta não encontrada". Every record the run produces is kept in memory (the
// work list): it holds payers' names, addresses and amounts, and nothing of it goes to disk.

#include "collections/UNCobrancaRetorno.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

namespace UNCobrancaRecebimento {

struct TParametros {
    Currency Tolerancia;                 // percent of the open value; 0 for none
    qint16 ContaCorrenteDeDeposito = 0;
    qint16 ContaCorrenteDeRecebimento = 0;   // set: the payment date is written, else the credit date
    QString HistoricoDaTarifa;
    QString FornecedorDaTarifa;
};

// What a run's progress window shows; empty by default.
struct TProgresso {
    std::function<void(const QString &Arquivo, int Posicao, int Total)> Arquivo;
    std::function<void(qint64 CodigoDeBaixa, int Posicao, int Total)> Registro;
};

class TRecebimento {
public:
    explicit TRecebimento(const TParametros &Parametros);

    // The payment form the tariffs are booked with: refuses before anything is settled when no
    // active form of the slip species exists.
    static qint16 FormaDaTarifa();

    // Settles one record without message: true when every account of its slip was settled.
    // The records of its accounts go to the work list.
    bool Baixa(TRegistroDeRetorno &R);
    // Reads one file with the reader and settles its lines; books the tariffs of each credit
    // date. True when the file was read and its last line sent to settlement was settled.
    bool ProcessaArquivo(TCobrancaRetorno &Leitor, const QString &Caminho, const TProgresso &Progresso = {});
    // Books n tariffs adding up to Total, credited on Data, as one settled payable.
    void LancaTarifa(int n, Currency Total, TDateTime Data, const QString &NomeDoArquivo);

    QList<TRegistroDeRetorno> Trabalho;

private:
    TParametros p_;
};

// Thanks each payer of the settled lines once by e-mail (the settlement notice of the first of
// its accounts), when mail is set up.
void Agradece(const QList<TRegistroDeRetorno> &Trabalho);

// The code in groups: d/ddd-dd.ddd.ddd.ddd.
QString CodigoAgrupado(qint64 Codigo);

} // namespace UNCobrancaRecebimento
