/*
 * Gathers what the delivery map window needs and turns it into text for the page. Addresses come
 * from the database and the origin from the company data or the settings. Each address goes
 * through Literal into a showAddress call, which Atrasada can delay and Protegida can wrap so that
 * a script error comes back as false. The functions keep no state between calls. PreparaNavegador
 * sets an environment variable, so it has to run before the browser engine starts.
 */
#include "tabs/mapa/MapaDeEntregas.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseOrdem.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "shell/Janelas.h"
#ifdef GESTAOBAR_COM_MAPA
#include "tabs/mapa/fmDSPreVendasMapa.h"
#endif

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <unistd.h>

namespace MapaDeEntregas {

namespace {

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

} // namespace

QString TEndereco::Texto() const { return Endereco + QStringLiteral(", ") + Numero; }

QList<TEndereco> Enderecos()
{
    // DISTINCT covers all seven columns: two customers at one address give one row, but a
    // different Complemento gives two.
    const QString sql = DataBase::SrvDistinctInOrder(
        u8("SELECT DISTINCT C.CEP, C.Endereço, C.Número, C.Complemento, C.Bairro, C.Cidade, C.UF\n"
           "FROM Lançamentos L INNER JOIN Clientes C ON L.Cliente = C.Código\n"
           "WHERE (L.DataDeEmissão IS NULL) AND (L.Cliente > 0)\n"
           "AND C.Endereço IS NOT NULL AND C.Número IS NOT NULL"),
        DataBase::SrvOrderText(u8("Endereço")) + u8(", Número"));
    QList<TEndereco> enderecos;
    // The indexes follow the SELECT's column order and the braces follow TEndereco's field order.
    // All seven are strings, so a column moved in only one place still compiles and fills the
    // wrong fields.
    for (const QVector<QVariant> &r : TConnection::Default()->Select(sql).rows)
        enderecos.append({texto(r[0]), texto(r[1]), texto(r[2]), texto(r[3]), texto(r[4]), texto(r[5]), texto(r[6])});
    return enderecos;
}

QString Origem()
{
    const Funcoes::TDadosDaEmpresa &empresa = Funcoes::DadosDaEmpresa();
    const QString rua = empresa.Endereco.trimmed();
    // A Numero of 0 counts as no number, so the street then stands alone, without a trailing ",
    // 0".
    if (!rua.isEmpty()) return empresa.Numero != 0 ? rua + QStringLiteral(", ") + QString::number(empresa.Numero) : rua;
    const QString origem = Funcoes::ReadSystemConfig(0, Funcoes::SC_RESTAURANTE, ChaveOrigem, QString()).trimmed();
    return origem.isEmpty() ? OrigemPadrao : origem;
}

QString Servidor() { return Funcoes::ReadSystemConfig(0, Funcoes::SC_RESTAURANTE, ChaveServidor, QString()).trimmed(); }

QString CaminhoDaPagina()
{
    const QString pasta = QCoreApplication::applicationDirPath();
    const QString beside = QDir(pasta).filePath(QStringLiteral("maps06.html"));
    const QString instalada = QDir::cleanPath(pasta + QStringLiteral("/../share/gestaobar/maps06.html"));
    for (const QString &caminho : {beside, instalada})
        if (QFileInfo(caminho).isFile()) return caminho;
    // This path may not exist; it gives the caller a definite place to try or to name.
    return beside;
}

QString Literal(const QString &Valor)
{
    // The array's one element, cut out of "[...]": QJsonDocument escapes quotes, backslashes
    // and control characters. The two line separators JSON leaves alone are escaped too, for
    // script engines older than the ones that accept them inside strings.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{Valor}).toJson(QJsonDocument::Compact));
    // Drops the first and last characters, the array's brackets: ["Rua A"] becomes "Rua A" with
    // its quotes kept.
    json = json.mid(1, json.size() - 2);
    json.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

QString ShowAddress(const QString &Endereco) { return QStringLiteral("showAddress(") + Literal(Endereco) + u')'; }

QString ComPontoEVirgula(const QString &Chamada)
{
    // "Rota()" becomes "Rota();", while "Rota();" comes back unchanged, so wrapping a call twice
    // adds nothing.
    return Chamada.endsWith(u';') ? Chamada : Chamada + u';';
}

QString Atrasada(const QString &Chamada)
{
    return QStringLiteral("window.setTimeout(function() {") + ComPontoEVirgula(Chamada) + QStringLiteral(" }, TIME_OUT);");
}

// True means only that the text ran without raising at once. For a text made by Atrasada it says
// the timer was set; an error inside the delayed call comes later, outside this try.
QString Protegida(const QString &Chamada)
{
    // The call text itself travels as a literal and runs through the global eval, so a text
    // that does not even parse is caught here too.
    return QStringLiteral("(function() { try { (0, eval)(") + Literal(ComPontoEVirgula(Chamada))
           + QStringLiteral("); return true; } catch (e) { return false; } })()");
}

// Counts outside the range are clamped: 0 gives one dot and 9 gives seven.
QString TextoDeAguarde(int Pontos) { return QStringLiteral("Aguarde") + QString(qBound(1, Pontos, 7), u'.'); }

int ProximosPontos(int Pontos) { return Pontos >= 7 || Pontos < 1 ? 1 : Pontos + 1; }

bool Disponivel()
{
#ifdef GESTAOBAR_COM_MAPA
    return true;
#else
    return false;
#endif
}

void Registra()
{
#ifdef GESTAOBAR_COM_MAPA
    // Both builds register the same class name, so code opening the window needs no build
    // condition.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasMapa"), [](QWidget *parent) { return new T_fmDSPreVendasMapa(parent); },
                      Janelas::TModo::Filha);
#else
    // Registered as a modal window so that a missing window is simply nothing to show.
    Janelas::Registra(QStringLiteral("T_fmDSPreVendasMapa"), [](QWidget *) -> QWidget * {
        Funcoes::Alerta(MensagemIndisponivel);
        return nullptr;
    });
#endif
}

void PreparaNavegador()
{
    if (!Disponivel() || ::geteuid() != 0) return;
    // A non-empty value already in the environment is kept; an unset or empty one becomes "1".
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace MapaDeEntregas
