/*
 * Keeps one table from class name to window factory and show mode, and opens windows from it.
 * Registra fills the table; Cria and Abre look a class up, and an unknown one ends in the
 * exception of Indisponivel. Abre hands a child window to the main window when there is one;
 * otherwise it runs the window modally and frees it.
 */
#include "shell/Janelas.h"

#include "core/values/Exception.h"
#include "shell/fm.h"
#include "shell/fmPR.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

namespace Janelas {

namespace {

struct TRegistro {
    TFabrica fabrica;
    TModo modo = TModo::Modal;
};

// The table is built on the first call, so a registration made during another unit's static
// initialisation finds it ready.
QHash<QString, TRegistro> &registros()
{
    static QHash<QString, TRegistro> r;
    return r;
}

} // namespace

void Registra(const QString &Classe, TFabrica Fabrica, TModo Modo) { registros().insert(Classe, {std::move(Fabrica), Modo}); }

void Remove(const QString &Classe) { registros().remove(Classe); }

bool Registrada(const QString &Classe) { return registros().contains(Classe); }

QStringList Classes()
{
    QStringList classes = registros().keys();
    classes.sort();
    return classes;
}

void Indisponivel(const QString &Classe)
{
    throw Exception(
        QStringLiteral("Desculpe, esta janela ainda não está disponível nesta versão do sistema (%1).").arg(Classe));
}

namespace {

// Returns a copy, so the entry Abre holds stays whole if the table changes while its window is
// open.
TRegistro registro(const QString &Classe)
{
    const auto it = registros().constFind(Classe);
    if (it == registros().constEnd()) Indisponivel(Classe);
    return *it;
}

} // namespace

QWidget *Cria(const QString &Classe, QWidget *parent) { return registro(Classe).fabrica(parent); }

int Abre(const QString &Classe)
{
    const TRegistro registro = Janelas::registro(Classe);
    if (registro.modo == TModo::Filha) {
        if (T_fmPR *principal = T_fmPR::Instance()) {
            principal->OpenChildByClass(Classe, [&] { return registro.fabrica(principal); });
            return 1;
        }
    }
    // The guard turns null if the window is destroyed while its events run; the wait then ends and
    // the delete below does nothing.
    QPointer<QWidget> janela = registro.fabrica(fm::MainForm());
    if (!janela) return 0;
    int resultado = 0;
    if (auto *dialogo = qobject_cast<QDialog *>(janela.data())) {
        resultado = dialogo->exec() == QDialog::Accepted ? 1 : 0;
    } else {
        janela->setWindowModality(Qt::ApplicationModal);
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        janela->show();
        while (janela && janela->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A child shown modally still reports 1, as it does when the main window takes it.
        resultado = registro.modo == TModo::Filha ? 1 : 0;
    }
    delete janela.data();
    return resultado;
}

} // namespace Janelas
