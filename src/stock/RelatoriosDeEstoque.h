#pragma once
// The stock reports: the product statement, the stock movement, the stock balance and the
// valued inventory with its count sheet. What their dialogs share: branch, sector, category
// and supplier lists, the product kinds that keep stock, the consignment check box, the
// remembered choices; and the small layout pieces their pages are built of.

#include "core/values/TDateTime.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL.h"

#include <QtCore/QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QTimeEdit;
class QListWidget;
class TDBLookupComboBox;
class TQuery;
class TMemTable;
class TDataSource;

namespace RelatoriosDeEstoque {

void Instala();
void Desinstala();

// Shows a prepared report: Tag 0 previews, 1 prints, 2 exports the rows. Tests put their own.
extern std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

// The ten product kinds as letter and name; only P, R, F, B, I and T keep stock.
const QList<std::pair<QString, QString>> &Tipos();
bool TipoComEstoque(const QString &Letra);
// The letters, each an SQL literal, joined by ",".
QString TiposSql(const QStringList &Letras);
QComboBox *Combo(QWidget *Pai, const char *Nome, const QList<std::pair<int, QString>> &Itens);
void Escolhe(QComboBox *Combo, int Valor);

// Layout pieces: a bold caption and a computed text, in millimetres.
TQRLabel *Rotulo(TQRBand *Banda, const QString &Texto, double Esquerda, double Topo, double Largura,
                 Qt::Alignment Alinhamento = Qt::AlignLeft);
TQRExpr *Valor(TQRBand *Banda, const QString &Nome, double Esquerda, double Topo, double Largura,
               std::function<QVariant()> Expressao, const QString &Mascara = {}, Qt::Alignment Alinhamento = Qt::AlignLeft);
// "1 item", "3 itens".
QString Itens(int Quantos);

// The branch, sector, category and supplier a stock report is filtered by: their fields in the
// parameters, the lists they are chosen from (the suppliers of some product only) and their
// lookups on the page, each with its "(Todas)"/"(Todos)".
struct TFiltros {
    TQuery *Unidades, *Setores, *Categorias, *Fornecedores;
    TDBLookupComboBox *Unidade, *Setor, *Categoria, *Fornecedor;
};
TFiltros CriaFiltros(QObject *Dono, TMemTable *Parametros, TDataSource *Dados, QWidget *Pagina);

// A period's four boxes on the page, "dd/MM/yyyy" and "HH:mm:ss", named as the reports read
// them back (dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal).
struct TPeriodo {
    QDateEdit *DataInicial, *DataFinal;
    QTimeEdit *HoraInicial, *HoraFinal;
};
TPeriodo CriaPeriodo(QWidget *Pagina);

} // namespace RelatoriosDeEstoque

// The report dialog with the filters every stock report has: branch (locked with a single
// branch), sector (locked with a single sector), category, supplier, the kinds ticked and
// consignment (both, consigned, not consigned; never remembered). Each choice is remembered
// under its control's name; a run with no kind ticked is refused before any query.
class T_fmDIFiltrosDeEstoque : public T_fmDI {
    Q_OBJECT
public:
    T_fmDIFiltrosDeEstoque(QWidget *parent, const QString &Nome, const QString &Titulo);

    TDBLookupComboBox *lcUnidade, *lcSetor, *lcCategoria, *lcFornecedor;
    QListWidget *clTipos;
    QCheckBox *chConsignado;
    // The period, date and time at each end, of the dialogs that ask for one (null otherwise).
    QDateEdit *dpDataInicial = nullptr, *dpDataFinal = nullptr;
    QTimeEdit *dpHoraInicial = nullptr, *dpHoraFinal = nullptr;

    qint16 Unidade() const;
    qint16 Setor() const;
    qint16 Categoria() const;
    QString Fornecedor() const;
    QStringList TiposMarcados() const;
    int Consignado() const;   // -1 both, 0 not consigned, 1 consigned
    // "Unidade: ...;Setor: ...;Categoria: ...;Fornecedor: ..." of the chosen ones.
    QString TextoDosFiltros() const;
    // The period's ends, each date with its time.
    TDateTime Inicio() const;
    TDateTime Fim() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;
    // The remembered filters into a new parameter row.
    void LeFiltros();
    void ExigeTipos();
    // The period's four pickers on the fields page, dates "dd/MM/yyyy" and times "HH:mm:ss".
    void CriaPeriodo();
    // The period as the form's row "&Entre:" start date and time "e:" end date and time.
    void LinhaDoPeriodo(QFormLayout *Formulario);
    // A new run's period: from the first day of the current month at 00:00:00 to the end given.
    void PeriodoPadrao(const QDate &DataFinal, const QTime &HoraFinal);
    TQuery *qeUnidades_, *qeSetores_, *qeCategorias_, *qeFornecedores_;

private:
    bool abertas_ = false;
};
