/*
 * Shows the rows of Regras in two grids, those without access to the report at the left and those
 * with it at the right. A grant is a row in tb_Rel_Permissoes_Regras, which the arrow buttons
 * insert or delete. After each change requery() rebuilds both grids from the database, so no list
 * of grants is kept in memory. "&OK" merely closes the dialog, as the changes are already written.
 */
#include "shell/relatorios/fmRptPermissoes.h"

#include "shell/relatorios/fmRptManager.h"

#include "core/db/Conexao.h"
#include "core/values/Exception.h"
#include "shell/fm.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Both grids are read-only and select one whole row at a time, so selecionado() has at most one
// row to consider.
QTableWidget *novaGrade(const QString &nome)
{
    auto *g = new QTableWidget(0, 1);
    g->setObjectName(nome);
    g->setHorizontalHeaderLabels({QStringLiteral("Descrição")});
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// Expects the code in column 0 and the description in column 1 of each result row. The code is
// stored under Qt::UserRole in the visible item, where selecionado() finds it again.
void preenche(QTableWidget *grid, const TSqlRows &rows)
{
    // Dropping to zero rows first deletes the old items, and with them the old selection.
    grid->setRowCount(0);
    grid->setRowCount(int(rows.rows.size()));
    for (int i = 0; i < rows.rows.size(); ++i) {
        auto *item = new QTableWidgetItem(rows.rows[i][1].toString());
        item->setData(Qt::UserRole, rows.rows[i][0].toInt());
        grid->setItem(i, 0, item);
    }
    // Selecting the first row lets the same button be pressed repeatedly: with three groups at the
    // left, three clicks on ">" grant them one after the other.
    if (grid->rowCount() > 0) grid->setCurrentCell(0, 0);
}

} // namespace

T_fmRptPermissoes::T_fmRptPermissoes(int Relatorio, funcoes2::TConexaoLeitura *, std::function<void()>, QWidget *parent)
    : QDialog(parent), relatorio_(Relatorio)
{
    setObjectName(QStringLiteral("fmRptPermissoes"));
    setWindowTitle(QStringLiteral("Grupos que Podem Acessar"));
    setWindowFlag(Qt::Tool);
    resize(520, 320);

    Label1 = new QLabel(QStringLiteral("Grupos não Habilitados:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Grupos Habilitados:"));
    Label2->setObjectName(QStringLiteral("Label2"));
    DBGrid1 = novaGrade(QStringLiteral("DBGrid1"));
    DBGrid2 = novaGrade(QStringLiteral("DBGrid2"));
    Label1->setBuddy(DBGrid1);
    Label2->setBuddy(DBGrid2);
    BitBtn2 = new QPushButton(QStringLiteral(">"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Habilitar o grupo selecionado"));
    BitBtn1 = new QPushButton(QStringLiteral("<"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Desabilitar o grupo selecionado"));
    BitBtn3 = new QPushButton(QStringLiteral("&OK"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setDefault(true);

    auto *meio = new QVBoxLayout;
    meio->addStretch();
    meio->addWidget(BitBtn2);
    meio->addWidget(BitBtn1);
    meio->addStretch();
    auto *grade = new QGridLayout;
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(Label2, 0, 2);
    grade->addWidget(DBGrid1, 1, 0);
    grade->addLayout(meio, 1, 1);
    grade->addWidget(DBGrid2, 1, 2);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn3);
    auto *tudo = new QVBoxLayout(this);
    tudo->addLayout(grade);
    tudo->addLayout(botoes);

    fm::Handle(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    fm::Handle(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::accept);

    requery();
}

// The two queries differ only in the NOT, so they split Regras by the same list of grants. With
// groups 1, 2, 3 and a grant for 2, the left grid shows 1 and 3 and the right one shows 2.
void T_fmRptPermissoes::requery()
{
    TConnection &c = fmRptManager::Padrao();
    preenche(DBGrid1, c.Select(QStringLiteral("SELECT Código, Descrição FROM Regras "
                                              "WHERE NOT Código IN (SELECT regra FROM tb_Rel_Permissoes_Regras "
                                              "WHERE relatorio = :relatorio) ORDER BY Código"),
                               {relatorio_}));
    preenche(DBGrid2, c.Select(QStringLiteral("SELECT Código, Descrição FROM Regras "
                                              "WHERE Código IN (SELECT regra FROM tb_Rel_Permissoes_Regras "
                                              "WHERE relatorio = :relatorio) ORDER BY Código"),
                               {relatorio_}));
}

// Reads column 0 without a null test because preenche() puts an item in every row it creates. The
// callers take any negative result as "nothing to do", so codes are expected to be zero or
// greater.
int T_fmRptPermissoes::selecionado(QTableWidget *grid)
{
    if (grid->rowCount() == 0) return -1;
    const int linha = grid->currentRow() < 0 ? 0 : grid->currentRow();
    return grid->item(linha, 0)->data(Qt::UserRole).toInt();
}

void T_fmRptPermissoes::BitBtn2Click()
{
    const int regra = selecionado(DBGrid1);
    if (regra < 0) return;
    // The left grid lists only groups that had no grant at the last requery(), so a pair is
    // normally inserted once.
    fmRptManager::Padrao().Execute(QStringLiteral("INSERT INTO tb_Rel_Permissoes_Regras (relatorio, regra) VALUES (:relatorio, :regra)"),
                     {relatorio_, regra});
    // Reached only if the statement did not throw; otherwise both grids keep showing the earlier
    // state.
    requery();
}

void T_fmRptPermissoes::BitBtn1Click()
{
    const int regra = selecionado(DBGrid2);
    if (regra < 0) return;
    // Both columns are in the condition: relatorio alone would revoke every group of this report,
    // and regra alone would revoke the group from every report.
    fmRptManager::Padrao().Execute(QStringLiteral("DELETE FROM tb_Rel_Permissoes_Regras WHERE relatorio = :relatorio AND regra = :regra"),
                     {relatorio_, regra});
    requery();
}
