/*
 * Registers the stock report dialogs and text reports in the window registry under their class
 * names, and supplies the parts they are built from: product kinds, combos, band labels and
 * expressions, period and filter controls. The form class at the end wires those filters to its
 * parameter table. Its constructor creates controls and closed lookup queries, the first FormShow
 * opens the queries, LeFiltros loads the stored choices and tbListagemBeforePost stores them
 * again. The getters then turn the state of the controls into plain values for the reports. A form
 * with a period must call CriaPeriodo before any other period method.
 */
#include "stock/RelatoriosDeEstoque.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "stock/fmDIBalancete.h"
#include "stock/fmDICMV.h"
#include "stock/fmDIExtrato.h"
#include "stock/fmDIInventario.h"
#include "stock/fmDIMovimento.h"
#include "stock/fmDSMovimento_RL.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTimeEdit>

using namespace Qt::StringLiterals;

namespace RelatoriosDeEstoque {

// A variable and not a plain function, so the way a report is delivered can be replaced at run
// time. Tag 2 exports, 1 prints and any other value, 0 included, previews. It must hold a
// callable: calling an empty std::function throws.
std::function<void(T_R_ &, int)> Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 2) Relatorio.ExportToExcel();
    else if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

namespace {
// Must list the same names as Instala registers: Desinstala walks this array, so a class added
// only there would stay registered after it.
const char *const reClasses[] = {"T_fmDIExtrato", "T_fmDIMovimento", "T_fmDIBalancete", "T_fmDIInventario", "T_fmDICMV",
                                   "T_fmDSMovimento_RL_AnaliseDeProducao", "T_fmDSMovimento_RL_FichasTecnicas"};
}

void Instala()
{
    Janelas::Registra(u"T_fmDIExtrato"_s, [](QWidget *parent) { return new T_fmDIExtrato(parent); });
    Janelas::Registra(u"T_fmDIMovimento"_s, [](QWidget *parent) { return new T_fmDIMovimento(parent); });
    Janelas::Registra(u"T_fmDIBalancete"_s, [](QWidget *parent) { return new T_fmDIBalancete(parent); });
    Janelas::Registra(u"T_fmDIInventario"_s, [](QWidget *parent) { return new T_fmDIInventario(parent); });
    Janelas::Registra(u"T_fmDICMV"_s, [](QWidget *parent) { return new T_fmDICMV(parent); });
    // the stock window's text reports
    Janelas::Registra(u"T_fmDSMovimento_RL_AnaliseDeProducao"_s,
                      [](QWidget *parent) { return new T_fmDSMovimento_RL_AnaliseDeProducao(parent); });
    Janelas::Registra(u"T_fmDSMovimento_RL_FichasTecnicas"_s,
                      [](QWidget *parent) { return new T_fmDSMovimento_RL_FichasTecnicas(parent); });
}

void Desinstala()
{
    for (const char *classe : reClasses) Janelas::Remove(QString::fromLatin1(classe));
}

// Pairs of letter and shown name, in the order the kinds list displays them. The letter is the
// stable part: it goes into the item data, the stored settings and the SQL, while the name is only
// shown. The list is built on the first call and lives until the program ends, so the reference
// may be kept.
const QList<std::pair<QString, QString>> &Tipos()
{
    static const QList<std::pair<QString, QString>> tipos = {
        {u"P"_s, u"Produto"_s},        {u"I"_s, u"Insumo"_s},          {u"S"_s, u"Serviço"_s},
        {u"G"_s, u"Taxa de Entrega"_s}, {u"X"_s, u"Taxa de Serviço"_s}, {u"F"_s, u"Fabricação"_s},
        {u"C"_s, u"Composição"_s},     {u"B"_s, u"Beneficiamento"_s},  {u"R"_s, u"Perda"_s},
        {u"T"_s, u"Patrimônio"_s},
    };
    return tipos;
}

// Exact, case-sensitive match. The same six letters are the default ticks in LeFiltros, so a kind
// that starts or stops keeping stock has to change in both places.
bool TipoComEstoque(const QString &Letra) { return QStringList{u"P"_s, u"R"_s, u"F"_s, u"B"_s, u"I"_s, u"T"_s}.contains(Letra); }

// Builds the inside of an SQL list without its parentheses: each letter is quoted on its own, then
// joined by commas. An empty list gives an empty text, which is why ExigeTipos has to run before a
// statement is built from it.
QString TiposSql(const QStringList &Letras)
{
    QStringList citadas;
    for (const QString &l : Letras) citadas << DataBase::SrvQuotedStr(l);
    return citadas.join(u',');
}

// The number travels as the item's data, so Escolhe can select by value whatever the order of the
// items. Pai owns the combo.
QComboBox *Combo(QWidget *Pai, const char *Nome, const QList<std::pair<int, QString>> &Itens)
{
    auto *c = new QComboBox(Pai);
    c->setObjectName(QString::fromLatin1(Nome));
    for (const auto &[valor, texto] : Itens) c->addItem(texto, valor);
    return c;
}

void Escolhe(QComboBox *Combo, int Valor)
{
    // findData gives -1 for a value not in the list, and the first item is then chosen; with
    // values 1, 2 and 4, asking for 3 selects 1.
    const int i = Combo->findData(Valor);
    Combo->setCurrentIndex(i >= 0 ? i : 0);
}

TQRLabel *Rotulo(TQRBand *Banda, const QString &Texto, double Esquerda, double Topo, double Largura, Qt::Alignment Alinhamento)
{
    // The control count is read before the label is added, which keeps names apart within a band
    // as long as no control is removed: on a band named "b" holding three controls the label
    // becomes "qrlbb3".
    auto *l = Banda->Add<TQRLabel>(u"qrlb"_s + Banda->objectName() + QString::number(Banda->Controls().size()));
    l->Caption = Texto;
    l->Left = Esquerda, l->Top = Topo, l->Width = Largura, l->Height = 4;
    l->Alignment = Alinhamento;
    l->Font = Relatorio::ReportFont(7, true);
    return l;
}

TQRExpr *Valor(TQRBand *Banda, const QString &Nome, double Esquerda, double Topo, double Largura,
               std::function<QVariant()> Expressao, const QString &Mascara, Qt::Alignment Alinhamento)
{
    auto *e = Banda->Add<TQRExpr>(Nome);
    // The expression is stored here, not evaluated, so whatever it captures by reference or
    // pointer must still exist when the report runs.
    e->Expression = std::move(Expressao);
    e->Mask = Mascara;
    e->Left = Esquerda, e->Top = Topo, e->Width = Largura, e->Height = 4;
    e->Alignment = Alinhamento;
    return e;
}

QString Itens(int Quantos) { return Funcoes::Concorda(u"%c ite+m*ns"_s, u' ', Quantos); }

TPeriodo CriaPeriodo(QWidget *Pagina)
{
    // Filled by position: start date, end date, start time, end time. The two dates share a type,
    // as do the two times, so swapping members in TPeriodo would still compile and exchange start
    // and end.
    TPeriodo r{new QDateEdit(Pagina), new QDateEdit(Pagina), new QTimeEdit(Pagina), new QTimeEdit(Pagina)};
    r.DataInicial->setObjectName(u"dpDataInicial"_s);
    r.DataFinal->setObjectName(u"dpDataFinal"_s);
    for (QDateEdit *e : {r.DataInicial, r.DataFinal}) e->setDisplayFormat(u"dd/MM/yyyy"_s);
    r.HoraInicial->setObjectName(u"dpHoraInicial"_s);
    r.HoraFinal->setObjectName(u"dpHoraFinal"_s);
    // Seconds are part of the format because a time editor only lets the shown sections be edited;
    // without them an end of 23:59:59 could not be typed.
    for (QTimeEdit *e : {r.HoraInicial, r.HoraFinal}) e->setDisplayFormat(u"HH:mm:ss"_s);
    return r;
}

// The fields are added to Parametros before the lookups that bind to them by name. The four
// queries are only created here; the caller has to open them, as FormShow does.
TFiltros CriaFiltros(QObject *Dono, TMemTable *Parametros, TDataSource *Dados, QWidget *Pagina)
{
    using namespace ControlesLigados;
    for (const char *nome : {"Unidade", "Setor", "Categoria"}) {
        Parametros->AddFieldDef(QString::fromLatin1(nome), TFieldType::Smallint);
        Parametros->AddField(QString::fromLatin1(nome), TFieldType::Smallint, fkData);
    }
    Parametros->AddFieldDef(u"Fornecedor"_s, TFieldType::Integer);
    Parametros->AddField(u"Fornecedor"_s, TFieldType::Integer, fkData);
    TFiltros f;
    f.Unidades = Lista(Dono, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    f.Setores = Lista(Dono, "qeSetores",
                      u"SELECT Código, Descrição FROM Setores ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    f.Categorias = Lista(Dono, "qeCategorias",
                         u"SELECT Código, Descrição FROM Categorias ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    // Lists only suppliers tied to a product, through Produtos_Fornecedores or the product's own
    // Fornecedor. EXISTS keeps each supplier to a single row however many products it has, where a
    // join would repeat it.
    f.Fornecedores = Lista(Dono, "qeFornecedores",
                           u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos_Fornecedores "
                           "PF WHERE PF.Fornecedor = F.Código) OR EXISTS (SELECT 1 FROM Produtos P WHERE P.Fornecedor = "
                           "F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));
    f.Unidade = Consulta(Pagina, "lcUnidade", Dados, u"Unidade"_s, f.Unidades, u"Nome"_s, u"(Todas)"_s);
    f.Setor = Consulta(Pagina, "lcSetor", Dados, u"Setor"_s, f.Setores, u"Descrição"_s, u"(Todos)"_s);
    f.Categoria = Consulta(Pagina, "lcCategoria", Dados, u"Categoria"_s, f.Categorias, u"Descrição"_s, u"(Todas)"_s);
    f.Fornecedor = Consulta(Pagina, "lcFornecedor", Dados, u"Fornecedor"_s, f.Fornecedores, u"Nome"_s, u"(Todos)"_s);
    return f;
}

} // namespace RelatoriosDeEstoque

// ---------------------------------------------------------------------------------------------

T_fmDIFiltrosDeEstoque::T_fmDIFiltrosDeEstoque(QWidget *parent, const QString &Nome, const QString &Titulo) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(Nome);
    setWindowTitle(Titulo);
    QWidget *p = pnCampos;
    // Uses pnCampos, tbListagem and dsDados, so the base constructor must already have created
    // them.
    const RelatoriosDeEstoque::TFiltros f = RelatoriosDeEstoque::CriaFiltros(this, tbListagem, dsDados, p);
    qeUnidades_ = f.Unidades, qeSetores_ = f.Setores, qeCategorias_ = f.Categorias, qeFornecedores_ = f.Fornecedores;
    lcUnidade = f.Unidade, lcSetor = f.Setor, lcCategoria = f.Categoria, lcFornecedor = f.Fornecedor;
    clTipos = new QListWidget(p);
    clTipos->setObjectName(u"clTipos"_s);
    for (const auto &[letra, nome] : RelatoriosDeEstoque::Tipos()) {
        auto *item = new QListWidgetItem(nome, clTipos);
        // The letter is kept beside the visible name; LeFiltros and TiposMarcados work from it and
        // never from the caption.
        item->setData(Qt::UserRole, letra);
        // services, fees and compositions keep no stock: they cannot be ticked
        if (RelatoriosDeEstoque::TipoComEstoque(letra)) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else {
            // No check state is set, so the item shows no box, and checkState reports it as
            // unchecked, which keeps it out of TiposMarcados.
            item->setFlags(Qt::ItemIsSelectable);
        }
    }
    chConsignado = new QCheckBox(u"Consignado"_s, p);
    chConsignado->setObjectName(u"chConsignado"_s);
    // The third state stands for "either", which Consignado returns as -1.
    chConsignado->setTristate(true);
}

void T_fmDIFiltrosDeEstoque::FormCreate()
{
    // The base runs first, so the value assigned below is the one that stands.
    T_fmDI::FormCreate();
    // the dialog runs again and again with what the operator chose
    CloseAfterOK = false;
}

void T_fmDIFiltrosDeEstoque::FormShow()
{
    // The lookups are opened on the first show only; later shows reuse them. This happens before
    // the base's FormShow, so the lists are already open while it runs.
    if (!abertas_) {
        abertas_ = true;
        for (TQuery *q : {qeUnidades_, qeSetores_, qeCategorias_, qeFornecedores_}) q->Open();
        FuncoesGerais::NumeroDeUnidades(true);
        FuncoesGerais::NumeroDeSetores(true);
    }
    T_fmDI::FormShow();
    // With a single branch there is nothing to choose: the lookup is disabled and a branch left in
    // the table, for instance from the stored settings, is cleared so that it cannot filter
    // unseen. Edit comes before Clear because a dataset field is changed only in an editing state.
    const bool variasUnidades = FuncoesGerais::NumeroDeUnidades() > 1;
    lcUnidade->setEnabled(variasUnidades);
    if (!variasUnidades && tbListagem->Active() && !tbListagem->FieldByName(u"Unidade"_s)->IsNull()) {
        tbListagem->Edit();
        tbListagem->FieldByName(u"Unidade"_s)->Clear();
    }
}

// Assigns fields without calling Edit, so the table must already be in an editing state. The keys
// are those tbListagemBeforePost writes.
void T_fmDIFiltrosDeEstoque::LeFiltros()
{
    for (const char *campo : {"Unidade", "Setor", "Categoria"}) {
        // 0 means no choice was stored, and the field is then left untouched instead of receiving
        // a code 0.
        const int valor = ReadFormConfig(u"lc"_s + QString::fromLatin1(campo), 0);
        if (valor > 0) tbListagem->FieldByName(QString::fromLatin1(campo))->SetAsInteger(valor);
    }
    if (const QString fornecedor = ReadFormConfig(u"lcFornecedor"_s, QString()); !fornecedor.isEmpty())
        tbListagem->FieldByName(u"Fornecedor"_s)->SetAsString(fornecedor);
    // With nothing stored, every kind that keeps stock is ticked. A stored "P;I" ticks those two
    // and unticks the other four. The flag test below skips kinds without stock, since giving them
    // a check state would make a box appear.
    const QStringList tipos = ReadFormConfig(u"clTipos"_s, u"P;R;F;B;I;T"_s).split(u';', Qt::SkipEmptyParts);
    for (int i = 0; i < clTipos->count(); ++i) {
        QListWidgetItem *item = clTipos->item(i);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(tipos.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    // This choice is not stored: each reading starts again from "either".
    chConsignado->setCheckState(Qt::PartiallyChecked);
}

void T_fmDIFiltrosDeEstoque::tbListagemBeforePost(TDataSet *d)
{
    // The base handler goes first, so if it raises an exception none of the choices is stored.
    T_fmDI::tbListagemBeforePost(d);
    for (const char *campo : {"Unidade", "Setor", "Categoria"})
        WriteFormConfig(u"lc"_s + QString::fromLatin1(campo), d->FieldByName(QString::fromLatin1(campo))->AsInteger());
    WriteFormConfig(u"lcFornecedor"_s, d->FieldByName(u"Fornecedor"_s)->AsString(), true);
    WriteFormConfig(u"clTipos"_s, TiposMarcados().join(u';'));
}

void T_fmDIFiltrosDeEstoque::ExigeTipos()
{
    // with no kind the kinds list would be empty and the statement invalid: refused here, so
    // the operator reads what to do instead of the server's complaint
    if (TiposMarcados().isEmpty()) {
        // The focus moves before the message is raised, leaving the operator on the list to be
        // corrected.
        clTipos->setFocus();
        Funcoes::MyExcept_Please(u"marque ao menos um tipo de produto em \"Tipos\"."_s);
    }
}

qint16 T_fmDIFiltrosDeEstoque::Unidade() const
{
    // 0 means all branches, and is also the answer while the lookup is disabled by FormShow.
    // isEnabled is false too when a parent widget is disabled, so read this before disabling the
    // panel around it.
    return lcUnidade->isEnabled() ? qint16(tbListagem->FieldByName(u"Unidade"_s)->AsInteger()) : qint16(0);
}
qint16 T_fmDIFiltrosDeEstoque::Setor() const { return qint16(tbListagem->FieldByName(u"Setor"_s)->AsInteger()); }
qint16 T_fmDIFiltrosDeEstoque::Categoria() const { return qint16(tbListagem->FieldByName(u"Categoria"_s)->AsInteger()); }
// Kept as text, unlike the other codes: empty, not 0, means no supplier was chosen.
QString T_fmDIFiltrosDeEstoque::Fornecedor() const { return tbListagem->FieldByName(u"Fornecedor"_s)->AsString().trimmed(); }

QStringList T_fmDIFiltrosDeEstoque::TiposMarcados() const
{
    // Letters come out in list order, not in the order of ticking: ticking "I" and then "P" gives
    // P, I.
    QStringList tipos;
    for (int i = 0; i < clTipos->count(); ++i)
        if (clTipos->item(i)->checkState() == Qt::Checked) tipos << clTipos->item(i)->data(Qt::UserRole).toString();
    return tipos;
}

int T_fmDIFiltrosDeEstoque::Consignado() const
{
    // Checked asks for consigned only (1), unchecked for not consigned only (0), and the partial
    // state for both (-1).
    switch (chConsignado->checkState()) {
    case Qt::Checked: return 1;
    case Qt::Unchecked: return 0;
    default: return -1;
    }
}

QString T_fmDIFiltrosDeEstoque::TextoDosFiltros() const
{
    // The getters decide whether a filter is mentioned, and the controls supply its wording. A
    // disabled branch lookup is left out because Unidade then gives 0, and a Consignado of -1 adds
    // nothing.
    QString texto;
    if (Unidade() > 0) Funcoes::AddStrSep(texto, u";"_s, u"Unidade: "_s + lcUnidade->currentText());
    if (Setor() > 0) Funcoes::AddStrSep(texto, u";"_s, u"Setor: "_s + lcSetor->currentText());
    if (Categoria() > 0) Funcoes::AddStrSep(texto, u";"_s, u"Categoria: "_s + lcCategoria->currentText());
    if (!Fornecedor().isEmpty()) Funcoes::AddStrSep(texto, u";"_s, u"Fornecedor: "_s + lcFornecedor->currentText());
    if (Consignado() >= 0) texto += Consignado() == 1 ? u", Consignados"_s : u", Não consignados"_s;
    return texto;
}

void T_fmDIFiltrosDeEstoque::CriaPeriodo()
{
    QWidget *p = pnCampos;
    // The namespace is spelled out because the bare name would find this method itself. Until this
    // has run the period's control pointers are not set, so it comes before LinhaDoPeriodo,
    // PeriodoPadrao, Inicio and Fim.
    const RelatoriosDeEstoque::TPeriodo periodo = RelatoriosDeEstoque::CriaPeriodo(p);
    dpDataInicial = periodo.DataInicial, dpDataFinal = periodo.DataFinal;
    dpHoraInicial = periodo.HoraInicial, dpHoraFinal = periodo.HoraFinal;
}

void T_fmDIFiltrosDeEstoque::LinhaDoPeriodo(QFormLayout *Formulario)
{
    // Created without a parent: addRow below hands it to the form layout, which takes ownership.
    auto *de = new QHBoxLayout;
    de->addWidget(dpDataInicial);
    de->addWidget(dpHoraInicial);
    de->addWidget(FuncoesForm::Rotulo(u"e:"_s, dpDataFinal, pnCampos));
    de->addWidget(dpDataFinal);
    de->addWidget(dpHoraFinal);
    Formulario->addRow(FuncoesForm::Rotulo(u"&Entre:"_s, dpDataInicial), de);
}

void T_fmDIFiltrosDeEstoque::PeriodoPadrao(const QDate &DataFinal, const QTime &HoraFinal)
{
    // The start comes from today and not from DataFinal: on 17 May it is 1 May at 00:00:00.
    // DataFinal should therefore not fall before the current month, or the period would end before
    // it starts.
    const QDate hoje = QDate::currentDate();
    dpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dpDataFinal->setDate(DataFinal);
    dpHoraInicial->setTime(QTime(0, 0));
    dpHoraFinal->setTime(HoraFinal);
}

TDateTime T_fmDIFiltrosDeEstoque::Inicio() const
{
    return DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataInicial->date()), TDateTime::fromTime(dpHoraInicial->time()));
}

TDateTime T_fmDIFiltrosDeEstoque::Fim() const
{
    // The end is exactly the date and time shown, with nothing added to reach the end of the day:
    // a time of 00:00:00 stops at the start of the last day.
    return DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataFinal->date()), TDateTime::fromTime(dpHoraFinal->time()));
}
