#pragma once
// The machine's printing services as text printers see them: where a port of a printer
// description leads, and the outlet that takes a document's raw bytes there. Text printers
// build their documents and decide chunks, pacing and retry questions; this layer only opens,
// writes and closes, and says whether it could.
//
// Ports a description may name:
//   "$" + name          a CUPS destination ("%" at either end widens the match)
//   a device path       a printer device, or a serial line (9600 8N1 unless SERIAL= says otherwise)
//   "socket://host[:port]"  a network printer, port 9100 by default, one connection per job
//   a file              only inside the spool folder System.ini names
//   "LPTn", "COMn"      /dev/lp(n-1) and /dev/ttyS(n-1)
//   anything else       a CUPS destination whose device URI is that text
// Descriptions come from shared data: nothing here creates a queue or a connection to a
// printer, runs a shell, or opens a path that is neither a character device nor a file of
// the spool folder.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

namespace Plataforma {

// One outlet of raw bytes. A text printer opens it once per copy and sends one job per chunk.
class TSaidaBruta {
public:
    virtual ~TSaidaBruta() = default;
    virtual bool Abre() = 0;
    // Starts one job (the document's name is what a queue shows).
    virtual bool IniciaJob(const QString &NomeDoDocumento) = 0;
    // Bytes taken, possibly fewer than given; -1 when none could be written.
    virtual qint64 Escreve(const QByteArray &Bytes) = 0;
    virtual bool TerminaJob() = 0;
    virtual bool Fecha() = 0;
    // The last failure's cause in Portuguese, for the log and the document shown instead.
    virtual QString Erro() const = 0;
};

// Where a port leads.
struct TDestino {
    enum TTipo { Cups, Dispositivo, Serial, Socket, Arquivo };
    TTipo Tipo = Dispositivo;
    QString Nome;       // the printer's name as the text printer shows it (CUPS name, device path, host)
    QString Endereco;   // CUPS destination, device or file path, host name
    quint16 PortaTcp = 0;
    QString Linha;      // "baud,bitsParityStop" ("9600,8N1"), serial lines only
};

// The answer to a port.
struct TResolucao {
    enum TSituacao { Encontrada, Invalida, NenhumaInstalada };
    TSituacao Situacao = Invalida;
    TDestino Destino;
    QString Motivo;     // why a port is invalid (refused path, unknown destination...), for the log
};

// The machine's printing services. The program uses the real ones; tests put their own.
class TImpressao {
public:
    virtual ~TImpressao() = default;
    // Resolves a port as written in a description. Serial is the description's SERIAL item
    // (empty: 9600,8N1).
    virtual TResolucao Localiza(const QString &Porta, const QString &Serial) = 0;
    // The names a warning lists as valid ports (the CUPS destinations).
    virtual QStringList ImpressorasInstaladas() = 0;
    // The outlet of a destination Localiza found.
    virtual std::unique_ptr<TSaidaBruta> CriaSaida(const TDestino &Destino) = 0;
    // Prints a UTF-8 text file on the default CUPS destination (no shell involved).
    virtual bool ImprimeArquivoDeTexto(const QString &Caminho, QString &Erro) = 0;
    // Hands a file to the desktop's program for its kind (the rich-text documents).
    virtual bool AbreNoPrograma(const QString &Caminho, QString &Erro) = 0;
    // The ports a setup dialog offers: "$" + each CUPS destination and the printer and serial
    // devices present (the pseudo-ports are the dialog's).
    virtual QStringList PortasDisponiveis() = 0;
};

// The services in force: the machine's own unless a test put others.
TImpressao &Impressao();
// Puts services in force (nullptr: back to the machine's own). The caller keeps ownership.
void SetImpressao(TImpressao *Servicos);

} // namespace Plataforma
