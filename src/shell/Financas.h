#pragma once
// What the finance subsystem gives the others: the account dialog, the settlement and transfer
// forms and the value transfer, behind one small interface the finance subsystem installs
// (wired in src/app). Its other windows open through the window registry (Janelas) by class
// name. Until finance is installed every call says in Portuguese that the window is not
// available yet; nothing pretends to have been done.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <memory>

namespace Financas {

class TServicos {
public:
    virtual ~TServicos() = default;
    // The account dialog ("Contas"), keyed by "Conta": a new account with the given fields
    // preset; true when the user confirmed, with the new account's code in Conta.
    virtual bool InsereConta(const QStringList &Campos, const QVariantList &Valores, qint32 &Conta);
    // The account dialog on one account, to edit; true when confirmed.
    virtual bool EditaConta(qint32 Conta);
    // The account dialog on one account, read-only, with its caption and colour.
    virtual bool VisualizaConta(qint32 Conta, const QString &Titulo, const QColor &Cor);
    // The settlement form ("Baixar"): operation 4 settles the accounts, 5 one at a time; true
    // when confirmed.
    virtual bool BaixaContas(int Operacao, const QList<qint32> &Contas);
    // The transfer form ("Transferir"): true when confirmed, with the code of what it created.
    virtual bool Transfere(qint32 &Codigo);
    // The transfer dialog between bank and cash accounts: 1 a credit, -1 a debit.
    virtual void TransferirValores(int Sentido);
};

// The installed services (the stand-in that refuses, until finance installs its own).
TServicos &Servicos();
void InstalaServicos(std::unique_ptr<TServicos> servicos);   // nullptr: back to the stand-in

} // namespace Financas
