#pragma once
// The finance services the other subsystems call through Financas::TServicos: the account
// dialog to insert, edit or view an account, the settlement of accounts and the transfers.

#include "shell/Financas.h"

namespace ServicosFinanceiros {

class TServicosFinanceiros : public Financas::TServicos {
public:
    bool InsereConta(const QStringList &Campos, const QVariantList &Valores, qint32 &Conta) override;
    bool EditaConta(qint32 Conta) override;
    bool VisualizaConta(qint32 Conta, const QString &Titulo, const QColor &Cor) override;
    bool BaixaContas(int Operacao, const QList<qint32> &Contas) override;
    bool Transfere(qint32 &Codigo) override;
    void TransferirValores(int Sentido) override;
};

// Installs the services and registers the finance windows.
void Instala();

} // namespace ServicosFinanceiros
