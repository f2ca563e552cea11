// The sales analysis on both engines, driven from its filters: an open sale listed as
// "<pendente>", "Veio pelo menos" keeping the customers with N sales or more, the dates off
// with "(Todas as datas)", and the page shown written to a spreadsheet.

#include "FixtureFavorecidos.h"
#include "Planilha.h"
#include "customers/EscolhasDosRelatorios.h"
#include "customers/fmDLAnaliseDeVendas.h"
#include "records/FuncoesBusca.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;

namespace {

class AnaliseDasVendas : public FixtureDeFavorecidos<T_fmDLAnaliseDeVendas> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dados_.isValid());
        dadosAntes_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dados_.path().toUtf8());
        // ANA: a closed sale of 80,00 and a tab still open; BETO: one sale of 30,00; a sale of
        // no customer and a cancelled one of BETO's do not count.
        for (const char *sql : {
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, DataDaInclusão, DataDeEmissão, Status, ValorTotal, "
                 "Atendimento) VALUES "
                 "(80001, 1, 17, '1.01', 7, '2026-11-05 20:00:00', '2026-11-06 21:05:00', 0, 80, 12), "
                 "(80002, 1, 17, '1.01', 7, '2026-11-07 20:00:00', NULL, 0, 15, 13), "
                 "(80003, 1, 16, '1.01', 8, '2026-11-05 12:00:00', '2026-11-05 12:30:00', 0, 30, 0), "
                 "(80004, 1, 16, '1.01', 0, '2026-11-05 12:00:00', '2026-11-05 12:30:00', 0, 99, 0), "
                 "(80005, 1, 16, '1.01', 8, '2026-11-05 12:00:00', '2026-11-05 12:30:00', 1, 99, 0)",
             })
            conn().Execute(QString::fromUtf8(sql));
        DataBaseForm::OpenSpreadsheet = [this](const QString &f) {
            abertas << f;
            return true;
        };
    }
    void TearDown() override
    {
        DataBaseForm::OpenSpreadsheet = {};
        if (!IsSkipped()) qputenv("XDG_DATA_HOME", dadosAntes_);
        FixtureDeFavorecidos::TearDown();
    }
    void todasAsDatas()
    {
        foca(u"cbCompetencia"_s);
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(u"("_s);
        ASSERT_EQ(form->cbCompetencia->currentText(), u"(Todas as datas)"_s);
    }
    void filtra() { QTest::mouseClick(form->buFiltrar, Qt::LeftButton); }
    QStringList coluna(TMemTable *t, const QString &campo)
    {
        QStringList r;
        for (t->First(); !t->Eof(); t->Next()) r << t->FieldByName(campo)->AsString();
        return r;
    }
    QStringList abertas;
    QTemporaryDir dados_;
    QByteArray dadosAntes_;
};

} // namespace

// Every date: ANA's two sales and BETO's, the open tab "<pendente>" with no stay, the closed
// one with its day and an hour and five minutes; the unidentified and the cancelled sales out.
TEST_P(AnaliseDasVendas, AnOpenSaleIsPendingAndTheDatesCanBeLeftOut)
{
    abre();
    EXPECT_TRUE(form->dpDataInicial->isEnabled());
    todasAsDatas();
    EXPECT_FALSE(form->dpDataInicial->isEnabled());
    EXPECT_FALSE(form->dpHoraFinal->isEnabled());
    filtra();
    EXPECT_EQ(coluna(form->tbVendas, u"Nome"_s), (QStringList{u"BETO"_s, u"ANA"_s, u"ANA"_s}));
    const QStringList saidas = coluna(form->tbVendas, u"Saída"_s);
    EXPECT_EQ(saidas.value(2), u"<pendente>"_s);
    const QStringList estadas = coluna(form->tbVendas, u"Permanência"_s);
    EXPECT_EQ(estadas.value(1), u"1 dia 01:05"_s);
    EXPECT_EQ(estadas.value(2), QString());
}

// "Veio pelo menos": 1 keeps those with one sale or more, 2 those with two or more; the open
// tab adds nothing to ANA's last sale. The summary goes to a spreadsheet that reads back.
TEST_P(AnaliseDasVendas, CameAtLeastNTimesKeepsNOrMore)
{
    abre();
    todasAsDatas();
    form->pcResultados->setCurrentIndex(1);
    escreve(u"edVeio"_s, u"1"_s);
    filtra();
    EXPECT_EQ(coluna(form->tbResumo, u"Nome"_s), (QStringList{u"ANA"_s, u"BETO"_s}));
    EXPECT_EQ(coluna(form->tbResumo, u"Freqüência"_s), (QStringList{u"2"_s, u"1"_s}));
    escreve(u"edVeio"_s, u"2"_s);
    filtra();
    EXPECT_EQ(coluna(form->tbResumo, u"Nome"_s), QStringList{u"ANA"_s});
    EXPECT_EQ(coluna(form->tbResumo, u"Maior venda"_s), QStringList{u"80"_s});

    QTest::mouseClick(form->buExportar, Qt::LeftButton);
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_TRUE(abertas[0].startsWith(dados_.path()));
    const QByteArray folha = Planilha::Parte(abertas[0], u"xl/worksheets/sheet1.xml"_s) +
                             Planilha::Parte(abertas[0], u"xl/sharedStrings.xml"_s);
    EXPECT_TRUE(folha.contains("ANA")) << folha.left(1500).toStdString();
    EXPECT_FALSE(folha.contains("BETO"));
}

// The customer box takes what the program's lookups take: a code, a telephone found at once,
// a name through the lookup window; the box then holds the code and the page follows it. A
// text that finds nothing says so and leaves the box as it was.
TEST_P(AnaliseDasVendas, TheCustomerBoxFindsByNameOrTelephone)
{
    conn().Execute(u"UPDATE Clientes SET Telefones = '3333-4444' WHERE Código = 8"_s);
    QStringList procurados;
    FuncoesBusca::LookupDialog = [&procurados](QObject *, const QString &tabela, const QString &, const QString &texto,
                                               const QString &, const QString &, const QString &, const QString &,
                                               const QString &) -> QVariant {
        procurados << tabela + u':' + texto;
        return QVariantList{7, u"ANA"_s, 1};
    };
    struct TCaso {
        QString digitado, codigo;
        QStringList procurados, nomes;
        bool aviso;
    } casos[] = {
        {u"ANA"_s, u"7"_s, {u"Clientes:ANA"_s}, {u"ANA"_s, u"ANA"_s}, false},
        {u"3333-4444"_s, u"8"_s, {}, {u"BETO"_s}, false},
        {u"8"_s, u"8"_s, {}, {u"BETO"_s}, false},
        // nobody of that code: the box keeps the customer it held
        {u"99"_s, u"7"_s, {}, {u"ANA"_s, u"ANA"_s}, true},
    };
    abre();
    todasAsDatas();
    digita(u"edCliente"_s, u"7"_s);
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        procurados.clear();
        boxes().clear();
        if (c.aviso) boxes().answer(Funcoes::IDOK);
        // the box it held, typed over, then left
        digita(u"edCliente"_s, u"7"_s);
        digita(u"edCliente"_s, c.digitado);
        EXPECT_EQ(form->edCliente->text(), c.codigo);
        EXPECT_EQ(procurados, c.procurados);
        EXPECT_EQ(!boxes().shown().isEmpty(), c.aviso);
        if (c.aviso && !boxes().shown().isEmpty()) {
            EXPECT_EQ(boxes().shown().last().text, u"Cliente '99' não encontrado."_s);
        }
        filtra();
        EXPECT_EQ(coluna(form->tbVendas, u"Nome"_s), c.nomes);
    }
    FuncoesBusca::LookupDialog = {};
}

// A change of any filter paints the caption of "Filtrar" red until the page is loaded again;
// opening the dialog with its remembered options is no change.
TEST_P(AnaliseDasVendas, FiltrarTurnsRedWhenTheCriteriaChangeUntilItRuns)
{
    abre();
    const auto vermelho = [this] { return form->buFiltrar->palette().color(QPalette::ButtonText) == QColor(Qt::red); };
    EXPECT_FALSE(vermelho());
    const std::function<void()> mudancas[] = {
        [this] { todasAsDatas(); },
        [this] { escreve(u"edVeio"_s, u"2"_s); },
        [this] { digita(u"edConsumo"_s, u"10"_s); },
    };
    for (const auto &muda : mudancas) {
        muda();
        EXPECT_TRUE(vermelho());
        EXPECT_TRUE(EscolhasDosRelatorios::Pendente(form->buFiltrar));
        filtra();
        EXPECT_FALSE(vermelho());
    }
    // the other page loads what the criteria say: nothing pending either
    escreve(u"edVeio"_s, u"1"_s);
    form->pcResultados->setCurrentIndex(1);
    EXPECT_FALSE(vermelho());
}

INSTANTIATE_ENGINES(AnaliseDasVendas);
