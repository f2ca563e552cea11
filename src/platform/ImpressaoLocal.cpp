/*
 * Turns the port text of a printer description into a destination, and a destination into the
 * outlet that writes to it. Localiza tries the forms of a port in a fixed order: CUPS name,
 * network address, LPT or COM number, full path, and last the device URI of a queue. Paths go
 * through ExaminaCaminho with the spool folder, which is read afresh at each use, as is the CUPS
 * list. The options given at construction can replace the CUPS list, the spool folder and the
 * computer's name. The remaining methods print a text file on the default queue, open a file on
 * the desktop and list the ports on offer.
 */
#include "platform/ImpressaoLocal.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "platform/Caminhos.h"
#include "platform/Saidas.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtSerialPort/QSerialPortInfo>
#include <cups/cups.h>
#include <sys/stat.h>

namespace Plataforma {

// Writes the compact form InterpretaSerial reads back, such as "9600,8N1"; resolveCaminho stores
// it as the destination's Linha.
QString TLinhaSerial::Texto() const
{
    return QStringLiteral("%1,%2%3%4").arg(Velocidade).arg(Bits).arg(QChar::fromLatin1(Paridade)).arg(Parada);
}

// Linha goes back to its defaults before anything is read, so an empty text succeeds with them and
// a refused one leaves them in place. Erro is written only on failure. For example, "115200, 7e1"
// gives speed 115200, 7 bits, parity E and 1 stop bit.
bool InterpretaSerial(const QString &Serial, TLinhaSerial &Linha, QString &Erro)
{
    Linha = TLinhaSerial();
    const QString texto = Serial.trimmed();
    if (texto.isEmpty()) return true;
    // Blanks may surround the comma but not split the last three characters: "9600, 8N1" passes
    // and "9600,8 N1" does not. At most seven digits keep toInt from overflowing before the range
    // test.
    static const QRegularExpression formato(QStringLiteral("^\\s*(\\d{2,7})\\s*,\\s*([5-8])([NEOMS])([12])\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = formato.match(texto);
    const qint32 velocidade = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (!m.hasMatch() || velocidade < 50 || velocidade > 4000000) {
        Erro = QStringLiteral("SERIAL=%1 não é válido: escreva a velocidade, os bits, a paridade (N, E, O, M ou S) e "
                              "os bits de parada, por exemplo SERIAL=9600,8N1.")
                   .arg(Serial);
        return false;
    }
    Linha.Velocidade = velocidade;
    Linha.Bits = m.captured(2).toInt();
    // The pattern ignores case, so the letter is raised here to give Linha a single form.
    Linha.Paridade = char(m.captured(3).toUpper().at(0).toLatin1());
    Linha.Parada = m.captured(4).toInt();
    return true;
}

// The place of "%" picks the test: "%bar%" is contained, "%bar" ends the name, "bar%" starts it,
// and without "%" the whole name must be equal. Case is ignored throughout. A lone "%" counts only
// as a leading one, so its word is empty and it matches nothing.
bool NomeCupsCasa(const QString &Padrao, const QString &Nome)
{
    // An empty word matches nothing: "$%" must not pick whichever queue comes first.
    const bool abre = Padrao.startsWith(u'%'), fecha = Padrao.size() > 1 && Padrao.endsWith(u'%');
    if (abre && fecha) {
        const QString palavra = Padrao.mid(1, Padrao.size() - 2);
        return !palavra.isEmpty() && Nome.contains(palavra, Qt::CaseInsensitive);
    }
    if (abre) {
        const QString fim = Padrao.mid(1);
        return !fim.isEmpty() && Nome.endsWith(fim, Qt::CaseInsensitive);
    }
    if (fecha) return Nome.startsWith(Padrao.chopped(1), Qt::CaseInsensitive);
    return Nome.compare(Padrao, Qt::CaseInsensitive) == 0;
}

namespace {

// Copies the CUPS list into Qt strings, so nothing returned depends on the array freed at the end.
QList<TDestinoCups> destinosDoCups()
{
    QList<TDestinoCups> lista;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        TDestinoCups d;
        d.Nome = QString::fromUtf8(dests[i].name);
        // An instance is a named set of options of a queue; it is shown as "queue/instance", which
        // ImprimeArquivoDeTexto later cuts back to the queue.
        if (dests[i].instance) d.Nome += u'/' + QString::fromUtf8(dests[i].instance);
        // A destination without this option gives a null pointer, which fromUtf8 turns into an
        // empty text; Localiza therefore never compares an empty port with it.
        d.UriDoDispositivo = QString::fromUtf8(cupsGetOption("device-uri", dests[i].num_options, dests[i].options));
        d.Padrao = dests[i].is_default != 0;
        lista.append(d);
    }
    cupsFreeDests(n, dests);
    return lista;
}

TResolucao invalida(const QString &Motivo)
{
    TResolucao r;
    r.Situacao = TResolucao::Invalida;
    r.Motivo = Motivo;
    return r;
}

// Kept apart from invalida so that a caller can tell a machine without queues from a wrongly
// written port.
TResolucao nenhumaFila()
{
    TResolucao r;
    r.Situacao = TResolucao::NenhumaInstalada;
    r.Motivo = QStringLiteral("Não há filas de impressão no CUPS.");
    return r;
}

TResolucao encontrada(TDestino::TTipo Tipo, const QString &Nome, const QString &Endereco)
{
    TResolucao r;
    r.Situacao = TResolucao::Encontrada;
    r.Destino.Tipo = Tipo;
    r.Destino.Nome = Nome;
    r.Destino.Endereco = Endereco;
    return r;
}

TResolucao localizaSocket(const QString &Porta)
{
    const QUrl url(Porta, QUrl::StrictMode);
    // 9100 stands in only when no port is written; an explicit 0 stays 0 and is refused below.
    const int porta = url.port(9100);
    // Only a host and a port mean something to a raw connection, so a user, query, fragment or
    // path is refused; a lone trailing "/" passes.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != u'/') ||
        url.hasQuery() || url.hasFragment() || porta < 1 || porta > 65535)
        return invalida(QStringLiteral("'%1' não é um endereço de impressora de rede: escreva socket://endereço ou "
                                       "socket://endereço:porta.")
                            .arg(Porta));
    TResolucao r = encontrada(TDestino::Socket, url.host(), url.host());
    r.Destino.PortaTcp = quint16(porta);
    return r;
}

} // namespace

TImpressaoDaMaquina::TImpressaoDaMaquina(TOpcoesDaImpressao Opcoes)
    : opcoes_(std::move(Opcoes))
{
}

QList<TDestinoCups> TImpressaoDaMaquina::destinos() const
{
    return opcoes_.DestinosCups ? opcoes_.DestinosCups() : destinosDoCups();
}

// Gives an empty text when no usable folder is set, and ExaminaCaminho then refuses regular files.
// A folder set in the options wins over System.ini even when it is empty.
QString TImpressaoDaMaquina::PastaDeSpool() const
{
    const QString pasta =
        (opcoes_.PastaDeSpool ? *opcoes_.PastaDeSpool
                              : Funcoes::TIniFile(Funcoes::SystemIniFileName())
                                    .ReadString(QLatin1String(SecaoDeSpool), QLatin1String(ChaveDeSpool), QString()))
            .trimmed();
    // Only a folder named in full: a relative one would depend on where the program started.
    if (pasta.isEmpty() || !QDir::isAbsolutePath(pasta) || !QFileInfo(pasta).isDir()) return {};
    // ExaminaCaminho compares this with the canonical parent of a file, so a spool folder reached
    // through a link must be resolved here or its files would be refused.
    return QFileInfo(pasta).canonicalFilePath();
}

TResolucao TImpressaoDaMaquina::resolveCaminho(const QString &Caminho, const QString &Serial) const
{
    const TExameDeCaminho exame = ExaminaCaminho(Caminho, PastaDeSpool());
    switch (exame.Tipo) {
    case TExameDeCaminho::Recusado:
        return invalida(exame.Motivo);
    case TExameDeCaminho::Dispositivo:
        return encontrada(TDestino::Dispositivo, Caminho, Caminho);
    case TExameDeCaminho::Arquivo:
        return encontrada(TDestino::Arquivo, Caminho, Caminho);
    // Only a serial line goes on to read Serial, so a malformed SERIAL item does not refuse a
    // plain device or a spool file.
    case TExameDeCaminho::Serial:
        break;
    }
    TLinhaSerial linha;
    QString erro;
    if (!InterpretaSerial(Serial, linha, erro)) return invalida(erro);
    TResolucao r = encontrada(TDestino::Serial, Caminho, Caminho);
    r.Destino.Linha = linha.Texto();
    return r;
}

TResolucao TImpressaoDaMaquina::Localiza(const QString &Porta, const QString &Serial)
{
    if (Porta.startsWith(u'$')) {
        QString nome = Porta.mid(1);
        // A share of this computer is its local queue. Another computer's share is used only
        // when a queue of that name exists here: no connection to a printer is ever made.
        QString computador = opcoes_.NomeDoComputador;
        // The name set in the options comes first, then the session's network name; an empty name
        // or ".." gives way to the host name.
        if (computador.isEmpty()) computador = Funcoes::InfoSessao().NomeDaRede;
        if (computador.isEmpty() || computador == QStringLiteral("..")) computador = QSysInfo::machineHostName();
        const QString local = QStringLiteral("\\\\") + computador + u'\\';
        // On a computer named CAIXA, "\\CAIXA\Cozinha" becomes "Cozinha", while a share of another
        // computer keeps its full name for the search.
        if (!computador.isEmpty() && nome.startsWith(local, Qt::CaseInsensitive)) nome = nome.mid(local.size());
        const QList<TDestinoCups> lista = destinos();
        if (lista.isEmpty()) return nenhumaFila();
        // The search runs from the end, so the last match wins: with queues Bar1 and Bar2, "$Bar%"
        // gives Bar2.
        for (qsizetype i = lista.size() - 1; i >= 0; --i)
            if (NomeCupsCasa(nome, lista[i].Nome)) return encontrada(TDestino::Cups, lista[i].Nome, lista[i].Nome);
        if (nome.startsWith(QStringLiteral("\\\\")))
            return invalida(QStringLiteral("'%1' é uma impressora de outro computador e não há fila do CUPS com esse "
                                           "nome: instale a fila no CUPS e use o nome dela.")
                                .arg(nome));
        return invalida(QStringLiteral("Nenhuma fila do CUPS corresponde a '%1'.").arg(nome));
    }
    if (Porta.startsWith(QStringLiteral("socket://"), Qt::CaseInsensitive)) return localizaSocket(Porta);

    static const QRegularExpression lptCom(QStringLiteral("^(LPT|COM)([1-9][0-9]{0,2})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lptCom.match(Porta);
    if (m.hasMatch()) {
        // Ports count from 1 and devices from 0: LPT1 is /dev/lp0 and COM2 is /dev/ttyS1. LPT0
        // does not fit the pattern and ends up compared with the queues' URIs.
        const int n = m.captured(2).toInt() - 1;
        const bool impressora = m.captured(1).compare(QStringLiteral("LPT"), Qt::CaseInsensitive) == 0;
        return resolveCaminho((impressora ? QStringLiteral("/dev/lp%1") : QStringLiteral("/dev/ttyS%1")).arg(n), Serial);
    }
    if (Porta.startsWith(u'/')) return resolveCaminho(Porta, Serial);

    // Anything else may be the device of a CUPS queue, written as CUPS shows it.
    const QList<TDestinoCups> lista = destinos();
    if (lista.isEmpty()) return nenhumaFila();
    // Without this test an empty port would equal the empty URI of a queue that tells none.
    if (!Porta.isEmpty())
        for (qsizetype i = lista.size() - 1; i >= 0; --i)
            if (lista[i].UriDoDispositivo.compare(Porta, Qt::CaseInsensitive) == 0)
                return encontrada(TDestino::Cups, lista[i].Nome, lista[i].Nome);
    return invalida(QStringLiteral("Nenhuma fila do CUPS imprime em '%1'.").arg(Porta));
}

QStringList TImpressaoDaMaquina::ImpressorasInstaladas()
{
    QStringList nomes;
    for (const TDestinoCups &d : destinos()) nomes.append(d.Nome);
    return nomes;
}

// The spool folder is looked up again rather than kept from Localiza, so the outlet gets the
// setting in force now.
std::unique_ptr<TSaidaBruta> TImpressaoDaMaquina::CriaSaida(const TDestino &Destino)
{
    switch (Destino.Tipo) {
    case TDestino::Cups:
        return CriaSaidaCups(Destino.Endereco);
    case TDestino::Dispositivo:
        return CriaSaidaDispositivo(Destino.Endereco, PastaDeSpool(), opcoes_.TempoSemProgressoMs);
    case TDestino::Serial:
        return CriaSaidaSerial(Destino.Endereco, Destino.Linha, PastaDeSpool(), opcoes_.TempoSemProgressoMs);
    case TDestino::Socket:
        return CriaSaidaSocket(Destino.Endereco, Destino.PortaTcp, opcoes_.TempoDeConexaoMs, opcoes_.TempoSemProgressoMs);
    case TDestino::Arquivo:
        return CriaSaidaArquivo(Destino.Endereco, PastaDeSpool());
    }
    // Every enumerator returns above; only a Tipo outside them gets here, and it is handled as a
    // file.
    return CriaSaidaArquivo(Destino.Endereco, PastaDeSpool());
}

// Success means that CUPS accepted the job, not that paper came out.
bool TImpressaoDaMaquina::ImprimeArquivoDeTexto(const QString &Caminho, QString &Erro)
{
    if (!QFileInfo(Caminho).isFile()) {
        Erro = QStringLiteral("O arquivo '%1' não existe.").arg(Caminho);
        return false;
    }
    QString padrao;
    for (const TDestinoCups &d : destinos())
        if (d.Padrao) padrao = d.Nome;
    if (padrao.isEmpty()) {
        Erro = QStringLiteral("Não há impressora padrão no CUPS para imprimir '%1': escolha uma nas configurações de "
                              "impressão do sistema.")
                   .arg(Caminho);
        return false;
    }
    // cupsPrintFile2 takes a queue name, so "Bar/rascunho" is sent as "Bar".
    const QByteArray fila = padrao.section(u'/', 0, 0).toUtf8();
    const QByteArray arquivo = QFile::encodeName(Caminho);
    const QByteArray titulo = QFileInfo(Caminho).fileName().toUtf8();
    cups_option_t *opcoes = nullptr;
    // The type is stated so that CUPS takes the file as plain text instead of guessing from its
    // contents.
    int n = cupsAddOption("document-format", CUPS_FORMAT_TEXT, 0, &opcoes);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, fila.constData(), arquivo.constData(), titulo.constData(), n, opcoes);
    cupsFreeOptions(n, opcoes);
    // Job numbers are positive; 0 means that CUPS refused the file.
    if (job <= 0) {
        Erro = QStringLiteral("A impressora '%1' não aceitou '%2': %3.").arg(padrao, Caminho, QString::fromUtf8(cupsLastErrorString()));
        return false;
    }
    return true;
}

bool TImpressaoDaMaquina::AbreNoPrograma(const QString &Caminho, QString &Erro)
{
    const QFileInfo info(Caminho);
    if (!info.isFile()) {
        Erro = QStringLiteral("O arquivo '%1' não existe.").arg(Caminho);
        return false;
    }
    // The path is made absolute because a URL from a relative one would not name the file. Success
    // tells only that the desktop took the request.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        Erro = QStringLiteral("Não há programa no computador para abrir '%1': instale um editor de documentos e imprima o "
                              "arquivo por ele.")
                   .arg(Caminho);
        return false;
    }
    return true;
}

QStringList TImpressaoDaMaquina::PortasDisponiveis()
{
    QStringList portas;
    for (const QString &nome : ImpressorasInstaladas()) portas.append(u'$' + nome);

    QStringList dispositivos;
    const auto acrescenta = [&dispositivos](const QString &Pasta, const QString &Filtro) {
        const QDir pasta(Pasta);
        // Device nodes are listed only with QDir::System; the filter also lets ordinary files
        // through, which the stat below drops.
        for (const QString &nome : pasta.entryList({Filtro}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            struct stat st {};
            const QString caminho = pasta.filePath(nome);
            // stat follows links, so a link to a character device is offered too.
            if (::stat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISCHR(st.st_mode)) dispositivos.append(caminho);
        }
    };
    acrescenta(QStringLiteral("/dev/usb"), QStringLiteral("lp*"));
    acrescenta(QStringLiteral("/dev"), QStringLiteral("lp*"));
    // Serial lines that exist as hardware: every computer lists ttyS0 to ttyS31 whether or not.
    static const QRegularExpression serial(QStringLiteral("^/dev/tty(S|USB|ACM)[0-9]+$"));
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (serial.match(info.systemLocation()).hasMatch()) dispositivos.append(info.systemLocation());
    // Only the devices are sorted, as text, so ttyS10 comes before ttyS2; the queues stay first,
    // in the order CUPS gave.
    dispositivos.sort();
    dispositivos.removeDuplicates();
    return portas + dispositivos;
}

} // namespace Plataforma
