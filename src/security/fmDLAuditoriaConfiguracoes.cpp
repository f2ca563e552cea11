/*
 * Lets the user decide for each listed operation whether it is audited and which address text goes
 * with it. The constructor builds tabs, groups and rows from a static table and adds a record per
 * row to Operacoes; FormCreate loads those records from the settings and keeps the loaded value in
 * Lido; buOKClick writes the records that differ from Lido and resets the cached configuration.
 * Valor and LeValor are the two directions of the stored format and have to be changed together.
 */
#include "security/fmDLAuditoriaConfiguracoes.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"

#include <QtGui/QValidator>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <vector>

// With another section name the choices already saved would no longer be found.
const QString T_fmDLAuditoriaConfiguracoes::Secao = QStringLiteral("AUDITORIA");

namespace {

// The address text is kept in lower case as it is typed.
class MinusculasValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The line edit takes back the changed text through the reference. Nothing is ever
        // refused, so an empty address or one of any form is accepted.
        input = input.toLower();
        return Acceptable;
    }
};

struct TItem {
    const char *caixa;     // check box name
    const char *rotulo;    // its caption
    const char *edicao;    // the address edit's name
    // Stored exactly as written. Uneven forms such as opParcRBai_001 beside opParcRExc have to
    // stay, as a changed key would lose its saved choice.
    const char *chave;     // key in section AUDITORIA
};

struct TGrupo {
    const char *titulo;
    std::vector<TItem> itens;
};

// Local to this source through the unnamed namespace, so it does not clash with the different TAba
// of the branch service settings.
struct TAba {
    const char *titulo;
    std::vector<TGrupo> grupos;
};

} // namespace

T_fmDLAuditoriaConfiguracoes::T_fmDLAuditoriaConfiguracoes(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("_fmDLAuditoriaConfiguracoes"));
    setWindowTitle(QStringLiteral("Configurações de Auditoria"));
    resize(520, 420);

    // Built once, when the first dialog is made. The order here is the order on screen and in
    // Operacoes, and a row added here is shown, loaded and saved with no other change in this
    // class.
    static const TAba abas[] = {
        {"Financeiro",
         {{"Receitas",
           {{"chRAdicionar", "Adicionar", "edRAdicionar", "opParcRAdi"},
            {"chRModificar", "Modificar", "edRModificar", "opParcRMod"},
            {"chRExcluir", "Excluir", "edRExcluir", "opParcRExc"},
            {"chRBaixar", "Baixar", "edRBaixar", "opParcRBai_001"}}},
          {"Despesas",
           {{"chDAdicionar", "Adicionar", "edDAdicionar", "opParcDAdi"},
            {"chDModificar", "Modificar", "edDModificar", "opParcDMod"},
            {"chDExcluir", "Excluir", "edDExcluir", "opParcDExc"},
            {"chDBaixar", "Baixar", "edDBaixar", "opParcDBai_001"},
            {"chDCancelarBaixa", "Cancelar Baixa", "edDCancelarBaixa", "opParcDCBa"}}}}},
        {"Estoque",
         {{"Movimento",
           {{"chEAdicionar", "Adicionar", "edEAdicionar", "opParcopEstoqueAdi"},
            {"chEModificar", "Modificar", "edEModificar", "opParcopEstoqueMod"},
            {"chEExcluir", "Excluir", "edEExcluir", "opParcopEstoqueExc"},
            {"chEConferir", "Conferir", "edEConferir", "opParcopEstoqueCnf"},
            {"chEEncerrar", "Encerrar", "edEEncerrar", "opParcopEstoqueEnc"},
            {"chEDesfazer", "Desfazer", "edEDesfazer", "opParcopEstoqueDEn"}}},
          {"Ações",
           {{"chEReajuste", "Aceitar reajuste superior ao tolerável", "edEReajuste", "opParcopEstoqueRat"}}}}},
        {"Vendas",
         {{"Conta",
           {{"chVAdicionar", "Adicionar", "edVAdicionar", "opParcopVendasAdi"},
            {"chVModificar", "Modificar", "edVModificar", "opParcopVendasMod"},
            {"chVExcluir", "Excluir", "edVExcluir", "opParcopVendasExc"},
            {"chVEncerrar", "Encerrar", "edVEncerrar", "opParcopVendasCEn"},
            {"chVDesfazer", "Desfazer", "edVDesfazer", "opParcopVendasCCa"}}},
          {"Atendimento",
           {{"chVTransferir", "Transferir", "edVTransferir", "opParcopVendasTra"},
            {"chVReabrir", "Reabrir", "edVReabrir", "opParcopVendasTre"},
            {"chVExcluirAtend", "Excluir", "edVExcluirAtendimento", "opParcopVendasACa"}}},
          {"Acesso a encargos, descontos",
           {{"chVTaxaDeServico", "Taxa de serviço", "edVTaxaDeServico", "opParcopVendasTxs"},
            {"chVDescontos", "Descontos", "edVDescontos", "opParcopVendasDsc"}}}}},
    };

    pcAuditoria = new QTabWidget(pnCampos);
    pcAuditoria->setObjectName(QStringLiteral("pcAuditoria"));
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addWidget(pcAuditoria);
    // One validator serves all the edits. A line edit does not take ownership of it, so the dialog
    // is its parent and keeps it alive as long as they need it.
    auto *minusculas = new MinusculasValidator(this);
    for (const TAba &aba : abas) {
        auto *pagina = new QWidget;
        auto *coluna = new QVBoxLayout(pagina);
        for (const TGrupo &grupo : aba.grupos) {
            auto *caixaDoGrupo = new QGroupBox(QString::fromUtf8(grupo.titulo));
            auto *grade = new QGridLayout(caixaDoGrupo);
            // Each group has a grid of its own, so the rows start again at 0.
            int linha = 0;
            for (const TItem &item : grupo.itens) {
                auto *caixa = new QCheckBox(QString::fromUtf8(item.rotulo));
                caixa->setObjectName(QString::fromLatin1(item.caixa));
                auto *endereco = new QLineEdit;
                endereco->setObjectName(QString::fromLatin1(item.edicao));
                // The limit covers the address alone; the stored value is two characters longer,
                // up to 252.
                endereco->setMaxLength(250);
                endereco->setValidator(minusculas);
                grade->addWidget(caixa, linha, 0);
                grade->addWidget(endereco, linha, 1);
                ++linha;
                // Lido stays empty until FormCreate fills it. The record only points to the two
                // widgets, which belong to the group box.
                Operacoes.append({caixa, endereco, QString::fromLatin1(item.chave), {}});
            }
            grade->setColumnStretch(1, 1);
            coluna->addWidget(caixaDoGrupo);
        }
        coluna->addStretch(1);
        pcAuditoria->addTab(pagina, QString::fromUtf8(aba.titulo));
    }
}

// The address is kept even when the operation is not audited: an unchecked row with address x
// gives "0;x", so checking it again later brings the address back.
QString T_fmDLAuditoriaConfiguracoes::Valor(bool Auditado, const QString &Endereco)
{
    return (Auditado ? QStringLiteral("1;") : QStringLiteral("0;")) + Endereco;
}

// Reads by position: "1;x" gives true and x. A semicolon inside the address does no harm, as only
// the first two characters are cut off. An empty value gives false and an empty address, since mid
// past the end returns an empty string.
void T_fmDLAuditoriaConfiguracoes::LeValor(const QString &Valor, bool &Auditado, QString &Endereco)
{
    Auditado = Valor.startsWith(u'1');
    Endereco = Valor.mid(2);
}

void T_fmDLAuditoriaConfiguracoes::FormCreate()
{
    T_dl::FormCreate();
    pcAuditoria->setCurrentIndex(0);
    for (TOperacao &op : Operacoes) {
        bool auditado = false;
        QString endereco;
        LeValor(Funcoes::ReadSystemConfig(0, Secao, op.Chave, QString()), auditado, endereco);
        op.Caixa->setChecked(auditado);
        op.Endereco->setText(endereco);
        // Rebuilt from the two parts and not copied from the stored text. A key never saved reads
        // as empty but becomes "0;" here, the same as an untouched row gives on OK; with the raw
        // text every such row would look changed and be written.
        op.Lido = Valor(auditado, endereco);
    }
}

void T_fmDLAuditoriaConfiguracoes::buOKClick()
{
    // Only what changed is written; the readers' caches forget what they held.
    for (TOperacao &op : Operacoes) {
        const QString valor = Valor(op.Caixa->isChecked(), op.Endereco->text());
        // An unset row has Lido "0;"; checking its box gives "1;", which differs and is written.
        if (valor == op.Lido) continue;
        Funcoes::WriteSystemConfig(0, Secao, op.Chave, valor);
        // Brings the record level with what is stored, so another OK without changes writes
        // nothing.
        op.Lido = valor;
    }
    // Comes after the loop, so that values cached while the writes were still going on are dropped
    // as well.
    Funcoes::ResetConfig();
    T_dl::buOKClick();
}
