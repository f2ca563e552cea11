/*
 * Edits the service numbers of the branches and copies one number into a run of following ones.
 * The constructor and FormCreate set up fields, boxes and lists; after that the data set's events
 * drive the form. A row change refreshes the tick, rooms and controls, the start of an edit notes
 * the old Status, and tbDadosBeforePost compares the tick with it to decide whether to ask for an
 * authorisation, which GravaJunto then audits. For copies, copiados_ carries the values of one row
 * to tbDadosNewRecord, which fills the next.
 */
#include "tabs/fmDBAtendimentos.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "tabs/fmDSPreVendasStatus.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

namespace {

// The service kinds a number can have, in the order the box offers them (base codes).
constexpr int atdCartao = 5;

// The call is made for its effect on the kept numbers; info is thrown away. The number -1 cannot
// be a registered one, since the field's minimum is 1.
void atdEsvaziaCache()
{
    FuncoesInfo::TInfoAtendimento info;
    FuncoesInfo::GetInfoAtendimento(-1, false, info);
}

} // namespace

T_fmDBAtendimentos::T_fmDBAtendimentos(QWidget *parent)
    // The open-tabs screen and the order windows read the numbers through cache 119.
    : T_fmDBSimples(parent, u8("Atendimentos"), u8("Atendimentos"), 119)
{
    setObjectName(QStringLiteral("fmDBAtendimentos"));

    TField *unidade = Campo("Unidade", TFieldType::Smallint);
    unidade->Required = true;
    TField *atendimento = Campo("Atendimento", TFieldType::Integer);
    atendimento->Required = true;
    atendimento->MinValue = 1;
    // Service numbers end just below PrimeiroLancamento(): if that were 10000, the highest number
    // accepted here would be 9999.
    atendimento->MaxValue = Funcoes::PrimeiroLancamento() - 1;
    // Number 7 is shown as 007 but edited as plain 7.
    atendimento->DisplayFormat = u8("#000");
    atendimento->EditFormat = u8("#0");
    atendimento->Alignment = Qt::AlignRight;
    Campo("Status", TFieldType::Integer);
    Campo("Tipo", TFieldType::Word)->Required = true;
    // A zero chosen in the room or the price level stays a zero.
    TField *ambiente = Campo("Ambiente", TFieldType::Word);
    ambiente->Required = true;
    ambiente->Tag |= 1;
    TField *preco = Campo("Preço", TFieldType::Word);
    preco->Required = true;
    preco->Tag |= 1;
    preco->DisplayLabel = u8("Preço");
    TField *produto = Campo("Produto", TFieldType::Integer);
    produto->DisplayLabel = u8("Produto automático");
    produto->Alignment = Qt::AlignRight;
    TField *checkIn = Campo("CheckIn", TFieldType::Boolean);
    checkIn->DisplayLabel = u8("Check In");
    TField *descricao = tbDados->AddField(u8("Produtos_Descrição"), TFieldType::String, fkCalculated, 60);
    descricao->DisplayLabel = u8("Descrição do produto");
    // Fills the description for display; as a calculated field it is not stored, and
    // valoresDaLinha leaves it out of a copy. A row without a product shows "(Nenhum)".
    tbDados->OnCalcFields = [](TDataSet *d) {
        const TField *f = d->FieldByName(u8("Produto"));
        QString texto = u8("(Nenhum)");
        if (!f->IsNull()) {
            FuncoesInfo::TInfoProduto info;
            FuncoesInfo::GetInfoProduto(f->AsInteger(), info);
            texto = info.Descricao;
        }
        d->FieldByName(u8("Produtos_Descrição"))->SetAsString(texto);
    };
    // The lambda reaches edProdutos_Descricao through this when text is typed, so it can be set
    // here although the box is created further down.
    produto->OnSetText = [this](TField *f, const QString &texto) {
        FuncoesBusca::ProdutoSetText(f, texto, Field("Produtos_Descrição"), edProdutos_Descricao);
    };

    // The branches of the data module when the program has it, else a list of the form's own.
    TDataSource *unidades = nullptr;
    if (T_dmVendas *dm = T_dmVendas::dmVendas()) {
        unidades = dm->dsUnidades;
    } else {
        // qeUnidades_ stays null when the data module supplies the branches.
        qeUnidades_ = new TQuery(this);
        qeUnidades_->setObjectName(QStringLiteral("qeUnidades"));
        qeUnidades_->LockType = ltReadOnly;
        qeUnidades_->SetSQL(u8("SELECT Código, Nome FROM Unidades ORDER BY Código"));
        unidades = new TDataSource(this);
        unidades->SetDataSet(qeUnidades_);
    }
    lcUnidade = Linha(u8("&Unidade:"), new TDBLookupComboBox, "lcUnidade");
    fmDBSimples::LigaLista(lcUnidade, dsDados, u8("Unidade"), unidades, u8("Código"), u8("Nome"));
    edAtendimento = Ligado(u8("A&tendimento:"), new TDBNumericEdit, "edAtendimento", "Atendimento");
    // A plain check box, not a bound one: it shows one bit of Status, and inverted. The form
    // therefore loads it and writes it back by hand.
    ckAtivo = Linha(new QCheckBox(u8("&Ativo")), "ckAtivo");
    // The code is stored, not the position: "Cartão" stands third but stores 5, and code 3 has no
    // entry.
    cbTipo = Lista(u8("T&ipo:"), "cbTipo", "Tipo",
                   fmDBSimples::ListaFixa(this, {{1, u8("Mesa")}, {2, u8("Apartamento")}, {atdCartao, u8("Cartão")},
                                                 {4, u8("Serviço")}}));

    // The rooms depend on the branch of the current row, so they live in a memory table that
    // carregaAmbientes refills when the branch changes.
    tbAmbientes = new TMemTable(this);
    tbAmbientes->setObjectName(QStringLiteral("tbAmbientes"));
    tbAmbientes->AddFieldDef(u8("Código"), TFieldType::Integer);
    tbAmbientes->AddFieldDef(u8("Descrição"), TFieldType::String, 60);
    tbAmbientes->CreateDataSet();
    auto *dsAmbientes = new TDataSource(this);
    dsAmbientes->SetDataSet(tbAmbientes);
    dsAmbientes->Tag |= 1;   // rows in memory only: not opened and closed with the form
    cbAmbiente = Lista(u8("Am&biente:"), "cbAmbiente", "Ambiente", dsAmbientes);
    // The price levels are attached in FormCreate.
    cbPreco = Lista(u8("P&reço:"), "cbPreco", "Preço", nullptr);
    edProduto = Ligado(u8("&Produto automático:"), new TDBEdit, "edProduto", "Produto");
    edProdutos_Descricao = Linha(new TDBEdit, "edProdutos_Descricao");
    edProdutos_Descricao->SetDataSource(dsDados);
    edProdutos_Descricao->SetDataField(u8("Produtos_Descrição"));
    // The description is for reading: disabled and without focus, the box is skipped by the Tab
    // key.
    edProdutos_Descricao->setEnabled(false);
    edProdutos_Descricao->setFocusPolicy(Qt::NoFocus);
    ckCheckIn = Caixa(u8("Check in &obrigatório?"), "ckCheckIn", "CheckIn");

    // The new number as a copy of the current one. Its shortcut is the preview's elsewhere:
    // this register prints nothing.
    acVisualizar->setShortcut({});
    acReplica = new QAction(u8("Adicionar Réplica"), this);
    acReplica->setObjectName(QStringLiteral("acReplica"));
    acReplica->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    acReplica->setShortcutContext(Qt::WindowShortcut);
    acReplica->setEnabled(false);
    // Adding the action to the form itself lets its shortcut work while the menu is closed.
    addAction(acReplica);
    pmAdicionar->addAction(acReplica);
    fm::Handle(acReplica, &QAction::triggered, this, [this] { acReplicaExecute(); });
    // A tick is written into Status at once, so that the row counts as changed.
    fm::Handle(ckAtivo, &QCheckBox::clicked, this, [this] {
        // The clicked signal comes from the user, not from setChecked, so showing a row does not
        // write into Status.
        if (!Editando()) return;
        TField *status = Field("Status");
        const int bits = status->IsNull() ? 0 : status->AsInteger();
        // The tick means active while the bit means inactive, hence the inversion. With Status 6,
        // clearing the tick gives 7 and setting it again gives 6; the other bits are kept.
        status->SetAsInteger((bits & ~Inativo) | (ckAtivo->isChecked() ? 0 : Inativo));
    });
}

T_fmDBAtendimentos::~T_fmDBAtendimentos() = default;

void T_fmDBAtendimentos::FormCreate()
{
    T_fmDBSimples::FormCreate();
    fmDBSimples::IconesDaLista(lcUnidade, lcUnidade->ListSource(), dmVendas::icUnidade);
    // "(Default)" and "(Padrão)" both stand for the default price level; a stored 0 shows the
    // first.
    QList<std::pair<QVariant, QString>> precos{{0, u8("(Default)")}};
    // The loop includes its upper end: with PrecosDeVenda() at 3 the box has five entries, the
    // "(Default)" above and then 0, 1, 2 and 3.
    for (int n = 0; n <= Funcoes::PrecosDeVenda(); ++n) precos.append({n, Funcoes::PrecoDeVendaDescricao(n)});
    cbPreco->SetListSource(fmDBSimples::ListaFixa(this, precos));
    cbPreco->SetKeyField(u8("Código"));
    cbPreco->SetListField(u8("Descrição"));
    // A branch's replica lists its own numbers only.
    if (Funcoes::Local_Filial()) {
        tbDados->SetFilter(u8("(Unidade = ") + QString::number(Funcoes::UnidadeLocal()) + u')');
        tbDados->SetFiltered(true);
    }
}

QVariantList T_fmDBAtendimentos::valoresDaLinha() const
{
    QVariantList valores;
    // Fields that are not stored leave an empty value in their place, so that position i here
    // matches field i when tbDadosNewRecord writes the copy.
    for (TField *f : tbDados->Fields()) valores << (f->FieldKind() == fkData ? f->Value() : QVariant());
    return valores;
}

void T_fmDBAtendimentos::carregaAmbientes(int Unidade)
{
    // Moving between rows of one branch keeps the list. The initial -1 matches neither a branch
    // nor the 0 used for "no branch", so the first call fills the table even then.
    if (Unidade == unidadeDosAmbientes_) return;
    unidadeDosAmbientes_ = Unidade;
    tbAmbientes->EmptyTable();
    // The rooms as they are now: the kept list may be older than this register's opening.
    Constantes::AMB_LIST(-1, true);
    Funcoes::TAInfoDesc lista;
    if (Unidade > 0) lista = Constantes::AMB_LIST(qint16(Unidade), true);
    // A branch without rooms, or a row without a branch, still gets one entry to show, carrying
    // the default code of TInfoDesc.
    if (lista.isEmpty()) {
        Funcoes::TInfoDesc padrao;
        padrao.Descrição = u8("(Padrão)");
        lista.append(padrao);
    }
    for (const Funcoes::TInfoDesc &a : lista) {
        tbAmbientes->Append();
        tbAmbientes->FieldByName(u8("Código"))->SetAsInteger(a.Código);
        tbAmbientes->FieldByName(u8("Descrição"))->SetAsString(a.Descrição);
        tbAmbientes->Post();
    }
    tbAmbientes->First();
    // The box has to read its list again after the table was refilled.
    cbAmbiente->RefreshList();
}

void T_fmDBAtendimentos::atualizaControles()
{
    const bool editando = Editando();
    ckAtivo->setEnabled(editando);
    // The check-in is asked only of cards.
    const TField *tipo = Field("Tipo");
    const bool cartao = !tipo->IsNull() && tipo->AsInteger() == atdCartao;
    ckCheckIn->setVisible(cartao);
    ckCheckIn->setEnabled(cartao && editando);
    // A copy starts from a stored row at rest: not during an edit, an insertion or a search, not
    // on a read-only form and not on an empty table.
    const bool replica =
        tbDados->Active() && tbDados->State() == dsBrowse && !SearchMode() && !FormReadOnly && !tbDados->IsEmpty();
    acReplica->setEnabled(replica);
}

void T_fmDBAtendimentos::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    // A null Field means that the row as a whole changed, so everything shown outside the bound
    // boxes is brought up to date. Otherwise just what depends on the named field follows.
    if (!Field) {
        const TField *status = this->Field("Status");
        // A null Status counts as active. Status 4 sets the tick, 5 clears it.
        ckAtivo->setChecked(status->IsNull() || !(status->AsInteger() & Inativo));
        const TField *unidade = this->Field("Unidade");
        carregaAmbientes(unidade->IsNull() ? 0 : unidade->AsInteger());
        atualizaControles();
        return;
    }
    const QString nome = Field->FieldName();
    if (nome == u8("Produto")) {
        // The description is calculated from the product: its box follows the code.
        if (TFieldDataLink *descricao = TFieldDataLink::Of(edProdutos_Descricao)) descricao->Reset();
    } else if (nome == u8("Unidade")) {
        carregaAmbientes(Field->IsNull() ? 0 : Field->AsInteger());
        // A room belongs to its branch: another branch's room number means another room.
        TField *ambiente = this->Field("Ambiente");
        // mostrando_ is on while tbDadosNewRecord fills a row; without that test, assigning the
        // branch could clear a room that belongs to it. Outside an edit nothing is written, so
        // browsing does not alter rows.
        if (!mostrando_ && Editando() && !ambiente->IsNull() && ambiente->AsInteger() > 0) ambiente->SetAsInteger(0);
    } else if (nome == u8("Tipo")) {
        // Only a card is opened through the check-in; the box is gone for the other kinds.
        TField *checkIn = this->Field("CheckIn");
        // CheckIn is written just when it is set, which spares a needless change to the row.
        if (!mostrando_ && Editando() && !Field->IsNull() && Field->AsInteger() != atdCartao && checkIn->AsBoolean())
            checkIn->SetAsBoolean(false);
        atualizaControles();
    }
}

void T_fmDBAtendimentos::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    // The old Status has to be noted as the edit begins: a click on ckAtivo changes the field at
    // once, and by the time of the post the former value is gone from it. New rows get theirs in
    // tbDadosNewRecord.
    if (tbDados->State() == dsEdit && !SearchMode()) {
        const TField *status = Field("Status");
        statusLido_ = status->IsNull() ? 0 : status->AsInteger();
    }
    atualizaControles();
}

void T_fmDBAtendimentos::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // A new row counts as formerly active, so registering a number as inactive, even as a copy of
    // an inactive one, asks for the authorisation.
    statusLido_ = 0;
    // A search row gets neither the defaults nor the copied values.
    if (SearchMode()) return;
    mostrando_ = true;
    // Clears mostrando_ on every way out, including an exception from a field assignment; left on,
    // it would stop the room and check-in from following later changes.
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{mostrando_};
    if (replicando_ && !copiados_.isEmpty()) {
        const QList<TField *> &campos = DataSet->Fields();
        for (int i = 0; i < campos.size() && i < copiados_.size(); ++i) {
            TField *f = campos[i];
            // The inclusion and edit dates belong to the row copied from and are not carried over.
            if (f->FieldKind() != fkData || f->FieldName() == u8("DataDaInclusão") || f->FieldName() == u8("DataDeEdição"))
                continue;
            f->SetValue(copiados_[i]);
        }
        TField *numero = DataSet->FieldByName(u8("Atendimento"));
        // The loop has just put the copied number here, so a copy of 12 is offered as 13, and once
        // that is saved the next one as 14.
        numero->SetAsInteger(numero->AsInteger() + 1);
    } else {
        // Number and service kind are left to the user; both are required fields.
        DataSet->FieldByName(u8("Unidade"))->SetAsInteger(Funcoes::UnidadeLocal());
        DataSet->FieldByName(u8("Ambiente"))->SetAsInteger(0);
        DataSet->FieldByName(u8("Preço"))->SetAsInteger(0);
        DataSet->FieldByName(u8("CheckIn"))->SetAsBoolean(false);
    }
    // The tick is set again now that Status has its final value, copied or empty.
    const TField *status = DataSet->FieldByName(u8("Status"));
    ckAtivo->setChecked(status->IsNull() || !(status->AsInteger() & Inativo));
}

void T_fmDBAtendimentos::tbDadosBeforeCancel(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforeCancel(DataSet);
    // With no values left, tbDadosNewRecord falls back to the defaults even if replicando_ is
    // still on.
    copiados_.clear();
    autorizacao_.reset();
}

void T_fmDBAtendimentos::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // Drops an authorisation left by an earlier attempt whose post did not complete, so that it
    // cannot be audited with this one.
    autorizacao_.reset();
    TField *status = DataSet->FieldByName(u8("Status"));
    const int lido = status->IsNull() ? 0 : status->AsInteger();
    // The box owns the inactive bit alone: whatever else Status holds stays.
    const int novo = (lido & ~Inativo) | (ckAtivo->isChecked() ? 0 : Inativo);
    // Just the inactive bit is compared, against the value noted when the edit began. Ticking and
    // unticking again ends where it started and asks nothing.
    if ((novo & Inativo) != (statusLido_ & Inativo)) {
        // The same authorisation the open-tabs screen asks for this change; its audit row goes
        // with the row.
        fmDLSenha::TAutorizacao autorizacao;
        const TField *tipo = DataSet->FieldByName(u8("Tipo"));
        // The last argument tells the message which way the change goes: true when the number
        // becomes active.
        const QString mensagem = T_fmDSPreVendasStatus::MensagemDaAlteracao(
            tipo->IsNull() ? 0 : tipo->AsInteger(), DataSet->FieldByName(u8("Atendimento"))->AsInteger(),
            !(novo & Inativo));
        // On refusal the tick returns to the old state and EAbort stops the post. Status may still
        // hold the clicked bit, but the next post derives it from the tick again.
        if (!fmDLSenha::SabeDaSenha(u8("Atendimento"), u8("Status"), mensagem, DireitoDoStatus(), autorizacao)) {
            ckAtivo->setChecked(!(statusLido_ & Inativo));
            throw EAbort();
        }
        // Kept until GravaJunto writes the audit row; tbDadosAfterPost then drops it.
        autorizacao_ = autorizacao;
    }
    status->SetAsInteger(novo);
    // A null room or price level is stored as 0, the value a new row starts with.
    for (const char *nome : {"Ambiente", "Preço"})
        if (TField *f = DataSet->FieldByName(u8(nome)); f->IsNull()) f->SetAsInteger(0);
    // Done again in tbDadosAfterPost, because a reader could load the old row between this point
    // and the end of the write.
    atdEsvaziaCache();
}

void T_fmDBAtendimentos::GravaJunto(TDataSet *DataSet)
{
    T_fmDBSimples::GravaJunto(DataSet);
    // A save that leaves the inactive bit alone has no authorisation and writes no audit row.
    if (autorizacao_)
        dm::NovaAuditagem(autorizacao_->Local, autorizacao_->Procedimento, autorizacao_->Mensagem, autorizacao_->Usuario);
}

void T_fmDBAtendimentos::tbDadosAfterPost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosAfterPost(DataSet);
    // Without this the authorisation would outlive the save it was given for.
    autorizacao_.reset();
    atdEsvaziaCache();
    // The row just saved is the one the next copy starts from.
    copiados_.clear();
    // The values are taken from the row as saved, so a number the user corrected by hand is the
    // one the run continues from.
    if (replicando_) copiados_ = valoresDaLinha();
}

void T_fmDBAtendimentos::acReplicaExecute()
{
    // The enabled state is worked out afresh, so that the test below does not rely on an outdated
    // one.
    atualizaControles();
    if (!acReplica->isEnabled()) return;
    // Both the values and the flag must be in place before acAdicionarExecute, since the insertion
    // it starts runs tbDadosNewRecord, which reads them.
    copiados_ = valoresDaLinha();
    replicando_ = true;
    acAdicionarExecute();
    // If no insertion began, the focus stays where it was. Otherwise OK has it, ready to register
    // the copy with one key.
    if (tbDados->State() == dsInsert) buOK->setFocus(Qt::OtherFocusReason);
}

void T_fmDBAtendimentos::buOKClick()
{
    // The base class does the saving. If the table is inserting afterwards, tbDadosNewRecord has
    // already filled the next number and just the focus remains to be set.
    T_fmDBSimples::buOKClick();
    // Each OK of the copy registers the number and offers the next one.
    if (replicando_ && tbDados->State() == dsInsert && !SearchMode()) buOK->setFocus(Qt::OtherFocusReason);
}

void T_fmDBAtendimentos::buCancelarClick()
{
    // The copy mode ends before the base class cancels, so that a row begun from then on is an
    // ordinary one.
    replicando_ = false;
    copiados_.clear();
    T_fmDBSimples::buCancelarClick();
    // Brings acReplica back once the table is browsing again.
    atualizaControles();
}
