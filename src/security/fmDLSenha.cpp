/*
 * Asks for a password and a reason before a procedure goes on, and yields a record for the audit
 * trail. Instala hands Executa to the authorisation hook, and Executa runs the dialog and copies
 * its record out. OK takes one of two paths by the option key: with a key, GrantAccess judges the
 * typed name and password; without one, VerificaSenha checks the logged-in user. The record is
 * filled, and the base class's OK called, only after that check has passed and a reason is
 * present.
 */
#include "security/fmDLSenha.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "security/FuncoesSeguranca.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"

#include <QtGui/QAction>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

using FuncoesSeguranca::ERecusa;

namespace fmDLSenha {

namespace {

const QString MsgSenhaInvalida = QStringLiteral("A senha digitada é inválida.");
const QString MsgSemUsuario = QStringLiteral("Por favor, inform o nome do usuário.");
const QString MsgSemMotivo = QStringLiteral("Por favor, informe o motivo deste procedimento.");

// The blanks before a line's text: its level in the option list.
int Nivel(const QString &linha)
{
    int n = 0;
    while (n < linha.size() && linha.at(n) == u' ') ++n;
    return n;
}

// A menu item of the main window named so, searched through its menus.
QAction *ItemDoMenu(const QString &nome)
{
    QWidget *principal = fm::MainForm();
    // An empty name is turned away here because actions without an objectName would match it.
    if (!principal || nome.isEmpty()) return nullptr;
    // findChildren goes down through the whole object tree, so items of nested submenus are found
    // too. The first match wins, whatever its case.
    for (QAction *a : principal->findChildren<QAction *>())
        if (a->objectName().compare(nome, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

} // namespace

void VerificaSenha(QLineEdit *Edit)
{
    FuncoesSeguranca::TUsuario u;
    // UsuarioLogado fills u. A missing login and an inactive user are refused with the same text
    // that ConfereSenha is given below, so the message does not tell the cases apart.
    if (!FuncoesSeguranca::UsuarioLogado(u) || !u.Ativo) throw ERecusa(ERecusa::NaoEUsuario, MsgSenhaInvalida);
    FuncoesSeguranca::ConfereSenha(u, Edit->text(), MsgSenhaInvalida, QStringLiteral("uma confirmação"));
}

QString CaminhoDaOpcao(const QStringList &Opcoes, const QString &Opcao)
{
    // The search runs from the end, so if a key is listed twice the later line gives the path.
    for (qsizetype i = Opcoes.size() - 1; i >= 0; --i) {
        const QString &linha = Opcoes.at(i);
        // A line is a caption and a key split at the first semicolon; one without a semicolon is a
        // heading and cannot match.
        const qsizetype ponto = linha.indexOf(u';');
        if (ponto < 0 || linha.mid(ponto + 1).compare(Opcao, Qt::CaseInsensitive) != 0) continue;
        QString caminho = linha.left(ponto).trimmed();
        int nivel = Nivel(linha);
        // Walks back to the nearest line one level up, puts its caption in front, and repeats
        // until level 0. With "Vendas", " Pedidos" and "  Excluir;X", the key X starts at level 2
        // as "Excluir", becomes "Pedidos\Excluir" and ends as "Vendas\Pedidos\Excluir". Siblings
        // and deeper lines are passed over.
        for (qsizetype j = i - 1; j >= 0 && nivel > 0; --j) {
            if (Nivel(Opcoes.at(j)) != nivel - 1) continue;
            caminho = Opcoes.at(j).section(u';', 0, 0).trimmed() + u'\\' + caminho;
            --nivel;
        }
        return caminho;
    }
    if (const QAction *item = ItemDoMenu(Opcao)) {
        QString texto = item->text();
        // A doubled ampersand stands for a real one, so it is parked as \x01 while the single
        // shortcut marks are removed: "&Compras && Vendas" becomes "Compras & Vendas".
        texto.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        return texto;
    }
    return QStringLiteral("ID Procedimento: ") + Opcao;
}

QString MensagemDeAuditoria(const QString &Mensagem, const QString &Motivo)
{
    QString texto;
    if (!Mensagem.isEmpty()) {
        QString m = Mensagem;
        // The pair is replaced first; otherwise "\r\n" would turn into two line feeds. "a\r\nb"
        // with the reason "c" gives "a\nb\nMotivo: c".
        m.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        texto = m.endsWith(u'\n') ? m : m + u'\n';
    }
    return texto + QStringLiteral("Motivo: ") + Motivo;
}

bool Executa(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Opcao,
             TInfoAutorizacao &Registro)
{
    T_fmDLSenha dialogo(Local, Procedimento, Mensagem, Opcao, QApplication::activeWindow());
    dialogo.exec();
    // On cancel the caller's Registro is left as it was.
    if (!dialogo.Confirmed) return false;
    // Copied while the dialog still exists, since the record lives inside it.
    Registro = dialogo.Registro();
    return true;
}

void Instala() { SetSabeDaSenha(Executa); }

} // namespace fmDLSenha

// =============================================================================================

T_fmDLSenha::T_fmDLSenha(const QString &Local, const QString &Procedimento, const QString &Mensagem, const QString &Opcao,
                         QWidget *parent)
    : T_fmDL(parent), local_(Local), procedimento_(Procedimento), mensagem_(Mensagem), opcao_(Opcao)
{
    setObjectName(QStringLiteral("_fmDLSenha"));
    setWindowTitle(QStringLiteral("Autenticação"));
    SaveWindowState = false;
    resize(420, 330);

    auto *pnTopo = new QFrame(pnCampos);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    lbProcedimento = new QLabel(pnTopo);
    lbProcedimento->setObjectName(QStringLiteral("lbProcedimento"));
    QFont negrito = lbProcedimento->font();
    negrito.setBold(true);
    lbProcedimento->setFont(negrito);
    lbProcedimento->setWordWrap(true);
    auto *topo = new QVBoxLayout(pnTopo);
    topo->setContentsMargins(0, 0, 0, 0);
    topo->addWidget(lbProcedimento);

    meMensagem = new QTextEdit;
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->setReadOnly(true);
    meMensagem->setFocusPolicy(Qt::NoFocus);
    edUsuario = new QLineEdit;
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(60);
    edSenha = new QLineEdit;
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    // As long as the login takes: passwords are hashed now, not held in 16 characters.
    edSenha->setMaxLength(128);
    edMotivo = new QPlainTextEdit;
    edMotivo->setObjectName(QStringLiteral("edMotivo"));
    // Tab leaves the field instead of typing a tab character, so the keyboard can go on from here.
    edMotivo->setTabChangesFocus(true);
    edMotivo->setFixedHeight(60);

    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *campos = new QFormLayout;
    campos->addRow(rotulo(QStringLiteral("&Usuário:"), edUsuario), edUsuario);
    campos->addRow(rotulo(QStringLiteral("&Senha:"), edSenha), edSenha);
    campos->addRow(rotulo(QStringLiteral("&Motivo:"), edMotivo), edMotivo);
    auto *layout = new QVBoxLayout(pnCampos);
    layout->addWidget(pnTopo);
    layout->addWidget(meMensagem, 1);
    layout->addLayout(campos);
    // Set after the layouts have given the fields their parent, because Qt orders only widgets of
    // the same window.
    setTabOrder(edUsuario, edSenha);
    setTabOrder(edSenha, edMotivo);
}

void T_fmDLSenha::FormCreate()
{
    T_fmDL::FormCreate();
    // This heading stays only without an option key; with one, CaminhoDaOpcao replaces it below.
    lbProcedimento->setText(u' ' + procedimento_ + QStringLiteral(" em ") + local_);
    // Plain text: what a caller shows is never read as markup.
    meMensagem->setPlainText(mensagem_);
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    if (!opcao_.isEmpty()) {
        if (TDireitos::UserAccess(opcao_)) {
            // He holds it himself: only his password and the reason are typed.
            edUsuario->setText(sessao.NomeDoUsuario);
            // A click can still enter the field to type another name. buOKClick also reads this
            // policy to tell that the name was filled in here.
            edUsuario->setFocusPolicy(Qt::ClickFocus);
        }
        lbProcedimento->setText(fmDLSenha::CaminhoDaOpcao(TDireitos::Opcoes, opcao_));
    } else {
        edUsuario->setText(sessao.NomeDoUsuario);
        // The name is only for display on this path: VerificaSenha looks up the logged-in user and
        // does not read this field.
        edUsuario->setEnabled(false);
    }
}

void T_fmDLSenha::FormShow()
{
    T_fmDL::FormShow();
    // A laid-out text (columns of blanks, lines) keeps its layout in a fixed-pitch font.
    if (mensagem_.contains(QStringLiteral("   ")) || mensagem_.contains(u'\n')) {
        QFont fixa(QStringLiteral("DejaVu Sans Mono"));
        fixa.setStyleHint(QFont::Monospace);
        fixa.setPointSize(meMensagem->font().pointSize());
        meMensagem->setFont(fixa);
        // Wrapping would break the columns, so long lines are scrolled sideways instead.
        meMensagem->setLineWrapMode(QTextEdit::NoWrap);
        meMensagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    (edUsuario->text().isEmpty() ? static_cast<QWidget *>(edUsuario) : edSenha)->setFocus();
}

void T_fmDLSenha::buOKClick()
{
    // Returns nothing, so the slot can leave with "return falha(...)" and never reach the base
    // class's OK.
    const auto falha = [](QWidget *foco, const QString &msg) {
        foco->setFocus();
        Funcoes::Erro(msg);
    };
    FuncoesSeguranca::TUsuario usuario;
    try {
        if (!opcao_.isEmpty()) {
            if (edUsuario->text().trimmed().isEmpty()) return falha(edUsuario, fmDLSenha::MsgSemUsuario);
            // The user returned is the one who approves, who may differ from the one logged in;
            // his name goes into the record.
            usuario = FuncoesSeguranca::GrantAccess(opcao_, edUsuario->text(), edSenha->text());
        } else {
            fmDLSenha::VerificaSenha(edSenha);
            // VerificaSenha keeps the user it read to itself, so he is read again for the record.
            FuncoesSeguranca::UsuarioLogado(usuario);
        }
    } catch (const ERecusa &e) {
        // A wrong password is typed again; a name that cannot approve is replaced.
        QWidget *foco = edSenha;
        // The focus goes to the name only if it was typed by hand. A name filled in by FormCreate
        // keeps the focus on the password, as does the path without a key, where the name field is
        // disabled.
        if (!opcao_.isEmpty() && (e.Motivo == ERecusa::NaoEUsuario || e.Motivo == ERecusa::SemPermissao)
            && edUsuario->focusPolicy() != Qt::ClickFocus)
            foco = edUsuario;
        // Other refusals leave the password in place, so after mending the name it need not be
        // typed again.
        if (e.Motivo == ERecusa::SenhaErrada) edSenha->clear();
        if (auto *edit = qobject_cast<QLineEdit *>(foco)) edit->selectAll();
        return falha(foco, e.message());
    }
    // Trimmed first, so a reason of blanks or empty lines counts as none. It is checked after the
    // password, so a wrong password is reported first.
    const QString motivo = edMotivo->toPlainText().trimmed();
    if (motivo.isEmpty()) return falha(edMotivo, fmDLSenha::MsgSemMotivo);

    registro_.Local = Funcoes::CortaTexto(local_, 32);
    registro_.Procedimento = Funcoes::CortaTexto(procedimento_, 32);
    // The reason is kept twice, at the end of this text and alone in Motivo, each under its own
    // limit.
    registro_.Mensagem = Funcoes::CortaTexto(fmDLSenha::MensagemDeAuditoria(meMensagem->toPlainText(), motivo), 4096);
    // The name as stored: the audit row finds the user by it.
    registro_.Usuario = Funcoes::CortaTexto(usuario.Nome, 60);
    registro_.Motivo = Funcoes::CortaTexto(motivo, 120);
    // Comes last because Executa reads the record as soon as the dialog is confirmed.
    T_fmDL::buOKClick();
}
