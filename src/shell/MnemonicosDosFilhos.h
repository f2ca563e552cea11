#pragma once
// The caption letters (Alt+letter) of a window shown in the main window's work area win over the
// main menus' letters while the focus is in that window: "&Tipo" in a register reaches its list
// instead of opening the "Tabelas" menu. Letters the window does not use still open the menus.

#include <QtCore/QObject>

class QMdiArea;

class TMnemonicosDosFilhos : public QObject {
public:
    // Watches the application's keys for the children of the area; owned by the area.
    explicit TMnemonicosDosFilhos(QMdiArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMdiArea *area_;
};
