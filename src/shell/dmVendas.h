#pragma once
// T_dmVendas: the data module of the sales editions. On top of the start-up of T_dm it holds
// the read-only look-up queries of the reference tables (with their data sources, which the
// windows bind their lookup lists to), the one row of Parâmetros, the text handlers of
// customer and supplier codes, the row icons of lookup lists and the bank logos; at start-up
// it makes sure the general supplier "(GERAL)" exists and publishes the rights option list.
//
// Look-up queries of fixed SQL build it at their first open, and only when nobody set SQL on
// them before; the queries that depend on the logged-in user (rule bits, the cash register's
// account) build it again at every open.

#include "shell/T_dm.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <functional>
#include <map>
#include <utility>

class QAction;
class TDataSet;
class TDataSource;
class TField;
class TQuery;
namespace Constantes { struct TFormatoDoCodigo; }

// The rights questions every window asks. The security subsystem installs the hooks; until
// it does, the administrators' group may do everything and everybody else nothing.
class TDireitos {
public:
    // The rights option list the rights editor shows: lines of a caption, optionally ";" and
    // an option key; the leading blanks give the level (0 heading, 1 and 2 options below it).
    static inline QStringList Opcoes;
    // Asked by the rights editor for the sub-options of a menu item (its name, a list to fill).
    static inline std::function<void(const QString &item, QStringList &list)> SubTables;

    // ---- Hooks of the security subsystem
    static inline std::function<bool(const QString &opcao, const QString &usuario)> UserAccessHook;
    static inline std::function<int(const QString &opcao)> MenuAccessHook;
    static inline std::function<int(const QString &classe)> MyFormAccessHook;
    // The logged-in user's granted options (menu item names and option keys).
    static inline std::function<QStringList()> OpcoesConcedidasHook;

    // True when the user (empty: the logged-in one) holds the option.
    static bool UserAccess(const QString &opcao, const QString &usuario = {});
    // The rights bits on a menu item: 1 properties, 2 add, 4 modify, 8 delete, 16 view,
    // 32 print, 64 Excel; 127 for the administrators.
    static int MenuAccess(const QString &opcao);
    // The rights bits on a window class (-1: every bit).
    static int MyFormAccess(const QString &classe);
    // Hides the menu items the logged-in user may not use: an item without a sub-menu stays
    // visible with the Tag 1, for the administrators, or when its objectName is a granted
    // option (case aside); an item with a sub-menu when any of its items is. An action's
    // enabled state follows its visibility. True when any item of the list is visible.
    static bool LoadMenu(const QList<QAction *> &items);
    // The walk of LoadMenu over one list, the granted options given in upper case.
    static bool SubMenuAccess(const QList<QAction *> &items, const QSet<QString> &concedidas, bool administrador);
};

namespace dmVendas {

// The 84 lines the sales editions add to the rights option list, in order.
QStringList OpcoesDeDireitos();
// The sub-table provider of the rights editor: the sales module adds no sub-options.
void SubTablesProc(const QString &item, QStringList &list);

// Code input and display of customers' and suppliers' codes by their code format.
// Empty text empties the field. Numeric codes on a text column are padded with zeros to the
// count of "9" in the field's edit mask ("42" with 99999 stores "00042"); a code with a
// blank is refused (the field keeps its value); a code that is no number raises
// EConvertError. Otherwise the text is stored in upper case.
void CodigoSetText(TField *field, const QString &text, const Constantes::TFormatoDoCodigo &formato);
void CodigoGetText(TField *field, QString &text, bool displayText, const Constantes::TFormatoDoCodigo &formato);
// A text laid into an edit mask ("99.99.99" and "123456" give "12.34.56"); text without a
// mask as it is.
QString FormatMaskText(const QString &editMask, const QString &text);

// The icon list of lookup rows (16 x 16, drawn by the program): indices 0 to 79.
constexpr int IconesDefault = 80;
QPixmap IconeDefault(int index);
// A greyed copy: every pixel that is not transparent becomes (red + green + blue) / 3 +
// offset, limited to 0..255, in its three colours.
QImage GrayBitmap(const QImage &source, int offset);

// The icon of a history row: by nature (receipts +1, expenses -1, others) and kind (a level
// code of one character, an analytic or a synthetic history): 26 to 28 for receipts, 29 to 31
// for expenses, 32 to 34 for the others.
int IconeDoHistorico(int natureza, const QString &nivel, bool analitico);

// The icons of the kinds of rows lookup lists show.
enum TIconeDaLista : int {
    icNenhum = 23, icTodos = 24, icUnidade = 25, icConvenio = 51, icUsuario = 13, icFavorecido = 37,
    icFormaDePagamento = 40, icContaCorrente = 42, icComputador = 70, icImpressora = 11, icAgenteCobrador = 49,
    icPlanoDePagamento = 41, icBanco = 43, icCentroDeResultado = 74, icTipoDeCliente = 48, icGrupo = 50,
    icCategoria = 45, icTransportador = 47, icSetor = 46,
};

} // namespace dmVendas

class T_dmVendas : public T_dm {
    Q_OBJECT
public:
    explicit T_dmVendas(const QString &systemIni = {}, QObject *parent = nullptr);
    ~T_dmVendas() override;

    // The sales data module while it exists (nullptr when the program's module is another).
    static T_dmVendas *dmVendas();

    // The base start-up; then, when the default connection is open, the general supplier,
    // the check that no transaction is pending and the rights option list.
    bool DMCreate();

    // The general supplier (Código 0, "(GERAL)"), inserted in one statement when absent, so
    // that stations starting at once neither fail on the key nor insert it twice.
    static void GaranteFornecedorGeral();
    // The cash condition of the account lists: "OR" when the user holds opTodasCC, else
    // "AND"; then the account of this computer's cash register when it has an open cash
    // session, else a condition that never holds.
    static QString CondicaoDoCaixa(bool &ou);
    // The rule filter: the row's Regras shares a bit with the logged-in user's groups.
    static QString FiltroDeRegras();

    // ---- Look-up queries (static cursor, read-only) and their data sources
    TQuery *qeCategorias, *qeVendedores, *qeTransportadores, *qeBancos, *qeAgentesCobradores,
        *qeTiposDeCliente, *qeConvenios, *qeGrupos, *qeSetores, *qeFornecedores, *qeFornecedoresDeProdutos,
        *qeDadosAdicionais, *qeComputadores, *qeTiposDeOcorrencia, *qeUsuarios, *qeCentrosDeResultado,
        *qeSituacoes, *qeHistoricos, *qeHistoricosDeReceita, *qeHistoricosDeDespesa, *qeHistoricosAnaliticos,
        *qeFormasDePagamento, *qeCartoes, *qeContasCorrentes, *qeCaixas, *qeUnidades, *qePlanosDePagamento,
        *qePlanosDePagamentoAtivos, *qeFuncionarios, *qeImpressoras, *qeHistoricosDeSaida, *qeHistoricosDeEntrada;
    TDataSource *dsCategorias, *dsVendedores, *dsTransportadores, *dsBancos, *dsAgentesCobradores,
        *dsTiposDeCliente, *dsConvenios, *dsGrupos, *dsSetores, *dsFornecedores, *dsFornecedoresDeProdutos,
        *dsDadosAdicionais, *dsComputadores, *dsTiposDeOcorrencia, *dsUsuarios, *dsCentrosDeResultado,
        *dsSituacoes, *dsHistoricos, *dsHistoricosDeReceita, *dsHistoricosDeDespesa, *dsHistoricosAnaliticos,
        *dsFormasDePagamento, *dsCartoes, *dsContasCorrentes, *dsCaixas, *dsUnidades, *dsPlanosDePagamento,
        *dsPlanosDePagamentoAtivos, *dsFuncionarios, *dsImpressoras, *dsHistoricosDeSaida, *dsHistoricosDeEntrada;

    // Every look-up query of the module (those without SQL of their own included).
    QList<TQuery *> Consultas() const { return consultas_; }

    // ---- Field handlers
    static void ClienteSetText(TField *field, const QString &text);
    static void FornecedorSetText(TField *field, const QString &text);
    static void ClienteGetText(TField *field, QString &text, bool displayText);
    static void FornecedorGetText(TField *field, QString &text, bool displayText);
    // History codes: empty for Null, else laid into the field's edit mask; for display
    // outside editing, cut at the first blank within the display width.
    static void tbHistoricosCodigoGetText(TField *field, QString &text, bool displayText);

    // ---- Row icons of lookup lists
    // The icon of a row: for the empty entry (emptyEntry) by its text: none without text,
    // icTodos when it holds "Tod", icNenhum when it holds "Nen", else none; for a data row
    // the icon of index, greyed with a red mark when the dataset has an Ativo that is false.
    // textMargin becomes 18. A null picture: no icon. Pictures are made once per index.
    QPixmap LookupGetImage(const TDataSet *lookup, int index, bool emptyEntry, const QString &emptyText, int &textMargin);
    // The per-kind handlers: LookupGetImage with the kind's icon.
    QPixmap GetImage(dmVendas::TIconeDaLista kind, const TDataSet *lookup, bool emptyEntry, const QString &emptyText,
                     int &textMargin)
    {
        return LookupGetImage(lookup, kind, emptyEntry, emptyText, textMargin);
    }
    // The icon of a history row, by its nature and kind (dmVendas::IconeDoHistorico), drawn at
    // the right end of a picture widened by 16 pixels per level of the row's Nível when
    // emLista (the list of a lookup, or its list dropped down), so that the chart shows
    // indented; textMargin becomes the picture's width + 2. The empty entry: icTodos when its
    // text holds "Tod", else no icon (a null picture).
    QPixmap HistoricoGetImage(const TDataSet *historicos, bool emptyEntry, const QString &emptyText, bool emLista,
                              int &textMargin);
    // The logo of a bank (its number): false, picture untouched, when the installation has
    // none.
    static bool LogotipoDoBanco(int banco, QPixmap &picture);

protected:
    // A look-up query named name with its data source ("qe" becomes "ds"); beforeOpen builds
    // its SQL.
    TQuery *consulta(const QString &name, TDataSource *&source, std::function<void(TQuery *)> beforeOpen);
    // beforeOpen for SQL built once: only when the query has none.
    static std::function<void(TQuery *)> umaVez(std::function<QString()> sql);
    // beforeOpen for SQL built at every open.
    static std::function<void(TQuery *)> sempre(std::function<QString()> sql);

private:
    void declaraParametros();
    QList<TQuery *> consultas_;
    struct TIconeEmCache {
        QPixmap normal, cinza;
    };
    std::map<int, TIconeEmCache> icones_;
    std::map<std::pair<int, int>, QPixmap> iconesDeHistoricos_;   // by icon and width
};
