#include "finance/ServicosFinanceiros.h"

#include "core/values/Funcoes.h"
#include "finance/ContasEstados.h"
#include "finance/fmDLEdicaoDeContas_BX.h"
#include "shell/Janelas.h"

namespace ServicosFinanceiros {

bool TServicosFinanceiros::InsereConta(const QStringList &Campos, const QVariantList &Valores, qint32 &Conta)
{
    return Financas::TServicos::InsereConta(Campos, Valores, Conta);
}

bool TServicosFinanceiros::EditaConta(qint32 Conta) { return Financas::TServicos::EditaConta(Conta); }

bool TServicosFinanceiros::VisualizaConta(qint32 Conta, const QString &Titulo, const QColor &Cor)
{
    return Financas::TServicos::VisualizaConta(Conta, Titulo, Cor);
}

// Operation 4 settles the accounts together, 5 pays part of one (the dispatcher hands one
// account at a time).
bool TServicosFinanceiros::BaixaContas(int Operacao, const QList<qint32> &Contas)
{
    if (Operacao != ContasEstados::opBaixar && Operacao != ContasEstados::opBaixarParcialmente)
        Funcoes::Nunca(QStringLiteral("Operação de baixa inválida."));
    if (Contas.isEmpty()) return false;
    return fmDLEdicaoDeContas_BX::Baixa(Operacao, Contas);
}

void Instala()
{
    Financas::InstalaServicos(std::make_unique<TServicosFinanceiros>());
}

} // namespace ServicosFinanceiros
