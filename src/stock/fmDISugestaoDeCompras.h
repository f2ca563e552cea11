#pragma once
// "Sugestão de compras": how much of each stocked product to buy. For the chosen branch,
// sector, product types, category and supplier, the consumption of a past period (or the
// minimum stock, whichever is larger), raised by a reserve percentage, is compared with the
// stock (a negative stock counts as none) and with what open purchases already ordered; the
// report prints the quantity to buy, its value at the purchase price and the product's last
// purchase of the last 90 days. The same figures create the branch's supplier quotation, in
// one transaction, as the quotation window starts one: a product list the quotation window
// then completes. Transfers are no consumption; cancelled documents count for nothing.

#include "core/values/TDateTime.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL_G1.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDBLookupComboBox;
class TLeituraParalela;
class TQuery;

namespace fmDISugestaoDeCompras {

struct TCriterios {
    qint16 Unidade = 0, Setor = 0, Categoria = 0;
    QString Fornecedor;
    int Agrupar = 1;                   // 1 by category, 0 one group "(GERAL)"
    double Reserva = 20;               // percent added to the basis
    QStringList Tipos;                 // product type letters among P, R, F, B, I, T
    TDateTime ConsumoDe, ConsumoAte;   // days of the consumption period
    bool Arredondar = true;            // up to a whole number
    bool SoCriticos = true;            // only suggestions above zero
    QString NomeDaUnidade, NomeDoSetor, NomeDaCategoria, NomeDoFornecedor;
};

// The report's statement; the category and supplier bound in Valores.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// The codes of the products the statement may list, whatever their figures.
QString SqlDosCandidatos(const TCriterios &Criterios, QVariantList &Valores);
// The criteria line of the title.
QString TextoDosCriterios(const TCriterios &Criterios);
// A product's newest purchase line of the last 90 days: its supplier (name, phones and
// contact), date, quantity and price.
struct TUltimaCompra {
    QString Fornecedor;
    TDateTime Data;
    double Qde = 0;
    double Preco = 0;
};
// The newest purchase line of each of Produtos in the 90 days before Agora (newest by date,
// then by document and item), of the branch when one is given; a product bought in none of
// these days is left out.
QHash<qint32, TUltimaCompra> UltimasCompras(qint16 Unidade, TDateTime Agora, const QList<qint32> &Produtos);
// The same, its newest lines read on a connection of their own from the moment it is made
// (AoLado), before the products are known, while the caller's connection reads the report's
// statement; read on the caller's connection where a second one would not see the same data.
class TUltimasCompras {
public:
    // Candidatos, when given, reads the codes of the products that may be asked: the reading
    // beside then stops, and looks for the products it missed, before they are asked.
    TUltimasCompras(qint16 Unidade, TDateTime Agora, bool AoLado = true, const QString &Candidatos = {},
                    const QVariantList &ValoresDosCandidatos = {});
    ~TUltimasCompras();
    TUltimasCompras(const TUltimasCompras &) = delete;
    TUltimasCompras &operator=(const TUltimasCompras &) = delete;
    // Asked once.
    QHash<qint32, TUltimaCompra> Le(const QList<qint32> &Produtos);

private:
    class TBusca;
    const QString linhas_;
    qsizetype limite_ = 0;
    // made before the reading that hands it its rows, and destroyed after it
    std::unique_ptr<TBusca> busca_;
    std::unique_ptr<TLeituraParalela> leitura_;
};

// What the quotation is made of: the suggestion's rows, in report order.
struct TLinha {
    qint32 Produto = 0;
    double Sugestao = 0;
    Currency Preco;
};
struct TCotacao {
    qint16 Unidade = 1;
    qint16 SetorDeEntrega = 0;
    TDateTime DataLimite, DataDeEntrega;
    QList<TLinha> Linhas;
};
// Writes the branch's quotation in one transaction, as the quotation window starts one: the
// lines with a suggestion above zero, each quantity to two decimals at the purchase price;
// another open quotation of the branch refuses it, nothing written. The new document's code.
qint32 GravaCotacao(const TCotacao &Cotacao);

} // namespace fmDISugestaoDeCompras

class T_fmDISugestaoDeCompras_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDISugestaoDeCompras_RL(QObject *parent = nullptr);
    // Candidatos: the statement of the products the report may list (SqlDosCandidatos).
    void SetSql(const QString &Sql, const QVariantList &Valores, const QString &Candidatos = {},
                const QVariantList &ValoresDosCandidatos = {});
    qint16 Unidade = 0;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    QHash<qint32, fmDISugestaoDeCompras::TUltimaCompra> compras_;
    std::unique_ptr<fmDISugestaoDeCompras::TUltimasCompras> ultimas_;
    QString candidatos_;
    QVariantList valoresDosCandidatos_;
    fmDISugestaoDeCompras::TUltimaCompra atual_;
    struct TSomas {
        int Itens = 0;
        double Estoque = 0, Valor = 0, Consumo = 0;
    } grupo_, geral_;
    double valor_ = 0;
};

class T_fmDISugestaoDeCompras : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDISugestaoDeCompras(QWidget *parent = nullptr);

    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcFornecedor, *lcSetorEntrega;
    QComboBox *cbAgrupar;
    QLineEdit *edReserva;
    QListWidget *clTipos;
    QDateEdit *dpConsumoDe, *dpConsumoAte;
    QCheckBox *chArredondar, *chCriticos;
    QDateTimeEdit *dpDataEntrega, *dpDataConferencia;
    QPushButton *buCotacao;

    fmDISugestaoDeCompras::TCriterios Criterios() const;
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void buCotacaoClick();
    void validaTipos(const QStringList &Tipos);
    TQuery *qeUnidades_, *qeSetores_, *qeCategorias_, *qeFornecedores_;
    bool abertas_ = false;
    // after the first press of buCotacao: the quotation's dates and sector are typed
    bool cotacaoHabilitada_ = false;
};
