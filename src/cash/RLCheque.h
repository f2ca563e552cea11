#pragma once
// RLCheque: a cheque of the business's own account filled on a printer, the cheque face on the
// first page at the bank's positions, and on the following pages its copy record: the
// accounts the cheque pays, under one header per bank.

#include "core/values/Currency.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QString>
#include <functional>

class T_RLCheque : public T_R_ {
    Q_OBJECT
public:
    explicit T_RLCheque(QObject *parent = nullptr);

    // Moves the boxes of the face to the positions of banks that print elsewhere (341, 641);
    // others keep the form's.
    void PosicoesDoBanco(int Banco);

    // The amount in words and its filler, cut into the face's two lines.
    static void Extenso(Currency Valor, QString &Linha1, QString &Linha2);

    Currency Total;   // of every account the cheque pays

    TQRBand *qrbnCheque;      // the face, as tall as the page
    TQRExpr *qrexValor, *qrexExtenso1, *qrexExtenso2, *qrexFavorecido, *qrexCidade, *qrexDia, *qrexMes, *qrexAno;
    TQRBand *qrbnCopia, *qrbnFio, *qrbnCopiaDados;   // the copy header: titles, rule, cheque data
    TQRLabel *qrlbUsuario, *qrlbData;
    TQRExpr *qrexTotal;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    QString texto(const char *campo) const;
};

namespace RLCheque {

// Shows the cheque's report in the modal preview; returns when it closes.
void ImprimaCheque(int Banco, int Agencia, qint64 Conta, const QString &DigitoDaConta, const QString &Serie,
                   qint64 Numero, const QString &DigitoDoNumero);

// What ImprimaCheque does with the report once its query is set: the preview. Tests keep it.
extern std::function<void(T_R_ &)> Mostra;

} // namespace RLCheque
