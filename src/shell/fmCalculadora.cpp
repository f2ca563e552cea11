/*
 * A calculator with a printable tape. Keyboard and button input ends in TeclaDigitada (digits,
 * decimal key, percent, operators) or TeclaComando (memory, clearing, tape, printing). Operators
 * work strictly from left to right: SubExecutaOperacao applies the pending Operacao to Acumulado
 * and Operando, and only then does the new operator become the pending one. UltimaTecla and
 * NovoNumero decide whether the next key extends the number, starts another or begins a new
 * calculation. The tape is plain text in meCalculos, which the code reads back and edits line by
 * line to continue from a result and to mark what was printed.
 */
#include "shell/fmCalculadora.h"

#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/relatorios/RS.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <cstdlib>

using FuncoesForm::SetTag;
using FuncoesForm::Tag;

namespace {

constexpr int LarguraDaLinha = 17;           // the text of a tape line, right-aligned
const QChar ChaveDoResultado(0x00A0);        // the key written after a result
const QChar MarcaDeImpressa(0x00A4);         // "¤": the line went to the printer

// Inside the key handling the decimal key is the point; it becomes this character only for the
// display and for the tag of buDec.
QChar separadorDecimal() { return QLocale().decimalPoint().at(0); }

void bipe() { Funcoes::CurrentMessageBoxPresenter().beep(0); }

// A failed operation (division by zero, overflow): doubles do not raise by themselves.
struct ErroDeConta {};

// The number in the display; anything else (the "Erro" left by a failed operation, a lone
// minus sign) raises the conversion error the operator is shown.
double numero(const QString &texto)
{
    const QChar dec = separadorDecimal();
    QString t = texto.trimmed();
    // When the locale's separator is not the point, a text with a point is refused rather than
    // misread: with a comma as separator "1,5" is 1.5 and "1.5" is an error.
    bool ok = !t.isEmpty() && (dec == u'.' || !t.contains(u'.'));
    // Keeps out what strtod would accept by itself, such as "inf", "nan" or the hexadecimal
    // "0x10".
    for (QChar c : t)
        if (!(c.isDigit() || c == dec || c == u'-' || c == u'+' || c == u'e' || c == u'E')) ok = false;
    double valor = 0;
    if (ok) {
        const QByteArray bytes = t.replace(dec, u'.').toLatin1();
        char *fim = nullptr;
        valor = std::strtod(bytes.constData(), &fim);
        // The whole text must have been consumed, which refuses a lone "-" or "1,2,3"; "1e999" is
        // consumed but comes out infinite and is refused as well.
        ok = fim == bytes.constData() + bytes.size() && std::isfinite(valor);
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido.\n\n"
                                           "Digite um número ou tecle Esc para recomeçar o cálculo.")
                                .arg(texto));
    return valor;
}

// The number as the display shows it: 15 significant digits, the locale's separator, no
// thousands; what does not fit a double reads "Erro".
QString geral(double valor)
{
    if (!std::isfinite(valor)) return QStringLiteral("Erro");
    return Funcoes::VarAsString(QVariant(valor == 0 ? 0.0 : valor));   // no "-0"
}

// "=" counts as an operator here: SubExecutaOperacao uses this to tell whether a number was
// entered since the last operation.
bool ehOperador(int tecla)
{
    return tecla == u'+' || tecla == u'-' || tecla == u'*' || tecla == u'/' || tecla == u'=';
}

} // namespace

T_fmCalculadora::T_fmCalculadora(QWidget *parent)
    : T_fm(parent)
{
    setObjectName(QStringLiteral("_fmCalculadora"));
    setWindowTitle(QStringLiteral("Calculadora"));
    SetBorderStyle(bsDialog);

    QFont tahoma = font();
    tahoma.setFamily(QStringLiteral("Tahoma"));

    edResultado = new QLineEdit(QStringLiteral("0"), this);
    edResultado->setObjectName(QStringLiteral("edResultado"));
    edResultado->setReadOnly(true);
    edResultado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Neither the display nor the buttons take the focus, so a click on them leaves the keyboard
    // where it was.
    edResultado->setFocusPolicy(Qt::NoFocus);
    edResultado->setFont(tahoma);
    edResultado->setMinimumWidth(193);

    meCalculos = new QTextEdit(this);
    meCalculos->setObjectName(QStringLiteral("meCalculos"));
    meCalculos->setAcceptRichText(false);
    meCalculos->setLineWrapMode(QTextEdit::NoWrap);
    meCalculos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Fixed pitch, so that the right-aligned amounts line up by their digits.
    meCalculos->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QTextOption opcao = meCalculos->document()->defaultTextOption();
    opcao.setAlignment(Qt::AlignRight);
    meCalculos->document()->setDefaultTextOption(opcao);
    meCalculos->setMinimumSize(161, 120);

    auto botao = [&](QToolButton *&b, const char *nome, const QString &caption, const QString &hint = {}) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(caption);
        b->setToolTip(hint);
        b->setFont(tahoma);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMinimumSize(30, 22);
    };
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // Addresses of the member pointers, because botao creates each button and stores it through
    // the reference.
    QToolButton **digitos[] = {&bu0, &bu1, &bu2, &bu3, &bu4, &bu5, &bu6, &bu7, &bu8, &bu9};
    for (int i = 0; i < 10; ++i) botao(*digitos[i], qPrintable(QStringLiteral("bu%1").arg(i)), QString::number(i));
    botao(buDec, "buDec", QString(separadorDecimal()));
    botao(buSom, "buSom", s("+"));
    botao(buSub, "buSub", s("-"), s("Subtrai"));
    botao(buMul, "buMul", s("*"), s("Multiplica"));
    botao(buDiv, "buDiv", s("/"), s("Divide"));
    botao(buIgu, "buIgu", s("="), s("Exibe o resultado dos dois últimos números informados"));
    botao(buPer, "buPer", s("%"), s("Calcula o percentual da entrada númerica"));
    botao(buBak, "buBak", s("<"), s("Apaga o a última entrada de número (BkSp ou <)"));
    botao(spC1, "spC1", s("C"), s("Apaga o número atual (Del)"));
    botao(spCE, "spCE", s("CE"), s("Cancela a lista de cálculos efetuados (Esc)"));
    botao(spMC, "spMC", s("MC"), s("Limpa os números armazenados na memória (Ctrl+L)"));
    botao(spMR, "spMR", s("MR"), s("Lê os números armazenados na memória (Ctrl+R)"));
    botao(spMS, "spMS", s("MS"), s("Salva o número exibido na memória (Ctrl+S)"));
    botao(spMA, "spMA", s("M+"), s("Adiciona o número exibido ao número da memória (Ctrl + +)"));
    botao(spMB, "spMB", s("M-"), s("Subtrai o número exibido do número armazenado na memória (Ctrl + -)"));
    botao(spM1, "spM1", s("+/-"), s("Troca o sinal (Ctrl+T)"));
    botao(spP, "spP", s("Imprimir"), s("Imprime a lista de cálculos (Ctrl+P)"));
    botao(spLF, "spLF", s("^"), s("Insere uma linha na lista de cálculos (Ctrl+B)"));
    botao(spLimpa, "spLimpa", s("L"), s("Limpa a lista de cálculos (Ctrl+W)"));
    spP->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spLF->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spLimpa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The keypad on the left under the display, the tape and its buttons on the right.
    auto *teclado = new QGridLayout;
    teclado->setSpacing(3);
    const QList<QList<QToolButton *>> linhas = {
        {spMC, spMR, spMS, spMA, spMB},
        {bu7, bu8, bu9, buDiv, spCE},
        {bu4, bu5, bu6, buMul, spC1},
        {bu1, bu2, bu3, buSub, buBak},
        {bu0, spM1, buDec, buSom, buPer},
    };
    for (int l = 0; l < linhas.size(); ++l)
        for (int c = 0; c < linhas[l].size(); ++c) teclado->addWidget(linhas[l][c], l, c);
    teclado->addWidget(buIgu, int(linhas.size()), 0, 1, 5);

    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(edResultado);
    esquerda->addLayout(teclado, 1);

    auto *fita = new QHBoxLayout;
    fita->addWidget(spLF);
    fita->addWidget(spLimpa);
    fita->addWidget(spP, 2);
    auto *direita = new QVBoxLayout;
    direita->addWidget(meCalculos, 1);
    direita->addLayout(fita);

    auto *janela = new QHBoxLayout(this);
    janela->setContentsMargins(8, 8, 8, 8);
    janela->setSpacing(15);
    janela->addLayout(esquerda, 193);
    janela->addLayout(direita, 161);

    resize(384, 222);
    if (QScreen *tela = screen()) move(tela->availableGeometry().center() - rect().center());

    for (QToolButton *b : botoes()) fm::Handle(b, &QToolButton::clicked, this, [this, b] { buGeralClick(b); });
}

// A button missing from this list would get no click handler, no tag from its caption and no
// pressed look.
QList<QToolButton *> T_fmCalculadora::botoes() const
{
    return {bu0, bu1, bu2, bu3, bu4, bu5, bu6, bu7, bu8, bu9, buDec, buSom, buSub, buMul, buDiv, buIgu, buPer,
            buBak, spC1, spCE, spMC, spMR, spMS, spMA, spMB, spM1, spP, spLF, spLimpa};
}

void T_fmCalculadora::FormCreate()
{
    UltimaTecla = 0;
    T_fm::FormCreate();
    HabilitaMemoria(false);
    // The tags are the codes that TeclaDigitada and TeclaComando receive from the keyboard, so a
    // click and its shortcut take the same path, and PressionaBotao finds the button by the same
    // number.
    SetTag(buDec, separadorDecimal().unicode());
    SetTag(buBak, cmBackspace);
    SetTag(spC1, cmDelete);
    SetTag(spCE, cmEsc);
    SetTag(spMC, u'L');
    SetTag(spMR, u'R');
    SetTag(spMS, u'S');
    SetTag(spMA, cmMaisMemoria);
    SetTag(spMB, cmMenosMemoria);
    SetTag(spM1, u'T');
    SetTag(spP, u'P');
    SetTag(spLF, u'B');
    SetTag(spLimpa, u'W');
    buDec->setText(QString(separadorDecimal()));
    // The remaining buttons take the last character of their caption, "7" or "%" for example. This
    // has to follow the explicit tags: CE would otherwise be tagged with "E".
    for (QToolButton *b : botoes())
        if (Tag(b) == 0 && !b->text().isEmpty()) SetTag(b, b->text().back().unicode());
    edResultado->setText(QStringLiteral("0"));
    NovoNumero = false;
    Contagem = 0;
    Acumulado = Operando = Memoria = 0;
    // With Acumulado at 0 and "+" pending, the first number enters as 0 + x and needs no case of
    // its own.
    Operacao = u'+';
    // A blank is no operator, so the first operator pressed reads its operand from the display.
    UltimaTecla = u' ';
}

void T_fmCalculadora::HabilitaMemoria(bool Enable)
{
    // MS is left out, since storing a number is what makes the other memory buttons usable.
    for (QToolButton *b : {spMC, spMR, spMA, spMB}) b->setEnabled(Enable);
}

// ---------------------------------------------------------------------------------------------
// Keys

void T_fmCalculadora::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // This window's keys replace the base form's (no moving between fields, no F9).
    const bool keypad = bool(Shift & Qt::KeypadModifier);
    int comando = 0;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Key is zeroed only when it was handled; otherwise it goes on unchanged.
        if (TeclaDigitada(u'=')) Key = 0;
        return;
    case Qt::Key_Backspace:
        if (TeclaDigitada(QChar(cmBackspace))) Key = 0;
        return;
    case Qt::Key_Escape: comando = cmEsc; break;
    case Qt::Key_Delete: comando = cmDelete; break;
    case Qt::Key_Space: comando = cmEspaco; break;
    // Only the keypad's plus and minus are tried as memory commands. Without Ctrl, TeclaComando
    // refuses them, and they arrive in FormKeyPress as ordinary operators.
    case Qt::Key_Plus: comando = keypad ? cmMaisMemoria : 0; break;
    case Qt::Key_Minus: comando = keypad ? cmMenosMemoria : 0; break;
    default:
        // Qt's codes for the letter keys equal the capital letters, which is what the cases in
        // TeclaComando compare.
        if (Key >= Qt::Key_A && Key <= Qt::Key_Z) comando = Key;
    }
    if (comando && TeclaComando(comando, bool(Shift & Qt::ControlModifier))) Key = 0;
}

void T_fmCalculadora::FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad)
{
    if (Key.size() == 1) {
        const QChar typed = Key.at(0).toUpper();
        QChar tecla = typed;
        // Both spellings of a key are brought to one code: "<" acts as Backspace, and the locale's
        // separator becomes the point that TeclaDigitada expects.
        if (tecla == u'<') tecla = QChar(cmBackspace);
        else if (tecla == separadorDecimal()) tecla = u'.';
        if (TeclaDigitada(tecla)) {
            Key.clear();
            return;
        }
        // What the calculator does not use is passed on in upper case.
        Key = QString(typed);
    }
    // Anything else is text for the tape.
    T_fm::FormKeyPress(Key, Shift, Keypad);
}

void T_fmCalculadora::buGeralClick(QToolButton *Sender)
{
    const int tag = Tag(Sender);
    if (tag == 0) return;
    const QChar tecla(tag);
    // C's tag is Delete's key code, the same number as the point: it is a command, not typing.
    const bool digitada = Sender != spC1 &&
                          (tag == cmBackspace || tecla == u'%' || tecla == u'*' || tecla == u'+' || tecla == u'-' ||
                           tecla == u'.' || tecla == u'/' || (tag >= u'0' && tag <= u'9') || tecla == u'=' ||
                           tecla == separadorDecimal());
    if (digitada) TeclaDigitada(tecla == separadorDecimal() ? QChar(u'.') : tecla);
    else TeclaComando(tag, true);
}

bool T_fmCalculadora::TeclaDigitada(QChar Key)
{
    const QChar dec = separadorDecimal();
    if ((Key >= u'0' && Key <= u'9') || Key == u'.' || Key.unicode() == cmBackspace) {
        // Only after a result. After another operator the digit belongs to the next operand, and
        // the running total has to stay.
        if (UltimaTecla == u'=') NovoCalculo();
        QString texto = NovoNumero ? QString() : edResultado->text();
        if (Key.unicode() == cmBackspace) {
            // The display is never left empty: "12" becomes "1" and then "0".
            texto.chop(1);
            if (texto.isEmpty()) texto = QStringLiteral("0");
        } else {
            const QChar c = Key == u'.' ? dec : Key;
            // A lone zero is replaced by a digit but kept before the separator: "0" then 5 gives
            // "5", "0" then the separator gives "0,". A second separator only beeps.
            if (c != dec && texto == u"0") texto = c;
            else if (c == dec && texto.contains(dec)) bipe();
            else texto += c;
        }
        edResultado->setText(texto);
        NovoNumero = false;
        PressionaBotao(Key == u'.' ? dec.unicode() : Key.unicode());
        UltimaTecla = Key.unicode();
        return true;
    }
    if (Key == u'%') {
        // The percentage of the running operand for + and -, a plain fraction for * and /.
        // The last key stays what it was, so that the next operator takes the display.
        double x = numero(edResultado->text()) / 100;
        // 200 + 10 % puts 20 in the display, and "=" then gives 220; 200 * 10 % puts 0.1 there,
        // and "=" gives 20. The base is Operando, the last number entered, not the total: after
        // 100 + 50 +, 10 % gives 5.
        if (Operacao == u'+' || Operacao == u'-') x = Operando * x;
        edResultado->setText(geral(x));
        return true;
    }
    if (ehOperador(Key.unicode())) {
        // Must run before Operacao changes, because it applies the operator pressed earlier. "="
        // leaves Operacao as it is, so pressing it again repeats the last operation: 5 + 3 = =
        // shows 8 and then 11.
        SubExecutaOperacao(Key);
        if (Key != u'=') Operacao = Key;
        NovoNumero = true;
        PressionaBotao(Key.unicode());
        UltimaTecla = Key.unicode();
        return true;
    }
    return false;
}

// Returns false when the key is no command in the present state, and FormKeyDown then lets it pass
// on. The button is shown pressed only for a command that was carried out.
bool T_fmCalculadora::TeclaComando(int Key, bool Ctrl)
{
    // Only the commands that change the display count as the last key: storing in memory,
    // printing or editing the tape right after a result must not turn the next number typed
    // into an operand of the finished calculation.
    bool mudaVisor = true;
    switch (Key) {
    case cmEsc:
        NovoNumero = true;
        Contagem = 0;
        Acumulado = Operando = 0;
        Operacao = u'+';
        // Writes a ".c" line; the tape's earlier lines and Memoria survive Esc.
        RegistraLinha(u'c', 0);
        edResultado->setText(QStringLiteral("0"));
        break;
    case cmDelete:
        // Clears the entry only. Acumulado and Operacao stay, so a wrong operand can be retyped: 5
        // + 7, Del, 3 = gives 8.
        edResultado->setText(QStringLiteral("0"));
        break;
    case cmEspaco:
        if (!Ctrl) return false;
        edResultado->setText(QStringLiteral("0"));
        break;
    case u'B':
        if (!Ctrl) return false;
        RegistraLinha(u'.', 0);
        mudaVisor = false;
        break;
    case u'L':
        // The button's enabled state records that the memory is in use; the value cannot tell,
        // since 0 may have been stored on purpose.
        if (!Ctrl || !spMC->isEnabled()) return false;
        Memoria = 0;
        HabilitaMemoria(false);
        mudaVisor = false;
        break;
    case u'P':
        SubImprima();
        mudaVisor = false;
        break;
    case u'R':
        if (!Ctrl || !spMR->isEnabled()) return false;
        // The recalled number takes the place of a finished result, so it opens a new calculation
        // just as a typed digit does.
        if (UltimaTecla == u'=') NovoCalculo();
        edResultado->setText(geral(Memoria));
        NovoNumero = false;   // digits typed next are appended to the recalled number
        break;
    case u'S':
        if (!Ctrl) return false;
        // The conversion comes first: with "Erro" in the display it raises before Memoria or the
        // buttons change.
        Memoria = numero(edResultado->text());
        HabilitaMemoria(true);
        mudaVisor = false;
        break;
    case u'T': {
        if (!Ctrl || edResultado->text() == u"0") return false;
        QString texto = edResultado->text();
        const qsizetype menos = texto.indexOf(u'-');
        if (menos < 0) texto.prepend(u'-');
        else texto.remove(menos, 1);
        edResultado->setText(texto);
        break;
    }
    case u'W':
        if (!Ctrl) return false;
        meCalculos->clear();
        mudaVisor = false;
        break;
    case cmMaisMemoria:
        if (!Ctrl || !spMA->isEnabled()) return false;
        Memoria = numero(edResultado->text()) + Memoria;
        mudaVisor = false;
        break;
    case cmMenosMemoria:
        if (!Ctrl || !spMB->isEnabled()) return false;
        Memoria = Memoria - numero(edResultado->text());
        mudaVisor = false;
        break;
    default:
        return false;
    }
    PressionaBotao(Key);
    if (mudaVisor) UltimaTecla = Key;
    return true;
}

// A number typed after a result starts a new calculation.
void T_fmCalculadora::NovoCalculo()
{
    RegistraLinha(u'c', 0);
    Contagem = 0;
    Acumulado = Operando = 0;
    Operacao = u'+';
}

// Key is the operator just pressed, while the arithmetic uses the earlier one in Operacao. In 5 +
// 3 * 2 = the "+" computes 0 + 5, the "*" computes 5 + 3 = 8 and the "=" computes 8 * 2 = 16.
void T_fmCalculadora::SubExecutaOperacao(QChar Key)
{
    try {
        // Counts the entries of the chain for the line under the "=": 5 + 3 = prints 02.
        ++Contagem;
        // A new operand is read only when something was entered since the last operator; otherwise
        // Operando keeps its value, which is what lets "=" repeat.
        if (!ehOperador(UltimaTecla)) {
            Operando = numero(edResultado->text());
        } else if (UltimaTecla == u'=') {
            // The result stands as the first operand of the new chain: its line takes the
            // operator in place of the result mark.
            const QStringList linhas = Linhas();
            if (!linhas.isEmpty()) {
                QString ultima = linhas.last();
                ultima.chop(1);
                // A repeated "=" shows Operacao, the operation about to be applied again, instead
                // of the key itself.
                TrocaLinha(int(linhas.size()) - 1, ultima + (Key == u'=' ? Operacao : Key));
            }
        }
        // An operator right after "=" computes nothing, since Acumulado already holds the result:
        // after 5 + 3 =, pressing * and then 2 = gives 16.
        if (UltimaTecla != u'=' || Key == u'=') {
            // Written before the arithmetic, so an operand that makes it fail, such as the 0 in 5
            // / 0, still shows on the tape.
            RegistraLinha(Key, Operando);
            double resultado = Acumulado;
            if (Operacao == u'*') resultado = Acumulado * Operando;
            else if (Operacao == u'+') resultado = Acumulado + Operando;
            else if (Operacao == u'-') resultado = Acumulado - Operando;
            else if (Operacao == u'/') resultado = Acumulado / Operando;
            // Tested before the assignment, so neither an infinity nor the NaN of 0 / 0 reaches
            // Acumulado.
            if (!std::isfinite(resultado)) throw ErroDeConta{};
            Acumulado = resultado;
        }
        if (Key == u'=') {
            RegistraLinha(ChaveDoResultado, Acumulado);
            NovoNumero = true;
            // Reset only now, because the "=" line above has just printed the count.
            Contagem = 0;
        }
        edResultado->setText(geral(Acumulado));
    } catch (const EConvertError &) {
        FalhaNaConta();
    } catch (const ErroDeConta &) {
        FalhaNaConta();
    }
}

// The calculation starts afresh; the tape keeps what was written before the failure.
void T_fmCalculadora::FalhaNaConta()
{
    bipe();
    NovoNumero = true;
    Contagem = 0;
    // Memoria is not touched, so a stored number survives the failure.
    Acumulado = Operando = 0;
    Operacao = u'+';
    edResultado->setText(QStringLiteral("Erro"));
}

// ---------------------------------------------------------------------------------------------
// The tape

void T_fmCalculadora::RegistraLinha(QChar Key, double Value)
{
    // The keys "." and "c" write only the marks ".." and ".c", without the value. Other lines show
    // the amount with two to four decimals, then a space and the key; SubExecutaOperacao relies on
    // the key being the last character.
    const QString texto = Key == u'.' || Key == u'c' ? QString(u'.') + Key
                                                     : Funcoes::FormatFloat(QStringLiteral(",0.00##"), Value) + u' ' + Key;
    // The first of the two blanks is the column that SubImprima overwrites with the printed mark,
    // so marking a line does not shift its amount.
    AcrescentaLinha(QStringLiteral("  ") + Funcoes::PadL(texto, LarguraDaLinha));
    if (Key == u'=')
        AcrescentaLinha(QStringLiteral("  ") +
                        Funcoes::PadR(Funcoes::FormatFloat(QStringLiteral("#00"), Contagem), LarguraDaLinha, u'-'));
}

QStringList T_fmCalculadora::Linhas() const
{
    QStringList linhas;
    const QTextDocument *doc = meCalculos->document();
    // An empty document still has one block and would otherwise be returned as one empty line.
    if (doc->isEmpty()) return linhas;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) linhas.append(b.text());
    return linhas;
}

void T_fmCalculadora::AcrescentaLinha(const QString &Text)
{
    QTextDocument *doc = meCalculos->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // No new block for the first line, or the tape would begin with a blank one.
    if (!doc->isEmpty()) cursor.insertBlock();
    cursor.insertText(Text);
    // The newest line in sight.
    meCalculos->setTextCursor(cursor);
    meCalculos->ensureCursorVisible();
}

void T_fmCalculadora::TrocaLinha(int Index, const QString &Text)
{
    // Index is the position in the list returned by Linhas, which holds one entry per block.
    const QTextBlock bloco = meCalculos->document()->findBlockByNumber(Index);
    if (!bloco.isValid()) return;
    QTextCursor cursor(bloco);
    // The selection stops before the block's end mark, so the line is replaced without being
    // joined to the next.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(Text);
}

void T_fmCalculadora::SubImprima()
{
    TInterfaceDoCaixa *impressora = ImpressoraDoCaixa::Atual();
    // A width of 0, as when there is no printer, leaves the lines unpadded.
    const int largura = impressora ? impressora->Colunas() : 0;
    QStringList tomadas;
    const QStringList linhas = Linhas();
    for (int i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        // Lines marked by an earlier print are skipped, so printing again takes only what was
        // added since.
        if (linha.startsWith(MarcaDeImpressa)) continue;
        tomadas.append(largura != 0 ? Funcoes::PadL(linha, largura) : linha);
        // One character replaces another and no line is added or removed, so the indices of the
        // list read above stay valid while the tape changes.
        TrocaLinha(i, MarcaDeImpressa + linha.mid(1));
    }
    if (tomadas.isEmpty()) return;
    // Draws the window at once, so the marks are visible before the printing call begins.
    repaint();
    const QString texto = tomadas.join(QStringLiteral("\r\n"));
    if (impressora)
        impressora->ImprimeDocumento(QStringLiteral("LISTAGEM DE CÁLCULOS"), texto, 0, 1, 0);
    else
        RS::StringReport(texto, false);
}

// The buttons of the key look pressed for a moment, without holding up the next key.
void T_fmCalculadora::PressionaBotao(int Key)
{
    // The loop does not stop at the first match, because tags are not unique: where the separator
    // is the point, buDec and C carry the same number.
    for (QToolButton *b : botoes()) {
        if (Tag(b) != Key) continue;
        b->setDown(true);
        b->repaint();
        // The button is passed as the timer's context, so the call is dropped if the button is
        // destroyed first.
        QTimer::singleShot(14, b, [b] { b->setDown(false); });
    }
}
