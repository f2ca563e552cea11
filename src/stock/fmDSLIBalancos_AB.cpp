/*
 * Asks for the data of a new stock count and opens it. The controls edit one record of
 * tbParametros: tbParametrosAfterInsert fills in its defaults, and tbParametrosBeforePost, when
 * the record is posted, calls Balancos::Abre, prints the voucher and remembers the choices for the
 * next time. The number of the opened count stays in Balanco, where InicieUmBalanco reads it after
 * the dialog ends.
 */
#include "stock/fmDSLIBalancos_AB.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "stock/Balancos.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

using namespace Qt::StringLiterals;

T_fmDSLIBalancos_AB::T_fmDSLIBalancos_AB(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDSLIBalancos_AB"_s);
    setWindowTitle(u"Abertura de Balanço"_s);
    struct TCampo {
        const char *nome;
        TFieldType tipo;
        bool obrigatorio;
        const char *rotulo;
    };
    // Preço is the one field not required: it has no editor bound to it and gets its value from
    // code, in tbParametrosAfterInsert and in the signal of cbPreco.
    for (const TCampo &c : {TCampo{"Unidade", TFieldType::Smallint, true, "Unidade"},
                            {"Setor", TFieldType::Smallint, true, "Setor"},
                            {"DataDoEncerramento", TFieldType::DateTime, true, "Data do encerramento"},
                            {"Preço", TFieldType::Word, false, "Preço"}}) {
        tbParametros->AddFieldDef(QString::fromUtf8(c.nome), c.tipo, 0, c.obrigatorio);
        TField *f = tbParametros->AddField(QString::fromUtf8(c.nome), c.tipo, fkData);
        f->Required = c.obrigatorio;
        f->DisplayLabel = QString::fromUtf8(c.rotulo);
    }
    TField *data = tbParametros->FieldByName(u"DataDoEncerramento"_s);
    data->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
    data->EditMask = Funcoes::DateTimeEditMask();

    qeUnidades = ControlesLigados::Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s);
    qeSetores = ControlesLigados::Lista(this, "qeSetores", u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s);
    auto *raiz = new QVBoxLayout(pnCampos);
    auto *explicacao = new QLabel(u"Desculpe, nenhum balanço encontra-se aberto no momento.\n"
                                  "É necessário que seja aberto um balanço para que os inventários possam ser informados.\n"
                                  "Por favor, informe abaixo: a unidade, o setor e o tipo de balanço."_s,
                                  pnCampos);
    explicacao->setObjectName(u"lbExplicacao"_s);
    explicacao->setWordWrap(true);
    raiz->addWidget(explicacao);
    auto *g = new QGridLayout;
    lcUnidade = ControlesLigados::Consulta(pnCampos, "lcUnidade", dsDados, u"Unidade"_s, qeUnidades, u"Nome"_s);
    lcSetor = ControlesLigados::Consulta(pnCampos, "lcSetor", dsDados, u"Setor"_s, qeSetores, u"Descrição"_s);
    edDataDeEncerramento = ControlesLigados::Ligado<TDBEdit>(pnCampos, "edDataDeEncerramento", dsDados, u"DataDoEncerramento"_s);
    cbPreco = new QComboBox(pnCampos);
    cbPreco->setObjectName(u"cbPreco"_s);
    // The item data, 2 or 3, is the value kept in the Preço field; the position in the list has no
    // meaning.
    cbPreco->addItem(u"Venda"_s, 2);
    cbPreco->addItem(u"Custo"_s, 3);
    const auto rotulo = [this](const char *texto, QWidget *buddy) {
        return FuncoesForm::Rotulo(QString::fromUtf8(texto), buddy, pnCampos);
    };
    g->addWidget(rotulo("&Unidade:", lcUnidade), 0, 0);
    g->addWidget(lcUnidade, 0, 1);
    g->addWidget(rotulo("&Setor:", lcSetor), 1, 0);
    g->addWidget(lcSetor, 1, 1);
    g->addWidget(rotulo("&Data do ajuste:", edDataDeEncerramento), 2, 0);
    g->addWidget(edDataDeEncerramento, 2, 1);
    g->addWidget(rotulo("&Preço:", cbPreco), 3, 0);
    g->addWidget(cbPreco, 3, 1);
    raiz->addLayout(g);
    auto *forma = new QGroupBox(u"Forma de contagem:"_s, pnCampos);
    auto *fl = new QVBoxLayout(forma);
    rbTodos = new QRadioButton(u"Contarei todos os produtos do setor acima"_s, forma);
    rbTodos->setObjectName(u"rbTodos"_s);
    rbAlguns = new QRadioButton(u"Apenas alguns produtos serão contados"_s, forma);
    rbAlguns->setObjectName(u"rbAlguns"_s);
    fl->addWidget(rbTodos);
    fl->addWidget(rbAlguns);
    raiz->addWidget(forma);
    // The combo box is not bound to the dataset, so its choice is copied by hand, and only while
    // the record is being edited.
    connect(cbPreco, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (tbParametros->isEditing()) tbParametros->FieldByName(u"Preço"_s)->SetAsInteger(cbPreco->itemData(i).toInt());
    });
}

void T_fmDSLIBalancos_AB::FormShow()
{
    // The lists are opened before RefreshList and before the base class runs; one already open
    // keeps its rows.
    for (TQuery *q : {qeUnidades, qeSetores})
        if (!q->Active()) q->Open();
    lcUnidade->RefreshList();
    lcSetor->RefreshList();
    T_fmDT::FormShow();
}

void T_fmDSLIBalancos_AB::tbParametrosAfterInsert(TDataSet *DataSet)
{
    T_fmDT::tbParametrosAfterInsert(DataSet);
    const qint16 local = Funcoes::UnidadeLocal();
    // The unit is locked when there is just one and the local unit is known, as there is nothing
    // to choose. With several units the local one is a proposal that can be changed.
    lcUnidade->setEnabled(!(FuncoesGerais::NumeroDeUnidades() == 1 && local > 0));
    if (local > 0) tbParametros->FieldByName(u"Unidade"_s)->SetAsInteger(local);
    const QString secao = QString::fromLatin1(metaObject()->className());
    // Whatever is stored other than 2 counts as 3, text that is no number included, since toInt
    // gives 0 for it.
    const int preco = Funcoes::ReadLocalConfig(secao, u"cbPreco"_s, u"3"_s).toInt() == 2 ? 2 : 3;
    // The field is set directly too: when the combo box already stands on the wanted item,
    // setCurrentIndex emits no signal and the field would stay empty. This happens for 2, the
    // first item, on a new dialog.
    tbParametros->FieldByName(u"Preço"_s)->SetAsInteger(preco);
    cbPreco->setCurrentIndex(cbPreco->findData(preco));
    const bool alguns = Funcoes::ReadLocalConfig(secao, u"rbAlguns"_s, u"0"_s) == u"1";
    rbAlguns->setChecked(alguns);
    rbTodos->setChecked(!alguns);
}

void T_fmDSLIBalancos_AB::ControlEnter(QWidget *Sender)
{
    T_fmDT::ControlEnter(Sender);
    TField *data = tbParametros->FieldByName(u"DataDoEncerramento"_s);
    // The present moment is proposed on entering an empty date; a date already given is kept.
    // Selecting the text lets typing replace the proposal.
    if (Sender == edDataDeEncerramento && tbParametros->isEditing() && data->IsNull()) {
        data->SetAsDateTime(TDateTime::now());
        edDataDeEncerramento->selectAll();
    }
}

// Opening the count is part of posting: if Abre throws, Balanco keeps 0, nothing is printed and
// the choices are not stored. The price is reduced to 2 or 3 again here, and the counting form
// goes as 1 for the whole sector or 2 for some products.
void T_fmDSLIBalancos_AB::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    const auto campo = [this](const char *nome) { return tbParametros->FieldByName(QString::fromUtf8(nome)); };
    const quint8 tipo = rbTodos->isChecked() ? 1 : 2;
    const quint8 preco = campo("Preço")->AsInteger() == 2 ? 2 : 3;
    Balanco = Balancos::Abre(qint16(campo("Unidade")->AsInteger()), qint16(campo("Setor")->AsInteger()),
                             campo("DataDoEncerramento")->AsDateTime(), tipo, preco);
    // The count is open: a printer that fails now leaves it so.
    try {
        if (TCustomImpressoraDoCaixa *impressora = ImpressoraDoCaixa::Global()) {
            const QStringList linhas = {u"Balanço: "_s + FuncoesGerais::MultID(Balanco), u"Unidade: "_s + lcUnidade->currentText(),
                                        u"Setor..: "_s + lcSetor->currentText(),
                                        u"Data...: "_s + campo("DataDoEncerramento")->DisplayText(),
                                        u"Preço..: "_s + cbPreco->currentText(),
                                        tipo == 1 ? u"Contagem de todos os produtos"_s : u"Contagem de alguns produtos"_s};
            impressora->ImprimeDocumento(u"ABERTURA DE BALANÇO"_s, linhas.join(u'\n'), 0, false, 0);
        }
    } catch (...) {
        fm::HandleException();
    }
    // The same section name is built in tbParametrosAfterInsert, which reads these choices back.
    const QString secao = QString::fromLatin1(metaObject()->className());
    Funcoes::WriteLocalConfig(secao, u"cbPreco"_s, QString::number(preco));
    Funcoes::WriteLocalConfig(secao, u"rbTodos"_s, rbTodos->isChecked() ? u"1"_s : u"0"_s);
    Funcoes::WriteLocalConfig(secao, u"rbAlguns"_s, rbAlguns->isChecked() ? u"1"_s : u"0"_s);
}

namespace fmDSLIBalancos_AB {

// Both conditions are needed: Confirmed tells how the dialog ended, and a Balanco above 0 that
// Abre did return a number.
bool InicieUmBalanco()
{
    T_fmDSLIBalancos_AB dialogo;
    dialogo.exec();
    return dialogo.Confirmed && dialogo.Balanco > 0;
}

} // namespace fmDSLIBalancos_AB
