#pragma once
// "Mapas": the business and the addresses of the customers of every open tab on our own map
// page (maps06.html) in the embedded browser, to plan the deliveries. The window loads the page,
// shows "Aguarde..." for eight seconds, then gives the page the origin and the addresses
// (Filtrar) and lists the addresses beside it; its buttons ask the page for the route, the
// origin and a print preview, and a double click on an address shows it on the map. Only calls
// of the page's script functions cross into the page, each with its values as literals.
//
// Built only with Qt WebEngine; the browser itself is the module Navegador.h describes, opened
// when the first map window is made.

#include "shell/fm.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <functional>
#include <memory>

class QEventLoop;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TNavegador;

class T_fmDSPreVendasMapa : public T_fm {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasMapa(QWidget *parent = nullptr);
    ~T_fmDSPreVendasMapa() override;

    // The browser's view.
    QWidget *wbMapa = nullptr;
    QWidget *pnlFiltro = nullptr;
    QPushButton *buFiltrar = nullptr, *buRota = nullptr, *buImprimir = nullptr, *buOrigem = nullptr;
    QWidget *pnlEnderecos = nullptr;
    QTableWidget *grEnderecos = nullptr;
    QLabel *pnlAguarde = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *TimerPainel = nullptr;

    // The clock of the two timers (a monotonic count of milliseconds); tests set it and call
    // the ticks themselves.
    static std::function<qint64()> Relogio;
    // The page to load in place of MapaDeEntregas::CaminhoDaPagina() (tests); empty: that one.
    static QString Pagina;

    // The ticks, which go by the clock: eight seconds after creation the addresses are shown
    // once; every second the waiting caption gets one more dot.
    void Timer1Timer();
    void TimerPainelTimer();

    // The commands.
    void buFiltrarClick();
    void buRotaClick();
    void buOrigemClick();
    void buImprimirClick();
    // Double click on a row of the grid (0 is the first).
    void grEnderecosDblClick(int Linha);

    // Runs a call text in the page and waits for it: false, after a warning, when the page
    // is not loaded; false, after an error box with the text, when the call raised.
    bool ExecutaScript(const QString &Chamada);
    // Waits for the page's load to end; true when it loaded.
    bool AguardaPagina();
    // The value of a script expression evaluated in the page (invalid when the page did not
    // answer); what ExecutaScript waits on.
    QVariant Avalia(const QString &Expressao);

private:
    void criaControles();
    void carregaPagina();
    void mostraPaineis();

    std::unique_ptr<TNavegador> navegador_;
    QPointer<QEventLoop> esperaDaPagina_;   // AguardaPagina's, while it waits
    qint64 criadoEm_ = 0;
    qint64 ultimoPonto_ = 0;
    int pontos_ = 3;           // "Aguarde..."
    bool carregando_ = false;
    bool carregada_ = false;
    bool mostrados_ = false;   // Timer1 has run
};
