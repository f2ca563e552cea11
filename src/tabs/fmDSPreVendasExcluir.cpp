/*
 * Cancels an open tab with all its orders, for a user who proves the right and gives a reason.
 * Entering a number loads the launch into InfoLancamento and shows its content; the post handler
 * cancels that loaded launch, not the number in the field. It first reads all that the later
 * printing needs, then writes the audit row and the updates in one transaction, and only after the
 * commit turns to the devices. Their failures are collected into a single warning, since the
 * cancellation already stands.
 */
#include "tabs/fmDSPreVendasExcluir.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "security/FuncoesSeguranca.h"
#include "shell/dmVendas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/fmDLLookup.h"
#include "tabs/DialogosDoAtendimento.h"

#include <QtCore/QEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace fmDSPreVendasExcluir {

namespace {

// Stands in the description box as long as no tab is loaded: at the start, after the box is
// emptied and after a refused number.
const QString SemAtendimento = u"Produtos a serem processados"_s;

} // namespace

// Both conditions are needed: the dialog was accepted and a launch was loaded. Otherwise
// Lancamento keeps the caller's value.
bool ExcluirAtendimento(qint32 &Lancamento)
{
    auto dialogo = std::make_unique<T_fmDSPreVendasExcluir>();
    dialogo->Lancamento = Lancamento;
    if (dialogo->exec() != QDialog::Accepted || dialogo->InfoLancamento.Codigo <= 0) return false;
    Lancamento = dialogo->InfoLancamento.Codigo;
    return true;
}

} // namespace fmDSPreVendasExcluir

T_fmDSPreVendasExcluir::T_fmDSPreVendasExcluir(QWidget *parent) : T_dt(parent)
{
    setObjectName(u"fmDSPreVendasExcluir"_s);
    setWindowTitle(u"Excluir Atendimento"_s);
    tbParametros->AddFieldDef(u"Usuário"_s, TFieldType::String, 60, true);
    tbParametros->AddFieldDef(u"Senha"_s, TFieldType::String, 16, true);
    // Holds the number the operator sees, which may be a service number. The code of the launch is
    // kept in InfoLancamento.
    tbParametros->AddFieldDef(u"Lançamento"_s, TFieldType::Integer, 0, true);
    tbParametros->AddFieldDef(u"Motivo"_s, TFieldType::String, 255, true);
    // The table must be open before the lines below, because they reach its fields by name.
    tbParametros->Open();
    tbParametros->FieldByName(u"Usuário"_s)->DisplayLabel = u"Usuário"_s;
    tbParametros->FieldByName(u"Lançamento"_s)->DisplayLabel = u"Atendimento"_s;
    tbParametros->FieldByName(u"Lançamento"_s)->DisplayFormat = u"#000"_s;
    tbParametros->FieldByName(u"Lançamento"_s)->EditFormat = u"#0"_s;
    tbParametros->FieldByName(u"Lançamento"_s)->ValidChars = u"0123456789*"_s;   // "*" lists the open tabs
    tbParametros->FieldByName(u"Lançamento"_s)->OnSetText = [this](TField *f, const QString &t) { lancamentoSetText(f, t); };

    auto edita = [this](TDBEdit *e, const char *nome, const QString &campo) {
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(dsDados);
        e->SetDataField(campo);
        return e;
    };
    edUsuario = edita(new TDBEdit(pnCampos), "edUsuario", u"Usuário"_s);
    edSenha = edita(new TDBEdit(pnCampos), "edSenha", u"Senha"_s);
    edSenha->setEchoMode(QLineEdit::Password);
    edLancamento = edita(new TDBEdit(pnCampos), "edLancamento", u"Lançamento"_s);
    // The filter lets eventFilter propose the caller's launch at the moment the box receives the
    // focus.
    edLancamento->installEventFilter(this);
    edMotivo = new TDBMemo(pnCampos);
    edMotivo->setObjectName(u"edMotivo"_s);
    edMotivo->SetDataSource(dsDados);
    edMotivo->SetDataField(u"Motivo"_s);
    edMotivo->setTabChangesFocus(true);
    meDescricao = new QPlainTextEdit(pnCampos);
    meDescricao->setObjectName(u"meDescricao"_s);
    meDescricao->setReadOnly(true);
    // Wrapped lines would break the columns of the description, so long ones are scrolled instead.
    meDescricao->setLineWrapMode(QPlainTextEdit::NoWrap);
    meDescricao->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meDescricao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meDescricao->setFocusPolicy(Qt::NoFocus);
    meDescricao->setPlainText(fmDSPreVendasExcluir::SemAtendimento);
    QFont fixa(u"Monospace"_s);
    fixa.setStyleHint(QFont::TypeWriter);
    meDescricao->setFont(fixa);

    auto *grade = new QGridLayout;
    auto rotulo = [&](const QString &texto, QWidget *controle, int linha) {
        auto *l = new QLabel(texto, pnCampos);
        l->setBuddy(controle);
        grade->addWidget(l, linha, 0);
        grade->addWidget(controle, linha, 1);
    };
    rotulo(u"&Usuário:"_s, edUsuario, 0);
    rotulo(u"&Senha:"_s, edSenha, 1);
    rotulo(u"&Atendimento:"_s, edLancamento, 2);
    rotulo(u"&Motivo:"_s, edMotivo, 3);
    grade->addWidget(meDescricao, 4, 0, 1, 2);
    grade->setRowStretch(4, 1);
    // A widget in Qt takes no second layout while it still has one, so the old one is deleted
    // first.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
    setTabOrder(edUsuario, edSenha);
    setTabOrder(edSenha, edLancamento);
    setTabOrder(edLancamento, edMotivo);
    resize(520, 420);
}

void T_fmDSPreVendasExcluir::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_dt::tbParametrosNewRecord(DataSet);
    // Whoever may cancel tabs himself only confirms with his password.
    if (TDireitos::UserAccess(u"opVendasACa"_s)) {
        DataSet->FieldByName(u"Usuário"_s)->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
        // The name can still be changed after a click, but Tab now passes it by and goes to the
        // password.
        edUsuario->setFocusPolicy(Qt::ClickFocus);
    }
}

bool T_fmDSPreVendasExcluir::eventFilter(QObject *Watched, QEvent *Event)
{
    // Proposes only while the record is being edited and the box is empty, so coming back to the
    // box does not replace a number already entered.
    if (Watched == edLancamento && Event->type() == QEvent::FocusIn && Lancamento > 0
        && (tbParametros->State() == dsEdit || tbParametros->State() == dsInsert)
        && edLancamento->text().trimmed().isEmpty()) {
        // Proposed as if typed: leaving the box takes it.
        edLancamento->setText(QString::number(Lancamento));
        // Text set by the program does not count as typing. Marking the link as modified makes the
        // proposal go through lancamentoSetText like a typed number, with the same checks.
        edLancamento->DataLink()->Modified();
        edLancamento->selectAll();
    }
    // The event is passed on, so the box still gets its normal focus handling.
    return T_dt::eventFilter(Watched, Event);
}

// The old description and launch are cleared before anything is checked. Whatever fails afterwards
// leaves code 0, so the post cannot cancel the tab loaded earlier.
void T_fmDSPreVendasExcluir::lancamentoSetText(TField *Sender, const QString &Text)
{
    meDescricao->setPlainText(fmDSPreVendasExcluir::SemAtendimento);
    InfoLancamento = FuncoesGrava::TInfoLancamento();
    const QString texto = Text.trimmed();
    if (texto.isEmpty()) {
        Sender->Clear();
        return;
    }
    qint32 numero = 0;
    if (texto == u"*") {
        // The search lists open launches only, by the empty issue date. A search closed without a
        // choice empties the field, as if nothing had been typed.
        const QVariant escolhido = fmDLLookup::LookupResult(
            edLancamento, u"Lançamentos"_s, {}, {}, u"Código;Atendimento;DataDaInclusão"_s,
            u"Código DESC;Atendimento;DataDaInclusão"_s,
            u"Lançamento:\"DF="_s + Constantes::FormatoDaMultiunidade
                + u"\";Atendimento:\"DF=#000\";Abertura:\"DF=dd/mm/yyyy hh:nn\""_s,
            u"(DataDeEmissão IS NULL) AND (Tipo BETWEEN 16 AND 64)"_s);
        if (Funcoes::VarIsNullOrEmpty(escolhido)) {
            Sender->Clear();
            return;
        }
        // The lookup returns the values of the key fields in their order, so the first one is the
        // launch code.
        numero = escolhido.toList().value(0).toInt();
    } else {
        numero = Sender->Convert(texto).toInt();
    }
    FuncoesGrava::TInfoLancamento info;
    if (!FuncoesGrava::GetLancamento(numero, info, false))
        FuncoesForm::FieldValidateError(Sender, u"Desculpe, "_s + FuncoesGerais::DescricaoDoAtendimento(numero)
                                                    + u" não está disponível, por favor confira a sua existência."_s);
    FuncoesCaixa::ValidaLancamento(edLancamento, info, FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    QString descricao;
    // The box gets a description 50 columns wide. The post handler builds another one at the
    // printer's width for the paper and the audit.
    FuncoesCaixa::DescricaoDoLancamento2(descricao, 50, info.Codigo);
    meDescricao->setPlainText(descricao);
    // Taken over only now, after the checks and the description went through.
    InfoLancamento = info;
    // The field shows the service number when there is one: launch 1234 with service number 15
    // displays 15, while InfoLancamento.Codigo stays 1234. Without one, the number entered is
    // kept.
    Sender->SetAsInteger(info.Atendimento > 0 ? info.Atendimento : numero);
}

void T_fmDSPreVendasExcluir::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    const QString usuario = DataSet->FieldByName(u"Usuário"_s)->AsString();
    // The right is checked on the name and password entered, not on the session's user, so a
    // supervisor can authorise at someone else's workstation. The same name goes into the audit
    // row.
    FuncoesSeguranca::GrantAccess(u"opVendasACa"_s, usuario, DataSet->FieldByName(u"Senha"_s)->AsString());
    // Tests the loaded launch and not the field, because the launch is what gets cancelled below.
    if (InfoLancamento.Codigo <= 0) {
        FuncoesForm::MyFocusControl(edLancamento);
        Funcoes::MyExcept_Please(u"informe o atendimento."_s);
    }
    const FuncoesGrava::TInfoLancamento info = InfoLancamento;
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    QString texto;
    // At least 40 columns, also when there is no cash printer; a printer of 48 columns gives 48.
    // The one text serves the audit row and the printed document.
    FuncoesCaixa::DescricaoDoLancamento2(texto, std::max(40, caixa ? caixa->Colunas() : 0), info.Codigo);

    // Every (order, sector, printer) that received items: read before the orders are cancelled.
    struct TProducaoDoPedido {
        qint32 Pedido, Setor, Impressora;
    };
    QList<TProducaoDoPedido> producao;
    TConnection *c = TConnection::Default();
    // The printer set for the product in the tab's unit and the order's area comes before the
    // product's own. With 5 there and 2 on the product the result is 5; without such a row the
    // LEFT JOIN still keeps the item and gives 2.
    const QString impressora = DataBase::SrvIsNull(u"A.Impressora"_s, u"D.Impressora"_s);
    // This has to run before the update below, which sets Natureza to 0 and so takes the orders
    // out of the filter on -1. DISTINCT yields one entry per order, sector and printer: three
    // items of one order for the same place give one cancellation slip.
    for (const QVariantList &r :
         c->Select(u"SELECT DISTINCT R.Pedido, R.Setor, "_s + impressora + u" Impressora\n"_s
                       + u"FROM Pedidos P JOIN Pedidos_Produtos R ON P.Código = R.Pedido JOIN Lançamentos L ON "
                         "P.Lançamento = L.Código JOIN Produtos D ON R.Produto = D.Código LEFT JOIN Produtos_Ambientes A "
                         "ON (A.Produto = R.Produto) AND (A.Unidade = L.Unidade) AND (A.Ambiente = P.Ambiente)\n"
                         "WHERE (P.Lançamento = :L) AND (P.Natureza = -1)"_s,
                   {info.Codigo})
             .rows)
        producao.append({Funcoes::VarAsInteger(r.value(0)), Funcoes::VarAsInteger(r.value(1)), Funcoes::VarAsInteger(r.value(2))});

    DataBase::AssertTransaction();
    {
        // The audit row and both updates stand or fall together. The audit is written first, but
        // if the tab turns out to be changed, the code leaves before Commit and the row is not
        // kept.
        DataBase::TTransacao transacao;
        dm::NovaAuditagem(u"Lançamentos"_s, u"Exclusão"_s,
                          texto + u"\r\n"_s + u"Motivo: "_s + DataSet->FieldByName(u"Motivo"_s)->AsString(), usuario);
        const QString agora = DataBase::SrvNow();
        // The two conditions in the WHERE clause refuse a tab that was closed, or taken for
        // closing, after it was loaded here. Bit 1 is added to the status without touching the
        // others: 32 becomes 33. Setting the issue date also takes the tab out of the search for
        // open ones.
        if (c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + agora + u", Status = Status | 1, DataDeEmissão = "_s
                           + agora + u" WHERE (Código = :L) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL)"_s,
                       {info.Codigo})
            != 1)
            DataBase::ImpossivelGravar2(u"Lançamento modificado por outra conexão"_s);
        // The number of rows is not tested, since a tab without orders can be cancelled too.
        c->Execute(u"UPDATE Pedidos SET DataDeEdição = "_s + agora + u", Status = Status | 1, Natureza = 0 WHERE "
                                                                      "(Lançamento = :L)"_s,
                   {info.Codigo});
        transacao.Commit();
    }

    // The tab is cancelled: what the devices do now is told, never undone.
    QStringList falhas;
    // Keeps the first error message only, while falhas names each step that failed.
    QString erro;
    // Each step runs in its own try block, so a printer that fails does not keep the next ones
    // from getting their slip. An abort counts as a failure but adds no message.
    const auto passo = [&](const QString &oQue, const std::function<void()> &f) {
        try {
            f();
        } catch (const EAbort &) {
            falhas.append(oQue);
        } catch (const Exception &e) {
            falhas.append(oQue);
            if (erro.isEmpty()) erro = e.message();
        } catch (const std::exception &e) {
            falhas.append(oQue);
            if (erro.isEmpty()) erro = QString::fromUtf8(e.what());
        }
    };
    // The cast gives null for a missing printer as well as for one of another class, so this step
    // needs no separate check; the document below does.
    if (auto *fiscal = dynamic_cast<TCustomImpressoraDoCaixa *>(caixa); fiscal && fiscal->EhRestaurante())
        passo(u"a limpeza da mesa na impressora fiscal"_s, [&] { fiscal->LimpaMesa(info.Codigo); });
    if (caixa) passo(u"o documento de exclusão"_s, [&] { caixa->ImprimeDocumento(u"EXCLUSÃO DE ATENDIMENTO"_s, texto, 0, false, 0); });
    // One slip for each entry read before the transaction, with its own order, sector and printer,
    // so each place that received items is told.
    for (const TProducaoDoPedido &p : std::as_const(producao))
        passo(u"o cancelamento do pedido "_s + FuncoesGerais::MultID(p.Pedido) + u" no setor "_s + QString::number(p.Setor),
              [&] { DialogosDoAtendimento::ImprimaPedido2(3, info.Codigo, info.Tipo, info.Atendimento, p.Pedido, p.Setor, p.Impressora); });
    // Raises nothing, because the cancellation is committed: the post ends normally and the
    // operator sees which steps to make up for by hand.
    if (!falhas.isEmpty())
        Funcoes::Alerta(FuncoesGerais::DescricaoDoLancamento(info) + u" foi excluído, mas falhou "_s + falhas.join(u", "_s)
                        + u'.' + (erro.isEmpty() ? QString() : u"\r\n\r\n"_s + erro));
}
