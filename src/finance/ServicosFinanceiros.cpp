#include "finance/ServicosFinanceiros.h"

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

bool TServicosFinanceiros::BaixaContas(int Operacao, const QList<qint32> &Contas)
{
    return Financas::TServicos::BaixaContas(Operacao, Contas);
}

void Instala()
{
    Financas::InstalaServicos(std::make_unique<TServicosFinanceiros>());
}

} // namespace ServicosFinanceiros
