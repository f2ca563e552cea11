#pragma once
// The delivery map's embedded browser behind a small interface of our own. The browser itself
// (Qt WebEngine) lives in a module that the program opens when a map window is first made: the
// engine is over a hundred megabytes with half a million relocations and makes an OpenGL
// context as it loads, and linked into the program it held up every start, login window
// included, for a window most sessions never open. Only Qt types cross the interface, so the
// module links Qt alone and shares no state of the program's.

#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

class QPrinter;
class QString;
class QUrl;
class QVariant;
class QWidget;

class TNavegador {
public:
    virtual ~TNavegador() = default;
    // The view, made a child of the parent given at the creation; the object deletes it
    // (before the browser's profile, which it outlives otherwise).
    virtual QWidget *Vista() const = 0;
    // Lets the local page reach addresses on the network (an online map server).
    virtual void PermiteRede() = 0;
    // Loads the address; AoTerminar gets, at the end of each load, whether it loaded.
    virtual void Carrega(const QUrl &Endereco, std::function<void(bool)> AoTerminar) = 0;
    // Evaluates the script in the page; Resposta gets its value, while the view lives.
    virtual void Executa(const QString &Script, std::function<void(const QVariant &)> Resposta) = 0;
    // Prints the page on the printer in the background; AoTerminar when it has.
    virtual void Imprime(QPrinter *Impressora, std::function<void()> AoTerminar) = 0;
};

// The module's one entry point, found by this name.
#define GESTAOBAR_CRIA_NAVEGADOR "gestaobar_cria_navegador"
extern "C" {
using TCriaNavegador = TNavegador *(QWidget *Pai);
}

namespace MapaDeEntregas {

// A browser whose view is a child of Pai, the module opened at the first call. A module that
// cannot be opened raises an Exception naming it.
std::unique_ptr<TNavegador> CriaNavegador(QWidget *Pai);

} // namespace MapaDeEntregas
