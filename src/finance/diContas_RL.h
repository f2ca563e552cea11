#pragma once
// The detailed accounts report ("Contas"): one line per account, grouped by nature and
// position (payables and receivables, open and settled, negotiated ones apart) and within each
// by a sort key (the day of payment or due date, the branch, the history, the result centre,
// the payee or the payment form), with sums and counts per group and the balance of all.
//
// Its query holds the select list and, as its last line, one FROM line. A caller appends
// "WHERE" and its conditions, or replaces the last line with its own FROM-and-WHERE text over
// the same aliases (C, L, U, H, F, O, Cl, Fr, Ci, Cb) with the values of its parameters; the
// layout adds its ORDER BY when it prints.

#include "core/values/Currency.h"
#include "shell/relatorios/RL_G1.h"

#include <QtCore/QVariantList>
#include <functional>

class T_diContas_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_diContas_RL(QObject *parent = nullptr);
    ~T_diContas_RL() override;

    // The select list (lines) and the FROM line the query is made of.
    static QStringList Selecao();
    static QString DeOnde();
    // "ORDER BY ..." of an order code (1 due/payment date, 2 branch, 3 history, 4 result centre,
    // 5 payee, 6 payment form).
    static QString OrdemDoRelatorio(int Ordenar);

    // Replaces the FROM line by the caller's FROM-and-WHERE text, its parameters taking Valores
    // by position.
    void SetDeOnde(const QString &Texto, const QVariantList &Valores);
    // The criteria printed under the title.
    void SetCriterios(const QString &Texto);
    int Ordenar = 1;

    // The nature-and-position group is the base's qrgrGrupo; this is the sort key's group.
    TQRBand *qrgrGrupo2;
    TQRBand *qrbnGrupo2Rodape;

    // The text of the account column for the current row.
    QString TextoDaConta() const;
    // The caption of the nature-and-position group of the current row ("a pagar (db)").
    QString TituloDaNatureza() const;
    // The line under the current row: its cheque ("CH: ...", "*CH: ..." for a post-dated one)
    // or its card's authorisation ("Aut: ..."); empty when the account has neither.
    QString DetalheDaConta();
    // The second line of a row, printed only when it has a text.
    TQRExpr *dtMemorando2;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    QVariant grupoDaLinha(int Linha) const;
    QString chaveDaLinha(int Linha, bool ComGrupo) const;
    QVariant valor(int Linha, const QString &Campo) const;
    Currency totalDaLinha(int Linha) const;

    struct TSomas {
        Currency Valor, Acrescimos, Descontos, Total;
        int Contas = 0;
        void zera() { *this = TSomas(); }
        void soma(const TSomas &Outra)
        {
            Valor += Outra.Valor, Acrescimos += Outra.Acrescimos, Descontos += Outra.Descontos, Total += Outra.Total;
            Contas += Outra.Contas;
        }
    };
    void somaNoRodape(TQRBand *Banda, const std::function<TSomas()> &Somas, const QString &Nome);

    TSomas natureza_, grupo_, saldo_;
    int slotCheque_ = 0, slotCartao_ = 0;
    QString detalhe_;
    QString tituloDoGrupo_, tituloDaNatureza_;
    int gruposDeNatureza_ = 0;
    bool grupoImpresso_ = false;
    int linhasNoGrupo_ = 0;
    bool variasUnidades_ = false;
};

namespace diContas {

// Shows the report prepared with its criteria: a preview (Tag 0) or the printer (1). Tests put
// their own.
extern std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

} // namespace diContas
