#include "security/dlLogin.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Auditoria.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "security/EntradaDeUmaVez.h"
#include "security/FuncoesReplicacao.h"
#include "security/Senhas.h"
#include "security/dlNovaSenha.h"
#include "shell/WaitWindows.h"
#include "shell/fmSplash.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Funcoes;

namespace dlLogin {

namespace {

const QString LocalAuditoria = QStringLiteral("LOGIN");
const QString ProcFalha = QStringLiteral("SENHA INVÁLIDA");
const QString ProcEntrada = QStringLiteral("ENTRADA");

TConnection &Db() { return *TConnection::Default(); }

bool MesmoNome(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toUpper(), b.toUpper()) == 0;
}

// " AND (Unidade = n)" on a branch replica, where each unit keeps its own profiles.
QString CondicaoDaUnidade()
{
    const int unidade = Unidade_Exclusiva2();
    return unidade > 0 ? QStringLiteral(" AND (Unidade = %1)").arg(unidade) : QString();
}

QString NomeDoComputador() { return InfoSessao().NomeDaRede; }

// Failures and the entries that end their series are this computer's: the audit rows begin
// with its name, written by the program before anything typed. A station whose operator keeps
// trying another user's password then makes only itself wait, never that user at his own
// computer (a login has no session row yet to tell the computer by).
QString PrefixoDoComputador() { return QStringLiteral("Computador %1: ").arg(NomeDoComputador()); }

// The user's failed passwords on this computer since his last login on it that followed
// failures, and the server's time of the last of them.
struct TFalhas {
    int quantas = 0;
    TDateTime ultima;
};

TFalhas FalhasSeguidas(const QString &codigo)
{
    const TSqlRows r = Db().Select(
        QStringLiteral("SELECT COUNT(*), MAX(DataDaInclusão) FROM Auditoria"
                       " WHERE (Usuário = :U) AND (Local2 = :L) AND (Procedimento2 = :F) AND (SUBSTR(Mensagem, 1, :N) = :C)"
                       " AND (Código > (SELECT COALESCE(MAX(Código), 0) FROM Auditoria"
                       " WHERE (Usuário = :U) AND (Local2 = :L) AND (Procedimento2 = :E) AND (SUBSTR(Mensagem, 1, :N) = :C)))"),
        {codigo.toInt(), LocalAuditoria, ProcFalha, int(PrefixoDoComputador().size()), PrefixoDoComputador(), ProcEntrada});
    TFalhas f;
    if (r.rows.isEmpty()) return f;
    f.quantas = r.rows.first().at(0).toInt();
    if (f.quantas > 0) f.ultima = VarAsDateTime(r.rows.first().at(1));
    return f;
}

// What is left of the wait after those failures, in ms. A server clock that went back leaves
// the whole wait, never more.
int Restante(const TFalhas &f)
{
    if (f.quantas <= 0) return 0;
    const qint64 passou = qMax<qint64>(0, qRound64((DataBase::ServerNow() - f.ultima) * 86400000.0));
    return int(qMax<qint64>(0, Atraso(f.quantas) - passou));
}

QString MsgEspera(const QString &user, int ms)
{
    return QStringLiteral("Desculpe, houve senhas inválidas para '%1': aguarde %2 s e tente de novo.")
        .arg(user)
        .arg((ms + 999) / 1000);
}

// The row is stamped with the server clock the wait is measured with.
void Audita(const QString &codigo, const QString &procedimento, const QString &mensagem)
{
    // A name that is no user's is recorded without one.
    dm::AuditagemDoUsuario(codigo.isEmpty() ? QVariant() : QVariant(codigo.toInt()), LocalAuditoria, procedimento,
                           PrefixoDoComputador() + mensagem);
}

// The users' rows (Código, Nome, Apelido, Ativo, Senha).
TSqlRows Usuarios(const QString &condicao = {}, const QVariantList &params = {})
{
    return Db().Select(QStringLiteral("SELECT Código, Nome, Apelido, Ativo, Senha FROM Fornecedores WHERE (Usuário = %1)%2"
                                      " ORDER BY Código")
                           .arg(DataBase::SrvTrue(), condicao),
                       params);
}

// The user of that name: the exact spelling first, then ignoring case. Names match ignoring
// case, accented letters included, which neither engine's UPPER does: the few accounts are
// compared here.
const QVector<QVariant> *ProcuraUsuario(const TSqlRows &r, const QString &user)
{
    const QVector<QVariant> *achada = nullptr;
    for (const auto &row : r.rows) {
        const QString nome = row.at(1).toString();
        if (nome == user) return &row;
        if (!achada && MesmoNome(nome, user)) achada = &row;
    }
    return achada;
}

// Fills the session's user from the user's row (Código, Nome, ...) and his groups.
void CarregaUsuario(const QVector<QVariant> &row)
{
    const QString codigo = row.at(0).toString();
    quint32 grupos = 1;
    const TSqlRows regras = Db().Select(QStringLiteral("SELECT Regra\nFROM Fornecedores_Regras\n"
                                                       "WHERE (Fornecedor = :C) AND ((COALESCE(Status, 0) & 1) = 0)"),
                                        {codigo.toInt()});
    for (const auto &g : regras.rows) {
        const int regra = g.at(0).toInt();
        if (regra >= 1 && regra <= 30) grupos |= quint32(1) << regra;
    }
    InfoSessao().TrocaUsuario(codigo, row.at(1).toString(), grupos);
}

// The profile this run works as: the session record (and so its Conexões row) and the local
// settings' computer alike.
void EscolhePerfil(int codigo)
{
    InfoSessao().Computador = codigo;
    SetComputadorLocal(codigo);
}

QString ReadPasswordLine(QTextStream &in) { return in.readLine(); }

// The password named by /S:, or a refusal when the file may be read by others.
QString SenhaDoArquivo(const QString &origem)
{
    if (origem == QLatin1String("-")) {
        QTextStream in(stdin);
        return ReadPasswordLine(in);
    }
    QFile f(origem);
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther;
    if (!f.exists() || (f.permissions() & outros) || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Desculpe, o arquivo de senha \"%1\" não existe ou pode ser lido por outros usuários.").arg(origem));
    QTextStream in(&f);
    return ReadPasswordLine(in);
}

T_dlLogin *DialogoAberto()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T_dlLogin *>(w); d && d->isVisible()) return d;
    return nullptr;
}

QString NovaSenhaPorDialogo() { return T_dlNovaSenha::Pede(SenhaInicial(), DialogoAberto()); }

// The initial password still in use: the operator replaces it now or the login fails.
void TrocaSenhaInicial(const QString &senha)
{
    if (senha != SenhaInicial()) return;
    const QString nova = PedeNovaSenha ? PedeNovaSenha() : QString();
    if (nova.isEmpty() || nova == senha) throw Exception(QStringLiteral("Desculpe, a senha inicial precisa ser trocada."));
    GravaSenha(InfoSessao().CodigoDoUsuario, nova);
}

void SplashVisible(bool visible)
{
    if (T_fmSplash *s = T_fmSplash::Splash()) s->setVisible(visible);
}

} // namespace

std::function<QString()> PedeNovaSenha = NovaSenhaPorDialogo;

void LimpaUsuario() { InfoSessao().TrocaUsuario({}, {}, 0); }

QString SenhaInicial()
{
    return ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("SenhaInicial"), "QUILBORNE");
}

int Atraso(int Falhas)
{
    if (Falhas <= 0) return 0;
    return Falhas > 5 ? 30000 : 1000 << (Falhas - 1);
}

void RegistraFalha(const QString &Codigo, const QString &Mensagem) { Audita(Codigo, ProcFalha, Mensagem); }
void RegistraAcerto(const QString &Codigo, const QString &Mensagem) { Audita(Codigo, ProcEntrada, Mensagem); }
int QuantasFalhas(const QString &Codigo) { return FalhasSeguidas(Codigo).quantas; }
QString MensagemDeEspera(const QString &User, int ms) { return MsgEspera(User, ms); }

int GravaSenha(const QString &Codigo, const QString &Senha)
{
    return Db().Execute(QStringLiteral("UPDATE Fornecedores SET Senha = :S, DataDeEdição = %1 WHERE (Código = :C) AND (Usuário = %2)")
                            .arg(DataBase::SrvNow(), DataBase::SrvTrue()),
                        {Senhas::HashSenha(Senha), Codigo.toInt()});
}

int EsperaRestante(const QString &User)
{
    const TSqlRows r = Usuarios();   // the row found points into it
    const QVector<QVariant> *row = ProcuraUsuario(r, User);
    return row ? Restante(FalhasSeguidas(row->at(0).toString())) : 0;
}

void VerifyUser(bool &Ok, const QString &User, const QString &Password)
{
    Ok = false;
    const TSqlRows r = Usuarios();
    const QVector<QVariant> *achada = ProcuraUsuario(r, User);
    if (!achada) throw Exception(QStringLiteral("Desculpe, '%1' não é um usuário do sistema.").arg(User));
    const QVector<QVariant> &row = *achada;
    if (!row.at(3).toInt()) throw Exception(QStringLiteral("Desculpe, o usuário '%1' está inativo.").arg(User));
    const QString codigo = row.at(0).toString();
    const QString armazenada = row.at(4).toString();
    // During the wait nothing is checked, so guessing gains nothing from trying faster.
    const TFalhas falhas = FalhasSeguidas(codigo);
    if (const int espera = Restante(falhas); espera > 0) throw Exception(MsgEspera(User, espera));
    if (!Senhas::VerificaSenha(Password, armazenada)) {
        Audita(codigo, ProcFalha, QStringLiteral("Senha inválida para '%1' (falha %2 seguida).").arg(User).arg(falhas.quantas + 1));
        throw Exception(QStringLiteral("Senha inválida."));
    }
    if (falhas.quantas > 0)
        Audita(codigo, ProcEntrada, QStringLiteral("Entrada de '%1' após %2 falha(s).").arg(User).arg(falhas.quantas));
    const QString nova = Senhas::SenhaAtualizada(Password, armazenada);
    if (!nova.isEmpty())
        Db().Execute(QStringLiteral("UPDATE Fornecedores SET Senha = :S WHERE Código = :C"), {nova, codigo.toInt()});
    CarregaUsuario(row);
    Ok = true;
}

void RecarregaUsuario()
{
    // Only the user who proved his password in this run: nothing from outside names another.
    const TInfoSessao &s = InfoSessao();
    if (s.CodigoDoUsuario.isEmpty()) throw Exception(QStringLiteral("Desculpe, nenhum usuário entrou no sistema."));
    const TSqlRows r = Usuarios(QStringLiteral(" AND (Código = :C)"), {s.CodigoDoUsuario.toInt()});
    if (r.rows.isEmpty()) throw Exception(QStringLiteral("Desculpe, '%1' não é um usuário do sistema.").arg(s.NomeDoUsuario));
    const QVector<QVariant> &row = r.rows.first();
    if (!row.at(3).toInt())
        throw Exception(QStringLiteral("Desculpe, o usuário '%1' está inativo.").arg(row.at(1).toString()));
    CarregaUsuario(row);
}

bool CriaAdministrador(const QString &User)
{
    if (!MesmoNome(User, NomeAdministrador)) return false;
    const QString algumUsuario = QStringLiteral("SELECT COUNT(*) FROM Fornecedores WHERE Usuário = %1").arg(DataBase::SrvTrue());
    if (Db().Select(algumUsuario).rows.first().at(0).toInt() > 0) return false;

    DataBase::TTransacao t;
    // Another workstation may have created it meanwhile.
    if (Db().Select(algumUsuario).rows.first().at(0).toInt() > 0) return false;
    int primeiro = 0, ultimo = 0;
    Constantes::IntervaloDaUnidade(Unidade_Exclusiva2(), primeiro, ultimo);
    const int codigo = DataBase::Seq_ID(QStringLiteral("Fornecedores"), QStringLiteral("Código"), primeiro, ultimo);
    Db().Execute(QStringLiteral("INSERT INTO Fornecedores (Código, Nome, DataDaInclusão, DataDeEdição, Ativo, Usuário, Senha)"
                                " VALUES (:C, :N, %1, %1, 1, 1, :S)").arg(DataBase::SrvNow()),
                 {codigo, NomeAdministrador, Senhas::HashSenha(SenhaInicial())});
    if (Db().Select(QStringLiteral("SELECT COUNT(*) FROM Regras WHERE Código = 1")).rows.first().at(0).toInt() == 0)
        Db().Execute(QStringLiteral("INSERT INTO Regras (Código, Descrição, DataDaInclusão, DataDeEdição, Status, Conexão)"
                                    " VALUES (1, :D, %1, %1, 0, NULL)").arg(DataBase::SrvNow()),
                     {DataBase::SrvExclusiveFieldValue(QStringLiteral("Regras"), QStringLiteral("Descrição"),
                                                       QStringLiteral("ADMINISTRADORES"))});
    Db().Execute(QStringLiteral("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, DataDeEdição) VALUES (:C, 1, %1)")
                     .arg(DataBase::SrvNow()),
                 {codigo});
    t.Commit();
    return true;
}

void ShowError(const QString &Msg)
{
    QWidget *dialogo = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T_dlLogin *>(w) && w->isVisible()) dialogo = w;
    // Out of the box's way without hiding it: hiding a modal dialog would end its exec.
    if (dialogo) {
        dialogo->setWindowOpacity(0);
        dialogo->repaint();
    }
    Erro(Msg);
    if (dialogo) dialogo->setWindowOpacity(1);
}

TResultadoLogin DoLogin(const QStringList &Argumentos, bool ShiftPressionado)
{
    QString user, password, computer, entrada;
    bool temSenha = false;
    if (!ShiftPressionado)
        for (const QString &p : Argumentos) {
            const QString chave = p.left(3).toUpper();
            QString valor = p.mid(3);
            if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
                valor = valor.mid(1, valor.size() - 2);
            if (chave == QLatin1String("/U:")) user = valor;
            else if (chave == QLatin1String("/S:")) {
                password = SenhaDoArquivo(valor);
                temSenha = true;
            } else if (chave == QLatin1String("/C:")) computer = valor;
            else if (chave == QLatin1String("/T:")) entrada = valor;
        }

    int perfil = 0;
    if (!computer.isEmpty()) {
        const QString maquina = QStringLiteral("(Computador = :M)") + dlLogin::CondicaoDaUnidade();
        if (computer == QLatin1String(".")) {
            const TSqlRows d = Db().Select(QStringLiteral("SELECT Descrição FROM Computadores WHERE ") + maquina, {NomeDoComputador()});
            computer = d.rows.isEmpty() ? QString() : d.rows.first().at(0).toString();
        }
        const TSqlRows c = Db().Select(QStringLiteral("SELECT Código FROM Computadores WHERE (Descrição = :D) AND ") + maquina,
                                       {computer, NomeDoComputador()});
        if (c.rows.size() == 1 && c.rows.first().at(0).toInt() > 0) {
            perfil = c.rows.first().at(0).toInt();
            EscolhePerfil(perfil);
        } else {
            user.clear();
            password.clear();
            temSenha = false;
        }
    }

    if (!entrada.isEmpty()) {
        // Consumed even when the profile failed: the token is good for one attempt only. A path
        // that is no token file is refused, untouched, and the dialog asks for the password.
        QString codigo;
        try {
            codigo = EntradaDeUmaVez::Consome(entrada);
        } catch (const Exception &e) {
            Erro(e.message());
        }
        if (!codigo.isEmpty() && (computer.isEmpty() || perfil > 0)) {
            const TSqlRows r = Usuarios(QStringLiteral(" AND (Código = :C) AND (Ativo = %1)").arg(DataBase::SrvTrue()),
                                        {codigo.toInt()});
            if (r.rows.size() == 1) {
                CarregaUsuario(r.rows.first());
                return TResultadoLogin::Entrou;
            }
        }
        // A token out of time or already used costs only the password: the dialog asks for it.
    }

    if (!user.isEmpty()) {
        bool ok = false;
        VerifyUser(ok, user, temSenha ? password : QString());
        // Nobody can be asked for a new password here, and the initial one is known to all.
        if (ok && temSenha && password == SenhaInicial()) {
            LimpaUsuario();
            throw Exception(QStringLiteral("Desculpe, a senha inicial precisa ser trocada: entre uma vez pelo diálogo."));
        }
        return ok ? TResultadoLogin::Entrou : TResultadoLogin::Recusado;
    }

    SplashVisible(false);
    TResultadoLogin resultado = TResultadoLogin::Cancelou;
    try {
        T_dlLogin dialogo(perfil);
        dialogo.exec();
        if (dialogo.Confirmed) resultado = TResultadoLogin::Entrou;
        else if (dialogo.Recusado()) resultado = TResultadoLogin::Recusado;
    } catch (...) {
        SplashVisible(true);
        throw;
    }
    SplashVisible(true);
    return resultado;
}

TResultadoLogin DoLogin()
{
    return DoLogin(QCoreApplication::arguments().mid(1),
                   QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
}

} // namespace dlLogin

// =============================================================================================

T_dlLogin::T_dlLogin(int Perfil, QWidget *parent) : T_dl(parent), perfil_(Perfil)
{
    setObjectName(QStringLiteral("_dlLogin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QFormLayout(pnCampos);
    edUsuario = new QLineEdit;
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(60);
    edSenha = new QLineEdit;
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    edSenha->setMaxLength(128);
    cbPerfil = new QComboBox;
    cbPerfil->setObjectName(QStringLiteral("cbPerfil"));
    edDB = new QLabel;
    edDB->setObjectName(QStringLiteral("edDB"));
    QFont negrito = edDB->font();
    negrito.setBold(true);
    edDB->setFont(negrito);
    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    layout->addRow(rotulo(QStringLiteral("&Usuário:"), edUsuario), edUsuario);
    layout->addRow(rotulo(QStringLiteral("&Senha:"), edSenha), edSenha);
    layout->addRow(rotulo(QStringLiteral("&Perfil:"), cbPerfil), cbPerfil);
    layout->addRow(new QLabel(QStringLiteral("Dados:")), edDB);
    lbEspera = new QLabel;
    lbEspera->setObjectName(QStringLiteral("lbEspera"));
    lbEspera->hide();
    layout->addRow(lbEspera);
    tmEspera = new QTimer(this);
    tmEspera->setObjectName(QStringLiteral("tmEspera"));
    tmEspera->setInterval(1000);
    connect(tmEspera, &QTimer::timeout, this, [this] { tmEsperaTimer(); });
}

int T_dlLogin::EsperaSegundos() const
{
    if (fimDaEspera_ <= 0) return 0;
    const qint64 falta = fimDaEspera_ - WaitWindows::Now();
    return falta > 0 ? int((falta + 999) / 1000) : 0;
}

void T_dlLogin::IniciaEspera(int ms)
{
    fimDaEspera_ = ms > 0 ? WaitWindows::Now() + ms : 0;
    tmEsperaTimer();
}

void T_dlLogin::tmEsperaTimer()
{
    const int segundos = EsperaSegundos();
    if (segundos > 0) {
        lbEspera->setText(QStringLiteral("Aguarde %1 s...").arg(segundos));
        lbEspera->show();
        buOK->setEnabled(false);
        if (!tmEspera->isActive()) tmEspera->start();
        return;
    }
    fimDaEspera_ = 0;
    tmEspera->stop();
    lbEspera->hide();
    buOK->setEnabled(true);
}

void T_dlLogin::FormCreate()
{
    tentativas_ = 0;
    if (TConnection *c = TConnection::Default()) {
        const QString catalogo = c->Catalog();
        edDB->setText(catalogo.isEmpty() ? c->DataSource() : c->DataSource() + QLatin1Char('\\') + catalogo);
    }
    setWindowTitle(QStringLiteral("Entrar ") + ApplicationTitle());
    T_dl::FormCreate();

    const QString condicao = perfil_ > 0 ? QStringLiteral("Código = %1").arg(perfil_)
                                         : QStringLiteral("(Computador = :M)") + dlLogin::CondicaoDaUnidade();
    const TSqlRows r = TConnection::Default()->Select(
        QStringLiteral("SELECT Código, Descrição FROM Computadores WHERE %1 ORDER BY Descrição").arg(condicao),
        perfil_ > 0 ? QVariantList{} : QVariantList{InfoSessao().NomeDaRede});
    for (const auto &row : r.rows) cbPerfil->addItem(row.at(1).toString(), row.at(0).toInt());
    cbPerfil->setCurrentIndex(cbPerfil->findText(ReadFormConfig(QStringLiteral("cbPerfil"), QString()), Qt::MatchExactly));
    if (InfoSessao().NomeDoUsuario.isEmpty()) edUsuario->setText(ReadFormConfig(QStringLiteral("edUsuario"), QString()));
}

void T_dlLogin::FormShow()
{
    if (T_fmSplash *s = T_fmSplash::Splash()) s->hide();
    CurrentMessageBoxPresenter().beep(MB_ICONINFORMATION);
    T_dl::FormShow();
    if (cbPerfil->count() == 1) CtrlAccess({cbPerfil}, false);
    (edUsuario->text().isEmpty() ? edUsuario : edSenha)->setFocus();
    // The remembered user may still be waiting after failures of an earlier run.
    if (!edUsuario->text().isEmpty()) IniciaEspera(dlLogin::EsperaRestante(edUsuario->text()));
}

void T_dlLogin::buOKClick()
{
    // F12 presses OK even while the button is disabled: during the wait nothing is checked.
    if (EsperaSegundos() > 0) return;
    const QString user = edUsuario->text();
    try {
        dlLogin::CriaAdministrador(user);
        // Failures of an earlier run may still hold this user back.
        if (const int espera = dlLogin::EsperaRestante(user); espera > 0) {
            IniciaEspera(espera);
            return;
        }
    } catch (const Exception &e) {
        dlLogin::ShowError(e.message());
        return;
    }
    try {
        bool ok = false;
        dlLogin::VerifyUser(ok, user, edSenha->text());
        if (cbPerfil->currentIndex() >= 0) dlLogin::EscolhePerfil(cbPerfil->currentData().toInt());
    } catch (const Exception &e) {
        dlLogin::LimpaUsuario();
        QString msg = e.message();
        if (++tentativas_ < 3) {
            edSenha->clear();
            edSenha->setFocus();
        } else {
            recusado_ = true;
            done(QDialog::Rejected);
            msg += QStringLiteral("\n\nDesculpe, '%1' não é um usuário habilitado.").arg(user);
        }
        dlLogin::ShowError(msg);
        // The next attempt waits for this failure.
        if (!recusado_) IniciaEspera(dlLogin::EsperaRestante(user));
        return;
    }
    // The right password, but the initial one: without a new one nobody is logged in. Giving
    // up the change is no failed attempt: the password was right.
    try {
        dlLogin::TrocaSenhaInicial(edSenha->text());
    } catch (const Exception &e) {
        dlLogin::LimpaUsuario();
        edSenha->clear();
        edSenha->setFocus();
        dlLogin::ShowError(e.message());
        return;
    }
    WriteFormConfig(QStringLiteral("edUsuario"), user, true);
    WriteFormConfig(QStringLiteral("cbPerfil"), cbPerfil->currentText(), true);
    T_dl::buOKClick();
}

void T_dlLogin::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // During the wait Enter does nothing: moving on, it would reach Cancelar past the disabled
    // OK, and the operator's next Enter would end the program.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && EsperaSegundos() > 0) {
        Key = 0;
        return;
    }
    T_dl::FormKeyDown(Key, Shift);
}

void T_dlLogin::buCancelarClick()
{
    T_dl::buCancelarClick();
    setProperty("Tag", -1);
}
