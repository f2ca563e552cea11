/*
 * A console where an administrator runs SQL typed by hand. buOKClick checks the right, records the
 * statement in the audit, runs it as a query or a command, and then adds it to the history.
 * Statements have several lines but each is kept as one settings value, so ParaTextoComVirgulas
 * and DeTextoComVirgulas convert between the two forms and must stay exact inverses. historico_
 * holds the encoded texts, oldest first, and the combo shows the same entries at the same indexes.
 */
#include "security/fmDLSQL.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Auditoria.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Tells whether a line would be misread if written bare: blanks and commas end an unquoted item,
// and a quote at its start opens a quoted one. An empty line needs quotes as well, or a text of
// one empty line would decode to no lines at all.
bool precisaDeAspas(const QString &linha)
{
    if (linha.isEmpty()) return true;
    for (const QChar c : linha)
        if (c.unicode() <= u' ' || c == u'"' || c == u',') return true;
    return false;
}

// The hourglass for as long as a statement runs, errors included.
struct TEspera {
    TEspera() { Funcoes::StartWait(); }
    ~TEspera() { Funcoes::StopWait(); }
};

} // namespace

namespace fmDLSQL {

bool AdministradorAutenticado()
{
    // Without a login the answer is no before the database is asked.
    if (!Funcoes::InfoSessao().Logado) return false;
    try {
        return FuncoesSeguranca::IsUserAdministrator();
    } catch (const Exception &) {
        // A database that cannot answer grants nothing.
        return false;
    }
}

void ExigeAdministrador()
{
    if (!AdministradorAutenticado()) Funcoes::MyExcept_Sorry(u8("somente um administrador pode usar esta janela."));
}

// Joins the lines with commas, quoting where needed and doubling inner quotes. The lines SELECT
// Nome, an empty one and FROM Usuários become "SELECT Nome","","FROM Usuários", and x="a" becomes
// "x=""a""".
QString ParaTextoComVirgulas(const QStringList &Linhas)
{
    QStringList itens;
    itens.reserve(Linhas.size());
    for (const QString &linha : Linhas) {
        if (precisaDeAspas(linha))
            itens << u'"' + QString(linha).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            itens << linha;
    }
    return itens.join(u',');
}

// Reverses ParaTextoComVirgulas, and also accepts blanks between items: a b and a,b both give two
// lines. A quoted item without its closing quote runs to the end of the text.
QStringList DeTextoComVirgulas(const QString &Texto)
{
    QStringList linhas;
    const qsizetype n = Texto.size();
    qsizetype i = 0;
    const auto branco = [&](qsizetype k) { return k < n && Texto.at(k).unicode() <= u' '; };
    while (branco(i)) ++i;
    while (i < n) {
        QString item;
        if (Texto.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (Texto.at(i) == u'"') {
                    // Two quotes in a row stand for one in the text; a single one closes the item.
                    if (i + 1 < n && Texto.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Texto.at(i++);
            }
        } else {
            const qsizetype inicio = i;
            while (i < n && Texto.at(i).unicode() > u' ' && Texto.at(i) != u',') ++i;
            item = Texto.mid(inicio, i - inicio);
        }
        linhas << item;
        while (branco(i)) ++i;
        if (i < n && Texto.at(i) == u',') {
            // A comma as the very last character announces one more, empty item. The loop ends at
            // that point, so the item must be added here: "a," gives "a" and "".
            if (i + 1 == n) linhas << QString();
            ++i;
            while (branco(i)) ++i;
        }
    }
    return linhas;
}

// "Data Source=SRV;Initial Catalog=Vendas" is shown as SRV\Vendas, and without a catalog just as
// SRV.
QString DescricaoDaConexao(const QString &ConnectionString)
{
    const QString servidor = Funcoes::StrParamValue(ConnectionString, QStringLiteral("Data Source")).trimmed();
    const QString catalogo = Funcoes::StrParamValue(ConnectionString, QStringLiteral("Initial Catalog")).trimmed();
    return catalogo.isEmpty() ? servidor : servidor + u'\\' + catalogo;
}

// An error not yet registered is first handed to RegistraFalha; if that returns true, nothing more
// is shown here. Otherwise the driver's own text is preferred, since it speaks of the statement
// just typed.
void MostraRecusa(const EDatabaseError &Erro)
{
    if (!Erro.Registered() && DataBase::RegistraFalha(Erro)) return;
    Funcoes::Erro(Erro.driverText().isEmpty() ? Erro.message() : Erro.driverText());
}

// Looks at the first six characters as they stand. A statement that begins with a blank, a comment
// or WITH is not taken for a query and goes to ExecSQL.
bool EConsulta(const QString &Sql) { return Sql.left(6).compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) == 0; }

// Moves or adds the entry to the end and reports in Primeira the lowest index whose content
// changed, so that gravaHistorico rewrites no more than it must. In {A, B, C}, entering B gives
// {A, C, B} and 1, and entering D gives 3. When the history is full the oldest entry drops out,
// all the others shift, and Primeira is 0.
QStringList AtualizaHistorico(QStringList Historico, const QString &Entrada, int &Primeira)
{
    const int existente = int(Historico.indexOf(Entrada));
    if (existente >= 0) {
        Historico.removeAt(existente);
        Primeira = existente;
    } else {
        Primeira = -1;
        while (Historico.size() > MaximoDoHistorico - 1) {
            Historico.removeFirst();
            Primeira = 0;
        }
        if (Primeira < 0) Primeira = int(Historico.size());
    }
    Historico.append(Entrada);
    return Historico;
}

} // namespace fmDLSQL

T_fmDLSQL::T_fmDLSQL(QWidget *parent) : T_dl(parent)
{
    // The right is checked before any control is built or any saved statement is read.
    fmDLSQL::ExigeAdministrador();
    setObjectName(QStringLiteral("fmDLSQL"));
    setWindowTitle(QStringLiteral("SQL"));
    CloseAfterOK = false;
    OkBtnDefault = false;
    buOK->setText(QStringLiteral("&Executar"));
    buOK->setDefault(false);
    buCancelar->setText(QStringLiteral("&Fechar"));

    auto *coluna = new QVBoxLayout(pnCampos);
    auto *linha = new QHBoxLayout;
    lbConexao = new QLabel(u8("Conexão:"), pnCampos);
    lbConexao->setObjectName(QStringLiteral("lbConexao"));
    lbServidor = new QLabel(pnCampos);
    lbServidor->setObjectName(QStringLiteral("lbServidor"));
    linha->addWidget(lbConexao);
    linha->addWidget(lbServidor, 1);
    coluna->addLayout(linha);

    auto *rotuloHistorico = new QLabel(u8("&Histórico:"), pnCampos);
    cbHistorico = new QComboBox(pnCampos);
    cbHistorico->setObjectName(QStringLiteral("cbHistorico"));
    rotuloHistorico->setBuddy(cbHistorico);
    coluna->addWidget(rotuloHistorico);
    coluna->addWidget(cbHistorico);

    auto *rotuloSQL = new QLabel(QStringLiteral("&SQL:"), pnCampos);
    meSQL = new QPlainTextEdit(pnCampos);
    meSQL->setObjectName(QStringLiteral("meSQL"));
    meSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The statement runs as typed: "Código" is not "CÓDIGO" to the engine.
    fm::KeepTypedText(meSQL);
    rotuloSQL->setBuddy(meSQL);
    coluna->addWidget(rotuloSQL);
    coluna->addWidget(meSQL, 1);

    qyResultado = new TQuery(this);
    qyResultado->setObjectName(QStringLiteral("qyResultado"));
    qyResultado->LockType = ltReadOnly;
    // A static cursor can move backwards, which scrolling in the grid requires; a forward-only one
    // could not.
    qyResultado->CursorType = ctStatic;
    dsResultado = new TDataSource(this);
    dsResultado->setObjectName(QStringLiteral("dsResultado"));
    dsResultado->SetDataSet(qyResultado);
    // The result opens only when a query is run, never with the form.
    dsResultado->Tag = 1;
    dgResultado = new TDBGrid(pnCampos);
    dgResultado->setObjectName(QStringLiteral("dgResultado"));
    dgResultado->SetDataSource(dsResultado);
    dgResultado->SetReadOnly(true);
    coluna->addWidget(dgResultado, 2);
    resize(640, 480);

    // The result opens on the default connection of the moment (no connection pinned).
    if (const TConnection *conexao = TConnection::Default())
        lbServidor->setText(fmDLSQL::DescricaoDaConexao(conexao->ConnectionString()));
    // Restores the text left in the editor by FormHide. When there is a history, FormShow replaces
    // it with the latest entry.
    meSQL->setPlainText(fmDLSQL::DeTextoComVirgulas(ReadControlConfig(meSQL, QString())).join(u'\n'));

    // activated is emitted for the user's choice only, not for setCurrentIndex, so refilling the
    // list in mostraHistorico leaves the editor's text alone.
    fm::Handle(cbHistorico, &QComboBox::activated, this, [this](int index) { cbHistoricoChange(index); });
}

void T_fmDLSQL::FormShow()
{
    T_dl::FormShow();
    preencheHistorico();
    if (!historico_.isEmpty()) cbHistoricoChange(int(historico_.size()) - 1);
    // The administrator opens the console to type a statement.
    meSQL->setFocus(Qt::OtherFocusReason);
}

void T_fmDLSQL::FormHide()
{
    T_dl::FormHide();
    WriteControlConfig(meSQL, fmDLSQL::ParaTextoComVirgulas(meSQL->toPlainText().split(u'\n')));
    if (const Funcoes::TIniFile *ini = Funcoes::ConfigIniFile()) Funcoes::TornaPrivado(ini->FileName());
}

// The key SQL holds the number of entries and SQL0, SQL1 and so on hold the texts: a count of 2
// reads SQL0 and SQL1. No saved count means an empty history.
void T_fmDLSQL::preencheHistorico()
{
    historico_.clear();
    const int n = ReadFormConfig(QStringLiteral("SQL"), 0);
    for (int i = 0; i < n; ++i) historico_ << ReadFormConfig(QStringLiteral("SQL") + QString::number(i), QString());
    mostraHistorico();
}

void T_fmDLSQL::mostraHistorico()
{
    cbHistorico->clear();
    for (const QString &entrada : historico_) cbHistorico->addItem(fmDLSQL::DeTextoComVirgulas(entrada).join(u' '));
    // Selects the newest entry; with an empty history the index is -1, which means no selection.
    cbHistorico->setCurrentIndex(int(historico_.size()) - 1);
    cbHistorico->setEnabled(!historico_.isEmpty());
}

void T_fmDLSQL::cbHistoricoChange(int Index)
{
    if (Index < 0 || Index >= historico_.size()) return;
    meSQL->setPlainText(fmDLSQL::DeTextoComVirgulas(historico_.at(Index)).join(u'\n'));
}

// Writes the entries from Primeira to the end and then the count. Entries before Primeira are
// already stored under the same numbers.
void T_fmDLSQL::gravaHistorico(int Primeira)
{
    for (int i = qMax(0, Primeira); i < historico_.size(); ++i)
        WriteFormConfig(QStringLiteral("SQL") + QString::number(i), historico_.at(i));
    WriteFormConfig(QStringLiteral("SQL"), int(historico_.size()));
    // The statements may hold anything an administrator typed: the file stays his alone.
    if (const Funcoes::TIniFile *ini = Funcoes::ConfigIniFile()) Funcoes::TornaPrivado(ini->FileName());
}

void T_fmDLSQL::buOKClick()
{
    const QString sql = meSQL->toPlainText();
    if (sql.trimmed().isEmpty()) Funcoes::MyExcept_Please(u8("informe um texto sql."));
    // The right is asked again: a membership removed while the window stayed open ends here.
    fmDLSQL::ExigeAdministrador();
    // The previous result is closed first, so a command or a failed statement does not leave old
    // rows in the grid.
    qyResultado->Close();
    QString aviso;
    try {
        // Declared inside the try so that unwinding restores the cursor before the handler shows
        // its message. It needs a name: an unnamed object would be destroyed at once.
        const TEspera espera;
        // Recorded before the statement runs, so one that then fails has been through the audit
        // too. The literals are masked in the recorded text only; sql itself runs unchanged.
        dm::NovaAuditagem(QStringLiteral("SQL"), u8("Execução"), DataBase::MaskSqlLiterals(sql));
        if (fmDLSQL::EConsulta(sql)) {
            qyResultado->SetSQL(sql);
            qyResultado->Open();
            dgResultado->ApplyFieldWidths();
        } else {
            DataBase::ExecSQL(sql);
            // A negative count of affected rows is shown as 0.
            aviso = Funcoes::Concorda(u8("Sucesso!\nFo+i*ram afetado*s %c registro*s."), QChar(),
                                      qMax(0, DataBase::MyRowsAffected()));
        }
    } catch (const EDatabaseError &e) {
        fmDLSQL::MostraRecusa(e);
        // Leaves the method once the error has been dealt with, so a failed statement does not
        // enter the history.
        throw EAbort();
    }
    int primeira = 0;
    historico_ = fmDLSQL::AtualizaHistorico(historico_, fmDLSQL::ParaTextoComVirgulas(sql.split(u'\n')), primeira);
    gravaHistorico(primeira);
    mostraHistorico();
    if (!aviso.isEmpty()) Funcoes::Mensagem(aviso);
    T_dl::buOKClick();
}
