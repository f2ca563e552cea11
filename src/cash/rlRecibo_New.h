#pragma once
// rlRecibo_New: receipts of settled accounts and payment authorisations of payables not yet
// paid. A receipt is a row of `Recibos` linked to the accounts it covers through
// `Recibos_Contas`; the report T_rlRecibo_New prints each receipt in as many copies as the
// installation asks, one band a copy, with the accounts in words, the amount in words and a
// control number with its Interleaved 2 of 5 bar code.

#include "cash/CodigoDeBarras.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>

class TQuery;

class T_rlRecibo_New : public T_R_ {
    Q_OBJECT
public:
    explicit T_rlRecibo_New(QObject *parent = nullptr);

    QList<qint32> Recibos;   // the receipts to print
    qint32 Vias = 0;         // copies still to print of the current receipt
    QString Empresa;         // the issuing company's name

    TQRImage *qrimLogotipo;
    TQRLabel *qrlbEmpresa, *qrlbCNPJ, *qrlbEndereco, *qrlbTitulo, *qrlbValor, *qrlbRotuloFavorecido,
        *qrlbFavorecido, *qrlbExtenso, *qrlbReferente, *qrlbLocalEData, *qrlbAssinante, *qrlbControle;
    TQRShape *qrshFio, *qrshAssinatura, *qrshCorte;
    TQRCodigoDeBarras *qrbcCodigo;

    // The control number of a receipt: "0001" and the code in 11 digits (its last 11 when
    // longer); empty below 1.
    static QString NumeroDeControle(qint32 Recibo);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void necessitaDados(bool &MaisDados);
    void preencheBanda();

    TQuery *qeContas;
    qint32 viasConfiguradas_ = 0;
};

namespace rlRecibo_New {

// The shared setting (computer 0) that holds the installation's customer code, empty unless
// set: section and key.
extern const char *const SecaoDoCodigoDoCliente;
extern const char *const ChaveDoCodigoDoCliente;
// The installation's customer code, read at each call.
QString CodigoDoCliente();

// The budget check of the installation that keeps one: the listed payables not yet paid, per
// history, added to what was paid this month on that history, may not pass the month's
// budget. Raises the refusal; does nothing elsewhere or for an empty list.
void ValidaOrcamento(const QList<qint32> &Contas);

// One receipt for all the accounts (recorded with its links in one transaction), then printed.
void EmitirReciboIndividual(quint8 Tipo, const QList<qint32> &Contas, qint16 Natureza, qint16 Unidade,
                            TDateTime Data, Currency Valor, const QString &Favorecido);

// One receipt per account of nature +1 or -1, each recorded with its link in one transaction
// (those recorded before a failure stay), then all printed together.
void EmitirRecibosDasContas(quint8 Tipo, const QList<qint32> &Contas);

// Prints existing receipts: kind 0 "Recibo", 1 "Autorização de Pagamento".
void EmitirRecibo(quint8 Tipo, const QList<qint32> &Recibos);

// What EmitirRecibo does with the report once it is set up: the modal preview. Tests keep it.
extern std::function<void(T_R_ &)> Mostra;

} // namespace rlRecibo_New
