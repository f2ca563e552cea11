#pragma once
// "Históricos": the chart of histories that classifies every launch. Codes of the level
// column follow the digit groups of the shared mask (Históricos\Formato); the upper levels
// group, the leaves (analytic) are what launches use. The register keeps the tree sound: a
// code has an existing synthetic parent, an analytic history has no subordinates, a synthetic
// one no launches, a history with subordinates is never deleted, and abbreviations are unique.
//
// The rules are routines of their own, run by the form and by the tests alike. Every code and
// pattern reaches the database bound, never pasted into a statement.

#include "shell/cadastros/fmDBSimples.h"

namespace fmDBHistoricos {

// The kinds of history offered, in the register's order: (code, name).
const QList<std::pair<int, QString>> &Tipos();
// The next code of the key: the largest Código read as a number plus 1, four digits.
QString ProximoCodigo();
// A level code typed on a new row (Novo) or an existing one, after its blanks are dropped:
// the code to store, or a refusal. On a new row a group (or nothing, the top) gives its next
// free child code; a child code keeps its level's length, so groups beginning with "0" keep
// their leading zeros.
QString EntraNivel(const QString &Nivel, bool Novo);
// The rules of the level of a row about to be saved: the parent exists and is synthetic, an
// analytic history has no subordinates, a synthetic one no launches.
void ValidaNivel(const QString &Codigo, const QString &Nivel, bool Analitico);
// Refuses an abbreviation another history holds.
void ValidaSigla(const QString &Codigo, const QString &Sigla);
// Refuses deleting a history with subordinates.
void ValidaExclusao(const QString &Nivel);
// The histories whose level begins with Nivel, other than itself.
int Subordinados(const QString &Nivel);
// The launches of the history.
int Lancamentos(const QString &Codigo);
// The code as the mask shows it ("1.01").
QString NivelFormatado(const QString &Nivel);

} // namespace fmDBHistoricos

class T_fmDBHistoricos : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBHistoricos(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao, *edNivel, *edSigla, *edQde_Mensal;
    TDBCheckBox *ckAnalitico;
    TDBLookupComboBox *lcNatureza, *lcTipo;

protected:
    void ControlEnter(QWidget *Sender) override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;
    void acExcluirExecute() override;

private:
    void nivelSetText(TField *Campo, const QString &Texto);
};
