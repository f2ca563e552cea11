#pragma once
// The product and purchase reports and the labels, registered by class name for the report
// menus, the product register's print menu and the financial summary's e-mail button.

namespace RelatoriosDeProdutos {
void Instala();
// Forgets them again (tests that must leave the program as they found it).
void Desinstala();
} // namespace RelatoriosDeProdutos
