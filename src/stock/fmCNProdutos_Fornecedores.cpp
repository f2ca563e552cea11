/*
 * Edits one supplier line of a product on a query that belongs to the caller. The constructor
 * binds the edits to dsDados, and SetFormDataSet hooks the query's events and field settings
 * through ganchos_, which restores the old ones when the query changes or the dialog goes. The
 * supplier's name is bound to no field, so MostraNome looks it up whenever the code or the whole
 * record changes. tbNewRecord and tbBeforePost fill the fields that have no control here.
 */
#include "stock/fmCNProdutos_Fornecedores.h"

#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

T_fmCNProdutos_Fornecedores::T_fmCNProdutos_Fornecedores(QWidget *parent) : T_ds(parent)
{
    setObjectName(QStringLiteral("fmCNProdutos_Fornecedores"));
    setWindowTitle(u8("Fornecedores"));
    // The register opens and reads its own line query: the dialog leaves it open behind it.
    dsDados->Tag |= 1;

    auto *form = new QFormLayout(pnCampos);
    const auto ligado = [&](TDBEdit *ed, const char *nome, const char *campo) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(u8(campo));
        return ed;
    };
    const auto rotulo = [&](const char *texto, QWidget *buddy) {
        auto *l = new QLabel(u8(texto), pnCampos);
        l->setBuddy(buddy);
        return l;
    };

    edFornecedor = ligado(new LinhasDoProduto::TDBEditCodigo(pnCampos), "edFornecedor", "Fornecedor");
    edFornecedor->setMaximumWidth(110);
    lbFornecedores_Nome = new QLabel(pnCampos);
    lbFornecedores_Nome->setObjectName(QStringLiteral("lbFornecedores_Nome"));
    lbFornecedores_Nome->setMinimumWidth(200);
    auto *linha = new QHBoxLayout;
    linha->addWidget(edFornecedor);
    linha->addWidget(lbFornecedores_Nome, 1);
    form->addRow(rotulo("&Fornecedor:", edFornecedor), linha);

    edPreco = ligado(new TDBNumericEdit(pnCampos), "edPreco", "Preço");
    edPreco->setMaximumWidth(110);
    form->addRow(rotulo("Preço:", edPreco), edPreco);
    edCodigoDeBarras = ligado(new TDBEdit(pnCampos), "edCodigoDeBarras", "CódigoDeBarras");
    form->addRow(rotulo("Código de &Barras:", edCodigoDeBarras), edCodigoDeBarras);
    edReferencia = ligado(new TDBEdit(pnCampos), "edReferencia", "Referência");
    edReferencia->SetEditMask(QStringLiteral(">"));
    form->addRow(rotulo("&Referência:", edReferencia), edReferencia);

    // A null field means the whole record changed, so the name is looked up again then too.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f || f->FieldName().compare(u8("Fornecedor"), Qt::CaseInsensitive) == 0) MostraNome();
    });
}

// The query outlives the dialog, and handlers that capture it must be gone before it is.
T_fmCNProdutos_Fornecedores::~T_fmCNProdutos_Fornecedores() { ganchos_.Restaura(); }

// A 13-digit 7891234567895 becomes 7-891234-567895, and a 14-digit 17891234567892 becomes
// 17-891234-567892.
QString T_fmCNProdutos_Fornecedores::CodigoDeBarrasTexto(const QVariant &Codigo)
{
    if (Funcoes::VarIsNullOrEmpty(Codigo)) return {};
    // The code is held as a number and has no leading zeros, so it is padded: 12345678 becomes
    // 0000012345678 and shows as 0-000012-345678. The padding also keeps the first group at one
    // digit or more.
    const QString digitos = QString::number(Codigo.toLongLong()).rightJustified(13, u'0');
    const qsizetype primeiro = digitos.size() - 12;
    return digitos.left(primeiro) + u'-' + digitos.mid(primeiro, 6) + u'-' + digitos.right(6);
}

void T_fmCNProdutos_Fornecedores::SetFormDataSet(TDataSet *dataSet)
{
    // Restoring comes before the switch, while the old query is still the one hooked; with a null
    // dataSet nothing is hooked afterwards.
    ganchos_.Restaura();
    T_ds::SetFormDataSet(dataSet);
    if (!dataSet) return;
    TDataSet *d = dataSet;
    LinhasDoProduto::LigaAConsulta(ganchos_, d, [this](TDataSet *s) { tbNewRecord(s); }, [this](TDataSet *s) { tbBeforePost(s); });

    TField *fornecedor = d->FieldByName(u8("Fornecedor"));
    // The typed text goes to the supplier search, hence the field accepts any character; the
    // search's resultado is not used here.
    ganchos_.Troca<TFieldSetTextEvent>(fornecedor, fornecedor->OnSetText, [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::FornecedorSetText(edFornecedor, f, texto, QString(), resultado);
    });
    ganchos_.Troca(fornecedor, fornecedor->ValidChars, LinhasDoProduto::QualquerCaractere());
    for (const char *nome : {"Produto", "Fornecedor"}) {
        TField *f = d->FieldByName(u8(nome));
        ganchos_.Troca(f, f->Required, true);
    }
    ganchos_.Troca(fornecedor, fornecedor->DisplayLabel, u8("Fornecedor"));
    TField *preco = d->FieldByName(u8("Preço"));
    // Two decimals at least and a third only when there is one: 2.5 shows two, 2.505 shows three.
    ganchos_.Troca(preco, preco->DisplayFormat, u8(",0.00#"));
    // Typed as plain digits, shown in groups.
    TField *barras = d->FieldByName(u8("CódigoDeBarras"));
    // The text for editing carries no hyphens, so it can be read back as a number, and a null code
    // gives an empty text rather than a figure.
    ganchos_.Troca<TFieldGetTextEvent>(barras, barras->OnGetText, [](TField *f, QString &texto, bool exibicao) {
        texto = exibicao ? CodigoDeBarrasTexto(f->Value()) : (f->IsNull() ? QString() : QString::number(f->AsLargeInt()));
    });
}

void T_fmCNProdutos_Fornecedores::FormShow()
{
    T_ds::FormShow();
    // The record may already be loaded when the dialog opens, with no change notice to come, so
    // the name is fetched here as well.
    MostraNome();
    // The operator starts on the first field the mode lets him change.
    Engine.FocusFirst();
}

void T_fmCNProdutos_Fornecedores::tbNewRecord(TDataSet *DataSet)
{
    TField *produto = DataSet->FieldByName(u8("Produto"));
    // A product already on the new line is kept; only a null one is taken from the query.
    if (produto->IsNull()) produto->SetValue(LinhasDoProduto::ProdutoDaConsulta(DataSet));
    DataSet->FieldByName(u8("Status"))->SetAsInteger(0);
}

void T_fmCNProdutos_Fornecedores::tbBeforePost(TDataSet *DataSet)
{
    // Stamped on every save, so the date follows later edits and not just the creation of the
    // line.
    DataSet->FieldByName(u8("DataDeEdição"))->SetValue(QVariant::fromValue(TDateTime::now()));
}

void T_fmCNProdutos_Fornecedores::MostraNome()
{
    TDataSet *d = FormDataSet();
    const TField *f = d && d->Active() ? d->FindField(u8("Fornecedor")) : nullptr;
    // With no open query or no supplier the label is emptied, so the previous line's name does not
    // linger.
    if (!f || f->IsNull()) {
        lbFornecedores_Nome->clear();
        return;
    }
    FuncoesInfo::TInfoFavorecido info;
    FuncoesInfo::GetInfoFornecedor(f->AsInteger(), info);
    lbFornecedores_Nome->setText(info.Nome);
}
