/*
 * Fills the fields of an HTML template with escaped values and saves the result as an OpenDocument
 * text through Qt's rich-text classes. Both ways in read the template whole, fill it in one pass
 * per record and hand the finished HTML to grava. Mescla makes one copy and names the file itself
 * inside Pasta(); MesclaTodos joins one copy of the page's body per record and writes where its
 * caller says. Showing the result is a separate call, AbreDocumento.
 */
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
    // Escaping comes first: after the replacements below it would turn the tags they insert into
    // visible text.
    QString texto = Valor.toHtmlEscaped();
    // The pair goes before the single "\n", so a Windows line end gives one break and leaves no
    // stray "\r".
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    texto.replace(u'\n', QStringLiteral("<br/>"));
    texto.replace(u'\t', QStringLiteral("&#9;"));
    return texto;
}

} // namespace

namespace {

QString leModelo(const QString &Modelo)
{
    QFile modelo(Modelo);
    if (!modelo.open(QIODevice::ReadOnly))
        Funcoes::MyExcept(QStringLiteral("Desculpe, não foi possível ler o modelo \"") + Modelo + QStringLiteral("\"."));
    return QString::fromUtf8(modelo.readAll());
}

// Names match after trimming, letter case ignored: "Sr. {{ nome }}, {{Cidade}}" with only Nome =
// Ana gives "Sr. Ana, ". Braces around more than 60 characters are no field and stay as text.
QString preenche(const QString &html, const QList<QPair<QString, QString>> &Valores)
{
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
    return preenchido;
}

void grava(const QString &html, const QString &arquivo)
{
    QTextDocument documento;
    documento.setHtml(html);
    // The result is not tested: with no older file there is nothing to remove, and one that stays
    // is emptied by the open below.
    QFile::remove(arquivo);
    // Made owner-only before anything of the customer is written into it.
    {
        QFile vazio(arquivo);
        if (!vazio.open(QIODevice::WriteOnly))
            Funcoes::MyExcept(QStringLiteral("Desculpe, não foi possível gravar \"") + arquivo + QStringLiteral("\"."));
        vazio.close();
        Funcoes::TornaPrivado(arquivo);
    }
    // The format is named, so it does not depend on the suffix of a caller's file name. The writer
    // refills the file just made, which keeps its rights.
    QTextDocumentWriter escritor(arquivo, QByteArrayLiteral("odf"));
    if (!escritor.write(&documento))
        Funcoes::MyExcept(QStringLiteral("Desculpe, não foi possível gravar \"") + arquivo + QStringLiteral("\"."));
}

// The part of a page between <body> and </body>; the whole text when it has no body.
QString corpo(const QString &html)
{
    const qsizetype abre = html.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    if (abre < 0) return html;
    // The opening tag may carry attributes, so the content starts after its ">".
    const qsizetype inicio = html.indexOf(u'>', abre);
    const qsizetype fim = html.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (inicio < 0 || fim < inicio) return html;
    return html.mid(inicio + 1, fim - inicio - 1);
}

} // namespace

QString Mescla(const QString &Modelo, const QList<QPair<QString, QString>> &Valores, const QString &NomeBase)
{
    if (!QFileInfo(Modelo).isFile()) return {};
    const QString arquivo = Pasta() + NomeBase + QStringLiteral(".odt");
    grava(preenche(leModelo(Modelo), Valores), arquivo);
    return arquivo;
}

void MesclaTodos(const QString &Modelo, const QList<QList<QPair<QString, QString>>> &Registros, const QString &Arquivo)
{
    // Only the body is repeated; what the template's head holds, styles included, does not reach
    // the document.
    const QString modelo = corpo(leModelo(Modelo));
    QString html = QStringLiteral("<html><body>");
    for (qsizetype i = 0; i < Registros.size(); ++i) {
        // The break stands before each copy but the first: three records give two breaks.
        html += i == 0 ? QStringLiteral("<div>") : QStringLiteral("<div style=\"page-break-before: always\">");
        html += preenche(modelo, Registros.at(i)) + QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");
    grava(html, Arquivo);
}

} // namespace DocumentoDeModelo
