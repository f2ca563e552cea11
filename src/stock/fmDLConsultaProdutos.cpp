/*
 * Shows one product's description, kind, unit, sale price and present stock, by sector, for the
 * local branch. The text typed in the product field goes through the product search; when that
 * writes a product, its data is read, the bound fields are filled and the stock list is rebuilt.
 * Confirming clears the product alone, leaving the answer on screen while the next one is typed.
 * The dialog changes the session's Enter setting while it exists and puts it back on destruction.
 */
#include "stock/fmDLConsultaProdutos.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"

#include <QtCore/QHash>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// The kinds the look-up grid offers here: those that keep stock, and losses.
const QString cpFiltroDaBusca = u"Tipo IN ('P','R','F','B','I','T')"_s;

// The name of a product kind, as the product register shows it.
QString cpNomeDoTipo(const QString &Tipo)
{
    static const QHash<QString, QString> nomes{
        {u"P"_s, u"Produto"_s},        {u"I"_s, u"Insumo"_s},      {u"S"_s, u"Serviço"_s},
        {u"G"_s, u"Taxa de Entrega"_s}, {u"X"_s, u"Taxa de Serviço"_s}, {u"F"_s, u"Fabricação"_s},
        {u"C"_s, u"Composição"_s},     {u"B"_s, u"Beneficiamento"_s}, {u"R"_s, u"Perda"_s},
        {u"T"_s, u"Patrimônio"_s},
    };
    // An unknown kind shows its own code, and an empty one stays empty, which blanks the box when
    // the fields are cleared.
    return nomes.value(Tipo, Tipo);
}

QTreeWidgetItem *cpItem(QTreeWidget *Lista, const QString &Local, double Saldo, const QString &UNE)
{
    // Building the item with the list as parent appends it and hands it to the list, which deletes
    // it on clear; the order of the calls is the order on screen.
    auto *item = new QTreeWidgetItem(Lista, {Local, FuncoesGerais::FormatQde(UNE, false, Saldo)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

T_fmDLConsultaProdutos::T_fmDLConsultaProdutos(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDLConsultaProdutos"_s);
    setWindowTitle(u"Consulta Produtos"_s);
    CloseAfterOK = false;

    // Enter moves on from field to field here, whatever the station chose; the choice comes
    // back when the dialog goes.
    enterAnterior_ = Funcoes::InfoSessao().Enter;
    Funcoes::InfoSessao().Enter = true;

    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho, const QString &rotulo) {
        t->AddFieldDef(nome, tipo, tamanho);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        f->DisplayLabel = rotulo;
        return f;
    };
    TField *produto = campo(u"Produto"_s, TFieldType::Integer, 0, u"Produto"_s);
    // The dialog's handlers are assigned after the common product settings, so they are the ones
    // in force.
    FuncoesGerais::FieldPropProdutos(produto);
    produto->OnSetText = [this](TField *f, const QString &texto) { produtoSetText(f, texto); };
    // Writing the product raises this flag; produtoSetText lowers it before the search and so
    // learns whether a product was written at all.
    produto->OnValidate = [this](TField *) { produtoLido_ = true; };
    campo(u"Descrição"_s, TFieldType::String, 40, u"Descrição"_s);
    TField *tipo = campo(u"Tipo"_s, TFieldType::String, 1, u"Tipo"_s);
    // The box is not bound to the field, since it shows the kind's name and not its code. It is
    // created further down, so Tipo must not change before then.
    tipo->OnChange = [this](TField *f) { edTipo->setText(cpNomeDoTipo(f->AsString())); };
    TField *preco = campo(u"Preço"_s, TFieldType::Currency, 0, u"Preço de Venda"_s);
    preco->Currency = true;
    campo(u"UNE"_s, TFieldType::String, 5, u"UN"_s);

    QWidget *p = pnCampos;
    auto edit = [this, p](const char *nome, const QString &campo, bool exibe) {
        auto *e = new TDBEdit(p);
        e->setObjectName(QString::fromUtf8(nome));
        e->SetDataSource(dsDados);
        e->SetDataField(campo);
        if (exibe) {
            e->setEnabled(false);
            FuncoesForm::SetTag(e, -1);
        }
        return e;
    };
    edProduto = edit("edProduto", u"Produto"_s, false);
    edDescricao = edit("edDescricao", u"Descrição"_s, true);
    edTipo = new QLineEdit(p);
    edTipo->setObjectName(u"edTipo"_s);
    edTipo->setEnabled(false);
    FuncoesForm::SetTag(edTipo, -1);
    edUNE = edit("edUNE", u"UNE"_s, true);
    edPreco = edit("edPreco", u"Preço"_s, true);
    lvEstoque = new QTreeWidget(p);
    lvEstoque->setObjectName(u"lvEstoque"_s);
    lvEstoque->setColumnCount(2);
    lvEstoque->setHeaderLabels({u"Setor"_s, u"Estoque"_s});
    lvEstoque->setHeaderHidden(true);
    lvEstoque->setRootIsDecorated(false);
    lvEstoque->header()->setStretchLastSection(false);
    lvEstoque->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvEstoque->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto *grade = new QGridLayout;
    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    grade->addWidget(rotulo(u"&Produto:"_s, edProduto), 0, 0);
    grade->addWidget(edProduto, 0, 1);
    grade->addWidget(edDescricao, 0, 2, 1, 3);
    grade->addWidget(rotulo(u"Tipo:"_s, edTipo), 1, 0);
    grade->addWidget(edTipo, 1, 1);
    grade->addWidget(rotulo(u"UN:"_s, edUNE), 1, 2);
    grade->addWidget(edUNE, 1, 3);
    grade->addWidget(rotulo(u"Preço de Venda:"_s, edPreco), 2, 0);
    grade->addWidget(edPreco, 2, 1);
    grade->addWidget(rotulo(u"&Estoque:"_s, lvEstoque), 3, 0, Qt::AlignTop);
    grade->addWidget(lvEstoque, 3, 1, 1, 4);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(3, 1);
    // Qt does not replace a layout a widget already has, so the old one has to go before
    // setLayout. Deleting it leaves the panel's widgets alive.
    delete p->layout();
    p->setLayout(grade);
    setTabOrder(edProduto, lvEstoque);

    // The data module's sectors when the program has it, else a list of the dialog's own.
    if (T_dmVendas *dm = T_dmVendas::dmVendas()) {
        setores_ = dm->qeSetores;
    } else {
        auto *q = new TQuery(this);
        q->setObjectName(u"qeSetores"_s);
        q->LockType = ltReadOnly;
        q->SetSQL(u"SELECT Código, Descrição, Sigla, Unidade FROM Setores ORDER BY Descrição"_s);
        setores_ = q;
    }
    // Opened here and closed in the destructor through the matching DataBase call; the two belong
    // together, as the query may be the data module's and not the dialog's.
    DataBase::AbreDataSet(setores_);
}

T_fmDLConsultaProdutos::~T_fmDLConsultaProdutos()
{
    Funcoes::InfoSessao().Enter = enterAnterior_;
    // A query of the dialog's own still exists at this point, because child objects are deleted
    // after the destructor's body.
    if (setores_ && setores_->Active()) DataBase::FechaDataSet(setores_);
}

// The empty product field offers "*", selected, as if typed: Enter then lists every product,
// and anything typed replaces it.
void T_fmDLConsultaProdutos::ControlEnter(QWidget *Sender)
{
    T_fmDT::ControlEnter(Sender);
    if (Sender != edProduto || !tbParametros->isEditing()) return;
    TField *produto = tbParametros->FieldByName(u"Produto"_s);
    // Both the field and the text are tested, so a product already chosen or text not yet written
    // to the field is left alone.
    if (!produto->IsNull() || !edProduto->text().isEmpty()) return;
    // setText does not emit textEdited, which Qt keeps for the user's typing, so the signal is
    // sent by hand. Without it the bound control would not take the asterisk as an edit.
    edProduto->setText(u"*"_s);
    emit edProduto->textEdited(edProduto->text());
    edProduto->selectAll();
}

void T_fmDLConsultaProdutos::produtoSetText(TField *Sender, const QString &Text)
{
    TField *descricao = tbParametros->FieldByName(u"Descrição"_s);
    produtoLido_ = false;
    FuncoesBusca::ProdutoSetText(Sender, Text, descricao, edDescricao, cpFiltroDaBusca);
    // A look-up cancelled writes nothing: the product and its figures stay as they were.
    if (!produtoLido_) return;
    // The old list goes only once a product has been written, and before the empty case returns,
    // so no balance stays beside an empty product.
    lvEstoque->clear();
    TField *tipo = tbParametros->FieldByName(u"Tipo"_s);
    TField *preco = tbParametros->FieldByName(u"Preço"_s);
    TField *une = tbParametros->FieldByName(u"UNE"_s);
    // No product, or code 0, empties the other fields; clearing Tipo also blanks its name through
    // OnChange.
    if (Sender->IsNull() || Sender->AsInteger() == 0) {
        for (TField *f : {descricao, tipo, preco, une}) f->Clear();
        return;
    }
    FuncoesInfo::TInfoProduto info;
    FuncoesInfo::GetInfoProduto(Sender->AsInteger(), info);
    // The fields are set from the product just read, and the unit is passed on because quantities
    // are formatted by it.
    tipo->SetAsString(info.Tipo);
    une->SetAsString(info.UNE);
    preco->SetAsCurrency(info.PrecoDeVenda);
    mostraEstoque(Sender->AsInteger(), info.Tipo, info.UNE);
}

// The balances are those of FuncoesPedidos::SaldoDoProduto (this branch, a sector or all of
// them, now), read in one statement of the same stock view split by sector instead of one
// statement per line of the list: a kind that keeps no stock has none, and with a single
// branch every branch counts.
void T_fmDLConsultaProdutos::mostraEstoque(qint32 Produto, const QString &Tipo, const QString &UNE)
{
    const qint16 unidade = Funcoes::UnidadeLocal();
    // A flag marks the name as read, not the name itself, so an empty name is not looked up again
    // for each product.
    if (!unidadeLida_) {
        nomeDaUnidade_ = Funcoes::VarAsString(DataBase::LookupQuery(u"Unidades"_s, u"Código"_s, int(unidade), u"Nome"_s));
        unidadeLida_ = true;
    }
    QHash<int, double> porSetor;
    double total = 0;
    // The length test is needed because contains is true for an empty text and for pieces such as
    // "PR"; without it an empty kind would go on to read stock.
    if (Tipo.size() == 1 && u"PRFBIT"_s.contains(Tipo)) {
        const qint16 daVista = FuncoesGerais::NumeroDeUnidades() < 2 ? 0 : unidade;
        DataBase::TConsultaAvulsa q(FuncoesGerais::ViewEstoque(daVista, 0, Produto, TDateTime::now(), false, 0));
        const TField *setor = q->FieldByName(u"Setor"_s);
        const TField *qde = q->FieldByName(u"QDE"_s);
        // Rows of one sector add up: 3 and 2 in sector 1 and 4 in sector 2 give 5, 4 and a total
        // of 9. The total takes in each row, even of a sector the list below leaves out.
        for (q->First(); !q->Eof(); q->Next()) {
            porSetor[setor->AsInteger()] += qde->AsFloat();
            total += qde->AsFloat();
        }
    }
    // The branch's total comes first, and is zero for a kind that keeps no stock.
    cpItem(lvEstoque, nomeDaUnidade_, total, UNE);
    if (!setores_->Active()) return;
    TField *codigo = setores_->FieldByName(u"Código"_s);
    TField *descricao = setores_->FieldByName(u"Descrição"_s);
    TField *unidadeDoSetor = setores_->FieldByName(u"Unidade"_s);
    for (setores_->First(); !setores_->Eof(); setores_->Next()) {
        // A sector with no branch, null or 0, is listed in whichever branch is local; one of
        // another branch is skipped. A sector without rows in the view shows zero.
        const int deles = unidadeDoSetor->IsNull() ? 0 : unidadeDoSetor->AsInteger();
        if (deles != 0 && deles != unidade) continue;
        cpItem(lvEstoque, descricao->AsString(), porSetor.value(codigo->AsInteger()), UNE);
    }
}

// The query is kept on screen; only the product is cleared for the next one.
void T_fmDLConsultaProdutos::tbParametrosAfterPost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosAfterPost(DataSet);
    // Clearing needs the table in edit mode, which the post may have ended. The product is cleared
    // before the focus moves, because ControlEnter offers its asterisk only on an empty field.
    if (!tbParametros->isEditing()) tbParametros->Edit();
    tbParametros->FieldByName(u"Produto"_s)->Clear();
    Engine.FocusFirst();
}
