#pragma once
// What the tab screen's text reports share: the look-up lists of their option boxes (the data
// module's when the program has one, else the dialog's own), the period typed in a date and a
// time box, the criteria block that opens each report and the text printers they write on.

#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

class QDateEdit;
class QFormLayout;
class QObject;
class QTimeEdit;
class QWidget;
class TDataSet;
class TDataSource;
class TDBLookupComboBox;
class TTextPrinter;

namespace RelatoriosDoAtendimento {

// The lists of a dialog's boxes: each the data module's when given, else a read-only query of
// the dialog's own. Opened together when the dialog shows (counted opens, so the data module's
// lists stay open for their other users) and closed again with the dialog.
class TListas {
public:
    explicit TListas(QObject *Dono) : dono_(Dono) {}
    ~TListas();
    TListas(const TListas &) = delete;
    TListas &operator=(const TListas &) = delete;
    // DoModulo, or a query of the dialog named Nome ("qe...") on Sql with its data source.
    TDataSource *Lista(const QString &Nome, TDataSource *DoModulo, const QString &Sql);
    void Abre();

private:
    QObject *dono_;
    QList<TDataSource *> fontes_;
    QList<TDataSet *> abertas_;
};

// The period's four boxes ("dpDataInicial", "dpHoraInicial", "dpDataFinal", "dpHoraFinal") on
// Pai, as the rows "&Requisição de:" and Ate ("até:") of Formulario, each date beside its time.
struct TPeriodo {
    QDateEdit *DataInicial, *DataFinal;
    QTimeEdit *HoraInicial, *HoraFinal;
};
TPeriodo Periodo(QWidget *Pai, QFormLayout *Formulario, const QString &Ate);
// An option box on Pai bound to Campo of Dados, listing Mostra of Fonte by "Código", Vazio
// shown while nothing is chosen; with the list's icons when Icone is not negative.
TDBLookupComboBox *Caixa(QWidget *Pai, TDataSource *Dados, const QString &Nome, const QString &Campo,
                         TDataSource *Fonte, const QString &Mostra, const QString &Vazio, int Icone = -1);
// The moment typed in a date box and a time box.
TDateTime Momento(const QDateEdit *Data, const QTimeEdit *Hora);

// What a box shows for its choice, empty when nothing is chosen.
QString Escolha(const TDBLookupComboBox *Lista);

// A text printer that keeps the document in memory, Colunas wide.
std::unique_ptr<TTextPrinter> ImpressoraDeMemoria(int Colunas);

// "C R I T É R I O S" in expanded italic, then the period (with seconds) and the other
// criteria joined by ";" and wrapped at the printer's width, and a blank line.
void Criterios(TTextPrinter &Impressora, TDateTime Inicio, TDateTime Fim, const QStringList &Outros);

// A section title in expanded italic ("P R O D U Ç Ã O").
void TituloExpandido(TTextPrinter &Impressora, const QString &Titulo);

// The text of a memory printer as lines joined by line feeds, without the trailing blank
// lines the printer keeps after its last line.
QString TextoDaMemoria(const TTextPrinter &Impressora);

} // namespace RelatoriosDoAtendimento
