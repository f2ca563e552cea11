/*
 * Connects the stock windows to the window registry. One call stores, under each class name, a
 * factory that builds that window on the parent it is given; no window is built at that point.
 * Code elsewhere can then open a stock window by name alone, without including its header. The
 * same call fills the hook through which the dialog that closes months is reached directly.
 */
#include "stock/Estoque.h"

#include "shell/Janelas.h"
#include "stock/fmCNProdutos.h"
#include "stock/fmDSMovimento.h"
#include "stock/fmDSMovimento_AD_CT.h"
#include "stock/fmDSMovimento_AD_ES.h"
#include "stock/fmDSMovimento_AD_ES_CM.h"
#include "shell/fmDLEncerrarPeriodo.h"
#include "stock/fmDLEncerrarPeriodo.h"
#include "stock/fmDSLIBalancos.h"
#include "stock/fmDSMovimento_AD_IN.h"
#include "stock/fmDSMovimento_AD_TN.h"
#include "stock/fmDSMovimento_AD_TR.h"
#include "stock/fmDLConsultaProdutos.h"
#include "stock/fmDLReajusteDePrecos.h"

namespace Estoque {

void Instala()
{
    // The key is plain text, so it has to match the name used by whoever opens the window; the
    // compiler cannot notice a difference.
    Janelas::Registra(QStringLiteral("T_fmCNProdutos"), [](QWidget *parent) { return new T_fmCNProdutos(parent); },
                      Janelas::TModo::Filha);
    // This window and the one above ask for the Filha mode; the registrations below give no mode
    // and take the default of Registra.
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_E"), [](QWidget *parent) { return new T_fmDSMovimento_E(parent); },
                      Janelas::TModo::Filha);
    // The entry dialogs of the stock window, opened by module.
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_ES_EN"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_ES_EN(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_ES_SD"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_ES_SD(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_ES_CM"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_ES_CM(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_CT"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_CT(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_TR"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_TR(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_TN_FB"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_TN_FB(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_TN_BN"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_TN_BN(parent); });
    Janelas::Registra(QStringLiteral("T_fmDSMovimento_AD_IN"),
                      [](QWidget *parent) { return new T_fmDSMovimento_AD_IN(parent); });
    // The stock counts, from the main window's "Balanços".
    Janelas::Registra(QStringLiteral("T_fmDSLIBalancos"), [](QWidget *parent) { return T_fmDSLIBalancos::Cria(parent); });
    // Closing stock months: from its menu item, and for the month a stock view needs.
    Janelas::Registra(QStringLiteral("T_fmDLEncerrarPeriodo"), [](QWidget *parent) { return new T_fmDLEncerrarPeriodo(parent); });
    // The registration above serves callers that open the dialog by name. Here the function itself
    // is handed over, so callers of the hook need not know the dialog's class.
    fmDLEncerrarPeriodo::Dialogo = T_fmDLEncerrarPeriodo::EncerrarPeriodo;
    Janelas::Registra(QStringLiteral("T_fmDLConsultaProdutos"), [](QWidget *parent) { return new T_fmDLConsultaProdutos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDLReajusteDePrecos"), [](QWidget *parent) { return new T_fmDLReajusteDePrecos(parent); });
}

} // namespace Estoque
