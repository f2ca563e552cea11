// The desk calculator driven from the keyboard and its buttons: chained operations, percent,
// memory, the tape's exact lines, the error display and the printing of new tape lines.

#include "FormTestSupport.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/fmCalculadora.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A result line ends in this no-break space where an operand line ends in its operator. The two
// kinds of blank look alike, but an ordinary one in an expected line would fail the comparison.
const QChar Nbsp(0x00A0);

// A tape line: two blanks and the text right-aligned in 17 characters.
QString r(const QString &text) { return QStringLiteral("  ") + text.rightJustified(17); }
// Lets expected tapes be written as u"..." literals, read up to their terminating null. r(u".c")
// gives 2 + 15 blanks and ".c", 19 characters in all.
QString r(const char16_t *text) { return r(QString::fromUtf16(text)); }
// The line under a result: the count of operator keys followed by dashes.
QString conta(int n) { return QStringLiteral("  ") + QString::number(n).rightJustified(2, u'0').leftJustified(17, u'-'); }
// The result line.
QString res(const char16_t *value) { return r(QString::fromUtf16(value) + u' ' + Nbsp); }

// One call of ImprimeDocumento, with its arguments in the order they arrived.
struct Documento {
    QString titulo, texto;
    QVariant valor1;
    // -1 means nothing was recorded; a recorded call holds 1 for wrapping and 0 for none.
    int quebra = -1;
    QVariant valor2;
};

// A cash printer that keeps what it was given to print.
struct ImpressoraDeTeste : TInterfaceDoCaixa {
    explicit ImpressoraDeTeste(std::vector<Documento> *saida) : saida(saida) {}
    void ImprimeDocumento(const QString &Title, const QString &Text, int Valor1, bool Wrap, int Valor2) override
    {
        saida->push_back({Title, Text, Valor1, Wrap ? 1 : 0, Valor2});
    }
    // The printing test pads its expected lines to this same 24, so the two numbers must change
    // together.
    int Colunas() const override { return 24; }
    // Borrowed from the test that made the printer. The printer itself is handed over as a
    // unique_ptr, so the test reads the documents through its own vector.
    std::vector<Documento> *saida;
};

// Gives each test a fresh calculator window. aperta() plays a string of keys and clicks into it,
// and visor() and fita() read back the display and the tape through the widgets' object names.
class Calculadora : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        // Comes before the window is built, so that a printer left by an earlier test is not there
        // when the form is constructed.
        semImpressora();
        w = new T_fmCalculadora;
        showActive(w);
    }
    void TearDown() override
    {
        // The window goes first, while the printer and the base fixture it was opened with are
        // still in place.
        delete w;
        semImpressora();
        FormTestBase::TearDown();
    }
    static void semImpressora()
    {
        // The search function is emptied as well as the printer released: the printing test's
        // function captures that test's locals by reference and must not stay registered after it.
        ImpressoraDoCaixa::SetProcura({});
        ImpressoraDoCaixa::Libera();
    }

    QString visor() const { return w->findChild<QLineEdit *>(QStringLiteral("edResultado"))->text(); }
    // Null when no tool button has that name. aperta() checks for this; the other callers use the
    // result directly, so their names must match the form's.
    QToolButton *botao(const QString &name) const { return w->findChild<QToolButton *>(name); }
    QStringList fita() const
    {
        const QTextDocument *doc = w->findChild<QTextEdit *>(QStringLiteral("meCalculos"))->document();
        QStringList lines;
        // An empty QTextDocument still has one block. Without this return a blank tape would read
        // as a list with one empty string, and fita().isEmpty() would be false.
        if (doc->isEmpty()) return lines;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines.append(b.text());
        return lines;
    }

    // Keys as the operator gives them: characters are typed; {Enter}, {BkSp}, {Esc}, {Del},
    // {P} and {^X} (Ctrl with a letter; ^+ and ^- with the keypad's signs) are pressed;
    // [name] clicks the button of that name.
    void aperta(const QString &keys)
    {
        for (int i = 0; i < keys.size(); ++i) {
            const QChar c = keys[i];
            if (c == u'{' || c == u'[') {
                // For "[bu2]" at i = 0 the closing bracket is at 4, the name is mid(1, 3) = "bu2",
                // and i moves to 4 so that the loop goes on after the bracket. Brackets and braces
                // therefore cannot be typed as characters themselves.
                const int end = keys.indexOf(c == u'{' ? u'}' : u']', i);
                const QString name = keys.mid(i + 1, end - i - 1);
                i = end;
                if (c == u'[') {
                    QToolButton *b = botao(name);
                    // A failed ASSERT leaves aperta() only: the remaining keys are not given, but
                    // the calling test goes on to its own checks.
                    ASSERT_NE(b, nullptr) << name.toStdString();
                    QTest::mouseClick(b, Qt::LeftButton);
                } else if (name == u"Enter") {
                    press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                } else if (name == u"BkSp") {
                    press(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
                } else if (name == u"Esc") {
                    press(Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
                } else if (name == u"Del") {
                    press(Qt::Key_Delete);
                } else if (name == u"P") {
                    press(Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
                } else if (name == u"^+") {
                    press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("+"));
                } else if (name == u"^-") {
                    press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("-"));
                } else {
                    // Whatever is not a named key must be ^ and one character, so a misspelt name
                    // fails here instead of pressing something else.
                    ASSERT_TRUE(name.size() == 2 && name[0] == u'^') << name.toStdString();
                    const QChar letter = name[1];
                    // The text is the control character a keyboard sends: S is 83, so Ctrl+S
                    // carries 83 - 65 + 1 = 19. The letter must be a capital, both for this sum
                    // and because Qt's key codes for letters are those of the capitals.
                    press(letter.unicode(), Qt::ControlModifier, QString(QChar(letter.unicode() - u'A' + 1)));
                }
            } else {
                // For these characters Qt's key code equals the upper-case character code, while
                // the text keeps the character as written.
                press(c.toUpper().unicode(), Qt::NoModifier, QString(c));
            }
        }
    }

    // Owned by the fixture. The table of key sequences replaces it for each case, and TearDown
    // deletes the last one.
    T_fmCalculadora *w = nullptr;
};

} // namespace

TEST_F(Calculadora, TheTapeHasTheFocusAndTheDisplayStartsAtZero)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Calculadora"));
    EXPECT_EQ(focusName(), QStringLiteral("meCalculos"));
    EXPECT_EQ(visor(), QStringLiteral("0"));
    EXPECT_EQ(botao(QStringLiteral("buDec"))->text(), QStringLiteral(","));
    EXPECT_TRUE(fita().isEmpty());
}

TEST_F(Calculadora, KeySequencesGiveTheirDisplayAndTape)
{
    // The layout written out once in full; the helpers give the same lines as r(u"2,00 +"),
    // r(u"3,00 ="), conta(2) and res(u"5,00").
    const QStringList somaDe2e3 = {
        QStringLiteral("             2,00 +"),
        QStringLiteral("             3,00 ="),
        QStringLiteral("  02---------------"),
        QStringLiteral("             5,00 ") + Nbsp,
    };
    // The expected values follow from the running total: in 200+10% the percent becomes 20, giving
    // 220, while in 200*10% it becomes 0,10, giving 20. The memory case stores 7, adds 3,
    // subtracts 1 and recalls 9, so adding 1 shows 10.
    const struct {
        const char *caso;
        QString teclas;
        QString visor;
        QStringList fita;   // empty: not looked at
        int bipes;
    } casos[] = {
        {"Enter gives the result", u"2+3{Enter}"_s, u"5"_s, somaDe2e3, 0},
        {"the buttons give what the keys give", u"[bu2][buSom][bu3][buIgu]"_s, u"5"_s, somaDe2e3, 0},
        {"= after = adds the last operand again", u"2+3=="_s, u"8"_s,
         {r(u"2,00 +"), r(u"3,00 ="), conta(2), r(u"5,00 +"), r(u"3,00 ="), conta(1), res(u"8,00")}, 0},
        {"an operator after = continues from the result", u"2+3=*4="_s, u"20"_s,
         {r(u"2,00 +"), r(u"3,00 ="), conta(2), r(u"5,00 *"), r(u"4,00 ="), conta(2), res(u"20,00")}, 0},
        {"operations chain from left to right", u"2+3*4="_s, u"20"_s,
         {r(u"2,00 +"), r(u"3,00 *"), r(u"4,00 ="), conta(3), res(u"20,00")}, 0},
        {"percent of the running total in a sum", u"200+10%="_s, u"220"_s,
         {r(u"200,00 +"), r(u"20,00 ="), conta(2), res(u"220,00")}, 0},
        {"percent as a fraction in a product", u"200*10%="_s, u"20"_s,
         {r(u"200,00 *"), r(u"0,10 ="), conta(2), res(u"20,00")}, 0},
        {"a digit replaces a lone zero", u"007"_s, u"7"_s, {}, 0},
        {"the zero before the separator stays", u"00,5"_s, u"0,5"_s, {}, 0},
        {"backspace drops the last digit", u"12{BkSp}+5="_s, u"6"_s, {}, 0},
        {"< is backspace", u"12<+5="_s, u"6"_s, {}, 0},
        {"tape with thousands and four decimals, display plain", u"1234,5678*1="_s, u"1234,5678"_s,
         {r(u"1.234,5678 *"), r(u"1,00 ="), conta(2), res(u"1.234,5678")}, 0},
        {"the display keeps 15 significant digits", u"1/3="_s, u"0,333333333333333"_s, {}, 0},
        {"a second separator beeps and is dropped", u"1,,5+1="_s, u"2,5"_s, {}, 1},
        {"the point types the separator", u"1.5+1="_s, u"2,5"_s, {}, 0},
        {"division by zero shows Erro and keeps the tape", u"5/0="_s, u"Erro"_s,
         {r(u"5,00 /"), r(u"0,00 ="), conta(2)}, 1},
        {"after Erro a digit starts afresh", u"5/0=7+1="_s, u"8"_s,
         {r(u"5,00 /"), r(u"0,00 ="), conta(2), r(u".c"), r(u"7,00 +"), r(u"1,00 ="), conta(2), res(u"8,00")}, 1},
        {"overflow shows Erro", u"999999999999999*===================="_s, u"Erro"_s, {}, 1},
        {"an operator on a display that is no number shows Erro", u"5/0={^T}+"_s, u"Erro"_s, {}, 2},
        {"a result in powers of ten reads back", u"100000000*100000000={^S}{Esc}{^R}/1000000000000000="_s,
         u"10"_s, {}, 0},
        {"Ctrl+T changes the sign", u"5{^T}+2="_s, u"-3"_s, {}, 0},
        {"Delete clears the number only", u"5+9{Del}="_s, u"5"_s, {}, 0},
        {"C clears the number only", u"5+9[spC1]="_s, u"5"_s, {}, 0},
        {"Esc cancels the calculation", u"5+9{Esc}"_s, u"0"_s, {r(u"5,00 +"), r(u".c")}, 0},
        {"memory: store, add, subtract, recall", u"7{^S}{Esc}3{^+}{Esc}1{^-}{Esc}{^R}+1="_s, u"10"_s, {}, 0},
        {"recalled digits take more digits; after = a new calculation", u"4{^S}{Esc}2+3={^R}5+1="_s, u"46"_s,
         {r(u".c"), r(u"2,00 +"), r(u"3,00 ="), conta(2), res(u"5,00"), r(u".c"), r(u"45,00 +"), r(u"1,00 ="),
          conta(2), res(u"46,00")},
         0},
        {"cleared memory is not recalled", u"7{^S}{^L}{Esc}5{^R}"_s, u"5"_s, {}, 0},
        {"memory and tape commands after = leave the next number a new calculation",
         u"2+3={^S}{^B}{^+}7+1="_s, u"8"_s,
         {r(u"2,00 +"), r(u"3,00 ="), conta(2), res(u"5,00"), r(u".."), r(u".c"), r(u"7,00 +"), r(u"1,00 ="),
          conta(2), res(u"8,00")},
         0},
        {"Ctrl+B inserts a line", u"2+{^B}"_s, u"2"_s, {r(u"2,00 +"), r(u"..")}, 0},
        {"Ctrl+W clears the tape", u"2+{^W}3="_s, u"5"_s, {r(u"3,00 ="), conta(2), res(u"5,00")}, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case gets a new window, so no memory, tape or pending operator passes from one to
        // the next. The boxes are cleared after the old window is gone, so the beeps counted
        // belong to this case.
        delete w;
        boxes().clear();
        w = new T_fmCalculadora;
        showActive(w);
        aperta(c.teclas);
        EXPECT_EQ(visor(), c.visor);
        if (!c.fita.isEmpty()) {
            EXPECT_EQ(fita(), c.fita);
        }
        EXPECT_EQ(boxes().beeps(), c.bipes);
        // Even the cases ending in Erro open no message box; they only beep.
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
    }
}

TEST_F(Calculadora, MemoryButtonsFollowStoreAndClear)
{
    const QStringList memoria = {QStringLiteral("spMC"), QStringLiteral("spMR"), QStringLiteral("spMA"),
                                 QStringLiteral("spMB")};
    auto habilitados = [&] {
        QList<bool> e;
        for (const QString &n : memoria) e.append(botao(n)->isEnabled());
        return e;
    };
    EXPECT_EQ(habilitados(), QList<bool>({false, false, false, false}));
    EXPECT_TRUE(botao(QStringLiteral("spMS"))->isEnabled());
    aperta(QStringLiteral("8[spMS]"));
    EXPECT_EQ(habilitados(), QList<bool>({true, true, true, true}));
    // Each spMA adds the displayed 8 to the stored 8, making 24. Esc then clears the display, so
    // the 24 read next can only come from the recall.
    aperta(QStringLiteral("[spMA][spMA]{Esc}[spMR]"));
    EXPECT_EQ(visor(), QStringLiteral("24"));
    aperta(QStringLiteral("[spMC]"));
    EXPECT_EQ(habilitados(), QList<bool>({false, false, false, false}));
}

// Percent and the memory read the display as a number: "Erro" is refused with a message.
TEST_F(Calculadora, PercentAndMemoryOnErroSayWhy)
{
    // The division leaves Erro on the display; the percent and the store are then refused with one
    // box each, hence two.
    aperta(QStringLiteral("5/0=%{^S}"));
    EXPECT_EQ(visor(), QStringLiteral("Erro"));
    ASSERT_EQ(boxes().shown().size(), 2);
    for (const ShownBox &box : boxes().shown())
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("'Erro' não é um valor numérico válido."))) << box.text.toStdString();
    EXPECT_FALSE(botao(QStringLiteral("spMR"))->isEnabled()) << "nothing was stored";
}

TEST_F(Calculadora, PrintingHandsTheCashPrinterOnlyTheNewLines)
{
    std::vector<Documento> impressos;
    ImpressoraDoCaixa::SetProcura([&] { return std::make_unique<ImpressoraDeTeste>(&impressos); });
    // SetUp built the window with no printer, so the search is run here with the function just
    // set.
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    auto texto = [](const QStringList &lines) {
        QStringList out;
        // Tape lines are 19 characters wide, so each gains five blanks on the left. The lines are
        // joined by CR LF, with none after the last.
        for (const QString &l : lines) out.append(l.rightJustified(24));
        return out.join(QStringLiteral("\r\n"));
    };

    aperta(QStringLiteral("2+3={P}"));
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].titulo, QStringLiteral("LISTAGEM DE CÁLCULOS"));
    EXPECT_EQ(impressos[0].texto, texto({r(u"2,00 +"), r(u"3,00 ="), conta(2), res(u"5,00")}));
    EXPECT_EQ(impressos[0].valor1.toInt(), 0);
    EXPECT_EQ(impressos[0].quebra, 1);
    EXPECT_EQ(impressos[0].valor2.toInt(), 0);
    // A printed line is marked by ¤ in place of its first blank, which keeps its width.
    for (const QString &l : fita()) EXPECT_TRUE(l.startsWith(QChar(0x00A4))) << l.toStdString();

    // The printed result line takes the next operator but is not printed again.
    aperta(QStringLiteral("*2=[spP]"));
    ASSERT_EQ(impressos.size(), 2u);
    // Only three lines are new: the operand 5,00 was already printed as the previous result.
    EXPECT_EQ(impressos[1].texto, texto({r(u"2,00 ="), conta(2), res(u"10,00")}));
    // The old result line, at index 3, has its no-break space replaced by the operator and keeps
    // its printed mark.
    EXPECT_EQ(fita()[3], QChar(0x00A4) + r(u"5,00 *").mid(1));

    aperta(QStringLiteral("{^P}"));
    EXPECT_EQ(impressos.size(), 2u) << "nothing new to print";
}
