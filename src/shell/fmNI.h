#pragma once
// fmNI: the report dialog with its options on tab pages (T_fmNI, on T_fmDI): pcCampos fills
// the fields' panel with the page tsCampos1 "Geral", where descendants put their options, and
// an "Exportar" button, hidden until a descendant shows it, runs OK with the Tag 2.

#include "shell/fmDI.h"

class QTabWidget;

class T_fmNI : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmNI(QWidget *parent = nullptr);

    QTabWidget *pcCampos;
    QWidget *tsCampos1;
    QPushButton *buExportar;

protected:
    void FormCreate() override;
};
