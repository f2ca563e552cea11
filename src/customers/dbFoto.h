#pragma once
// dbFoto: the photo of a customer, supplier, employee or seller, bound to the record's picture
// column. Its pop-up menu cuts, copies, pastes and clears the picture and reads one from a
// file; a click on an empty box reads one from a file too. What the menu changes puts the row
// into editing first and does nothing while there is no row.
//
// The picture is kept as PNG whatever it came from; any picture Qt reads is shown.

#include "shell/DBControls.h"

#include <QtGui/QImage>
#include <QtWidgets/QLabel>

class QAction;
class QMenu;

class TDBFoto : public QLabel, public TDataAwareControl {
    Q_OBJECT
public:
    // Filtro: the file dialog's filter of "Ler do arquivo...".
    explicit TDBFoto(const QString &Filtro, QWidget *parent = nullptr);

    // The picture the field holds; a null image when none (or unreadable).
    QImage Imagem() const;
    // Whether the picture is stretched (proportionally) to the box, else shown at its size.
    bool Ajustar() const { return ajustar_; }
    void SetAjustar(bool Ajustar);

    // The menu's operations.
    void Recortar();
    void Copiar();
    void Colar();
    void Limpar();
    void LerDoArquivo();
    // Puts the picture of the file into the field; raises when it is not a picture.
    void CarregaArquivo(const QString &Arquivo);

    QMenu *pmFoto;
    QAction *acRecortar, *acCopiar, *acColar, *acLimpar, *acLerDoArquivo;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // True when there is a row and it is being edited (started here when needed).
    bool editavel();
    void grava(const QImage &Imagem);
    void mostra();
    QString filtro_;
    bool ajustar_ = true;
};
