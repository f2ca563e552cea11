/*
 * Shows the picture held in a database field and changes it from the clipboard or a file. The
 * field is the single store: the picture is decoded from it whenever it is needed, and changes go
 * straight into it. Operations that write first pass through one check that there is a row and
 * that it can be edited, and the data link's change notice redraws the box.
 */
#include "customers/dbFoto.h"

#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "shell/fm.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>

using namespace Qt::StringLiterals;

TDBFoto::TDBFoto(const QString &Filtro, QWidget *parent) : QLabel(parent), TDataAwareControl(this), filtro_(Filtro)
{
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(96, 96);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::ClickFocus);

    pmFoto = new QMenu(this);
    pmFoto->setObjectName(u"pmFoto"_s);
    const auto acao = [this](const char *nome, const QString &texto, void (TDBFoto::*metodo)()) {
        QAction *a = pmFoto->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        fm::Handle(a, &QAction::triggered, this, [this, metodo] { (this->*metodo)(); });
        return a;
    };
    acRecortar = acao("acRecortar", u"&Recortar"_s, &TDBFoto::Recortar);
    acCopiar = acao("acCopiar", u"&Copiar"_s, &TDBFoto::Copiar);
    acColar = acao("acColar", u"C&olar"_s, &TDBFoto::Colar);
    acLimpar = acao("acLimpar", u"L&impar"_s, &TDBFoto::Limpar);
    pmFoto->addSeparator();
    acLerDoArquivo = acao("acLerDoArquivo", u"&Ler do arquivo..."_s, &TDBFoto::LerDoArquivo);

    link_->OnDataChange = [this] { mostra(); };
    // Nothing is pending in the control when the row is posted, since changes are written to the
    // field as they happen.
    link_->OnUpdateData = [] {};
}

// No field, a Null value and bytes that Qt cannot decode all give the same null image, so callers
// test isNull alone.
QImage TDBFoto::Imagem() const
{
    const TField *f = Field();
    if (!f || f->IsNull()) return {};
    return QImage::fromData(f->Value().toByteArray());
}

void TDBFoto::SetAjustar(bool Ajustar)
{
    ajustar_ = Ajustar;
    mostra();
}

void TDBFoto::mostra()
{
    const QImage imagem = Imagem();
    if (imagem.isNull()) {
        // Without this the picture of the previous row would stay on screen.
        clear();
        return;
    }
    const QPixmap p = QPixmap::fromImage(imagem);
    // The picture is fitted inside the frame with its proportions kept: 400 by 200 in a space of
    // 100 by 100 becomes 100 by 50. Smaller pictures are enlarged as well.
    setPixmap(ajustar_ ? p.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation) : p);
}

void TDBFoto::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (ajustar_) mostra();
}

// May put the row into editing as a side effect, so call it just before a write, after the other
// checks have passed.
bool TDBFoto::editavel()
{
    TDataSet *d = link_->DataSet();
    if (!d || !d->Active() || d->IsEmpty()) return false;
    return link_->Edit();
}

// Expects a successful editavel() first: it uses Field() without testing it.
void TDBFoto::grava(const QImage &Imagem)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Imagem.save(&buffer, "PNG");
    Field()->SetValue(png);
}

void TDBFoto::Recortar()
{
    if (!editavel()) return;
    // The copy reads the field, so it must come before the Clear.
    Copiar();
    Field()->Clear();
}

void TDBFoto::Copiar()
{
    const QImage imagem = Imagem();
    if (!imagem.isNull()) QGuiApplication::clipboard()->setImage(imagem);
}

void TDBFoto::Colar()
{
    const QImage imagem = QGuiApplication::clipboard()->image();
    // The clipboard is tested first, so pasting without a picture does not start an edit.
    if (imagem.isNull() || !editavel()) return;
    grava(imagem);
}

void TDBFoto::Limpar()
{
    if (!editavel()) return;
    Field()->Clear();
}

void TDBFoto::LerDoArquivo()
{
    TDataSet *d = link_->DataSet();
    // Tests for a row without starting the edit, so cancelling the dialog leaves the row as it
    // was.
    if (!d || !d->Active() || d->IsEmpty()) return;
    QFileDialog dialogo(window(), u"Abrir"_s, QString(), filtro_);
    dialogo.setObjectName(u"odFoto"_s);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    CarregaArquivo(dialogo.selectedFiles().first());
}

void TDBFoto::CarregaArquivo(const QString &Arquivo)
{
    QImageReader leitor(Arquivo);
    const QImage imagem = leitor.read();
    // An unreadable file raises here, before the row enters editing and before the old picture is
    // replaced.
    if (imagem.isNull())
        Funcoes::MyExcept_Sorry(u"o arquivo \"%1\" não contém uma imagem que possa ser lida."_s.arg(QFileInfo(Arquivo).fileName()));
    if (!editavel()) return;
    grava(imagem);
}

void TDBFoto::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // An empty box asks for a file.
    if (event->button() != Qt::LeftButton || !Imagem().isNull()) return;
    // An exception must not escape from a Qt event handler, so it is handled here.
    try {
        LerDoArquivo();
    } catch (...) {
        fm::HandleException();
    }
}

void TDBFoto::contextMenuEvent(QContextMenuEvent *event)
{
    const TDataSet *d = link_->DataSet();
    const bool linha = d && d->Active() && !d->IsEmpty();
    const bool temImagem = !Imagem().isNull();
    // CanModify is asked instead of editavel(), because opening the menu must not start an edit.
    // Copying needs a picture but no right to modify.
    acRecortar->setEnabled(linha && temImagem && link_->CanModify());
    acCopiar->setEnabled(temImagem);
    acColar->setEnabled(linha && link_->CanModify() && !QGuiApplication::clipboard()->image().isNull());
    acLimpar->setEnabled(linha && temImagem && link_->CanModify());
    acLerDoArquivo->setEnabled(linha && link_->CanModify());
    pmFoto->exec(event->globalPos());
}
