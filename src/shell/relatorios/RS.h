#pragma once
// RS: a report of text lines in a fixed-pitch font, one line per detail row: what the
// calculator and other plain-text documents print or preview when there is no cash printer.

#include "shell/relatorios/RL.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class T_RS : public T_RL {
    Q_OBJECT
public:
    explicit T_RS(QObject *parent = nullptr);

    TQRLabel *qrlbLinha;
    QStringList Lines;
    int LineIndex = 0;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;
    void qrRelatorioNeedData(TQuickRep *Sender, bool &MoreData);
};

namespace RS {

// Prints Text (one report line per line) at once when Print, otherwise previews it.
void StringReport(const QString &Text, bool Print);

} // namespace RS
