/*
 * Writes a replication package to a folder the user picks, optionally limited by a starting date,
 * and shows the progress table by table. Replicacao_Exportar sets ModoCompleto before running the
 * dialog, because both FormShow and tbParametrosNewRecord depend on it. FormShow lists the tables,
 * tbParametrosBeforePost runs the export and updates those same rows through callbacks, and
 * tbParametrosAfterPost remembers the folder and the day. Choosing and opening a folder go through
 * replaceable static functions.
 */
#include "security/dlReplica_Exportar.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "security/FuncoesReplicacao.h"
#include "security/PacoteDaReplicacao.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <memory>

namespace {
const QString kCaminho = QStringLiteral("Caminho");
} // namespace

// An empty result means that no folder was chosen, which is also what Qt's dialog returns when it
// is cancelled.
std::function<QString(QWidget *, const QString &)> T_dlReplica_Exportar::EscolhePasta = [](QWidget *parent,
                                                                                         const QString &inicio) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Pasta de Envio"), inicio);
};

std::function<void(const QString &)> T_dlReplica_Exportar::AbrePasta = [](const QString &pasta) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(pasta));
};

T_dlReplica_Exportar::T_dlReplica_Exportar(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("T_dlReplica_Exportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    tbParametros->AddFieldDef(kCaminho, TFieldType::String, 255, true);

    edCaminho = new TDBEdit(pnCampos);
    edCaminho->setObjectName(QStringLiteral("edCaminho"));
    // a folder path: its letters must stay as typed on a file system that tells them apart
    fm::KeepTypedText(edCaminho);
    edCaminho->SetDataSource(dsDados);
    edCaminho->SetDataField(kCaminho);
    buCaminho = new QPushButton(QStringLiteral("..."), pnCampos);
    buCaminho->setObjectName(QStringLiteral("buCaminho"));
    // Push buttons in a QDialog are auto-default, so without this Enter could open the folder
    // chooser instead of confirming the dialog.
    buCaminho->setAutoDefault(false);
    // buCaminhoClick throws when the folder is not valid. The exception is caught and shown here
    // because Qt does not support exceptions leaving a slot.
    connect(buCaminho, &QPushButton::clicked, this, [this] {
        try {
            buCaminhoClick();
        } catch (const std::exception &e) {
            Funcoes::Erro(QString::fromUtf8(e.what()));
        }
    });
    chDataInicial = new QCheckBox(QStringLiteral("&A partir de:"), pnCampos);
    chDataInicial->setObjectName(QStringLiteral("chDataInicial"));
    dtDataInicial = new QDateEdit(pnCampos);
    dtDataInicial->setObjectName(QStringLiteral("dtDataInicial"));
    dtDataInicial->setCalendarPopup(true);
    dtDataInicial->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    connect(chDataInicial, &QCheckBox::toggled, dtDataInicial, &QWidget::setEnabled);
    lvArquivos = new QTreeWidget(pnCampos);
    lvArquivos->setObjectName(QStringLiteral("lvArquivos"));
    lvArquivos->setHeaderLabels({QStringLiteral("Arquivo")});
    lvArquivos->setRootIsDecorated(false);
    lbStatus = new QLabel(pnCampos);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));

    auto *grade = new QGridLayout;
    auto *rotulo = new QLabel(QStringLiteral("&Caminho:"), pnCampos);
    rotulo->setBuddy(edCaminho);
    grade->addWidget(rotulo, 0, 0);
    grade->addWidget(edCaminho, 0, 1);
    grade->addWidget(buCaminho, 0, 2);
    grade->addWidget(chDataInicial, 1, 0);
    grade->addWidget(dtDataInicial, 1, 1);
    grade->addWidget(lvArquivos, 2, 0, 1, 3);
    grade->addWidget(lbStatus, 3, 0, 1, 3);
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
    resize(480, 420);
}

void T_dlReplica_Exportar::FormShow()
{
    lvArquivos->clear();
    const bool matriz = Funcoes::Unidade_Exclusiva2() == 0;
    // The rows must keep the order in which the export numbers its tables, since the progress
    // callbacks find a row only by position. The tree widget owns the items created here.
    for (const QString &t : PacoteDaReplicacao::TabelasExportadas(matriz)) new QTreeWidgetItem(lvArquivos, {t});
    lbStatus->clear();
    if (ModoCompleto) chDataInicial->setChecked(false);
    chDataInicial->setEnabled(!ModoCompleto);
    // Set explicitly because toggled fires only on a change: unticking a box that is already
    // unticked would leave the date field as it was.
    dtDataInicial->setEnabled(!ModoCompleto && chDataInicial->isChecked());
    T_dt::FormShow();
}

void T_dlReplica_Exportar::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    d->FieldByName(kCaminho)->SetAsString(
        ReadFormConfig(QStringLiteral("edCaminho"), Funcoes::AdjustFolderTerm(Funcoes::UserDesktop()) + u8("Replicação")));
    if (!ModoCompleto) {
        // The stored value is the day of the last completed export, so the next one proposes to
        // start there. With nothing stored, or with text that is not a valid ISO date, it falls
        // back to the first day of 2001.
        const QDate data = QDate::fromString(ReadFormConfig(QStringLiteral("dtDataInicial"), QStringLiteral("2001-01-01")),
                                             Qt::ISODate);
        dtDataInicial->setDate(data.isValid() ? data : QDate(2001, 1, 1));
        chDataInicial->setChecked(true);
    }
}

void T_dlReplica_Exportar::buCaminhoClick()
{
    QString inicio = dsDados->DataSet()->FieldByName(kCaminho)->AsString();
    inicio = inicio.trimmed().isEmpty() ? QStringLiteral("/") : Funcoes::AdjustFolderTerm(inicio);
    QString escolhida = EscolhePasta ? EscolhePasta(this, inicio) : QString();
    if (!escolhida.isEmpty()) escolhida = Funcoes::AdjustFolderTerm(escolhida);
    TDataSet *d = dsDados->DataSet();
    // A field can be changed only while its record is being edited or inserted; otherwise the
    // choice is dropped.
    if (d->State() != dsEdit && d->State() != dsInsert) return;
    d->FieldByName(kCaminho)->SetAsString(escolhida);
    // The field already holds the choice at this point, so a refused folder stays visible for
    // correction while the message is shown.
    if (!escolhida.isEmpty() && !QFileInfo(escolhida).isDir()) {
        FuncoesForm::MyFocusControl(edCaminho);
        Funcoes::MyExcept_Please(u8("Informe uma pasta de envio válida."));
    }
}

void T_dlReplica_Exportar::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    PacoteDaReplicacao::TExportacao e;
    e.Caminho = d->FieldByName(kCaminho)->AsString();
    e.Completa = ModoCompleto;
    // In full mode, or with the box unticked, DataInicial keeps its default value and no starting
    // date is passed on.
    if (!ModoCompleto && chDataInicial->isChecked()) e.DataInicial = TDateTime::fromDate(dtDataInicial->date());
    PacoteDaReplicacao::TAndamento andamento;
    // Tables are counted from 1 and rows from 0, so table 1 updates row 0. topLevelItem returns
    // null beyond the end of the list, and such a step is simply not displayed.
    andamento.Tabela = [this](int n, int, const QString &tabela) {
        QTreeWidgetItem *item = lvArquivos->topLevelItem(n - 1);
        if (!item) return;
        item->setCheckState(0, Qt::Unchecked);
        item->setText(0, u8("Gravando a tabela %1...").arg(tabela));
        lvArquivos->setCurrentItem(item);
        lvArquivos->scrollToItem(item);
    };
    // Replaces the progress text with the path of the written file and ticks the row, so the
    // finished list shows what was produced.
    andamento.TabelaConcluida = [this](int n, const QString &arquivo) {
        if (QTreeWidgetItem *item = lvArquivos->topLevelItem(n - 1)) {
            item->setText(0, QDir::toNativeSeparators(arquivo));
            item->setCheckState(0, Qt::Checked);
        }
    };
    andamento.Status = [this](const QString &texto) { lbStatus->setText(texto); };
    // The callbacks hold this dialog's pointer and are handed over for this call. An exception
    // from the export skips the lines below, so Pasta keeps its former value and the record is not
    // posted.
    const PacoteDaReplicacao::TResultadoDaExportacao r = PacoteDaReplicacao::Exporta(e, andamento);
    Pasta = r.Pasta;
    // Keeps the last status text reported by the export and places it after the success sentence.
    lbStatus->setText(u8("Exportação concluída com sucesso. ") + lbStatus->text() + u'.');
    if (Funcoes::Confirma(u8("Processamento de exportação concluído com êxito.\r\n\r\nArquivos gravados na pasta: \r\n\"%1\"."
                             "\r\n\r\nVocê deseja abrir a pasta de exportação agora?")
                              .arg(QDir::toNativeSeparators(r.Pasta))))
        if (AbrePasta) AbrePasta(r.Pasta);
}

void T_dlReplica_Exportar::tbParametrosAfterPost(TDataSet *d)
{
    // Written only after the post has gone through, so a failed export does not move the starting
    // date forward. Today's date is stored, not the one in the field, and a full export stores it
    // as well.
    WriteFormConfig(QStringLiteral("edCaminho"), d->FieldByName(kCaminho)->AsString());
    WriteFormConfig(QStringLiteral("dtDataInicial"), QDate::currentDate().toString(Qt::ISODate));
    T_dt::tbParametrosAfterPost(d);
}

namespace dlReplica_Exportar {

bool Replicacao_Exportar(bool Completo)
{
    auto dialogo = std::make_unique<T_dlReplica_Exportar>();
    // Must come before exec, which shows the form and fills its fields according to this mode.
    dialogo->ModoCompleto = Completo;
    return dialogo->exec() == QDialog::Accepted;
}

} // namespace dlReplica_Exportar
