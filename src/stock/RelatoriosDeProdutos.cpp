/*
 * Ties the product report, label and minimum stock windows to their class names, so that other
 * windows can open them through Janelas by string alone. Instala registers one factory under each
 * name, and Desinstala takes the same names out again.
 */
#include "stock/RelatoriosDeProdutos.h"

#include "shell/Janelas.h"
#include "stock/fmDIClientesEtiquetas.h"
#include "stock/fmDICurvaABC_Compras.h"
#include "stock/fmDIProdutos.h"
#include "stock/fmDLEstoqueMinimo.h"
#include "stock/fmDIProdutosEtiquetas.h"
#include "stock/fmDISugestaoDeCompras.h"
#include "stock/fmDITabelaDePrecos.h"
#include "stock/fmDIVariacaoDePrecos.h"

namespace RelatoriosDeProdutos {

void Instala()
{
    // The product register opens its two print actions through this name and hides them while it
    // is not registered, so the spelling has to match there too.
    Janelas::Registra(QStringLiteral("T_fmDIProdutos"), [](QWidget *parent) { return new T_fmDIProdutos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDITabelaDePrecos"), [](QWidget *parent) { return new T_fmDITabelaDePrecos(parent); });
    Janelas::Registra(QStringLiteral("T_fmDISugestaoDeCompras"), [](QWidget *parent) { return new T_fmDISugestaoDeCompras(parent); });
    Janelas::Registra(QStringLiteral("T_fmDIClientesEtiquetas"), [](QWidget *parent) { return new T_fmDIClientesEtiquetas(parent); });
    Janelas::Registra(QStringLiteral("T_fmDICurvaABC_Compras"), [](QWidget *parent) { return new T_fmDICurvaABC_Compras(parent); });
    Janelas::Registra(QStringLiteral("T_fmDIVariacaoDePrecos"), [](QWidget *parent) { return new T_fmDIVariacaoDePrecos(parent); });
    // opened by the financial summary's e-mail button, which has no menu item
    Janelas::Registra(QStringLiteral("T_fmDLEstoqueMinimo"), [](QWidget *parent) { return new T_fmDLEstoqueMinimo(parent); });
    Janelas::Registra(QStringLiteral("T_fmDIProdutosEtiquetas"),
                      [](QWidget *parent) { return new T_fmDIProdutosEtiquetas(parent); });
}

void Desinstala()
{
    // The eight names repeat those registered in Instala letter for letter; a class added there
    // and left out here would stay registered after Desinstala.
    for (const char *classe : {"T_fmDIProdutos", "T_fmDITabelaDePrecos", "T_fmDISugestaoDeCompras", "T_fmDIClientesEtiquetas", "T_fmDICurvaABC_Compras", "T_fmDIVariacaoDePrecos", "T_fmDLEstoqueMinimo", "T_fmDIProdutosEtiquetas"})
        Janelas::Remove(QString::fromLatin1(classe));
}

} // namespace RelatoriosDeProdutos
