/*
 * Builds the restaurant edition's settings dialog on top of the sales one. A table of switches
 * drives the extra page: the constructor creates a box for each row, CarregaPagina checks it from
 * the row's key and Grava writes it back if the operator changed it. Guest counting stands outside
 * the table because two boxes share one stored number. The constructor also hides or relabels
 * controls the base constructors have already built; they continue to exist, so the base classes'
 * loading and saving code can still refer to them.
 */
#include "security/fmDLConfiguracoesRestaurante.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/values/Utf8.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>

using Funcoes::SC_RESTAURANTE;

namespace {

// One switch of the page: its box, its key and its default.
struct TChave {
    // Pointer to member, resolved against the dialog at hand with this->*, so one constant table
    // serves any instance.
    QCheckBox *T_fmDLConfiguracoesRestaurante::*caixa;
    // Object name, read as Latin-1, so it must stay plain ASCII.
    const char *nome;
    // Key in section RESTAURANTE; its accents are part of the stored name.
    const char *chave;
    const char *titulo;
    bool padrao;
};

// A new switch needs a row here and also a place in one of the constructor's layouts, since the
// table only creates, loads and saves the box.
const TChave Chaves[] = {
    {&T_fmDLConfiguracoesRestaurante::chKVMTAtivo, "chKVMTAtivo", "KVMTAtivo", "Comandas eletrônicas", false},
    {&T_fmDLConfiguracoesRestaurante::chInformarOCliente, "chInformarOCliente", "InformarOCliente", "&Cliente", false},
    {&T_fmDLConfiguracoesRestaurante::chHabilitarQDE, "chHabilitarQDE", "HabilitarQDE", "&QDE", true},
    {&T_fmDLConfiguracoesRestaurante::chHabilitarObservacoes, "chHabilitarObservacoes", "HabilitarObservações",
     "&Observações", true},
    {&T_fmDLConfiguracoesRestaurante::chDispensarTaxaDeServico, "chDispensarTaxaDeServico", "DispensarTaxaDeServiço",
     "&Taxa de serviço", false},
    {&T_fmDLConfiguracoesRestaurante::chPermitirDescontos, "chPermitirDescontos", "PermitirDescontos", "&Descontos", false},
    {&T_fmDLConfiguracoesRestaurante::chConfirmarImpressao, "chConfirmarImpressao", "ConfirmarImpressão",
     "Confirmar &impressão", false},
    {&T_fmDLConfiguracoesRestaurante::chComandaCompleta, "chComandaCompleta", "ComandaCompleta",
     "Comanda de produção completa", false},
    {&T_fmDLConfiguracoesRestaurante::chTaxaDeEntregaEServico, "chTaxaDeEntregaEServico", "TaxaDeEntregaÉServiço",
     "Taxa de entrega é serviço", false},
    {&T_fmDLConfiguracoesRestaurante::chBloquearAposAConta, "chBloquearAposAConta", "BloquearApósAConta",
     "Bloquear atendimento após a conta", true},
};

} // namespace

// The second flag counts only together with the first: (true, true) gives 1 + 2 = 3, (false, true)
// gives 0, and 2 is never produced.
int T_fmDLConfiguracoesRestaurante::ValorDaContagem(bool Contar, bool NaoDiferenciar)
{
    return Contar ? 1 + (NaoDiferenciar ? 2 : 0) : 0;
}

T_fmDLConfiguracoesRestaurante::T_fmDLConfiguracoesRestaurante(QWidget *parent) : T_fmDLConfiguracoesVendas(parent)
{
    setObjectName(QStringLiteral("_fmDLConfiguracoesRestaurante"));

    tsGeral = NovaPagina(QStringLiteral("tsGeral"), QStringLiteral("Geral"));
    for (const TChave &c : Chaves) {
        // Created without a parent; the layouts below hand each box to its page or group.
        this->*c.caixa = new QCheckBox(u8(c.titulo));
        (this->*c.caixa)->setObjectName(QString::fromLatin1(c.nome));
    }
    chContarOsClientes = new QCheckBox(u8("&Contar os clientes"));
    chContarOsClientes->setObjectName(QStringLiteral("chContarOsClientes"));
    chNaoDiferenciar = new QCheckBox(u8("&Não diferenciar gênero/faixa etária"));
    chNaoDiferenciar->setObjectName(QStringLiteral("chNaoDiferenciar"));
    auto *coluna = new QVBoxLayout(tsGeral);
    coluna->addWidget(chKVMTAtivo);
    coluna->addWidget(chContarOsClientes);
    coluna->addWidget(chNaoDiferenciar);
    // Guest counting is not offered in this edition: its boxes keep the stored value.
    chContarOsClientes->hide();
    chNaoDiferenciar->hide();
    auto *campos = new QGroupBox(u8("Habilitar campos:"));
    campos->setObjectName(QStringLiteral("gbHabilitarCampos"));
    auto *lc = new QVBoxLayout(campos);
    for (QCheckBox *c : {chInformarOCliente, chHabilitarQDE, chHabilitarObservacoes, chDispensarTaxaDeServico,
                         chPermitirDescontos, chConfirmarImpressao})
        lc->addWidget(c);
    auto *outros = new QGroupBox(u8("Outros:"));
    outros->setObjectName(QStringLiteral("gbOutros"));
    auto *lo = new QVBoxLayout(outros);
    for (QCheckBox *c : {chComandaCompleta, chTaxaDeEntregaEServico, chBloquearAposAConta}) lo->addWidget(c);
    coluna->addWidget(campos);
    coluna->addWidget(outros);
    coluna->addStretch(1);
    connect(chContarOsClientes, &QCheckBox::toggled, chNaoDiferenciar, &QWidget::setEnabled);
    // A new box starts unchecked and toggled has not fired yet, so the dependent box is disabled
    // by hand.
    chNaoDiferenciar->setEnabled(false);

    // What the restaurant edition leaves out of its bases. The "E-mail" page stays: this
    // dialog is the only place where the installation's outgoing mail is set up.
    for (QWidget *pagina : {tsSeguranca, tsNomenclaturas, tsBalanca})
        pcConfiguracoes->setTabVisible(pcConfiguracoes->indexOf(pagina), false);
    // These sit on pages that stay visible. They are still loaded with their page, but the
    // operator cannot edit them, so Grava leaves their keys alone.
    const QList<QWidget *> ocultos{lbHistoricosFormato, edHistoricosFormato, lbReajuste, edReajuste,
                                   lbCustos,           cbCustos,            lbHoraInicial, teHoraInicial};
    for (QWidget *w : ocultos) w->hide();
    lbPrecos->setText(u8("QTD Preços de venda (1 a 5)."));
    for (int i = 0; i < 5; ++i) lbPreco[i]->setText(u8("Titulo preço %1:").arg(i + 1));
    chSemAcentuacao->setText(u8("Usar acentuacao"));
    rgEnter->setTitle(u8("Opeções para a tecla ENTER"));
    // Only the captions of documents 5 and 6 are shortened; their keys still come from
    // Documentos().
    lbVias[5]->setText(u8("Transf.:"));
    lbVias[6]->setText(u8("Fabric.:"));
}

void T_fmDLConfiguracoesRestaurante::CarregaPagina(QWidget *Pagina)
{
    if (Pagina != tsGeral) {
        T_fmDLConfiguracoesVendas::CarregaPagina(Pagina);
        return;
    }
    for (const TChave &c : Chaves) (this->*c.caixa)->setChecked(Funcoes::ReadSystemConfig(0, SC_RESTAURANTE, u8(c.chave), c.padrao));
    const int contagem = Funcoes::ReadSystemConfig(0, SC_RESTAURANTE, QStringLiteral("ContarOsClientes"), 0);
    // A stored 3 checks both boxes, 1 only the first, 0 neither.
    chContarOsClientes->setChecked(contagem > 0);
    chNaoDiferenciar->setChecked(contagem > 1);
    // toggled is silent when the state does not change, so the dependent box is set explicitly.
    chNaoDiferenciar->setEnabled(chContarOsClientes->isChecked());
}

void T_fmDLConfiguracoesRestaurante::Grava()
{
    // Until the page is loaded its boxes do not hold the stored values.
    if (Carregada(tsGeral)) {
        for (const TChave &c : Chaves)
            if (Alterado(this->*c.caixa)) Funcoes::WriteSystemConfig(0, SC_RESTAURANTE, u8(c.chave), (this->*c.caixa)->isChecked());
        // Both boxes share one key, so a change in either rewrites the combined number.
        if (Alterado(chContarOsClientes) || Alterado(chNaoDiferenciar))
            Funcoes::WriteSystemConfig(0, SC_RESTAURANTE, QStringLiteral("ContarOsClientes"),
                                       ValorDaContagem(chContarOsClientes->isChecked(), chNaoDiferenciar->isChecked()));
    }
    T_fmDLConfiguracoesVendas::Grava();
}
