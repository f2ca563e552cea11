#pragma once
// fmDL: the dialog with its OK and Cancel buttons in a column at the right and no gradient;
// the twin of T_dl (module dl), with the same switches, keys and OK and Cancel handlers.

#include "shell/dl.h"

namespace fmDL {
using dl::CheckLists;
}

class T_fmDL : public TOkCancelDialog {
    Q_OBJECT
public:
    explicit T_fmDL(QWidget *parent = nullptr);
};
