/*
 * Builds one tab page per kind of service from a static table and converts the widgets of each
 * page to and from a single setting string. The constructor makes the widgets and fills
 * Atendimentos; the first FormShow loads the combos and the stored strings through carrega;
 * ativoClick greys out a page whose kind is off; buOKClick checks the active kinds, writes the
 * strings in one transaction and then resets what was cached. The table, the records in
 * Atendimentos and the stored strings are tied together by item name, so a name has to be spelled
 * the same in all three.
 */
#include "security/fmDBUnidades_Configuracoes.h"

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

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The item name and the caption are read as UTF-8 and may carry accents; the object name is read
// as Latin-1 and has to stay plain ASCII.
struct TSwitch {
    const char *item;
    const char *nome;
    const char *rotulo;
};

struct TAba {
    const char *titulo;
    // Compared as text as well as stored: "0" adds the extra counter box and "1" gets the default
    // service charge.
    const char *chave;
    const char *ativo;     // the "&Ativo" box
    const char *sufixo;    // of the combos' names
    // Valor walks this list, not the switches, so a switch whose item is not listed here would be
    // shown and read but never saved.
    std::vector<const char *> itens;   // in the order written
    std::vector<TSwitch> switches;
};

const std::vector<TAba> &abas()
{
    // The order is that of the tabs, and the keys are not positions: 3 is skipped, so Serviços
    // stands at index 3 with key 4.
    static const std::vector<TAba> lista = {
        {"Balcão", "0", "chRBalcao", "Balcao",
         {"PREÇO", "INFORMAROCLIENTE", "VIASADICIONAIS", "AMBIENTE", "INFORMAROATENDENTE"},
         {{"INFORMAROCLIENTE", "chBInformarOCliente", "&Informar o cliente"},
          {"VIASADICIONAIS", "chBViasAdicionais", "&Via adicional para o cupom"},
          {"INFORMAROATENDENTE", "chBInformarOAtendente", "I&nformar o atendente"}}},
        {"Mesas", "1", "chRMesas", "Mesas",
         {"AMBIENTE", "PREÇO", "TAXADESERVIÇO", "INFORMAROCLIENTE", "UMATENDENTE", "SENHADODIGITADOR", "MEMORANDO"},
         {{"TAXADESERVIÇO", "chMTaxaDeServico", "&Cobrar a taxa de serviço"},
          {"INFORMAROCLIENTE", "chMInformarOCliente", "&Informar o cliente"},
          {"UMATENDENTE", "chMUmAtendente", "&Um garçom por mesa"},
          {"SENHADODIGITADOR", "chMSenhaDoDigitador", "&Informar a senha do garçom"},
          {"MEMORANDO", "chMMemorando", "&Permitir informar o memorando"}}},
        {"Apartamentos", "2", "chRA", "Apartamentos",
         {"AMBIENTE", "PREÇO", "TAXADESERVIÇO", "INFORMAROATENDENTE"},
         {{"TAXADESERVIÇO", "chATaxaDeServico", "&Cobrar a taxa de serviço"},
          {"INFORMAROATENDENTE", "chAInformarOAtendente", "&Informar o atendente"}}},
        {"Serviços", "4", "chRS", "Servicos", {"AMBIENTE", "PREÇO"}, {}},
        {"Cartões", "5", "chRCartoes", "Cartoes",
         {"AMBIENTE", "PREÇO", "TAXADESERVIÇO", "INFORMAROCLIENTE", "INFORMAROATENDENTE", "SENHADODIGITADOR",
          "MEMORANDO"},
         {{"TAXADESERVIÇO", "chCTaxaDeServico", "&Cobrar a taxa de serviço"},
          {"INFORMAROCLIENTE", "chCInformarOCliente", "&Informar o cliente"},
          {"INFORMAROATENDENTE", "chCInformarOAtendente", "I&nformar o atendente"},
          {"SENHADODIGITADOR", "chCSenhaDoDigitador", "&Informar a senha do atendente"},
          {"MEMORANDO", "chCMemorando", "&Permitir informar o memorando"}}},
        {"Delivery", "6", "chRDelivery", "Delivery", {"AMBIENTE", "PREÇO"}, {}},
        {"Encomendas", "7", "chREncomendas", "Encomendas", {"AMBIENTE", "PREÇO"}, {}},
    };
    return lista;
}

} // namespace

T_fmDBUnidades_Configuracoes::T_fmDBUnidades_Configuracoes(QWidget *parent, qint16 Unidade)
    : T_dl(parent), unidade_(Unidade)
{
    setObjectName(QStringLiteral("fmDBUnidades_Configuracoes"));
    setWindowTitle(u8("Configurações da unidade"));
    SaveWindowState = false;
    auto *layout = new QVBoxLayout(pnCampos);
    pcAtendimentos = new QTabWidget(pnCampos);
    pcAtendimentos->setObjectName(QStringLiteral("pcAtendimentos"));
    layout->addWidget(pcAtendimentos);
    chRBBalcaoPendente = nullptr;
    for (const TAba &aba : abas()) {
        auto *pagina = new QWidget;
        pagina->setObjectName(QStringLiteral("ts") + QString::fromLatin1(aba.sufixo));
        auto *form = new QFormLayout(pagina);
        TAtendimento a;
        a.Chave = QString::fromLatin1(aba.chave);
        a.Ativo = new QCheckBox(u8("&Ativo"), pagina);
        a.Ativo->setObjectName(QString::fromLatin1(aba.ativo));
        form->addRow(a.Ativo);
        a.Preco = new QComboBox(pagina);
        a.Preco->setObjectName(QStringLiteral("cbPreco") + QString::fromLatin1(aba.sufixo));
        a.Ambiente = new QComboBox(pagina);
        a.Ambiente->setObjectName(QStringLiteral("cbAmbiente") + QString::fromLatin1(aba.sufixo));
        auto *lbPreco = new QLabel(u8("&Preço:"), pagina);
        lbPreco->setBuddy(a.Preco);
        form->addRow(lbPreco, a.Preco);
        auto *lbAmbiente = new QLabel(u8("A&mbiente:"), pagina);
        lbAmbiente->setBuddy(a.Ambiente);
        form->addRow(lbAmbiente, a.Ambiente);
        for (const char *item : aba.itens) a.Itens << u8(item);
        for (const TSwitch &s : aba.switches) {
            auto *caixa = new QCheckBox(u8(s.rotulo), pagina);
            caixa->setObjectName(QString::fromLatin1(s.nome));
            form->addRow(caixa);
            a.Chaves.append({u8(s.item), caixa});
        }
        if (a.Chave == u8("0")) {
            // Shown, as ever, but neither read nor written by this dialog.
            chRBBalcaoPendente = new QCheckBox(u8("Permitir balcão pendente"), pagina);
            chRBBalcaoPendente->setObjectName(QStringLiteral("chRBBalcaoPendente"));
            form->addRow(chRBBalcaoPendente);
        }
        pcAtendimentos->addTab(pagina, u8(aba.titulo));
        Atendimentos.append(a);
    }
    // The handlers carry the position of the kind and not a reference, because a reference into
    // the list would dangle if the list moved its elements. The position is the distance from the
    // first element: the third record gives i = 2.
    for (const TAtendimento &a : Atendimentos) {
        const int i = int(&a - Atendimentos.constData());
        fm::Handle(a.Ativo, &QCheckBox::toggled, this, [this, i] { ativoClick(Atendimentos.at(i)); });
    }
    resize(460, 380);
}

QString T_fmDBUnidades_Configuracoes::Secao() const { return Funcoes::SC_ATENDIMENTOSX(unidade_); }

void T_fmDBUnidades_Configuracoes::FormShow()
{
    T_dl::FormShow();
    // The form can be shown more than once. A second load would append the combo entries again and
    // overwrite what the user has entered.
    if (carregado_) return;
    carregado_ = true;
    carrega();
}

void T_fmDBUnidades_Configuracoes::carrega()
{
    // The position in this list is the price table's number, with 0 for the default, so the stored
    // number serves directly as combo index. With three price tables the list has four entries, 0
    // to 3.
    QStringList precos{Funcoes::PrecoDeVendaDescricao(0)};
    for (int i = 1; i <= Funcoes::PrecosDeVenda(); ++i) precos << Funcoes::PrecoDeVendaDescricao(i);
    Constantes::AMB_LIST(-1, true);
    Funcoes::TAInfoDesc ambientes = Constantes::AMB_LIST(unidade_, true);
    // Code 0 must be in the list, since a value without AMBIENTE reads as 0 and has to find an
    // entry. It is added only when the list does not already begin with it; the empty test comes
    // first because first() needs an element.
    if (ambientes.isEmpty() || ambientes.first().Código != 0)
        ambientes.prepend(Funcoes::TInfoDesc{0, u8("(Padrão)"), {}});
    const QString secao = Secao();
    for (const TAtendimento &a : Atendimentos) {
        a.Preco->addItems(precos);
        // The room's code travels as item data, because codes need not match positions in the
        // combo.
        for (const Funcoes::TInfoDesc &item : ambientes) a.Ambiente->addItem(item.Descrição, item.Código);
        const QString valor = Funcoes::ReadSystemConfig(0, secao, a.Chave, QString());
        // Being active is not stored as an item of its own: any non-empty value means active.
        a.Ativo->setChecked(!valor.isEmpty());
        if (valor.isEmpty()) {
            // No choice is made for an inactive kind, so switching it on later obliges the user to
            // pick a price and a room before OK.
            a.Preco->setCurrentIndex(-1);
            a.Ambiente->setCurrentIndex(-1);
        } else {
            const int ambiente = Funcoes::StrParamValue(valor, QStringLiteral("AMBIENTE")).trimmed().toInt();
            // A stored room that is no longer in the list gives -1, which leaves the combo blank
            // and makes buOKClick ask for a room.
            a.Ambiente->setCurrentIndex(a.Ambiente->findData(ambiente));
            const int preco = Funcoes::StrParamValue(valor, u8("PREÇO")).trimmed().toInt();
            // An omitted PREÇO reads as 0 and selects the default. A number past the end is not
            // clamped: 5 with four entries leaves the combo blank.
            a.Preco->setCurrentIndex(preco >= 0 && preco < a.Preco->count() ? preco : -1);
        }
        for (const TChave &c : a.Chaves) {
            const QString item = Funcoes::StrParamValue(valor, c.Item).trimmed();
            // Tables charge the service unless told otherwise.
            const bool padrao = a.Chave == u8("1") && c.Item == u8("TAXADESERVIÇO") && item.isEmpty();
            // For Mesas, TAXADESERVIÇO=0 leaves the box off, while a value without that item turns
            // it on. An inactive Mesas has no items at all, so its box starts checked too.
            c.Caixa->setChecked(item == u8("1") || padrao);
        }
    }
    // Needed although toggled is connected: the signal comes only on a change, so a kind whose box
    // stayed unchecked would keep its controls enabled.
    for (const TAtendimento &a : Atendimentos) ativoClick(a);
}

void T_fmDBUnidades_Configuracoes::ativoClick(const TAtendimento &Atendimento)
{
    const bool ativo = Atendimento.Ativo->isChecked();
    Atendimento.Preco->setEnabled(ativo);
    Atendimento.Ambiente->setEnabled(ativo);
    for (const TChave &c : Atendimento.Chaves) c.Caixa->setEnabled(ativo);
}

// Builds the string in the order of Itens. Mesas with room 3, price 2, the service charge and the
// client switch on gives
// AMBIENTE=3;PREÇO=2;TAXADESERVIÇO=1;INFORMAROCLIENTE=1;UMATENDENTE=0;SENHADODIGITADOR=0;MEMORANDO=0.
QString T_fmDBUnidades_Configuracoes::Valor(const TAtendimento &a) const
{
    if (!a.Ativo->isChecked()) return {};
    QStringList itens;
    for (const QString &item : a.Itens) {
        if (item == u8("AMBIENTE")) {
            itens << item + u'=' + QString::number(a.Ambiente->currentData().toInt());
        } else if (item == u8("PREÇO")) {
            // "(Padrão)" is no table of its own: the item is left out.
            if (a.Preco->currentIndex() > 0) itens << item + u'=' + QString::number(a.Preco->currentIndex());
        } else {
            for (const TChave &c : a.Chaves) {
                if (c.Item != item) continue;
                // The extra copy is written only when asked for.
                if (item == u8("VIASADICIONAIS") && !c.Caixa->isChecked()) break;
                // An unchecked switch is written as 0 and not left out, because carrega takes an
                // absent TAXADESERVIÇO of Mesas as on.
                itens << item + u'=' + (c.Caixa->isChecked() ? u8("1") : u8("0"));
                break;
            }
        }
    }
    return itens.join(u';');
}

void T_fmDBUnidades_Configuracoes::buOKClick()
{
    // The checks run before the transaction opens. The page is brought to the front first, so that
    // the control being validated is visible; index 0 is a valid choice, only -1 is not.
    for (const TAtendimento &a : Atendimentos) {
        if (!a.Ativo->isChecked()) continue;
        if (a.Preco->currentIndex() < 0) {
            pcAtendimentos->setCurrentWidget(a.Preco->parentWidget());
            FuncoesForm::ValidateCtrl(a.Preco, u8("Preço"), Funcoes::varString);
        }
        if (a.Ambiente->currentIndex() < 0) {
            pcAtendimentos->setCurrentWidget(a.Ambiente->parentWidget());
            FuncoesForm::ValidateCtrl(a.Ambiente, u8("Ambiente"), Funcoes::varString);
        }
    }
    {
        // The inner block ends the transaction object's life before the caches are reset. An
        // exception from a write skips Commit, the reset and the closing step of the base class.
        DataBase::TTransacao transacao;
        const QString secao = Secao();
        for (const TAtendimento &a : Atendimentos) Funcoes::WriteSystemConfig(0, secao, a.Chave, Valor(a), true);
        transacao.Commit();
    }
    // The sale screens read the kinds again.
    Funcoes::ResetConfig();
    FuncoesInfo::TInfoTipoAtendimento vazio;
    FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
    T_dl::buOKClick();
}
