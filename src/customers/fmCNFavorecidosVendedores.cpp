/*
 * Narrows the supplier register to the rows flagged as sellers, adds their commission and
 * discount, and lists the targets of the current seller together with those that name no seller.
 * The list has its own read-only query, rebuilt when its page is shown; changes go through a
 * separate dialog or a direct delete, after which the query runs again. The dialog hands back the
 * target's code, or 0 when nothing was done, and the list uses it to find its row. A restaurant
 * variant hides most personal fields and derives the commission from four shares. List and dialog
 * share one weekday order and match by index.
 */
#include "customers/fmCNFavorecidosVendedores.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QLocale>
#include <cmath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;

namespace vendedores_form {

TDBEdit *editDe(QWidget *pai, const char *nome, TDataSource *fonte, const QString &campo)
{
    // The object name is read as Latin-1, so nome has to stay plain ASCII; accented column names
    // travel in campo, already a QString. The edit belongs to pai, which deletes it.
    auto *e = new TDBEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->SetDataSource(fonte);
    e->SetDataField(campo);
    return e;
}

// The day columns in the order of the week from Monday: Valor_2 ... Valor_7, then Valor_1.
QStringList diasDaSemana()
{
    // Index 0 is Monday and index 6 Sunday. The grid captions, the dialog's edits and labels, and
    // the filling from the previous day all count on these positions, so a change of order here
    // must be made in rotulos too.
    return {u"Valor_2"_s, u"Valor_3"_s, u"Valor_4"_s, u"Valor_5"_s, u"Valor_6"_s, u"Valor_7"_s, u"Valor_1"_s};
}

} // namespace vendedores_form

using namespace vendedores_form;

// =============================================================================================
// Sellers

T_fmCNFavorecidosVendedores::T_fmCNFavorecidosVendedores(QWidget *parent) : T_fmCNFavorecidosFornecedores(parent)
{
    setObjectName(u"fmCNFavorecidosVendedores"_s);
    setWindowTitle(Funcoes::Nomenclatura2(u"Vendedores"_s));
    // novoRegistro sets the same flag on new rows; without it a row added here would fall outside
    // this search condition.
    FiltroDaBusca = u"Vendedor = "_s + DataBase::SrvTrue();

    for (const char *nome : {"Comissão", "Desconto"}) {
        TField *f = qeDados->AddField(QString::fromUtf8(nome), TFieldType::Float, fkData);
        f->DisplayFormat = u"#0.00\"%\""_s;
        f->MaxValue = 100;
    }
    // The base constructor must already have given conteudo_ a QGridLayout, as the cast is
    // unchecked. Starting at rowCount puts the new row below whatever the base laid out, without
    // knowing how many rows that is.
    auto *g = static_cast<QGridLayout *>(conteudo_->layout());
    const int linha = g->rowCount();
    edComissao = editDe(conteudo_, "edComissao", dsDados, u"Comissão"_s);
    edDesconto = editDe(conteudo_, "edDesconto", dsDados, u"Desconto"_s);
    auto *lc = new QLabel(u"C&omissão:"_s);
    lc->setBuddy(edComissao);
    auto *ld = new QLabel(u"&Desconto:"_s);
    ld->setBuddy(edDesconto);
    g->addWidget(lc, linha, 0);
    g->addWidget(edComissao, linha, 1);
    g->addWidget(ld, linha, 2);
    g->addWidget(edDesconto, linha, 3);

    // "Metas": the targets of the seller and of every seller.
    tsMetas = new QWidget;
    tsMetas->setObjectName(u"tsMetas"_s);
    pcCampos->addTab(tsMetas, u"Metas"_s);
    auto *lm = new QVBoxLayout(tsMetas);
    qeMetas = new TQuery(this);
    qeMetas->setObjectName(u"qeMetas"_s);
    // The list never writes through this query: inserts and edits use the dialog's own dataset,
    // and a deletion is a separate statement.
    qeMetas->LockType = ltReadOnly;
    dsMetas = new TDataSource(this);
    dsMetas->SetDataSet(qeMetas);
    dsMetas->Tag |= 1;
    qgMetas = new TDBGrid(tsMetas);
    qgMetas->setObjectName(u"qgMetas"_s);
    qgMetas->SetDataSource(dsMetas);
    qgMetas->SetReadOnly(true);
    qgMetas->setSelectionBehavior(QAbstractItemView::SelectRows);
    qgMetas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lm->addWidget(qgMetas, 1);
    auto *botoes = new QHBoxLayout;
    lm->addLayout(botoes);
    // The number passed as n is the one Metas branches on: 1 new, 2 edit, 3 delete. The click
    // handler copies n because it outlives this call; the outer lambda may capture by reference,
    // being used only inside the constructor.
    const auto botao = [&](const char *nome, const QString &texto, int n) {
        auto *b = new QPushButton(texto, tsMetas);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
        fm::Handle(b, &QPushButton::clicked, this, [this, n] { Metas(n); });
        return b;
    };
    buMetasNovo = botao("buMetasNovo", u"&Novo..."_s, 1);
    buMetasEditar = botao("buMetasEditar", u"&Editar..."_s, 2);
    buMetasExcluir = botao("buMetasExcluir", u"E&xcluir"_s, 3);
    botoes->addStretch(1);
}

QString T_fmCNFavorecidosVendedores::SQLDasMetas(const QString &Codigo)
{
    // A seller with no code yet is searched as -1, and the second half of the UNION is then left
    // out, so the targets common to all sellers are not listed for an unsaved row.
    const QString codigo = Codigo.trimmed().isEmpty() ? u"-1"_s : Codigo.trimmed();
    // Both halves of the UNION use this same text, which keeps their columns aligned. The left
    // join keeps targets without a seller, whose Fornecedor column then finds its name through
    // code 0, if there is such a row.
    const QString select =
        u"SELECT M.Código, M.DataDaInclusão, M.Status, U.Nome AS Unidade, F.Nome AS Fornecedor, M.Memorando, M.Início, "
        "M.Conclusão, M.Valor, M.Valor_2, M.Valor_3, M.Valor_4, M.Valor_5, M.Valor_6, M.Valor_7, M.Valor_1 "
        "FROM (Metas M INNER JOIN Unidades U ON M.Unidade = U.Código) LEFT JOIN Fornecedores F ON "_s
        + DataBase::SrvIsNull(u"M.Fornecedor"_s, u"0"_s) + u" = F.Código "_s;
    const QString ativo = u" AND NOT "_s + DataBase::SrvByteInByteSet(1, u"M.Status"_s, false) + u" "_s;
    // The condition on Status is appended to each half, since a WHERE in one SELECT of a UNION
    // does not filter the other.
    QString sql = select + u"WHERE (M.Fornecedor = "_s + FuncoesGerais::SrvQuotedFavorecido(-1, codigo) + u")"_s + ativo;
    if (codigo != u"-1") sql += u"UNION "_s + select + u"WHERE (M.Fornecedor IS NULL)"_s + ativo;
    // Ordering is by position: column 7 is Início, newest first, and column 1 is Código, which
    // settles ties. A column inserted before Início in the select would silently change the order
    // unless the 7 moves too.
    return sql + u"ORDER BY 7 DESC, 1"_s;
}

void T_fmCNFavorecidosVendedores::novoRegistro(TDataSet *DataSet)
{
    T_fmCNFavorecidosFornecedores::novoRegistro(DataSet);
    // Set after the inherited defaults so that nothing they assign can undo it.
    DataSet->FieldByName(u"Vendedor"_s)->SetAsBoolean(true);
}

void T_fmCNFavorecidosVendedores::pcCamposChange()
{
    T_fmCNFavorecidosFornecedores::pcCamposChange();
    // Other pages cost no query. Coming back to this page always rebuilds the SQL from the code of
    // the seller shown at that moment.
    if (pcCampos->currentWidget() != tsMetas) return;
    qeMetas->Close();
    qeMetas->SetSQL(SQLDasMetas(CodigoDoFavorecido()));
    qeMetas->Open();
    const QStringList dias = diasDaSemana();
    const QLocale local;
    for (int i = 0; i < dias.size(); ++i)
        if (TField *f = qeMetas->FindField(dias[i])) {
            // QLocale numbers days from 1 for Monday to 7 for Sunday. So i = 0 labels Valor_2 with
            // dayName(1), Monday, and i = 6 labels Valor_1 with dayName(7), Sunday.
            f->DisplayLabel = local.dayName(i + 1, QLocale::ShortFormat);
            f->DisplayFormat = u",0.00"_s;
        }
    if (TField *f = qeMetas->FindField(u"Status"_s)) f->Visible = false;
    if (TField *f = qeMetas->FindField(u"Código"_s)) f->DisplayLabel = u"Meta"_s;
}

void T_fmCNFavorecidosVendedores::Metas(int Botao)
{
    // With the list closed or empty this is 0, and editing and deleting then do nothing, while a
    // new target needs no current row. Only the current row counts, even if several are selected
    // in the grid.
    const qint32 atual = qeMetas->Active() && !qeMetas->IsEmpty() ? qeMetas->FieldByName(u"Código"_s)->AsInteger() : 0;
    // The position is taken before the change, because after a deletion the code can no longer be
    // found.
    const int linha = qeMetas->Active() ? qeMetas->RecNo() : 0;
    qint32 feita = 0;
    if (Botao == 1) {
        T_fmCNFavorecidosVendedores_Metas d(nullptr);
        feita = d.Novo(CodigoDoFavorecido().toInt());
    } else if (Botao == 2) {
        if (atual <= 0) return;
        T_fmCNFavorecidosVendedores_Metas d(nullptr);
        feita = d.Edita(atual);
    } else if (Botao == 3) {
        if (atual <= 0) return;
        // Deleting a target is an edit of the seller: the form's edit right decides.
        if (!(FormAccess() & 4)) Funcoes::MyExcept_Sorry(u"você não tem permissão para excluir metas."_s);
        if (!Funcoes::Confirma(u"Confirma exclusão?"_s, false, true)) return;
        TConnection::Default()->Execute(u"DELETE FROM Metas WHERE Código = :Codigo"_s, {atual});
        // The deleted code is passed on so that the list is refreshed; the search for it below
        // then fails and the old position is used.
        feita = atual;
    }
    // Zero means the dialog ended without a result, so the list and its cursor stay as they are.
    if (feita <= 0) return;
    qeMetas->Requery();
    // A new or edited target is found by code. After deleting row 3 of 5, four rows remain and the
    // cursor goes to row 3, formerly the fourth. After deleting row 5, 5 exceeds 4 and the cursor
    // stays where Requery left it.
    if (!qeMetas->Locate(u"Código"_s, feita) && linha > 0 && linha <= qeMetas->RecordCount()) qeMetas->SetRecNo(linha);
}

void T_fmCNFavorecidosVendedores::acMSExcelExecute()
{
    // Without bit 64 of the access mask the command ends silently. The export covers all sellers,
    // not just the row on screen.
    if (!(FormAccess() & 64)) return;
    DataBaseForm::ExcelQueryView(u"SELECT * FROM Fornecedores WHERE Vendedor = "_s + DataBase::SrvTrue() + u" ORDER BY Nome"_s);
}

// =============================================================================================
// Waiters and delivery men

const QStringList &T_fmCNFavorecidosVendedores2::Partes()
{
    // The order is fixed by the data: entry i captions the field Comissão followed by i + 1, so
    // Garçom goes with Comissão1 and Qbr Caixa with Comissão4.
    static const QStringList partes = {u"Garçom"_s, u"Copa"_s, u"Cozinha"_s, u"Qbr Caixa"_s};
    return partes;
}

T_fmCNFavorecidosVendedores2::T_fmCNFavorecidosVendedores2(QWidget *parent) : T_fmCNFavorecidosVendedores(parent)
{
    setObjectName(u"fmCNFavorecidosVendedores2"_s);
    setWindowTitle(u"Vendedores e Entregadores"_s);
    for (const char *nome : {"Garçon", "Entregador"}) qeDados->AddField(QString::fromUtf8(nome), TFieldType::Boolean, fkData)->Tag |= 1;
    auto *g = static_cast<QGridLayout *>(conteudo_->layout());
    int linha = g->rowCount();
    // This box is captioned "Vendedor" but is bound to Garçon. The Vendedor column is a different
    // flag, set by the inherited novoRegistro and used to select the rows of this register.
    chGarcon = new TDBCheckBox(conteudo_);
    chGarcon->setObjectName(u"chGarcon"_s);
    chGarcon->SetDataSource(dsDados);
    chGarcon->SetDataField(u"Garçon"_s);
    chGarcon->setText(u"&Vendedor"_s);
    chEntregador = new TDBCheckBox(conteudo_);
    chEntregador->setObjectName(u"chEntregador"_s);
    chEntregador->SetDataSource(dsDados);
    chEntregador->SetDataField(u"Entregador"_s);
    chEntregador->setText(u"&Entregador"_s);
    g->addWidget(chGarcon, linha, 0);
    g->addWidget(chEntregador, linha, 1);
    ++linha;
    for (int i = 0; i < 4; ++i) {
        const QString nome = u"Comissão"_s + QString::number(i + 1);
        TField *f = qeDados->AddField(nome, TFieldType::Float, fkData);
        f->DisplayFormat = u"#0.00\"%\""_s;
        f->DisplayLabel = Partes()[i];
        auto *e = editDe(conteudo_, ("edComissao" + std::to_string(i + 1)).c_str(), dsDados, nome);
        auto *l = new QLabel(u"&"_s + Partes()[i] + u":"_s);
        l->setBuddy(e);
        // Two shares fit on a grid row: even i takes columns 0 and 1, odd i columns 2 and 3, and
        // the row advances after each odd one.
        g->addWidget(l, linha, (i % 2) * 2);
        g->addWidget(e, linha, (i % 2) * 2 + 1);
        if (i % 2) ++linha;
        edComissoes << e;
        // The total commission is the sum of the four shares.
        f->OnChange = [this](TField *) {
            double soma = 0;
            for (int n = 1; n <= 4; ++n) soma += qeDados->FieldByName(u"Comissão"_s + QString::number(n))->AsFloat();
            // All four shares are added again on each change, so the order of typing does not
            // matter. Rounding to four places removes binary residue: 0.1 + 0.2 gives
            // 0.30000000000000004 and is stored as 0.3.
            qeDados->FieldByName(u"Comissão"_s)->SetAsFloat(std::round(soma * 10000) / 10000);
        };
    }
    // The address, phone, e-mail, documents and notes are not the restaurant's: hidden with
    // their captions, their rows take no room.
    const QList<QWidget *> ocultos = {edCEP,  edEndereco, edNumero,      edComplemento, edBairro,  edCidade, cbUF,
                                      edReferencia, edTelefones, edFAX, edEMail, edCNPJ, edIE, edRazaoSocial,
                                      edContato, cbCargo, edCPF, edRG, edDataDeNascimento, cbSexo, meObservacoes};
    for (QLabel *l : conteudo_->findChildren<QLabel *>()) {
        const QString t = l->text();
        // A caption is recognised by its buddy. The two section headings are matched by exact
        // text, trailing space included, so rewording them in the base form would leave them
        // visible here.
        if (ocultos.contains(l->buddy()) || t == u"Endereço "_s || t == u"Documentação "_s) l->setVisible(false);
    }
    for (QWidget *w : ocultos) w->setVisible(false);
    pnFerramentas->setEnabled(false);
    buMetasNovo->setText(u"&Novo"_s);
    buMetasEditar->setText(u"&Editar"_s);
}

void T_fmCNFavorecidosVendedores2::novoRegistro(TDataSet *DataSet)
{
    T_fmCNFavorecidosVendedores::novoRegistro(DataSet);
    DataSet->FieldByName(u"Garçon"_s)->SetAsBoolean(false);
    DataSet->FieldByName(u"Entregador"_s)->SetAsBoolean(false);
}

void T_fmCNFavorecidosVendedores2::aplicaRegrasExtras(TField *Field)
{
    using FuncoesForm::caKeepValues;
    // A null Field applies the rules unconditionally; otherwise only a change of Garçon matters,
    // as it alone decides whether the discount and the shares can be edited.
    if (Field && Field->FieldName() != u"Garçon") return;
    // The total stays closed to typing because the shares' OnChange computes it; caKeepValues is
    // passed for this control only.
    CtrlAccess({edComissao}, false, caKeepValues);
    QList<QWidget *> partes{edDesconto};
    for (TDBEdit *e : std::as_const(edComissoes)) partes << e;
    CtrlAccess(partes, qeDados->FieldByName(u"Garçon"_s)->AsBoolean());
}

// =============================================================================================
// The target dialog

T_fmCNFavorecidosVendedores_Metas::T_fmCNFavorecidosVendedores_Metas(QWidget *parent) : T_ds(parent)
{
    setObjectName(u"fmCNFavorecidosVendedores_Metas"_s);
    setWindowTitle(u"Metas"_s);
    qeDados = new TQuery(this);
    qeDados->setObjectName(u"qeMetasDados"_s);
    qeDados->SetSQL(u"SELECT *\nFROM Metas\nWHERE Código = :C"_s);
    qeDados->Parameters().Items(0).Value = 0;
    for (const char *nome : {"Status", "Valor", "Valor_1", "Valor_2", "Valor_3", "Valor_4", "Valor_5", "Valor_6", "Valor_7"}) {
        TField *f = qeDados->AddField(QString::fromUtf8(nome), nome[0] == 'S' ? TFieldType::Smallint : TFieldType::Currency, fkData);
        f->Tag |= 1;   // a typed zero stays zero
        if (nome[0] == 'V') {
            f->Currency = true;
            f->DisplayFormat = u",0.00"_s;
            // The underscore makes the difference: Valor_1 to Valor_7 are required, while Valor,
            // which the user cannot type, is not.
            f->Required = QByteArray(nome).startsWith("Valor_");
        }
    }
    for (const char *nome : {"Unidade"}) qeDados->AddField(QString::fromUtf8(nome), TFieldType::Integer, fkData)->Required = true;
    for (const char *nome : {"Início", "Conclusão"}) qeDados->AddField(QString::fromUtf8(nome), TFieldType::DateTime, fkData)->Required = true;
    dsDados->SetDataSet(qeDados);
    SetFormDataSet(qeDados);
    qeDados->BeforePost = [this](TDataSet *d) { antesDeGravar(d); };
    qeDados->OnNewRecord = [this](TDataSet *d) {
        d->FieldByName(u"Unidade"_s)->SetAsInteger(Funcoes::UnidadeLocal());
        // Without a positive seller code Fornecedor is not filled in here; a target saved with it
        // null is one that SQLDasMetas lists for every seller.
        if (vendedor_ > 0) d->FieldByName(u"Fornecedor"_s)->SetAsInteger(vendedor_);
        // Metas does not number its rows: the code is claimed in the branch's range, and given
        // back when the new target is cancelled.
        d->FieldByName(u"Código"_s)->SetAsInteger(
            DataBase::Seq_ID(u"Metas"_s, u"Código"_s, Constantes::PrimeiroID, Constantes::UltimoID));
    };
    qeDados->BeforeCancel = [](TDataSet *d) {
        // Only a cancelled insert gives its code back. Cancelling an edit must not, because that
        // code still belongs to a stored target.
        if (d->State() == dsInsert && !d->FieldByName(u"Código"_s)->IsNull())
            DataBase::Cancel_ID(u"Metas"_s, d->FieldByName(u"Código"_s)->AsInteger());
    };

    auto *f = new QFormLayout(pnCampos);
    const auto linha = [&](const char *nome, const char *campo, const QString &rotulo) {
        TDBEdit *e = editDe(pnCampos, nome, dsDados, QString::fromUtf8(campo));
        auto *l = new QLabel(rotulo, pnCampos);
        l->setBuddy(e);
        f->addRow(l, e);
        return e;
    };
    edCodigo = linha("edCodigo", "Código", u"Código:"_s);
    edUnidade = linha("edUnidade", "Unidade", u"&Unidade:"_s);
    edFornecedor = linha("edFornecedor", "Fornecedor", u"&Vendedor:"_s);
    edMemorando = linha("edMemorando", "Memorando", u"&Memorando:"_s);
    edInicio = linha("edInicio", "Início", u"&Início:"_s);
    edConclusao = linha("edConclusao", "Conclusão", u"&Conclusão:"_s);
    edValor = linha("edValor", "Valor", u"&Valor:"_s);
    const QStringList rotulos = {u"&2 Segunda:"_s, u"&3 Terça"_s, u"&4 Quarta:"_s, u"&5 Quinta:"_s,
                                 u"&6 Sexta:"_s,   u"&7 Sábado:"_s, u"&1 Domingo:"_s};
    const QStringList dias = diasDaSemana();
    // Position i ties together the edit, its label and its column, and ControlEnter later finds
    // the day from the edit's index in edDias.
    for (int i = 0; i < dias.size(); ++i)
        edDias << linha(("edDia" + std::to_string(i)).c_str(), dias[i].toUtf8().constData(), rotulos[i]);
    // Both are filled by code, not by the user: Código when the new record is made, Valor just
    // before posting.
    edCodigo->setEnabled(false);
    edValor->setEnabled(false);
}

T_fmCNFavorecidosVendedores_Metas::~T_fmCNFavorecidosVendedores_Metas()
{
    // The dataset is a child object and is destroyed after this body has run, when the members of
    // this class are already gone. Clearing the handlers keeps it from calling back into them.
    qeDados->BeforePost = {};
    qeDados->OnNewRecord = {};
    qeDados->BeforeCancel = {};
}

qint32 T_fmCNFavorecidosVendedores_Metas::Novo(qint32 Vendedor)
{
    // Must be set before ExecuteInsert, because OnNewRecord reads it while the row is being
    // created.
    vendedor_ = Vendedor;
    if (!ExecuteInsert(QString(), 0, true)) return 0;
    return qeDados->FieldByName(u"Código"_s)->AsInteger();
}

qint32 T_fmCNFavorecidosVendedores_Metas::Edita(qint32 Meta)
{
    if (!ExecuteEdit(u"Código"_s, Meta)) return 0;
    return Meta;
}

void T_fmCNFavorecidosVendedores_Metas::ControlEnter(QWidget *Sender)
{
    T_ds::ControlEnter(Sender);
    // An empty day takes the value of the day before it, Monday none.
    const int i = edDias.indexOf(static_cast<TDBEdit *>(Sender));
    // The index is -1 for a control that is not a day and 0 for Monday; neither has a day before
    // it to copy.
    if (i <= 0 || !qeDados->isEditing()) return;
    TField *dia = qeDados->FieldByName(diasDaSemana()[i]);
    TField *anterior = qeDados->FieldByName(diasDaSemana()[i - 1]);
    // Only a null day is filled, so a typed zero or an earlier value survives. With Monday at 100
    // and Tuesday empty, entering Tuesday puts 100 there, selected so that typing replaces it;
    // entering an empty Wednesday then carries it on.
    if (dia->IsNull() && !anterior->IsNull()) {
        dia->SetValue(anterior->Value());
        edDias[i]->selectAll();
    }
}

void T_fmCNFavorecidosVendedores_Metas::antesDeGravar(TDataSet *d)
{
    DataBase::AssertDateTime();
    const bool inserindo = d->State() == dsInsert;
    // The time is read once, so a new target gets identical inclusion and edition dates; a later
    // save changes only the edition date.
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    if (inserindo) d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
    const auto sessao = Funcoes::InfoSessao().Sessao;
    // A session number that is not positive is stored as null rather than as a number.
    d->FieldByName(u"Conexão"_s)->SetValue(sessao > 0 ? QVariant(sessao) : Funcoes::VarNull());
    d->FieldByName(u"Status"_s)->SetAsInteger(0);
    d->FieldByName(u"Valor"_s)->SetAsCurrency(Currency());
}
