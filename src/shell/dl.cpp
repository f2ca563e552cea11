/*
 * Provides the common behaviour of OK/Cancel dialogs and the variant with a button bar along the
 * bottom. The button clicks go to virtual handlers: OK clears list values that are no longer
 * valid, marks the dialog confirmed and closes it if asked to. TOkCancelDialog only creates the
 * panels and buttons; T_dl arranges them and paints the background. FormCreate fixes the tab
 * order, so the fields must already be in pnCampos when it runs.
 */
#include "shell/dl.h"

#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

using namespace FuncoesForm;

namespace dl {

// Goes through every descendant widget, but touches only fields that hold a value and whose
// dataset is being edited.
void CheckLists(QWidget *Form)
{
    for (QWidget *w : Form->findChildren<QWidget *>()) {
        TField *field = FieldForControl(w);
        if (!field || field->IsNull() || !field->DataSet() || !field->DataSet()->isEditing()) continue;
        const QString text = field->AsString();
        bool kept = true;
        if (auto *combo = qobject_cast<TDBComboBox *>(w)) {
            // An editable combo accepts free text and is not checked. In a fixed one, an empty
            // text or one missing from the items counts as invalid: "B" is cleared when the items
            // are "A" and "C".
            if (!combo->isEditable()) kept = !text.isEmpty() && combo->findText(text, Qt::MatchExactly) >= 0;
        } else if (auto *lookup = qobject_cast<TDBLookupComboBox *>(w)) {
            TDataSet *list = lookup->ListSource() ? lookup->ListSource()->DataSet() : nullptr;
            // A closed or absent list cannot show whether the value exists, so the value is kept.
            // Otherwise the key is looked up by itself, and a null result means no row has it.
            if (list && list->Active())
                kept = !text.isEmpty() && !list->Lookup(lookup->KeyField(), field->Value(), lookup->KeyField()).isNull();
        }
        if (!kept) field->Clear();
    }
}

} // namespace dl

// =============================================================================================

TOkCancelDialog::TOkCancelDialog(QWidget *parent) : T_fm(parent)
{
    pnCampos = new QFrame(this);
    pnCampos->setObjectName(QStringLiteral("pnCampos"));
    pnConfirmacao = new QFrame(this);
    pnConfirmacao->setObjectName(QStringLiteral("pnConfirmacao"));
    pnBotoes = new QFrame(pnConfirmacao);
    pnBotoes->setObjectName(QStringLiteral("pnBotoes"));
    buOK = new QPushButton(QStringLiteral("OK"), pnBotoes);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setDefault(true);
    buCancelar = new QPushButton(QStringLiteral("Cancelar"), pnBotoes);
    buCancelar->setObjectName(QStringLiteral("buCancelar"));
    CancelButton = buCancelar;
    for (QPushButton *b : {buOK, buCancelar}) b->setMinimumSize(75, 25);
    SetBorderStyle(bsDialog);

    // The lambdas call the virtual handlers, so a descendant's override runs on a click.
    fm::Handle(buOK, &QPushButton::clicked, this, [this] { buOKClick(); });
    fm::Handle(buCancelar, &QPushButton::clicked, this, [this] { buCancelarClick(); });
}

void TOkCancelDialog::FormCreate()
{
    T_fm::FormCreate();
    QWidget *last = nullptr;
    // The focus chain is a ring, so the walk ends on coming back to the form. The last widget
    // found inside pnCampos is the one OK must follow; without fields the order is left alone.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (pnCampos->isAncestorOf(w)) last = w;
    if (last) {
        setTabOrder(last, buOK);
        setTabOrder(buOK, buCancelar);
    }
}

void TOkCancelDialog::FormShow()
{
    T_fm::FormShow();
    if (OkBtnDefault) SetTag(pnBotoes, 255);
}

void TOkCancelDialog::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F12 && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        // The key is consumed before OK runs, so the inherited handler below does not see F12, nor
        // is it still pending if a check throws.
        Key = 0;
        buOKClick();   // also while the button is disabled
    }
    T_fm::FormKeyDown(Key, Shift);
}

// Confirmed is set before done, so code that runs during the closing already sees it. With
// CloseAfterOK off the dialog is confirmed but stays open.
void TOkCancelDialog::buOKClick()
{
    dl::CheckLists(this);
    Confirmed = true;
    if (CloseAfterOK) done(Accepted);
}

// With the style bsNone or bsDialog the form ends with the Rejected result; with other styles it
// is closed like an ordinary window.
void TOkCancelDialog::buCancelarClick()
{
    if (BorderStyle() == bsNone || BorderStyle() == bsDialog)
        reject();
    else
        close();
}

// =============================================================================================

T_dl::T_dl(QWidget *parent) : TOkCancelDialog(parent)
{
    // White form and fields over the gradient; the button bar in the button shadow lightened.
    QPalette white = palette();
    // Child widgets inherit this white, which is why the button bar gets a palette of its own
    // below.
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    pnConfirmacao->setFixedHeight(34);
    pnConfirmacao->setAutoFillBackground(true);
    QPalette bar = pnConfirmacao->palette();
    bar.setColor(QPalette::Window, Light(QApplication::palette().color(QPalette::Dark), 70));
    pnConfirmacao->setPalette(bar);
    dlshSep = new QFrame(pnConfirmacao);
    dlshSep->setObjectName(QStringLiteral("dlshSep"));
    dlshSep->setFrameShape(QFrame::HLine);
    dlshSep->setFrameShadow(QFrame::Plain);
    // The designed width is the least the buttons get: a style or a font that wants wider
    // buttons widens the panel instead of cutting their captions.
    pnBotoes->setMinimumWidth(161);
    // The fixed horizontal policy and the stretch before the panel keep the buttons together at
    // the right edge.
    pnBotoes->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto *buttons = new QHBoxLayout(pnBotoes);
    buttons->setContentsMargins(0, 4, 6, 5);
    buttons->setSpacing(5);
    buttons->addWidget(buOK);
    buttons->addWidget(buCancelar);
    auto *barLayout = new QVBoxLayout(pnConfirmacao);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(dlshSep);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(pnBotoes);
    // The button row has to remain the last item of this layout: T_dg and T_di take the bar's last
    // item as the row to insert their own buttons into.
    barLayout->addLayout(row, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(pnCampos, 1);
    root->addWidget(pnConfirmacao);
}

void T_dl::FormShow()
{
    // The form can be shown more than once, but the gradient is created only the first time, so
    // GProcColor must be set before then.
    if (!gradientDone_) {
        gradientDone_ = true;
        CreateGradient2(this, GProcColor);
    }
    TOkCancelDialog::FormShow();
}
