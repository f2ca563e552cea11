#pragma once
// A TEF manager for tests: a thread watching a private request folder that answers the
// requests by scenario with "IntPos.sts" and "IntPos.001" in a private response folder, and
// records every request it takes. A manager that is not started yet reads nothing; the
// program the till starts to activate it is a small script, so activation runs for real: the
// script leaves a mark the simulator counts as one start.
//
//     SimuladorTEF sim;                       // folders under its own temporary folder
//     sim.Cenario = SimuladorTEF::Aprova;
//     sim.Inicia();                           // already running, or leave it to be started
//     TEF::TTEF tef(sim.Gestores());

#include "cash/TEF.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <atomic>
#include <thread>

class SimuladorTEF {
public:
    enum TCenario {
        Aprova,              // approved, with receipt lines
        AprovaSemLinhas,     // approved without receipt lines
        Recusa,              // declined, the reason in 030-000
        NuncaConfirma,       // never acknowledges, even when started
        Atrasa,              // answers after Atraso milliseconds
    };

    struct TRequisicao {
        QStringList Linhas;
        bool Completa = false;   // ended with "999-999 = 0" when taken
        unsigned Modo = 0;       // permission bits of the request file
    };

    explicit SimuladorTEF(int Gestor = 1);
    ~SimuladorTEF();   // stops the thread
    SimuladorTEF(const SimuladorTEF &) = delete;
    SimuladorTEF &operator=(const SimuladorTEF &) = delete;

    // Starts watching; Ativo says whether the manager runs already.
    void Inicia(bool Ativo = true);
    void Para();

    // The managers for the component: this one at its index, with the starter program.
    std::array<TEF::TGestorTEF, TEF::MaxGestor + 1> Gestores() const;
    TEF::TGestorTEF Gestor() const;

    QString Pasta() const { return dir_.path(); }
    QString Requisicao() const { return dir_.path() + QStringLiteral("/req/"); }
    QString Resposta() const { return dir_.path() + QStringLiteral("/resp/"); }
    QString Local() const { return dir_.path() + QStringLiteral("/local/"); }
    QString Programa() const { return dir_.path() + QStringLiteral("/bin/gerenciador"); }

    // How many times the starter program ran.
    int Inicios() const;
    QList<TRequisicao> Requisicoes() const;

    // Writes a response of another identification as a leftover of an earlier run.
    void DeixaRespostaVelha(qint32 Identificacao);

    std::atomic<int> Cenario{Aprova};
    std::atomic<int> Atraso{0};
    int Rede = 1;                 // network code answered (1: REDECARD, 10: HCARD)
    QStringList LinhasDoComprovante{QStringLiteral("\"  COMPROVANTE  \""), QStringLiteral("VALOR 10,00"),
                                    QString()};
    QString TextoDeRecusa = QStringLiteral("TRANSACAO NEGADA");
    // An ADM answer naming a cancelled transaction: its NSU (0: none).
    std::atomic<qint64> NSUCancelado{0};

private:
    void Laco();
    void Atende(const QStringList &Linhas);
    static void Grava(const QString &Arquivo, const QStringList &Linhas);

    int gestor_;
    QTemporaryDir dir_;
    std::thread thread_;
    std::atomic<bool> parar_{false};
    std::atomic<bool> ativo_{false};
    mutable QMutex mutex_;
    QList<TRequisicao> requisicoes_;
    qint64 nsu_ = 100;
};
