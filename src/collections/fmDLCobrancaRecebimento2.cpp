/*
 * Runs the settling of bank return files: the user picks a collection agent, a folder and the
 * files in it, and posting the parameter record processes the checked files. Choosing an agent
 * loads its remembered settings, which fills the folder field, and the folder in turn fills the
 * file list. The post validates first, saves the settings, hands the files one by one to a single
 * TRecebimento, and then builds the analysis from the records it gathered. An ini file kept in the
 * folder remembers what became of each file, so a later scan leaves unchanged processed files
 * unchecked.
 */
#include "collections/fmDLCobrancaRecebimento2.h"
#include "shell/FuncoesForm.h"

#include "collections/fmDLCobrancaRecebimento2_RL.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "collections/BankUtils.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/fm.h"
#include "shell/fmProgresso.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace Recebimento2 {

// The query is only prepared here: it belongs to dono and stays closed until the constructor opens
// the four lists together at its end. Read-only locking fits, since the lists just feed lookups.
TQuery *Lista(QObject *dono, const char *nome, const QString &sql)
{
    auto *q = new TQuery(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->LockType = ltReadOnly;
    q->SetSQL(sql);
    return q;
}

// Ties a lookup to a field of the parameter record (dados, campo) and to the rows of lista. The
// key column is fixed as Código, so a query passed here must select Código and the column named in
// mostra. Two lookups may share one query, as the two current account boxes do, because each call
// makes its own data source.
TDBLookupComboBox *Consulta(QWidget *pai, const char *nome, TDataSource *dados, const char *campo, TQuery *lista,
                            const QString &mostra)
{
    auto *fonte = new TDataSource(pai);
    fonte->SetDataSet(lista);
    auto *l = new TDBLookupComboBox(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->SetDataSource(dados);
    l->SetDataField(u8(campo));
    l->SetListSource(fonte);
    l->SetKeyField(u8("Código"));
    l->SetListField(mostra);
    return l;
}

// The file kinds a bank leaves: the three letters after the first point of the name.
bool ArquivoDeRetorno(const QString &nome)
{
    // Counting from the first point means "CB0105.RET" gives "ret" and is accepted, "x.retorno" is
    // also cut to "ret", but "a.b.ret" gives "b.r" and is left out. A name with no point is
    // compared whole.
    const int ponto = int(nome.indexOf(u'.'));
    const QString tipo = (ponto < 0 ? nome : nome.mid(ponto + 1, 3)).toLower();
    return QStringList{u8("ret"), u8("txt"), u8("dat"), u8("cer"), u8("@@@")}.contains(tipo);
}

// The name is appended directly, so pasta must end with a slash, as Pasta() delivers it. The state
// file does not show up in its own list, because "ini" is not among the accepted kinds.
QString Estado(const QString &pasta) { return pasta + u8("~info.ini"); }

// The status of a file: 0 unprocessed (or changed since), 1 settled, 2 processed otherwise.
int StatusDoArquivo(const QString &pasta, const QFileInfo &arquivo)
{
    if (!QFileInfo::exists(Estado(pasta))) return 0;
    QSettings s(Estado(pasta), QSettings::IniFormat);
    s.beginGroup(arquivo.fileName());
    const QString data = s.value(u8("Date")).toString();
    const int status = s.value(u8("Status"), 0).toInt();
    s.endGroup();
    // The saved time must match to the millisecond. A bank file replaced under the same name
    // therefore counts as unprocessed again, and so does a file with no entry, whose saved date
    // reads as empty text.
    if (data != arquivo.lastModified().toString(Qt::ISODateWithMs)) return 0;
    return status;
}

void MarcaArquivo(const QString &pasta, const QFileInfo &arquivo, bool baixado)
{
    QSettings s(Estado(pasta), QSettings::IniFormat);
    s.beginGroup(arquivo.fileName());
    s.setValue(u8("Status"), baixado ? 1 : 2);
    s.setValue(u8("Date"), arquivo.lastModified().toString(Qt::ISODateWithMs));
    s.endGroup();
    // Written out at once, so the files already done stay marked even if a later file of the same
    // run fails.
    s.sync();
}

// The analysis of a run: one row a record, in the temporary database (connected by the caller).
void Analise(TConnection *t, const QList<TRegistroDeRetorno> &Trabalho)
{
    // The table is rebuilt for each run, so rows of an earlier analysis do not mix with the new
    // ones.
    t->Execute(u8("DROP TABLE IF EXISTS AnaliseDoRecebimento"));
    t->Execute(u8("CREATE TABLE AnaliseDoRecebimento (Válido SMALLINT, Ocorrência VARCHAR(255), Arquivo VARCHAR(255), "
                  "Registro INTEGER, Descrição VARCHAR(255), CódigoDeBaixa VARCHAR(20), DataDeVencimento TIMESTAMP, "
                  "DataDePagamento TIMESTAMP, ValorDoDocumento NUMERIC(19,4), Acréscimos NUMERIC(19,4), Descontos "
                  "NUMERIC(19,4), ValorPago NUMERIC(19,4), TarifaDeCobrança NUMERIC(19,4), Pagamento_Banco SMALLINT, "
                  "Pagamento_Agência INTEGER, Conta INTEGER, Favorecido VARCHAR(60), Memorando VARCHAR(240), Histórico "
                  "VARCHAR(60))"));
    // A date of zero or less means none was given; it goes in as NULL so that the report does not
    // show the calendar's base date.
    const auto data = [](TDateTime d) { return d.value() > 0 ? QVariant::fromValue(d) : QVariant(); };
    for (const TRegistroDeRetorno &r : Trabalho) {
        try {
            // The insert names no columns, so the 19 values must keep the order of the CREATE
            // TABLE above; a new column has to be added in both places. The paid value is computed
            // here rather than read: a document of 100.00 with 5.00 of additions and 2.00 of
            // discounts is stored as 103.00.
            t->Execute(u8("INSERT INTO AnaliseDoRecebimento VALUES (:V, :O, :A, :R, :D, :C, :Ve, :Pg, :Vd, :Ac, :De, :Vp, "
                          ":T, :PB, :PA, :Co, :F, :M, :H)"),
                       {r.Valido ? 1 : 0, r.Ocorrencia, r.Arquivo, r.Registro, r.Descricao,
                        QString::number(r.CodigoDeBaixa), data(r.DataDeVencimento), data(r.DataDePagamento),
                        r.ValorDoDocumento.toDouble(), r.Acrescimos.toDouble(), r.Descontos.toDouble(),
                        (r.ValorDoDocumento + r.Acrescimos - r.Descontos).toDouble(), r.TarifaDeCobranca.toDouble(),
                        int(r.Pagamento_Banco), r.Pagamento_Agencia, r.Conta, r.Favorecido, r.Memorando, r.Historico});
        } catch (const Exception &) {
            // A row that does not fit is left out; the others go on.
        }
    }
}

// A file of the list: sorted by name, or by its modification time (not its shown text).
class TArquivoDaLista : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Holds the modification time in milliseconds beside the shown text of column 1. ExaminaPasta
    // must fill it, or the sort by date has nothing to compare.
    static constexpr int PapelDaData = Qt::UserRole;
    bool operator<(const QTreeWidgetItem &outro) const override
    {
        // The tree calls this for both directions and turns the result round itself for descending
        // order. Comparing the shown dates would fail across months: as text, "02/01/2024" comes
        // before "31/12/2023".
        const int coluna = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (coluna == 1) return data(1, PapelDaData).toLongLong() < outro.data(1, PapelDaData).toLongLong();
        return text(0).compare(outro.text(0), Qt::CaseInsensitive) < 0;
    }
};

} // namespace Recebimento2

using Recebimento2::Consulta;
using Recebimento2::Lista;

// Held as a replaceable function, so the preview can be swapped for another way of showing the
// report. Setting it empty skips the display, as the post tests it before the call.
std::function<void(T_R_ &)> T_fmDLCobrancaRecebimento2::MostraAnalise = [](T_R_ &Relatorio) { Relatorio.Preview(); };

// Also replaceable, but called without a test, so it must hold a function. An empty result means
// no folder was chosen.
std::function<QString(QWidget *, const QString &, const QString &)> T_fmDLCobrancaRecebimento2::EscolhePasta =
    [](QWidget *pai, const QString &titulo, const QString &inicial) {
        return QFileDialog::getExistingDirectory(pai, titulo, inicial);
    };

// Builds the parameter fields first, then the controls bound to them, and attaches the change
// handlers near the end, once the controls those handlers use exist. The lookup queries are opened
// last.
T_fmDLCobrancaRecebimento2::T_fmDLCobrancaRecebimento2(QWidget *parent) : T_dt(parent)
{
    setObjectName(u8("fmDLCobrancaRecebimento2"));
    setWindowTitle(u8("Cobrança - Recebimento"));
    CloseAfterOK = false;
    qeAgentes_ = Lista(this, "qeAgentes", u8("SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"));
    qeHistoricos_ = Lista(this, "qeHistoricos",
                          u8("SELECT Código, Descrição FROM Históricos WHERE Natureza = -1 ORDER BY Código"));
    qeFornecedores_ = Lista(this, "qeFornecedores", u8("SELECT Código, Nome FROM Fornecedores ORDER BY Nome"));
    qeContas_ = Lista(this, "qeContasCorrentes", u8("SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"));

    // Registers the definition and the field under the same name, type and size, and returns the
    // field so the caller can set its label or formats in the same statement.
    const auto campo = [this](const char *nome, TFieldType tipo, int tamanho, bool requerido) {
        tbParametros->AddFieldDef(u8(nome), tipo, tamanho);
        TField *f = tbParametros->AddField(u8(nome), tipo, fkData, tamanho);
        f->Required = requerido;
        return f;
    };
    campo("AgenteCobrador", TFieldType::Smallint, 0, true)->DisplayLabel = u8("Agente cobrador");
    campo("PastaDeRetorno", TFieldType::String, 255, true)->DisplayLabel = u8("Pasta de retorno");
    TField *tolerancia = campo("TolerânciaParaDescontos", TFieldType::Currency, 0, false);
    // The percent sign is quoted so that it is shown as plain text; the edit format omits it,
    // leaving just the number to type.
    tolerancia->DisplayFormat = u8(",0.00'%'");
    tolerancia->EditFormat = u8("#.##");
    campo("FormaDeRetorno", TFieldType::Smallint, 0, true)->DisplayLabel = u8("Layout retorno");
    campo("HistóricoDaTarifaDeCobrança", TFieldType::String, 10, true)->DisplayLabel = u8("Histórico da tarifa");
    campo("FornecedorDaTarifaDeCobrança", TFieldType::String, 20, true)->DisplayLabel = u8("Fornecedor da tarifa");
    campo("ContaCorrenteDeDepósito", TFieldType::Smallint, 0, true)->DisplayLabel = u8("Conta corrente de depósito");
    campo("ContaCorrenteDeRecebimento", TFieldType::Smallint, 0, false);

    auto *abas = new QTabWidget(pnCampos);
    auto *campos = new QWidget;
    auto *tarifas = new QWidget;
    abas->addTab(campos, u8("Campos"));
    abas->addTab(tarifas, u8("Tarifas e baixa"));

    lcAgenteCobrador = Consulta(campos, "lcAgenteCobrador", dsDados, "AgenteCobrador", qeAgentes_, u8("Descrição"));
    edPastaDeRetorno = new TDBEdit(campos);
    edPastaDeRetorno->setObjectName(u8("edPastaDeRetorno"));
    edPastaDeRetorno->SetDataSource(dsDados);
    edPastaDeRetorno->SetDataField(u8("PastaDeRetorno"));
    // A folder's name is kept as typed: on a case-sensitive disk the capitals of the typing
    // rules would name another folder, and no file would be listed.
    fm::KeepTypedText(edPastaDeRetorno);
    buPastaDeRetorno = new QPushButton(u8("..."), campos);
    buPastaDeRetorno->setObjectName(u8("buPastaDeRetorno"));
    // Buttons in a Qt dialog are auto-default unless told otherwise, and Enter could then press
    // this one instead of confirming the dialog.
    buPastaDeRetorno->setAutoDefault(false);
    buTodos = new QPushButton(u8(">>"), campos);
    buTodos->setObjectName(u8("buTodos"));
    buTodos->setAutoDefault(false);
    buNenhum = new QPushButton(u8("<<"), campos);
    buNenhum->setObjectName(u8("buNenhum"));
    buNenhum->setAutoDefault(false);
    lvArquivos = new QTreeWidget(campos);
    lvArquivos->setObjectName(u8("lvArquivos"));
    lvArquivos->setHeaderLabels({u8("Arquivo"), u8("Data")});
    lvArquivos->setColumnWidth(0, 230);
    lvArquivos->setColumnWidth(1, 105);
    lvArquivos->setRootIsDecorated(false);
    // Automatic sorting stays off so that items keep the order in which ExaminaPasta adds them.
    // The header handler below sorts once per click instead.
    lvArquivos->setSortingEnabled(false);
    // A column's header sorts by it, ascending; the same header again reverses the order.
    lvArquivos->header()->setSectionsClickable(true);
    lvArquivos->header()->setSortIndicatorShown(false);
    connect(lvArquivos->header(), &QHeaderView::sectionClicked, this, [this](int coluna) {
        // Three clicks on the same header give ascending, descending, ascending; moving to the
        // other header starts at ascending again. After a folder scan colunaOrdenada_ is -1, which
        // matches no column, so the first click is ascending.
        const Qt::SortOrder ordem = colunaOrdenada_ == coluna && ordem_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                               : Qt::AscendingOrder;
        colunaOrdenada_ = coluna;
        ordem_ = ordem;
        lvArquivos->header()->setSortIndicatorShown(true);
        lvArquivos->sortItems(coluna, ordem);
    });
    auto *gc = new QGridLayout(campos);
    gc->addWidget(FuncoesForm::Rotulo(u8("&Agente cobrador:"), lcAgenteCobrador, campos), 0, 0);
    gc->addWidget(lcAgenteCobrador, 0, 1, 1, 2);
    auto *rotuloPasta = new QLabel(u8("&Pasta:"), campos);
    rotuloPasta->setBuddy(edPastaDeRetorno);
    gc->addWidget(rotuloPasta, 1, 0);
    gc->addWidget(edPastaDeRetorno, 1, 1);
    gc->addWidget(buPastaDeRetorno, 1, 2);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(buTodos);
    botoes->addWidget(buNenhum);
    botoes->addStretch();
    gc->addLayout(botoes, 2, 0, 1, 3);
    gc->addWidget(lvArquivos, 3, 0, 1, 3);

    cbFormaDeRetorno = new TDBLookupComboBox(tarifas);
    cbFormaDeRetorno->setObjectName(u8("cbFormaDeRetorno"));
    QList<std::pair<QVariant, QString>> layouts;
    // Layout 0 is kept out of the choices, since 0 stands for "no layout" in this dialog:
    // MudouAgente clears the field when the remembered value is 0.
    for (const auto &[codigo, texto] : BankUtils::LayoutsDeRetorno())
        if (codigo != 0) layouts.append({codigo, texto});
    fmDBSimples::LigaLista(cbFormaDeRetorno, dsDados, u8("FormaDeRetorno"), fmDBSimples::ListaFixa(this, layouts));
    lcHistoricoDaTarifaDeCobranca = Consulta(tarifas, "lcHistoricoDaTarifaDeCobranca", dsDados,
                                             "HistóricoDaTarifaDeCobrança", qeHistoricos_, u8("Descrição"));
    lcFornecedorDaTarifaDeCobranca = Consulta(tarifas, "lcFornecedorDaTarifaDeCobranca", dsDados,
                                              "FornecedorDaTarifaDeCobrança", qeFornecedores_, u8("Nome"));
    lcContaCorrenteDeDeposito = Consulta(tarifas, "lcContaCorrenteDeDeposito", dsDados, "ContaCorrenteDeDepósito",
                                         qeContas_, u8("Descrição"));
    lcContaCorrenteDeRecebimento = Consulta(tarifas, "lcContaCorrenteDeRecebimento", dsDados,
                                            "ContaCorrenteDeRecebimento", qeContas_, u8("Descrição"));
    lcContaCorrenteDeRecebimento->setPlaceholderText(u8("(a mesma do depósito)"));
    lcContaCorrenteDeRecebimento->setEnabled(false);
    edToleranciaParaDescontos = new TDBEdit(tarifas);
    edToleranciaParaDescontos->setObjectName(u8("edToleranciaParaDescontos"));
    edToleranciaParaDescontos->SetDataSource(dsDados);
    edToleranciaParaDescontos->SetDataField(u8("TolerânciaParaDescontos"));
    chEnviarAnaliseParaExcel = new QCheckBox(u8("Enviar análise para o excel"), tarifas);
    chEnviarAnaliseParaExcel->setObjectName(u8("chEnviarAnaliseParaExcel"));
    chEnviarEMailDeAgradecimento = new QCheckBox(u8("Enviar e-mail de agradecimento"), tarifas);
    chEnviarEMailDeAgradecimento->setObjectName(u8("chEnviarEMailDeAgradecimento"));
    auto *gt = new QGridLayout(tarifas);
    gt->addWidget(new QLabel(u8("Layout retorno:"), tarifas), 0, 0);
    gt->addWidget(cbFormaDeRetorno, 0, 1, 1, 2);
    gt->addWidget(new QLabel(u8("Tarifa de cobrança:"), tarifas), 1, 0);
    gt->addWidget(lcHistoricoDaTarifaDeCobranca, 1, 1);
    gt->addWidget(lcFornecedorDaTarifaDeCobranca, 1, 2);
    gt->addWidget(new QLabel(u8("Conta corrente:"), tarifas), 2, 0);
    gt->addWidget(lcContaCorrenteDeDeposito, 2, 1);
    gt->addWidget(lcContaCorrenteDeRecebimento, 2, 2);
    gt->addWidget(new QLabel(u8("Tolerância de:"), tarifas), 3, 0);
    gt->addWidget(edToleranciaParaDescontos, 3, 1);
    gt->addWidget(new QLabel(u8("% para descontos, sobre o valor principal."), tarifas), 3, 2);
    gt->addWidget(chEnviarAnaliseParaExcel, 4, 0, 1, 3);
    gt->addWidget(chEnviarEMailDeAgradecimento, 5, 0, 1, 3);
    auto *v = new QVBoxLayout(pnCampos);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(abas);

    // This also checks files that were already processed, and the post will then process them
    // again.
    fm::Handle(buTodos, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lvArquivos->topLevelItemCount(); ++i) lvArquivos->topLevelItem(i)->setCheckState(0, Qt::Checked);
    });
    fm::Handle(buNenhum, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lvArquivos->topLevelItemCount(); ++i)
            lvArquivos->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    });
    fm::Handle(buPastaDeRetorno, &QPushButton::clicked, this, [this] {
        if (!tbParametros->Active()) return;
        const QString atual = Pasta();
        QString escolhida = EscolhePasta(this, u8("Pasta de Retorno"), atual.isEmpty() ? QDir::homePath() : atual);
        if (!escolhida.isEmpty() && !escolhida.endsWith(u'/')) escolhida += u'/';
        // The folder is tested before the field is written, because writing it makes the list scan
        // that folder.
        if (!escolhida.isEmpty() && !QFileInfo(escolhida).isDir()) {
            edPastaDeRetorno->setFocus();
            Funcoes::MyExcept_Please(u8("Informe uma pasta de retorno válida."));
        }
        // The record must be in edit mode before a field is assigned. The assignment then fires
        // the field's OnChange, which refreshes the file list, so no direct call to ExaminaPasta
        // is needed here.
        if (!tbParametros->isEditing()) tbParametros->Edit();
        tbParametros->FieldByName(u8("PastaDeRetorno"))->SetAsString(escolhida);
    });
    // A new agent brings its remembered settings; a new folder its files.
    tbParametros->FieldByName(u8("AgenteCobrador"))->OnChange = [this](TField *) {
        if (!lendo_) MudouAgente();
    };
    tbParametros->FieldByName(u8("PastaDeRetorno"))->OnChange = [this](TField *) {
        if (!lendo_) ExaminaPasta();
    };
    DataBase::OpenDataSets({qeAgentes_, qeHistoricos_, qeFornecedores_, qeContas_});
}

T_fmDLCobrancaRecebimento2::~T_fmDLCobrancaRecebimento2() = default;

// Gives the folder in the form the other methods depend on: trimmed and ending in a slash, so a
// file name can be appended directly. " /dados/ret " becomes "/dados/ret/". A blank field or a
// closed record gives empty text, not "/", which would point at the root of the disk.
QString T_fmDLCobrancaRecebimento2::Pasta() const
{
    QString p = tbParametros->Active() ? tbParametros->FieldByName(u8("PastaDeRetorno"))->AsString().trimmed() : QString();
    if (!p.isEmpty() && !p.endsWith(u'/')) p += u'/';
    return p;
}

void T_fmDLCobrancaRecebimento2::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_dt::tbParametrosNewRecord(DataSet);
    const int agente = ReadControlConfig(lcAgenteCobrador, 0);
    // Assigning the agent fires its OnChange, and through MudouAgente that brings the folder, the
    // layout and the accounts remembered for it. With no remembered agent the field stays empty.
    if (agente) DataSet->FieldByName(u8("AgenteCobrador"))->SetAsInteger(agente);
    // Only who may give discounts on receivables sets a tolerance.
    const bool desconto = FuncoesCaixa::AcessoFinanceiro2(8, 1, TDateTime());
    edToleranciaParaDescontos->setEnabled(desconto);
    // Without the right, a tolerance remembered on this computer is ignored too; disabling the
    // edit alone would still let the old value through.
    const double tolerancia = desconto ? ReadControlConfig(edToleranciaParaDescontos, 0.0) : 0.0;
    // Currency is a scaled integer, so the double is multiplied by the scale and rounded to the
    // nearest unit; plain truncation could lose the last one. Zero leaves the field empty.
    if (tolerancia > 0)
        DataSet->FieldByName(u8("TolerânciaParaDescontos"))
            ->SetAsCurrency(Currency::fromRaw(qint64(std::llround(tolerancia * Currency::Scale))));
    chEnviarAnaliseParaExcel->setChecked(ReadControlConfig(chEnviarAnaliseParaExcel, true));
    chEnviarEMailDeAgradecimento->setChecked(ReadControlConfig(chEnviarEMailDeAgradecimento, true));
}

void T_fmDLCobrancaRecebimento2::MudouAgente()
{
    const qint32 agente = tbParametros->FieldByName(u8("AgenteCobrador"))->AsInteger();
    // Reloading for the same agent would overwrite what the user has changed since it was chosen.
    if (agente == agenteLido_) return;
    agenteLido_ = agente;
    lendo_ = true;
    // The key is the control's name plus the agent, for example "edPastaDeRetorno.3".
    // EscrevePorAgente builds the same key, so the two must change together, and renaming a
    // control loses its saved values.
    const auto porAgente = [&](const QWidget *w) { return w->objectName() + u'.' + QString::number(agente); };
    // A missing or empty setting clears the field instead of leaving the previous agent's value in
    // it. The integer version below does the same for 0, and agent 0 clears all six fields.
    const auto texto = [&](const char *campo, const QWidget *w) {
        TField *f = tbParametros->FieldByName(u8(campo));
        const QString v = agente ? ReadFormConfig(porAgente(w), QString()) : QString();
        if (v.isEmpty()) f->Clear();
        else f->SetAsString(v);
    };
    const auto inteiro = [&](const char *campo, const QWidget *w) {
        TField *f = tbParametros->FieldByName(u8(campo));
        const int v = agente ? ReadFormConfig(porAgente(w), 0) : 0;
        if (v == 0) f->Clear();
        else f->SetAsInteger(v);
    };
    texto("PastaDeRetorno", edPastaDeRetorno);
    inteiro("FormaDeRetorno", cbFormaDeRetorno);
    texto("HistóricoDaTarifaDeCobrança", lcHistoricoDaTarifaDeCobranca);
    texto("FornecedorDaTarifaDeCobrança", lcFornecedorDaTarifaDeCobranca);
    inteiro("ContaCorrenteDeDepósito", lcContaCorrenteDeDeposito);
    inteiro("ContaCorrenteDeRecebimento", lcContaCorrenteDeRecebimento);
    lendo_ = false;
    // Called directly because the folder's own handler was silenced during the load. If the new
    // agent uses the folder already listed, the list and its check marks remain as they are.
    ExaminaPasta();
}

// Saves the choices of a run in two groups: the agent, the tolerance and the two check boxes under
// the controls' own names, and the rest once per agent, where MudouAgente looks for them. The post
// calls it after validation and before the first file, so the settings are kept even if a file
// fails.
void T_fmDLCobrancaRecebimento2::EscrevePorAgente()
{
    const qint32 agente = tbParametros->FieldByName(u8("AgenteCobrador"))->AsInteger();
    WriteControlConfig(lcAgenteCobrador, agente, true);
    WriteControlConfig(edToleranciaParaDescontos,
                       tbParametros->FieldByName(u8("TolerânciaParaDescontos"))->AsCurrency().toDouble(), true);
    WriteControlConfig(chEnviarAnaliseParaExcel, chEnviarAnaliseParaExcel->isChecked());
    WriteControlConfig(chEnviarEMailDeAgradecimento, chEnviarEMailDeAgradecimento->isChecked());
    if (!agente) return;
    const auto chave = [&](const QWidget *w) { return w->objectName() + u'.' + QString::number(agente); };
    const auto valor = [&](const char *campo) { return tbParametros->FieldByName(u8(campo))->AsString(); };
    WriteFormConfig(chave(edPastaDeRetorno), valor("PastaDeRetorno"), true);
    WriteFormConfig(chave(cbFormaDeRetorno), tbParametros->FieldByName(u8("FormaDeRetorno"))->AsInteger(), true);
    WriteFormConfig(chave(lcHistoricoDaTarifaDeCobranca), valor("HistóricoDaTarifaDeCobrança"), true);
    WriteFormConfig(chave(lcFornecedorDaTarifaDeCobranca), valor("FornecedorDaTarifaDeCobrança"), true);
    WriteFormConfig(chave(lcContaCorrenteDeDeposito), tbParametros->FieldByName(u8("ContaCorrenteDeDepósito"))->AsInteger(),
                    true);
    WriteFormConfig(chave(lcContaCorrenteDeRecebimento),
                    tbParametros->FieldByName(u8("ContaCorrenteDeRecebimento"))->AsInteger(), true);
}

void T_fmDLCobrancaRecebimento2::ExaminaPasta()
{
    const QString pasta = Pasta();
    // The folder already listed is not read again, which preserves the user's check marks. Blank
    // text does not take this exit, so clearing the field empties the list.
    if (pasta == pastaExaminada_ && !pasta.isEmpty()) return;
    lvArquivos->clear();
    // A new folder comes in the scan's order until a header is clicked.
    colunaOrdenada_ = -1;
    lvArquivos->header()->setSortIndicatorShown(false);
    // Recorded even when empty, so that clearing the field and typing the same folder again causes
    // a fresh scan.
    pastaExaminada_ = pasta;
    if (pasta.isEmpty()) return;
    QList<QFileInfo> arquivos;
    // A folder that does not exist yields no entries, so a mistyped name shows an empty list, and
    // the post then asks for a file.
    for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files, QDir::NoSort))
        if (Recebimento2::ArquivoDeRetorno(f.fileName())) arquivos << f;
    // Newest first; files of the same day by name.
    std::sort(arquivos.begin(), arquivos.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const qint64 da = a.lastModified().msecsTo(b.lastModified());
        if (qAbs(da) >= 24LL * 3600 * 1000) return da < 0;
        return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
    });
    for (const QFileInfo &f : arquivos) {
        const int status = Recebimento2::StatusDoArquivo(pasta, f);
        auto *item = new Recebimento2::TArquivoDaLista(lvArquivos);
        item->setText(0, f.fileName());
        item->setData(1, Recebimento2::TArquivoDaLista::PapelDaData, f.lastModified().toMSecsSinceEpoch());
        // The asterisk marks status 2, processed but not settled. A settled file has no mark and
        // is told apart from a new one by its empty check box.
        item->setText(1, f.lastModified().toString(u8("dd/MM/yyyy hh:mm")) + (status > 1 ? u8("*") : QString()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Just the unprocessed or changed files start checked, so confirming without touching the
        // list does not repeat earlier work.
        item->setCheckState(0, status == 0 ? Qt::Checked : Qt::Unchecked);
    }
}

// Does the whole run inside the post: the refusals come first, while nothing has been read or
// settled, then the files, then the report, the spreadsheet and the e-mails. The code after a
// refusal relies on the refusal having thrown.
void T_fmDLCobrancaRecebimento2::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    // Settling needs the right (and the open cash session, when required) before any file is read.
    if (!FuncoesCaixa::AcessoFinanceiro2(4, 1, TDateTime()))
        Funcoes::MyExcept_Sorry(u8("usuário/computador não habilitado para baixar contas."));
    const QString historico = DataSet->FieldByName(u8("HistóricoDaTarifaDeCobrança"))->AsString();
    const TSqlRows h = TConnection::Default()->Select(u8("SELECT Analítico FROM Históricos WHERE Código = :C"), {historico});
    // A code that is not in the table is refused in the same way as one that is not analytic.
    if (h.rows.isEmpty() || !Funcoes::VarAsBoolean(h.rows[0][0])) {
        lcHistoricoDaTarifaDeCobranca->setFocus();
        Funcoes::MyExcept_Please(u8("informe um histórico analítico."));
    }
    // The checked items are gathered beforehand because the loop unchecks them as it goes. The
    // pointers belong to lvArquivos, so the list must not be rebuilt until the loop has ended.
    QList<QTreeWidgetItem *> marcados;
    for (int i = 0; i < lvArquivos->topLevelItemCount(); ++i)
        if (lvArquivos->topLevelItem(i)->checkState(0) == Qt::Checked) marcados << lvArquivos->topLevelItem(i);
    if (marcados.isEmpty()) {
        edPastaDeRetorno->setFocus();
        Funcoes::MyExcept_Please(u8("informe pelo menos um arquivo."));
    }
    // The tariffs are booked with the slip payment form: refused now rather than after settling.
    UNCobrancaRecebimento::TRecebimento::FormaDaTarifa();
    auto leitor = TCobrancaRetorno::Cria(DataSet->FieldByName(u8("FormaDeRetorno"))->AsInteger());
    if (!leitor) Funcoes::Nunca(u8("Modalidade de retorno não implantada."));

    UNCobrancaRecebimento::TParametros p;
    p.Tolerancia = DataSet->FieldByName(u8("TolerânciaParaDescontos"))->AsCurrency();
    p.ContaCorrenteDeDeposito = qint16(DataSet->FieldByName(u8("ContaCorrenteDeDepósito"))->AsInteger());
    p.ContaCorrenteDeRecebimento = qint16(DataSet->FieldByName(u8("ContaCorrenteDeRecebimento"))->AsInteger());
    p.HistoricoDaTarifa = historico;
    p.FornecedorDaTarifa = DataSet->FieldByName(u8("FornecedorDaTarifaDeCobrança"))->AsString();
    // One object serves the whole run, and its Trabalho is copied once after the loop, so the
    // analysis covers the files together rather than one at a time.
    UNCobrancaRecebimento::TRecebimento rec(p);
    const QString pasta = Pasta();
    EscrevePorAgente();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        int k = 0;
        for (QTreeWidgetItem *item : marcados) {
            lvArquivos->setCurrentItem(item);
            const QFileInfo arquivo(pasta + item->text(0));
            const QString nome = u8("\"") + arquivo.fileName() + u8("\"");
            const int posicao = ++k, arquivos = int(marcados.size());
            fmProgresso::Progresso(this, posicao, arquivos, u8("Analizando: ") + nome);
            UNCobrancaRecebimento::TProgresso progresso;
            // The callback captures this iteration's variables by reference, so it may be used
            // only while ProcessaArquivo runs. The total is raised to at least 1, so a file
            // reporting 0 records still gives the progress display a usable range.
            progresso.Registro = [&](qint64 codigo, int registro, int total) {
                fmProgresso::Progresso(this, posicao, arquivos, nome, registro, qMax(total, 1),
                                       UNCobrancaRecebimento::CodigoAgrupado(codigo));
            };
            const bool baixado = rec.ProcessaArquivo(*leitor, arquivo.filePath(), progresso);
            // Reached only when the file went through without an exception. If the third of five
            // files fails, the first two are unchecked and marked, while the third and the rest
            // stay checked for another attempt.
            item->setCheckState(0, Qt::Unchecked);
            Recebimento2::MarcaArquivo(pasta, arquivo, baixado);
            if (!baixado && !item->text(1).endsWith(u'*')) item->setText(1, item->text(1) + u8("*"));
        }
    } catch (...) {
        // Closes the progress display, keeps the records gathered so far in Trabalho and restores
        // the cursor before passing the error on. Qt stacks override cursors, so each path out
        // needs exactly one restore. No analysis is shown in this case.
        fmProgresso::Progresso();
        Trabalho = rec.Trabalho;
        QApplication::restoreOverrideCursor();
        throw;
    }
    fmProgresso::Progresso();
    Trabalho = rec.Trabalho;
    QApplication::restoreOverrideCursor();
    TConnection *t = DataBase::TemporaryConnection();
    DataBase::ConnectDataBase(t);
    // Disconnects the temporary database on every way out, including an exception from the report
    // or the export. It is declared before the report, so it outlives the report's query.
    struct Desliga {
        TConnection *t;
        ~Desliga() { DataBase::DisConnectDataBase(t); }
    } desliga{t};
    Recebimento2::Analise(t, Trabalho);
    {
        // The inner block destroys the report and its query before the export reads the same
        // table. Sorting by Válido in descending order puts the valid records (1) ahead of the
        // others (0).
        T_fmDLCobrancaRecebimento2_RL relatorio;
        relatorio.qeRelatorio->Connection = t;
        relatorio.qeRelatorio->SetSQL(u8("SELECT * FROM AnaliseDoRecebimento ORDER BY Válido DESC, Ocorrência, Arquivo, "
                                         "Registro, Conta"));
        relatorio.qrlbDescricao->Caption = pasta;
        if (MostraAnalise) MostraAnalise(relatorio);
    }
    // The spreadsheet lists the rows by file and record instead of by validity. It must be
    // produced while the temporary connection is still open, and its result is kept in Planilha.
    if (chEnviarAnaliseParaExcel->isChecked())
        Planilha = DataBaseForm::ExcelQueryView(u8("SELECT * FROM AnaliseDoRecebimento ORDER BY Arquivo, Registro, Conta"),
                                                t, Funcoes::ArqTemp(u8("xlsx"), pasta));
    if (chEnviarEMailDeAgradecimento->isChecked()) UNCobrancaRecebimento::Agradece(Trabalho);
}
