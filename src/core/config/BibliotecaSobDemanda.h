#pragma once
// Shared libraries opened at their first use instead of at the program's start. The login
// window needs none of them (PostgreSQL's client, e-mail, local printing, spreadsheets, bar
// codes, password hashes), and each one linked the usual way costs every start its loading,
// with the dozens of libraries it brings in turn. The program is not linked to them: a source
// beside the code that calls one defines the library's own functions that the program calls,
// each handing the call to the library's function found at its first call
// (GESTAOBAR_SOB_DEMANDA). The callers are unchanged; a function called anywhere and missing
// from those sources is named by the link.

namespace SobDemanda {

// The address of that function of that library (its run-time name, e.g. "libpq.so.5"), the
// library opened at the first call. A library or function the computer lacks raises an
// Exception that names it and says what to install.
void *Funcao(const char *biblioteca, const char *nome);

} // namespace SobDemanda

// Inside the definition of a function of the library: `real`, the library's own function of
// the same name and type, looked up once.
#define GESTAOBAR_SOB_DEMANDA(biblioteca, funcao) \
    static const auto real = reinterpret_cast<decltype(&funcao)>(SobDemanda::Funcao(biblioteca, #funcao))
