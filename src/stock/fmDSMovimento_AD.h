#pragma once
// The entry dialog every stock document is typed in (purchases, entries, exits, quotations ...).
// It holds one header record and up to two sets of lines in memory until the operator
// confirms: the numbering of the lines (the newest typed on top), the check of a line, its
// total and the header's subtotals, and the order-line records built from the grid. It writes
// nothing itself: each descendant loads its document when the header record starts (Carrega)
// and saves it when the header is posted (Grava), through MovimentoDeEstoque.
//
// Modes: 1 add (the dialog stays open for the next document), 2 modify (closes after one save),
// 4 view (only closes). The stock window opens it by class name through TDialogoDeEstoque.

#include "core/db/DataSet.h"
#include "records/FuncoesGravaPedidos.h"
#include "shell/fmDL.h"
#include "stock/fmDSMovimento.h"

#include <array>
#include <functional>
#include <initializer_list>

class QCheckBox;
class QGridLayout;
class TDBLookupComboBox;
class TQuery;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TDataSet;
class TDataSource;
class TDBCtrlGrid2;
class TDBEdit;
class TDBNumericEdit;
class TField;
class TMemTable;

class T_fmDSMovimento_AD : public T_fmDL, public TDialogoDeEstoque {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD(QWidget *parent = nullptr);
    ~T_fmDSMovimento_AD() override;

    qint32 Executa(quint8 Modo, bool Conferir, bool Encerrar, qint32 Lancamento, qint32 Pedido) override;

    quint8 FModulo = 0;          // set by the concrete dialog before FormCreate
    quint8 FModo = 1;            // 1 add, 2 modify, 4 view
    bool FConferir = false;      // modify to check: only quantities and the check date change
    bool FEncerrar = false;
    qint32 FCodigoLancamento = 0;   // the document to load; after a save, the one saved
    qint32 FCodigoPedido = 0;
    qint16 FNatureza = 0;        // the order's sign, from the module, set on show
    bool FCarregando = false;    // lines and header filled by program
    std::array<qint32, 2> FUltimoItem{};   // highest item number used in each line set

    TMemTable *tbLancamentos;
    TDataSource *dsLancamentos;
    QVBoxLayout *sbCampos;       // where the descendants lay their fields

    // The header's first rows, made by CriaCabecalho: launch and order (shown only), branch
    // and sector with their lock boxes.
    TQuery *qeUnidades = nullptr, *qeSetores = nullptr;
    TDBLookupComboBox *lcUnidade = nullptr, *lcSetor = nullptr;
    TDBEdit *edLancamento = nullptr, *edPedido = nullptr;
    QCheckBox *chUnidade = nullptr, *chSetor = nullptr;
    // The rows most documents share, made by CriaDatas, CriaMemorando and CriaRodape: the
    // request and emission dates, the memo with its lock box, and the lines' totals.
    TDBEdit *edDataDaRequisicao = nullptr, *edDataDeEmissao = nullptr, *edMemorando = nullptr;
    QCheckBox *chMemorando = nullptr;
    TDBNumericEdit *edItens = nullptr, *edSubTotal = nullptr;

    // Line set 1 with its grid and boxes, made by CriaLinhas.
    TMemTable *tbProdutos = nullptr;
    TDataSource *dsPedidos_Produtos = nullptr;
    TDBCtrlGrid2 *cgProdutos = nullptr;
    TDBEdit *edItem = nullptr, *edProduto = nullptr, *edProdutoDescricao = nullptr, *edUN = nullptr;
    TDBNumericEdit *edEstoque = nullptr, *edQDE = nullptr, *edPreco = nullptr, *edTributacao = nullptr,
                   *edIPI = nullptr, *edPrecoTotal = nullptr;
    // Column boxes over the grid: each enables its column.
    QCheckBox *chQDE = nullptr, *chPreco = nullptr, *chTributacao = nullptr, *chPrecoTotal = nullptr,
              *chIPI = nullptr;

    // ---- Operations on line set n (1 or 2; any other: "Índice de referência inválido.")
    void VerificaConjunto(int n) const;
    void RegistraProdutos(int n, TMemTable *Tabela);
    void RegistraGrade(int n, TDBCtrlGrid2 *Grade);
    TMemTable *Produtos(int n) const;
    // SubTotal n (line totals plus their IPI) and Itens n (quantities), when the header has
    // them; nothing while loading or while the header is not being edited.
    void AtualizaTotais(int n);
    // One order-line record per line of set n (only those of Pedido unless it is -1); Setor
    // 0 takes each product's own sector. The record's total includes the line's IPI.
    FuncoesGrava::TAInfoPedido_Produto GetInfoProdutos(int n, qint32 Pedido, qint16 Setor);
    // Adds a loaded line: the stored total includes the IPI value, which the grid keeps apart.
    void AcrescentaLinha(int n, const FuncoesGrava::TInfoPedido_Produto &Linha);

protected:
    // Line set 1 as entries, exits and quotations type it: the line table with its fields, the
    // grid with one box per column, the column boxes, laid into the given layout.
    void CriaLinhas(QVBoxLayout *Destino, int Linhas);
    // The header's first two rows, laid into rows 0 and 1 of Grade on Painel. FazCaixa makes a
    // lock box (name, caption), by default Caixa; SetorVazio is the sector list's text while
    // none is chosen.
    void CriaCabecalho(QWidget *Painel, QGridLayout *Grade,
                       const std::function<QCheckBox *(const char *, const char *)> &FazCaixa = {},
                       const QString &SetorVazio = {});
    // A header field of the descendant, added before FormCreate.
    TField *CampoDoCabecalho(const QString &Nome, TFieldType Tipo, int Tamanho = 0, bool Obrigatorio = false);
    struct TCampoDoCabecalho {
        const char *Nome;
        TFieldType Tipo;
        int Tamanho;
        bool Obrigatorio;
        const char *Rotulo;   // the name the messages give it; empty: the field's own
    };
    // The descendant's header fields with their displays: money with cents, dates with the
    // hour and their edit mask and, with Codigos, the small integers (branches, sectors) as
    // codes of three digits.
    void CriaCampos(std::initializer_list<TCampoDoCabecalho> Campos, bool Codigos = true);
    // An emission date after now is only advised against: the operator may keep it or type
    // another.
    void ConfereDataDeEmissao();
    // A lock box of the header: ticking or unticking it enables the controls again.
    QCheckBox *Caixa(const char *Nome, const char *Texto);
    // Enables the header's controls by their boxes and the mode.
    virtual void Habilita() {}
    // The request and emission dates on row Linha of Grade.
    void CriaDatas(QWidget *Painel, QGridLayout *Grade, int Linha);
    // The memo with its lock box on row Linha of Grade.
    void CriaMemorando(QWidget *Painel, QGridLayout *Grade, int Linha);
    // The lines' count and subtotal under the lines, kept by AtualizaTotais.
    void CriaRodape();
    // Tab and Enter walk the header's fields and go on to the first line's product: the lock
    // boxes, which rarely change from one document to the next, are reached by their letter
    // (Alt and the underlined one) or the mouse, not stopped at on the way (Enter would stay
    // on a box). Call once the lines are made.
    void TabDoCabecalhoAoProduto(const QList<QCheckBox *> &Travas);
    // For documents whose lines take no taxes: their columns hidden.
    void EscondeImpostos();
    // On show: the branch and sector lists read, and lines added or deleted only outside view.
    void AbreListasDoCabecalho();
    // The payee typed: a customer's code or a supplier's, by the header's TipoDeFavorecido
    // (-1 customer), searched as the finders do, its name kept in FavorecidoNome.
    void FavorecidoSetText(TField *Sender, const QString &Text, TDBEdit *Controle);

    // What the descendants add: loading the document into the header and lines (FCarregando
    // is set meanwhile), saving it (no transaction open, lines sorted by item), what follows
    // a save, and the product entry's extras.
    virtual void Carrega() {}
    virtual void Grava() {}
    virtual void DepoisDeGravar() {}
    virtual void ProdutoSetText(int n, TField *Sender, const QString &Text);
    virtual void ProdutosBeforePost(int n);
    virtual void HabilitaColunas();
    // Which product the lines of set n accept (FuncoesBusca::TFinalidade), and the unit and
    // sector whose stock the line shows.
    virtual quint8 FinalidadeDoConjunto(int) const { return FModulo; }
    // By default the header's branch and sector.
    virtual void UnidadeESetor(qint16 &Unidade, qint16 &Setor) const;

    // The remembered choices of this workstation, in the dialog's own section.
    bool Lembrado(const QString &Controle, bool Padrao) const;
    QString LembradoTexto(const QString &Controle, const QString &Padrao = {}) const;
    void Lembra(const QString &Controle, const QString &Valor) const;
    void Lembra(QCheckBox *Caixa) const;

    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void closeEvent(QCloseEvent *event) override;
    void buOKClick() override;
    void buCancelarClick() override;

    virtual void tbLancamentosNewRecord();
    virtual void tbLancamentosBeforePost();

    // Why the document could not be loaded (deleted by another station meanwhile): told and the
    // dialog closes instead of ending the program.
    QString FErroDeCarga;

private:
    struct TConjunto {
        TMemTable *Tabela = nullptr;
        TDBCtrlGrid2 *Grade = nullptr;
        bool Nova = false;          // the line being posted was typed new
        bool InseriuEmBranco = false;
    };
    std::array<TConjunto, 2> conjuntos_;
    bool recalculando_ = false;
    bool movendo_ = false;   // the focus goes to a new line

    void novoCabecalho();
    bool soltaOFoco();
    void produtosNewRecord(int n);
    void produtosBeforeInsert(int n);
    void produtosBeforeCancel(int n);
    void produtosAfterPost(int n);
    void produtosDataChange(int n, TField *Campo);
    void produtoExit(int n);
    void totalSetText(int n, TField *Sender, const QString &Text);
    void gradeKeyDown(int n, QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
};
