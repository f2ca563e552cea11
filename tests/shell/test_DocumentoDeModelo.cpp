// Documents made from an HTML template: the fields filled with escaped values, written as an
// OpenDocument text only its owner reads, nothing at all without a template.

#include "Planilha.h"
#include "TestHelpers.h"
#include "shell/DocumentoDeModelo.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test starts with an empty temporary directory, and the data home points into it so that
// documents land there. SetUp only names the template; escreveModelo creates it, so a test that
// skips that call runs without one. Members die in reverse order, dados_ before dir_.
class DocumentosDeModelo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        dados_.Set(dir_.filePath(u"dados"_s));
        modelo_ = dir_.filePath(u"Modelo.html"_s);
    }
    void escreveModelo(const QString &html)
    {
        QFile f(modelo_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
    }
    QTemporaryDir dir_;
    ScopedEnv dados_{"XDG_DATA_HOME"};
    QString modelo_;
};

} // namespace

TEST_F(DocumentosDeModelo, FieldsAreFilledAsTextAndTheFileIsItsOwnersOnly)
{
    // The field {{ contato }} has blanks and a small c, yet must still find the value given as
    // Contato.
    escreveModelo(u"<html><body><p>Cliente: {{Nome}}</p><p>Contato: {{ contato }}</p><pre>{{Produtos}}</pre>"
                  "<p>Sem valor: [{{Ausente}}]</p></body></html>"_s);
    // The value of Contato looks like a field itself; a second pass over the filled text would
    // turn it into the client's name.
    const QString arquivo = DocumentoDeModelo::Mescla(
        modelo_,
        {{u"Nome"_s, u"ÁGUA & CIA <b>LTDA</b>"_s},
         {u"Contato"_s, u"{{Nome}}"_s},
         {u"Produtos"_s, u"PIZZAS\r\n\tCALABRESA"_s}},
        u"Orçamento 12"_s);
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_TRUE(arquivo.startsWith(DocumentoDeModelo::Pasta()));
    EXPECT_TRUE(arquivo.endsWith(u"Orçamento 12.odt"_s));
    // The mask drops the owner's bits, so the test fails if the group or others may read or write.
    EXPECT_EQ(QFileInfo(arquivo).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                                  | QFile::WriteOther),
              QFile::Permissions());
    const QString conteudo = QString::fromUtf8(Planilha::Parte(arquivo, u"content.xml"_s));
    ASSERT_FALSE(conteudo.isEmpty());
    EXPECT_TRUE(conteudo.contains(u"ÁGUA &amp; CIA &lt;b&gt;LTDA&lt;/b&gt;"_s)) << "markup in a value stays text";
    EXPECT_TRUE(conteudo.contains(u"Contato: {{Nome}}"_s)) << "a value is never read as a field";
    // The words are sought apart, leaving open how the line break and tab between them are stored.
    EXPECT_TRUE(conteudo.contains(u"PIZZAS"_s));
    EXPECT_TRUE(conteudo.contains(u"CALABRESA"_s));
    EXPECT_TRUE(conteudo.contains(u"Sem valor: []"_s));
}

TEST_F(DocumentosDeModelo, WithoutATemplateNothingIsWritten)
{
    EXPECT_TRUE(DocumentoDeModelo::Mescla(modelo_, {{u"Nome"_s, u"ANA"_s}}, u"Nada"_s).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(DocumentoDeModelo::Pasta() + u"Nada.odt"_s));
}
