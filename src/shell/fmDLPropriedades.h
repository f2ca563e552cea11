#pragma once
// fmDLPropriedades: the properties dialog of a register form (T_fmDLPropriedades): which
// fields are visible and the filter of its rows, typed per field into one box each (filter by
// form) or written as an expression with the help of field and operator lists and samples.
// Changes take effect on Aplicar or OK. The filter is the dataset's own client-side filter.
//
// The boxes edit the one row of a scratch table in the temporary database with a column per
// data field of the edited dataset. A filter written from the boxes is "[A]='x'AND [B]='y'"
// (quotes inside a value doubled), and such a filter reads back into the boxes when the
// dialog opens again; any other filter opens on the expression page.
//
// Fields of the kinds the dialog leaves out appear nowhere in it (see Filtravel).

#include "shell/fmDL.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QWidget;
class TDataSet;
class TDataSource;
class TDBEdit;
class TField;
class TTable;

namespace fmDLPropriedades {

// Shows the dialog modally over owner for dataSet and releases it.
void Propriedades(QWidget *owner, TDataSet *dataSet);

// The position (from 1) of the first Sub in S outside stretches enclosed in single quotes;
// when there is none, the length of S if S does not end with a quote, else 0 (0 for an empty
// S too).
int FPos(const QString &Sub, const QString &S);

// One condition per filled box: "[" + name + "]='" + value + "'", a quote inside the value
// doubled, every condition after the first preceded by "AND " right after the closing quote.
QString FiltroDeFormulario(const QList<QPair<QString, QString>> &Valores);
// Reads a filter written as FiltroDeFormulario writes it back into (name, value) pairs; false
// (Valores emptied) for any other filter: an unquoted value, another operator, a blank
// outside quotes, OR, parentheses.
bool LerFiltroDeFormulario(const QString &Filtro, QList<QPair<QString, QString>> &Valores);

// Whether the dialog shows a field: text, memo, small integer, integer, unsigned 16-bit
// integer, Boolean, float, money (Currency) and date-time. Exact decimals declared as BCD,
// dates without time, times, large integers, auto-increment keys (identity columns included),
// bytes, blobs, GUIDs and variants are left out.
bool Filtravel(const TField *Field);

} // namespace fmDLPropriedades

class T_fmDLPropriedades : public T_fmDL {
    Q_OBJECT
public:
    // The most filter boxes the dialog makes; further fields get none.
    static constexpr int MaxCaixas = 144;

    explicit T_fmDLPropriedades(QWidget *parent = nullptr);
    ~T_fmDLPropriedades() override;

    // The dataset the dialog works on (before the dialog is shown).
    void SetDataSet(TDataSet *dataSet);

    QPushButton *buAplicar;
    QTabWidget *pcPropriedades;
    QWidget *tbshPropriedades;
    QGroupBox *gbOpcoes;
    QCheckBox *cxMaiusculasMinusculas;
    QCheckBox *cxPalavraInteira;
    QPushButton *buApagar;
    QTabWidget *pcFiltrarPor;
    QWidget *tsFiltrarPorCampos;
    QScrollArea *sbFiltrarPorFormulario;
    QWidget *tsFiltrarPorExpressao;
    QListWidget *lsbxCampos;
    QListWidget *lsbxOperadores;
    QComboBox *cbLista;
    QPlainTextEdit *meExpressao;
    QWidget *tbshVisibilidade;
    QListWidget *lsbxCamposVisiveis;
    QListWidget *lsbxCamposDisponiveis;
    QPushButton *buIncluir;
    QPushButton *buIncluirTodos;
    QPushButton *buExcluir;
    QPushButton *buExcluirTodos;

    TDataSource *dsDados;
    TTable *tbFiltro;
    TDataSource *dsFiltro;

    // The filter boxes made for the dataset's fields, in order ("dbed" + field name), and
    // their labels ("lb" + field name).
    const QList<TDBEdit *> &Caixas() const { return caixas_; }

    // Copies to the filter column what a box shows of the source field: position, visibility,
    // alignment, display width and label, edit mask, and the formats, flags and ranges of its
    // kind.
    static void FieldSets(TField *Source, TField *Target);
    // Reads the dataset's filter back into the boxes, or chooses the expression page.
    void EscolheTipoDeFiltragem();
    void ApagarCampos();
    void ApagarExpressao();

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;

    void GeneralChange();
    void buAplicarClick();
    void buApagarClick();
    void lsbxCamposDblClick();
    void lsbxOperadoresDblClick();
    void cbListaChange();
    void meExpressaoChange();
    void buIncluirClick();
    void buIncluirTodosClick();
    void buExcluirClick();
    void buExcluirTodosClick();
    void pcFiltrarPorChange();
    void dbedChange(TDBEdit *edit);

private:
    void montaCaixas();
    void moveItems(QListWidget *from, QListWidget *to, bool all);
    void habilitaMovimentos();
    void appendToMemo(const QString &text);

    TDataSet *dataSet_ = nullptr;
    QGridLayout *grade_;
    QList<QLabel *> rotulos_;
    QList<TDBEdit *> caixas_;
    bool tabelaCriada_ = false;
    bool ativo_ = false;          // shown: changes enable Aplicar
    bool sincronizando_ = false;  // the memo and the sample combo are being kept in step
};
