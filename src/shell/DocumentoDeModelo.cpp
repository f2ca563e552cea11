#include "shell/DocumentoDeModelo.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocument>
#include <QtGui/QTextDocumentWriter>

namespace DocumentoDeModelo {

std::function<bool(const QString &)> AbreDocumento = [](const QString &Arquivo) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Arquivo).absoluteFilePath()));
};

QString Pasta() { return Funcoes::AdjustFolderTerm(Funcoes::PastaPrivadaDosDados(QStringLiteral("Documentos"))); }

namespace {

// A value as HTML text: markup characters escaped, line breaks kept.
QString comoHtml(const QString &Valor)
{
    QString texto = Valor.toHtmlEscaped();
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    texto.replace(u'\n', QStringLiteral("<br/>"));
    texto.replace(u'\t', QStringLiteral("&#9;"));
    return texto;
}

} // namespace

QString Mescla(const QString &Modelo, const QList<QPair<QString, QString>> &Valores, const QString &NomeBase)
{
    QFile modelo(Modelo);
    if (!QFileInfo(Modelo).isFile()) return {};
    if (!modelo.open(QIODevice::ReadOnly))
        Funcoes::MyExcept(QStringLiteral("Desculpe, não foi possível ler o modelo \"") + Modelo + QStringLiteral("\"."));
    const QString html = QString::fromUtf8(modelo.readAll());
    modelo.close();

    // One pass over the template: a value holding "{{...}}" is not read as a field again.
    static const QRegularExpression campo(QStringLiteral("\\{\\{([^{}]{1,60})\\}\\}"));
    QString preenchido;
    qsizetype inicio = 0;
    for (auto it = campo.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        preenchido += html.mid(inicio, m.capturedStart() - inicio);
        const QString nome = m.captured(1).trimmed();
        for (const auto &v : Valores)
            if (v.first.compare(nome, Qt::CaseInsensitive) == 0) {
                preenchido += comoHtml(v.second);
                break;
            }
        inicio = m.capturedEnd();
    }
    preenchido += html.mid(inicio);

    QTextDocument documento;
    documento.setHtml(preenchido);
    const QString arquivo = Pasta() + NomeBase + QStringLiteral(".odt");
    QFile::remove(arquivo);
    // Made owner-only before anything of the customer is written into it.
    {
        QFile vazio(arquivo);
        if (!vazio.open(QIODevice::WriteOnly))
            Funcoes::MyExcept(QStringLiteral("Desculpe, não foi possível gravar \"") + arquivo + QStringLiteral("\"."));
        vazio.close();
        Funcoes::TornaPrivado(arquivo);
    }
    QTextDocumentWriter escritor(arquivo, QByteArrayLiteral("odf"));
    if (!escritor.write(&documento))
        Funcoes::MyExcept(QStringLiteral("Desculpe, não foi possível gravar \"") + arquivo + QStringLiteral("\"."));
    return arquivo;
}

} // namespace DocumentoDeModelo
