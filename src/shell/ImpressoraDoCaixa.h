#pragma once
// The cash printer of this computer, as the data modules, the main windows and the calculator
// use it. The printers subsystem makes the object (text printer, pre-printed invoice printer
// or a fiscal printer, all TInterfaceDoCaixa in printing/ImpressoraDoCaixa.h) and
// installs the search that finds it; until it does, and on a computer without a cash printer,
// there is none: ImpressoraDoCaixa::Atual() answers nullptr and every caller treats that as
// "no cash printer, no open cash session".

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <memory>

class TInterfaceDoCaixa {
public:
    virtual ~TInterfaceDoCaixa() = default;

    // The computer the printer belongs to (Computadores.Código), the open cash session's code
    // (0 when no session is open) and when that session opened.
    int Computador = 0;
    int Sessao = 0;
    TDateTime AberturaDaSessao;

    // True when this register has an open cash session.
    virtual bool CaixaAberto() const { return Sessao > 0; }
    // The register's bank or cash account (Contas-Correntes code).
    virtual int ContaCorrente() const { return 0; }
    // The daily-closing check of the open session: may warn, may raise.
    virtual void VerificaFechamentoDiario(bool /*Avisa*/) {}
    // The cash dialogs, each opened when a session is open.
    virtual void Pagamento() {}
    virtual void PosicaoDoCaixa() {}
    virtual void Lancamentos() {}
    virtual void Permuta() {}
    // Closes the register's cash session; `Encerra` also ends the program.
    virtual void FechaOCaixa(bool /*Encerra*/) {}
    // The printer's own operations (a fiscal printer's readings, the paper roll, the drawer).
    virtual void LeituraX() {}
    virtual void ReducaoZ() {}
    virtual void LeituraMemoriaFiscal() {}
    virtual void TrocaBobina() {}
    virtual void AbreGaveta(bool /*Espera*/) {}
    virtual bool EhFiscal() const { return false; }
    virtual void RelatorioDeMesasAbertas() {}
    virtual void ImprimeCardapio() {}
    // Prints Texto as a free document under Titulo (a fiscal printer: a management report),
    // wrapped to the printer's line when Quebrar; the third and fifth values are the
    // printers' own (the base printer ignores them).
    virtual void ImprimeDocumento(const QString & /*Titulo*/, const QString & /*Texto*/, int /*Reservado1*/,
                                  bool /*Quebrar*/, int /*Reservado2*/) {}
    // The column count of the text printer behind it (0 when not set).
    virtual int Colunas() const { return 0; }
};

namespace ImpressoraDoCaixa {
// This computer's cash printer, or nullptr when there is none.
TInterfaceDoCaixa *Atual();
// Makes this computer's cash printer from its Computadores row, or leaves none (what the
// installed search decides; without one, none). The object before it is freed first.
void ProcureAImpressoraDoCaixa();
// The search the printers subsystem installs (wired in src/app): it returns the object for
// this computer, or nullptr. A search may install the object itself (Instala) as soon as it
// exists, so that what it runs next finds it, and then return nullptr.
void SetProcura(std::function<std::unique_ptr<TInterfaceDoCaixa>()> procura);
// Puts an object in place of the search's answer (tests install a fake printer this way).
void Instala(std::unique_ptr<TInterfaceDoCaixa> impressora);
// Forgets the object (end of the program, tests).
void Libera();
// While it lives, Atual() answers the printer whose start-up checks run (before it is
// installed): what those checks call on the way (the card transactions a stopped sale left
// behind) finds the printer they belong to.
class TEmInicio {
public:
    explicit TEmInicio(TInterfaceDoCaixa *impressora);
    ~TEmInicio();
    TEmInicio(const TEmInicio &) = delete;
    TEmInicio &operator=(const TEmInicio &) = delete;

private:
    TInterfaceDoCaixa *anterior_;
};
} // namespace ImpressoraDoCaixa
