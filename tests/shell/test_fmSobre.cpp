// The About box and the version information: the panel's lines for a known version, database,
// disk and memory; the database of each kind of connection string; the memory of several
// machines; the disk bar's red "cannot tell" and its two shares; the double click between the
// panel and the credits; the missing system information tool; the one source of the version
// for the box, the session record and whoever asks TVVersionInfo.

#include "FormTestSupport.h"
#include "core/config/FuncoesArquivos.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "shell/T_dm.h"
#include "shell/VVersionInfo.h"
#include "shell/fmSobre.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <memory>

namespace {

constexpr qint64 GB = 1024LL * 1024 * 1024;

// /proc/meminfo of a machine with that much memory in all and available (kibibytes).
QByteArray memInfo(qint64 totalKB, qint64 availableKB)
{
    return QStringLiteral("MemTotal:       %1 kB\nMemFree:          123456 kB\nMemAvailable:   %2 kB\n"
                          "Buffers:          204800 kB\nHugePages_Total:       0\n")
        .arg(totalKB)
        .arg(availableKB)
        .toLatin1();
}

class Sobre : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        sessao_ = Funcoes::InfoSessao();
        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        s.VersaoDoArquivo = u8("0.1.0");
        s.DataDoExecutavel = TDateTime::encode(2024, 3, 5, 14, 7);
        s.Copyright = u8("Todos os direitos reservados.");
        s.TrocaUsuario(u8("7"), u8("JOÃO"), 1);
        Funcoes::SetApplicationTitle(u8("GestãoBar"));
        disco = {u8("/"), 40 * GB, 100 * GB};
        T_dm::EspacoEmDisco = [this] { return disco; };
        memoria = memInfo(2 * 1024 * 1024, 512 * 1024);   // 2 GB, a quarter of it available
        T_fmSobre::MemInfo = [this] { return memoria; };
    }
    void TearDown() override
    {
        janela.reset();
        T_dm::EspacoEmDisco = {};
        T_fmSobre::MemInfo = {};
        Funcoes::SetApplicationTitle({});
        Funcoes::InfoSessao() = sessao_;
        FormTestBase::TearDown();
    }
    T_fmSobre *abre()
    {
        janela = std::make_unique<T_fmSobre>();
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        showActive(janela.get());
        return janela.get();
    }
    // The bar as it is painted.
    QImage barra() const { return janela->bpEspacoEmDisco->grab().toImage(); }

    T_dm::TEspacoEmDisco disco;
    QByteArray memoria;
    std::unique_ptr<T_fmSobre> janela;

private:
    Funcoes::TInfoSessao sessao_;
};

TEST_F(Sobre, ShowsTheTitleVersionDateMemoryAndLegalNotice)
{
    abre();
    EXPECT_EQ(janela->windowTitle(), u8("Sobre"));
    EXPECT_EQ(janela->lbSistema->text(), u8("GestãoBar"));
    EXPECT_EQ(janela->dtVersao->text(), u8("0.1.0 de 05/03/2024 14:07"));
    EXPECT_EQ(janela->lbCopyright->text(), u8("© Todos os direitos reservados."));
    EXPECT_EQ(janela->lbNMemoriaFisica->text(), u8("2.048 MB"));
    EXPECT_EQ(janela->lbNMemoriaLivre->text(), u8("25%"));
    EXPECT_TRUE(janela->pnSobre->isVisible());
    const QStringList creditos = janela->meSobre->toPlainText().split(u'\n');
    EXPECT_TRUE(creditos.contains(u8("E a você JOÃO, que é um dos nossos clientes favoritos")))
        << creditos.join(u'|').toStdString();
    EXPECT_EQ(creditos.mid(creditos.size() - 3), (QStringList{u8("."), u8(".."), u8("...")}));
}

// The database as the connection string names it: the server and the catalogue on PostgreSQL,
// the file alone on SQLite, the catalogue alone when there is no data source. The user never
// shows.
TEST_F(Sobre, ShowsTheDatabaseOfTheDefaultConnection)
{
    const struct {
        const char *conexao, *mostra;
    } casos[] = {
        {"Provider=PostgreSQL;Data Source=db.bar.local:5433;Initial Catalog=gestao;User ID=caixa",
         "db.bar.local:5433\\gestao"},
        {"Provider=PostgreSQL;Data Source=127.0.0.1;Initial Catalog=gestão_matriz", "127.0.0.1\\gestão_matriz"},
        {"Provider=SQLite;Data Source=/home/ana/.local/share/GestaoBar/gestaobar.db",
         "/home/ana/.local/share/GestaoBar/gestaobar.db"},
        {"Provider=PostgreSQL;Initial Catalog=gestao;User ID=caixa", "gestao"},
    };
    TConnection *anterior = TConnection::Default();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.conexao);
        TConnection conexao(u8(caso.conexao));
        TConnection::SetDefault(&conexao);
        abre();
        EXPECT_EQ(janela->dtConexao->text(), u8(caso.mostra));
        janela.reset();
        TConnection::SetDefault(anterior);
    }
}

// Whole megabytes with the thousands separator, and the share not in use.
TEST(SobreMemoria, ReadsProcMeminfo)
{
    const struct {
        QByteArray meminfo;
        const char *fisica, *livre;
    } casos[] = {
        {memInfo(2 * 1024 * 1024, 512 * 1024), "2.048 MB", "25%"},
        {memInfo(16318480, 8159240), "15.936 MB", "50%"},
        {memInfo(524288, 524288), "512 MB", "100%"},
        {memInfo(8 * 1024 * 1024, 0), "8.192 MB", "0%"},
        // Kernels that do not tell what is available: what is free.
        {"MemTotal: 4194304 kB\nMemFree: 1048576 kB\n", "4.096 MB", "25%"},
        // Nothing readable: no memory, nothing free.
        {"", "0 MB", "0%"},
        {"MemTotal: muito\n", "0 MB", "0%"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.meminfo.toStdString());
        const T_fmSobre::TMemoria m = T_fmSobre::LeMemoria(caso.meminfo);
        EXPECT_EQ(T_fmSobre::MemoriaFisica(m), u8(caso.fisica));
        EXPECT_EQ(T_fmSobre::MemoriaLivre(m), u8(caso.livre));
    }
}

// Without a free share (a full disk, a disk the system cannot tell about, or one whose free
// share is under one pixel) the bar is red and says so; otherwise blue for the used share on
// the left and fuchsia for the free share on the right.
TEST_F(Sobre, TheDiskBarIsRedWhenItCannotTellTheFreeShare)
{
    const struct {
        qint64 livres, total;
        bool vermelha;
    } casos[] = {
        {0, 100 * GB, true},
        {-1, 0, true},
        {1024, 100 * GB, true},
        {40 * GB, 100 * GB, false},
        {100 * GB, 100 * GB, false},
    };
    const QColor vermelho(Qt::red), azul(Qt::blue), fucsia(0xFF, 0x00, 0xFF), branco(Qt::white);
    for (const auto &caso : casos) {
        SCOPED_TRACE(QStringLiteral("%1 de %2").arg(caso.livres).arg(caso.total).toStdString());
        disco = {u8("/"), caso.livres, caso.total};
        abre();
        const QImage imagem = barra();
        ASSERT_GT(imagem.width(), 100);
        const int meio = imagem.height() / 2;
        const QColor esquerda = imagem.pixelColor(1, meio), direita = imagem.pixelColor(imagem.width() - 2, meio);
        if (caso.vermelha) {
            EXPECT_EQ(janela->bpEspacoEmDisco->Texto(), u8("Não é possível avaliar"));
            EXPECT_EQ(esquerda, vermelho);
            EXPECT_EQ(direita, vermelho);
            bool escrita = false;   // the white text over the red
            for (int x = 0; x < imagem.width() && !escrita; ++x)
                for (int y = 0; y < imagem.height() && !escrita; ++y) escrita = imagem.pixelColor(x, y) == branco;
            EXPECT_TRUE(escrita);
        } else {
            EXPECT_EQ(janela->bpEspacoEmDisco->Texto(), QString());
            EXPECT_EQ(direita, fucsia);
            EXPECT_EQ(esquerda, caso.livres == caso.total ? fucsia : azul);
            // The free share's width is the free bytes' share of the bar, truncated.
            const int livre = int(caso.livres * imagem.width() / caso.total);
            EXPECT_EQ(imagem.pixelColor(imagem.width() - livre, meio), fucsia);
            if (livre < imagem.width()) {
                EXPECT_EQ(imagem.pixelColor(imagem.width() - livre - 1, meio), azul);
            }
        }
        janela.reset();
    }
}

// A double click on the panel, on one of its lines or on the bar shows the credits; one on the
// credits shows the panel again.
TEST_F(Sobre, ADoubleClickSwitchesBetweenThePanelAndTheCredits)
{
    abre();
    for (QWidget *alvo : {static_cast<QWidget *>(janela->pnSobre), static_cast<QWidget *>(janela->dtVersao),
                          static_cast<QWidget *>(janela->bpEspacoEmDisco)}) {
        SCOPED_TRACE(alvo->objectName().toStdString());
        ASSERT_TRUE(janela->pnSobre->isVisible());
        QTest::mouseDClick(alvo, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_FALSE(janela->pnSobre->isVisible());
        EXPECT_TRUE(janela->meSobre->isVisible());
        QTest::mouseDClick(janela->meSobre->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_TRUE(janela->pnSobre->isVisible());
    }
    EXPECT_TRUE(janela->isVisible());
}

// The hidden button after OK is reached with Tab; pressing it says the tool is missing, and
// the box stays. Enter on OK closes the box confirmed.
TEST_F(Sobre, TheSystemInformationButtonSaysItIsNotInstalledAndOKCloses)
{
    abre();
    janela->buOK->setFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), u8("buInfoSis"));
    press(Qt::Key_Space);
    EXPECT_EQ(boxes().texts(), QStringList{u8("O recurso de informações do sistema não está instalado.")});
    EXPECT_TRUE(janela->isVisible());
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), u8("buOK"));
    press(Qt::Key_Return);
    EXPECT_FALSE(janela->isVisible());
    EXPECT_TRUE(janela->Confirmed);
    EXPECT_EQ(janela->result(), int(QDialog::Accepted));
}

// The program's version information: the build's version strings in Brazilian Portuguese.
// Any other file has none.
TEST(VersionInfo, TheProgramCarriesTheBuildsVersionAndOtherFilesNone)
{
    const TVVersionInfo programa;
    EXPECT_EQ(programa.FileName, QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(u8("^\\d+\\.\\d+\\.\\d+$")).match(programa.FileVersion).hasMatch())
        << programa.FileVersion.toStdString();
    EXPECT_EQ(programa.ProductVersion, programa.FileVersion);
    EXPECT_EQ(programa.ProductName, u8("GestãoBar"));
    EXPECT_EQ(programa.LegalCopyright, u8("Todos os direitos reservados."));
    EXPECT_EQ(programa.Translation, u8("041604B0"));
    EXPECT_EQ(programa.Language, 0x0416);
    EXPECT_EQ(programa.CodePage, 1200);
    EXPECT_EQ(programa.GetValue(u8("ProductName")), programa.ProductName);
    EXPECT_EQ(programa.GetValue(u8("Author")), QString());
    const QDateTime data = TVVersionInfo::DataDaVersao();
    EXPECT_TRUE(data.isValid());
    EXPECT_GE(data.date().year(), 2024);

    // The program through a link to it is the same program.
    const QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString link = pasta.filePath(u8("gestaobar"));
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), link));
    EXPECT_EQ(TVVersionInfo(link).FileVersion, programa.FileVersion);

    const QString outro = pasta.filePath(u8("outro.bin"));
    QFile arquivo(outro);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("x");
    arquivo.close();
    const TVVersionInfo semVersao(outro);
    EXPECT_EQ(semVersao.FileName, outro);
    EXPECT_EQ(semVersao.Translation, u8("00000000"));
    EXPECT_EQ(semVersao.Language, 0);
    EXPECT_EQ(semVersao.ProductName, QString());
    EXPECT_EQ(semVersao.FileVersion, QString());
    EXPECT_EQ(semVersao.GetValue(u8("FileVersion")), QString());
}

// The session record holds what TVVersionInfo reads; the About box shows it.
TEST_F(Sobre, TheSessionRecordAndTheBoxShowTheProgramsVersion)
{
    T_dm::LeVersao();
    const TVVersionInfo programa;
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    EXPECT_EQ(s.VersaoDoArquivo, programa.FileVersion);
    EXPECT_EQ(s.VersaoDoProduto, programa.ProductVersion);
    EXPECT_EQ(s.NomeDoProduto, programa.ProductName);
    EXPECT_EQ(s.Copyright, programa.LegalCopyright);
    const QString segundos = u8("dd/MM/yyyy HH:mm:ss");
    EXPECT_EQ(s.DataDoExecutavel.toQDateTime().toString(segundos), TVVersionInfo::DataDaVersao().toString(segundos));
    abre();
    EXPECT_EQ(janela->dtVersao->text(),
              programa.FileVersion + u8(" de ") + TVVersionInfo::DataDaVersao().toString(u8("dd/MM/yyyy HH:mm")));
}

} // namespace
