#pragma once
// Windows opened by their class name. A window of a later subsystem (finance, stock, cash...)
// is opened by the main windows and by other subsystems' windows through this registry, which
// each subsystem fills with its own windows (wired in src/app); a class nobody registered yet
// says so in Portuguese instead of opening anything.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

class QWidget;

namespace Janelas {

// How a registered window is shown: modal (waited for), or as a child of the main window's
// document area (a window of that class already open is brought forward instead).
enum class TModo { Modal, Filha };
using TFabrica = std::function<QWidget *(QWidget *parent)>;

void Registra(const QString &Classe, TFabrica Fabrica, TModo Modo = TModo::Modal);
void Remove(const QString &Classe);
bool Registrada(const QString &Classe);
// Every registered class, sorted: what the program can open by name.
QStringList Classes();
// Opens the window of the class. Modal: shown and waited for; returns the dialog's result
// (1 accepted, 0 otherwise; 0 for a window that is no dialog, once it is closed). Child:
// shown in the main window (modal when there is no main window); returns 1. A class nobody
// registered raises "Desculpe, esta janela ainda não está disponível nesta versão do sistema
// (<classe>)."
int Abre(const QString &Classe);
// Makes a window of the class without showing it; the caller shows and frees it. A class
// nobody registered raises as Abre does.
QWidget *Cria(const QString &Classe, QWidget *parent);
// Raises the message of a class nobody registered yet, for routines that stand in for a window
// a later part of the system brings.
[[noreturn]] void Indisponivel(const QString &Classe);

} // namespace Janelas
