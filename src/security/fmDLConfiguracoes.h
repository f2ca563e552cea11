#pragma once
// fmDLConfiguracoes: the general settings of the installation (shared settings of computer 0,
// section CONFIGURAÇÕES), on pages reached through a tree: "Teclas" (typing, accents, logo),
// "E-mail" (outgoing mail) and "Segurança" (date locks, report audit). The sales and restaurant
// editions derive from it and add pages.
//
// A page is loaded from the settings the first time it is shown, never again while the dialog
// is open, and OK writes only the keys whose controls the operator changed: a page never shown
// writes nothing. Loading sets controls without counting them as changes.
//
// The mail password never enters the shared settings: it goes to this user's owner-only
// credentials file (Funcoes::Grava_Email). Its box starts empty; left empty it keeps the stored
// password, as long as the server and the account stay those it was stored for.

#include "shell/dl.h"

#include <QtCore/QSet>
#include <QtCore/QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

class T_fmDLConfiguracoes : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLConfiguracoes(QWidget *parent = nullptr);
    ~T_fmDLConfiguracoes() override;

    QTreeWidget *tvPaginas;
    QTabWidget *pcConfiguracoes;

    // Teclas
    QWidget *tsTeclas;
    QCheckBox *chCaixaAlta;
    QCheckBox *chSemAcentuacao;
    QGroupBox *rgEnter;
    QRadioButton *rbEnterBotaoPadrao;
    QRadioButton *rbEnterProximoCampo;
    QLineEdit *edLogotipo;
    QPushButton *buLogotipo;
    QLabel *imLogotipo;
    QLabel *lbLogotipoNota;

    // E-mail
    QWidget *tsEmail;
    QLineEdit *edRemetenteNome;
    QLineEdit *edRemetenteEmail;
    QLineEdit *edServidorSMTP;
    QLineEdit *edServidorPorta;
    QLineEdit *edServidorConta;
    QLineEdit *edServidorSenha;
    QCheckBox *chServidorAutenticar;
    QLineEdit *edAuditoriaEmail;
    QPushButton *buTestar;

    // Segurança
    QWidget *tsSeguranca;
    QCheckBox *chBloquearLancamentos;
    QLineEdit *edBloquearLancamentos;
    QCheckBox *chBloquearLancamentosAdm;
    QCheckBox *chBloquearRelatorios;
    QLineEdit *edBloquearRelatorios;
    QCheckBox *chBloquearRelatoriosAdm;
    QCheckBox *chAuditarRelatorios;

    // Whether the operator changed the control since the dialog opened.
    bool Alterado(const QWidget *Controle) const { return alterados_.contains(Controle); }
    // Whether the page was loaded (shown at least once).
    bool Carregada(const QWidget *Pagina) const { return carregadas_.contains(Pagina); }
    // Shows a page through the tree, as the operator's click does.
    void MostraPagina(QWidget *Pagina);

    // A lock's stored days: the days, negated when administrators are locked too; 0 unlocked.
    static int ValorDoBloqueio(bool Bloquear, int Dias, bool Administradores);
    // "smtp." followed by the address's domain ("smtp." alone without an at sign).
    static QString ServidorSugerido(const QString &Email);

    // The logo chooser's picture dialog; tests replace it. Returns the chosen file or empty.
    static std::function<QString(QWidget *Parent, const QString &Pasta)> EscolheImagem;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Adds a page to the page control (before FormCreate), its changes tracked.
    QWidget *NovaPagina(const QString &Nome, const QString &Titulo);
    // Counts the editable controls inside Container as changed when the operator edits them.
    void Monitora(QWidget *Container);
    // Loads a page the first time it is shown; descendants load theirs and call this for the rest.
    virtual void CarregaPagina(QWidget *Pagina);
    // The checks of OK, before anything is written; a failure keeps the dialog open.
    virtual void Valida();
    // The writes of OK, inside the one transaction of the save.
    virtual void Grava();

    // While loading, control changes are not counted.
    bool Carregando = false;

public:
    void done(int result) override;

private:
    void selecionaPagina(int indice);
    void mostraLogotipo(const QString &Caminho);
    void testaEmail();
    void fecha();

    QSet<const QWidget *> alterados_;
    QSet<const QWidget *> carregadas_;
    QList<QWidget *> paginasDaArvore_;
    bool caixaAltaInicial_ = false;
    bool caixaAltaFinal_ = false;
    bool semAcentuacaoInicial_ = false;
    bool fechado_ = false;
    bool mostrado_ = false;
    QString senhaGuardada_, servidorGuardado_, contaGuardada_;
};
