#pragma once
// Programa: what the program sets up around its data module and main window, in one place
// that main() and the tests call alike: the hooks between the core library and the layers
// above it (login, splash, who counts as administrator, the failing-SQL viewer, the SQL
// trace), Qt's own texts in Portuguese, and the session's settings read once the login is
// done.

#include <memory>

class QTranslator;
class T_fmPR;
namespace Plataforma {
class TBarramentoLocal;
}

namespace Programa {

// Whether the logged-in user is an authenticated administrator: the login succeeded and he
// holds an enabled membership in the administrators' group. The name never counts.
bool AdministradorLogado();

// The hooks between the core library and the layers above it. Run once, before the data
// module is created.
void InstalaGanchos();

// Qt's own texts (standard buttons, the context menu of edits) in Portuguese. The translator
// belongs to the application; nullptr when Qt's translation is not installed (the texts then
// stay in English).
QTranslator *InstalaTraducao();

// After the login and before the main window: the typing rules and the code formats and
// identifier range of the shared settings. False when they could not be read: the error was
// shown and the program ends.
bool PreparaSessao();

// The local bus to this user's other running copies on this computer, listening and installed
// as the way of station messages and of the drawer request: a copy's drawer is answered by its
// sales main window (message 2024), a receiver's failure is shown as any handler's. When its
// folder is refused the bus stays off (the reason is in the log) and the program goes on
// alone. Kept by main() for the whole run.
std::unique_ptr<Plataforma::TBarramentoLocal> AbreBarramentoLocal();

// The program's main window: the restaurant edition's. Created once the session is prepared;
// it answers the station messages of the main windows (message 100 empties a reference cache).
std::unique_ptr<T_fmPR> CriaJanelaPrincipal();

// The main window's workstation messenger `msMensagens`: created as the window's, signed with
// the database's installation key, its lines handed to the window's relay, installed as the
// station messenger and activated. The program calls it once the main window exists.
void AtivaMensageiro(T_fmPR *janela);

} // namespace Programa
