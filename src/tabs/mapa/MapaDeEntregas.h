#pragma once
// The delivery map's routines that need no browser: the addresses of the open tabs' customers,
// the origin, where the page lies, the text of the page's script calls and the waiting caption.
// The window (fmDSPreVendasMapa.h) exists only when the program is built with Qt WebEngine;
// Registra installs it, or a stand-in that says the map is not available.
//
// The page "maps06.html" defines showAddress(address), Rota(), centerFirst(),
// gotoAddress(position from 0) and the delay TIME_OUT of the delayed calls. It takes the first
// address of a filtering as the origin and the following ones as the customers'.

#include <QtCore/QList>
#include <QtCore/QString>

namespace MapaDeEntregas {

// Installation settings (shared settings of all computers, section RESTAURANTE):
// the origin used when the company's own street address is empty ("Origem" when absent)...
inline const QString ChaveOrigem = QStringLiteral("MapaOrigem");
// ...and an online map server: the address of its page for one place, "{endereco}" standing for
// the place (absent: the page draws everything itself, offline).
inline const QString ChaveServidor = QStringLiteral("MapaServidor");
inline const QString OrigemPadrao = QStringLiteral("Origem");

// One row of the address query.
struct TEndereco {
    QString CEP, Endereco, Numero, Complemento, Bairro, Cidade, UF;
    // What the page is given: "Endereço, Número".
    QString Texto() const;
};

// The distinct addresses of the customers of every open tab that has a customer, ordered by
// street and number (the order of the grid and of the route).
QList<TEndereco> Enderecos();
// The origin: the company's street address ("Rua, número"), else the installation setting,
// else OrigemPadrao.
QString Origem();
// The online map server's address template; empty when none is set.
QString Servidor();

// The page: "maps06.html" beside the executable, else in the installed data folder
// (<prefix>/share/gestaobar beside <prefix>/bin); the first path when neither has it.
QString CaminhoDaPagina();

// Script texts. A value reaches the script as a JSON string literal, so quotes, backslashes
// and line breaks in an address stay part of the text and never end the call.
QString Literal(const QString &Valor);
QString ShowAddress(const QString &Endereco);
// Every call text ends with ";".
QString ComPontoEVirgula(const QString &Chamada);
// A call the page runs TIME_OUT milliseconds later (the route and the origin).
QString Atrasada(const QString &Chamada);
// The script that runs a call text in the page and answers true, or false when it raised.
QString Protegida(const QString &Chamada);

// The waiting caption with Pontos dots ("Aguarde."), and the count after Pontos: 1 to 7, then
// 1 again.
QString TextoDeAguarde(int Pontos);
int ProximosPontos(int Pontos);

// Whether this build has the map window.
bool Disponivel();
// Registers the window class "T_fmDSPreVendasMapa": the map, or a stand-in that only says
// (one warning box) that this build has no map.
void Registra();
// Before the QApplication is made: the browser's sandbox refuses to run as root, so it is
// turned off for a program running as root (and left alone otherwise).
void PreparaNavegador();

inline const QString MensagemIndisponivel =
    QStringLiteral("O mapa das entregas não está disponível nesta instalação: o programa foi compilado sem o "
                   "navegador embutido (Qt WebEngine). Peça ao suporte uma versão com o mapa.");

} // namespace MapaDeEntregas
