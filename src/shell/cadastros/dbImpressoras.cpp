/*
 * Builds the printer register on T_fmDBSimples: the constructor declares the dataset's fields,
 * then creates the controls and binds them through dsDados. Configuração holds an encoded
 * description, which the button passes to the ConfigImpressora hook to obtain a new one. Data
 * changes lead to mostraDescricao, which has the Decodifica hook split the description into four
 * labels. The event overrides run the base's handling first and then add what concerns printers.
 */
#include "shell/cadastros/dbImpressoras.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QLocale>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// A look-up on a list of the sales data module, each row with the icon of its kind.
void lista(TDBLookupComboBox *combo, TDataSource *fonte, dmVendas::TIconeDaLista icone, const QString &vazio)
{
    combo->setPlaceholderText(vazio);
    // The source is null when the sales data module does not exist; the form still opens, with a
    // look-up that has no list.
    if (!fonte) return;
    combo->SetListSource(fonte);
    // The field stores the code, while the user sees the list field the caller has set.
    combo->SetKeyField(u8("Código"));
    fmDBSimples::IconesDaLista(combo, fonte, icone);
}

// Zero and negative numbers become blank, so a value the description does not give shows nothing:
// 48 gives "48", 0 gives "".
QString numero(int n) { return n > 0 ? QLocale().toString(n) : QString(); }
} // namespace

T_dbImpressoras::T_dbImpressoras(QWidget *parent)
    : T_fmDBSimples(parent, u8("Impressoras"), u8("Impressoras"), 212)
{
    setObjectName(QStringLiteral("dbImpressoras"));

    TField *codigo = Campo("Código", TFieldType::Integer);
    // Shows code 7 as 007; the field itself remains an integer.
    codigo->DisplayFormat = u8("000");
    codigo->Tag |= 1;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Smallint);
    Campo("Unidade", TFieldType::Smallint);
    Campo("Setor", TFieldType::Smallint);
    Campo("Configuração", TFieldType::String, 80)->Required = true;
    Campo("TituloComanda", TFieldType::String, 500);
    Campo("TipoImpressao", TFieldType::String, 1);
    Campo("CdBarras", TFieldType::String, 1);
    Campo("Mensagem1", TFieldType::String, 100);
    Campo("Mensagem2", TFieldType::String, 200);

    // Generic so that it returns the control's own type, which the assignments to cbUnidade,
    // cbSetor and edConfiguracao need.
    const auto liga = [this](auto *controle, const char *campo) {
        controle->SetDataSource(dsDados);
        controle->SetDataField(u8(campo));
        return controle;
    };
    liga(Linha(u8("&Código:"), new TDBEdit, "edCodigo"), "Código");
    liga(Linha(u8("&Descrição"), new TDBEdit, "edDescricao"), "Descrição");

    T_dmVendas *dm = T_dmVendas::dmVendas();
    cbUnidade = liga(Linha(u8("&Unidade:"), new TDBLookupComboBox, "cbUnidade"), "Unidade");
    cbUnidade->SetListField(u8("Nome"));
    lista(cbUnidade, dm ? dm->dsUnidades : nullptr, dmVendas::icUnidade, u8("(Todas)"));
    cbUnidade->setToolTip(u8("Selecione a unidade desta impressora."));
    cbSetor = liga(Linha(u8("&Setor:"), new TDBLookupComboBox, "cbSetor"), "Setor");
    cbSetor->SetListField(u8("Descrição"));
    lista(cbSetor, dm ? dm->dsSetores : nullptr, dmVendas::icSetor, u8("(Todos)"));
    cbSetor->setToolTip(u8("Selecione o setor desta impressora."));

    // The printer description with its settings button, and what it decodes to.
    auto *gbImpressora = Linha(new QGroupBox(u8("Impressora")), "gbImpressora");
    auto *quadro = new QVBoxLayout(gbImpressora);
    auto *linha = new QHBoxLayout;
    edConfiguracao = liga(new TDBEdit, "Configuração");
    edConfiguracao->setObjectName(QStringLiteral("edConfiguracao"));
    buConfiguracao = new QPushButton(u8("..."));
    buConfiguracao->setObjectName(QStringLiteral("buConfiguracao"));
    buConfiguracao->setFocusPolicy(Qt::StrongFocus);
    linha->addWidget(edConfiguracao, 1);
    linha->addWidget(buConfiguracao);
    quadro->addLayout(linha);
    auto *valores = new QFormLayout;
    // Runs parallel to nomes: entry i receives the label whose caption and object name are in
    // nomes[i]. A new value needs an entry in both arrays and a higher loop limit. mostraDescricao
    // uses the four labels without a null test, so all must be filled here.
    QLabel **rotulos[] = {&lbDispositivoValor, &lbDriverValor, &lbColunasValor, &lbEjetarValor};
    const char *nomes[][2] = {{"Dispositivo:", "lbDispositivoValor"},
                              {"Driver:", "lbDriverValor"},
                              {"Colunas:", "lbColunasValor"},
                              {"Ejetar:", "lbEjetarValor"}};
    for (int i = 0; i < 4; ++i) {
        auto *rotulo = new QLabel(u8(nomes[i][0]));
        auto *valor = new QLabel;
        valor->setObjectName(QString::fromLatin1(nomes[i][1]));
        QFont negrito = valor->font();
        negrito.setBold(true);
        valor->setFont(negrito);
        // Filled but not shown in this layout.
        rotulo->setVisible(false);
        valor->setVisible(false);
        valores->addRow(rotulo, valor);
        *rotulos[i] = valor;
    }
    quadro->addLayout(valores);
    fm::Handle(buConfiguracao, &QPushButton::clicked, this, [this] { buConfiguracaoClick(); });

    liga(Linha(u8("&Titulo da comanda:"), new TDBEdit, "edTituloComanda"), "TituloComanda");
    liga(Linha(u8("&Imprimir separado:"), new TDBEdit, "edTipoImpressao"), "TipoImpressao");
    Linha(new QLabel(u8("1 = Ativo | 0 = Desativo")), "lbTipoImpressaoNota");
    liga(Linha(u8("&Imprimir código de barras:"), new TDBEdit, "edCdBarras"), "CdBarras");
    Linha(new QLabel(u8("1 = Ativo | 0 = Desativo")), "lbCdBarrasNota");
    liga(Linha(u8("&Mensagem 1:"), new TDBEdit, "edMensagem1"), "Mensagem1");
    liga(Linha(u8("&Mensagem 2:"), new TDBEdit, "edMensagem2"), "Mensagem2");
}

void T_dbImpressoras::mostraDescricao()
{
    // Without a decoder, or with an empty description, this default is what the labels show, so
    // the previous record's values do not linger.
    dbImpressoras::TDescricaoDaImpressora d;
    const QString descricao = Field("Configuração")->AsString();
    if (dbImpressoras::Decodifica && !descricao.isEmpty()) d = dbImpressoras::Decodifica(descricao);
    lbDispositivoValor->setText(d.Porta);
    lbDriverValor->setText(d.Driver);
    lbColunasValor->setText(numero(d.Colunas));
    lbEjetarValor->setText(numero(d.Ejetar));
}

// A null Field means the record as a whole changed, so everything is brought up to date; otherwise
// only a change of Configuração matters. The parameter hides the Field method used to look fields
// up by name, which mostraDescricao can still call.
void T_dbImpressoras::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    if (!Field) {
        // With exactly one unit there is nothing to choose and the look-up is locked; any other
        // count leaves it enabled.
        cbUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() != 1);
        buConfiguracao->setEnabled(Editando());
    }
    if (!Field || Field->FieldName() == u8("Configuração")) mostraDescricao();
}

void T_dbImpressoras::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    // Repeated from dsDadosDataChange because entering or leaving an edit changes the state
    // without necessarily changing the record.
    buConfiguracao->setEnabled(Editando());
}

void T_dbImpressoras::tbDadosNewRecord(TDataSet *DataSet)
{
    // The base goes first, so the unit set below is not overwritten by its own defaults. In search
    // mode the unit stays as the base left it.
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // A workstation not registered yet has no unit: the printer is then left for every unit.
    if (const int unidade = Funcoes::UnidadeLocal(); !SearchMode() && unidade > 0)
        DataSet->FieldByName(u8("Unidade"))->SetAsInteger(unidade);
}

void T_dbImpressoras::buConfiguracaoClick()
{
    TField *campo = edConfiguracao->Field();
    // Leaves before the dialog opens when its result could not be stored: dataset closed, control
    // not bound to a field, or field not modifiable.
    if (!tbDados->Active() || !campo || !campo->CanModify()) return;
    // This call has to leave by an exception: the hook is called next, and calling an empty
    // std::function throws std::bad_function_call.
    if (!dbImpressoras::ConfigImpressora)
        Funcoes::MyExcept_Sorry(u8("a configuração de impressoras ainda não está disponível."));
    // Starts from the text in the control rather than the field's value, so something typed but
    // not yet stored is taken into account.
    const QString descricao = dbImpressoras::ConfigImpressora(edConfiguracao->text(), false);
    // An empty answer changes nothing, so the dialog cannot be used to clear the field.
    if (descricao.isEmpty()) return;
    // Done only once there is a description, so an empty answer leaves a browsed record out of
    // edit mode. A record already being edited or inserted takes the value as it is.
    if (tbDados->State() == dsBrowse) tbDados->Edit();
    campo->SetAsString(descricao);
    edConfiguracao->setFocus();
    edConfiguracao->selectAll();
}
