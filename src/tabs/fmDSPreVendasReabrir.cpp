/*
 * Runs the dialog that makes a billed tab changeable again. A number typed or preset goes through
 * the tab field's OnSetText into carregaLancamento, which checks the tab and keeps it in comanda_.
 * Confirming posts the parameter record, and tbParametrosBeforePost then checks the password,
 * updates the database and prints. comanda_ ties the steps together: its Codigo is 0 while no tab
 * has been accepted, and its Status is the value the update compares with the database. Lancamento
 * and Fixo must be set before exec, because preparing the record reads them.
 */
#include "tabs/fmDSPreVendasReabrir.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmDLLookup.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

using FuncoesGrava::TInfoLancamento;

namespace {

const QString raUsuario = QString::fromUtf8("Usuário");
const QString raSenha = QStringLiteral("Senha");
const QString raLancamento = QString::fromUtf8("Lançamento");
const QString raMotivo = QStringLiteral("Motivo");
const QString raImprimir = QStringLiteral("Imprimir");

// The bit of Status that carregaLancamento demands and the post clears, leaving the other bits
// alone: a status of 36 becomes 4.
constexpr qint32 raContaImpressa = 32;
// The width of the description shown in the dialog.
constexpr int raColunasDaDescricao = 50;

} // namespace

namespace fmDSPreVendasReabrir {

// Lancamento goes in as the proposal and comes out as the result; it is left untouched when the
// operator cancels.
bool Reabrir(qint32 &Lancamento, bool Fixo)
{
    T_fmDSPreVendasReabrir dialogo(nullptr);
    dialogo.Lancamento = Lancamento;
    // Without a tab there is nothing to fix: a required field that is both empty and disabled
    // could never be filled, so Fixo with 0 falls back to typing.
    dialogo.Fixo = Fixo && Lancamento > 0;
    dialogo.exec();
    if (!dialogo.Confirmed) return false;
    Lancamento = dialogo.LancamentoReaberto();
    return true;
}

} // namespace fmDSPreVendasReabrir

T_fmDSPreVendasReabrir::T_fmDSPreVendasReabrir(QWidget *parent)
    : T_dt(parent), comanda_(std::make_unique<TInfoLancamento>())
{
    setObjectName(QStringLiteral("fmDSPreVendasReabrir"));
    setWindowTitle(QStringLiteral("Reabrir Atendimento"));
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    // Gives a parameter both its definition and its field object, with the same required mark on
    // each. The fields are made before the controls below, which bind to them by name.
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho, bool obrigatorio) {
        t->AddFieldDef(nome, tipo, tamanho, obrigatorio);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        f->Required = obrigatorio;
        return f;
    };
    campo(raUsuario, TFieldType::String, 60, true);
    campo(raSenha, TFieldType::String, 16, true);
    TField *lancamento = campo(raLancamento, TFieldType::Integer, 0, true);
    lancamento->DisplayLabel = u8("Lançamento/Atendimento");
    campo(raMotivo, TFieldType::String, 255, true);
    campo(raImprimir, TFieldType::Boolean, 0, false);
    // From here on SetText on this field means a full lookup: the handler reads and checks the tab
    // and stores the field's value itself.
    lancamento->OnSetText = [this](TField *f, const QString &texto) { carregaLancamento(f, texto); };

    QWidget *p = pnCampos;
    auto edit = [this, p](TDBEdit *ed, const char *nome, const QString &campo) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        return ed;
    };
    edUsuario = edit(new TDBEdit(p), "edUsuario", raUsuario);
    edSenha = edit(new TDBEdit(p), "edSenha", raSenha);
    edSenha->setEchoMode(QLineEdit::Password);
    edLancamento = edit(new TDBNumericEdit(p), "edLancamento", raLancamento);
    meDescricao = new QTextEdit(p);
    meDescricao->setObjectName(QStringLiteral("meDescricao"));
    meDescricao->setReadOnly(true);
    meDescricao->setFocusPolicy(Qt::NoFocus);
    // The description arrives laid out in columns; wrapping or a proportional font would break
    // their alignment.
    meDescricao->setLineWrapMode(QTextEdit::NoWrap);
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    meDescricao->setFont(fixa);
    edMotivo = new TDBMemo(p);
    edMotivo->setObjectName(QStringLiteral("edMotivo"));
    edMotivo->SetDataSource(dsDados);
    edMotivo->SetDataField(raMotivo);
    // Tab leaves the memo instead of being typed into the reason.
    edMotivo->setTabChangesFocus(true);
    edMotivo->setMaximumHeight(80);

    auto rotulo = [p](const char *nome, const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setObjectName(QString::fromLatin1(nome));
        l->setBuddy(buddy);
        return l;
    };
    auto *grade = new QGridLayout;
    grade->addWidget(rotulo("lbUsuario", u8("&Usuário:"), edUsuario), 0, 0);
    grade->addWidget(edUsuario, 0, 1);
    grade->addWidget(rotulo("lbSenha", u8("&Senha:"), edSenha), 1, 0);
    grade->addWidget(edSenha, 1, 1);
    grade->addWidget(rotulo("lbLancamento", u8("&Atendimento:"), edLancamento), 2, 0);
    grade->addWidget(edLancamento, 2, 1);
    grade->addWidget(meDescricao, 3, 0, 1, 3);
    grade->addWidget(rotulo("lbMotivo", u8("&Motivo:"), edMotivo), 4, 0, Qt::AlignTop);
    grade->addWidget(edMotivo, 4, 1, 1, 2);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(3, 1);
    // Qt does not replace a layout that a widget already has, so the inherited one is deleted
    // before the new one is set.
    delete p->layout();
    p->setLayout(grade);

    // The voucher's choice sits with the buttons.
    chImprimir = new TDBCheckBox(pnBotoes);
    chImprimir->setObjectName(QStringLiteral("chImprimir"));
    chImprimir->setText(u8("I&mprimir"));
    chImprimir->SetDataSource(dsDados);
    chImprimir->SetDataField(raImprimir);
    if (auto *botoes = qobject_cast<QBoxLayout *>(pnBotoes->layout())) botoes->insertWidget(0, chImprimir);

    // a fixed tab is shown, not typed
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // base holds the rule that was in place before this assignment. It runs first, so the
        // decision for a fixed tab has the last word.
        if (base) base(c, f, decidiu);
        if (c == edLancamento && Fixo) {
            c->setEnabled(false);
            decidiu = true;
        }
    };
    setTabOrder(edUsuario, edSenha);
    setTabOrder(edSenha, edLancamento);
    setTabOrder(edLancamento, edMotivo);
}

// Defined here, where TInfoLancamento is a complete type: the header only declares it, and
// unique_ptr cannot delete an incomplete type.
T_fmDSPreVendasReabrir::~T_fmDSPreVendasReabrir() = default;

qint32 T_fmDSPreVendasReabrir::LancamentoReaberto() const { return comanda_->Codigo; }

// The description and comanda_ are emptied before the base class runs, so a tab loaded during that
// call is not wiped afterwards.
void T_fmDSPreVendasReabrir::FormCreate()
{
    meDescricao->clear();
    *comanda_ = TInfoLancamento();
    T_dt::FormCreate();
    TField *lancamento = tbParametros->FieldByName(raLancamento);
    lancamento->DisplayFormat = QStringLiteral("#000");
    lancamento->EditFormat = QStringLiteral("#0");
    lancamento->ValidChars = QStringLiteral("0123456789*");   // "*" lists the open tabs
}

void T_fmDSPreVendasReabrir::FormShow()
{
    T_dt::FormShow();
    // A fixed tab keeps its number on show while the box is closed to typing.
    CtrlAccess({edLancamento}, !Fixo, FuncoesForm::caKeepValues);
    // the logged-in user's own name filled in: his password comes first
    if (edUsuario->focusPolicy() != Qt::StrongFocus) FuncoesForm::MyFocusControl(edSenha);
}

void T_fmDSPreVendasReabrir::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    // SetText, not a plain assignment: it runs carregaLancamento, and without that comanda_ would
    // stay empty and the post would refuse the tab.
    if (Fixo) d->FieldByName(raLancamento)->SetText(QString::number(Lancamento));
    // A user who may reopen tabs himself confirms with his own password.
    if (TDireitos::UserAccess(QStringLiteral("opVendasCCa"))) {
        d->FieldByName(raUsuario)->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
        // ClickFocus takes the name out of the Tab order but still lets a click reach it. FormShow
        // reads this same policy to decide whether to start at the password.
        edUsuario->setFocusPolicy(Qt::ClickFocus);
    }
}

void T_fmDSPreVendasReabrir::tbParametrosAfterInsert(TDataSet *d)
{
    T_dt::tbParametrosAfterInsert(d);
    d->FieldByName(raImprimir)->SetAsBoolean(ReadControlConfig(chImprimir, false));
}

void T_fmDSPreVendasReabrir::tbParametrosAfterPost(TDataSet *d)
{
    // Remembered after a successful post, so a cancelled dialog does not change the default that
    // tbParametrosAfterInsert reads next time.
    WriteControlConfig(chImprimir, d->FieldByName(raImprimir)->AsBoolean());
    T_dt::tbParametrosAfterPost(d);
}

// The caller's tab proposed, selected, when the operator reaches an empty field.
void T_fmDSPreVendasReabrir::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    if (Sender != edLancamento || !tbParametros->isEditing() || Lancamento <= 0) return;
    TField *f = tbParametros->FieldByName(raLancamento);
    if (!f->IsNull()) return;
    // The proposal is looked up as if typed, so one that cannot be reopened is refused here with
    // its message.
    f->SetText(QString::number(Lancamento));
    edLancamento->selectAll();
}

// The text typed for the tab: "*" chooses among the open tabs, a number is a service number
// or a launch code, empty clears. Only an open tab whose bill was printed is taken.
void T_fmDSPreVendasReabrir::carregaLancamento(TField *Campo, const QString &Texto)
{
    // The previous tab is forgotten before the new text is judged. If a check below raises, Codigo
    // stays 0 and the post cannot act on a tab that is no longer the one in the field.
    meDescricao->clear();
    *comanda_ = TInfoLancamento();
    const QString texto = Texto.trimmed();
    if (texto.isEmpty()) {
        Campo->Clear();
        return;
    }
    qint32 numero = 0;
    if (texto == u"*") {
        const QVariant escolha = fmDLLookup::LookupResult(
            edLancamento, u8("Lançamentos"), {}, {}, u8("Código;Atendimento;DataDaInclusão"), {},
            u8("Lançamento:\"DF=#,#00,000\";Atendimento:\"DF=#000\";Abertura:\"DF=dd/mm/yyyy hh:nn"),
            u8("(DataDeEmissão IS NULL) AND (Tipo BETWEEN 16 AND 64)"));
        // Closing the list without a choice ends the entry quietly; EAbort carries no message for
        // the operator.
        if (Funcoes::VarIsNullOrEmpty(escolha)) throw EAbort();
        numero = escolha.toList().value(0).toInt();
    } else {
        numero = Campo->Convert(texto).toInt();
    }
    // Checked in a local copy; comanda_ receives it after every check has passed.
    TInfoLancamento comanda;
    if (!FuncoesGrava::GetLancamento(numero, comanda, false))
        FuncoesForm::FieldValidateError(Campo, u8("Desculpe, ") + FuncoesGerais::DescricaoDoAtendimento(numero)
                                                   + u8(" não está disponível, por favor confira a sua existência."));
    FuncoesCaixa::ValidaLancamento(edLancamento, comanda,
                                   FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    // A tab without a printed bill has nothing to reopen, and its status would not change in the
    // update.
    if (!(comanda.Status & raContaImpressa))
        FuncoesForm::FieldValidateError(Campo, u8("Desculpe, ") + FuncoesGerais::DescricaoDoLancamento(comanda)
                                                   + u8(" sem conta impressa."));
    QString descricao;
    FuncoesCaixa::DescricaoDoLancamento2(descricao, raColunasDaDescricao, comanda.Codigo);
    meDescricao->setPlainText(descricao);
    *comanda_ = comanda;
    // The field shows the service number when the tab has one, else the launch code, whichever of
    // the two was typed. The exact tab is identified by comanda_->Codigo, not by this value.
    Campo->SetValue(comanda.Atendimento != 0 ? comanda.Atendimento : comanda.Codigo);
}

QString T_fmDSPreVendasReabrir::TextoDoComprovante(const QString &Texto, const QString &Usuario, int Colunas)
{
    // The signature line is 10 characters narrower than the paper: 30 of 40 columns. The lower
    // bound of 1 keeps a usable width on paper of 10 columns or fewer.
    const int assinatura = std::max(Colunas - 10, 1);
    return Texto + u8("\n\n\n") + Funcoes::PadL(Funcoes::Repl(u8("_"), assinatura), Colunas) + u'\n'
           + Funcoes::PadL(Funcoes::PadC(Usuario, assinatura), Colunas);
}

// The work is done before the post so that an exception at any check stops the post and leaves the
// dialog open with what was typed. Authorisation comes first, then the transaction, then the
// printer.
void T_fmDSPreVendasReabrir::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    if (comanda_->Codigo == 0)
        FuncoesForm::FieldValidateError(d->FieldByName(raLancamento), u8("Desculpe, lançamento não encontrado."));
    const QString usuario = d->FieldByName(raUsuario)->AsString();
    try {
        FuncoesSeguranca::GrantAccess(QStringLiteral("opVendasTre"), usuario, d->FieldByName(raSenha)->AsString());
    } catch (const FuncoesSeguranca::ERecusa &e) {
        // the operator mends the name or the password
        if (e.Motivo == FuncoesSeguranca::ERecusa::SenhaErrada) {
            FuncoesForm::MyFocusControl(edSenha);
        } else {
            // another user must authorise: his name is typed again
            edUsuario->setFocusPolicy(Qt::StrongFocus);
            FuncoesForm::MyFocusControl(edUsuario);
        }
        // The focus only points at the field to mend; the refusal itself must go on, or the code
        // below would reopen the tab unauthorised.
        throw;
    }

    // The description is built again at the printer's width, since the one on screen has 50
    // columns. The same text serves the audit row and the voucher.
    const int colunas = FuncoesRestaurante::ColunasDoCaixa();
    QString descricao;
    FuncoesCaixa::DescricaoDoLancamento2(descricao, colunas, comanda_->Codigo);
    const QString texto = descricao + u8("\r\nMotivo: ") + d->FieldByName(raMotivo)->AsString();
    // The status as it was when the tab was typed. With 36 the update writes 4 where it still
    // finds 36; if another station has made it 37 meanwhile, no row matches.
    const qint32 statusLido = comanda_->Status;

    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // Written in the same transaction as the update, so a refused reopening leaves no audit
        // row behind.
        dm::NovaAuditagem(u8("Lançamentos"), QStringLiteral("Reabertura"), texto, usuario);
        // The tab as it was read: open, held by no station for closing, the same status.
        const int linhas = TConnection::Default()->Execute(
            u8("UPDATE Lançamentos SET DataDeEdição = ") + DataBase::SrvNow()
                + u8(", Status = :Novo WHERE (Código = :Codigo) AND (DataDeEmissão IS NULL) AND "
                     "(ConexãoDaEmissão IS NULL) AND (Status = :Lido)"),
            {qint32(statusLido & ~raContaImpressa), comanda_->Codigo, statusLido});
        // No row updated means that the tab was closed, is being closed or has changed since it
        // was read. The error leaves the block before the commit.
        if (linhas != 1) DataBase::ImpossivelGravar2(u8("Lançamento modificado por outra conexão"));
        transacao.Commit();
    }
    // The copy in memory follows after the commit, so it never shows a reopening that was rolled
    // back.
    comanda_->Status = statusLido & ~raContaImpressa;

    // The tab is reopened whatever happens to the voucher: a printer failure is told, and the
    // dialog still closes as confirmed.
    if (d->FieldByName(raImprimir)->AsBoolean())
        if (TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual()) try {
                caixa->ImprimeDocumento(QStringLiteral("REABERTURA"), TextoDoComprovante(texto, usuario, colunas), 0,
                                        false, 0);
            } catch (const EAbort &) {
            } catch (...) {
                // An exception let out of here would stop the post although the database already
                // holds the change.
                fm::HandleException();
            }
}
