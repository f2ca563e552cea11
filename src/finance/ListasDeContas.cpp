/*
 * Builds combo boxes bound to a data field whose rows come from the sales data module. AoLado and
 * Sozinha both go through nova, which sets the binding, the list source and the row icons; AoLado
 * then adds the event filter that ties the list to its edit. History lists are drawn by a handler
 * on the model's rowsInserted signal, which reads the list's current source and its tree property
 * each time it runs. TrocaHistoricos relies on that: it changes the property first and the source
 * after.
 */
#include "finance/ListasDeContas.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QEvent>
#include <QtGui/QIcon>

namespace {

// Keeps a list in step with the edit it stands beside.
class TSegueEdit : public QObject {
public:
    // The list is the filter's parent, so the filter dies with it and Qt drops it from the edit.
    // The enabled state is copied once here because no event announces the state the edit already
    // has.
    TSegueEdit(QWidget *edit, QWidget *lista) : QObject(lista), lista_(lista)
    {
        edit->installEventFilter(this);
        lista->setEnabled(edit->isEnabled());
    }
    // ShowToParent and HideToParent report the edit's own show and hide, not those of its window,
    // so closing the window does not mark the list as hidden. Returning false lets the edit still
    // handle every event.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *edit = static_cast<QWidget *>(o);
        switch (e->type()) {
        case QEvent::EnabledChange: lista_->setEnabled(edit->isEnabled()); break;
        case QEvent::ShowToParent: lista_->setVisible(true); break;
        case QEvent::HideToParent: lista_->setVisible(false); break;
        default: break;
        }
        return false;
    }

private:
    QWidget *lista_;
};

// The history rows: the icon of each by its nature and kind; in the tree the description
// indented by its level, in the flat list the description followed by its place in the chart.
const char *const ctEmArvore = "emArvore";

void desenhaHistoricos(TDBLookupComboBox *lc)
{
    QObject::connect(lc->model(), &QAbstractItemModel::rowsInserted, lc, [lc](const QModelIndex &, int a, int b) {
        // The source is asked for on each call instead of being captured, so the same handler
        // serves the list after TrocaHistoricos gives it another one.
        TDataSet *d = lc->ListSource() ? lc->ListSource()->DataSet() : nullptr;
        if (!d || !d->Active()) return;
        const bool arvore = lc->property(ctEmArvore).toBool();
        const TField *nivel = d->FindField(u8("Nível")), *natureza = d->FindField(QStringLiteral("Natureza")),
                     *analitico = d->FindField(u8("Analítico")), *caminho = d->FindField(QStringLiteral("Caminho"));
        // Item i of the list is taken to be record i of the dataset; the RecordCount bound keeps
        // the loop off items that have no record.
        for (int i = a; i <= b && i < d->RecordCount(); ++i) {
            const QString codigo = nivel ? d->RowValue(i, nivel).toString() : QString();
            const QVariant n = natureza ? d->RowValue(i, natureza) : QVariant();
            const bool folha = analitico && d->RowValue(i, analitico).toInt() != 0;
            lc->setItemIcon(i, QIcon(dmVendas::IconeDefault(dmVendas::IconeDoHistorico(n.isNull() ? 0 : n.toInt(), codigo, folha))));
            QString texto = lc->itemText(i);
            // Four spaces a level: a level of 2 indents by eight, and a negative level counts as
            // 0.
            if (arvore) texto = QString(4 * std::max(0, FuncoesGerais::NivelDaConta(codigo)), u' ') + texto;
            else if (caminho) texto += QStringLiteral("    ") + d->RowValue(i, caminho).toString();
            // A change of text or icon raises dataChanged, not rowsInserted, so the handler does
            // not set itself off again.
            lc->setItemText(i, texto);
        }
    });
    // Refreshing comes after the connection, so that the rows it inserts pass through the handler.
    lc->RefreshList();
}

TDBLookupComboBox *nova(QWidget *pai, TDataSource *dados, const QString &nome, const QString &campo,
                        ListasDeContas::TLista lista, const QString &vazio)
{
    using namespace ListasDeContas;
    auto *lc = new TDBLookupComboBox(pai);
    lc->setObjectName(nome);
    lc->SetDataSource(dados);
    lc->SetDataField(campo);
    TDataSource *fonte = Fonte(lista);
    // Branches and agreements are shown by their Nome field, the other kinds by Descrição.
    const bool porNome = lista == lsUnidades || lista == lsConvenios;
    lc->SetListSource(fonte);
    lc->SetKeyField(QStringLiteral("Código"));
    lc->SetListField(porNome ? QStringLiteral("Nome") : u8("Descrição"));
    if (!vazio.isEmpty()) lc->setPlaceholderText(vazio);
    // The width follows the minimum length of 12 characters plus an icon, so a long description
    // does not stretch the dialog.
    lc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lc->setMinimumContentsLength(12);
    // Without the data module the list is still returned, bound to its field but with no rows to
    // decorate, so callers need no null test.
    if (!fonte) return lc;
    switch (lista) {
    case lsHistoricos:
    case lsHistoricosAnaliticos:
        // The property must be set before the handler is connected, since the refresh made there
        // already reads it.
        lc->setProperty(ctEmArvore, lista == lsHistoricos);
        desenhaHistoricos(lc);
        break;
    case lsUnidades: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icUnidade); break;
    case lsCentrosDeResultado: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icCentroDeResultado); break;
    case lsFormasDePagamento: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icFormaDePagamento); break;
    case lsContasCorrentes: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icContaCorrente); break;
    case lsBancos: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icBanco); break;
    case lsSituacoes: break;
    case lsGrupos: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icGrupo); break;
    case lsTiposDeCliente: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icTipoDeCliente); break;
    case lsAgentesCobradores: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icAgenteCobrador); break;
    case lsConvenios: fmDBSimples::IconesDaLista(lc, fonte, dmVendas::icConvenio); break;
    }
    return lc;
}

} // namespace

namespace ListasDeContas {

TDataSource *Fonte(TLista Lista)
{
    T_dmVendas *dm = T_dmVendas::dmVendas();
    if (!dm) return nullptr;
    switch (Lista) {
    case lsUnidades: return dm->dsUnidades;
    case lsHistoricosAnaliticos: return dm->dsHistoricosAnaliticos;
    case lsHistoricos: return dm->dsHistoricos;
    case lsCentrosDeResultado: return dm->dsCentrosDeResultado;
    case lsFormasDePagamento: return dm->dsFormasDePagamento;
    case lsContasCorrentes: return dm->dsContasCorrentes;
    case lsBancos: return dm->dsBancos;
    case lsSituacoes: return dm->dsSituacoes;
    case lsGrupos: return dm->dsGrupos;
    case lsTiposDeCliente: return dm->dsTiposDeCliente;
    case lsAgentesCobradores: return dm->dsAgentesCobradores;
    case lsConvenios: return dm->dsConvenios;
    }
    return nullptr;
}

TDBLookupComboBox *AoLado(TDBEdit *Edit, TLista Lista, const QString &Vazio)
{
    // Dropping two characters turns "edBanco" into "lcBanco". The edit's source and field are read
    // just once, here, so they must be set before this call.
    TDBLookupComboBox *lc = nova(Edit->parentWidget(), Edit->DataSource(), QStringLiteral("lc") + Edit->objectName().mid(2),
                                 Edit->DataField(), Lista, Vazio);
    lc->setFocusPolicy(Qt::ClickFocus);
    // The pointer is not kept because the list owns the filter.
    new TSegueEdit(Edit, lc);
    return lc;
}

TDBLookupComboBox *Sozinha(QWidget *Pai, TDataSource *Dados, const QString &Nome, const QString &Campo, TLista Lista,
                           const QString &Vazio)
{
    return nova(Pai, Dados, Nome, Campo, Lista, Vazio);
}

void TrocaHistoricos(TDBLookupComboBox *Lista, bool Arvore)
{
    TDataSource *fonte = Fonte(Arvore ? lsHistoricos : lsHistoricosAnaliticos);
    // Nothing is done when the list already has both the wanted source and the wanted shape, which
    // spares a needless refill.
    if (!fonte || (Lista->ListSource() == fonte && Lista->property(ctEmArvore).toBool() == Arvore)) return;
    // the list shown when the window opened is open already; the other one opens now
    if (Lista->isVisible() && fonte->DataSet() && !fonte->DataSet()->Active()) DataBase::AbreDataSet(fonte->DataSet());
    // The shape goes first: rows brought in by the new source are drawn by the handler, which
    // would otherwise still use the old shape.
    Lista->setProperty(ctEmArvore, Arvore);
    Lista->SetListSource(fonte);
}

} // namespace ListasDeContas
