#pragma once
// fmDB_Regras: the rule editor, which user groups (codes 1 to 30 of Regras) may use a record.
// A record's Regras value is a set of bits: the group with code k owns the bit 2 to the power
// k. The editor lists the groups with a tick each; ">>" ticks them all and "<<" none, and OK
// makes the value anew from the ticks, so bits of no listed group are cleared.

#include "shell/dl.h"

class QListWidget;
class QPushButton;

class T_fmDB_Regras : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDB_Regras(QWidget *parent = nullptr);

    // The value being edited: the ticks are read from it on the first show, and OK writes it.
    int Rules = 0;

    QListWidget *lxRegras;
    QPushButton *buTodas;
    QPushButton *buNenhuma;

    // The bit of a group's code; 0 for codes that cannot be chosen (outside 1..30).
    static int RuleBit(int Code);

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    void loadGroups();
    void setAll(bool ticked);
    void updateButtons();
    bool loaded_ = false;
};

namespace fmDB_Regras {
// Shows the editor for Rules; true and the new bit set when confirmed, false and Rules
// unchanged when cancelled.
bool Regras(int &Rules);
} // namespace fmDB_Regras
