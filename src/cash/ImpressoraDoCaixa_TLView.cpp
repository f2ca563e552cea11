/*
 * Shows a ready text in a read-only window, from which it can be printed on the cash printer or
 * saved to a file. View wraps the text, sets up the buttons and runs the window; FormShow then
 * fits the width to the printer and settles the default button. Printing and saving both take the
 * text from the editor, so they work on the wrapped lines. The save dialog and the clock are
 * replaceable functions.
 */
#include "cash/ImpressoraDoCaixa_TLView.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/FuncoesTexto.h"
#include "printing/ImpressoraDoCaixa.h"
#include "shell/fm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QTextCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <memory>

namespace ImpressoraDoCaixa_TLView {

std::function<QString(QWidget *, const QString &)> DialogoSalvar = [](QWidget *parent, const QString &proposta) {
    QFileDialog dialogo(parent);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setDefaultSuffix(QStringLiteral("txt"));
    dialogo.setNameFilter(QStringLiteral("Arquivos texto (*.txt)"));
    // The proposal is a full path: its folder opens the dialog and its last part fills the name.
    dialogo.setDirectory(QFileInfo(proposta).absolutePath());
    dialogo.selectFile(QFileInfo(proposta).fileName());
    // the platform dialog asks before overwriting
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return QString();
    return dialogo.selectedFiles().first();
};

std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

bool View(const QString &Titulo, const QString &Texto, bool MostrarOK, const QString &TextoDoOK)
{
    // The active window becomes the parent, so the viewer stays above it.
    auto viewer = std::make_unique<T_ImpressoraDoCaixa_TLView>(QApplication::activeWindow());
    viewer->setWindowTitle(Titulo);
    QString texto = Funcoes::MyWrapText(Texto, LarguraMaxima);
    viewer->reView->setPlainText(texto);
    // The constructor hides OK; its visibility set here is also what FormShow reads to choose the
    // default button.
    viewer->buOK->setVisible(MostrarOK);
    if (MostrarOK) {
        viewer->buImprimir->setDefault(false);
        viewer->buOK->setDefault(true);
        if (!TextoDoOK.isEmpty()) viewer->buOK->setText(TextoDoOK);
    }
    return viewer->exec() == QDialog::Accepted;
}

} // namespace ImpressoraDoCaixa_TLView

T_ImpressoraDoCaixa_TLView::T_ImpressoraDoCaixa_TLView(QWidget *parent) : T_dl(parent)
{
    setWindowTitle(QStringLiteral("View"));
    reView = new QPlainTextEdit(pnCampos);
    reView->setObjectName(QStringLiteral("reView"));
    reView->setReadOnly(true);
    reView->setLineWrapMode(QPlainTextEdit::NoWrap);
    reView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fonte(QStringLiteral("DejaVu Sans Mono"));
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    fonte.setPixelSize(13);
    reView->setFont(fonte);
    // The old layout must be deleted first, since Qt does not replace an existing one.
    delete pnCampos->layout();
    auto *campos = new QVBoxLayout(pnCampos);
    campos->setContentsMargins(0, 0, 0, 0);
    campos->addWidget(reView);

    buOK->hide();
    buCancelar->setText(QStringLiteral("Fechar"));
    buImprimir = new QPushButton(QStringLiteral("Imprimir"), pnBotoes);
    buImprimir->setObjectName(QStringLiteral("buImprimir"));
    buSalvar = new QPushButton(QStringLiteral("Salvar..."), pnBotoes);
    buSalvar->setObjectName(QStringLiteral("buSalvar"));
    // Both go in at position 0, so Imprimir, inserted last, ends up left of Salvar, ahead of the
    // inherited buttons. With another kind of layout they are not inserted.
    if (auto *botoes = qobject_cast<QBoxLayout *>(pnBotoes->layout())) {
        botoes->insertWidget(0, buSalvar);
        botoes->insertWidget(0, buImprimir);
    }
    pnBotoes->setMinimumWidth(330);
    buImprimir->setDefault(true);
    OkBtnDefault = false;
    fm::Handle(buImprimir, &QPushButton::clicked, this, [this] { buImprimirClick(); });
    fm::Handle(buSalvar, &QPushButton::clicked, this, [this] { buSalvarClick(); });
}

void T_ImpressoraDoCaixa_TLView::FormShow()
{
    T_dl::FormShow();
    // "Imprimir" is the default button unless OK was asked for
    if (buOK->isHidden()) {
        // Done after the base class's FormShow, so that this choice of default button is the one
        // that stays.
        buOK->setDefault(false);
        buImprimir->setDefault(true);
    }
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // without a cash printer the viewer is as wide as an 80-column report
    const int colunas = caixa ? caixa->Colunas() : 80;
    // About 8.3 pixels per character plus 25 for the frame and scroll bar: 80 columns give 664 +
    // 25 = 689 pixels. The height is left alone.
    resize(int(std::lround(colunas * 8.3)) + 25, height());
    reView->moveCursor(QTextCursor::Start);
    reView->setFocus(Qt::OtherFocusReason);
}

QString T_ImpressoraDoCaixa_TLView::NomeProposto() const
{
    // Without a cash printer the account is 0, so the name starts with PSC000; account 7 gives
    // PSC007.
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const int conta = caixa ? caixa->ContaCorrente() : 0;
    return QStringLiteral("PSC") + Funcoes::IntToStrZero(3, true, conta) +
           ImpressoraDoCaixa_TLView::Agora().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt");
}

void T_ImpressoraDoCaixa_TLView::buSalvarClick()
{
    const QString pasta = Funcoes::InfoSessao().PastaDeTrabalho;
    // The working folder is proposed, or the current directory when the session has none.
    const QString proposta = QDir(pasta.isEmpty() ? QDir::currentPath() : pasta).filePath(NomeProposto());
    const QString escolhido = ImpressoraDoCaixa_TLView::DialogoSalvar(this, proposta);
    if (escolhido.isEmpty()) return;
    QFile arquivo(escolhido);
    // An existing file is emptied on opening; the save dialog has already asked about it.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + escolhido + QStringLiteral("."));
    arquivo.write(reView->toPlainText().replace(u'\n', QStringLiteral("\r\n")).toUtf8());
}

void T_ImpressoraDoCaixa_TLView::buImprimirClick()
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    if (!caixa) return;
    // The window's caption, in capitals, becomes the title of the printed document.
    caixa->ImprimeDocumento(windowTitle().toUpper(), reView->toPlainText(), 0, true, 0);
}
