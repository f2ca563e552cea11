/*
 * Shows a printer description as dialog controls and builds it again from them. ConfigImpressora
 * runs the dialog modally; FormShow has carregaDescricao spread Descricao over two pages of
 * controls, and OK and Testar both read them back through MontaConfiguracao. Number 0, list index
 * 0 and a grayed check box all stand for an item absent from the description, so loading and
 * building must agree on them. The port list is filled apart from this, when it is opened. Input
 * that is refused leaves MontaConfiguracao by an exception, before the description is stored or a
 * page printed.
 */
#include "printing/fmDLConfigImpressora.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/ImpressaoBruta.h"
#include "platform/ImpressaoLocal.h"
#include "printing/Impressoras.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QSysInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include <algorithm>

namespace fmDLConfigImpressora {

std::function<void(const QString &Descricao)> PaginaDeTeste = Impressoras::PaginaDeTeste;

QStringList PseudoPortas()
{
    return {QStringLiteral("FILE:"), QStringLiteral("MEM:"), QStringLiteral("TEXT:"), QStringLiteral("RICHTEXT:")};
}

QString ConfigImpressora(const QString &Descricao, bool Rede)
{
    T_fmDLConfigImpressora dialogo;
    dialogo.Descricao = Descricao;
    dialogo.Rede = Rede;
    dialogo.exec();
    // After a cancel Descricao still holds the text it came in with, so Confirmed has to decide.
    // The empty result is unambiguous because MontaConfiguracao refuses an empty port.
    return dialogo.Confirmed ? dialogo.Descricao : QString();
}

} // namespace fmDLConfigImpressora

namespace {

// Entry 0 of every list that offers a default. MontaConfiguracao also compares the text of
// cbSerial with it, so the entry shown and the value compared must stay the same constant.
const QString Padrao = QStringLiteral("(Default)");

// The port list is read only when the operator opens it: asking the print services takes a
// moment and the printers change while the program runs.
class TComboPortas : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> AntesDeAbrir;
    void showPopup() override
    {
        if (AntesDeAbrir) {
            // Qt calls showPopup from its own event handling, where an exception must not pass.
            // After a failure the list still opens, with whatever entries it has.
            try {
                AntesDeAbrir();
            } catch (...) {
                fm::HandleException();
            }
        }
        QComboBox::showPopup();
    }
};

QLabel *rotulo(const QString &texto, QWidget *buddy)
{
    auto *l = new QLabel(texto);
    // The buddy makes the letter after "&" in the text a shortcut to the control.
    l->setBuddy(buddy);
    return l;
}

QSpinBox *numero(const char *nome)
{
    auto *s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(nome));
    // Qt shows the special text in place of the minimum, so 0 reads as "(Padrão)" while value()
    // still gives 0. A number from a description is clamped to this range: LINHAS=300 is shown,
    // and written back, as 255.
    s->setRange(0, 255);
    s->setSpecialValueText(QStringLiteral("(Padrão)"));
    return s;
}

QComboBox *lista(const char *nome, bool editavel)
{
    auto *c = new QComboBox;
    c->setObjectName(QString::fromLatin1(nome));
    c->setEditable(editavel);
    // Typed values are the description's, never new entries of the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox *opcao(const QString &texto, const char *nome)
{
    auto *c = new QCheckBox(texto);
    c->setObjectName(QString::fromLatin1(nome));
    // Two states could not tell a refusal, written as "0", from an item left out; the third state
    // stands for the latter.
    c->setTristate(true);
    return c;
}

// "1" checks, any other value clears; absent grays (the printer's own default).
void marca(QCheckBox *caixa, const QString &valor)
{
    caixa->setCheckState(valor.isEmpty() ? Qt::PartiallyChecked : valor == u"1" ? Qt::Checked : Qt::Unchecked);
}

// A value shown as typed in an editable list, or "(Default)" when it is absent.
void mostraDigitado(QComboBox *combo, const QString &valor)
{
    if (valor.isEmpty()) {
        combo->setCurrentIndex(0);
        return;
    }
    // A value the list does not offer gives index -1, which selects nothing. The text is set after
    // the index because changing the index rewrites the edit field: 3000 in cbBuffer ends up shown
    // as typed, with no entry selected.
    combo->setCurrentIndex(combo->findText(valor, Qt::MatchExactly));
    combo->setEditText(valor);
}

// The typed text when it is a whole number above 0.
QString positivo(const QComboBox *combo)
{
    const QString texto = combo->currentText().trimmed();
    bool ok = false;
    const qlonglong n = texto.toLongLong(&ok);
    // "(Default)" and any other text that is not a number come back empty, which makes the caller
    // leave the item out. The digits are returned as typed, only trimmed: " 4096 " gives "4096".
    return ok && n > 0 ? texto : QString();
}

} // namespace

T_fmDLConfigImpressora::T_fmDLConfigImpressora(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("_fmDLConfigImpressora"));
    setWindowTitle(u8("Configurações de impressora"));
    SaveWindowState = false;

    pcPaginas = new QTabWidget(pnCampos);
    pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
    tsConfiguracoes = new QWidget;
    tsConfiguracoes->setObjectName(QStringLiteral("tsConfiguracoes"));
    tsAvancado = new QWidget;
    tsAvancado->setObjectName(QStringLiteral("tsAvancado"));
    pcPaginas->addTab(tsConfiguracoes, u8("Configurações"));
    pcPaginas->addTab(tsAvancado, u8("Avançado"));

    auto *portas = new TComboPortas;
    portas->AntesDeAbrir = [this] { CarregaPortas(); };
    cbPorta = portas;
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    cbPorta->setEditable(true);
    cbPorta->setInsertPolicy(QComboBox::NoInsert);
    // Device paths are case-sensitive: completing "/dev/usb/lp0" must not turn it into
    // another case of a listed name.
    cbPorta->completer()->setCaseSensitivity(Qt::CaseSensitive);
    cbPorta->setMinimumWidth(220);
    cbDriver = lista("cbDriver", false);
    cbDriver->addItem(Padrao);
    cbDriver->addItems(Impressoras::DriverNames());
    cbColunas = numero("cbColunas");
    cbEjetar = numero("cbEjetar");
    lbLegenda = new QLabel(u8("Número 0 é o padrão."));
    lbLegenda->setObjectName(QStringLiteral("lbLegenda"));

    auto *configuracoes = new QFormLayout(tsConfiguracoes);
    configuracoes->addRow(rotulo(u8("&Dispositivo:"), cbPorta), cbPorta);
    configuracoes->addRow(rotulo(u8("Dri&ver:"), cbDriver), cbDriver);
    configuracoes->addRow(rotulo(u8("&Colunas:"), cbColunas), cbColunas);
    configuracoes->addRow(rotulo(u8("&Ejetar:"), cbEjetar), cbEjetar);
    configuracoes->addRow(lbLegenda);

    cbLinhas = numero("cbLinhas");
    cbCodePage = lista("cbCodePage", false);
    // The data of each entry is the number carregaDescricao looks up; -1 keeps the default apart
    // from code page 0, which is a real choice.
    cbCodePage->addItem(Padrao, -1);
    cbCodePage->addItem(u8("0 (não acentuado)"), 0);
    cbCodePage->addItem(u8("850 (ANSI)"), 850);
    cbBuffer = lista("cbBuffer", true);
    cbBuffer->addItem(Padrao);
    // The sizes go from 1 << 10 = 1024 to 1 << 16 = 65536; any other positive number can be typed.
    for (int potencia = 10; potencia <= 16; ++potencia) cbBuffer->addItem(QString::number(1 << potencia));
    cbWait = lista("cbWait", true);
    cbWait->addItem(Padrao);
    for (int segundos = 1; segundos <= 30; ++segundos) cbWait->addItem(QString::number(segundos));
    cbSerial = lista("cbSerial", true);
    cbSerial->addItem(Padrao);
    for (const char *linha : {"9600,8N1", "19200,8N1", "38400,8N1", "57600,8N1", "115200,8N1"})
        cbSerial->addItem(QString::fromLatin1(linha));
    cbSerial->setToolTip(u8("Velocidade, bits, paridade e parada da linha serial (padrão: 9600,8N1)."));
    chCondensar = opcao(u8("C&ondensar"), "chCondensar");
    chExpandir = opcao(u8("E&xpandir"), "chExpandir");
    chGuilhotina = opcao(u8("Cortar papel"), "chGuilhotina");

    auto *avancado = new QFormLayout(tsAvancado);
    avancado->addRow(rotulo(u8("&Tamanho da página:"), cbLinhas), cbLinhas);
    avancado->addRow(rotulo(u8("Code &page:"), cbCodePage), cbCodePage);
    avancado->addRow(rotulo(u8("&Buffer:"), cbBuffer), cbBuffer);
    avancado->addRow(rotulo(u8("&Wait:"), cbWait), cbWait);
    avancado->addRow(rotulo(u8("&Serial:"), cbSerial), cbSerial);
    avancado->addRow(chCondensar);
    avancado->addRow(chExpandir);
    avancado->addRow(chGuilhotina);

    auto *campos = new QVBoxLayout(pnCampos);
    campos->setContentsMargins(8, 8, 8, 8);
    campos->addWidget(pcPaginas);

    // "Testar" stands in the button bar at the left, apart from OK and Cancelar, so Enter in
    // the last field still confirms.
    buTeste = new QPushButton(QStringLiteral("Testar"), pnConfirmacao);
    buTeste->setObjectName(QStringLiteral("buTeste"));
    buTeste->setMinimumSize(75, 25);
    buTeste->setAutoDefault(false);
    // The row of buttons is taken to be the last item of the panel's layout. When either cast
    // gives null the button exists and is connected, but no layout places it.
    if (auto *barra = qobject_cast<QBoxLayout *>(pnConfirmacao->layout()))
        if (auto *linha = qobject_cast<QBoxLayout *>(barra->itemAt(barra->count() - 1)->layout())) {
            // The gap goes in first at position 0, so the button inserted at 1 stands between it
            // and the existing buttons.
            linha->insertSpacing(0, 8);
            linha->insertWidget(1, buTeste, 0, Qt::AlignVCenter);
        }
    fm::Handle(buTeste, &QPushButton::clicked, this, [this] { buTesteClick(); });
}

void T_fmDLConfigImpressora::FormShow()
{
    T_dl::FormShow();
    if (!shown_) {
        shown_ = true;
        setTabOrder(buCancelar, buTeste);
    }
    // Descricao is assigned after the constructor has run, so the controls can be filled only now;
    // each show loads them again.
    carregaDescricao();
    // cbPorta stands on this page, so the page comes forward before the focus goes there.
    pcPaginas->setCurrentWidget(tsConfiguracoes);
    cbPorta->setFocus(Qt::OtherFocusReason);
    cbPorta->lineEdit()->selectAll();
}

void T_fmDLConfigImpressora::carregaDescricao()
{
    using Funcoes::ParamValueStrDelim;
    const auto valor = [this](const char *item) {
        return ParamValueStrDelim(Descricao, QString::fromLatin1(item), Funcoes::varString).toString();
    };
    // A missing item or one that is not a number gives 0, which the spin boxes show as the
    // default.
    const auto inteiro = [&](const char *item) { return valor(item).trimmed().toInt(); };

    // The port is all that precedes the first ";": "LPT1;COLUNAS=80" shows "LPT1".
    cbPorta->setEditText(Descricao.section(u';', 0, 0));

    const QString driver = valor("DRIVER");
    // The match ignores case. An unknown driver gives -1, leaving nothing selected, and
    // MontaConfiguracao then writes no DRIVER item.
    cbDriver->setCurrentIndex(driver.isEmpty() ? 0 : cbDriver->findText(driver.trimmed(), Qt::MatchFixedString));
    if (cbDriver->currentIndex() == 0 && !driver.isEmpty()) cbDriver->setCurrentIndex(-1);   // "(Default)" typed

    cbLinhas->setValue(inteiro("LINHAS"));
    cbColunas->setValue(inteiro("COLUNAS"));
    cbEjetar->setValue(inteiro("EJETAR"));

    const QString codePage = valor("CODEPAGE").trimmed();
    bool numeroOk = false;
    const int pagina = codePage.toInt(&numeroOk);
    // Absent or negative means the default. 850 selects its entry, while 437 or a text finds none
    // and leaves index -1, so the item is dropped when the description is built.
    if (codePage.isEmpty() || (numeroOk && pagina < 0)) cbCodePage->setCurrentIndex(0);
    else cbCodePage->setCurrentIndex(numeroOk ? cbCodePage->findData(pagina) : -1);

    marca(chCondensar, valor("CONDENSADO"));
    marca(chExpandir, valor("EXPANDIDO"));
    marca(chGuilhotina, valor("GUILHOTINA"));

    for (auto [combo, item] : {std::pair{cbBuffer, "BUFFER"}, std::pair{cbWait, "WAIT"}}) {
        const QString texto = valor(item);
        // Anything that is not a number of at least 1 counts as absent: BUFFER=0 is shown as
        // "(Default)".
        mostraDigitado(combo, texto.trimmed().toInt() < 1 ? QString() : texto);
    }
    mostraDigitado(cbSerial, valor("SERIAL"));
}

// Only controls moved off their default add an item, and the order of the statements is the order
// of the items: port LPT1 with 80 columns and condensed checked gives
// "LPT1;COLUNAS=80;CONDENSADO=1". The code after each call of recusa relies on it not returning.
QString T_fmDLConfigImpressora::MontaConfiguracao()
{
    const QString porta = cbPorta->currentText().trimmed();
    // The tab bar follows only its own clicks: the page of a refused control is chosen here.
    const auto recusa = [this](QWidget *controle, QWidget *pagina, const QString &motivo) {
        pcPaginas->setCurrentWidget(pagina);
        FuncoesForm::MyFocusControl(controle, motivo);
    };
    if (porta.isEmpty()) recusa(cbPorta, tsConfiguracoes, u8("Por favor, informe a porta de impressão."));

    QString descricao = porta;
    const auto item = [&](const char *nome, const QString &valor) {
        descricao += u';' + QString::fromLatin1(nome) + u'=' + valor;
    };
    // Above 0 leaves out both the default at index 0 and the -1 of a driver that was not found.
    if (cbDriver->currentIndex() > 0) item("DRIVER", cbDriver->currentText());
    for (auto [spin, nome] : {std::pair{cbLinhas, "LINHAS"}, std::pair{cbColunas, "COLUNAS"}, std::pair{cbEjetar, "EJETAR"}})
        if (spin->value() > 0) item(nome, QString::number(spin->value()));
    // The entry's text up to the first space is what gets written, so "0 (não acentuado)" becomes
    // CODEPAGE=0. A new entry must begin with its number and a space.
    if (cbCodePage->currentIndex() > 0) item("CODEPAGE", cbCodePage->currentText().section(u' ', 0, 0));
    for (auto [caixa, nome] : {std::pair{chCondensar, "CONDENSADO"}, std::pair{chExpandir, "EXPANDIDO"},
                               std::pair{chGuilhotina, "GUILHOTINA"}})
        if (caixa->checkState() != Qt::PartiallyChecked)
            item(nome, caixa->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    for (auto [combo, nome] : {std::pair{cbBuffer, "BUFFER"}, std::pair{cbWait, "WAIT"}})
        if (const QString valor = positivo(combo); !valor.isEmpty()) item(nome, valor);

    // The serial line comes last, so the items above keep the order older descriptions have.
    const QString serial = cbSerial->currentText().trimmed();
    // The field is editable, so the default is recognised by its text and not by its index.
    if (!serial.isEmpty() && serial != Padrao) {
        Plataforma::TLinhaSerial linha;
        QString erro;
        // The parsed line is not used; the call only decides whether the text can be kept.
        if (!Plataforma::InterpretaSerial(serial, linha, erro))
            recusa(cbSerial, tsAvancado,
                   u8("A linha serial '%1' não é válida. Informe a velocidade, os bits de dados, a paridade "
                     "(N, E, O, M ou S) e os bits de parada, como em 9600,8N1.")
                       .arg(serial));
        item("SERIAL", serial.toUpper());
    }
    return descricao;
}

void T_fmDLConfigImpressora::CarregaPortas()
{
    QString maquina = Funcoes::InfoSessao().NomeDaRede;
    // An empty name or ".." cannot address this machine from another one, so the host name takes
    // its place.
    if (maquina.isEmpty() || maquina == u"..") maquina = QSysInfo::machineHostName();
    QStringList portas;
    // With Rede on and a machine called CAIXA1, "$Laser" becomes "$\\CAIXA1\Laser". Names that
    // already start with "$\\" and ports without "$" pass unchanged.
    for (QString porta : Plataforma::Impressao().PortasDisponiveis()) {
        // Shared with the network, a printer of this machine is named as other machines reach it.
        if (Rede && porta.startsWith(u'$') && !porta.mid(1).startsWith(QStringLiteral("\\\\")))
            porta = QStringLiteral("$\\\\") + maquina + u'\\' + porta.mid(1);
        portas << porta;
    }
    portas << fmDLConfigImpressora::PseudoPortas();
    portas.removeDuplicates();
    // Names that differ only by case compare equal at first and are then ordered by exact
    // comparison, so the list comes out the same each time.
    std::sort(portas.begin(), portas.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });

    // Clearing the list also empties the edit field, so the typed text is saved first and put back
    // last, after the index change that can overwrite it. Signals are blocked so that this refill
    // does not look like a change made by the operator.
    const QString digitado = cbPorta->currentText();
    const QSignalBlocker bloqueio(cbPorta);
    cbPorta->clear();
    cbPorta->addItems(portas);
    cbPorta->setCurrentIndex(cbPorta->findText(digitado, Qt::MatchExactly | Qt::MatchCaseSensitive));
    cbPorta->setEditText(digitado);
}

// Returning without the base call leaves Key untouched. The focus may be reported on the combo or
// on a widget inside it, so both are tested.
void T_fmDLConfigImpressora::FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad)
{
    // A port is a device path or a printer's name: what is typed stays as typed, whatever the
    // session's rules for letters.
    if (QWidget *foco = QApplication::focusWidget(); foco && (foco == cbPorta || cbPorta->isAncestorOf(foco)))
        return;
    T_dl::FormKeyPress(Key, Shift, Keypad);
}

void T_fmDLConfigImpressora::buOKClick()
{
    // When a control is refused the exception leaves here: Descricao keeps its old value and the
    // base handler that confirms is not reached.
    Descricao = MontaConfiguracao();
    T_dl::buOKClick();
}

void T_fmDLConfigImpressora::buTesteClick()
{
    // The test uses what the controls say now and leaves Descricao alone, so cancelling afterwards
    // still discards the changes.
    const QString descricao = MontaConfiguracao();
    // With an empty function the button only checks the settings, since the description has
    // already been built.
    if (fmDLConfigImpressora::PaginaDeTeste) fmDLConfigImpressora::PaginaDeTeste(descricao);
}
