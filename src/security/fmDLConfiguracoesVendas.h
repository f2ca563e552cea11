#pragma once
// fmDLConfiguracoesVendas: the general settings dialog with the sales, cash and finance pages
// of the installation: "Nomenclaturas", "Financeiro", "Pedidos", "Caixa" and "Balança". Its
// keys are those the cached settings readers read (FuncoesConfigCache), with the same
// sections, names and defaults. Pages load when first shown; OK checks the price tables and
// the history mask, writes the changed keys in one transaction, then empties the readers'
// caches.

#include "security/fmDLConfiguracoes.h"

#include <QtCore/QList>

class QComboBox;
class QGroupBox;
class QTableWidget;
class QTimeEdit;

class T_fmDLConfiguracoesVendas : public T_fmDLConfiguracoes {
    Q_OBJECT
public:
    explicit T_fmDLConfiguracoesVendas(QWidget *parent = nullptr);

    // Nomenclaturas
    QWidget *tsNomenclaturas;
    QTableWidget *sgNomenclaturas;

    // Financeiro
    QWidget *tsFinanceiro;
    QCheckBox *chArredondar;
    QCheckBox *chFechamentoDiario;
    QCheckBox *chAutorizacaoDePagamento;
    QCheckBox *chBaixarSemCaixa;
    QLabel *lbHistoricosFormato;
    QLineEdit *edHistoricosFormato;
    // Per nature: [0] Receitas, [1] Despesas.
    QComboBox *cbRecibo[2];
    QComboBox *lcFormaDePagamento[2];
    QComboBox *lcContaCorrente[2];
    QComboBox *lcPlanoDePagamento[2];

    // Pedidos
    QWidget *tsPedidos;
    QCheckBox *chControlaEstoque;
    QCheckBox *chBaixaComposicoes;
    QCheckBox *chEditarPreco;
    QLabel *lbReajuste;
    QLineEdit *edReajuste;
    QLabel *lbPrecos;
    QLineEdit *edPrecos;
    QLabel *lbPreco[5];
    QLineEdit *edPreco[5];
    QLabel *lbCustos;
    QComboBox *cbCustos;
    QLabel *lbVias[7];
    QLineEdit *edVias[7];

    // Caixa
    QWidget *tsCaixa;
    QLabel *lbHoraInicial;
    QTimeEdit *teHoraInicial;
    QCheckBox *chInformacoesDaNF;
    QCheckBox *chInformacoesDoCheque;
    QCheckBox *chInformacoesDoCartao;
    QCheckBox *chCMC7;
    QCheckBox *chComprovanteSimples;
    QCheckBox *chSimplificadoAoMaximo;
    QCheckBox *chUsaReferencia;
    QCheckBox *chImprimirDadosDaEmpresa;
    QCheckBox *chTEF;
    QLineEdit *edMensagem;
    QCheckBox *chPosicaoFinanceira;
    QCheckBox *chFaturamento;
    QCheckBox *chOutrosLancamentos;
    QCheckBox *chProdutos;
    QCheckBox *chAuditoria;

    // Balança
    QWidget *tsBalanca;
    QCheckBox *chCodigoComPreco;
    QCheckBox *chCodigoComDigito;

    // The terms of the interface a site may rename, in the grid's order.
    static const QStringList &Termos();
    // The documents whose copies are set (keys of section NÚMERODEVIAS), with their defaults.
    static const QStringList &Documentos();
    static int ViasPadrao(int Documento);
    // The history mask is refused when empty, holding other characters than "0", "9" and
    // ".", beginning or ending with "." or holding two "." in a row.
    static bool FormatoDeHistoricoValido(const QString &Formato);
    static QString MensagemDeFormatoInvalido();
    // The stored price tables: the count and, for each of the first count names, ";" and the
    // name in double quotes.
    static QString ValorDosPrecos(int Quantidade, const QStringList &Nomes);
    // The cost combo's position of a stored formula (30, 60, 90 at 1 to 3; anything else 0)
    // and the formula stored for a position.
    static int PosicaoDoCusto(int Formula);
    static int FormulaDoCusto(int Posicao);

protected:
    void CarregaPagina(QWidget *Pagina) override;
    void Valida() override;
    void Grava() override;

private:
    void habilitaPrecos();
    void habilitaDependentes();
};
