/*
 * Reads a weight from the serial scale and turns it into a number. GetPeso opens the port for a
 * single call, polls it in a few rounds, and passes the bytes through Leituras, which cuts them
 * into runs, Aceita, which wants the runs to agree, and Converte, which places the decimal point.
 * The settings are kept in g_config after the first read until Esquece clears them, and the pause
 * between rounds can be replaced through SetPausa.
 */
#include "cash/FuncoesCaixaBalanca.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"

#include <QtCore/QThread>
#include <QtSerialPort/QSerialPort>

#include <exception>

namespace FuncoesCaixa {

namespace {

// -1 marks a setting as not yet read, so assigning a fresh Configuracao is enough to forget them
// all.
struct Configuracao {
    int porta = -1, velocidade = -1, decimais = -1;
};
Configuracao g_config;

std::function<void(int)> g_pausa;

int le(int &guardado, const char *chave, int padrao)
{
    // The setting is fetched for this computer's name and stored through the reference. A stored
    // value of -1 looks like "not read" and is fetched again at each call.
    if (guardado == -1)
        guardado = Funcoes::ReadSystemConfig(Funcoes::InfoSessao().Computador, u8("CONFIGURAÇÕES"), u8(chave), padrao);
    return guardado;
}

void pausa(int ms)
{
    if (g_pausa)
        g_pausa(ms);
    else
        QThread::msleep(ms);
}

constexpr int RodadasMaximas = 7;
constexpr int PausaAposConsulta = 133;
constexpr qint64 LeituraMaxima = 255;
constexpr int TamanhoDaLeitura = 16;
constexpr int LeiturasMaximas = 4;

bool controle(QChar c) { return c.unicode() < 0x20; }

} // namespace

int BalancaPorta() { return le(g_config.porta, "BalançaPorta", 0); }
int BalancaBaudRate() { return le(g_config.velocidade, "BaudRate", 9600); }
int BalancaDecimais() { return le(g_config.decimais, "BalançaDecimais", 0); }

namespace Balanca {

QString Dispositivo(int Porta)
{
    return Funcoes::ReadLocalConfig(QStringLiteral("Balanca"), QStringLiteral("COM%1").arg(Porta),
                                    QStringLiteral("/dev/ttyS%1").arg(Porta - 1))
        .trimmed();
}

int Velocidade(int BaudRate)
{
    switch (BaudRate) {
    case 1200:
    case 2400:
    case 4800:
        return BaudRate;
    default:
        return 9600;
    }
}

QStringList Leituras(const QString &Lido)
{
    // Whatever is not a digit, full stop, minus sign or control character is dropped, so unit
    // letters and blanks vanish without splitting a run. Control characters stay because they
    // separate the runs.
    QString texto;
    for (const QChar c : Lido)
        if (controle(c) || c == u'-' || c == u'.' || c.isDigit()) texto.append(c);
    qsizetype inicio = 0, fim = texto.size();
    while (inicio < fim && controle(texto[inicio])) ++inicio;
    while (fim > inicio && controle(texto[fim - 1])) --fim;
    texto = texto.mid(inicio, fim - inicio);
    if (texto.size() < 5) return {};

    // From the newest character back: a run keeps its first 16 characters, as a reading
    // longer than that is noise anyway.
    QStringList leituras;
    QString atual;
    // With "00123", two control characters and "00123", the walk from the end collects the newer
    // "00123", closes it at the first control character, passes the second with nothing collected,
    // and closes the older run at index 0. Without the test for index 0 the oldest run would be
    // lost.
    for (qsizetype i = texto.size() - 1; i >= 0 && leituras.size() < LeiturasMaximas; --i) {
        const QChar c = texto[i];
        if (!controle(c)) atual = (QString(c) + atual).left(TamanhoDaLeitura);
        if ((controle(c) || i == 0) && !atual.isEmpty()) {
            leituras.append(atual);
            atual.clear();
        }
    }
    return leituras;
}

QString Aceita(const QStringList &Leituras)
{
    if (Leituras.isEmpty()) return {};
    // A lone run is accepted as it is. "00123" twice gives "00123", while "00123" and "00120" give
    // an empty result, and GetPeso polls again.
    QString aceito = Leituras.first();
    for (qsizetype i = 1; i < Leituras.size(); ++i) {
        if (Leituras[i].isEmpty()) break;
        if (Leituras[i] != Leituras.first()) aceito.clear();
    }
    return aceito;
}

double Converte(const QString &Aceito, int Decimais)
{
    if (Aceito.isEmpty()) return 0;
    QString numero = Aceito;
    // With 3 decimals "00123" becomes "00.123", that is 0.123. A reading that has its own full
    // stop ignores the setting.
    if (!numero.contains(u'.') && Decimais > 0) numero.insert(qMax<qsizetype>(0, numero.size() - Decimais), u'.');
    bool ok = false;
    const double valor = numero.toDouble(&ok);   // the C locale: the full stop is the decimal point
    return ok ? valor : 0;
}

void SetPausa(std::function<void(int milliseconds)> Pausa) { g_pausa = std::move(Pausa); }

void Esquece() { g_config = {}; }

} // namespace Balanca

double GetPeso()
{
    const int porta = BalancaPorta();
    if (porta <= 0) return 0;
    QString aceito;
    try {
        QSerialPort serial;
        serial.setPortName(Balanca::Dispositivo(porta));
        if (!serial.open(QIODevice::ReadWrite)) return 0;
        serial.setBaudRate(Balanca::Velocidade(BalancaBaudRate()));
        serial.setDataBits(QSerialPort::Data8);
        serial.setParity(QSerialPort::NoParity);
        // Each round reads first and polls only if nothing was accepted, so the answer to a poll
        // is read in the next round. A silent scale costs at least 7 pauses of 133 ms, nearly a
        // second, before the weight comes out as 0.
        for (int rodada = 0; rodada < RodadasMaximas; ++rodada) {
            // What has arrived, without waiting for more: the first round reads a scale that
            // streams its weight before it is ever polled.
            serial.waitForReadyRead(0);
            const QByteArray lido = serial.read(LeituraMaxima);
            if (!lido.isEmpty()) {
                aceito = Balanca::Aceita(Balanca::Leituras(QString::fromLatin1(lido)));
                if (!aceito.isEmpty()) break;
            }
            serial.write("\x05", 1);
            serial.waitForBytesWritten(PausaAposConsulta);
            pausa(PausaAposConsulta);
        }
        serial.close();
    } catch (const std::exception &) {
        return 0;
    }
    return Balanca::Converte(aceito, BalancaDecimais());
}

} // namespace FuncoesCaixa
