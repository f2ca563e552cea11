/*
 * Builds a one-page wizard that inserts or edits a row of tb_Rel_Relatorios. The constructor lays
 * out the controls, fills the group list and, for an edit, has carrega() copy the stored row into
 * them. A change of the file name runs DBEdit4Change(), whose verdict goes through the page's
 * aceita() to the confirm button. Confirming enters at accept(), which asks and writes through
 * JvWizard1FinishButtonClick() and grava(), and closes the wizard only when nothing was thrown.
 * Every statement here runs on fmRptManager::Padrao(); leitura_ is used only to test the
 * definition file.
 */
#include "shell/relatorios/fmRptNovoRelatorio.h"

#include "core/db/Conexao.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/T_dm.h"
#include "shell/fm.h"
#include "shell/relatorios/fmRptManager.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace {


// An empty editor goes to the statement as Funcoes::VarNull() and not as an empty string, so nome
// and arquivo have a single form for "not filled in".
QVariant textoOuNulo(const QString &texto) { return texto.isEmpty() ? Funcoes::VarNull() : QVariant(texto); }

} // namespace

// The wizard's one page; "&Confirmar" follows whether the file was accepted.
class T_fmRptNovoRelatorio::TPagina : public QWizardPage {
public:
    using QWizardPage::QWizardPage;
    // QWizard asks this to decide whether the finish button is enabled, and asks again only when
    // completeChanged() is emitted; aceito must therefore be changed through aceita().
    bool isComplete() const override { return aceito; }
    void aceita(bool sim)
    {
        // An unchanged verdict emits nothing: typing ten letters that name no file leaves the
        // button alone ten times.
        if (aceito == sim) return;
        aceito = sim;
        emit completeChanged();
    }

private:
    // Starts refused, so a new report cannot be confirmed before a file name has passed
    // DBEdit4Change().
    bool aceito = false;
};

// The mode is copied from fmRptManager::ModoEdicao here, so the caller must set it before
// constructing the wizard; a later change has no effect on this one. Mode 1 inserts, and any other
// value is handled as an edit of Relatorio.
T_fmRptNovoRelatorio::T_fmRptNovoRelatorio(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
                                           QWidget *parent)
    : QWizard(parent), relatorio_(Relatorio), modo_(fmRptManager::ModoEdicao), leitura_(Leitura),
      atualiza_(std::move(Atualiza))
{
    setObjectName(QStringLiteral("fmRptNovoRelatorio"));
    setWindowTitle(QStringLiteral("Relatórios"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonText(QWizard::FinishButton, QStringLiteral("&Confirmar"));
    setButtonText(QWizard::CancelButton, QStringLiteral("&Cancelar"));
    // The layout names only these two buttons, so Back and Next do not appear on the single page.
    setButtonLayout({QWizard::Stretch, QWizard::FinishButton, QWizard::CancelButton});
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("btnConfirmar"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("btnCancelar"));

    // One page: the new report's or the edited one's, as the manager asked.
    pagina_ = new TPagina;
    if (modo_ == 1) {
        pagina_->setObjectName(QStringLiteral("JvWizardWelcomePage1"));
        pagina_->setTitle(QStringLiteral("Inserção de Relatório"));
        pagina_->setSubTitle(QStringLiteral("Insira um nome para o seu novo relatório a ser disponibilizado..."));
    } else {
        pagina_->setObjectName(QStringLiteral("JvWizardWelcomePage2"));
        pagina_->setTitle(QStringLiteral("Edição de Relatório"));
        pagina_->setSubTitle(QStringLiteral("Selecione o relatório que você deseja editar..."));
    }

    DBLookupComboBox1 = new QComboBox;
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBEdit1 = new QLineEdit;
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(50);
    DBEdit4 = new QLineEdit;
    DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
    DBEdit4->setMaxLength(255);
    auto *marque = new QLabel(QStringLiteral("Marque os botões que deseja habilitar...:"));
    marque->setObjectName(QStringLiteral("Label4"));
    marque->setEnabled(false);
    auto caixa = [](const char *nome, const QString &texto) {
        auto *c = new QCheckBox(texto);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    DBCheckBox1 = caixa("DBCheckBox1", QStringLiteral("Visualizar"));
    DBCheckBox2 = caixa("DBCheckBox2", QStringLiteral("Imprimir"));
    DBCheckBox3 = caixa("DBCheckBox3", QStringLiteral("Exportar"));
    DBCheckBox4 = caixa("DBCheckBox4", QStringLiteral("Auditar"));
    DBCheckBox5 = caixa("DBCheckBox5", QStringLiteral("Atualizar nome das tabelas no relatório"));

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QStringLiteral("&Grupo:"), DBLookupComboBox1);
    form->addRow(QStringLiteral("&Nome/Rótulo:"), DBEdit1);
    form->addRow(QStringLiteral("Nome do &Arquivo (sem o caminho completo):"), DBEdit4);
    auto *layout = new QVBoxLayout(pagina_);
    layout->addLayout(form);
    layout->addWidget(marque);
    for (QCheckBox *c : {DBCheckBox1, DBCheckBox2, DBCheckBox3, DBCheckBox4, DBCheckBox5}) layout->addWidget(c);
    layout->addStretch();
    addPage(pagina_);
    resize(480, 440);

    // The master group's report groups, by name.
    const TSqlRows grupos = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT codigo, nome FROM tb_Rel_Grupos WHERE COALESCE(grupomestre, '') = :grupomestre ORDER BY nome"),
        {fmRptManager::GrupoMestre.trimmed()});
    // The visible text is the name, while the code travels as item data; grava() and carrega()
    // work with that data and never with the position in the list.
    for (const auto &g : grupos.rows) DBLookupComboBox1->addItem(g[1].toString(), g[0].toInt());
    // A combo box selects its first item as soon as one is added. Clearing the selection makes the
    // group a deliberate choice; if it is left so, grava() writes null.
    DBLookupComboBox1->setCurrentIndex(-1);

    // What keeps a report from being registered at all, said before anything is typed.
    QStringList avisos;
    if (grupos.rows.isEmpty())
        avisos << QStringLiteral("Nenhum grupo de relatórios está cadastrado (tabela tb_Rel_Grupos) para o grupo mestre "
                                 "\"%1\". Peça ao administrador do banco de dados para cadastrá-lo.")
                      .arg(fmRptManager::GrupoMestre.trimmed());
    if (funcoes2::ReportsPath().isEmpty())
        avisos << QStringLiteral("A pasta dos arquivos de relatório não está configurada ou não existe: informe-a na chave "
                                 "ReportsPath da seção [Reports] do arquivo \"%1\".")
                      .arg(T_dm::SystemIniFile());
    lbAviso = new QLabel(avisos.join(QStringLiteral("\n")));
    lbAviso->setObjectName(QStringLiteral("lbAviso"));
    lbAviso->setWordWrap(true);
    lbAviso->setStyleSheet(QStringLiteral("color: #b00000"));
    lbAviso->setVisible(!avisos.isEmpty());
    // The last layout item is the stretch, so count() - 1 puts the notice right above it: with the
    // form, the label, five check boxes and the stretch, count() is 8 and the notice goes in at 7,
    // below the last check box.
    layout->insertWidget(layout->count() - 1, lbAviso);

    // Must be connected before carrega() runs, because the stored file name is tested only through
    // this signal; without it an edited report would open with "&Confirmar" disabled.
    fm::Handle(DBEdit4, &QLineEdit::textChanged, this, [this] { DBEdit4Change(); });
    if (modo_ != 1) carrega();
}

// Fills the controls from the row of relatorio_, provided that its group belongs to the current
// master group. When no row comes back the controls stay as the constructor left them. The column
// order of the SELECT is what the indexes r[0] to r[7] rely on.
void T_fmRptNovoRelatorio::carrega()
{
    const TSqlRows rows = fmRptManager::Padrao().Select(
        QStringLiteral("SELECT r.grupo, r.nome, r.arquivo, r.PermVisualizar, r.PermImprimir, r.PermExportar, "
                       "r.auditar, r.AtualizarTabelas FROM tb_Rel_Relatorios r WHERE r.codigo = :codigo AND "
                       "r.grupo IN (SELECT codigo FROM tb_Rel_Grupos g WHERE COALESCE(g.grupomestre, '') = :grupomestre)"),
        {relatorio_, fmRptManager::GrupoMestre.trimmed()});
    if (rows.rows.isEmpty()) return;
    const auto &r = rows.rows[0];
    // findData() gives -1 for a group that is not in the list, which leaves the combo box without
    // a selection.
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(r[0].toInt()));
    DBEdit1->setText(r[1].toString());
    // A null flag converts to 0 and so shows as unchecked; any other number than 0 shows as
    // checked.
    DBCheckBox1->setChecked(r[3].toInt() != 0);
    DBCheckBox2->setChecked(r[4].toInt() != 0);
    DBCheckBox3->setChecked(r[5].toInt() != 0);
    DBCheckBox4->setChecked(r[6].toInt() != 0);
    DBCheckBox5->setChecked(r[7].toInt() != 0);
    // Loading the file name tests the file, as typing it does (quietly while not shown).
    DBEdit4->setText(r[2].toString());
}

// Runs on each change of the text, so the cheap test for an existing file comes first and
// LoadReport() is spared while a name is half typed. The name is appended directly to the folder,
// which relies on ReportsPath() returning it already passed through AdjustFolderTerm(). Each path
// through the method ends in aceita(), so the button always reflects the text now in the editor.
void T_fmRptNovoRelatorio::DBEdit4Change()
{
    const QString pasta = funcoes2::ReportsPath();
    const QString nome = DBEdit4->text();
    // Without a reports folder nothing can be found; the manager tells why when it runs one.
    if (pasta.isEmpty() || nome.isEmpty() || !QFileInfo(pasta + nome).isFile()) {
        pagina_->aceita(false);
        return;
    }
    // The wizard is not visible yet while the constructor loads a report, so this notice and the
    // one on success appear only for changes made in the open dialog.
    if (isVisible()) Funcoes::Mensagem(QStringLiteral("O arquivo existe.  Aguarde enquanto o arquivo é avaliado..."));
    if (fmRptManager::LoadReport(nome, leitura_)) {
        if (isVisible()) Funcoes::MyMessageBox(QStringLiteral("Arquivo em perfeito estado."), Funcoes::MB_OK | Funcoes::MB_ICONQUESTION);
        pagina_->aceita(true);
    } else {
        Funcoes::Erro(QStringLiteral("O arquivo informado não é um arquivo de relatório válido, a query SQL é inválida ou está corrompido."));
        pagina_->aceita(false);
    }
}

// Writes the controls as they stand and checks nothing itself; a failing statement throws, and
// accept() deals with it.
void T_fmRptNovoRelatorio::grava()
{
    const QVariant grupo = DBLookupComboBox1->currentIndex() < 0 ? Funcoes::VarNull() : DBLookupComboBox1->currentData();
    // Values are matched to the placeholders by position. Both statements name the same eight in
    // this order, so a new column has to be added at the same place in the list and in both
    // statements.
    const QVariantList valores{grupo,
                               textoOuNulo(DBEdit1->text()),
                               textoOuNulo(DBEdit4->text()),
                               DBCheckBox1->isChecked() ? 1 : 0,
                               DBCheckBox2->isChecked() ? 1 : 0,
                               DBCheckBox3->isChecked() ? 1 : 0,
                               DBCheckBox4->isChecked() ? 1 : 0,
                               DBCheckBox5->isChecked() ? 1 : 0};
    if (modo_ == 1) {
        fmRptManager::Padrao().Execute(QStringLiteral("INSERT INTO tb_Rel_Relatorios (grupo, nome, arquivo, PermVisualizar, PermImprimir, "
                                        "PermExportar, auditar, AtualizarTabelas) VALUES (:grupo, :nome, :arquivo, "
                                        ":visualizar, :imprimir, :exportar, :auditar, :atualizar)"),
                         valores);
    } else {
        // The UPDATE has a ninth placeholder, :codigo, at its end, which is why relatorio_ is
        // appended after the eight shared values.
        fmRptManager::Padrao().Execute(QStringLiteral("UPDATE tb_Rel_Relatorios SET grupo = :grupo, nome = :nome, arquivo = :arquivo, "
                                        "PermVisualizar = :visualizar, PermImprimir = :imprimir, PermExportar = :exportar, "
                                        "auditar = :auditar, AtualizarTabelas = :atualizar WHERE codigo = :codigo"),
                         valores + QVariantList{relatorio_});
    }
}

// Answering No skips only the write: the refresh still runs and accept() goes on to close the
// wizard. An exception from grava() leaves before the refresh.
void T_fmRptNovoRelatorio::JvWizard1FinishButtonClick()
{
    const QString pergunta = modo_ == 1 ? QStringLiteral("Confirma a inclusão do novo relatório?")
                                        : QStringLiteral("Salvar as informações?");
    if (Funcoes::Confirma(pergunta)) grava();
    // Calling an empty std::function throws, so a caller that passes no refresh is allowed for
    // here.
    if (atualiza_) atualiza_();
}

// The finish button ends up here. Exceptions are caught on the spot because Qt does not support
// letting them pass from a slot into its event loop.
void T_fmRptNovoRelatorio::accept()
{
    try {
        JvWizard1FinishButtonClick();
    } catch (...) {
        // not written: the dialog stays open with what was typed
        fm::HandleException();
        return;
    }
    QWizard::accept();
}
