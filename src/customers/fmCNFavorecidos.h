#pragma once
// fmCNFavorecidos: the window design customers, suppliers, employees and sellers share
// (T_fmCNFavorecidos, "Favorecidos"): the register of one payee row on the master-record form,
// with pages showing what the business has with that payee: its accounts (payables and
// receivables) with the actions that enter, edit, settle and undo them, and its recent launches.
//
// It is never opened by itself: each register derives from it, gives its payee nature (+1 a
// customer of Clientes, -1 a supplier of Fornecedores) to the constructor and adds its fields.
// Every change to an account goes through the account dispatcher FuncoesBusca::EditarConta,
// each action enabled by the user's financial rights (FuncoesCaixa::AcessoFinanceiro2).

#include "shell/fmCN.h"

#include <QtCore/QList>
#include <functional>
#include <memory>
#include <QtGui/QColor>

namespace DataBase {
class TTransacao;
}
class QAction;
class QLabel;
class TDBGrid;
class T_grOcorrencias;

class T_fmCNFavorecidos : public T_fmCN {
    Q_OBJECT
public:
    // The accounts sub-pages, in their order.
    enum TSubPagina { spTodas = 0, spEmAberto = 1, spEfetivadas = 2, spNegociadas = 3 };

    // Natureza: +1 customers, -1 suppliers; any other value is a programming error.
    T_fmCNFavorecidos(int Natureza, QWidget *parent = nullptr);
    ~T_fmCNFavorecidos() override;

    const int FavorecidoNatureza;
    const QString FavorecidoTabela;   // "Clientes" or "Fornecedores"
    const QString FavorecidoCampo;    // "Cliente" or "Fornecedor": the payee column of Lançamentos

    // The accounts of the payee (the code as typed; empty reads as "-1") on a sub-page.
    static QString SQLDasContas(int Natureza, const QString &Campo, const QString &Codigo, int SubPagina);
    // The launches of the payee, newest first, the removed ones left out.
    static QString SQLDosLancamentos(int Natureza, const QString &Campo, const QString &Codigo);
    // The accounts of those launches.
    static QString SQLDasContasDosLancamentos(int Natureza, const QString &Campo, const QString &Codigo);

    // The payee code in the search box ("" when none).
    QString CodigoDoFavorecido() const;
    // Enables the tool panel's actions by the page, the rows and the user's rights.
    void AtualizaAcoes();
    // The text colour of a cell of the accounts grid.
    QColor CorDoTexto(int Linha, int Coluna) const;
    // The accounts grid's selected rows as (launch, account, nature, paid) in grid order.
    struct TLinha {
        qint32 Lancamento = 0;
        qint32 Conta = 0;
        qint16 Natureza = 0;
        bool Paga = false;
    };
    QList<TLinha> LinhasSelecionadas();

    // ---- pages and controls
    QWidget *tsOcorrencias, *tsContas, *tsLancamentos;
    T_grOcorrencias *grOcorrencias;   // the payee's occurrences, a detail list of the payee column
    QTabWidget *pcContas;
    TDBGrid *grContas, *grLancamentos, *grLContas;
    QLabel *laContasRodape;
    QWidget *pnFerramentas;
    TQuery *qeContas, *qeLLancamentos, *qeLContas;
    TDataSource *dsContas, *dsLLancamentos, *dsLContas;
    QAction *acDataHora, *acSubIncluir, *acSubEditar, *acSubExcluir, *acSubBaixar, *acSubBaixarParcialmente,
        *acSubDesfazerBaixa, *acSubVisualizar, *acExcel2, *acSubAutorizacao, *acEMail;

protected:
    void FormShow() override;
    void done(int result) override;
    void pcCamposChange() override;
    void dsParametrosDataChange(TField *Field) override;
    void dsDadosDataChange(TField *Field) override;
    // What "Autorização" does; each register gives its own.
    virtual void acSubAutorizacaoExecute() {}
    // The customer register adds its account actions to the enabling.
    virtual void AtualizaAcoesExtras(bool /*PaginaDeContas*/, bool /*ComLinhas*/) {}
    void ReabreContas();
    // A register's own steps around the record's: Antes runs before the form's BeforeDelete,
    // Depois after its AfterPost and DepoisDeExcluir once a deletion is committed. Installed
    // once, however often the window is shown. Around them every register refuses to delete
    // the general row "0" before anything else, and registers the typed postal code with its
    // address once the row is saved.
    void EmbrulhaGravacao(std::function<void(TDataSet *)> Antes, std::function<void(TDataSet *)> Depois,
                          std::function<void()> DepoisDeExcluir);
    // Opens the transaction a deletion runs in (from Antes): what it moves or removes with the
    // row is committed with the row, or rolled back with it when the deletion fails.
    void IniciaExclusao();
    void acExcluirExecute() override;
    // The code a new row claims from the payee table's sequence (written into Código), and its
    // return when the new row is cancelled; a saved row keeps it.
    void ReservaCodigo(TDataSet *DataSet);
    void DevolveCodigo(TDataSet *DataSet);
    // Requeries the accounts grid and goes back to the row number (or to the account Conta
    // when above 0).
    void RecarregaContas(int Linha, qint32 Conta = 0);

    void acSubIncluirExecute();
    void acSubEditarExecute();
    void acSubExcluirExecute();
    void acSubBaixarExecute();
    void acSubBaixarParcialmenteExecute();
    void acSubDesfazerBaixaExecute();
    void acSubVisualizarExecute();
    void acExcel2Execute();
    void acEMailExecute();
    // The payee's report dialog, when the program has it.
    void acImprimirExecute() override;

private:
    void criaPaginas();
    void criaAcoes();
    void pcContasChange();
    void calculaContas(TDataSet *DataSet);
    void somaRodape();
    bool carregando_ = false;
    QVariant codigoReservado_;
    std::unique_ptr<DataBase::TTransacao> transacaoDaExclusao_;
};
