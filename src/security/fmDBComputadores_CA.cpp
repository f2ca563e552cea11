/*
 * Edits the extra settings of one computer: service kinds, weighing scale and order-pad
 * application. The constructor only builds the controls; the first FormShow runs carrega, which
 * fills the combos, reads the stored values and keeps a snapshot of the order-pad setting.
 * Pressing OK runs the checks, then grava writes everything in one transaction and refreshes the
 * cached settings, and last the base class finishes the dialog. Atendimentos ties each service
 * kind's storage key to its three controls, so loading and saving walk the same list.
 */
#include "security/fmDBComputadores_CA.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"
#include "shell/relatorios/Definicao.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The service kinds of a computer, in the order shown: control suffix, caption, key.
struct TTipo {
    const char *nome;
    const char *titulo;
    const char *chave;
};
// The key is what the settings are stored under, and it does not follow the display order: Cartao
// is third in the list but stored under "5". Rows may be reordered freely, while changing a key
// would cut that kind off from its saved values.
constexpr TTipo Tipos[] = {{"Balcao", "Balcão", "0"},          {"Mesa", "Mesa", "1"},
                           {"Cartao", "Cartão", "5"},          {"Servico", "Serviço", "4"},
                           {"Apartamento", "Apartamento", "2"}, {"Delivery", "Delivery", "6"},
                           {"Encomenda", "Encomenda", "7"}};

// These texts are both shown and parsed: carrega finds the stored speed by its text and grava
// turns the chosen text back into a number, so each entry must stay a bare integer.
const QStringList Velocidades = {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                                 QStringLiteral("9600")};

QComboBox *combo(QWidget *pai, const char *nome)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

} // namespace

const QString T_fmDBComputadores_CA::SecaoConfiguracoes = QStringLiteral("CONFIGURAÇÕES");
const QString T_fmDBComputadores_CA::SecaoKVMT = QStringLiteral("KVMT");
const QString T_fmDBComputadores_CA::ChaveKVMT = QStringLiteral("KVMTAplicativo");
const QString T_fmDBComputadores_CA::RotuloCaminho = QStringLiteral("Caminho do aplicativo de comandas eletrônicas");

// A branch of zero or less means this installation's own, and the result is at least 1: with
// Unidade 0 and a local branch of 0, the dialog works on branch 1.
T_fmDBComputadores_CA::T_fmDBComputadores_CA(QWidget *parent, int Computador, qint16 Unidade)
    : T_dl(parent), computador_(Computador), unidade_(Unidade > 0 ? Unidade : std::max<qint16>(1, Funcoes::UnidadeLocal()))
{
    setObjectName(QStringLiteral("fmDBComputadores_CA"));
    setWindowTitle(u8("Configuações Adicionais"));
    SaveWindowState = false;
    auto *layout = new QVBoxLayout(pnCampos);
    pcConfiguracoes = new QTabWidget(pnCampos);
    pcConfiguracoes->setObjectName(QStringLiteral("pcConfiguracoes"));
    layout->addWidget(pcConfiguracoes);

    // ---- service kinds
    tsAtendimentos = new QWidget;
    tsAtendimentos->setObjectName(QStringLiteral("tsAtendimentos"));
    auto *grade = new QGridLayout(tsAtendimentos);
    grade->addWidget(new QLabel(u8("Ambiente")), 0, 2);
    grade->addWidget(new QLabel(u8("Preço")), 0, 3);
    int linha = 1;
    // Row 0 holds the two column headings, so the kinds start at row 1. Object names are built
    // from the suffix, for example cbAmbienteMesa.
    for (const TTipo &t : Tipos) {
        const QString nome = QString::fromLatin1(t.nome);
        auto *titulo = new QLabel(u8(t.titulo), tsAtendimentos);
        auto *ativo = new QCheckBox(u8("Ativo"), tsAtendimentos);
        ativo->setObjectName(QStringLiteral("chAtivo") + nome);
        // The third, partial state means that this computer follows the branch; grava turns it
        // into a value without ATIVO.
        ativo->setTristate(true);
        auto *ambiente = new QComboBox(tsAtendimentos);
        ambiente->setObjectName(QStringLiteral("cbAmbiente") + nome);
        auto *preco = new QComboBox(tsAtendimentos);
        preco->setObjectName(QStringLiteral("cbPreco") + nome);
        grade->addWidget(titulo, linha, 0);
        grade->addWidget(ativo, linha, 1);
        grade->addWidget(ambiente, linha, 2);
        grade->addWidget(preco, linha, 3);
        // The list only points at the controls, which belong to the tab page. EmUso stays false
        // until carrega has asked the branch's settings.
        Atendimentos.append({QString::fromLatin1(t.chave), ativo, ambiente, preco, false});
        ++linha;
    }
    // After the seven kinds linha is 8, an empty row that takes the spare height and keeps the
    // others packed at the top.
    grade->setRowStretch(linha, 1);
    pcConfiguracoes->addTab(tsAtendimentos, u8("Atendimentos"));

    // ---- scale
    tsBalanca = new QWidget;
    tsBalanca->setObjectName(QStringLiteral("tsBalanca"));
    auto *formBalanca = new QFormLayout(tsBalanca);
    chBalanca = new QCheckBox(u8("&Balança"), tsBalanca);
    chBalanca->setObjectName(QStringLiteral("chBalanca"));
    formBalanca->addRow(chBalanca);
    cbBalancaPorta = combo(tsBalanca, "cbBalancaPorta");
    // Port n sits at index n - 1, so COM1 is index 0. carrega subtracts the 1 and grava adds it
    // back, which ties both to this order.
    for (int n = 1; n <= 16; ++n) cbBalancaPorta->addItem(QStringLiteral("COM%1:").arg(n));
    cbBalanca = combo(tsBalanca, "cbBalanca");
    // The position in the list is what gets stored. A new model belongs at the end, or the saved
    // numbers would point at another one.
    cbBalanca->addItems({u8("(Nenhuma)"), u8("CS-15"), u8("BP-15")});
    cbBaudRate = combo(tsBalanca, "cbBaudRate");
    cbBaudRate->addItems(Velocidades);
    cbBalancaDecimais = combo(tsBalanca, "cbBalancaDecimais");
    // Here index and meaning coincide: "(Nenhum)" is 0 and "2" is index 2, so the stored index is
    // also the number of decimals.
    cbBalancaDecimais->addItems({u8("(Nenhum)"), u8("1"), u8("2"), u8("3")});
    const auto rotulo = [&](const char *texto, QComboBox *c) {
        auto *l = new QLabel(u8(texto), tsBalanca);
        l->setBuddy(c);
        formBalanca->addRow(l, c);
    };
    rotulo("&Porta de comunicação:", cbBalancaPorta);
    rotulo("&Modelo:", cbBalanca);
    rotulo("&Taxa de transmissão:", cbBaudRate);
    rotulo("&Dígitos decimais de retorno:", cbBalancaDecimais);
    pcConfiguracoes->addTab(tsBalanca, u8("Balança"));

    // ---- order-pad application (its page stays hidden)
    tsKVMT = new QWidget;
    tsKVMT->setObjectName(QStringLiteral("tsKVMT"));
    auto *formKVMT = new QFormLayout(tsKVMT);
    chKVMT = new QCheckBox(u8("&Usar o aplicativo de comandas eletrônicas"), tsKVMT);
    chKVMT->setObjectName(QStringLiteral("chKVMT"));
    formKVMT->addRow(chKVMT);
    auto *caminho = new QWidget(tsKVMT);
    auto *linhaCaminho = new QHBoxLayout(caminho);
    linhaCaminho->setContentsMargins(0, 0, 0, 0);
    edKVMTAplicativo = new QLineEdit(caminho);
    edKVMTAplicativo->setObjectName(QStringLiteral("edKVMTAplicativo"));
    // a program's path: its letters must stay as typed on a file system that tells them apart
    fm::KeepTypedText(edKVMTAplicativo);
    buKVMTAplicativo = new QPushButton(QStringLiteral("..."), caminho);
    buKVMTAplicativo->setObjectName(QStringLiteral("buKVMTAplicativo"));
    linhaCaminho->addWidget(edKVMTAplicativo, 1);
    linhaCaminho->addWidget(buKVMTAplicativo);
    caminho->setFocusProxy(edKVMTAplicativo);
    auto *lbCaminho = new QLabel(RotuloCaminho + u':', tsKVMT);
    lbCaminho->setBuddy(edKVMTAplicativo);
    formKVMT->addRow(lbCaminho, caminho);
    edKVMTTimer = new QLineEdit(tsKVMT);
    edKVMTTimer->setObjectName(QStringLiteral("edKVMTTimer"));
    // Limits what can be typed to whole numbers from 0 to 99999. The validator is a child of the
    // edit and is deleted with it.
    edKVMTTimer->setValidator(new QIntValidator(0, 99999, edKVMTTimer));
    auto *lbTimer = new QLabel(u8("T&imer:"), tsKVMT);
    lbTimer->setBuddy(edKVMTTimer);
    formKVMT->addRow(lbTimer, edKVMTTimer);
    const int pagina = pcConfiguracoes->addTab(tsKVMT, u8("Comandas eletrônicas"));
    // Hiding the tab does not take its controls out of use: they are still loaded, compared and
    // checked. A setting nobody touches compares as unchanged and is left as stored.
    pcConfiguracoes->setTabVisible(pagina, false);

    fm::Handle(chBalanca, &QCheckBox::toggled, this, [this] { atualizaBalanca(); });
    fm::Handle(chKVMT, &QCheckBox::toggled, this, [this] { atualizaKVMT(); });
    fm::Handle(buKVMTAplicativo, &QPushButton::clicked, this, [this] { buKVMTAplicativoClick(); });
    resize(560, 420);
}

// The same section serves two levels: read for computer 0 it tells what the branch offers, and
// read for computador_ it gives this computer's own choices.
QString T_fmDBComputadores_CA::Secao() const { return Funcoes::SC_ATENDIMENTOSX(unidade_); }

// Parts that follow the default are left out: (1, 3, 0) gives "ATIVO=1;AMBIENTE=3", and (2, 0, 0)
// gives an empty string, meaning that the computer has no choice of its own. carrega reads the
// same names back, so both sides must change together.
QString T_fmDBComputadores_CA::ValorDoAtendimento(int Ativo, int Ambiente, int Preco)
{
    QStringList itens;
    if (Ativo == 0 || Ativo == 1) itens << QStringLiteral("ATIVO=%1").arg(Ativo);
    if (Ambiente > 0) itens << QStringLiteral("AMBIENTE=%1").arg(Ambiente);
    if (Preco > 0) itens << u8("PREÇO=%1").arg(Preco);
    return itens.join(u';');
}

// The checks run from cheapest to most specific and the first one that fails gives the message. An
// empty result means the path is accepted, which is what buOKClick tests.
QString T_fmDBComputadores_CA::MotivoDoAplicativo(const QString &Caminho)
{
    const QFileInfo arquivo(Caminho);
    // A relative path would depend on the folder the program happens to be started from.
    if (!arquivo.isAbsolute())
        return u8("Desculpe, informe o caminho completo do aplicativo (a partir de \"/\").");
    // The canonical path follows symbolic links and is empty when the target does not exist, so
    // one test covers a missing file and a broken link. The permission loop below looks at both
    // the resolved and the typed path, with their folders, because a link can be replaced in its
    // own folder even when its target is well protected.
    const QString real = arquivo.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile()) return u8("Desculpe, o aplicativo não foi encontrado.");
    if (!QFileInfo(real).isExecutable()) return u8("Desculpe, o arquivo indicado não é um aplicativo executável.");
    // Whoever can change the file or its folder would run his program in the operator's name.
    for (const QString &p : {real, QFileInfo(real).absolutePath(), Caminho, arquivo.absolutePath()})
        if (Definicao::OutrosPodemAlterar(p))
            return u8("Desculpe, o aplicativo ou a sua pasta pode ser alterado por outros usuários. Deixe o arquivo "
                      "e a pasta com permissão de escrita somente do seu dono (chmod go-w).");
    return {};
}

void T_fmDBComputadores_CA::FormShow()
{
    T_dl::FormShow();
    // Loading happens once. A second run would append the rooms and prices to the combos again and
    // overwrite edits not yet saved.
    if (carregado_) return;
    carregado_ = true;
    carrega();
}

void T_fmDBComputadores_CA::carrega()
{
    const int c = computador_;
    // ---- scale
    const int porta = Funcoes::ReadSystemConfig(c, SecaoConfiguracoes, u8("BalançaPorta"), 0);
    // The port doubles as the on/off switch of the scale: 0 or a missing value means there is
    // none.
    chBalanca->setChecked(porta > 0);
    // Port 5 selects index 4; a stored port above 16 ticks the box but leaves the combo blank, so
    // that no wrong port is shown.
    cbBalancaPorta->setCurrentIndex(porta >= 1 && porta <= 16 ? porta - 1 : -1);
    // Selects a stored index, leaving the combo blank when the value is missing (read as -1) or
    // beyond the list.
    const auto posicao = [&](QComboBox *combo, const QString &chave) {
        const int v = Funcoes::ReadSystemConfig(c, SecaoConfiguracoes, chave, -1);
        combo->setCurrentIndex(v >= 0 && v < combo->count() ? v : -1);
    };
    if (porta > 0) {
        posicao(cbBalanca, u8("Balança"));
        posicao(cbBalancaDecimais, u8("BalançaDecimais"));
        const QString velocidade =
            QString::number(Funcoes::ReadSystemConfig(c, SecaoConfiguracoes, u8("BaudRate"), 9600));
        const int i = cbBaudRate->findText(velocidade);
        // A speed that is not in the list is shown as 9600: a stored 19200 appears as 9600, and is
        // saved that way if OK is pressed with the scale on.
        cbBaudRate->setCurrentIndex(i >= 0 ? i : cbBaudRate->findText(QStringLiteral("9600")));
    } else {
        for (QComboBox *combo : {cbBalanca, cbBaudRate, cbBalancaDecimais}) combo->setCurrentIndex(-1);
    }
    // Needed although the box has a toggled handler: setChecked(false) on a box that is already
    // clear emits nothing, and the combos would stay enabled.
    atualizaBalanca();

    // ---- service kinds: the branch's rooms and the price tables
    Constantes::AMB_LIST(-1, true);
    Funcoes::TAInfoDesc ambientes = Constantes::AMB_LIST(unidade_, true);
    // Code 0, "(Padrão)", must be the first entry: index 0 is the fallback below, and
    // ValorDoAtendimento leaves out a room of 0. The empty test has to come before first().
    if (ambientes.isEmpty() || ambientes.first().Código != 0)
        ambientes.prepend(Funcoes::TInfoDesc{0, u8("(Padrão)"), {}});
    QStringList precos{Funcoes::PrecoDeVendaDescricao(0)};
    // The upper bound is included, so the list index equals the price number: with three prices
    // the indexes run from 0 to 3, where 0 is the entry that grava does not store.
    for (int i = 1; i <= Funcoes::PrecosDeVenda(); ++i) precos << Funcoes::PrecoDeVendaDescricao(i);
    const QString secao = Secao();
    for (TAtendimento &a : Atendimentos) {
        // Rooms carry their code as item data because codes need not be consecutive, whereas
        // prices are identified by index alone.
        for (const Funcoes::TInfoDesc &item : ambientes) a.Ambiente->addItem(item.Descrição, item.Código);
        a.Preco->addItems(precos);
        a.EmUso = !Funcoes::ReadSystemConfig(0, secao, a.Chave, QString()).isEmpty();
        // A kind the branch does not offer is shown cleared and locked. grava writes an empty
        // value for it, whatever the controls show.
        if (!a.EmUso) {
            a.Ativo->setCheckState(Qt::Unchecked);
            a.Ambiente->setCurrentIndex(0);
            a.Preco->setCurrentIndex(0);
            for (QWidget *w : {static_cast<QWidget *>(a.Ativo), static_cast<QWidget *>(a.Ambiente),
                               static_cast<QWidget *>(a.Preco)})
                w->setEnabled(false);
            continue;
        }
        const QString valor = Funcoes::ReadSystemConfig(c, secao, a.Chave, QString());
        const QString ativo = Funcoes::StrParamValue(valor, QStringLiteral("ATIVO")).trimmed();
        // Anything but "0" or "1", including a missing ATIVO, becomes the partial state. The value
        // "AMBIENTE=3" therefore loads as follow the branch, room 3, default price.
        a.Ativo->setCheckState(ativo == u8("0") ? Qt::Unchecked : ativo == u8("1") ? Qt::Checked : Qt::PartiallyChecked);
        const int ambiente = Funcoes::StrParamValue(valor, QStringLiteral("AMBIENTE")).trimmed().toInt();
        const int i = a.Ambiente->findData(ambiente);
        // A room that is no longer in the branch's list falls back to "(Padrão)".
        a.Ambiente->setCurrentIndex(i >= 0 ? i : 0);
        const int preco = Funcoes::StrParamValue(valor, u8("PREÇO")).trimmed().toInt();
        a.Preco->setCurrentIndex(preco >= 0 && preco < a.Preco->count() ? preco : 0);
    }

    // ---- order-pad application
    const QString valor = Funcoes::ReadSystemConfig(c, SecaoKVMT, ChaveKVMT, QString());
    // The value is the path, a bar and the timer: "/opt/pad|5" gives the path "/opt/pad" and timer
    // 5. Without a bar the whole value is the path.
    const qsizetype barra = valor.indexOf(u'|');
    caminhoLido_ = barra >= 0 ? valor.left(barra) : valor;
    bool numero = false;
    const int timer = barra >= 0 ? valor.mid(barra + 1).trimmed().toInt(&numero) : 0;
    // A missing or unreadable timer counts as 1. The snapshot holds this replaced value, so
    // showing it does not make the setting look changed.
    timerLido_ = QString::number(numero ? timer : 1);
    kvmtLido_ = !valor.isEmpty();
    chKVMT->setChecked(kvmtLido_);
    edKVMTAplicativo->setText(caminhoLido_);
    edKVMTTimer->setText(kvmtLido_ ? timerLido_ : QString());
    // With the setting off the timer field is blank, and the snapshot is made to match it.
    if (!kvmtLido_) timerLido_.clear();
    atualizaKVMT();
}

// Only enables or disables the combos; their choices survive clearing the box and are there again
// when it is ticked.
void T_fmDBComputadores_CA::atualizaBalanca()
{
    for (QComboBox *c : {cbBalancaPorta, cbBalanca, cbBaudRate, cbBalancaDecimais}) c->setEnabled(chBalanca->isChecked());
}

void T_fmDBComputadores_CA::atualizaKVMT()
{
    // Only an administrator chooses what the program starts beside itself.
    const bool administrador = fm::UserIsAdministrator && fm::UserIsAdministrator();
    // Two conditions must hold: the user is an administrator and KVMTAtivo says yes.
    // UserIsAdministrator is a hook that may be unset, which counts as not being an administrator.
    const bool usavel = administrador && Funcoes::KVMTAtivo();
    chKVMT->setEnabled(usavel);
    const bool ativo = usavel && chKVMT->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edKVMTAplicativo), static_cast<QWidget *>(buKVMTAplicativo),
                       static_cast<QWidget *>(edKVMTTimer)})
        w->setEnabled(ativo);
}

// The chosen path only goes into the edit; MotivoDoAplicativo judges it when OK is pressed, just
// like a typed one.
void T_fmDBComputadores_CA::buKVMTAplicativoClick()
{
    const QFileInfo atual(edKVMTAplicativo->text().trimmed());
    // Starts in the folder of the current application if that file exists, otherwise in the folder
    // of this program.
    const QString pasta = atual.isFile() ? atual.absolutePath() : QCoreApplication::applicationDirPath();
    QFileDialog dialogo(this, u8("Aplicativos"), pasta);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog applies the filter set below, while a system dialog may not honour each of
    // its flags.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    // Only programs are offered (and the folders to reach them).
    dialogo.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    edKVMTAplicativo->setText(dialogo.selectedFiles().first());
}

// Compares the controls with the snapshot taken by carrega. When the box is clear now and was
// clear before, leftover text in the fields does not count as a change.
bool T_fmDBComputadores_CA::kvmtAlterado() const
{
    const bool marcado = chKVMT->isChecked();
    if (marcado != kvmtLido_) return true;
    if (!marcado) return false;
    return edKVMTAplicativo->text() != caminhoLido_ || edKVMTTimer->text().trimmed() != timerLido_;
}

// All checks come before grava. No result is tested after the validating calls, so each is relied
// on to leave this method when it refuses a value.
void T_fmDBComputadores_CA::buOKClick()
{
    if (chBalanca->isChecked()) {
        FuncoesForm::ValidateCtrl(cbBalancaPorta, u8("Porta de comunicação"), Funcoes::varString);
        FuncoesForm::ValidateCtrl(cbBalanca, u8("Modelo"), Funcoes::varString);
        FuncoesForm::ValidateCtrl(cbBaudRate, u8("Taxa de transmissão"), Funcoes::varString);
        FuncoesForm::ValidateCtrl(cbBalancaDecimais, u8("Dígitos decimais de retorno"), Funcoes::varString);
    }
    const bool kvmt = kvmtAlterado();
    if (kvmt) {
        // The right is checked again here and not left to the disabled controls, since this is the
        // last step before writing.
        if (!(fm::UserIsAdministrator && fm::UserIsAdministrator()))
            Funcoes::MyExcept_Sorry(u8("somente um administrador pode alterar o aplicativo de comandas eletrônicas."));
        // Path and timer matter only while the application is in use; switching it off needs just
        // the administrator's right.
        if (chKVMT->isChecked()) {
            FuncoesForm::ValidateCtrl(edKVMTAplicativo, RotuloCaminho, Funcoes::varString);
            FuncoesForm::ValidateCtrl(edKVMTTimer, u8("Timer"), Funcoes::varInteger);
            if (const QString motivo = MotivoDoAplicativo(edKVMTAplicativo->text().trimmed()); !motivo.isEmpty())
                FuncoesForm::MyFocusControl(edKVMTAplicativo, motivo);
        }
    }
    // Writing comes first: if it throws, the base class has not yet accepted the dialog and the
    // entries are still on screen.
    grava();
    T_dl::buOKClick();
}

void T_fmDBComputadores_CA::grava()
{
    const int c = computador_;
    // Covers the writes down to Commit, so that the scale, the service kinds and the order-pad
    // setting are saved together.
    DataBase::TTransacao transacao;
    if (chBalanca->isChecked()) {
        Funcoes::WriteSystemConfig(c, SecaoConfiguracoes, u8("Balança"), cbBalanca->currentIndex());
        // COM1 at index 0 is stored as 1, because 0 stands for no scale.
        Funcoes::WriteSystemConfig(c, SecaoConfiguracoes, u8("BalançaPorta"), cbBalancaPorta->currentIndex() + 1);
        bool numero = false;
        const int velocidade = cbBaudRate->currentText().toInt(&numero);
        Funcoes::WriteSystemConfig(c, SecaoConfiguracoes, u8("BaudRate"), numero ? velocidade : 9600);
        Funcoes::WriteSystemConfig(c, SecaoConfiguracoes, u8("BalançaDecimais"), cbBalancaDecimais->currentIndex());
    } else {
        // BalançaPorta is among the emptied keys because it is the one carrega tests to decide
        // whether there is a scale.
        for (const char *chave : {"Balança", "BalançaPorta", "BaudRate", "BalançaDecimais"})
            Funcoes::WriteSystemConfig(c, SecaoConfiguracoes, u8(chave), QString(), true);
    }
    const QString secao = Secao();
    for (const TAtendimento &a : Atendimentos) {
        QString valor;
        if (a.EmUso) {
            // The partial state becomes 2, a number ValorDoAtendimento ignores, so no ATIVO part
            // is written.
            const int ativo = a.Ativo->checkState() == Qt::Checked ? 1 : a.Ativo->checkState() == Qt::Unchecked ? 0 : 2;
            valor = ValorDoAtendimento(ativo, a.Ambiente->currentData().toInt(), std::max(0, a.Preco->currentIndex()));
        }
        Funcoes::WriteSystemConfig(c, secao, a.Chave, valor, true);
    }
    // Asked again so that an untouched setting is not rewritten: a stored timer that could not be
    // read and was shown as 1 keeps its original text.
    if (kvmtAlterado()) {
        const QString valor = chKVMT->isChecked()
                                  ? edKVMTAplicativo->text().trimmed() + u'|' + edKVMTTimer->text().trimmed()
                                  : QString();
        Funcoes::WriteSystemConfig(c, SecaoKVMT, ChaveKVMT, valor, true);
    }
    transacao.Commit();
    // This and the service-kind call below come after Commit, so that whatever is read again finds
    // the saved values. The record handed to the second call is not used.
    Funcoes::ResetConfig();
    FuncoesInfo::TInfoTipoAtendimento vazio;
    FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
}
