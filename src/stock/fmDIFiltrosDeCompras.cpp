/*
 * Builds a filter dialog whose choices live partly in the fields of tbListagem and partly in plain
 * widgets. The constructor defines the fields, the lookup queries and the layout, FormShow opens
 * the queries, and a new record is filled by novosParametros from the stored form settings.
 * habilita then decides which filters apply, both on showing and after each product entry. When
 * the record is posted, tbListagemBeforePost writes the settings back under the same keys that
 * novosParametros reads, so the two have to change together.
 */
#include "stock/fmDIFiltrosDeCompras.h"
#include "stock/RelatoriosDeEstoque.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

T_fmDIFiltrosDeCompras::T_fmDIFiltrosDeCompras(QWidget *parent, const QString &Nome, const QString &Titulo,
                                               const QString &SemGrupo, const QStringList &Ordens)
    : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(Nome);
    setWindowTitle(Titulo);
    // These three names come back in the loops that load and save, where "lc" plus the name is the
    // settings key; a field renamed here has to be renamed there too.
    for (const char *nome : {"Unidade", "Setor", "Categoria"}) {
        tbListagem->AddFieldDef(QString::fromLatin1(nome), TFieldType::Smallint);
        tbListagem->AddField(QString::fromLatin1(nome), TFieldType::Smallint, fkData);
    }
    tbListagem->AddFieldDef(u"Fornecedor"_s, TFieldType::Integer);
    tbListagem->AddField(u"Fornecedor"_s, TFieldType::Integer, fkData);
    tbListagem->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    TField *produto = tbListagem->AddField(u"Produto"_s, TFieldType::Integer, fkData);
    tbListagem->AddFieldDef(u"Produto_Descrição"_s, TFieldType::String, 40);
    TField *descricao = tbListagem->AddField(u"Produto_Descrição"_s, TFieldType::String, fkData, 40);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    QWidget *p = pnCampos;
    const RelatoriosDeEstoque::TPeriodo periodo = RelatoriosDeEstoque::CriaPeriodo(p);
    dpDataInicial = periodo.DataInicial, dpDataFinal = periodo.DataFinal;
    dpHoraInicial = periodo.HoraInicial, dpHoraFinal = periodo.HoraFinal;
    // The four lists are only described here. FormShow opens them, so building the dialog does not
    // yet read their rows.
    qeUnidades_ = Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    qeSetores_ = Lista(this, "qeSetores",
                       u"SELECT Código, Descrição FROM Setores ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    qeCategorias_ = Lista(this, "qeCategorias",
                          u"SELECT Código, Descrição FROM Categorias ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    // Keeps suppliers that have at least one product, either through Produtos_Fornecedores or as
    // the supplier on the product itself. EXISTS yields each supplier once however many products
    // it has, where a join would repeat it.
    qeFornecedores_ = Lista(this, "qeFornecedores",
                            u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos_Fornecedores "
                            "PF WHERE PF.Fornecedor = F.Código) OR EXISTS (SELECT 1 FROM Produtos P WHERE P.Fornecedor = "
                            "F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));
    lcUnidade = Consulta(p, "lcUnidade", dsDados, u"Unidade"_s, qeUnidades_, u"Nome"_s, u"(Todas)"_s);
    lcSetor = Consulta(p, "lcSetor", dsDados, u"Setor"_s, qeSetores_, u"Descrição"_s, u"(Todos)"_s);
    lcCategoria = Consulta(p, "lcCategoria", dsDados, u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todas)"_s);
    lcFornecedor = Consulta(p, "lcFornecedor", dsDados, u"Fornecedor"_s, qeFornecedores_, u"Nome"_s, u"(Todos)"_s);
    edProduto = Ligado<TDBEdit>(p, "edProduto", dsDados, u"Produto"_s);
    edProduto_Descricao = Ligado<TDBEdit>(p, "edProduto_Descricao", dsDados, u"Produto_Descrição"_s);
    edProduto_Descricao->setEnabled(false);
    // Handles the text typed as product. Blank text empties code and description together, so no
    // stale description stays beside an empty code; other text is trimmed and handed to
    // ProdutoSetText along with the description field. habilita follows because category and
    // supplier depend on whether a product is set.
    produto->OnSetText = [this, descricao](TField *f, const QString &texto) {
        if (texto.trimmed().isEmpty()) {
            f->Clear();
            descricao->Clear();
        } else {
            FuncoesBusca::ProdutoSetText(f, texto.trimmed(), descricao, edProduto_Descricao);
        }
        habilita();
    };
    chConsignado = new QCheckBox(u"Consignado"_s, p);
    chConsignado->setObjectName(u"chConsignado"_s);
    chConsignado->setTristate(true);
    cbAgrupar = new QComboBox(p);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    const QStringList grupos{SemGrupo, u"Unidade"_s, u"Setor"_s, u"Categoria"_s, u"Fornecedor"_s};
    // The item data equals the position: 0 for SemGrupo, 1 Unidade, 2 Setor, 3 Categoria, 4
    // Fornecedor. That number is what gets stored, so a new entry belongs at the end, or stored
    // choices change meaning.
    for (int i = 0; i < grupos.size(); ++i) cbAgrupar->addItem(grupos[i], i);
    cbOrdenar = new QComboBox(p);
    cbOrdenar->setObjectName(u"cbOrdenar"_s);
    for (int i = 0; i < Ordens.size(); ++i) cbOrdenar->addItem(Ordens[i], i + 1);

    auto *formulario = new QFormLayout;
    auto *de = new QHBoxLayout;
    de->addWidget(dpDataInicial);
    de->addWidget(dpHoraInicial);
    auto *ate = new QHBoxLayout;
    ate->addWidget(dpDataFinal);
    ate->addWidget(dpHoraFinal);
    formulario->addRow(FuncoesForm::Rotulo(u"&Emitidos de:"_s, dpDataInicial), de);
    formulario->addRow(FuncoesForm::Rotulo(u"até:"_s, dpDataFinal), ate);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    auto *linhaDoProduto = new QHBoxLayout;
    linhaDoProduto->addWidget(edProduto);
    linhaDoProduto->addWidget(edProduto_Descricao, 1);
    edProduto->setMaximumWidth(90);
    formulario->addRow(FuncoesForm::Rotulo(u"P&roduto:"_s, edProduto), linhaDoProduto);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(QString(), chConsignado);
    formulario->addRow(u"&Agrupamento:"_s, cbAgrupar);
    formulario->addRow(u"&Ordenar por:"_s, cbOrdenar);
    // A widget holds one layout at a time, so the panel's present one has to go before the
    // QVBoxLayout can install itself; otherwise Qt keeps the old one.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDIFiltrosDeCompras::FormCreate()
{
    // Set after the base method has run, so that this value is the one left standing.
    T_fmDI::FormCreate();
    CloseAfterOK = false;
}

void T_fmDIFiltrosDeCompras::FormShow()
{
    // Done on the first show only, and ahead of the base FormShow, so the lists have their rows by
    // the time the form is shown. Later shows do not reopen them here.
    if (!abertas_) {
        abertas_ = true;
        for (TQuery *q : {qeUnidades_, qeSetores_, qeCategorias_, qeFornecedores_}) q->Open();
        FuncoesGerais::NumeroDeUnidades(true);
        FuncoesGerais::NumeroDeSetores(true);
    }
    T_fmDI::FormShow();
    habilita();
}

void T_fmDIFiltrosDeCompras::habilita()
{
    // Without an active dataset there are no field values to test or clear.
    if (!tbListagem->Active()) return;
    // Enables or disables one filter, and empties its field when disabling, so a locked list
    // cannot keep a value that still narrows the report. Edit is called only if there is something
    // to clear. Unlocking does not bring the old value back: a category lost by choosing a product
    // stays empty after the product is erased.
    const auto liga = [this](QWidget *w, const char *campo, bool ligado) {
        w->setEnabled(ligado);
        if (!ligado && !tbListagem->FieldByName(QString::fromLatin1(campo))->IsNull()) {
            tbListagem->Edit();
            tbListagem->FieldByName(QString::fromLatin1(campo))->Clear();
        }
    };
    // With a single branch the test is 1 > 1, so the list is locked, and a branch that
    // novosParametros loaded from the settings is cleared again.
    liga(lcUnidade, "Unidade", FuncoesGerais::NumeroDeUnidades() > 1);
    liga(lcSetor, "Setor", FuncoesGerais::NumeroDeSetores() > 1);
    const bool semProduto = tbListagem->FieldByName(u"Produto"_s)->IsNull();
    liga(lcCategoria, "Categoria", semProduto);
    liga(lcFornecedor, "Fornecedor", semProduto);
}

void T_fmDIFiltrosDeCompras::novosParametros()
{
    const QDate hoje = QDate::currentDate();
    // A missing or malformed setting parses to an invalid QDate, which selects the default. The
    // time reader below works the same way, with milliseconds in its format so that the end time
    // survives being stored and read.
    const auto data = [this](const QString &nome, QDate padrao) {
        const QDate d = QDate::fromString(ReadFormConfig(nome, QString()), Qt::ISODate);
        return d.isValid() ? d : padrao;
    };
    // The default period is the whole current month: on 10 February 2024 it runs from the 1st to
    // the 29th.
    dpDataInicial->setDate(data(u"dpDataInicial"_s, QDate(hoje.year(), hoje.month(), 1)));
    dpDataFinal->setDate(data(u"dpDataFinal"_s, QDate(hoje.year(), hoje.month(), hoje.daysInMonth())));
    const auto hora = [this](const QString &nome, QTime padrao) {
        const QTime t = QTime::fromString(ReadFormConfig(nome, QString()), Qt::ISODateWithMs);
        return t.isValid() ? t : padrao;
    };
    dpHoraInicial->setTime(hora(u"dpHoraInicial"_s, QTime(0, 0)));
    dpHoraFinal->setTime(hora(u"dpHoraFinal"_s, QTime(23, 59, 59, 997)));
    for (const char *campo : {"Unidade", "Setor", "Categoria"}) {
        const int valor = ReadFormConfig(u"lc"_s + QString::fromLatin1(campo), 0);
        // Zero or less counts as nothing chosen and leaves the field null.
        if (valor > 0) tbListagem->FieldByName(QString::fromLatin1(campo))->SetAsInteger(valor);
    }
    if (const QString fornecedor = ReadFormConfig(u"lcFornecedor"_s, QString()); !fornecedor.isEmpty())
        tbListagem->FieldByName(u"Fornecedor"_s)->SetAsString(fornecedor);
    // Starts in the middle state at each new record, whatever was chosen before.
    chConsignado->setCheckState(Qt::PartiallyChecked);
    const int agrupar = cbAgrupar->findData(ReadFormConfig(u"cbAgrupar"_s, 0));
    // findData gives -1 for a value no longer offered. The grouping then falls back to its first
    // entry, and the order below to index 1, whose data is 2, the same as its default.
    cbAgrupar->setCurrentIndex(std::max(0, agrupar));
    const int ordenar = cbOrdenar->findData(ReadFormConfig(u"cbOrdenar"_s, 2));
    cbOrdenar->setCurrentIndex(ordenar < 0 ? 1 : ordenar);
}

// Stores the filters when the record is posted. The product is not among the settings written
// here, so novosParametros has none to restore.
void T_fmDIFiltrosDeCompras::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    WriteFormConfig(u"dpDataInicial"_s, dpDataInicial->date().toString(Qt::ISODate));
    WriteFormConfig(u"dpDataFinal"_s, dpDataFinal->date().toString(Qt::ISODate));
    WriteFormConfig(u"dpHoraInicial"_s, dpHoraInicial->time().toString(Qt::ISODateWithMs));
    WriteFormConfig(u"dpHoraFinal"_s, dpHoraFinal->time().toString(Qt::ISODateWithMs));
    for (const char *campo : {"Unidade", "Setor", "Categoria"})
        WriteFormConfig(u"lc"_s + QString::fromLatin1(campo), d->FieldByName(QString::fromLatin1(campo))->AsInteger());
    WriteFormConfig(u"lcFornecedor"_s, d->FieldByName(u"Fornecedor"_s)->AsString(), true);
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"cbOrdenar"_s, cbOrdenar->currentData().toInt());
}

