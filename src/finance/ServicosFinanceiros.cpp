/*
 * Connects the finance dialogs to the rest of the program in two ways: as the service object that
 * Financas hands out, and as window classes registered under a text name. The service methods keep
 * no state: each builds its record dialog on the stack or passes the call to a dialog's own
 * function, then hands back the outcome. Instala does both registrations, so it has to run before
 * a caller asks for the services or opens one of these windows by name.
 */
#include "finance/ServicosFinanceiros.h"

#include "finance/dlContas.h"
#include "finance/dlContas3.h"
#include "core/values/Funcoes.h"
#include "finance/ContasEstados.h"
#include "finance/fmDLEdicaoDeContas_BX.h"
#include "finance/fmDLEdicaoDeContas_VW.h"
#include "finance/fmDBHistoricos.h"
#include "finance/fmDBDemonstrativos.h"
#include "finance/fmDBPrevisoesOrcamentarias.h"
#include "finance/fmDLBaixa.h"
#include "finance/fmDLTransferencia.h"
#include "finance/fmDLTransferencia_CH.h"
#include "finance/fmDLFluxoDeCaixa.h"
#include "finance/fmResumoFinanceiro.h"
#include "finance/diContas.h"
#include "finance/fmDIReceitas.h"
#include "finance/fmDIContaCorrente.h"
#include "finance/fmDICheques.h"
#include "finance/fmDILancamentos.h"
#include "finance/fmDICobrancas.h"
#include "finance/fmDITransferencias.h"
#include "shell/Janelas.h"

namespace ServicosFinanceiros {

// Campos and Valores run in parallel: the names are joined with semicolons and the values follow
// in the same order. Conta is written only when the dialog reports success, so after a cancelled
// insert the caller still has its old number.
bool TServicosFinanceiros::InsereConta(const QStringList &Campos, const QVariantList &Valores, qint32 &Conta)
{
    T_dlContas dialogo;
    QVariant valores;
    // A single value travels bare and several travel as one list: {7} becomes 7, while {7, 2}
    // stays a list of two. With no values the variant stays invalid.
    if (Valores.size() == 1) valores = Valores.first();
    else if (!Valores.isEmpty()) valores = Valores;
    const bool ok = dialogo.ExecuteInsert(Campos.join(u';'), valores, true);
    if (ok) Conta = dialogo.Conta;
    return ok;
}

bool TServicosFinanceiros::EditaConta(qint32 Conta)
{
    T_dlContas dialogo;
    return dialogo.ExecuteEdit(QStringLiteral("Conta"), Conta);
}

// The colour is packed with red in the lowest byte, so pure red gives 255 and pure blue 16711680.
// An invalid colour gives 0, the same number as black.
bool TServicosFinanceiros::VisualizaConta(qint32 Conta, const QString &Titulo, const QColor &Cor)
{
    T_dlContas dialogo;
    // the record dialog's colour number: blue, green and red bytes
    const int cor = Cor.isValid() ? (Cor.blue() << 16) | (Cor.green() << 8) | Cor.red() : 0;
    return dialogo.ExecuteView(QStringLiteral("Conta"), Conta, Titulo, cor);
}

// Operation 4 settles the accounts together, 5 pays part of one (the dispatcher hands one
// account at a time).
bool TServicosFinanceiros::BaixaContas(int Operacao, const QList<qint32> &Contas)
{
    // The operation is checked before the list, so a wrong one reaches Nunca even when there are
    // no accounts.
    if (Operacao != ContasEstados::opBaixar && Operacao != ContasEstados::opBaixarParcialmente)
        Funcoes::Nunca(QStringLiteral("Operação de baixa inválida."));
    // With nothing to settle no dialog opens, and the caller is told that nothing was done.
    if (Contas.isEmpty()) return false;
    return fmDLEdicaoDeContas_BX::Baixa(Operacao, Contas);
}

// A transfer from the accounts browser: the new transfer's first debit account.
bool TServicosFinanceiros::Transfere(qint32 &Codigo) { return fmDLTransferencia::TransferirValores(0, &Codigo); }

// The cash register's supply (1) and withdrawal (-1).
void TServicosFinanceiros::TransferirValores(int Sentido) { fmDLTransferencia::TransferirValores(Sentido); }

// The text names are the keys by which windows are asked for, so renaming a class here means
// changing its callers' strings too. Each function creates a new window with the parent it
// receives.
void Instala()
{
    // The unique pointer hands ownership of the service object over to Financas.
    Financas::InstalaServicos(std::make_unique<TServicosFinanceiros>());
    dlContas::Registra();
    dlContas3::Registra();
    // Four windows pass TModo::Filha explicitly; the others take the default mode of Registra.
    Janelas::Registra(QStringLiteral("T_fmDLEdicaoDeContas_VW"),
                      [](QWidget *parent) { return new T_fmDLEdicaoDeContas_VW(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDLFluxoDeCaixa"),
                      [](QWidget *parent) { return new T_fmDLFluxoDeCaixa(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmResumoFinanceiro"),
                      [](QWidget *parent) { return new T_fmResumoFinanceiro(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLBaixaCH"), [](QWidget *parent) { return new T_fmDLBaixaCH(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLBaixaCC"), [](QWidget *parent) { return new T_fmDLBaixaCC(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLTransferencia_CH"),
                      [](QWidget *parent) { return new T_fmDLTransferencia_CH(parent); });
    Janelas::Registra(QStringLiteral("T_diContas"), [](QWidget *parent) { return new T_diContas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDIReceitas"), [](QWidget *parent) { return new T_fmDIReceitas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDIContaCorrente"), [](QWidget *parent) { return new T_fmDIContaCorrente(parent); });
    Janelas::Registra(QStringLiteral("T_fmDITransferencias"), [](QWidget *parent) { return new T_fmDITransferencias(parent); });
    Janelas::Registra(QStringLiteral("T_fmDICobrancas"), [](QWidget *parent) { return new T_fmDICobrancas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDILancamentos"), [](QWidget *parent) { return new T_fmDILancamentos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDICheques"), [](QWidget *parent) { return new T_fmDICheques(parent); });
    Janelas::Registra(QStringLiteral("T_fmDICopiasDeCheques"), [](QWidget *parent) { return new T_fmDICopiasDeCheques(parent); });
    Janelas::Registra(QStringLiteral("T_fmDBHistoricos"), [](QWidget *parent) { return new T_fmDBHistoricos(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDBDemonstrativos"),
                      [](QWidget *parent) { return new T_fmDBDemonstrativos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDBPrevisoesOrcamentarias"),
                      [](QWidget *parent) { return new T_fmDBPrevisoesOrcamentarias(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(QStringLiteral("T_fmDLPlanilhaOrcamentaria"),
                      [](QWidget *parent) { return new T_fmDLPlanilhaOrcamentaria(parent); });
}

} // namespace ServicosFinanceiros
