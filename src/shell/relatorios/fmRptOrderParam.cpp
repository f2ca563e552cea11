/*
 * Shows the parameters of one report in a grid and moves the selected one up or down by exchanging
 * positions in tb_Rel_Parametros. The table holds the order, linhas_ mirrors it, and row i of the
 * grid stands for linhas_[i]. The constructor first renumbers all rows, which troca() depends on,
 * and each move is committed before abre() reads the list again. Closing the dialog therefore has
 * nothing left to save.
 */
#include "shell/relatorios/fmRptOrderParam.h"

#include "shell/relatorios/fmRptManager.h"

#include "core/db/Conexao.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "shell/fm.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>


T_fmRptOrderParam::T_fmRptOrderParam(int Relatorio, funcoes2::TConexaoLeitura *, std::function<void()>, QWidget *parent)
    : QDialog(parent), relatorio_(Relatorio)
{
    setObjectName(QStringLiteral("fmRptOrderParam"));
    setWindowTitle(QStringLiteral("Ordem dos Parâmetros"));
    setWindowFlag(Qt::Tool);
    resize(330, 300);

    DBGrid1 = new QTableWidget(0, 1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Parâmetro")});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn2 = new QPushButton(QStringLiteral("▲"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Subir o parâmetro selecionado"));
    BitBtn1 = new QPushButton(QStringLiteral("▼"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Descer o parâmetro selecionado"));
    BitBtn3 = new QPushButton(QStringLiteral("Concluir"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setDefault(true);

    auto *lado = new QVBoxLayout;
    lado->addStretch();
    lado->addWidget(BitBtn2);
    lado->addWidget(BitBtn1);
    lado->addStretch();
    auto *cima = new QHBoxLayout;
    cima->addWidget(DBGrid1);
    cima->addLayout(lado);
    auto *baixo = new QHBoxLayout;
    baixo->addStretch();
    baixo->addWidget(BitBtn3);
    auto *tudo = new QVBoxLayout(this);
    tudo->addLayout(cima);
    tudo->addLayout(baixo);

    fm::Handle(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    fm::Handle(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::accept);

    // Numbers every parameter in its present order; one without a position comes first.
    abre(0);
    {
        // Moves exchange ordem values, so these must be distinct: swapping two equal ones would
        // change nothing. Stored positions of null, 2, 2, 5 become 1, 2, 3, 4. The single commit
        // after the loop keeps the numbering together.
        DataBase::TTransacao t;
        for (int i = 0; i < linhas_.size(); ++i) {
            fmRptManager::Padrao().Execute(QStringLiteral("UPDATE tb_Rel_Parametros SET ordem = :ordem WHERE codigo = :codigo"),
                             {i + 1, linhas_[i].codigo});
            // Keeps the copy in step with the table, since troca() takes the positions to exchange
            // from linhas_ without reading them again.
            linhas_[i].ordem = i + 1;
        }
        t.Commit();
    }
    if (!linhas_.isEmpty()) DBGrid1->setCurrentCell(0, 0);
}

// Fills linhas_ and the grid in the same loop so that their indexes agree. Equal positions are
// ordered by codigo, which makes the result repeatable.
void T_fmRptOrderParam::abre(int Selecionar)
{
    // A parameter never numbered (a new one) has no ordem: it sorts first on both engines.
    const TSqlRows rows = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT codigo, nome, ordem FROM tb_Rel_Parametros WHERE relatorio = :relatorio "
                       "ORDER BY CASE WHEN ordem IS NULL THEN 0 ELSE 1 END, ordem, codigo"),
        {relatorio_});
    linhas_.clear();
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(int(rows.rows.size()));
    int atual = 0;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const auto &r = rows.rows[i];
        // A null ordem is read as 0 here; the constructor replaces it with a real position right
        // after the first load.
        linhas_ << TLinha{r[0].toInt(), r[1].toString(), r[2].toInt()};
        DBGrid1->setItem(i, 0, new QTableWidgetItem(r[1].toString()));
        if (linhas_.last().codigo == Selecionar) atual = i;
    }
    if (!linhas_.isEmpty()) DBGrid1->setCurrentCell(atual, 0);
}

// With A, B, C at 1, 2, 3 and A selected, a Delta of +1 gives atual 0 and outra 1: A is written
// with 2 and B with 1, and the list comes back as B, A, C.
void T_fmRptOrderParam::troca(int Delta)
{
    const int atual = DBGrid1->currentRow();
    const int outra = atual + Delta;
    // The current row is -1 when nothing is selected; with Delta +1 that would make outra a valid
    // 0, so atual needs its own test.
    if (atual < 0 || outra < 0 || outra >= linhas_.size()) return;
    const TLinha a = linhas_[atual];
    const TLinha b = linhas_[outra];
    {
        // Both updates belong to one transaction, because one without the other would leave two
        // parameters at the same position.
        DataBase::TTransacao t;
        const QString sql = QStringLiteral("UPDATE tb_Rel_Parametros SET ordem = :ordem WHERE codigo = :codigo");
        fmRptManager::Padrao().Execute(sql, {b.ordem, a.codigo});
        fmRptManager::Padrao().Execute(sql, {a.ordem, b.codigo});
        t.Commit();
    }
    // Passing the moved parameter's code keeps it selected in its new row, so repeated clicks
    // carry the same parameter further.
    abre(a.codigo);
    DBGrid1->setFocus();
}

void T_fmRptOrderParam::BitBtn2Click() { troca(-1); }

void T_fmRptOrderParam::BitBtn1Click() { troca(+1); }
