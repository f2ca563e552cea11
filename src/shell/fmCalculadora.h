#pragma once
// fmCalculadora: the desk calculator, opened modally by the sales main window. It chains
// operations from left to right as a desk machine does (2 + 3 * 4 = 20), keeps one memory
// value and writes every entry and result on a tape that scrolls beside the display. The tape
// lines not printed yet go to the cash printer, or, on a computer without one, to a preview;
// a printed line is marked so that the next printing hands over only what came after it.
//
// Keys are the operator's main way in: digits, the decimal separator, + - * / = (Enter), %
// and backspace (or "<") are typed; the commands are Ctrl+letters (see the buttons' hints).
// Every button stands for one of those keys and goes the same way.

#include "shell/fm.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QLineEdit;
class QTextEdit;
class QToolButton;

class T_fmCalculadora : public T_fm {
    Q_OBJECT
public:
    explicit T_fmCalculadora(QWidget *parent = nullptr);

    QLineEdit *edResultado = nullptr;   // the display
    QTextEdit *meCalculos = nullptr;    // the tape
    QToolButton *bu0 = nullptr, *bu1 = nullptr, *bu2 = nullptr, *bu3 = nullptr, *bu4 = nullptr;
    QToolButton *bu5 = nullptr, *bu6 = nullptr, *bu7 = nullptr, *bu8 = nullptr, *bu9 = nullptr;
    QToolButton *buDec = nullptr, *buSom = nullptr, *buSub = nullptr, *buMul = nullptr, *buDiv = nullptr;
    QToolButton *buIgu = nullptr, *buPer = nullptr, *buBak = nullptr;
    QToolButton *spC1 = nullptr, *spCE = nullptr;
    QToolButton *spMC = nullptr, *spMR = nullptr, *spMS = nullptr, *spMA = nullptr, *spMB = nullptr;
    QToolButton *spM1 = nullptr, *spP = nullptr, *spLF = nullptr, *spLimpa = nullptr;

    // The tape's lines as they stand (an empty tape has none).
    QStringList Linhas() const;

protected:
    void FormCreate() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad) override;

private:
    // Command codes of the keys that are not typed characters (the buttons' tags).
    enum Comando : int {
        cmBackspace = 8,
        cmEsc = 27,
        cmEspaco = 32,
        cmDelete = 46,
        cmMaisMemoria = 107,    // Ctrl with the keypad's +
        cmMenosMemoria = 109,   // Ctrl with the keypad's -
    };

    void buGeralClick(QToolButton *Sender);
    // A typed character after the translations of the key press; true when it was taken.
    bool TeclaDigitada(QChar Key);
    // A command key (a letter's code or one of Comando); true when it was taken.
    bool TeclaComando(int Key, bool Ctrl);
    void SubExecutaOperacao(QChar Key);
    void FalhaNaConta();
    void SubImprima();
    void NovoCalculo();
    void RegistraLinha(QChar Key, double Value);
    void PressionaBotao(int Key);
    void HabilitaMemoria(bool Enable);

    // The tape, line by line.
    void AcrescentaLinha(const QString &Text);
    void TrocaLinha(int Index, const QString &Text);

    QList<QToolButton *> botoes() const;

    double Acumulado = 0;
    double Operando = 0;
    double Memoria = 0;
    QChar Operacao = u'+';
    int UltimaTecla = u' ';
    bool NovoNumero = false;
    int Contagem = 0;
};
