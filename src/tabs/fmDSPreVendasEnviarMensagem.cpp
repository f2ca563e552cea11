/*
 * Prints a free text on a chosen printer and keeps a copy of it in the audit trail. The dialog
 * collects the printer, the message and a user with password; its post handler finds the printer,
 * checks the right, then calls Imprime, ends the document and writes the audit row. Imprime and
 * Rodape are free functions that take all they need as arguments, so the layout does not depend on
 * the dialog. Imprime returns the text for the audit, so both come from the same cleaned lines.
 */
#include "tabs/fmDSPreVendasEnviarMensagem.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Auditoria.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <algorithm>

namespace {

const QString emImpressora = QStringLiteral("Impressora");
const QString emMensagem = QStringLiteral("Mensagem");
const QString emUsuario = QString::fromUtf8("Usuário");
const QString emSenha = QStringLiteral("Senha");
// The same right decides whether the session's user is proposed and whether the name and password
// given are accepted, so the two checks cannot drift apart.
const QString emDireito = QStringLiteral("opVendasEMI");
const QString emTitulo = QStringLiteral(" MENSAGEM ");

} // namespace

namespace fmDSPreVendasEnviarMensagem {

// With 48 columns and a printer "Cozinha", the left part takes 8 characters and the date part 17,
// which leaves 23 for the middle. "PC1>ANA" and its blank fill 8 of them and 15 asterisks the
// rest, so the line has exactly 48.
QString Rodape(int Colunas, const QString &Impressora, const QString &Computador, const QString &Usuario,
               TDateTime Agora)
{
    const QString esquerda = Impressora + u' ';
    const QString direita = u' ' + Funcoes::FormatDateTime(u8("dd/mm/yyyy hh:nn"), Agora).toUpper();
    // Kept from going below 0, because left and right return the whole text when given a negative
    // length.
    const int largura = std::max(0, Colunas - int(esquerda.size()) - int(direita.size()));
    // When space is short the workstation loses its beginning and the user's name stays: in 10
    // characters "CAIXA01>MARIA" becomes "XA01>MARIA". The name is cut from its end first, so a
    // name longer than the space keeps its first letters.
    QString meio = (Computador + u'>' + Usuario.left(largura)).right(largura) + u' ';
    // a middle part that already fills the width loses its blank
    meio = Funcoes::PadR(meio, largura, u'*');
    return esquerda + meio + direita;
}

QString Imprime(TTextPrinter &Printer, const QString &Impressora, const QString &Computador, const QString &Usuario,
                const QString &Mensagem, TDateTime Agora)
{
    // The width at normal print, which measures the message, the footer and the audit copy. The
    // heading asks for EffectiveColumns instead, and only after pitch and style are set, because
    // these change how many characters fit.
    const int colunas = Printer.Columns();
    Printer.SetPitch(1);
    Printer.SetStyle(1);
    Printer.WriteLn(Funcoes::PadC(emTitulo, Printer.EffectiveColumns(), u'-'));
    // Back to normal print before the message, since its lines are wrapped at the normal width.
    Printer.SetStyle(0);
    Printer.SetPitch(0);
    // The audit copy gets a heading of its own, centred at the normal width, so that it lines up
    // with the lines below it.
    QStringList texto{Funcoes::PadC(emTitulo, colunas, u'-')};
    // Cut at the printer's columns first: blanking a control character keeps the length.
    const QStringList linhas = Funcoes::MyWrapText(Mensagem, colunas).split(u'\n');
    for (const QString &linha : linhas) {
        const QString limpa = Impressoras::TextoDeDados(linha);
        Printer.WriteLn(limpa);
        texto << limpa;
    }
    // The rule goes to the paper only; the returned text passes straight from the message to the
    // footer.
    Printer.DoubleLine();
    // The names in the footer are cleaned like the message, since they are free text too and reach
    // the same printer.
    const QString rodape = Rodape(colunas, Impressoras::TextoDeDados(Impressora), Impressoras::TextoDeDados(Computador),
                                  Impressoras::TextoDeDados(Usuario), Agora);
    Printer.WriteLn(rodape);
    texto << rodape;
    return texto.join(u'\n');
}

} // namespace fmDSPreVendasEnviarMensagem

T_fmDSPreVendasEnviarMensagem::T_fmDSPreVendasEnviarMensagem(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDSPreVendasEnviarMensagem"));
    setWindowTitle(u8("Enviar mensagem impressa"));
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    // All the fields are required, so a record without a printer, message, user or password is not
    // complete. The definition and the field object must agree in name, type and size.
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho, const QString &rotulo) {
        t->AddFieldDef(nome, tipo, tamanho, true);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        f->Required = true;
        f->DisplayLabel = rotulo;
        return f;
    };
    campo(emImpressora, TFieldType::Smallint, 0, u8("Impressora"));
    campo(emMensagem, TFieldType::Memo, 0, u8("Mensagem"));
    campo(emUsuario, TFieldType::String, 60, u8("Usuário"));
    campo(emSenha, TFieldType::String, 16, u8("Senha"));

    // The printers of the data module when the program has it, else a list of the dialog's own.
    TDataSource *impressoras = nullptr;
    if (T_dmVendas *dm = T_dmVendas::dmVendas()) {
        impressoras = dm->dsImpressoras;
    } else {
        // The dialog owns both objects, so they go away with it. The module's source, used in the
        // other branch, is only borrowed.
        qeImpressoras_ = new TQuery(this);
        qeImpressoras_->setObjectName(QStringLiteral("qeImpressoras"));
        qeImpressoras_->LockType = ltReadOnly;
        qeImpressoras_->SetSQL(u8("SELECT Código, Descrição FROM Impressoras ORDER BY Código"));
        impressoras = new TDataSource(this);
        impressoras->SetDataSet(qeImpressoras_);
    }

    QWidget *p = pnCampos;
    lcImpressora = new TDBLookupComboBox(p);
    lcImpressora->setObjectName(QStringLiteral("lcImpressora"));
    fmDBSimples::LigaLista(lcImpressora, dsDados, emImpressora, impressoras, u8("Código"), u8("Descrição"));
    meMensagem = new TDBMemo(p);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->SetDataSource(dsDados);
    meMensagem->SetDataField(emMensagem);
    // Tab moves on to the user box instead of putting a tab character into the message.
    meMensagem->setTabChangesFocus(true);
    // A font of fixed width shows the operator the alignment the text will have on paper.
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    meMensagem->setFont(fixa);
    edUsuario = new TDBEdit(p);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->SetDataSource(dsDados);
    edUsuario->SetDataField(emUsuario);
    edSenha = new TDBEdit(p);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->SetDataSource(dsDados);
    edSenha->SetDataField(emSenha);
    edSenha->setEchoMode(QLineEdit::Password);

    auto rotulo = [p](const char *nome, const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setObjectName(QString::fromLatin1(nome));
        l->setBuddy(buddy);
        return l;
    };
    auto *grade = new QGridLayout;
    grade->addWidget(rotulo("lbImpressora", u8("&Impressora:"), lcImpressora), 0, 0);
    grade->addWidget(lcImpressora, 0, 1, 1, 2);
    grade->addWidget(rotulo("lbMensagem", u8("&Mensagem:"), meMensagem), 1, 0, Qt::AlignTop);
    grade->addWidget(meMensagem, 1, 1, 1, 2);
    grade->addWidget(rotulo("lbUsuario", u8("&Usuário:"), edUsuario), 2, 0);
    grade->addWidget(edUsuario, 2, 1);
    grade->addWidget(rotulo("lbSenha", u8("&Senha:"), edSenha), 3, 0);
    grade->addWidget(edSenha, 3, 1);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(1, 1);
    // Qt keeps an existing layout and ignores a second one, so the old layout has to go first.
    delete p->layout();
    p->setLayout(grade);
    // about a 40-column ticket's worth of message in sight
    meMensagem->setMinimumSize(QFontMetrics(fixa).horizontalAdvance(QString(42, u'M')),
                               QFontMetrics(fixa).lineSpacing() * 8);
    setTabOrder(lcImpressora, meMensagem);
    setTabOrder(meMensagem, edUsuario);
    setTabOrder(edUsuario, edSenha);
}

T_fmDSPreVendasEnviarMensagem::~T_fmDSPreVendasEnviarMensagem() = default;

void T_fmDSPreVendasEnviarMensagem::FormShow()
{
    T_dt::FormShow();
    fmDBSimples::IconesDaLista(lcImpressora, lcImpressora->ListSource(), dmVendas::icImpressora);
}

// The printer saved by the last accepted message is loaded again here; SaveControlValues in the
// post handler is the other half.
void T_fmDSPreVendasEnviarMensagem::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    LoadControlValues({lcImpressora});
    // A user who may send messages himself confirms with his own password.
    if (TDireitos::UserAccess(emDireito)) {
        d->FieldByName(emUsuario)->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
        // Takes the box out of the tab order, so the user goes straight from the message to the
        // password. A click still reaches it when someone else is to authorise.
        edUsuario->setFocusPolicy(Qt::ClickFocus);
    } else {
        // Sets the tab stop again, since the box outlives the record and may have been left on
        // click only.
        edUsuario->setFocusPolicy(Qt::StrongFocus);
    }
}

// Nothing is printed or remembered until the printer was found and the right granted. The name is
// read once, so the user who was checked is also the one in the footer and in the audit row.
void T_fmDSPreVendasEnviarMensagem::tbParametrosBeforePost(TDataSet *d)
{
    DataBase::AssertDateTime();
    FuncoesInfo::TInfoImpressora info;
    FuncoesInfo::GetInfoImpressora(d->FieldByName(emImpressora)->AsInteger(), info);
    const QString configuracao = info.Configuracao.trimmed();
    // A printer without configuration and one that cannot be obtained both end as null and get the
    // same refusal. The focus moves to the list before the exception leaves.
    TTextPrinter *impressora = configuracao.isEmpty() ? nullptr : Impressoras::Impressora(configuracao);
    if (!impressora) {
        lcImpressora->setFocus(Qt::OtherFocusReason);
        Funcoes::MyExcept_Sorry(u8("não é possível acessar a impressora selecionada."));
    }
    const QString usuario = d->FieldByName(emUsuario)->AsString();
    try {
        FuncoesSeguranca::GrantAccess(emDireito, usuario, d->FieldByName(emSenha)->AsString());
    } catch (const FuncoesSeguranca::ERecusa &e) {
        // the operator mends the name or the password
        if (e.Motivo == FuncoesSeguranca::ERecusa::SenhaErrada) {
            FuncoesForm::MyFocusControl(edSenha);
        } else {
            // another user must authorise: his name is typed again
            edUsuario->setFocusPolicy(Qt::StrongFocus);
            FuncoesForm::MyFocusControl(edUsuario);
        }
        // The handler only places the cursor. The refusal goes on, so that its message is shown
        // and the post stops before printing.
        throw;
    }
    T_dt::tbParametrosBeforePost(d);
    SaveControlValues({lcImpressora});

    const QString texto =
        fmDSPreVendasEnviarMensagem::Imprime(*impressora, info.Descricao, Funcoes::InfoSessao().NomeDaRede, usuario,
                                             d->FieldByName(emMensagem)->AsString(), TDateTime::now());
    // Imprime leaves the document open, so it is ended here. The audit row comes after it: if
    // printing raises an exception, no message is recorded as printed.
    impressora->EndDoc(1, true, true);
    dm::NovaAuditagem(u8("Mensagens"), u8("Impressão"), texto, usuario);
}
