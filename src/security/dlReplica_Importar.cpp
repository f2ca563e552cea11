/*
 * Runs the import of a replication package from a small dialog with a folder field, a table list
 * and a status line. Showing the dialog fills the list with the tables this side takes in, and a
 * new parameter record proposes the folder used last. Posting that record is what starts the work:
 * the before-post handler stores the folder, builds three progress callbacks and hands them to the
 * package importer. The callbacks find their row through the list itself, first by table name and
 * then as the current item, so list and importer must agree on the table names.
 */
#include "security/dlReplica_Importar.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "security/dlReplica_Exportar.h"
#include "security/FuncoesReplicacao.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {
const QString kCaminho = QStringLiteral("Caminho");
} // namespace

T_dlReplica_Importar::T_dlReplica_Importar(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("T_dlReplica_Importar"));
    setWindowTitle(QStringLiteral("Importar"));
    tbParametros->AddFieldDef(kCaminho, TFieldType::String, 255, true);

    edCaminho = new TDBEdit(pnCampos);
    edCaminho->setObjectName(QStringLiteral("edCaminho"));
    // a folder path: its letters must stay as typed on a file system that tells them apart
    fm::KeepTypedText(edCaminho);
    edCaminho->SetDataSource(dsDados);
    edCaminho->SetDataField(kCaminho);
    buCaminho = new QPushButton(QStringLiteral("..."), pnCampos);
    buCaminho->setObjectName(QStringLiteral("buCaminho"));
    buCaminho->setAutoDefault(false);
    // The handler catches here because Qt does not support exceptions leaving a slot;
    // buCaminhoClick raises one for an invalid folder.
    connect(buCaminho, &QPushButton::clicked, this, [this] {
        try {
            buCaminhoClick();
        } catch (const std::exception &e) {
            Funcoes::Erro(QString::fromUtf8(e.what()));
        }
    });
    lvArquivos = new QTreeWidget(pnCampos);
    lvArquivos->setObjectName(QStringLiteral("lvArquivos"));
    lvArquivos->setHeaderLabels({QStringLiteral("Arquivo")});
    lvArquivos->setRootIsDecorated(false);
    // With sorting on, a row can move when its text changes, so the progress code holds item
    // pointers and never row numbers across such a change.
    lvArquivos->setSortingEnabled(true);
    lvArquivos->sortByColumn(0, Qt::AscendingOrder);
    lbStatus = new QLabel(pnCampos);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));

    auto *grade = new QGridLayout;
    auto *rotulo = new QLabel(QStringLiteral("&Caminho:"), pnCampos);
    rotulo->setBuddy(edCaminho);
    grade->addWidget(rotulo, 0, 0);
    grade->addWidget(edCaminho, 0, 1);
    grade->addWidget(buCaminho, 0, 2);
    grade->addWidget(lvArquivos, 1, 0, 1, 3);
    grade->addWidget(lbStatus, 2, 0, 1, 3);
    // QWidget::setLayout refuses a second layout while one is installed, so the panel's existing
    // one has to be deleted first.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
    resize(480, 420);
}

void T_dlReplica_Importar::FormShow()
{
    // An import rewrites row texts and check marks, so the list is rebuilt at each showing. The
    // items belong to the tree, and clear() deletes them.
    lvArquivos->clear();
    // An exclusive branch of 0 means the head office; the answer selects which set of tables is
    // listed.
    const bool matriz = Funcoes::Unidade_Exclusiva2() == 0;
    for (const QString &t : PacoteDaReplicacao::TabelasImportadas(matriz)) new QTreeWidgetItem(lvArquivos, {t});
    lbStatus->clear();
    T_dt::FormShow();
}

void T_dlReplica_Importar::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    // The key read here is the one tbParametrosBeforePost writes. Until a folder has been stored,
    // the default is "Replicação/" under the user's desktop.
    d->FieldByName(kCaminho)->SetAsString(ReadFormConfig(
        QStringLiteral("edCaminho"), Funcoes::AdjustFolderTerm(Funcoes::UserDesktop()) + u8("Replicação/")));
}

void T_dlReplica_Importar::buCaminhoClick()
{
    QString inicio = dsDados->DataSet()->FieldByName(kCaminho)->AsString();
    inicio = inicio.trimmed().isEmpty() ? QStringLiteral("/") : Funcoes::AdjustFolderTerm(inicio);
    // The chooser is the export dialog's replaceable hook, so replacing it there changes both
    // dialogs. With no hook installed the result is an empty string, the same as a cancelled
    // choice.
    QString escolhida = T_dlReplica_Exportar::EscolhePasta ? T_dlReplica_Exportar::EscolhePasta(this, inicio) : QString();
    if (!escolhida.isEmpty()) escolhida = Funcoes::AdjustFolderTerm(escolhida);
    TDataSet *d = dsDados->DataSet();
    // The field can be written only while the record is being edited or inserted; in other states
    // the choice is dropped.
    if (d->State() != dsEdit && d->State() != dsInsert) return;
    d->FieldByName(kCaminho)->SetAsString(escolhida);
    if (!escolhida.isEmpty() && !QFileInfo(escolhida).isDir()) {
        FuncoesForm::MyFocusControl(edCaminho);
        Funcoes::MyExcept_Please(u8("Informe uma pasta de envio válida."));
    }
}

// Passes its arguments on to the function of the same name in PacoteDaReplicacao. The
// qualification is needed: an unqualified call would find this method again and recurse.
void T_dlReplica_Importar::ImportaTabela(const PacoteDaReplicacao::TTabelaDoPacote &Tabela,
                                         PacoteDaReplicacao::TContagem &Contagem, int Numero, int Total)
{
    PacoteDaReplicacao::ImportaTabela(Tabela, Contagem, Numero, Total);
}

void T_dlReplica_Importar::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    const QString caminho = d->FieldByName(kCaminho)->AsString();
    // Stored before the import starts, so the folder is proposed again next time even if the
    // import fails.
    WriteFormConfig(QStringLiteral("edCaminho"), caminho);
    PacoteDaReplicacao::TAndamento andamento;
    // Matches the stored table name as well as the visible text, because a finished row shows its
    // file path instead of the table name.
    auto itemDe = [this](const QString &tabela) -> QTreeWidgetItem * {
        for (int i = 0; i < lvArquivos->topLevelItemCount(); ++i)
            if (lvArquivos->topLevelItem(i)->data(0, Qt::UserRole).toString() == tabela
                || lvArquivos->topLevelItem(i)->text(0) == tabela)
                return lvArquivos->topLevelItem(i);
        return nullptr;
    };
    andamento.Tabela = [this, itemDe](int, int, const QString &tabela) {
        if (QTreeWidgetItem *item = itemDe(tabela)) {
            item->setData(0, Qt::UserRole, tabela);
            // A tree item has no check box until a check state is set: waiting rows show none, the
            // running one an empty box and a finished one a tick.
            item->setCheckState(0, Qt::Unchecked);
            lvArquivos->setCurrentItem(item);
            lvArquivos->scrollToItem(item);
        }
    };
    andamento.TabelaConcluida = [this](int, const QString &arquivo) {
        if (QTreeWidgetItem *item = lvArquivos->currentItem()) {
            item->setText(0, QDir::toNativeSeparators(arquivo));
            item->setCheckState(0, Qt::Checked);
        }
    };
    // The status line is refreshed at most once a second: it would cost more than the rows.
    auto relogio = std::make_shared<QElapsedTimer>();
    // The first text passes because the timer is not yet valid. With texts at 0, 400 and 1100 ms,
    // the first and third are shown and the second is dropped. The timer is shared through a
    // pointer since the callback may be copied and its captures are const.
    andamento.Status = [this, relogio](const QString &texto) {
        if (relogio->isValid() && relogio->elapsed() < 1000) return;
        relogio->start();
        lbStatus->setText(texto);
    };
    Resultado = PacoteDaReplicacao::Importa(caminho, andamento);
    // Written straight to the label, past the one-second limit, so the final count is shown even
    // when the last progress text was dropped. An exception from Importa skips this and the
    // success message.
    lbStatus->setText(PacoteDaReplicacao::TextoDaContagem(Resultado.Contagem));
    Funcoes::Alerta(u8("Processamento de importação concluído com êxito!"));
    if (!Resultado.AvisoDeNumeracao.isEmpty()) Funcoes::Alerta(Resultado.AvisoDeNumeracao);
}
