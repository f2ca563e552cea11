/*
 * Gives the customer window its behaviour in two layers: one adds the account actions (negotiate,
 * undo a negotiation, issue boletos or receipts), the other builds the register with its fields,
 * pages and rules. The register's constructor creates fields and controls and hooks the dataset
 * events, then FormShow opens the lookup lists, shows tabs by the user's rights and installs the
 * steps around saving and deleting. Edits reach aplicaRegras through dsDadosDataChange, which
 * opens, closes or requires boxes according to what the row holds. The layers share the inherited
 * datasets: qeDados holds the customer row and qeContas the accounts, whose cursor is put back
 * after an action has used it.
 */
#include "customers/fmCNFavorecidosClientes.h"

#include "cash/FuncoesCaixa.h"
#include "collections/grContratos.h"
#include "cash/rlRecibo_New.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/Favorecidos.h"
#include "customers/dbFoto.h"
#include "finance/GanchosDeCobranca.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "shell/dmVendas.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/gr.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fmCNZExclusao.h"
#include "shell/fmDLMyInputBox.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;

namespace clientes_form {

// The address columns of Clientes, separated by semicolons. The setters of Endereço and CEP both
// receive this same list, so a change here reaches both ways of entering an address.
const QString kCamposDoEndereco = u"CEP;Endereço;Número;Complemento;Bairro;Cidade;UF"_s;
const QString kSenhaCurta = u"O campo de senha deve conter pelo menos 4 caracteres."_s;

// Names a control and binds it to one field, then hands the same pointer back, so creating,
// binding and storing a control fit in one expression. W keeps the concrete type, which spares the
// callers a cast.
template <typename W> W *ligado(W *controle, const char *nome, TDataSource *fonte, const QString &campo)
{
    controle->setObjectName(QString::fromLatin1(nome));
    controle->SetDataSource(fonte);
    controle->SetDataField(campo);
    return controle;
}

// Builds a read-only lookup query and its data source, and leaves the query closed: FormShow opens
// the lists. The source comes back through the fonte parameter, which is overwritten on each call,
// so the caller has to link it to its combo box before asking for the next list.
TQuery *lista(QObject *dono, const char *nome, const QString &sql, TDataSource *&fonte)
{
    auto *q = new TQuery(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->LockType = ltReadOnly;
    q->SetSQL(sql);
    fonte = new TDataSource(dono);
    fonte->SetDataSet(q);
    fonte->Tag |= 1;
    return q;
}

// The default of a list: its favourite row when it has several, else its only row.
QVariant padraoDaLista(TQuery *q)
{
    // A closed or empty list yields an invalid QVariant, which novoRegistro takes as "no default"
    // and leaves the field alone.
    if (!q->Active() || q->IsEmpty()) return {};
    // A single row is the default even when it is not marked as favourite, since there is nothing
    // else to choose.
    if (q->RecordCount() == 1) {
        q->First();
        return q->FieldByName(u"Código"_s)->Value();
    }
    // The first marked row in the list's own order wins, so with three groups of which the second
    // and third are marked, the second is returned. FindField is used because it lets a list
    // without the Favorito column pass. Several rows with no mark fall through to the invalid
    // value, and the user has to choose.
    for (q->First(); !q->Eof(); q->Next())
        if (TField *f = q->FindField(u"Favorito"_s); f && f->AsBoolean()) return q->FieldByName(u"Código"_s)->Value();
    return {};
}

} // namespace clientes_form

using namespace clientes_form;

// =============================================================================================
// The customer actions on the accounts page

T_fmCNFavorecidosClientes::T_fmCNFavorecidosClientes(QWidget *parent) : T_fmCNFavorecidos(1, parent)
{
    // The base's authorisation action is reused under another caption. What it does for customers
    // is in acSubAutorizacaoExecute, which issues boletos for receivables and receipts for the
    // other accounts.
    acSubAutorizacao->setText(u"Boleto"_s);
    // Makes an action together with its button on the tool panel, which the base constructor has
    // already built. The action is also added to the window, so its shortcut does not depend on
    // the button being visible. The button takes the action's name with "ac" replaced by "bu", as
    // in buNegociarContas. It starts disabled and stays so until AtualizaAcoesExtras runs.
    const auto acao = [this](const char *nome, const QString &texto, const QKeySequence &atalho) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(atalho);
        a->setEnabled(false);
        addAction(a);
        auto *b = new QToolButton(pnFerramentas);
        b->setObjectName(u"bu"_s + QString::fromLatin1(nome).mid(2));
        b->setDefaultAction(a);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        pnFerramentas->layout()->addWidget(b);
        return a;
    };
    acNegociarContas = acao("acNegociarContas", u"Negociar"_s, QKeySequence(Qt::CTRL | Qt::Key_N));
    acCancelarNegociacao = acao("acCancelarNegociacao", u"Cancelar negociação"_s, QKeySequence());
    fm::Handle(acNegociarContas, &QAction::triggered, this, [this] { acNegociarContasExecute(); });
    fm::Handle(acCancelarNegociacao, &QAction::triggered, this, [this] { acCancelarNegociacaoExecute(); });
}

// Negotiating works on the selected accounts and so needs rows. Cancelling only needs the accounts
// page, because the negotiation is picked from a list of its own, possibly while the grid is
// empty. The two right codes are made of the same letters in another order and are easily swapped.
void T_fmCNFavorecidosClientes::AtualizaAcoesExtras(bool PaginaDeContas, bool ComLinhas)
{
    acNegociarContas->setEnabled(ComLinhas && TDireitos::UserAccess(u"OPCLINGC"_s));
    acCancelarNegociacao->setEnabled(PaginaDeContas && TDireitos::UserAccess(u"OPCLICNG"_s));
}

// Collects the selected accounts into one list and passes it to Negociar with the payee's code,
// name and collecting agent. The selection is copied first, because the loop moves the cursor of
// the dataset behind the grid.
void T_fmCNFavorecidosClientes::acNegociarContasExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.isEmpty()) return;
    FuncoesGrava::TAInfoConta contas;
    // Remembered because Locate below moves the cursor. The row number is restored after the loop,
    // before the selection is cleared.
    const int atual = qeContas->RecNo();
    for (const TLinha &l : linhas) {
        // Only receivables (nature 1) can be negotiated. One payable among the selected rows
        // refuses the whole action before Negociar is called, not just that row.
        if (l.Natureza != 1) Funcoes::MyExcept_Sorry(u"só é permitido a negociação de receitas."_s);
        FuncoesGrava::TInfoConta c;
        // An account that GetConta does not return is left out, and the others go on.
        if (!FuncoesGrava::GetConta(l.Conta, c)) continue;
        // The amounts of the grid's row replace those read by GetConta, so the negotiation starts
        // from the figures on the user's screen. ValorPago is then what settles the account:
        // 100.00 with 5.00 of surcharges and 10.00 of discounts gives 95.00. When the row is not
        // found in the grid, the values from GetConta stand.
        if (qeContas->Locate(u"Conta"_s, l.Conta)) {
            c.ValorDaConta = qeContas->FieldByName(u"ValorDaConta"_s)->AsCurrency();
            c.Acrescimos = qeContas->FieldByName(u"Acréscimos"_s)->AsCurrency();
            c.Descontos = qeContas->FieldByName(u"Descontos"_s)->AsCurrency();
            c.ValorPago = c.ValorDaConta + c.Acrescimos - c.Descontos;
        }
        contas.append(c);
    }
    if (atual > 0) qeContas->SetRecNo(atual);
    grContas->clearSelection();
    // Negociar is a callable that may be empty, so it is tested before the call and the user gets
    // a message instead of a failure.
    if (!Negociar) Funcoes::MyExcept_Sorry(u"a negociação de contas não está disponível nesta instalação."_s);
    // With no customer row loaded the collecting agent goes as 0.
    const qint16 agente = qeDados->Active() && !qeDados->IsEmpty()
                              ? qint16(qeDados->FieldByName(u"AgenteCobrador"_s)->AsInteger())
                              : qint16(0);
    // Refreshed either way: a refused negotiation names an account another station changed.
    Negociar(1, CodigoDoFavorecido(), tbParametrosDescricao->AsString(), contas, agente);
    ReabreContas();
}

// Offers the customer's negotiations that are still valid, turns the chosen line back into a code
// and has CancelaNegociacao undo it. The list is read from the database at each use, so one
// already cancelled is no longer offered.
void T_fmCNFavorecidosClientes::acCancelarNegociacaoExecute()
{
    const QString codigo = CodigoDoFavorecido();
    const TSqlRows negociacoes = TConnection::Default()->Select(
        u"SELECT Código, DataDaInclusão FROM Negociações WHERE (Cliente = :Cliente) AND (Válido = :Valido) ORDER BY Código"_s,
        {codigo.toLongLong(), true});
    if (negociacoes.rows.isEmpty()) Funcoes::MyExcept_Sorry(u"não há negociações disponíveis para cancelamento."_s);
    QStringList itens;
    // Each line starts with the code followed by a space, and the parsing after the dialog relies
    // on that. The date is there to help the user tell the negotiations apart.
    for (const auto &r : negociacoes.rows)
        itens << FuncoesGerais::MultID(r.value(0).toDouble()) + u" às "_s
                     + Funcoes::MyFormatDateTime(Funcoes::VarAsDateTime(r.value(1)));
    QString resposta;
    // Closing the dialog or answering with blanks ends the action with nothing changed.
    if (!fmDLMyInputBox::MyInputBox(u"Cancelar Negociação"_s, u"Negociação:"_s, u"Selecione uma das negociações"_s, resposta,
                                    true, itens.join(u'\n')) ||
        resposta.trimmed().isEmpty())
        return;
    // The dialog returns text, so the code is taken from its first word with everything but digits
    // dropped: "1.234 às 05/03/2024" gives "1.234" and then 1234. This holds only while the
    // formatted code has no space inside and no digit that is not part of the code.
    QString digitos = resposta.trimmed().section(u' ', 0, 0);
    digitos.removeIf([](QChar c) { return !c.isDigit(); });
    // Undoing a negotiation changes which accounts the grid shows. The row number is kept so that
    // the reload can return to about the same place.
    const int linha = qeContas->RecNo();
    CancelaNegociacao(digitos.toInt());
    RecarregaContas(linha);
}

// Undoes one negotiation in a single transaction: the negotiation is marked invalid, the accounts
// it created are withdrawn and the ones it had closed are opened again. The refusals below are
// raised after some updates have already run, so those updates must stay inside this transaction,
// and Commit must remain the last step.
void T_fmCNFavorecidosClientes::CancelaNegociacao(qint32 Negociacao)
{
    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    TConnection *c = TConnection::Default();
    c->Execute(u"UPDATE Negociações SET Válido = :Valido WHERE Código = :Codigo"_s, {false, Negociacao});
    // One read serves both loops. Tipo tells the two kinds apart: "N" marks an account the
    // negotiation closed, any other value one that it created. The payment date is read here,
    // before the second loop sets it to null, because the discount has to be computed as of that
    // day.
    const TSqlRows contas = c->Select(u"SELECT N.Conta, N.Tipo, C.DataDePagamento FROM Negociações_Contas N JOIN Contas C ON "
                                          "N.Conta = C.Código WHERE N.Negociação = :Negociacao ORDER BY N.Conta"_s,
                                          {Negociacao});
    // The UPDATE above does not complain when no row has the code, so a negotiation that does not
    // exist, or has no accounts, is caught here.
    if (contas.rows.isEmpty()) Funcoes::MyExcept_Sorry(u"esta negociação não foi encontrada."_s);

    // The accounts the negotiation created go first: none of them may have been paid.
    for (const auto &r : contas.rows) {
        // Trimmed and compared without case, so padding or a small "n" in the column does not send
        // a closed account down the wrong branch.
        if (r.value(1).toString().trimmed().compare(u"N"_s, Qt::CaseInsensitive) == 0) continue;
        // A payment on any of the new accounts blocks the whole cancellation, since reopening the
        // old accounts as well would charge the customer twice for the same debt.
        if (!Funcoes::VarIsNullOrEmpty(r.value(2)))
            Funcoes::MyExcept_Sorry(u"esta negociação não pode ser desfeita pois há novas contas pagas."_s);
        // The account is not deleted. Its nature becomes 0, neither receivable nor payable, and
        // the row stays in the table with a new edit date.
        c->Execute(u"UPDATE Contas SET DataDeEdição = "_s + DataBase::SrvNow() + u", Natureza = 0 WHERE Código = :Conta"_s,
                   {r.value(0)});
    }

    // The accounts it closed open again, keeping the discount they had beyond the automatic one
    // (the terms are the launch's, read as of the day the negotiation settled them).
    const bool funcao = DataBase::ProcedureExists(u"fn_Contas_Descontos"_s, true);
    // SQL Server calls a user's scalar function only with its schema in front, hence "dbo.".
    // SQLite and PostgreSQL get the bare name.
    const int provedor = DataBase::ProviderID();
    const QString prefixo = provedor == prSQLite || provedor == prPostgreSQL ? QString() : u"dbo."_s;
    for (const auto &r : contas.rows) {
        if (r.value(1).toString().trimmed().compare(u"N"_s, Qt::CaseInsensitive) != 0) continue;
        const qint32 conta = r.value(0).toInt();
        // Starts at zero and stays there when the discount function is missing from the database
        // or the account cannot be read. The account then reopens with no discount of its own.
        Currency desconto;
        FuncoesGrava::TInfoConta info;
        if (funcao && FuncoesGrava::GetConta(conta, info)) {
            const TDateTime pago = Funcoes::VarIsNullOrEmpty(r.value(2)) ? TDateTime() : info.DataDePagamento;
            // Asks the database for the discount that the launch's terms granted on the day of
            // payment, from the account's value, due date and surcharges and the two pairs of days
            // and percentage.
            const QVariant automatico = c->Select(
                u"SELECT "_s + prefixo + u"fn_Contas_Descontos(1, C.Status, "_s + DataBase::SrvFDateTime(pago)
                    + u", C.DataDeVencimento, NULL, C.ValorDaConta, 0, C.Acréscimos, L.DiasParaDesconto, "
                      "L.PercentualDeDesconto, L.DiasParaDesconto2, L.PercentualDeDesconto2)\n"
                      "FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código\n"
                      "WHERE C.Código = :Conta"_s,
                {conta}).rows.value(0).value(0);
            // What remains is the discount given by hand. With 15.00 stored and 10.00 automatic,
            // 5.00 is kept; with 8.00 stored and 10.00 automatic, the result of -2.00 is raised to
            // zero, because a negative discount would increase the debt.
            desconto = info.Descontos - Currency::fromDouble(Funcoes::VarAsFloat(automatico));
            if (desconto < Currency()) desconto = Currency();
        }
        // Bit 128 is first set and then flipped, which clears it whatever it was: 130 and 2 both
        // become 130 and then 2. A plain XOR would turn the bit on in an account that did not have
        // it. Nature goes back to 1, the only one acNegociarContasExecute accepts, the payment is
        // erased, and a zero discount is stored as null.
        c->Execute(u"UPDATE Contas SET\n"
                   "  DataDeEdição = "_s + DataBase::SrvNow() + u",\n"
                   "  Status = "_s + DataBase::SrvBwXor(u"(Status "_s + DataBase::SrvBwOr() + u" 128)"_s, u"128"_s) + u",\n"
                   "  Natureza = 1,\n"
                   "  Acréscimos = NULL,\n"
                   "  Descontos = :Descontos,\n"
                   "  DataDePagamento = NULL,\n"
                   "  ValorPago = NULL\n"
                   "WHERE Código = :Conta"_s,
                   {desconto == Currency() ? Funcoes::VarNull() : QVariant::fromValue(desconto), conta});
    }
    transacao.Commit();
}

// Issues the collection papers for the selected accounts. They must share one nature and be open,
// and the whole selection is checked before anything is printed, so a wrong row does not leave
// half of the papers issued.
void T_fmCNFavorecidosClientes::acSubAutorizacaoExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.isEmpty()) return;
    QList<qint32> contas;
    for (const TLinha &l : linhas) {
        if (l.Natureza != linhas.first().Natureza) Funcoes::MyExcept_Please(u"escolha contas da mesma natureza."_s);
        if (l.Paga) Funcoes::MyExcept_Please(u"escolha contas em aberto."_s);
        contas << l.Conta;
    }
    const qint16 agente = qint16(qeDados->FieldByName(u"AgenteCobrador"_s)->AsInteger());
    // Receivables go together in one call, with the customer's collecting agent. Accounts of
    // another nature continue below and get one receipt each.
    if (linhas.first().Natureza == 1) {
        GanchosDeCobranca::ImprimeBoletos3_(agente, contas);
        return;
    }
    // Each account is read again for its current amounts, and one that GetConta does not return
    // gets no receipt. The receipt is for value plus surcharges less discounts: 200.00 with a
    // discount of 20.00 gives 180.00.
    for (const qint32 conta : std::as_const(contas)) {
        FuncoesGrava::TInfoConta c;
        if (!FuncoesGrava::GetConta(conta, c)) continue;
        rlRecibo_New::EmitirReciboIndividual(0, {conta}, c.Natureza, Funcoes::UnidadeLocal(), TDateTime::now(),
                                             c.ValorDaConta + c.Acrescimos - c.Descontos,
                                             qeDados->FieldByName(u"Nome"_s)->AsString());
    }
}

// =============================================================================================
// The register

T_fmCNFavorecidosClientes_DL::T_fmCNFavorecidosClientes_DL(QWidget *parent) : T_fmCNFavorecidosClientes(parent)
{
    setObjectName(u"fmCNFavorecidosClientes_DL"_s);
    setWindowTitle(u"Clientes"_s);

    TField *codigo = SetCodeField(u"Código"_s, TFieldType::Integer);
    codigo->DisplayLabel = u"Cliente"_s;
    // Sets what typing in the search box does. ClienteSetText resolves the text into a list with
    // the code first and the name second. Without a code both the code and the description are
    // cleared, so the box does not show the name of an earlier customer. The description matters
    // beyond display, as it is the name handed to Negociar.
    codigo->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(dbedbCodigo, f, texto, false, {}, {}, {}, {}, resultado);
        const QVariantList valores = resultado.toList();
        if (Funcoes::VarIsNullOrEmpty(valores.value(0))) {
            f->Clear();
            tbParametrosDescricao->Clear();
        } else {
            f->SetValue(valores.value(0));
            tbParametrosDescricao->SetAsString(Funcoes::VarAsString(valores.value(1)));
        }
    };
    qeDados->SetSQL(DataBase::SelectStr(u"*"_s, u"Clientes"_s, u"Código = :C"_s));

    criaCampos();
    criaPaginas();

    // The code claimed by ReservaCodigo after an insert is given back in antesDeCancelar, so these
    // two hooks belong together. The steps after saving and around deletion are not set here, but
    // by EmbrulhaGravacao in FormShow.
    qeDados->OnNewRecord = [this](TDataSet *d) { novoRegistro(d); };
    qeDados->AfterInsert = [this](TDataSet *d) { ReservaCodigo(d); };
    qeDados->BeforePost = [this](TDataSet *d) { antesDeGravar(d); };
    qeDados->BeforeCancel = [this](TDataSet *d) { antesDeCancelar(d); };

    // The register shows its record pages only; the account and launch pages stay for the
    // users with the rights to work on them (see FormShow).
    buMSExcel->hide();
}

T_fmCNFavorecidosClientes_DL::~T_fmCNFavorecidosClientes_DL()
{
    // These handlers capture this window, while qeDados belongs to the base and is still there
    // when the base destructors run. Without the clearing, an event fired at that point would call
    // into an object already partly destroyed. The list includes events not assigned in the
    // constructor.
    qeDados->OnNewRecord = {};
    qeDados->AfterInsert = {};
    qeDados->BeforePost = {};
    qeDados->AfterPost = {};
    qeDados->BeforeCancel = {};
    qeDados->AfterDelete = {};
    qeDados->OnPostError = {};
}

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &T_fmCNFavorecidosClientes_DL::UFs()
{
    static const QStringList ufs = {u"AC"_s, u"AL"_s, u"AM"_s, u"AP"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"FN"_s, u"GO"_s,
                                    u"MA"_s, u"MG"_s, u"MS"_s, u"MT"_s, u"PA"_s, u"PB"_s, u"PE"_s, u"PI"_s, u"PR"_s, u"RJ"_s,
                                    u"RN"_s, u"RO"_s, u"RR"_s, u"RS"_s, u"SC"_s, u"SE"_s, u"SP"_s, u"TO"_s};
    return ufs;
}

// Declares the columns that need a type, size, caption, mask or setter. Controls also bind to
// columns not declared here, such as Número, Sexo and Observações, which the constructor's SELECT
// * reads.
void T_fmCNFavorecidosClientes_DL::criaCampos()
{
    const auto campo = [this](const QString &nome, TFieldType tipo, int tamanho = 0) {
        return qeDados->AddField(nome, tipo, fkData, tamanho);
    };
    TField *codigo = campo(u"Código"_s, TFieldType::Integer);
    // The shared setup for customer code fields comes first, and its effects are then adjusted.
    // OnSetText is emptied because here the typed text is the code of the row itself, not a search
    // for another customer. Swapping the order would let the setup override these lines.
    FuncoesBusca::SetFieldCliente(codigo);
    codigo->OnSetText = {};
    codigo->DisplayLabel = u"Código"_s;
    codigo->Required = true;   // Clientes does not number its rows: a code is claimed or typed
    campo(u"Nome"_s, TFieldType::String, 60)->Required = true;
    campo(u"Status"_s, TFieldType::Smallint)->Tag |= 1;   // a typed zero stays zero
    campo(u"Ativo"_s, TFieldType::Boolean)->Required = true;
    campo(u"DataDoAfastamento"_s, TFieldType::DateTime)->DisplayLabel = u"Data do afastamento"_s;
    // Declares a column that a row cannot be saved without, with a readable caption. All four are
    // chosen from lookup lists, and novoRegistro tries to fill them in advance.
    const auto obrigatorio = [&](const char *nome, TFieldType tipo, const char *rotulo, int tamanho = 0) {
        TField *f = campo(QString::fromUtf8(nome), tipo, tamanho);
        f->Required = true;
        f->DisplayLabel = QString::fromUtf8(rotulo);
        return f;
    };
    obrigatorio("Unidade", TFieldType::Smallint, "Unidade");
    obrigatorio("Grupo", TFieldType::String, "Grupo", 10);
    obrigatorio("TipoDeCliente", TFieldType::Smallint, "Tipo de cliente");
    obrigatorio("AgenteCobrador", TFieldType::Smallint, "Ag. cobrador");
    TField *endereco = campo(u"Endereço"_s, TFieldType::String, 30);
    // The lambda reads edEndereco when the user types, not now. That matters because this method
    // runs before criaPaginas, which creates the box. The CEP setter below works the same way.
    endereco->OnSetText = [this](TField *f, const QString &texto) {
        FuncoesBusca::CEPEndereco(f, texto, edEndereco, kCamposDoEndereco);
    };
    TField *cep = campo(u"CEP"_s, TFieldType::String, 8);
    cep->OnGetText = FuncoesBusca::CEPGetText;
    cep->OnSetText = [this](TField *f, const QString &texto) { FuncoesBusca::CEPSetText(f, texto, edCEP, kCamposDoEndereco); };
    TField *telefones = campo(u"Telefones"_s, TFieldType::String, 40);
    telefones->OnSetText = [](TField *f, const QString &texto) {
        // Short numbers are kept as NNNN-NNNN, as the delivery screen searches them.
        QString t = texto.trimmed();
        FuncoesCaixa::VerificaTelefone(t);
        // Blank text is stored as null rather than as an empty string.
        if (t.isEmpty()) f->Clear();
        else f->SetAsString(t);
    };
    // The document numbers are kept as numbers, so leading zeros are lost in storage and the mask
    // puts them back: a CPF stored as 1234567890 shows as 012.345.678-90. A double holds whole
    // numbers exactly well past the 14 digits of a CNPJ.
    campo(u"CNPJ"_s, TFieldType::Float)->DisplayFormat = u"00'.'000'.'000'/'0000'-'00"_s;
    campo(u"CPF"_s, TFieldType::Float)->DisplayFormat = u"000'.'000'.'000'-'00"_s;
    campo(u"RG"_s, TFieldType::Float)->DisplayFormat = u"00'.'000'.'000'.'000"_s;
    campo(u"IE"_s, TFieldType::Float)->DisplayFormat = u"00'.'000'.'000'-'0"_s;
    campo(u"RazãoSocial"_s, TFieldType::String, 100)->DisplayLabel = u"Razão Social"_s;
    campo(u"Contato"_s, TFieldType::String, 40)->DisplayLabel = u"Contato"_s;
    campo(u"Cargo"_s, TFieldType::String, 20)->DisplayLabel = u"Cargo"_s;
    campo(u"Bairro"_s, TFieldType::String, 20)->DisplayLabel = u"Bairro"_s;
    campo(u"Cidade"_s, TFieldType::String, 20)->DisplayLabel = u"Cidade"_s;
    campo(u"UF"_s, TFieldType::String, 2)->DisplayLabel = u"UF"_s;
    campo(u"DataDeNascimento"_s, TFieldType::DateTime)->DisplayLabel = u"Data de Nascimento"_s;
    // The value is stored as the percentage itself, not as a fraction: 2.5 means two and a half
    // per cent.
    for (const char *nome : {"PercentualDeDesconto", "PercentualDeDesconto2", "PercentualDeMulta", "PercentualDeJuros"}) {
        TField *f = campo(QString::fromUtf8(nome), TFieldType::Float);
        f->DisplayFormat = u"#0.00'%'"_s;
    }
    for (const char *nome : {"DiasParaDesconto", "DiasParaDesconto2", "DiasParaMulta"})
        campo(QString::fromUtf8(nome), TFieldType::Smallint)->DisplayFormat = u"#0 'Dias'"_s;
    // The second part of the mask is for negative values, which appear in parentheses instead of
    // with a minus sign.
    for (const char *nome : {"Crédito", "Crédito_Diário"}) {
        TField *f = campo(QString::fromUtf8(nome), TFieldType::Currency);
        f->Currency = true;
        f->DisplayFormat = u",0.00;(,0.00)"_s;
    }
    campo(u"EMail"_s, TFieldType::String, 40)->DisplayLabel = u"E-mail"_s;
    campo(u"Foto"_s, TFieldType::Blob);
}

void T_fmCNFavorecidosClientes_DL::criaPaginas()
{
    // ---- "Cadastro"
    auto *g = new QGridLayout(tsCampos);
    int linha = 0;
    // Places a caption and its control side by side on the current row. The row counter is
    // captured by reference, so the order of the calls and of the ++linha lines decides the
    // layout. The buddy makes the caption's Alt letter move the focus to the control.
    const auto par = [&](const QString &texto, QWidget *controle, int coluna, int largura = 1) {
        auto *l = new QLabel(texto);
        l->setBuddy(controle);
        g->addWidget(l, linha, coluna);
        g->addWidget(controle, linha, coluna + 1, 1, largura);
    };
    const auto edit = [this](const char *nome, const char *campo) {
        return ligado(new TDBEdit, nome, dsDados, QString::fromUtf8(campo));
    };
    edCodigo = edit("edCodigo", "Código");
    edNome = edit("edNome", "Nome");
    par(u"&Código - Nome:"_s, edCodigo, 0);
    g->addWidget(edNome, linha, 2, 1, 3);
    chAtivo = ligado(new TDBCheckBox, "chAtivo", dsDados, u"Ativo"_s);
    chAtivo->setText(u"&Ativo:"_s);
    g->addWidget(chAtivo, linha, 5);
    edDataDoAfastamento = edit("edDataDoAfastamento", "DataDoAfastamento");
    g->addWidget(edDataDoAfastamento, linha, 6);
    ++linha;
    edDataDaInclusao = edit("edDataDaInclusao", "DataDaInclusão");
    edDataDeEdicao = edit("edDataDeEdicao", "DataDeEdição");
    par(u"Inclusão:"_s, edDataDaInclusao, 0);
    par(u"Edição:"_s, edDataDeEdicao, 2);
    // wide enough for a whole date and time: the text is never cut at its start
    for (QWidget *w : {static_cast<QWidget *>(edDataDaInclusao), static_cast<QWidget *>(edDataDeEdicao)})
        w->setMinimumWidth(w->fontMetrics().horizontalAdvance(u"00/00/0000 00:00:00"_s) + 20);
    // The two password boxes are plain edits bound to no field, so the stored hash does not appear
    // in them. antesDeGravar reads them by hand, and they are emptied whenever the row changes, is
    // saved or is cancelled.
    edSenha = new QLineEdit;
    edSenha->setObjectName(u"edSenha"_s);
    edSenha->setEchoMode(QLineEdit::Password);
    edSenha->setMaxLength(16);
    edConfirmaSenha = new QLineEdit;
    edConfirmaSenha->setObjectName(u"edConfirmaSenha"_s);
    edConfirmaSenha->setEchoMode(QLineEdit::Password);
    edConfirmaSenha->setMaxLength(16);
    par(u"&Senha:"_s, edSenha, 4);
    ++linha;
    par(u"Confirmação:"_s, edConfirmaSenha, 4);

    // One variable serves the four lists in turn. Each LigaLista must come before the next call to
    // lista, or the combo box would be linked to the wrong source.
    TDataSource *fonte = nullptr;
    qeUnidades = lista(this, "qeUnidades", u"SELECT Código, Nome AS Descrição FROM Unidades ORDER BY Nome"_s, fonte);
    cbUnidade = ligado(new TDBLookupComboBox, "cbUnidade", dsDados, u"Unidade"_s);
    fmDBSimples::LigaLista(cbUnidade, dsDados, u"Unidade"_s, fonte);
    par(u"&Unidade:"_s, cbUnidade, 0);
    qeGrupos = lista(this, "qeGrupos", u"SELECT Código, Descrição, Favorito FROM Grupos ORDER BY Descrição"_s, fonte);
    cbGrupo = ligado(new TDBLookupComboBox, "cbGrupo", dsDados, u"Grupo"_s);
    fmDBSimples::LigaLista(cbGrupo, dsDados, u"Grupo"_s, fonte);
    par(u"&Grupo:"_s, cbGrupo, 2);
    ++linha;
    qeTiposDeCliente =
        lista(this, "qeTiposDeCliente", u"SELECT Código, Descrição, Favorito FROM TiposDeCliente ORDER BY Descrição"_s, fonte);
    cbTipoDeCliente = ligado(new TDBLookupComboBox, "cbTipoDeCliente", dsDados, u"TipoDeCliente"_s);
    fmDBSimples::LigaLista(cbTipoDeCliente, dsDados, u"TipoDeCliente"_s, fonte);
    par(u"&Tipo de cliente:"_s, cbTipoDeCliente, 0);
    qeAgentesCobradores = lista(this, "qeAgentesCobradores",
                                u"SELECT Código, Descrição, Favorito FROM AgentesCobradores ORDER BY Descrição"_s, fonte);
    cbAgenteCobrador = ligado(new TDBLookupComboBox, "cbAgenteCobrador", dsDados, u"AgenteCobrador"_s);
    fmDBSimples::LigaLista(cbAgenteCobrador, dsDados, u"AgenteCobrador"_s, fonte);
    par(u"&Ag. cobrador:"_s, cbAgenteCobrador, 2);
    ++linha;

    auto *grEndereco = new QGroupBox(u"Endereço"_s);
    auto *ge = new QGridLayout(grEndereco);
    g->addWidget(grEndereco, linha++, 0, 1, 7);
    int le = 0;
    const auto parE = [&](const QString &texto, QWidget *controle, int coluna, int largura = 1) {
        auto *l = new QLabel(texto);
        l->setBuddy(controle);
        ge->addWidget(l, le, coluna);
        ge->addWidget(controle, le, coluna + 1, 1, largura);
    };
    edEndereco = edit("edEndereco", "Endereço");
    edNumero = edit("edNumero", "Número");
    edComplemento = edit("edComplemento", "Complemento");
    parE(u"&Endereço:"_s, edEndereco, 0, 3);
    parE(u"&N°:"_s, edNumero, 4);
    ++le;
    parE(u"Complemento:"_s, edComplemento, 0);
    edBairro = edit("edBairro", "Bairro");
    parE(u"&Bairro:"_s, edBairro, 2);
    edCidade = edit("edCidade", "Cidade");
    parE(u"C&idade:"_s, edCidade, 4);
    ++le;
    cbUF = ligado(new TDBComboBox, "cbUF", dsDados, u"UF"_s);
    cbUF->addItems(UFs());
    cbUF->SetDropDown(false);
    parE(u"&UF:"_s, cbUF, 0);
    edCEP = edit("edCEP", "CEP");
    parE(u"CE&P:"_s, edCEP, 2);
    edReferencia = edit("edReferencia", "Referência");
    parE(u"&Ref.:"_s, edReferencia, 4);

    auto *grContato = new QGroupBox(u"Contato"_s);
    auto *gc = new QGridLayout(grContato);
    g->addWidget(grContato, linha++, 0, 1, 7);
    edTelefones = edit("edTelefones", "Telefones");
    edEMail = edit("edEMail", "EMail");
    edSite = edit("edSite", "Site");
    // each caption's letter reaches its box
    const auto rotulo = [](const QString &texto, QWidget *caixa) {
        auto *l = new QLabel(texto);
        l->setBuddy(caixa);
        return l;
    };
    gc->addWidget(rotulo(u"Tele&fones:"_s, edTelefones), 0, 0);
    gc->addWidget(edTelefones, 0, 1);
    gc->addWidget(rotulo(u"E-mai&ls:"_s, edEMail), 0, 2);
    gc->addWidget(edEMail, 0, 3);
    gc->addWidget(rotulo(u"&Site:"_s, edSite), 1, 0);
    gc->addWidget(edSite, 1, 1, 1, 3);
    // The row after the last group takes the spare height, which keeps the boxes together at the
    // top of the page.
    g->setRowStretch(linha, 1);
    // The photo takes column 7, just right of the seven columns the group boxes span, and runs
    // from row 1 to row 4, where the address box is. A new row above the address box would shift
    // that alignment.
    imFoto = ligado(new TDBFoto(u"Bitmaps (*.bmp)"_s), "imFoto", dsDados, u"Foto"_s);
    g->addWidget(imFoto, 1, 7, 4, 1, Qt::AlignTop);

    // ---- "Documentação e crédito"
    tsDocumentacao = new QWidget;
    tsDocumentacao->setObjectName(u"tsDocumentacao"_s);
    // Inserted right after the first page, which moves the base's pages one place along. The tabs
    // therefore have to be found by their widget, as FormShow does with indexOf, and not by a
    // fixed number.
    pcCampos->insertTab(1, tsDocumentacao, u"Documentação e crédito"_s);
    auto *gd = new QGridLayout(tsDocumentacao);
    int ld = 0;
    const auto parD = [&](const QString &texto, QWidget *controle, int coluna, int largura = 1) {
        auto *l = new QLabel(texto);
        l->setBuddy(controle);
        gd->addWidget(l, ld, coluna);
        gd->addWidget(controle, ld, coluna + 1, 1, largura);
    };
    edCNPJ = edit("edCNPJ", "CNPJ");
    edIE = edit("edIE", "IE");
    parD(u"CNP&J:"_s, edCNPJ, 0);
    parD(u"&IE:"_s, edIE, 2);
    ++ld;
    edRazaoSocial = edit("edRazaoSocial", "RazãoSocial");
    parD(u"Ra&zão Social:"_s, edRazaoSocial, 0, 3);
    ++ld;
    edContato = edit("edContato", "Contato");
    parD(u"C&ontato:"_s, edContato, 0);
    cbCargo = ligado(new TDBComboBox, "cbCargo", dsDados, u"Cargo"_s);
    cbCargo->SetDropDown(true);
    parD(u"Car&go:"_s, cbCargo, 2);
    ++ld;
    edRG = edit("edRG", "RG");
    edCPF = edit("edCPF", "CPF");
    parD(u"&RG:"_s, edRG, 0);
    parD(u"CP&F:"_s, edCPF, 2);
    ++ld;
    edDataDeNascimento = edit("edDataDeNascimento", "DataDeNascimento");
    parD(u"&Nascimento:"_s, edDataDeNascimento, 0);
    cbSexo = ligado(new TDBLookupComboBox, "cbSexo", dsDados, u"Sexo"_s);
    // The two choices come from the code instead of a table, so there is no query for FormShow to
    // open. The column stores 1 or 2.
    fmDBSimples::LigaLista(cbSexo, dsDados, u"Sexo"_s,
                           fmDBSimples::ListaFixa(this, {{1, u"Masculino"_s}, {2, u"Feminino"_s}}, TFieldType::Integer));
    parD(u"&Sexo:"_s, cbSexo, 2);
    ++ld;

    auto *grEncargos = new QGroupBox(u"Encargos"_s);
    auto *gn = new QGridLayout(grEncargos);
    gd->addWidget(grEncargos, ld++, 0, 1, 4);
    const auto parN = [&](int l, int coluna, const QString &texto, QWidget *controle) {
        auto *r = new QLabel(texto);
        r->setBuddy(controle);
        gn->addWidget(r, l, coluna);
        gn->addWidget(controle, l, coluna + 1);
    };
    // The two discounts and the fine each pair a percentage with a number of days on the same row.
    // aplicaRegras opens the days only once the percentage is filled. The monthly interest has no
    // days of its own.
    edPercentualDeDesconto = edit("edPercentualDeDesconto", "PercentualDeDesconto");
    edDiasParaDesconto = edit("edDiasParaDesconto", "DiasParaDesconto");
    edPercentualDeDesconto2 = edit("edPercentualDeDesconto2", "PercentualDeDesconto2");
    edDiasParaDesconto2 = edit("edDiasParaDesconto2", "DiasParaDesconto2");
    edPercentualDeMulta = edit("edPercentualDeMulta", "PercentualDeMulta");
    edDiasParaMulta = edit("edDiasParaMulta", "DiasParaMulta");
    edPercentualDeJuros = edit("edPercentualDeJuros", "PercentualDeJuros");
    edCredito = edit("edCredito", "Crédito");
    edCreditoDiario = edit("edCreditoDiario", "Crédito_Diário");
    parN(0, 0, u"Desconto &1:"_s, edPercentualDeDesconto);
    parN(0, 2, u"Até:"_s, edDiasParaDesconto);
    parN(1, 0, u"Desconto &2:"_s, edPercentualDeDesconto2);
    parN(1, 2, u"Até:"_s, edDiasParaDesconto2);
    parN(2, 0, u"&Multa:"_s, edPercentualDeMulta);
    parN(2, 2, u"A&pós:"_s, edDiasParaMulta);
    parN(3, 0, u"&Juros mensais:"_s, edPercentualDeJuros);
    parN(4, 0, u"C&rédito:"_s, edCredito);
    parN(4, 2, u"Crédito &diário:"_s, edCreditoDiario);

    auto *grObs = new QGroupBox(u"Observações"_s);
    auto *lo = new QVBoxLayout(grObs);
    meObservacoes = ligado(new TDBMemo, "meObservacoes", dsDados, u"Observações"_s);
    lo->addWidget(meObservacoes);
    gd->addWidget(grObs, ld++, 0, 1, 4);

    // ---- "Contratos": the contracts of the customer, kept for the users with the rights.
    tsContratos = new QWidget;
    tsContratos->setObjectName(u"tsContratos"_s);
    auto *lContratos = new QVBoxLayout(tsContratos);
    pcCampos->addTab(tsContratos, u"Contratos"_s);
    // The contracts browser lends its panel to the page, as a detail list of the customer.
    if (Janelas::Registrada(u"T_grContratos"_s)) {
        QWidget *w = Janelas::Cria(u"T_grContratos"_s, this);
        grContratos = qobject_cast<T_gr *>(w);
        if (!grContratos) delete w;
    }
    if (grContratos) {
        grContratos->hide();
        grContratos->SetMasterField(u"Cliente"_s);
        // The query is filtered by the Cliente column and follows the tab selected in the browser.
        // The customer itself is supplied later, by pcCamposChange.
        grContratos->qeDados->SetSQL(Contratos::SQLDosContratos(grContratos->pcGrade->currentIndex(), u"Cliente"_s));
        grContratos->dsDados->Tag |= 1;   // opened with its page, not with the window
        // Adding the panel to this layout moves it out of the browser's window, which stays hidden
        // but still holds the dataset behind the panel. It must therefore live as long as the page
        // does.
        lContratos->addWidget(grContratos->pnCampos);
    }
}

void T_fmCNFavorecidosClientes_DL::FormShow()
{
    // The lists are opened before the base shows the window, because padraoDaLista finds no
    // default in a closed query. Those already open are left alone, so showing the window again
    // does not repeat the queries.
    for (TQuery *q : {qeUnidades, qeGrupos, qeTiposDeCliente, qeAgentesCobradores})
        if (!q->Active()) q->Open();
    T_fmCNFavorecidosClientes::FormShow();

    // Accounts, launches and contracts are shown to the users who may work on them: the
    // renegotiation starts only from the accounts page.
    const bool contas = TDireitos::UserAccess(u"OPCLINGC"_s) || TDireitos::UserAccess(u"OPCLICNG"_s) ||
                        FuncoesCaixa::AcessoFinanceiro2(1, 1, TDateTime()) || FuncoesCaixa::AcessoFinanceiro2(2, 1, TDateTime());
    // The occurrences page is hidden here whatever the user's rights are. The accounts and
    // launches pages appear together, when at least one of the four rights is held.
    pcCampos->setTabVisible(pcCampos->indexOf(tsOcorrencias), false);
    pcCampos->setTabVisible(pcCampos->indexOf(tsContas), contas);
    pcCampos->setTabVisible(pcCampos->indexOf(tsLancamentos), contas);
    pcCampos->setTabVisible(pcCampos->indexOf(tsContratos),
                            grContratos && FuncoesSeguranca::MyFormAccess(u"T_grContratos"_s) != 0);

    // Adds this register's steps to the base's saving and deleting: preparaExclusao before a
    // deletion, depoisDeGravar after a save. Once a deletion is committed, the same GetInfoCliente
    // call as after a save is made, and i only receives a result that is not used.
    EmbrulhaGravacao([this](TDataSet *d) { preparaExclusao(d); }, [this](TDataSet *d) { depoisDeGravar(d); }, [] {
        FuncoesInfo::TInfoFavorecido i;
        FuncoesInfo::GetInfoCliente(u"@"_s, i);
    });
    // A null field applies the whole set of rules, giving the boxes their state for the row the
    // window opens with.
    aplicaRegras(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rules

void T_fmCNFavorecidosClientes_DL::pcCamposChange()
{
    if (grContratos && pcCampos->currentWidget() == tsContratos) {
        const QString codigo = CodigoDoFavorecido();
        grContratos->MasterValue = codigo.isEmpty() ? QVariant(-1) : QVariant(codigo.toInt());
        grContratos->Reopen();
    }
    T_fmCNFavorecidosClientes::pcCamposChange();
}

void T_fmCNFavorecidosClientes_DL::dsDadosDataChange(TField *Field)
{
    T_fmCNFavorecidosClientes::dsDadosDataChange(Field);
    aplicaRegras(Field);
    // A null field means the row as a whole changed, not one value. The password boxes are emptied
    // then, so a password typed for one customer cannot be saved to the next, and they accept text
    // only while the row is being edited or inserted.
    if (!Field) {
        edSenha->clear();
        edConfirmaSenha->clear();
        const bool editando = qeDados->isEditing();
        edSenha->setEnabled(editando);
        edConfirmaSenha->setEnabled(editando);
    }
}

// Sets which boxes are open and which are required, from the values of the row. Called with a
// field it applies only the rules that depend on that field; called with null it applies the whole
// set. A new rule needs its controlling field named in an eh test, or it will not react while the
// user types.
void T_fmCNFavorecidosClientes_DL::aplicaRegras(TField *Field)
{
    if (!qeDados->Active() || !FormControlsEnabled()) return;
    const auto eh = [Field](std::initializer_list<const char *> nomes) {
        if (!Field) return true;
        for (const char *n : nomes)
            if (Field->FieldName().compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const auto campo = [this](const char *nome) { return qeDados->FieldByName(QString::fromUtf8(nome)); };
    // Tells whether a field has a real value. Null and blank text count as empty, and so does a
    // zero in a Float field: a CNPJ of 0 leaves the customer treated as a person, and a discount
    // of 0% keeps its days closed.
    const auto preenchido = [&](const char *nome) {
        TField *f = campo(nome);
        return !f->IsNull() && !f->AsString().trimmed().isEmpty() && !(f->DataType() == TFieldType::Float && f->AsFloat() == 0);
    };
    using FuncoesForm::caKeepValues;
    using FuncoesForm::caRequired;
    const bool inserindo = qeDados->State() == dsInsert;

    if (!Field) {
        // The code can be typed only in a new row, since other tables refer to a saved customer by
        // it.
        CtrlAccess({edCodigo}, inserindo, caKeepValues);
        CtrlAccess({edDataDaInclusao, edDataDeEdicao}, false, caKeepValues);
    }
    if (eh({"Unidade"}))
        CtrlAccess({cbUnidade}, FuncoesGerais::NumeroDeUnidades() > 1 || campo("Unidade")->IsNull(), caKeepValues);
    if (eh({"Ativo"})) CtrlAccess({edDataDoAfastamento}, !campo("Ativo")->AsBoolean());
    // An address makes district, city and state required, while number, complement, reference and
    // postal code are merely opened. Without an address all of them are closed.
    if (eh({"Endereço"})) {
        const bool endereco = preenchido("Endereço");
        CtrlAccess({edBairro, edCidade, cbUF}, endereco, caRequired);
        CtrlAccess({edNumero, edComplemento, edReferencia, edCEP}, endereco);
    }
    // The CNPJ decides between company and person. When filled, it opens the state registration,
    // requires company name, contact and position, and closes CPF, RG, birth date and sex. When
    // empty, it does the reverse.
    if (eh({"CNPJ"})) {
        const bool cnpj = preenchido("CNPJ");
        CtrlAccess({edIE}, cnpj);
        CtrlAccess({edRazaoSocial, edContato, cbCargo}, cnpj, caRequired);
        CtrlAccess({edCPF, edRG, edDataDeNascimento, cbSexo}, !cnpj);
    }
    if (eh({"PercentualDeDesconto"})) CtrlAccess({edDiasParaDesconto}, preenchido("PercentualDeDesconto"));
    if (eh({"PercentualDeDesconto2"})) CtrlAccess({edDiasParaDesconto2}, preenchido("PercentualDeDesconto2"));
    if (eh({"PercentualDeMulta"})) CtrlAccess({edDiasParaMulta}, preenchido("PercentualDeMulta"));
}

void T_fmCNFavorecidosClientes_DL::ControlEnter(QWidget *Sender)
{
    T_fmCNFavorecidosClientes::ControlEnter(Sender);
    // "Razão Social" proposes the name while it is empty.
    if (Sender == edRazaoSocial && qeDados->isEditing()) {
        TField *razao = qeDados->FieldByName(u"RazãoSocial"_s);
        const QString nome = qeDados->FieldByName(u"Nome"_s)->AsString();
        if (razao->AsString().isEmpty() && !nome.isEmpty()) {
            // Cut to the 100 characters the column holds. The proposed text is selected so that
            // typing replaces it at once.
            razao->SetAsString(nome.left(100));
            edRazaoSocial->selectAll();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// New rows, saving and cancelling

void T_fmCNFavorecidosClientes_DL::novoRegistro(TDataSet *d)
{
    // Fills the defaults of a new row. The unit is set only when the local one is above 0, and a
    // list without a clear default leaves its field empty for the user, who must fill it because
    // it is required.
    d->FieldByName(u"Ativo"_s)->SetAsBoolean(true);
    d->FieldByName(u"Status"_s)->SetAsInteger(0);
    if (const qint16 unidade = Funcoes::UnidadeLocal(); unidade > 0) d->FieldByName(u"Unidade"_s)->SetAsInteger(unidade);
    const std::pair<const char *, TQuery *> listas[] = {
        {"Grupo", qeGrupos}, {"TipoDeCliente", qeTiposDeCliente}, {"AgenteCobrador", qeAgentesCobradores}};
    for (const auto &[nome, q] : listas)
        if (const QVariant v = padraoDaLista(q); v.isValid() && !Funcoes::VarIsNullOrEmpty(v))
            d->FieldByName(QString::fromUtf8(nome))->SetValue(v);
    // Both dates take the same instant. They are what the user sees while typing, and
    // antesDeGravar replaces them with the time of saving.
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
}


// Runs before the row is written, for new and edited rows alike. An exception raised here stops
// the save and leaves the user in the record.
void T_fmCNFavorecidosClientes_DL::antesDeGravar(TDataSet *d)
{
    const bool inserindo = d->State() == dsInsert;
    // 1. The kept row of this customer is read again at its next use.
    if (!inserindo) FuncoesInfo::QueryClientesX(Funcoes::VarNull());
    // 2. A new password, typed twice; both left empty keep the stored one.
    const QString senha = edSenha->text();
    const QString confirmacao = edConfirmaSenha->text();
    // Text in either box starts the checks. If only the confirmation was typed, the password has
    // length 0 and is refused as too short, so it is not silently ignored.
    if (!senha.isEmpty() || !confirmacao.isEmpty()) {
        if (senha.size() < 4) {
            // The page is selected before the focus is set, because a box on a hidden tab cannot
            // take the focus.
            pcCampos->setCurrentWidget(tsCampos);
            edSenha->setFocus();
            Funcoes::MyExcept(kSenhaCurta);
        }
        if (senha != confirmacao) {
            pcCampos->setCurrentWidget(tsCampos);
            edConfirmaSenha->setFocus();
            Funcoes::MyExcept_Please(u"repita a nova senha no campo 'Confirmação'."_s);
        }
        // Only the hash goes into the row, and this is reached once both texts have matched.
        d->FieldByName(u"Senha"_s)->SetAsString(Senhas::HashSenha(senha));
    }
    // 3. Dates.
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    // The inclusion date is written only for a new row, so later edits keep it and change just the
    // edit date.
    if (inserindo) d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
}

void T_fmCNFavorecidosClientes_DL::depoisDeGravar(TDataSet *)
{
    // Emptied so that a later save of the same row does not take the text for another new
    // password. The QueryClientesX call is repeated here because the one in antesDeGravar came
    // before the write and does not cover new rows.
    edSenha->clear();
    edConfirmaSenha->clear();
    FuncoesInfo::QueryClientesX(Funcoes::VarNull());
    FuncoesInfo::TInfoFavorecido i;
    FuncoesInfo::GetInfoCliente(u"@"_s, i);
}

// Runs before the cancel takes effect, while the row can still be handed to DevolveCodigo to
// return the claimed code.
void T_fmCNFavorecidosClientes_DL::antesDeCancelar(TDataSet *d)
{
    DevolveCodigo(d);
    edSenha->clear();
    edConfirmaSenha->clear();
}

// ---------------------------------------------------------------------------------------------
// Deleting

void T_fmCNFavorecidosClientes_DL::preparaExclusao(TDataSet *d)
{
    // Code and name are read while the row is still there. ConfirmarExclusao fills destino with
    // the customer that is to take over the references, or leaves it null, and a refusal raises
    // EAbort, which stops the deletion.
    const QVariant codigo = d->FieldByName(u"Código"_s)->Value();
    QVariant destino = Funcoes::VarNull();
    if (!fmCNZExclusao::ConfirmarExclusao(u"Clientes"_s, u"Código"_s, codigo, QString(), d->FieldByName(u"Nome"_s)->AsString(),
                                          destino))
        throw EAbort();
    // Opened after the dialog, so no transaction is held while the user decides, and before the
    // transfer, so the moved references and the deleted row are committed or undone together.
    IniciaExclusao();
    // Each entry names a table and its customer column. History, launches and occurrences are
    // moved to the chosen customer; with no destination nothing is moved here.
    if (!Funcoes::VarIsNullOrEmpty(destino))
        Favorecidos::TransfereReferencias(u"Clientes"_s, codigo, destino,
                                          {u"Históricos;Cliente"_s, u"Lançamentos;Cliente"_s, u"Ocorrências;Cliente"_s});
}

void T_fmCNFavorecidosClientes_DL::acMSExcelExecute()
{
    // The export depends on bit 64 of the form's access: 65 allows it and 63 does not. The test is
    // made here too, although the constructor hides the button.
    if (!(FormAccess() & 64)) return;
    // The columns are named one by one, which keeps Senha and Foto out of the sheet, and a new
    // column has to be added here to be exported. Because of the inner joins, a customer whose
    // unit, group, type or collecting agent has no matching row does not appear.
    DataBaseForm::ExcelQueryView(
        u"SELECT C.Código, C.Nome, C.DataDaInclusão, C.DataDeEdição, C.Ativo, C.DataDoAfastamento, C.Unidade, U.Nome AS "
        "UnidadesNome, C.Grupo, G.Descrição AS GruposDescrição, C.TipoDeCliente, T.Descrição AS TiposDeClienteDescrição, "
        "C.AgenteCobrador, A.Descrição AS AgentesCobradoresDescrição, C.CEP, C.Endereço, C.Número, C.Complemento, C.Bairro, "
        "C.Cidade, C.UF, C.Referência, C.Telefones, C.EMail, C.Convênio, C.PercentualDoConvênio, C.CNPJ, C.IE, C.RazãoSocial, "
        "C.Contato, C.Cargo, C.RG, C.CPF, C.DataDeNascimento, C.Crédito, C.Observações FROM (((Clientes C INNER JOIN "
        "Unidades U ON C.Unidade = U.Código) INNER JOIN Grupos G ON C.Grupo = G.Código) INNER JOIN TiposDeCliente T ON "
        "C.TipoDeCliente = T.Código) INNER JOIN AgentesCobradores A ON C.AgenteCobrador = A.Código ORDER BY C.Nome"_s);
}
