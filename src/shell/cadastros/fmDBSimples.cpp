#include "shell/cadastros/fmDBSimples.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

// The register's table: what must hold together with the row (one favourite per table) is
// written after the row's own statement, in the same transaction, so a refused row never
// leaves its companions half done.
class TTabelaSimples : public TTable {
public:
    using TTable::TTable;
    std::function<void(TDataSet *)> NaGravacao;

protected:
    void InternalPost(QVector<QVariant> &values, const QVector<QVariant> *original) override
    {
        if (!NaGravacao) {
            TTable::InternalPost(values, original);
            return;
        }
        DataBase::TTransacao transacao;
        TTable::InternalPost(values, original);
        NaGravacao(this);
        transacao.Commit();
    }
};

} // namespace

namespace fmDBSimples {

TDataSource *ListaFixa(QObject *dono, const QList<std::pair<QVariant, QString>> &itens, TFieldType tipo)
{
    auto *tabela = new TMemTable(dono);
    tabela->AddFieldDef(QStringLiteral("Código"), tipo);
    tabela->AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 60);
    tabela->CreateDataSet();
    for (const auto &[valor, texto] : itens) {
        tabela->Append();
        tabela->Fields().at(0)->SetValue(valor);
        tabela->Fields().at(1)->SetAsString(texto);
        tabela->Post();
    }
    tabela->First();
    auto *fonte = new TDataSource(dono);
    fonte->SetDataSet(tabela);
    fonte->Tag |= 1;
    return fonte;
}

TDataSource *ListaFixa(QObject *dono, std::span<const Funcoes::TInfoDesc> itens)
{
    QList<std::pair<QVariant, QString>> lista;
    for (const Funcoes::TInfoDesc &item : itens) lista.append({item.Código, item.Descrição});
    return ListaFixa(dono, lista);
}

void LigaLista(TDBLookupComboBox *combo, TDataSource *dados, const QString &campo, TDataSource *lista,
               const QString &chave, const QString &mostra)
{
    combo->SetDataSource(dados);
    combo->SetDataField(campo);
    if (!lista) return;
    combo->SetListSource(lista);
    combo->SetKeyField(chave);
    combo->SetListField(mostra);
}

void IconesDaLista(TDBLookupComboBox *combo, TDataSource *lista, int icone)
{
    if (!lista) return;
    QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, combo,
                     [combo, lista, icone](const QModelIndex &, int first, int last) {
                         T_dmVendas *dm = T_dmVendas::dmVendas();
                         if (!dm) return;
                         int margem = 0;
                         const QPixmap imagem = dm->GetImage(dmVendas::TIconeDaLista(icone), lista->DataSet(), false, {}, margem);
                         for (int i = first; i <= last; ++i) combo->setItemIcon(i, QIcon(imagem));
                     });
    combo->RefreshList();
}

} // namespace fmDBSimples

T_fmDBSimples::T_fmDBSimples(QWidget *parent, const QString &tabela, const QString &titulo, int cache)
    : T_fmDB(parent, new TTabelaSimples), cache_(cache)
{
    // The favourite mark of the other rows is cleared only once this row is written, and
    // both go or neither: a refused post keeps the old favourite.
    static_cast<TTabelaSimples *>(tbDados)->NaGravacao = [this](TDataSet *DataSet) {
        if (Favoritos) FuncoesGerais::SetFavoritos(DataSet);
        GravaJunto(DataSet);
    };
    setWindowTitle(titulo);
    tbDados->SetTableName(tabela);
    Layout = new QFormLayout(sbCampos->widget());
    Layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    Layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Campo("DataDaInclusão", TFieldType::DateTime)->Visible = false;
    Campo("DataDeEdição", TFieldType::DateTime)->Visible = false;
}

T_fmDBSimples::~T_fmDBSimples()
{
    // the table outlives this part of the form while the base closes it
    static_cast<TTabelaSimples *>(tbDados)->NaGravacao = {};
}

TField *T_fmDBSimples::Campo(const QString &nome, TFieldType tipo, int tamanho)
{
    if (TField *f = tbDados->FindField(nome)) return f;
    return tbDados->AddField(nome, tipo, fkData, tamanho);
}

TField *T_fmDBSimples::Field(const char *nome) const { return tbDados->FieldByName(QString::fromUtf8(nome)); }

TField *T_fmDBSimples::ChaveDigitada()
{
    TField *codigo = Campo("Código", TFieldType::Smallint);
    codigo->Tag |= 8;
    codigo->Required = true;
    codigo->Alignment = Qt::AlignRight;
    codigo->DisplayWidth = 3;
    return codigo;
}

void T_fmDBSimples::addLinha(const QString &rotulo, QWidget *controle)
{
    auto *label = new QLabel(rotulo, sbCampos->widget());
    label->setObjectName(QStringLiteral("lb") + controle->objectName().mid(2));
    label->setBuddy(controle);
    Layout->addRow(label, controle);
}

TDBCheckBox *T_fmDBSimples::Caixa(const QString &texto, const char *objectName, const char *campo)
{
    auto *caixa = Linha(new TDBCheckBox, objectName);
    caixa->setText(texto);
    caixa->SetDataSource(dsDados);
    caixa->SetDataField(QString::fromUtf8(campo));
    return caixa;
}

TDBLookupComboBox *T_fmDBSimples::Lista(const QString &rotulo, const char *objectName, const char *campo,
                                        TDataSource *lista)
{
    auto *combo = Linha(rotulo, new TDBLookupComboBox, objectName);
    fmDBSimples::LigaLista(combo, dsDados, QString::fromUtf8(campo), lista);
    return combo;
}

QLabel *T_fmDBSimples::Rotulo(QWidget *controle) const
{
    return qobject_cast<QLabel *>(Layout->labelForField(controle));
}

bool T_fmDBSimples::Editando() const
{
    const TDataSetState s = tbDados->State();
    return (s == dsEdit || s == dsInsert) && !SearchMode();
}

void T_fmDBSimples::FormCreate()
{
    T_fmDB::FormCreate();
    // A zero typed into Status stays zero instead of emptying the field.
    if (TField *status = tbDados->FindField(QStringLiteral("Status"))) status->Tag = 1;
    FormReadOnly = !EditavelNaFilial && Funcoes::Local_Filial();
    tbFerramentas->setVisible(MostraFerramentas);
    // A register that shows its tool bar offers the rows in a spreadsheet there: the tool
    // bar is where an operator looks for it.
    buAnalizarComOExcel->setVisible(MostraFerramentas);
    bdIndice->setVisible(MostraFerramentas && MostraIndice);
    // The register page shows every field without scrolling, up to most of the screen: the
    // window is laid out around it (and opens at least that big).
    QSize campos = sbCampos->widget()->sizeHint();
    if (QScreen *screen = QGuiApplication::primaryScreen()) campos = campos.boundedTo(screen->availableGeometry().size() * 0.8);
    sbCampos->setMinimumSize(campos);
    // Where the screen is too small for them, the fields scroll instead of being crushed.
    sbCampos->widget()->setMinimumSize(sbCampos->widget()->sizeHint());
}

void T_fmDBSimples::FormShow()
{
    T_fmDB::FormShow();
    // Registers open centred on the screen (a child window is placed by its document area).
    if (isWindow())
        if (QScreen *screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

void T_fmDBSimples::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDB::tbDadosNewRecord(DataSet);
    if (TField *status = tbDados->FindField(QStringLiteral("Status"))) status->SetAsInteger(0);
}

void T_fmDBSimples::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDB::tbDadosBeforePost(DataSet);
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    if (DataSet->State() == dsInsert) DataSet->FieldByName(QStringLiteral("DataDaInclusão"))->SetValue(agora);
    DataSet->FieldByName(QStringLiteral("DataDeEdição"))->SetValue(agora);
}

void T_fmDBSimples::tbDadosAfterPost(TDataSet *DataSet)
{
    T_fmDB::tbDadosAfterPost(DataSet);
    if (cache_) FuncoesInfo::Reload(cache_, true);
}
