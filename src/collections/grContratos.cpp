/*
 * Lists contracts in a tabbed browser and edits one in a dialog, both resting on a few helpers
 * that build the list's query, find a free code and word the default price. The browser rebuilds
 * its query from the current tab and the master field whenever it is shown or the tab changes. In
 * the dialog, field handlers turn typed text into values, aplicaRegras keeps names, default price
 * and end date in step with data changes, and antesDeGravar has the last word before a record is
 * posted. An empty value or a due day of 0 means "use the default" in both windows.
 */
#include "collections/grContratos.h"

#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;

namespace Contratos {

// Pagina is the browser's tab index: 1 keeps active contracts, 2 inactive ones, and any other
// number adds no condition. The joins are inner ones, so a contract whose customer, product or
// history is not found does not appear in the list.
QString SQLDosContratos(int Pagina, const QString &MasterField)
{
    QStringList sql = {
        u"SELECT C.Código, C.Ativo, C.Cliente, Cl.Nome Cliente_Nome, C.Início, C.Término, C.DiaDoVencimento, "
        "C.PrimeiraConta, C.Produto, Pr.Descrição Produto_Descrição, C.Histórico, H.Descrição Histórico_Descrição, "
        "C.Qde, C.Valor, C.Desconto, Pr.PreçoDeVenda"_s,
        u"FROM Contratos C JOIN Clientes Cl ON C.Cliente = Cl.Código JOIN Produtos Pr ON C.Produto = Pr.Código JOIN "
        "Históricos H ON C.Histórico = H.Código"_s,
    };
    QStringList condicoes;
    // The name serves as both column and parameter: "Cliente" gives (C.Cliente = :Cliente). The
    // parameter's value has to be supplied before the query is opened.
    if (!MasterField.isEmpty()) condicoes << u"(C."_s + MasterField + u" = :"_s + MasterField + u")"_s;
    if (Pagina == 1 || Pagina == 2) condicoes << u"(C.Ativo = "_s + DataBase::SrvBool(Pagina == 1) + u")"_s;
    if (!condicoes.isEmpty()) sql << u"WHERE "_s + condicoes.join(u" AND "_s);
    return sql.join(u'\n');
}

// With a positive Inicio the search for a free code starts there; otherwise it starts one above
// the contract included last. If that one is 120 and 121 and 122 are taken, the result is 123.
qint32 ProximoCodigo(qint32 Inicio)
{
    TConnection *c = TConnection::Default();
    qint32 s = Inicio;
    if (s <= 0) {
        // Ordered by inclusion date and not by code, so the numbering continues the series used
        // last even when higher codes exist. An empty table starts at 1.
        const TSqlRows r = c->Select(
            DataBase::SrvFirstRows(u"SELECT Código FROM Contratos WHERE Código > :S ORDER BY DataDaInclusão DESC"_s, 1), {s});
        s = r.rows.isEmpty() ? 1 : Funcoes::VarAsInteger(r.rows.at(0).value(0)) + 1;
    }
    QElapsedTimer relogio;
    relogio.start();
    bool ampulheta = false;
    // One query is made per taken code, so a long unbroken run of codes can take a while.
    while (!c->Select(u"SELECT Código FROM Contratos WHERE Código = :S"_s, {s}).rows.isEmpty()) {
        ++s;
        // Qt stacks override cursors, so the hourglass is set a single time to match the single
        // restore after the loop.
        if (!ampulheta && relogio.elapsed() > 1000) {
            ampulheta = true;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    if (ampulheta) QGuiApplication::restoreOverrideCursor();
    return s;
}

// A product of 0 or one that is not found leaves the price at zero, and the text is still
// returned.
QString ValorPadrao(qint32 Produto)
{
    Currency preco;
    if (Produto > 0) {
        const TSqlRows r = TConnection::Default()->Select(u"SELECT PreçoDeVenda FROM Produtos WHERE Código = :P"_s, {Produto});
        if (!r.rows.isEmpty()) preco = Funcoes::VarAsCurrency(r.rows.at(0).value(0));
    }
    return u"(Padrão: "_s + Funcoes::MyFormatFloat(true, 2, preco) + u")"_s;
}

} // namespace Contratos

// =============================================================================================
// The browser

T_grContratos::T_grContratos(QWidget *parent) : T_gr(parent)
{
    setObjectName(u"grContratos"_s);
    setWindowTitle(u"Contratos"_s);
    SetEditFormClass<T_grContratos_DL>();
    GridKeyFieldNames = u"Código"_s;
    // The tab order is the numbering SQLDosContratos expects: 0 all, 1 active, 2 inactive. Moving
    // a tab would change what it filters.
    pcGrade->setTabText(0, u"Todos"_s);
    tsAtivos = new QWidget;
    tsAtivos->setObjectName(u"tsAtivos"_s);
    pcGrade->addTab(tsAtivos, u"Ativos"_s);
    tsInativos = new QWidget;
    tsInativos->setObjectName(u"tsInativos"_s);
    pcGrade->addTab(tsInativos, u"Inativos"_s);
    pnFiltro->hide();
    buExcel->hide();
    // the window opens wide enough for the contracts' columns (as far as the work area goes)
    grGrade->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    grGrade->setMinimumHeight(200);
    // the columns' captions, not the query's names
    for (const auto &[nome, tipo, rotulo] :
         {std::tuple{"Cliente_Nome", TFieldType::String, "Nome do cliente"},
          {"Produto_Descrição", TFieldType::String, "Descrição do produto"},
          {"Histórico_Descrição", TFieldType::String, "Histórico"},
          {"PrimeiraConta", TFieldType::DateTime, "Primeira parcela"},
          {"Início", TFieldType::DateTime, "Início"},
          {"Término", TFieldType::DateTime, "Término"}})
        qeDados->AddField(QString::fromUtf8(nome), tipo, fkData, tipo == TFieldType::String ? 60 : 0)->DisplayLabel =
            QString::fromUtf8(rotulo);
    qeDados->SetSQL(Contratos::SQLDosContratos(0, QString()));
    TField *valor = qeDados->AddField(u"Valor"_s, TFieldType::Currency, fkData);
    // A null value means the product's own price applies. It is taken from PreçoDeVenda in the
    // same row, which spares the grid a query per line such as ValorPadrao makes.
    valor->OnGetText = [](TField *f, QString &texto, bool) {
        if (f->IsNull()) {
            TField *preco = f->DataSet()->FindField(u"PreçoDeVenda"_s);
            texto = u"(Padrão: "_s + Funcoes::MyFormatFloat(true, 2, preco ? preco->AsCurrency() : Currency()) + u")"_s;
        } else texto = Funcoes::MyFormatFloat2(false, 2, f->AsCurrency());
    };
    TField *dia = qeDados->AddField(u"DiaDoVencimento"_s, TFieldType::Integer, fkData);
    dia->OnGetText = [](TField *f, QString &texto, bool) {
        // Day 0 stands for the default due day, matching the first entry of the dialog's list.
        texto = f->AsInteger() == 0 ? u"(Padrão)"_s : Funcoes::MyFormatInt(f->AsInteger());
    };
    dia->DisplayLabel = u"Dia do vencimento"_s;
    for (const char *n : {"PrimeiraConta", "Início", "Término"}) qeDados->FieldByName(QString::fromUtf8(n))->DisplayFormat = u"dd/mm/yyyy"_s;
    TField *codigo = qeDados->AddField(u"Código"_s, TFieldType::Integer, fkData);
    codigo->OnGetText = [](TField *f, QString &texto, bool) { texto = FuncoesGerais::NumeroDoCliente(f->AsString()); };
    TField *desconto = qeDados->AddField(u"Desconto"_s, TFieldType::Currency, fkData);
    // The percent sign is quoted as literal text: the field holds 5 for five percent, not 0.05.
    desconto->DisplayFormat = u"0.00'%'"_s;
}

// Leaves the query closed with its new text; opening it is up to the caller. A tab index of -1,
// which Qt gives when no tab is current, is treated as the page with all contracts.
void T_grContratos::monta()
{
    const int pagina = pcGrade->currentIndex();
    qeDados->Close();
    qeDados->SetSQL(Contratos::SQLDosContratos(pagina < 0 ? 0 : pagina, MasterField()));
}

void T_grContratos::FormShow()
{
    // The query must match the tab and the master field before the base class shows the form.
    monta();
    T_gr::FormShow();
}

void T_grContratos::pcGradeChange()
{
    T_gr::pcGradeChange();
    // Read before monta, which closes the query; afterwards it would be false and the list would
    // never reopen. A list that was still closed stays closed.
    const bool aberto = qeDados->Active();
    monta();
    if (aberto) Reopen();
}

// =============================================================================================
// The dialog

namespace contratos_form {

// Both kinds of edit are returned as TDBEdit, which lets ControlEnter treat date and plain edits
// through one cast.
TDBEdit *editC(QWidget *pai, const char *nome, TDataSource *fonte, const QString &campo, bool data = false)
{
    auto *e = data ? new TDBDateEdit(pai) : new TDBEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->SetDataSource(fonte);
    e->SetDataField(campo);
    return e;
}

} // namespace contratos_form

using namespace contratos_form;

T_grContratos_DL::T_grContratos_DL(QWidget *parent) : T_dg(parent)
{
    setObjectName(u"grContratos_DL"_s);
    setWindowTitle(u"Contratos"_s);
    // Contracts are made under a history of the contract kind: without one, nothing to do here.
    QString contrato;
    FuncoesGerais::TipoToHistorico(70, true, contrato);

    qeDados = new TQuery(this);
    qeDados->setObjectName(u"qeContrato"_s);
    qeDados->SetSQL(u"SELECT *\nFROM Contratos\nWHERE Código = :C"_s);
    qeDados->Parameters().Items(0).Value = 0;
    // Creates the field ahead of the query being opened and hands it back, so that handlers,
    // formats and Required can be attached to it.
    const auto campo = [this](const char *nome, TFieldType tipo, const char *rotulo) {
        TField *f = qeDados->AddField(QString::fromUtf8(nome), tipo, fkData);
        f->DisplayLabel = QString::fromUtf8(rotulo);
        return f;
    };
    TField *codigo = campo("Código", TFieldType::Integer, "Código");
    codigo->Required = true;
    codigo->OnSetText = [this](TField *f, const QString &t) { codigoSetText(f, t); };
    campo("Status", TFieldType::Smallint, "Status")->Tag |= 1;
    TField *cliente = campo("Cliente", TFieldType::Integer, "Cliente");
    cliente->Required = true;
    cliente->OnSetText = [this](TField *f, const QString &t) {
        QVariant r;
        FuncoesBusca::ClienteSetText(edCliente, f, t, false, {}, {}, {}, {}, r);
        // The search may answer with a list or a single value; of a list the first item is taken
        // as the customer's code. An empty answer clears the field, and as it is Required the
        // record cannot be posted that way.
        const QVariant c = r.toList().isEmpty() ? r : r.toList().value(0);
        if (Funcoes::VarIsNullOrEmpty(c)) f->Clear();
        else f->SetValue(c);
    };
    TField *produto = campo("Produto", TFieldType::Integer, "Produto/Serviço");
    produto->Required = true;
    produto->OnSetText = [this](TField *f, const QString &t) {
        // Blank text clears the product without starting a search.
        if (t.trimmed().isEmpty()) {
            f->Clear();
            return;
        }
        // The extra condition limits the search to products whose Tipo is S.
        FuncoesBusca::ProdutoSetText(f, t, nullptr, edProduto, u"(Tipo = "_s + DataBase::SrvQuoted(u"S"_s) + u")"_s);
    };
    campo("Histórico", TFieldType::String, "Histórico")->Required = true;
    TField *qde = campo("Qde", TFieldType::Smallint, "Qde");
    qde->Required = true;
    TField *valor = campo("Valor", TFieldType::Currency, "Valor");
    // The default price is shown for display only. When the text is asked for editing a null stays
    // empty, so "(Padrão: ...)" is not offered as if it were a typed amount.
    valor->OnGetText = [](TField *f, QString &texto, bool display) {
        if (!f->IsNull()) texto = Funcoes::MyFormatFloat2(false, 2, f->AsCurrency());
        else texto = display ? Contratos::ValorPadrao(f->DataSet()->FieldByName(u"Produto"_s)->AsInteger()) : QString();
    };
    campo("Desconto", TFieldType::Currency, "Desconto (%)")->DisplayFormat = u"0.00'%'"_s;
    campo("Início", TFieldType::DateTime, "Início")->Required = true;
    TField *ativo = campo("Ativo", TFieldType::Boolean, "Ativo");
    ativo->Required = true;
    campo("Término", TFieldType::DateTime, "Término");
    campo("PrimeiraConta", TFieldType::DateTime, "Primeira parcela")->Required = true;
    campo("DiaDoVencimento", TFieldType::Integer, "Dia do vencimento")->Tag |= 1;
    for (const char *n : {"Início", "Término", "PrimeiraConta"}) qeDados->FieldByName(QString::fromUtf8(n))->DisplayFormat = u"dd/mm/yyyy"_s;
    dsDados->SetDataSet(qeDados);
    SetFormDataSet(qeDados);

    qeHistoricos = new TQuery(this);
    qeHistoricos->setObjectName(u"qeHistoricos"_s);
    qeHistoricos->LockType = ltReadOnly;
    // A history is listed when it, or one whose Nível starts with its own, has Tipo 70: level 01
    // appears if level 0103 is of that type. Parent histories therefore show up in the list too,
    // and antesDeGravar has to refuse them.
    qeHistoricos->SetSQL(QStringList{u"SELECT Código, Descrição, Nível, Analítico, Natureza"_s, u"FROM Históricos"_s, u"WHERE"_s,
                                     DataBase::SrvByteInByteSet(int(DataBase::GroupSet()), u"Regras"_s, false) + u" AND"_s,
                                     u"EXISTS(SELECT * FROM Históricos TMP WHERE (TMP.Nível LIKE Históricos.Nível || "_s
                                         + DataBase::SrvQuoted(u"%"_s) + u") AND (TMP.Tipo = 70))"_s,
                                     u"ORDER BY Nível"_s}
                             .join(u'\n'));
    auto *fonteHistoricos = new TDataSource(this);
    fonteHistoricos->SetDataSet(qeHistoricos);

    auto *f = new QFormLayout(pnCampos);
    // The buddy is what makes the "&" letter of the caption move the focus to the edit.
    const auto rotulo = [this](const QString &t, QWidget *w) {
        auto *l = new QLabel(t, pnCampos);
        l->setBuddy(w);
        return l;
    };
    const auto linha = [](std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws) h->addWidget(w);
        h->addStretch();
        return h;
    };
    edCodigo = editC(pnCampos, "edCodigo", dsDados, u"Código"_s);
    edCliente = editC(pnCampos, "edCliente", dsDados, u"Cliente"_s);
    lbClienteNome = new QLabel(pnCampos);
    lbClienteNome->setObjectName(u"lbClienteNome"_s);
    edProduto = editC(pnCampos, "edProduto", dsDados, u"Produto"_s);
    lbProdutoDescricao = new QLabel(pnCampos);
    lbProdutoDescricao->setObjectName(u"lbProdutoDescricao"_s);
    lcHistorico = new TDBLookupComboBox(pnCampos);
    lcHistorico->setObjectName(u"lcHistorico"_s);
    lcHistorico->SetDataSource(dsDados);
    lcHistorico->SetDataField(u"Histórico"_s);
    lcHistorico->SetListSource(fonteHistoricos);
    lcHistorico->SetKeyField(u"Código"_s);
    lcHistorico->SetListField(u"Descrição"_s);
    edQde = editC(pnCampos, "edQde", dsDados, u"Qde"_s);
    edValor = editC(pnCampos, "edValor", dsDados, u"Valor"_s);
    edDesconto = editC(pnCampos, "edDesconto", dsDados, u"Desconto"_s);
    edInicio = editC(pnCampos, "edInicio", dsDados, u"Início"_s, true);
    ckAtivo = new TDBCheckBox(pnCampos);
    ckAtivo->setObjectName(u"ckAtivo"_s);
    ckAtivo->setText(u"&Ativo:"_s);
    ckAtivo->SetDataSource(dsDados);
    ckAtivo->SetDataField(u"Ativo"_s);
    edTermino = editC(pnCampos, "edTermino", dsDados, u"Término"_s, true);
    edPrimeiraConta = editC(pnCampos, "edPrimeiraConta", dsDados, u"PrimeiraConta"_s, true);
    cbDiaDoVencimento = new TDBLookupComboBox(pnCampos);
    cbDiaDoVencimento->setObjectName(u"cbDiaDoVencimento"_s);
    // The list has 32 entries: 0 for the default, which is also what a new record gets, and the
    // days 1 to 31.
    QList<std::pair<QVariant, QString>> dias{{0, u"(Padrão)"_s}};
    for (int d = 1; d <= 31; ++d) dias.append({d, QString::number(d)});
    fmDBSimples::LigaLista(cbDiaDoVencimento, dsDados, u"DiaDoVencimento"_s, fmDBSimples::ListaFixa(this, dias));
    meObservacoes = new TDBMemo(pnCampos);
    meObservacoes->setObjectName(u"meObservacoes"_s);
    meObservacoes->SetDataSource(dsDados);
    meObservacoes->SetDataField(u"Observações"_s);

    f->addRow(rotulo(u"&Código:"_s, edCodigo), edCodigo);
    f->addRow(rotulo(u"C&liente:"_s, edCliente), linha({edCliente, lbClienteNome}));
    f->addRow(rotulo(u"&Produto/Serviço:"_s, edProduto), linha({edProduto, lbProdutoDescricao}));
    f->addRow(rotulo(u"&Histórico:"_s, lcHistorico), lcHistorico);
    f->addRow(rotulo(u"&Qde:"_s, edQde), edQde);
    f->addRow(rotulo(u"&Valor:"_s, edValor), edValor);
    f->addRow(rotulo(u"&Desconto (%):"_s, edDesconto), edDesconto);
    f->addRow(rotulo(u"&Início:"_s, edInicio), edInicio);
    // The check box takes the label's place beside the end date because it decides whether that
    // date can be filled in.
    f->addRow(ckAtivo, edTermino);
    f->addRow(rotulo(u"&1ª parc. a partir de:"_s, edPrimeiraConta), edPrimeiraConta);
    f->addRow(rotulo(u"Dia do &vencimento:"_s, cbDiaDoVencimento), cbDiaDoVencimento);
    f->addRow(rotulo(u"&Observações:"_s, meObservacoes), meObservacoes);

    // The code can be typed only where the database does not number the Contratos table itself.
    edCodigo->setEnabled(!DataBase::SrvIsSequenced(u"Contratos"_s));

    // Início and Primeira parcela are required but get no value here; ControlEnter proposes
    // today's date when the user enters them.
    qeDados->OnNewRecord = [](TDataSet *d) {
        d->FieldByName(u"Código"_s)->SetAsInteger(Contratos::ProximoCodigo(0));
        d->FieldByName(u"Status"_s)->SetAsInteger(0);
        d->FieldByName(u"Ativo"_s)->SetAsBoolean(true);
        d->FieldByName(u"Qde"_s)->SetAsInteger(1);
        d->FieldByName(u"DiaDoVencimento"_s)->SetAsInteger(0);
    };
    qeDados->BeforePost = [this](TDataSet *d) { antesDeGravar(d); };
    // A null field means the record as a whole changed, and aplicaRegras then refreshes
    // everything.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *fld) { aplicaRegras(fld); });
}

// qeDados is a child object and is destroyed after this destructor has run, so a handler still
// attached could call into a dialog that is already gone.
T_grContratos_DL::~T_grContratos_DL()
{
    qeDados->OnNewRecord = {};
    qeDados->BeforePost = {};
}

void T_grContratos_DL::FormShow()
{
    // The histories must be open before the combo is refreshed, or it would have no rows to list.
    DataBase::AbreDataSet(qeHistoricos);
    lcHistorico->RefreshList();
    T_dg::FormShow();
    aplicaRegras(nullptr);
}

// Typing 12 when 12 and 13 exist offers 14. If the user declines, 12 is stored as typed and the
// duplicate is not stopped here.
void T_grContratos_DL::codigoSetText(TField *Sender, const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Sender->Clear();
        return;
    }
    bool ok = false;
    const qint32 c = t.toInt(&ok);
    // Letters end up here, and so does a number too large for 32 bits.
    if (!ok) Funcoes::MyExcept(u"'"_s + t + u"' não é um código válido."_s);
    if (c > 0 && !TConnection::Default()->Select(u"SELECT Código FROM Contratos WHERE Código = :C"_s, {c}).rows.isEmpty()
        && Funcoes::Confirma(u"Você já tem um contrato com o código \""_s + t
                             + u"\".\n\nDeseja que o sistema sugira o primeiro código subseqüente disponível?"_s)) {
        Sender->SetAsInteger(Contratos::ProximoCodigo(c));
        return;
    }
    Sender->SetAsInteger(c);
}

// Field is the one that changed, or null to apply all the rules. Clearing the end date or
// resetting an edit can raise dataChanged again, so aplicando_ turns nested calls away.
void T_grContratos_DL::aplicaRegras(TField *Field)
{
    if (aplicando_ || !qeDados->Active()) return;
    aplicando_ = true;
    const QString nome = Field ? Field->FieldName() : QString();
    if (!Field || nome == u"Cliente") {
        FuncoesInfo::TInfoFavorecido info;
        TField *c = qeDados->FieldByName(u"Cliente"_s);
        // The name is looked up only when there is a customer; a null one blanks the label, so the
        // previous record's name does not linger.
        if (!c->IsNull()) FuncoesInfo::GetInfoCliente(c->AsString(), info);
        lbClienteNome->setText(c->IsNull() ? QString() : info.Nome);
    }
    if (!Field || nome == u"Produto") {
        FuncoesInfo::TInfoProduto info;
        TField *p = qeDados->FieldByName(u"Produto"_s);
        if (!p->IsNull()) FuncoesInfo::GetInfoProduto(p->AsInteger(), info);
        lbProdutoDescricao->setText(p->IsNull() ? QString() : info.Descricao);
        // the default text of an empty value follows the product: the edit shows the field's
        // text, which is read again (a value typed and not yet posted is kept)
        if (Field) {
            edValor->setPlaceholderText(Contratos::ValorPadrao(p->AsInteger()));
            TFieldDataLink *valor = TFieldDataLink::Of(edValor);
            if (valor && !valor->IsModified()) valor->Reset();
        }
    }
    // The whole-record case sets the hint alone; the edit's text is not read again as it is after
    // a change of product.
    if (!Field) edValor->setPlaceholderText(Contratos::ValorPadrao(qeDados->FieldByName(u"Produto"_s)->AsInteger()));
    if (!Field || nome == u"Ativo") {
        const bool ativo = qeDados->FieldByName(u"Ativo"_s)->AsBoolean();
        TField *termino = qeDados->FieldByName(u"Término"_s);
        // An inactive contract must have an end date and an active one must not. The edit opens
        // only while the record is being edited.
        termino->Required = !ativo;
        edTermino->setEnabled(!ativo && qeDados->isEditing());
        // The date is cleared when the user ticks Ativo, not when a record is merely shown, since
        // displaying a contract must not modify it.
        if (ativo && Field && !termino->IsNull()) termino->Clear();
    }
    aplicando_ = false;
}

// Fills in a suggestion on entering an empty field while the record is being edited; fields that
// already hold a value are left alone.
void T_grContratos_DL::ControlEnter(QWidget *Sender)
{
    T_dg::ControlEnter(Sender);
    if (!qeDados->isEditing()) return;
    auto *edit = qobject_cast<TDBEdit *>(Sender);
    if (!edit || !edit->Field() || !edit->Field()->IsNull()) return;
    if (edit == edCliente || edit == edProduto) {
        // The asterisk goes into the edit's text, not into the field, and is selected so that the
        // first key typed replaces it.
        edit->setText(u"*"_s);
        edit->selectAll();
    } else if (edit == edInicio || edit == edTermino || edit == edPrimeiraConta) {
        // Here the field itself receives today's date, so just passing through the edit is enough
        // to fill it. The end date is reached this way only on an inactive contract, as its edit
        // is disabled otherwise.
        edit->Field()->SetAsDateTime(TDateTime::today());
        edit->selectAll();
    }
}

// Runs before the record is posted. The stamps are written first, then the checks move the focus
// to the field at fault and stop the post with a message.
void T_grContratos_DL::antesDeGravar(TDataSet *d)
{
    DataBase::AssertDateTime();
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    // Set on insertion alone: ProximoCodigo looks for the latest inclusion date, and renewing it
    // on an edit would make the numbering continue from an old contract.
    if (d->State() == dsInsert) d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(d->FieldByName(u"Histórico"_s)->AsString(), h);
    // Needed because the list also offers the parents of contract histories, and a contract has to
    // be filed under an analytic one.
    if (!h.Analitico) {
        lcHistorico->setFocus();
        Funcoes::MyExcept_Please(u"informe um histórico analítico."_s);
    }
    // Being in the list is no proof of the type, since a history can be there on account of one
    // below it.
    if (h.Tipo != 70) {
        lcHistorico->setFocus();
        Funcoes::MyExcept_Please(u"informe um histórico do tipo contrato."_s);
    }
    if (!d->FieldByName(u"Ativo"_s)->AsBoolean() && d->FieldByName(u"Término"_s)->IsNull()) {
        // A disabled widget cannot take the focus, so this is tried only when the date can be
        // typed.
        if (edTermino->isEnabled()) edTermino->setFocus();
        Funcoes::MyExcept_Please(u"informe o término do contrato inativo."_s);
    }
}
