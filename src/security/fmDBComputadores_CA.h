#pragma once
// fmDBComputadores_CA: the settings of one workstation profile kept in the shared settings of
// that computer: which service kinds it offers and with which room and price table (each may
// also follow the branch's setting), its weighing scale on a serial port, and the order-pad
// application that runs beside the program. The scale reader and the service-kind records
// read what is written here.
//
// The order-pad application is started by the program in the user's name, so its path is set
// by administrators only, must be absolute and name an executable that nobody but its owner
// (root or this user) can change, file and folder alike. It is checked only when it was
// changed here: a path set on another machine never blocks saving the other settings.

#include "shell/dl.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class T_fmDBComputadores_CA : public T_dl {
    Q_OBJECT
public:
    // The computer edited and its branch (0: this installation's).
    T_fmDBComputadores_CA(QWidget *parent, int Computador, qint16 Unidade);

    // One service kind: its key in the branch's section, its three-state box (partial: follow
    // the branch), its room and price combos, and whether the branch offers it.
    struct TAtendimento {
        QString Chave;
        QCheckBox *Ativo;
        QComboBox *Ambiente;
        QComboBox *Preco;
        bool EmUso = false;
    };

    static const QString SecaoConfiguracoes;   // CONFIGURAÇÕES
    static const QString SecaoKVMT;            // KVMT
    static const QString ChaveKVMT;            // KVMTAplicativo
    static const QString RotuloCaminho;        // caption of the order-pad path

    // The value of a service kind for this computer: ATIVO (0 or 1; 2 greyed, left out),
    // AMBIENTE (when a room is chosen) and PREÇO (when above 0), joined by ";".
    static QString ValorDoAtendimento(int Ativo, int Ambiente, int Preco);
    // Why an order-pad path may not be kept (empty when it may): not absolute, missing, not
    // executable, or changeable by someone other than its owner.
    static QString MotivoDoAplicativo(const QString &Caminho);

    int Computador() const { return computador_; }
    qint16 Unidade() const { return unidade_; }
    QString Secao() const;   // ATENDIMENTOS_<nn> of the branch

    QTabWidget *pcConfiguracoes;
    QWidget *tsAtendimentos, *tsBalanca, *tsKVMT;
    QList<TAtendimento> Atendimentos;
    QCheckBox *chBalanca;
    QComboBox *cbBalancaPorta, *cbBalanca, *cbBaudRate, *cbBalancaDecimais;
    QCheckBox *chKVMT;
    QLineEdit *edKVMTAplicativo, *edKVMTTimer;
    QPushButton *buKVMTAplicativo;

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    void carrega();
    void atualizaBalanca();
    void atualizaKVMT();
    void buKVMTAplicativoClick();
    bool kvmtAlterado() const;
    void grava();

    int computador_;
    qint16 unidade_;
    bool carregado_ = false;
    // The order-pad setting as loaded: box, path and timer.
    bool kvmtLido_ = false;
    QString caminhoLido_, timerLido_;
};
