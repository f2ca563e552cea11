/*
 * Prints a list of occurrences chosen in a dialog, grouped and counted. On OK the dialog reads its
 * widgets into a TOpcoes, Consulta turns that into SQL and gathers the values in a TCondicoes, and
 * a report object created for that run takes both and is shown. The small integer codes for dates
 * and groupings are shared by the combo items, the saved settings and Consulta, so a change in one
 * place has to be made in the others. Enabling rules in the dialog follow the way Consulta ignores
 * a second date filter without a first.
 */
#include "customers/fmDIOcorrencias.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;

namespace RelatorioDeOcorrencias {

namespace {
// Indexed directly by the competence code, so the order must match the items of the two date
// combos. Entry 0 stands for no filter and is kept out of the SQL by the range tests in Consulta.
const QString kColunas[] = {QString(), u"DataDaInclusão"_s, u"DataDeEdição"_s, u"Requisição"_s, u"Início"_s, u"Conclusão"_s};
}

// Builds the statement in two halves that must agree: conditions are added to C as the options
// call for them, and C.Sql() is then placed after WHERE. C therefore has to arrive empty and be
// attached to the query that receives this text, because it holds the values the text refers to.
QString Consulta(const TOpcoes &O, TCondicoes &C)
{
    QString grupo;
    // Each case gives the SQL expression that becomes the Grupo column, which the report breaks
    // on. The expressions use aliases from the FROM clause below, so renaming a join there breaks
    // the matching case here.
    switch (O.Agrupar) {
    case 1: grupo = u"Us.Nome"_s; break;
    case 2: grupo = u"U.Nome"_s; break;
    case 3: grupo = u"T.Descrição"_s; break;
    // An occurrence can be tied to a client or to a supplier; the client's name wins when both
    // exist.
    case 4: grupo = DataBase::SrvIsNull(u"Cl.Nome"_s, u"Fr.Nome"_s); break;
    // An occurrence with no start falls into the group of the current date instead of a group
    // without a title. The time is cut off, so 08:00 and 17:30 of one day share a group.
    case 6: grupo = DataBase::SrvForceDate(DataBase::SrvIsNull(u"O.Início"_s, DataBase::SrvNow())); break;
    case 7: grupo = DataBase::SrvForceDate(DataBase::SrvIsNull(u"O.Conclusão"_s, DataBase::SrvNow())); break;
    // A constant puts the rows in one group, so the report needs no separate ungrouped layout; its
    // footer then reads "Total de (GERAL)".
    default: grupo = DataBase::SrvQuotedStr(u"(GERAL)"_s);
    }
    // Tells a real choice from an unset one. A code of 0 still counts as a choice here, because
    // its text is "0" and not empty.
    const auto tem = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
    // The range test also protects the array index. A code outside 1 to 5 adds no date condition,
    // and the second filter is not even looked at.
    if (O.Competencia >= 1 && O.Competencia <= 5) {
        // BETWEEN includes both limits, and a row whose date is NULL fails it. Filtering by
        // conclusion (5) thus drops pending occurrences, even with the pending box checked.
        C.Adiciona(u"(O."_s + kColunas[O.Competencia] + u" BETWEEN "_s + C.Valor(u"De"_s, QVariant::fromValue(O.De)) + u" AND "_s +
                   C.Valor(u"Ate"_s, QVariant::fromValue(O.Ate)) + u')');
        // a second filter only narrows a first one
        if (O.Competencia2 >= 1 && O.Competencia2 <= 5)
            C.Adiciona(u"(O."_s + kColunas[O.Competencia2] + u" BETWEEN "_s + C.Valor(u"De2"_s, QVariant::fromValue(O.De2)) +
                       u" AND "_s + C.Valor(u"Ate2"_s, QVariant::fromValue(O.Ate2)) + u')');
    }
    if (tem(O.Unidade)) C.Adiciona(u"(O.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
    if (tem(O.TipoDeOcorrencia)) C.Adiciona(u"(O.TipoDeOcorrência = "_s + C.Valor(u"Tipo"_s, O.TipoDeOcorrencia.toInt()) + u')');
    if (O.Cliente > 0) C.Adiciona(u"(O.Cliente = "_s + C.Valor(u"Cliente"_s, O.Cliente) + u')');
    // The customer group is bound as text, unlike the other list choices, which are converted to
    // integers.
    if (tem(O.Grupo)) C.Adiciona(u"(Cl.Grupo = "_s + C.Valor(u"Grupo"_s, O.Grupo.toString()) + u')');
    if (tem(O.TipoDeCliente)) C.Adiciona(u"(Cl.TipoDeCliente = "_s + C.Valor(u"TipoDeCliente"_s, O.TipoDeCliente.toInt()) + u')');
    if (O.Fornecedor > 0) C.Adiciona(u"(O.Fornecedor = "_s + C.Valor(u"Fornecedor"_s, O.Fornecedor) + u')');
    if (O.Funcionario > 0) C.Adiciona(u"(O.Funcionário = "_s + C.Valor(u"Funcionario"_s, O.Funcionario) + u')');
    // The two boxes restrict the list only when they differ. Both checked and both unchecked give
    // the same result: no condition on the kind of party.
    if (O.Clientes != O.Fornecedores) C.Adiciona(O.Clientes ? u"O.Cliente IS NOT NULL"_s : u"O.Fornecedor IS NOT NULL"_s);
    // Same scheme as the pair above: pending only gives Conclusão IS NULL, concluded only gives IS
    // NOT NULL, and equal boxes add nothing.
    if (O.Pendentes != O.Concluidos) C.Adiciona(O.Pendentes ? u"(O.Conclusão IS NULL)"_s : u"(O.Conclusão IS NOT NULL)"_s);
    // Added whatever the options are, so C.Sql() has at least one condition to put after WHERE.
    C.Adiciona(u"NOT "_s + DataBase::SrvByteInByteSet(1, u"O.Status"_s, false));
    // Client, supplier and user come through LEFT JOINs, so an occurrence lacking one of them
    // stays in the list with a NULL name. Branch, type and connection are inner joins and must
    // exist. Ordering by Grupo first keeps the rows of a group together, which the group band
    // relies on.
    return QStringList{u"SELECT "_s + grupo,
                       u"AS Grupo, O.Código AS Ocorrência, O.Status, "_s + DataBase::SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s) +
                           u" AS Unidade, T.Descrição AS TipoDeOcorrência, O.Cliente, Cl.Nome AS Clientes_Nome, O.Fornecedor, Fr.Nome AS "
                           "Fornecedores_Nome, Us.Nome AS Usuário, O.Memorando, O.Requisição, O.Início, O.Conclusão"_s,
                       u"FROM Ocorrências O JOIN Unidades U ON O.Unidade = U.Código JOIN TiposDeOcorrência T ON O.TipoDeOcorrência = "
                       "T.Código JOIN Conexões Cn ON O.Conexão = Cn.Código LEFT JOIN Fornecedores Us ON Cn.Usuário = Us.Código LEFT JOIN "
                       "Clientes Cl ON O.Cliente = Cl.Código LEFT JOIN Fornecedores Fr ON O.Fornecedor = Fr.Código"_s,
                       u"WHERE"_s, C.Sql(), u"ORDER BY Grupo, Ocorrência"_s}
        .join(u'\n');
}

} // namespace RelatorioDeOcorrencias

// Lays out the bands once; the lambdas stored here run later, while printing, and read the current
// row of qeRelatorio at that moment.
T_fmDIOcorrencias_RL::T_fmDIOcorrencias_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDIOcorrencias_RL"_s);
    qrRelatorio->ReportTitle = u"Ocorrências"_s;
    UsaPapel(QPageSize(QSizeF(297, 210), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
    Shading = true;
    // Field names carry accents, so they are decoded as UTF-8, while the plain ASCII object names
    // further down can go through Latin-1.
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    // Left edges and widths are shared by the header labels and the detail expressions, which
    // keeps them aligned. Each column ends 2 units before the next: 34 + 38 = 72, and the fourth
    // starts at 74. The last ends at 272, within the 297 of the landscape sheet.
    const double xs[] = {0, 20, 34, 74, 134, 214, 244};
    const double ws[] = {18, 12, 38, 58, 78, 28, 28};
    const QStringList cab{u"Ocorrência:"_s, u"UN:"_s, u"Tipo de Ocorrência:"_s, u"Favorecido:"_s, u"Memorando:"_s, u"Início:"_s,
                          u"Conclusão:"_s};
    for (int i = 0; i < 7; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = cab[i], l->Left = xs[i], l->Width = ws[i];
    }
    const auto data = [campo](const char *n) {
        return campo(n)->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, campo(n)->AsDateTime());
    };
    // The outer lambda captures by reference because it is used only inside this constructor. The
    // function handed to the band is copied by value, since it runs after these locals are gone.
    const auto expr = [&](const char *nome, int i, std::function<QString()> v) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i], e->Width = ws[i];
        e->Expression = [v] { return v(); };
    };
    expr("exOcorrencia", 0, [campo] { return FuncoesGerais::MultID(campo("Ocorrência")->AsFloat()); });
    expr("exUnidade", 1, [campo] { return campo("Unidade")->AsString(); });
    expr("exTipo", 2, [campo] { return campo("TipoDeOcorrência")->AsString(); });
    // Decides by the client code and not by the name. A client is printed with its number before
    // the name, a supplier by name alone.
    expr("exFavorecido", 3, [campo] {
        if (!campo("Cliente")->IsNull())
            return FuncoesGerais::NumeroDoCliente(campo("Cliente")->AsString()) + u' ' + campo("Clientes_Nome")->AsString();
        return campo("Fornecedores_Nome")->AsString();
    });
    expr("exMemorando", 4, [campo] { return campo("Memorando")->AsString(); });
    expr("exInicio", 5, [data] { return data("Início"); });
    expr("exConclusao", 6, [data] { return data("Conclusão"); });
    // A change in this text starts a new group. The same expression is repeated in exGrupo, which
    // is what prints it in the group header.
    qrgrGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    auto *exGrupo = qrgrGrupo->Add<TQRExpr>(u"exGrupo"_s);
    exGrupo->Width = 150;
    exGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    // The group header opens a group, so the count restarts here; the footer then shows just the
    // rows printed since.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = 0; };
    // The handler already on the band is kept and called first, because assigning AfterPrint
    // replaces it.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // A row counts only if its band was really printed, so the totals match what is on paper.
        if (impresso) ++grupo_, ++total_;
    };
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    auto *exTotal = qrbnGrupoRodape->Add<TQRExpr>(u"exTotalDoGrupo"_s);
    exTotal->Width = 150;
    // Evaluated when the footer prints, after the group's rows were counted: twelve ungrouped rows
    // give "Total de (GERAL): 12".
    exTotal->Expression = [this, campo] { return u"Total de "_s + campo("Grupo")->AsString() + u": "_s + Funcoes::FormatFloat(u",0"_s, grupo_); };
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *exGeral = qrbnSumario->Add<TQRExpr>(u"exTotalGeral"_s);
    exGeral->Width = 150;
    exGeral->Expression = [this] { return u"Total Geral: "_s + Funcoes::FormatFloat(u",0"_s, total_); };
}

void T_fmDIOcorrencias_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The counters are members and survive a run, so a second pass over the same report object
    // would otherwise add to the first.
    grupo_ = total_ = 0;
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Builds the form in the order the rows appear; the slots are connected last, once the widgets
// they touch exist.
T_fmDIOcorrencias::T_fmDIOcorrencias(QWidget *parent) : T_di(parent)
{
    setObjectName(u"fmDIOcorrencias"_s);
    setWindowTitle(u"Ocorrências"_s);
    tbListagem->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    namespace E = EscolhasDosRelatorios;
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    const QStringList tipos{u"Inclusão"_s, u"Edição"_s, u"Requisição"_s, u"Início"_s, u"Conclusão"_s};
    // Items go in by code, 0 to 5, so index and code are the same number. Opcoes and FormCreate
    // depend on this and use the index directly; an item inserted in the middle would shift the
    // codes.
    const auto combo = [&](const char *nome, const QString &primeiro) {
        auto *c = new QComboBox(pagina);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItem(primeiro, 0);
        for (int i = 0; i < tipos.size(); ++i) c->addItem(tipos[i], i + 1);
        return c;
    };
    cbCompetencia = combo("cbCompetencia", u"(Todas)"_s);
    cbCompetencia2 = combo("cbCompetencia2", u"(Outro filtro)"_s);
    dpDataInicial = E::Data(pagina, u"dpDataInicial"_s), dpHoraInicial = E::Hora(pagina, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(pagina, u"dpDataFinal"_s), dpHoraFinal = E::Hora(pagina, u"dpHoraFinal"_s);
    dpDataInicial2 = E::Data(pagina, u"dpDataInicial2"_s), dpHoraInicial2 = E::Hora(pagina, u"dpHoraInicial2"_s);
    dpDataFinal2 = E::Data(pagina, u"dpDataFinal2"_s), dpHoraFinal2 = E::Hora(pagina, u"dpHoraFinal2"_s);
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a), h->addWidget(b);
        return h;
    };
    f->addRow(u"Data:"_s, cbCompetencia);
    f->addRow(u"de:"_s, par(dpDataInicial, dpHoraInicial));
    f->addRow(u"até:"_s, par(dpDataFinal, dpHoraFinal));
    f->addRow(u"e data:"_s, cbCompetencia2);
    f->addRow(u"de:"_s, par(dpDataInicial2, dpHoraInicial2));
    f->addRow(u"até:"_s, par(dpDataFinal2, dpHoraFinal2));
    cbAgrupar = new QComboBox(pagina);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    // The codes here skip 5, so position and code differ: the item at index 5 carries 6. That is
    // why this combo is read and saved by its data, unlike the date combos.
    const QList<QPair<int, QString>> grupos{{0, u"(Não Agrupar)"_s}, {1, u"Usuário"_s}, {2, u"Unidade"_s}, {3, u"Tipo de Evento"_s},
                                            {4, u"Favorecido"_s},    {6, u"Início"_s},  {7, u"Conclusão"_s}};
    for (const auto &[v, t] : grupos) cbAgrupar->addItem(t, v);
    f->addRow(u"Agrupar por:"_s, cbAgrupar);
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(pagina, QString::fromLatin1(nome), sql, vazio);
        f->addRow(rotulo, c);
        return c;
    };
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"Unidade:"_s);
    lcTipoDeOcorrencia = lista("lcTipoDeOcorrencia", u"SELECT Código, Descrição FROM TiposDeOcorrência ORDER BY Descrição"_s,
                               u"(Todas)"_s, u"Tipo de ocorrência:"_s);
    const auto codigo = [&](const char *nome, const QString &rotulo) {
        auto *e = new QLineEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        f->addRow(rotulo, e);
        return e;
    };
    edCliente = codigo("edCliente", u"Cliente:"_s);
    lcGrupo = lista("lcGrupo", u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s, u"(Todos)"_s, u"Grupo:"_s);
    lcTipoDeCliente = lista("lcTipoDeCliente", u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s, u"(Todos)"_s,
                            u"Tipo de cliente:"_s);
    edFornecedor = codigo("edFornecedor", u"Fornecedor:"_s);
    edFuncionario = codigo("edFuncionario", u"Funcionário/Usuário:"_s);
    EscolhasDosRelatorios::Busca(edCliente, EscolhasDosRelatorios::buCliente);
    EscolhasDosRelatorios::Busca(edFornecedor, EscolhasDosRelatorios::buFornecedor);
    // Employees and users are searched among the suppliers, narrowed by the two flags; buOKClick
    // looks their names up in the same place.
    EscolhasDosRelatorios::Busca(edFuncionario, EscolhasDosRelatorios::buFornecedor, nullptr, {},
                                 u"((Funcionário = 1) OR (Usuário = 1))"_s);
    auto *gbFav = new QGroupBox(u"Favorecidos"_s, pagina);
    auto *lf = new QHBoxLayout(gbFav);
    chClientes = new QCheckBox(u"Clientes"_s, gbFav), chFornecedores = new QCheckBox(u"Fornecedores"_s, gbFav);
    chClientes->setObjectName(u"chClientes"_s), chFornecedores->setObjectName(u"chFornecedores"_s);
    lf->addWidget(chClientes), lf->addWidget(chFornecedores);
    auto *gbPos = new QGroupBox(u"Posição"_s, pagina);
    auto *lp = new QHBoxLayout(gbPos);
    chPendentes = new QCheckBox(u"Pendentes"_s, gbPos), chConcluidos = new QCheckBox(u"Concluídos"_s, gbPos);
    chPendentes->setObjectName(u"chPendentes"_s), chConcluidos->setObjectName(u"chConcluidos"_s);
    lp->addWidget(chPendentes), lp->addWidget(chConcluidos);
    f->addRow(gbFav);
    f->addRow(gbPos);
    // A widget accepts no new layout while it has one, so a layout of another type is deleted
    // first. An existing vertical layout is reused.
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    // Adding the first item to a combo already changes its index from -1 to 0. Connecting earlier
    // would run regras while the date edits were still uninitialised pointers.
    for (QComboBox *c : {cbCompetencia, cbCompetencia2}) connect(c, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

void T_fmDIOcorrencias::FormCreate()
{
    T_di::FormCreate();
    CloseAfterOK = false;
    namespace E = EscolhasDosRelatorios;
    // A saved number outside 0 to 5 is pulled back into the list, so 9 would select the last date.
    // Without a saved value the request date is chosen.
    cbCompetencia->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia, 3), 0, 5));
    cbCompetencia2->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia2, 0), 0, 5));
    E::LePeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    E::LePeriodo(this, dpDataInicial2, dpHoraInicial2, dpDataFinal2, dpHoraFinal2);
    // findData gives -1 for a code that is not offered, such as 5; the lower bound then selects
    // the ungrouped item.
    cbAgrupar->setCurrentIndex(std::max(0, int(cbAgrupar->findData(ReadControlConfig(cbAgrupar, 0)))));
    for (QComboBox *c : {lcUnidade, lcTipoDeOcorrencia, lcGrupo, lcTipoDeCliente}) E::Le(this, c);
    for (QLineEdit *e : {edCliente, edFornecedor, edFuncionario}) {
        // Zero or less means no code, and is shown as an empty field instead of "0".
        const int n = ReadControlConfig(e, 0);
        e->setText(n > 0 ? QString::number(n) : QString());
    }
    // Boxes default to checked, which puts no restriction on party or position.
    for (QCheckBox *c : {chClientes, chFornecedores, chPendentes, chConcluidos}) c->setChecked(ReadControlConfig(c, true));
    DialogosDeVendas::HabilitaUnidadeESetor(lcUnidade, nullptr);
    // Needed even after the combos were set: an index that does not change emits no signal, so a
    // saved 0 would leave the date fields enabled.
    regras();
}

// Keeps the second filter dependent on the first, as Consulta does.
void T_fmDIOcorrencias::regras()
{
    const bool primeira = cbCompetencia->currentIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal, cbCompetencia2})
        w->setEnabled(primeira);
    // If this changes the index, the signal calls regras again before the next line. The nested
    // call finds index 0, changes nothing more and returns, so the recursion ends after one level.
    if (!primeira) cbCompetencia2->setCurrentIndex(0);
    const bool segunda = primeira && cbCompetencia2->currentIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial2, dpHoraInicial2, dpDataFinal2, dpHoraFinal2}) w->setEnabled(segunda);
}

RelatorioDeOcorrencias::TOpcoes T_fmDIOcorrencias::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    RelatorioDeOcorrencias::TOpcoes o;
    o.Competencia = cbCompetencia->currentIndex(), o.Competencia2 = cbCompetencia2->currentIndex();
    o.De = E::Limite(dpDataInicial, dpHoraInicial), o.Ate = E::Limite(dpDataFinal, dpHoraFinal);
    o.De2 = E::Limite(dpDataInicial2, dpHoraInicial2), o.Ate2 = E::Limite(dpDataFinal2, dpHoraFinal2);
    o.Agrupar = cbAgrupar->currentData().toInt();
    o.Unidade = E::Valor(lcUnidade), o.TipoDeOcorrencia = E::Valor(lcTipoDeOcorrencia);
    o.Grupo = E::Valor(lcGrupo), o.TipoDeCliente = E::Valor(lcTipoDeCliente);
    // toInt gives 0 for an empty or non-numeric text, and Consulta takes 0 as no filter.
    o.Cliente = edCliente->text().trimmed().toInt();
    o.Fornecedor = edFornecedor->text().trimmed().toInt();
    o.Funcionario = edFuncionario->text().trimmed().toInt();
    o.Clientes = chClientes->isChecked(), o.Fornecedores = chFornecedores->isChecked();
    o.Pendentes = chPendentes->isChecked(), o.Concluidos = chConcluidos->isChecked();
    return o;
}

void T_fmDIOcorrencias::buOKClick()
{
    T_di::buOKClick();
    namespace E = EscolhasDosRelatorios;
    // One snapshot of the widgets serves validation, criteria text and SQL, so the three describe
    // the same choices.
    const RelatorioDeOcorrencias::TOpcoes o = Opcoes();
    FuncoesBusca::ValidateDataRelatorio(dpDataInicial, o.Competencia > 0 ? o.De : TDateTime());
    if (o.Competencia > 0) FuncoesBusca::ValidateDataRelatorio(dpDataFinal, o.Ate);
    // The second period is checked under the same condition that lets it into the SQL; its dates
    // do not matter otherwise.
    if (o.Competencia > 0 && o.Competencia2 > 0) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial2, o.De2);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal2, o.Ate2);
    }
    WriteControlConfig(cbCompetencia, cbCompetencia->currentIndex());
    WriteControlConfig(cbCompetencia2, cbCompetencia2->currentIndex());
    E::GravaPeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    E::GravaPeriodo(this, dpDataInicial2, dpHoraInicial2, dpDataFinal2, dpHoraFinal2);
    WriteControlConfig(cbAgrupar, cbAgrupar->currentData().toInt());
    for (QComboBox *c : {lcUnidade, lcTipoDeOcorrencia, lcGrupo, lcTipoDeCliente}) E::Grava(this, c);
    for (QLineEdit *e : {edCliente, edFornecedor, edFuncionario}) WriteControlConfig(e, e->text().trimmed().toInt(), true);
    for (QCheckBox *c : {chClientes, chFornecedores, chPendentes, chConcluidos}) WriteControlConfig(c, c->isChecked());
    // Collects the readable description of the filters that is printed on the report. It is built
    // apart from the SQL, so a new filter has to be added here as well as in Consulta.
    DialogosDeVendas::TCriterios c;
    if (o.Competencia > 0) {
        c.AdicionaPeriodo(cbCompetencia->currentText(), o.De, o.Ate, 1);
        if (o.Competencia2 > 0) c.AdicionaPeriodo(cbCompetencia2->currentText(), o.De2, o.Ate2, 1);
    }
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    c.Adiciona(u"Tipo de ocorrência: "_s, E::Texto(lcTipoDeOcorrencia));
    // Turns a typed code into a name for the description; a code of 0 gives an empty text without
    // any lookup.
    const auto nome = [](bool cliente, qint32 codigo) {
        if (codigo <= 0) return QString();
        FuncoesInfo::TInfoFavorecido f;
        if (cliente) FuncoesInfo::GetInfoCliente(QString::number(codigo), f);
        else FuncoesInfo::GetInfoFornecedor(codigo, f);
        return f.Nome;
    };
    c.Adiciona(u"Cliente: "_s, nome(true, o.Cliente));
    c.Adiciona(u"Grupo: "_s, E::Texto(lcGrupo));
    c.Adiciona(u"Tipo de Cliente: "_s, E::Texto(lcTipoDeCliente));
    c.Adiciona(u"Fornecedor: "_s, nome(false, o.Fornecedor));
    c.Adiciona(u"Funcionário/Usuário: "_s, nome(false, o.Funcionario));
    if (o.Clientes != o.Fornecedores) c.Adiciona(o.Clientes ? u"Clientes"_s : u"Fornecedores"_s);
    if (o.Pendentes != o.Concluidos) c.Adiciona(o.Pendentes ? u"Pendentes"_s : u"Concluídos"_s);
    T_fmDIOcorrencias_RL r;
    TCondicoes cond;
    // Consulta fills cond while it writes the text, so the values can be attached only afterwards,
    // and to this same query.
    r.qeRelatorio->SetSQL(RelatorioDeOcorrencias::Consulta(o, cond));
    cond.LigaEm(r.qeRelatorio);
    r.qrlbDescricao->Caption = c.Texto();
    DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
}
