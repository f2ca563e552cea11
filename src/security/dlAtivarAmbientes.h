#pragma once
// dlAtivarAmbientes: older installations described their rooms in the shared settings
// (section AMBIENTES: the stock names under "Descrições", one room under each of the keys 1
// to 10, with the sector and kitchen printer of each stock served there). The dialog shows what
// that setting holds and, on confirmation, replaces the rooms of every branch with it in one
// transaction: the rooms of each branch, a room row for every product, the sector and printer
// of the room's stocks, and a printer row per room and stock (found again on a second import).
//
// A setting without rooms is refused: the import would only wipe the rooms of every branch and
// the room of every order. Every value reaches the database bound.

#include "shell/dl.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class QTreeWidget;
class TMemTable;

namespace dlAtivarAmbientes {

using TCodigoNome = QPair<int, QString>;

// What the old setting holds: the stock names from "Descrições" in their order and the rooms
// found (number, name) in key order.
struct TConfiguracao {
    QList<TCodigoNome> Estoques;
    QList<TCodigoNome> Ambientes;
};

// Reads the old setting into the lists and the rows of Tabela (opened empty first; one row per
// room and valid stock part: Ambiente, Ambiente_Nome, Estoque, Estoque_Nome, Setor,
// Setor_Nome, Impressora).
TConfiguracao Carrega(TMemTable *Tabela);
// Defines the fields of a rooms table as Carrega fills it.
void DefineTabela(TMemTable *Tabela);

// The Impressoras row for a room, a stock and a printer description: the row named
// "<room>.<stock>..." with that description, else a new one under the first free such name.
// 0 for an empty description.
int SubImpressora(qint16 Ambiente, const QString &Estoque, const QString &Descricao);

// The import in one transaction (rolled back on any failure). Raises, changing nothing, when
// the setting has no room.
void Importa(const TConfiguracao &Configuracao, TMemTable *Tabela);

// Fault injection for the tests: called before each statement of the import with its text.
extern std::function<void(const QString &sql)> AntesDoComando;

} // namespace dlAtivarAmbientes

class T_dlAtivarAmbientes : public T_dl {
    Q_OBJECT
public:
    explicit T_dlAtivarAmbientes(QWidget *parent = nullptr);

    TMemTable *tbAmbientes;
    QTreeWidget *grAmbientesTV;
    const dlAtivarAmbientes::TConfiguracao &Configuracao() const { return configuracao_; }

protected:
    void buOKClick() override;

private:
    void mostraGrade();
    dlAtivarAmbientes::TConfiguracao configuracao_;
};
