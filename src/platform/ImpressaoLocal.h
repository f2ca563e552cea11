#pragma once
// The machine's own printing services: CUPS destinations, printer devices, serial lines,
// network printers and files of the spool folder. Impressao() hands these out unless a test
// put others; tests build them with their own CUPS list, spool folder and time-outs.

#include "platform/ImpressaoBruta.h"

#include <QtCore/QList>
#include <functional>
#include <optional>

namespace Plataforma {

// One CUPS destination as the matching sees it.
struct TDestinoCups {
    QString Nome;               // "queue" or "queue/instance"
    QString UriDoDispositivo;   // the queue's device URI ("usb://...", "socket://..."); may be empty
    bool Padrao = false;        // the user's default destination
};

// A serial line's settings, from "baud,bitsParityStop" ("9600,8N1").
struct TLinhaSerial {
    qint32 Velocidade = 9600;
    int Bits = 8;               // 5 to 8
    char Paridade = 'N';        // N, E (even), O (odd), M (mark), S (space)
    int Parada = 1;             // 1 or 2 stop bits
    QString Texto() const;      // back to "9600,8N1"
};
// Reads a SERIAL item; blanks around the parts and letter case do not matter, an empty text
// gives 9600,8N1. False, with the cause in Erro, for anything else.
bool InterpretaSerial(const QString &Serial, TLinhaSerial &Linha, QString &Erro);

// Whether a CUPS destination's name answers a "$" port's name, ignoring case: "%word%" when
// the name contains the word, "%end" when it ends with it, "start%" when it begins with it,
// otherwise when they are equal.
bool NomeCupsCasa(const QString &Padrao, const QString &Nome);

struct TOpcoesDaImpressao {
    // The CUPS destinations; unset: the ones CUPS lists now.
    std::function<QList<TDestinoCups>()> DestinosCups;
    // The folder whose files may take documents; unset: System.ini [Impressao] PastaDeSpool
    // (absent or empty: no file takes documents).
    std::optional<QString> PastaDeSpool;
    // This computer's name in "$\\computer\queue"; empty: the session's network name, else the
    // host name.
    QString NomeDoComputador;
    // How long a network printer may take to accept a connection.
    int TempoDeConexaoMs = 5000;
    // How long a device, serial line or network printer may take no byte before a write gives up
    // with what it has taken.
    int TempoSemProgressoMs = 10000;
};

class TImpressaoDaMaquina : public TImpressao {
public:
    explicit TImpressaoDaMaquina(TOpcoesDaImpressao Opcoes = {});

    TResolucao Localiza(const QString &Porta, const QString &Serial) override;
    QStringList ImpressorasInstaladas() override;
    std::unique_ptr<TSaidaBruta> CriaSaida(const TDestino &Destino) override;
    bool ImprimeArquivoDeTexto(const QString &Caminho, QString &Erro) override;
    bool AbreNoPrograma(const QString &Caminho, QString &Erro) override;
    QStringList PortasDisponiveis() override;

    // The spool folder in force, canonical, without a trailing "/"; empty when none exists.
    QString PastaDeSpool() const;

private:
    QList<TDestinoCups> destinos() const;
    TResolucao resolveCaminho(const QString &Caminho, const QString &Serial) const;

    TOpcoesDaImpressao opcoes_;
};

// The System.ini key naming the spool folder.
inline constexpr const char *SecaoDeSpool = "Impressao";
inline constexpr const char *ChaveDeSpool = "PastaDeSpool";

} // namespace Plataforma
