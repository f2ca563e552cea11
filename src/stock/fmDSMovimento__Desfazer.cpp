/*
 * Runs the dialog that reopens a closed stock document. A number is first checked by
 * aceitaLancamento, which shows its description and keeps it in Lancamento; confirma then passes
 * that member, with the name, password and reason typed, to fmDSMovimento__Funcoes::Reabrir. An
 * Exception from there is shown and the dialog stays open, so Confirmed is set just after a
 * reopening that went through. DesfazerEncerramento reads Confirmed and Lancamento once the dialog
 * has closed.
 */
#include "stock/fmDSMovimento__Desfazer.h"

#include "cash/FuncoesCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"
#include "stock/fmDSMovimento__Funcoes.h"

#include <QtCore/QEvent>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QString u8d(const char *s) { return QString::fromUtf8(s); }
} // namespace

T_fmDSMovimento__Desfazer::T_fmDSMovimento__Desfazer(qint32 Proposta, QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmDSMovimento__Desfazer"_s);
    setWindowTitle(u"Desfazer Encerramento"_s);
    auto *layout = new QVBoxLayout(this);
    auto *campos = new QFormLayout;
    edUsuario = new QLineEdit(this);
    edUsuario->setObjectName(u"edUsuario"_s);
    edUsuario->setMaxLength(60);
    edSenha = new QLineEdit(this);
    edSenha->setObjectName(u"edSenha"_s);
    edSenha->setMaxLength(16);
    edSenha->setEchoMode(QLineEdit::Password);
    edLancamento = new QLineEdit(this);
    edLancamento->setObjectName(u"edLancamento"_s);
    meMotivo = new QPlainTextEdit(this);
    meMotivo->setObjectName(u"meMotivo"_s);
    meMotivo->setTabChangesFocus(true);
    meDescricao = new QPlainTextEdit(this);
    meDescricao->setObjectName(u"meDescricao"_s);
    meDescricao->setReadOnly(true);
    meDescricao->setFocusPolicy(Qt::NoFocus);
    campos->addRow(u8d("&Usuário:"), edUsuario);
    campos->addRow(u"&Senha:"_s, edSenha);
    campos->addRow(u8d("&Lançamento:"), edLancamento);
    campos->addRow(u"&Motivo:"_s, meMotivo);
    layout->addLayout(campos);
    layout->addWidget(meDescricao, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    buOK = new QPushButton(u"OK"_s, this);
    buOK->setObjectName(u"buOK"_s);
    buCancelar = new QPushButton(u"Cancelar"_s, this);
    buCancelar->setObjectName(u"buCancelar"_s);
    botoes->addWidget(buOK);
    botoes->addWidget(buCancelar);
    layout->addLayout(botoes);
    connect(buOK, &QPushButton::clicked, this, &T_fmDSMovimento__Desfazer::confirma);
    connect(buCancelar, &QPushButton::clicked, this, &QDialog::reject);
    edLancamento->installEventFilter(this);

    // The logged-in user who holds the right only types his password.
    if (TDireitos::UserAccess(u"opEstoqueDEn"_s)) {
        // Without focus the name cannot be edited, but confirma still reads it from the field like
        // a typed one.
        edUsuario->setText(Funcoes::InfoSessao().NomeDoUsuario);
        edUsuario->setFocusPolicy(Qt::NoFocus);
    }
    if (Proposta > 0) {
        edLancamento->setText(QString::number(Proposta));
        // Checked here because the field is disabled next and will get no focus events to trigger
        // the check. If the document is refused, Lancamento stays 0 and confirma tries again.
        aceitaLancamento();
        edLancamento->setEnabled(false);
    }
}

bool T_fmDSMovimento__Desfazer::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the empty field proposes the latest closed document, selected so that typing
    // replaces it. Leaving it with text runs the check, while leaving it empty raises no error.
    if (watched == edLancamento && event->type() == QEvent::FocusIn && edLancamento->text().trimmed().isEmpty()) {
        if (const qint32 ultimo = fmDSMovimento__Desfazer::UltimoEncerrado(); ultimo > 0) {
            edLancamento->setText(QString::number(ultimo));
            edLancamento->selectAll();
        }
    }
    if (watched == edLancamento && event->type() == QEvent::FocusOut && !edLancamento->text().trimmed().isEmpty())
        aceitaLancamento();
    return T_fm::eventFilter(watched, event);
}

bool T_fmDSMovimento__Desfazer::aceitaLancamento()
{
    // Cleared before any test, so a refused number leaves 0 here and no description of an earlier
    // document on screen.
    Lancamento = 0;
    meDescricao->clear();
    bool ok = false;
    const qint32 numero = edLancamento->text().trimmed().toInt(&ok);
    FuncoesGrava::TInfoLancamento l;
    // The order matters: text that is no number never reaches GetLancamento, and the message then
    // quotes the raw text instead of a formatted number.
    if (!ok || !FuncoesGrava::GetLancamento(numero, l, false) || l.Codigo != numero) {
        Funcoes::Erro(u8d("Desculpe, o lançamento ") + (ok ? FuncoesGerais::MultID(numero) : edLancamento->text()) +
                      u8d(" não disponível, por favor confira a sua existência."));
        return false;
    }
    if (l.Status & 1) {
        Funcoes::Erro(u8d("Desculpe, o lançamento ") + FuncoesGerais::MultID(numero) + u8d(" foi excluído."));
        return false;
    }
    // A document closed as part of a group points to its origin and is refused. UltimoEncerrado
    // leaves such documents out, so it does not propose one.
    if (l.LancamentoOrigem > 0) {
        Funcoes::Erro(u8d("Desculpe, este lançamento foi encerrado em grupo."));
        return false;
    }
    QString descricao;
    FuncoesCaixa::DescricaoDoLancamento2(descricao, 50, numero);
    meDescricao->setPlainText(descricao);
    Lancamento = numero;
    return true;
}

void T_fmDSMovimento__Desfazer::confirma()
{
    const QString motivo = meMotivo->toPlainText().trimmed();
    for (const auto &[controle, rotulo] : {std::pair<QWidget *, const char *>{edUsuario, "Usuário"}, {edSenha, "Senha"},
                                           {edLancamento, "Lançamento"}, {meMotivo, "Motivo"}}) {
        // The reason is the one control that is not a QLineEdit, so it must be singled out before
        // the cast. It is also judged after trimming, so blanks alone do not count as a reason.
        const bool vazio = controle == meMotivo ? motivo.isEmpty() : static_cast<QLineEdit *>(controle)->text().isEmpty();
        if (vazio) {
            Funcoes::Erro(u8d("Por favor, preencha o campo '") + u8d(rotulo) + u8d("'"));
            controle->setFocus();
            return;
        }
    }
    if (Lancamento <= 0 && !aceitaLancamento()) return;
    try {
        // The reason is cut to 255 characters; Reabrir puts it into both the stored text and the
        // voucher.
        fmDSMovimento__Funcoes::Reabrir(Lancamento, edUsuario->text(), edSenha->text(), motivo.left(255));
    } catch (const Exception &e) {
        Funcoes::Erro(e.message());
        return;
    }
    Confirmed = true;
    accept();
}

namespace fmDSMovimento__Desfazer {

qint32 UltimoEncerrado()
{
    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    // With no register the session number passed is 0. The list returned goes straight into the IN
    // clause below.
    const QString conexoes = FuncoesCaixa::ConexoesDaSessao(caixa ? caixa->Sessao : 0, QString());
    // An emission date marks a document as closed. MAX gives one row even when nothing matches,
    // with a null value.
    return Funcoes::VarAsInteger(DataBase::ResultQuery(
        u8d("SELECT MAX(Código) FROM Lançamentos WHERE (ConexãoDaEmissão IN (") + conexoes +
        u8d(")) AND (Tipo > 64) AND (DataDeEmissão IS NOT NULL) AND (LançamentoOrigem IS NULL) AND NOT ") +
        DataBase::SrvByteInByteSet(1, u"Status"_s, false)));
}

// Lancamento works both ways: above 0 on entry it fixes the document, and on success it returns
// the one reopened. After a cancel it keeps the caller's value.
bool DesfazerEncerramento(qint32 &Lancamento)
{
    T_fmDSMovimento__Desfazer dialogo(Lancamento);
    dialogo.exec();
    if (!dialogo.Confirmed) return false;
    Lancamento = dialogo.Lancamento;
    return true;
}

} // namespace fmDSMovimento__Desfazer
