#pragma once
// The printed slips of a graphic run: T_UNCobranca_MG_BB (one slip a page, with a letter part
// addressed to the payer), T_UNCobranca_MG_B2 (two a page) and T_UNCobranca_MG_B3 (three a
// page, a stub beside each slip, each customer from a new page). Each slip is checked against
// its rows before it prints; one that no longer matches prints question marks and no usable
// bar code. The accounts are marked as printed only once the slips were printed or exported,
// never when a preview is closed unprinted. T_UNCobranca_RL is the conference list of a run.

#include "collections/UNCobranca.h"
#include "shell/relatorios/R_.h"
#include "shell/relatorios/RL.h"

#include <functional>

class TQRCodigoDeBarras;
class TQRImage;
class TQRLabel;

class T_UNCobranca_MG : public T_R_ {
    Q_OBJECT
public:
    // Formulario: 1, 2 or 3 slips a page.
    T_UNCobranca_MG(int Formulario, const UNCobranca::TInfoCobranca &Info, const QList<UNCobranca::TInfoBoleto> &Boletos,
                    QObject *parent = nullptr);

    const int Formulario;
    UNCobranca::TInfoCobranca Info;
    QList<UNCobranca::TInfoBoleto> Boletos;

    // Texts of the slip being printed, by the part of the slip that shows them.
    TQRImage *qrimBanco, *qrimBanco2;
    // The company's logo in the letter of the one-a-page layout; null without one.
    TQRImage *qrimLogo = nullptr;
    // The frame around the compensation part of the one-a-page layout; null in the others.
    TQRShape *qrshMoldura = nullptr;
    TQRLabel *qrlbBanco, *qrlbBanco2, *qrlbNumeroDoBanco, *qrlbNumeroDoBanco2, *qrlbLinha, *qrlbLinha2;
    TQRLabel *qrlbCarteira, *qrlbAgenciaCedente, *qrlbNossoNumero, *qrlbInstrucoes, *qrlbSacado, *qrlbCodigoDeBaixa,
        *qrlbValor, *qrlbVencimento, *qrlbDocumento, *qrlbCarta, *qrlbInformativo;
    TQRCodigoDeBarras *qrbcCodigo;
    // The payer's receipt: assignor, branch/assignor code, own number, due date (empty list
    // in the three-a-page layout, whose stub says the same).
    QList<TQRLabel *> Recibo;
    // Per slip as printed: whether its rows still matched.
    QList<bool> Verificados;

    // Previews, prints on the named printer or exports to "PDF=<file>"; marks the accounts
    // printed once the slips went out.
    void Envia();

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void preenche(const UNCobranca::TInfoBoleto &b);
    int atual_ = -1;
    QString clienteAnterior_;
    double altura_ = 0;
    double fimDaFicha_ = 0;   // where the compensation part ends on the band
};

class T_UNCobranca_RL : public T_RL {
    Q_OBJECT
public:
    T_UNCobranca_RL(const QList<UNCobranca::TInfoBoleto> &Boletos, const QString &Descricao, QObject *parent = nullptr);

    QList<UNCobranca::TInfoBoleto> Boletos;
    QString Descricao;
    TQRLabel *qrlbQuantidade, *qrlbTotalValor, *qrlbTotalAbatimento;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    int atual_ = -1;
    int contados_ = 0;
    Currency valor_, abatimento_;
};

namespace UNCobranca_MG {
// What a layout does once filled: its own Envia. Tests look at the layout instead.
extern std::function<void(T_UNCobranca_MG &)> Mostra;
extern std::function<void(T_UNCobranca_RL &)> MostraConferencia;
// The code in groups: 0/000-00.000.000.000.
QString CodigoAgrupado(qint64 Codigo);
// Fills the run's outputs with these layouts and the conference list.
void Instala();
} // namespace UNCobranca_MG
