/*
 * Undoes the closing of one launch in the current cash session, once a user with the right has
 * been identified and a reason given. DesfazerLancamento runs the dialog, and the Lancamento
 * member carries the number in and the confirmed code out. Text entered for the launch goes
 * through lancamentoSetText, which checks it and shows its description. Posting the record checks
 * the user, checks the launch again and only then calls Desfaz. Both checks use ConfereLancamento,
 * so typing and posting follow the same rules, and refusals travel as exceptions.
 */
#include "tabs/fmDSPreVendasDesfazer.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmDLLookup.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <memory>

namespace {

const QString dfUsuario = u8("Usuário");
const QString dfSenha = QStringLiteral("Senha");
const QString dfLancamento = u8("Lançamento");
const QString dfMotivo = QStringLiteral("Motivo");

// The right that lets a user undo a closing.
const QString DireitoDeDesfazer = QStringLiteral("opVendasCCa");

// The width the launch's description is laid out at.
constexpr int ColunasDaDescricao = 50;

// Longer connection lists go to the server as the query that lists them.
constexpr int MaximoDaLista = 2048;

} // namespace

T_fmDSPreVendasDesfazer::T_fmDSPreVendasDesfazer(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDSPreVendasDesfazer"));
    setWindowTitle(u8("Desfazer Lançamento"));
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho) {
        t->AddFieldDef(nome, tipo, tamanho, true);
        TField *f = t->AddField(nome, tipo, fkData);
        f->Required = true;
        return f;
    };
    campo(dfUsuario, TFieldType::String, 60);
    campo(dfSenha, TFieldType::String, 16);
    TField *lancamento = campo(dfLancamento, TFieldType::Integer, 0);
    lancamento->DisplayFormat = QStringLiteral("#,#00,000");
    // Lower numbers are left to the tabs: ConfereAtendimentos uses this same boundary to tell a
    // tab number from a launch code.
    lancamento->MinValue = Funcoes::PrimeiroLancamento();
    // The largest qint32, the type the codes are held in everywhere below.
    lancamento->MaxValue = 2147483647.0;
    lancamento->ValidChars = QStringLiteral("*");   // digits, and "*" for the search list
    // The handler takes over turning text into a value, so it has to store or clear the field
    // itself on every path that accepts the text.
    lancamento->OnSetText = [this](TField *f, const QString &texto) { lancamentoSetText(f, texto); };
    campo(dfMotivo, TFieldType::String, 255);

    QWidget *p = pnCampos;
    edUsuario = new TDBEdit(p);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->SetDataSource(dsDados);
    edUsuario->SetDataField(dfUsuario);
    edSenha = new TDBEdit(p);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    edSenha->SetDataSource(dsDados);
    edSenha->SetDataField(dfSenha);
    edLancamento = new TDBNumericEdit(p);
    edLancamento->setObjectName(QStringLiteral("edLancamento"));
    edLancamento->SetDataSource(dsDados);
    edLancamento->SetDataField(dfLancamento);
    // The filter lets eventFilter see the edit gain focus, which is when a launch is proposed.
    edLancamento->installEventFilter(this);
    edMotivo = new TDBMemo(p);
    edMotivo->setObjectName(QStringLiteral("edMotivo"));
    // Otherwise Tab would put a tab character into the reason and not move on to the next control.
    edMotivo->setTabChangesFocus(true);
    edMotivo->SetDataSource(dsDados);
    edMotivo->SetDataField(dfMotivo);
    meDescricao = new QTextEdit(p);
    meDescricao->setObjectName(QStringLiteral("meDescricao"));
    meDescricao->setReadOnly(true);
    meDescricao->setFocusPolicy(Qt::NoFocus);
    meDescricao->setLineWrapMode(QTextEdit::NoWrap);
    // the description is laid out in columns
    meDescricao->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for 54 digits of the fixed font: the 50 columns of the description and 4 to spare.
    // Lines do not wrap, so a narrower box would need scrolling.
    meDescricao->setMinimumWidth(meDescricao->fontMetrics().horizontalAdvance(QString(ColunasDaDescricao + 4, u'0')));
    meDescricao->clear();

    auto *grade = new QGridLayout;
    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    grade->addWidget(rotulo(u8("&Usuário:"), edUsuario), 0, 0);
    grade->addWidget(edUsuario, 0, 1);
    grade->addWidget(rotulo(u8("&Senha:"), edSenha), 1, 0);
    grade->addWidget(edSenha, 1, 1);
    grade->addWidget(rotulo(u8("&Lançamento:"), edLancamento), 2, 0);
    grade->addWidget(edLancamento, 2, 1);
    grade->addWidget(rotulo(u8("&Motivo:"), edMotivo), 3, 0, Qt::AlignTop);
    grade->addWidget(edMotivo, 3, 1);
    // The description spans rows 0 to 4. Row 4 has no entry field and takes the vertical stretch,
    // which keeps the four fields together at the top.
    grade->addWidget(meDescricao, 0, 2, 5, 1);
    grade->setRowStretch(4, 1);
    grade->setColumnStretch(2, 1);
    delete p->layout();
    p->setLayout(grade);
    setTabOrder(edUsuario, edSenha);
    setTabOrder(edSenha, edLancamento);
    setTabOrder(edLancamento, edMotivo);
    buOK->setDefault(true);

    // a launch the caller gave stays as given
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // The capture copied the previous rule before this one was assigned, so the call reaches
        // the older rule and not itself. It runs first, and the fixed launch then overrides its
        // answer.
        if (base) base(c, f, decidiu);
        if (c == edLancamento && fixo_) {
            c->setEnabled(false);
            decidiu = true;
        }
    };
}

// =============================================================================================
// The rules

qint32 T_fmDSPreVendasDesfazer::sessao()
{
    // 0 stands for no session, whether there is no cash printer or its register is closed.
    // ConexoesDaSessao and ConfereLancamento both take it and then match no launch.
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    return caixa && caixa->CaixaAberto() ? caixa->Sessao : 0;
}

QString T_fmDSPreVendasDesfazer::ConexoesDaSessao(qint32 Sessao)
{
    // The result is placed inside IN (...), which may not be empty. ConfereLancamento accepts only
    // connections above 0, so -1 keeps the SQL valid and finds nothing.
    if (Sessao <= 0) return QStringLiteral("-1");
    const QString lista = FuncoesCaixa::ConexoesDaSessao(Sessao, {});
    // The limit counts characters, not connections: a list of 2048 is still sent as it is, one of
    // 2049 is replaced by the query. Either form fits between the parentheses of IN.
    if (lista.size() <= MaximoDaLista) return lista;
    return u8("SELECT Conexão FROM Sessões_Conexões WHERE Sessão = ") + QString::number(Sessao);
}

// Builds the filter of the search list. Conexoes may be a list or a subquery, as ConexoesDaSessao
// returns it. Open launches and those closed in a group are left out here because
// ConfereLancamento would refuse them after the choice.
QString T_fmDSPreVendasDesfazer::CondicaoDaBusca(const QString &Conexoes)
{
    return u8("(ConexãoDaEmissão IN (") + Conexoes + u8(")) AND (DataDeEmissão IS NOT NULL) AND (Tipo BETWEEN 16 AND 64) "
                                                        "AND (LançamentoOrigem IS NULL) AND NOT ")
           + DataBase::SrvByteInByteSet(1, QStringLiteral("Status"), false);
}

// Returns the code of a launch that this session may undo, and throws for any other. Callers go on
// with the returned code, not with the number they passed. Existence is checked first, since the
// later tests read what GetLancamento put into info.
qint32 T_fmDSPreVendasDesfazer::ConfereLancamento(qint32 Numero, qint32 Sessao, QWidget *Controle)
{
    // Focus moves before the exception is raised, because nothing after the raise would run. The
    // tests below have no else branches: they rely on this not returning.
    const auto recusa = [Controle](const QString &mensagem) {
        if (Controle) FuncoesForm::MyFocusControl(Controle);
        Funcoes::MyExcept_Sorry(mensagem);
    };
    FuncoesGrava::TInfoLancamento info;
    if (!FuncoesGrava::GetLancamento(Numero, info, false))
        recusa(FuncoesGerais::DescricaoDoAtendimento(Numero)
               + u8(" não está disponível, por favor confira a sua existência."));
    FuncoesCaixa::ValidaLancamento(Controle, info, FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido);
    // An open tab (never closed, or undone meanwhile) has no closing to undo, whoever holds it.
    if (info.DataDeEmissao.value() == 0)
        recusa(FuncoesGerais::DescricaoDoLancamento(info) + u8(" não foi encerrado."));
    // The && chain spares the query when there is no session or no issuing connection, and the
    // launch is then refused just like one issued by another session.
    const bool daSessao =
        Sessao > 0 && info.ConexaoDaEmissao > 0
        && Funcoes::VarAsInteger(DataBase::ResultQuery(
               u8("SELECT COUNT(*) FROM Sessões_Conexões WHERE (Sessão = :Sessao) AND (Conexão = :Conexao)"),
               QVariantList{Sessao, info.ConexaoDaEmissao}))
               > 0;
    if (!daSessao) recusa(u8("o lançamento informado não foi emitido por esta sessão de caixa."));
    // A member of a group is not undone by itself. The launch it points to stands for the whole
    // group, and ConfereAtendimentos gathers the members from there.
    if (info.LancamentoOrigem > 0) recusa(u8("este lançamento foi encerrado em grupo."));
    return info.Codigo;
}

// Undoing a closing opens its tabs again, so none of their numbers may already be in use by
// another open tab. This covers the launch itself and the launches grouped under it.
void T_fmDSPreVendasDesfazer::ConfereAtendimentos(qint32 Lancamento)
{
    QList<qint32> numeros;
    {
        // The inner block ends the query before the loop below starts its own lookups. The same
        // code is bound twice, once for each named parameter.
        DataBase::TConsultaAvulsa q(
            u8("SELECT Atendimento FROM Lançamentos WHERE (Código = :Lancamento) OR (LançamentoOrigem = :Origem)"),
            QVariantList{Lancamento, Lancamento});
        for (q->First(); !q->Eof(); q->Next()) numeros << q->Fields().first()->AsInteger();
    }
    for (const qint32 numero : numeros) {
        // Zero, negative numbers and values in the launch range are not tab numbers, so there is
        // no open tab to look for. A single conflict refuses the whole undo, before anything has
        // been changed.
        if (numero <= 0 || numero >= Funcoes::PrimeiroLancamento()) continue;
        if (FuncoesRestaurante::LancamentoDoAtendimento(numero) > 0)
            Funcoes::MyExcept_Sorry(u8("o cancelamento não pode ser aceito, \r\npois existe um lançamento em aberto para o "
                                       "atendimento ")
                                    + FuncoesGerais::DescricaoDoAtendimento(numero) + u'.');
    }
}

// Expects a code already accepted by ConfereLancamento; only the register and the tab numbers are
// checked here.
void T_fmDSPreVendasDesfazer::Desfaz(qint32 Lancamento, const QString &Motivo)
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    if (!caixa || !caixa->CaixaAberto())
        Funcoes::MyExcept_Sorry(u8("não é possível desfazer o lançamento, o caixa não está aberto."));
    ConfereAtendimentos(Lancamento);
    try {
        caixa->Cancela(tdVenda, odRegistrar, 0, Lancamento, QStringLiteral("Motivo: ") + Motivo);
    } catch (const EDatabaseError &e) {
        // A number opened again after the check: the one open tab per number refused the
        // reopening and the whole undo went back. Said as the check says it.
        if (e.kind() == EDatabaseError::UniqueViolation) ConfereAtendimentos(Lancamento);
        // Reached when the failure was of another kind or the second check found no open tab. If
        // it did find one, its own message has already replaced the database error.
        throw;
    }
}

// =============================================================================================
// The dialog

void T_fmDSPreVendasDesfazer::FormShow()
{
    try {
        T_dt::FormShow();
    } catch (...) {
        // the dialog shows all the same, for the operator to type what is missing
    }
}

void T_fmDSPreVendasDesfazer::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    // A user who holds the right finds the name filled in, and Tab skips the edit, though a click
    // still enters it. The password is still asked for. tbParametrosBeforePost reads this focus
    // policy again to decide where to put the cursor.
    if (TDireitos::UserAccess(DireitoDeDesfazer)) {
        d->FieldByName(dfUsuario)->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
        edUsuario->setFocusPolicy(Qt::ClickFocus);
    }
    if (Lancamento > 0) {
        try {
            // Set as text so that a given launch passes the same check as a typed one and gets its
            // description shown. If it is refused, fixo_ stays false and the edit remains open for
            // another number.
            d->FieldByName(dfLancamento)->SetText(QString::number(Lancamento));
            fixo_ = true;
            edLancamento->setEnabled(false);
        } catch (...) {
            fm::HandleException();
        }
    }
}

bool T_fmDSPreVendasDesfazer::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the edit handles the event, so the proposal is in place by then. The
    // event is still passed on, as the edit needs it to take the focus.
    if (watched == edLancamento && event->type() == QEvent::FocusIn) propoeLancamento();
    return T_dt::eventFilter(watched, event);
}

// Entering an empty launch proposes the one this session closed last.
void T_fmDSPreVendasDesfazer::propoeLancamento()
{
    TField *campo = tbParametros->FieldByName(dfLancamento);
    // A launch already entered is never replaced, and outside editing the field cannot take a
    // value.
    if (!tbParametros->isEditing() || !campo->IsNull()) return;
    try {
        // Sorted by closing date, newest first, and cut to one row, so the row is the latest
        // closing. Grouped launches are left out, since the check would refuse them.
        const QString sql = DataBase::SrvFirstRows(
            u8("SELECT Código, DataDeEmissão FROM Lançamentos WHERE (ConexãoDaEmissão IN (")
                + ConexoesDaSessao(sessao())
                + u8(")) AND (Tipo BETWEEN 1 AND 64) AND (DataDeEmissão IS NOT NULL) AND (LançamentoOrigem IS NULL) "
                     "AND NOT ")
                + DataBase::SrvByteInByteSet(1, QStringLiteral("Status"), false)
                + u8(" ORDER BY DataDeEmissão DESC"),
            1);
        const qint32 codigo = Funcoes::VarAsInteger(DataBase::ResultQuery(sql).toList().value(0));
        // The proposal goes through the same check as a typed number; if it is refused, the
        // exception ends in the catch below and the operator sees no message.
        if (codigo > 0) campo->SetText(QString::number(codigo));
    } catch (...) {
        // only a proposal: the operator types the launch
    }
}

void T_fmDSPreVendasDesfazer::lancamentoSetText(TField *Campo, const QString &Texto)
{
    // Cleared before any check, so a refused number never stands beside the description of the
    // previous launch.
    meDescricao->clear();
    // a proposed code comes back as shown, with its thousands separators
    const QString texto = QString(Texto).remove(QLocale().groupSeparator()).trimmed();
    // With "." as the separator, "12.345" has become "12345" here, which toInt can read. Text made
    // only of separators and spaces counts as empty and clears the field.
    if (texto.isEmpty()) {
        Campo->Clear();
        return;
    }
    qint32 numero = 0;
    if (texto == u'*') {
        const QVariant escolhido = fmDLLookup::LookupResult(
            edLancamento, u8("Lançamentos"), {}, {}, u8("Código"), u8("Código DESC;Atendimento;DataDeEmissão;ValorTotal"),
            u8("Lançamento:\"DF=#,#00,000\";Atendimento:\"DF=#000\";Emissão:\"DF=dd/mm/yyyy hh:nn\";"
               "ValorTotal:\"DF=,0.00\""),
            CondicaoDaBusca(ConexoesDaSessao(sessao())));
        // Leaving the list without a choice stops here, before the field is touched.
        if (Funcoes::VarIsNullOrEmpty(escolhido)) throw EAbort();
        numero = Funcoes::VarAsInteger(escolhido);
    } else {
        bool ok = false;
        // ok is false for letters and also for numbers beyond 32 bits, such as 3000000000, so both
        // get the same request.
        numero = texto.toInt(&ok);
        if (!ok) Funcoes::MyExcept_Please(u8("informe o código do lançamento, ou \"*\" para escolhê-lo numa lista."));
    }
    // The check comes before the description and the assignment, so the field only receives a code
    // that has passed it.
    const qint32 codigo = ConfereLancamento(numero, sessao(), edLancamento);
    QString descricao;
    FuncoesCaixa::DescricaoDoLancamento2(descricao, ColunasDaDescricao, codigo);
    meDescricao->setPlainText(descricao);
    Campo->SetAsInteger(codigo);
}

void T_fmDSPreVendasDesfazer::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    try {
        // The user is checked before the launch is read again, and nothing is cancelled until both
        // have passed.
        FuncoesSeguranca::GrantAccess(DireitoDeDesfazer, d->FieldByName(dfUsuario)->AsString(),
                                      d->FieldByName(dfSenha)->AsString());
    } catch (const FuncoesSeguranca::ERecusa &e) {
        // a wrong password is typed again; a name that may not undo is replaced
        const bool nome = e.Motivo == FuncoesSeguranca::ERecusa::NaoEUsuario
                          || e.Motivo == FuncoesSeguranca::ERecusa::SemPermissao;
        // A refused name that was typed sends the cursor to the name. If the name was filled in by
        // tbParametrosNewRecord, or the refusal has another reason, the cursor goes to the
        // password.
        FuncoesForm::MyFocusControl(nome && edUsuario->focusPolicy() != Qt::ClickFocus ? edUsuario : edSenha);
        throw;
    }
    // read again: another station may have undone it or grouped it since it was typed
    const qint32 codigo = ConfereLancamento(d->FieldByName(dfLancamento)->AsInteger(), sessao(), edLancamento);
    Desfaz(codigo, d->FieldByName(dfMotivo)->AsString());
    // Desfaz throws when it fails, so the member takes the new code only after the undo went
    // through.
    Lancamento = codigo;
}

namespace fmDSPreVendasDesfazer {

// Lancamento works both ways: above 0 it proposes that launch, otherwise the operator chooses one.
// It is changed only when the dialog is accepted; on false the caller's value stays as it was.
bool DesfazerLancamento(qint32 &Lancamento)
{
    auto dialogo = std::make_unique<T_fmDSPreVendasDesfazer>();
    // Set before exec(), so that tbParametrosNewRecord finds it when the dialog starts its record.
    dialogo->Lancamento = Lancamento;
    if (dialogo->exec() != QDialog::Accepted) return false;
    Lancamento = dialogo->Lancamento;
    return true;
}

} // namespace fmDSPreVendasDesfazer
