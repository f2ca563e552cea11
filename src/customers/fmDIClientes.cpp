/*
 * Lists customers by filters, grouped and counted, from a dialog that remembers part of its
 * choices. Opcoes copies the controls into a plain set of options, Consulta turns these into SQL
 * and adds the conditions with their values to a TCondicoes, and the report layout prints the
 * rows. Consulta must run before the values are bound, and the query's order must match the
 * layout's group band, which breaks on the Grupo column. In the dialog, signals chain state to
 * city to district, and regras settles which controls can be used.
 */
#include "customers/fmDIClientes.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesGerais.h"

#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;

namespace ListaDeClientes {

namespace {
// Gives the SQL expression that Consulta uses both as the Grupo column and as the first sort key.
// Cases 1 to 5 read the alias O, so they must match the join at the same index of juncoes: 1 and 5
// join tables with a Nome, 2 to 4 tables with a Descrição.
QString expressaoDoGrupo(int g)
{
    // In standard SQL, joining text with NULL gives NULL, so one empty district would blank the
    // whole group title. A space stands in for each missing part.
    const QString uf = DataBase::SrvIsNull(u"Cl.UF"_s, u"' '"_s), cidade = DataBase::SrvIsNull(u"Cl.Cidade"_s, u"' '"_s),
                  bairro = DataBase::SrvIsNull(u"Cl.Bairro"_s, u"' '"_s);
    switch (g) {
    case 1: case 5: return u"O.Nome"_s;
    case 2: case 3: case 4: return u"O.Descrição"_s;
    case 6: return u"Cl.UF"_s;
    case 7: return uf + u" || ' ' || "_s + cidade;
    case 8: return uf + u" || ' ' || "_s + cidade + u" || ' ' || "_s + bairro;
    default: return DataBase::SrvQuotedStr(u"(GERAL)"_s);
    }
}
// Tells whether a filter was chosen. A value of 0 counts as chosen, since its text is "0"; the
// list of inactive customers depends on that.
bool tem(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }
} // namespace

// Builds the statement and adds to C the conditions and values that go with it. The caller has to
// bind that same C to the query after setting the text.
QString Consulta(const TOpcoes &O, TCondicoes &C)
{
    const QString grupo = expressaoDoGrupo(O.Agrupar);
    // Indexed by O.Agrupar, with entry 0 unused. These are inner joins: grouping by Convênio, for
    // instance, lists only customers that have a matching row in Convênios.
    const QString juncoes[] = {QString(),
                               u" INNER JOIN Unidades O ON Cl.Unidade = O.Código"_s,
                               u" INNER JOIN Grupos O ON Cl.Grupo = O.Código"_s,
                               u" INNER JOIN TiposDeCliente O ON Cl.TipoDeCliente = O.Código"_s,
                               u" INNER JOIN AgentesCobradores O ON Cl.AgenteCobrador = O.Código"_s,
                               u" INNER JOIN Convênios O ON Cl.Convênio = O.Código"_s};
    // A customer number overrides the other filters, which are not even looked at. The grouping
    // still applies.
    if (O.Cliente > 0) {
        C.Adiciona(u"(Cl.Código = "_s + C.Valor(u"Cliente"_s, O.Cliente) + u')');
    } else {
        if (tem(O.Unidade)) C.Adiciona(u"(Cl.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
        if (tem(O.Situacao)) C.Adiciona(u"(Cl.Ativo = "_s + C.Valor(u"Situacao"_s, O.Situacao.toInt()) + u')');
        if (tem(O.Grupo)) C.Adiciona(u"(Cl.Grupo = "_s + C.Valor(u"Grupo"_s, O.Grupo.toString()) + u')');
        if (tem(O.TipoDeCliente)) C.Adiciona(u"(Cl.TipoDeCliente = "_s + C.Valor(u"TipoDeCliente"_s, O.TipoDeCliente.toInt()) + u')');
        if (tem(O.AgenteCobrador)) C.Adiciona(u"(Cl.AgenteCobrador = "_s + C.Valor(u"AgenteCobrador"_s, O.AgenteCobrador.toInt()) + u')');
        if (tem(O.Convenio)) C.Adiciona(u"(Cl.Convênio = "_s + C.Valor(u"Convenio"_s, O.Convenio.toInt()) + u')');
        // state, city and district travel as bound values: a quote typed in them is only text
        if (!O.UF.isEmpty()) {
            C.Adiciona(u"(Cl.UF = "_s + C.Valor(u"UF"_s, O.UF) + u')');
            // City counts only within a state, and district only within a city. A city given
            // without a state adds no condition.
            if (!O.Cidade.isEmpty()) {
                C.Adiciona(u"(Cl.Cidade = "_s + C.Valor(u"Cidade"_s, O.Cidade) + u')');
                if (!O.Bairro.isEmpty()) C.Adiciona(u"(Cl.Bairro = "_s + C.Valor(u"Bairro"_s, O.Bairro) + u')');
            }
        }
        if (O.Aniversariantes) {
            // Month and day become one number, month * 100 + day, so the year of birth plays no
            // part: 5 March is 305. A null birth date gives null, which meets neither form of the
            // condition, and the customer is left out.
            const QString dia = DataBase::SrvDatePart(u"mm"_s, u"Cl.DataDeNascimento"_s) + u" * 100 + "_s +
                                DataBase::SrvDatePart(u"dd"_s, u"Cl.DataDeNascimento"_s);
            // For 1/3 to 30/4 the limits are 301 and 430, a plain BETWEEN. For 15/12 to 15/01 they
            // are 1215 and 115, so the OR form is used: 20/12 (1220) and 10/01 (110) match, 1/06
            // (601) does not.
            const int de = O.MesInicial * 100 + O.DiaInicial, ate = O.MesFinal * 100 + O.DiaFinal;
            const QString pDe = C.Valor(u"AniversarioDe"_s, de), pAte = C.Valor(u"AniversarioAte"_s, ate);
            // a range over the year's end (15/12 to 15/01) takes both of its ends
            if (de <= ate) C.Adiciona(u"("_s + dia + u" BETWEEN "_s + pDe + u" AND "_s + pAte + u')');
            else C.Adiciona(u"(("_s + dia + u" >= "_s + pDe + u") OR ("_s + dia + u" <= "_s + pAte + u"))"_s);
        }
    }
    // Added whatever the options are, so that WHERE is followed by a condition even when no filter
    // was chosen.
    C.Adiciona(DataBase::SrvEverCond());
    // Sorting by the group expression first keeps each group's rows together; the layout starts a
    // new group when the value changes, so another order would split groups and their counts.
    return QStringList{u"SELECT"_s + u' ' + grupo,
                       u"AS Grupo, Cl.Código, Cl.Nome, Cl.Ativo, Cl.DataDaInclusão, Cl.Telefones, Cl.Crédito, G.Descrição AS Grupo2, "
                       "T.Descrição AS TipoDeCliente, Cl.Endereço, Cl.Número, Cl.Complemento, Cl.Bairro, Cl.Cidade, Cl.UF, Cl.CEP, "
                       "Cl.EMail, Cl.CNPJ, Cl.IE, Cl.CPF, Cl.RG, Cl.DataDeNascimento"_s,
                       u"FROM ((Clientes Cl INNER JOIN Grupos G ON Cl.Grupo = G.Código) INNER JOIN TiposDeCliente T ON "
                       "Cl.TipoDeCliente = T.Código)"_s +
                           (O.Agrupar >= 1 && O.Agrupar <= 5 ? juncoes[O.Agrupar] : QString()),
                       u"WHERE"_s, C.Sql(), u"ORDER BY "_s + grupo + u", Cl.Nome"_s}
        .join(u'\n');
}

} // namespace ListaDeClientes

// ---------------------------------------------------------------------------------------------

T_fmDIClientes_RL::T_fmDIClientes_RL(bool Complementares, QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDIClientes_RL"_s);
    qrRelatorio->ReportTitle = u"Clientes"_s;
    UsaPapel(QPageSize(QPageSize::A4));
    Shading = !Complementares;
    // Field names carry accents and must be read as UTF-8; the control names further down are
    // plain ASCII, where Latin-1 does.
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    // Left edges and widths of the columns, shared by the headings and the detail row. Each column
    // ends 2 before the next begins (0 + 90, then 92), and the last one ends at 160 + 30 = 190.
    const double xs[] = {0, 92, 116, 138, 160};
    const double ws[] = {90, 22, 20, 20, 30};
    const QStringList cab{u"Cliente"_s, u"Crédito"_s, u"Inclusão"_s, u"Últ Compra"_s, u"Telefones"_s};
    for (int i = 0; i < 5; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = cab[i], l->Left = xs[i], l->Width = ws[i];
        if (i == 1) l->Alignment = Qt::AlignRight;
    }
    const auto data = [campo](const char *n) {
        return campo(n)->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, campo(n)->AsDateTime());
    };
    // Adds column i of the detail row under its heading, right-aligned for the credit as the
    // heading is. It uses xs and ws by reference and so may be called only in this constructor;
    // the function v is copied into the layout.
    const auto expr = [&](const char *nome, int i, std::function<QString()> v) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i], e->Width = ws[i];
        if (i == 1) e->Alignment = Qt::AlignRight;
        e->Expression = [v] { return v(); };
        return e;
    };
    expr("exCliente", 0, [campo] {
        // An asterisk before the name marks a customer that is not active.
        return FuncoesGerais::NumeroDoCliente(campo("Código")->AsString()) + u' ' + (campo("Ativo")->AsBoolean() ? QString() : u"*"_s) +
               campo("Nome")->AsString();
    });
    expr("exCredito", 1, [campo] {
        // The three parts of the format serve positive, negative and zero values: a negative
        // credit is put in parentheses and zero becomes a dash. A null credit is left blank, which
        // keeps it apart from zero.
        return campo("Crédito")->IsNull() ? QString() : Funcoes::FormatFloat(u",##0.00;(,##0.00);-"_s, campo("Crédito")->AsFloat());
    });
    expr("exInclusao", 2, [data] { return data("DataDaInclusão"); });
    // Asks for the latest emission date once per printed customer, through a query held in slot_
    // that the destructor releases. MAX without GROUP BY returns a row even when nothing matches,
    // with a null value, so no test for an empty result is needed.
    expr("exUltimaCompra", 3, [this, campo] {
        TQuery *q = DataBase::RecursiveQuery(slot_, campo("Código")->AsInteger(),
                                             u"SELECT MAX(L.DataDeEmissão) AS U FROM Lançamentos L INNER JOIN Pedidos P ON L.Código = "
                                             "P.Lançamento WHERE (L.Cliente = :C) AND (P.Natureza = -1)"_s);
        const TField *u = q->FieldByName(u"U"_s);
        return u->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, u->AsDateTime());
    });
    expr("exTelefones", 4, [campo] { return campo("Telefones")->AsString(); });
    if (Complementares) {
        // Makes room for the block: it starts at 5 and is 20 high, ending at 25, inside the 26 of
        // the band.
        qrbnDetalhe->Height = 26;
        auto *bloco = qrbnDetalhe->Add<TQRExpr>(u"exComplementares"_s);
        bloco->Top = 5, bloco->Left = 4, bloco->Width = 186, bloco->Height = 20, bloco->WordWrap = true;
        bloco->Expression = [campo, data] {
            // A CNPJ that is blank or zero means a person. The choice decides which documents are
            // printed, and whether the birth date is: for a company it stays blank.
            const bool empresa = !campo("CNPJ")->AsString().trimmed().isEmpty() && campo("CNPJ")->AsFloat() != 0;
            QString l1, l2;
            // Without a street, both address lines keep only their labels, even if a city or
            // postal code is recorded.
            if (!campo("Endereço")->AsString().isEmpty()) {
                l1 = Funcoes::MyEndereco2(campo("Endereço")->AsString(), campo("Número")->AsInteger(), campo("Complemento")->AsString()) +
                     u'-' + campo("Bairro")->AsString();
                l2 = Funcoes::MyCEP(campo("CEP")->Value()) + u' ' + campo("Cidade")->AsString() + u'-' + campo("UF")->AsString();
            }
            const QString doc = empresa ? u"CNPJ/IE: "_s + Funcoes::MyCNPJ(campo("CNPJ")->AsFloat()) + u' ' + campo("IE")->AsString()
                                        : u"CPF/RG: "_s + campo("CPF")->AsString() + u' ' +
                                              Funcoes::FormatFloat(u",0"_s, campo("RG")->AsFloat());
            return QStringList{u"Endereço: "_s + l1, u"          "_s + l2, u"Documentação: "_s + doc, u"EMail: "_s + campo("EMail")->AsString(),
                               u"Grupo: "_s + campo("Grupo2")->AsString() + u"   Tipo de Cliente: "_s + campo("TipoDeCliente")->AsString(),
                               u"Nascimento: "_s + (empresa ? QString() : data("DataDeNascimento"))}
                .join(u'\n');
        };
        qrgrGrupo->Color = QColor(192, 192, 192);
    }
    qrgrGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    auto *exGrupo = qrgrGrupo->Add<TQRExpr>(u"exGrupo"_s);
    exGrupo->Width = 150;
    exGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    // Restarts the group's count as its header is about to print, before the group's first row is
    // counted.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = 0; };
    // The handler already on the band is kept and called first; assigning a new one alone would
    // lose whatever it does.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // Rows are counted only when the band really printed, so the totals agree with what is on
        // paper.
        if (impresso) ++grupo_, ++total_;
    };
    // The plural starts at 2: 1 gives "1 Cliente", 2 gives "2 Clientes", and 0 keeps the singular.
    const auto contagem = [](int n) { return Funcoes::FormatFloat(u",0"_s, n) + u" Cliente"_s + (n > 1 ? u"s"_s : QString()); };
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    auto *exTotal = qrbnGrupoRodape->Add<TQRExpr>(u"exTotalDoGrupo"_s);
    exTotal->Width = 150;
    exTotal->Expression = [this, campo, contagem] {
        // Trimming matters for the place groups, where missing parts are spaces: a customer
        // without state and city gets a title of spaces only, and the footer then says just
        // "Total:". A group "SP Campinas" of 2 gives "Total de SP Campinas: 2 Clientes".
        const QString g = campo("Grupo")->AsString().trimmed();
        return (g.isEmpty() ? u"Total:"_s : u"Total de "_s + g + u':') + u' ' + contagem(grupo_);
    };
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *exGeral = qrbnSumario->Add<TQRExpr>(u"exTotalGeral"_s);
    exGeral->Width = 150;
    exGeral->Expression = [this, contagem] { return u"Total Geral: "_s + contagem(total_); };
}

T_fmDIClientes_RL::~T_fmDIClientes_RL()
{
    // slot_ is still empty if no customer row was printed, and then there is nothing to release.
    if (slot_) DataBase::RecursiveQueryFree(slot_);
}

// ---------------------------------------------------------------------------------------------

T_fmDIClientes::T_fmDIClientes(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDIClientes"_s);
    setWindowTitle(u"Clientes"_s);
    tbListagem->AddFieldDef(u"Agrupar"_s, TFieldType::Smallint);
    namespace E = EscolhasDosRelatorios;
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    edCliente = new QLineEdit(pagina);
    edCliente->setObjectName(u"edCliente"_s);
    f->addRow(u"Cliente:"_s, edCliente);
    EscolhasDosRelatorios::Busca(edCliente, EscolhasDosRelatorios::buCliente);
    // Adds a labelled list filled from a query, with vazio as the text for no filter.
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(pagina, QString::fromLatin1(nome), sql, vazio);
        auto *l = new QLabel(rotulo, pagina);
        l->setBuddy(c);
        f->addRow(l, c);
        return c;
    };
    lcSituacao = new QComboBox(pagina);
    lcSituacao->setObjectName(u"lcSituacao"_s);
    // "Inativos" has the value 0, so the choice is told from "(Todas)" by its position, index
    // above 0, and not by testing the value.
    lcSituacao->addItem(u"(Todas)"_s, QVariant());
    lcSituacao->addItem(u"Ativos"_s, 1);
    lcSituacao->addItem(u"Inativos"_s, 0);
    f->addRow(u"Situação:"_s, lcSituacao);
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"Unidade:"_s);
    lcGrupo = lista("lcGrupo", u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s, u"(Todos)"_s, u"Grupo:"_s);
    lcTipoDeCliente = lista("lcTipoDeCliente", u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s, u"(Todos)"_s,
                            u"Tipo de cliente:"_s);
    lcAgenteCobrador = lista("lcAgenteCobrador", u"SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"_s, u"(Todos)"_s,
                             u"Agente cobrador:"_s);
    lcConvenio = lista("lcConvenio", u"SELECT Código, Nome FROM Convênios ORDER BY Nome"_s, u"(Todos)"_s, u"Convênio:"_s);
    cbUF = new QComboBox(pagina);
    cbUF->setObjectName(u"cbUF"_s);
    // The blank first entry means no state. regras clears the lists by going to index 0, so the
    // first entry of each must stay the one that filters nothing.
    cbUF->addItem(QString());
    for (const char *uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "FN", "GO", "MA", "MG", "MS", "MT",
                           "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"})
        cbUF->addItem(QString::fromLatin1(uf));
    f->addRow(u"UF:"_s, cbUF);
    lcCidade = new QComboBox(pagina);
    lcCidade->setObjectName(u"lcCidade"_s);
    // Editable, so a city can be typed as well as picked from the list; the text is what Opcoes
    // reads.
    lcCidade->setEditable(true);
    f->addRow(u"Cidade:"_s, lcCidade);
    lcBairro = new QComboBox(pagina);
    lcBairro->setObjectName(u"lcBairro"_s);
    lcBairro->setEditable(true);
    f->addRow(u"Bairro:"_s, lcBairro);
    chAniversariantes = new QCheckBox(u"Aniversariantes"_s, pagina);
    chAniversariantes->setObjectName(u"chAniversariantes"_s);
    f->addRow(chAniversariantes);
    const auto dia = [&](const char *nome) {
        auto *s = new QSpinBox(pagina);
        s->setObjectName(QString::fromLatin1(nome));
        // Days go up to 31 in each month. No date is ever formed from them, only a number to
        // compare, so 1/2 to 31/2 becomes 201 to 231 and covers all of February.
        s->setRange(1, 31);
        return s;
    };
    const auto mes = [&](const char *nome) {
        auto *c = new QComboBox(pagina);
        c->setObjectName(QString::fromLatin1(nome));
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        // Months are added in order, so index + 1 is the month number. FormCreate, Opcoes and
        // buOKClick all count on this.
        for (int m = 1; m <= 12; ++m) c->addItem(br.monthName(m, QLocale::ShortFormat), m);
        return c;
    };
    edDiaInicial = dia("edDiaInicial"), cbMesInicial = mes("cbMesInicial");
    edDiaFinal = dia("edDiaFinal"), cbMesFinal = mes("cbMesFinal");
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(u"de:"_s, pagina)), h->addWidget(edDiaInicial), h->addWidget(new QLabel(u"/"_s, pagina)), h->addWidget(cbMesInicial);
    h->addWidget(new QLabel(u"a:"_s, pagina)), h->addWidget(edDiaFinal), h->addWidget(new QLabel(u"/"_s, pagina)), h->addWidget(cbMesFinal);
    f->addRow(h);
    cbAgrupar = new QComboBox(pagina);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    const QList<QPair<int, QString>> grupos{{9, u"(Não Agrupar)"_s}, {1, u"Unidade"_s}, {2, u"Grupo"_s}, {3, u"Tipo de Cliente"_s},
                                            {4, u"Agente Cobrador"_s}, {5, u"Convênio"_s}, {6, u"UF"_s}, {7, u"UF-Cidade"_s},
                                            {8, u"UF-Cidade-Bairro"_s}};
    for (const auto &[v, t] : grupos) cbAgrupar->addItem(t, v);
    f->addRow(u"Agrupar:"_s, cbAgrupar);
    chInformacoesComplementares = new QCheckBox(u"Infor&mações Complementares"_s, pagina);
    chInformacoesComplementares->setObjectName(u"chInformacoesComplementares"_s);
    f->addRow(chInformacoesComplementares);
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    connect(edCliente, &QLineEdit::textChanged, this, [this] { regras(); });
    connect(chAniversariantes, &QCheckBox::toggled, this, [this] { regras(); });
    // The cities are refilled before regras, which looks at the city's text. If a city was chosen,
    // clearing the list changes that text and so refills the districts too: a new state leaves no
    // old city or district behind.
    connect(cbUF, &QComboBox::currentIndexChanged, this, [this] {
        cidades();
        regras();
    });
    // Fires on a change of text, typed letters included, not only on a pick from the list.
    connect(lcCidade, &QComboBox::currentTextChanged, this, [this] {
        bairros();
        regras();
    });
    connect(cbMesInicial, &QComboBox::currentIndexChanged, this, [this] {
        // the last month follows the first, its last day that month's length in a leap year
        cbMesFinal->setCurrentIndex(cbMesInicial->currentIndex());
        edDiaFinal->setValue(QDate(2000, cbMesInicial->currentIndex() + 1, 1).daysInMonth());
    });
}

// Offers the cities found among the customers of the chosen state. Without a state only the blank
// entry remains.
void T_fmDIClientes::cidades()
{
    lcCidade->clear();
    lcCidade->addItem(QString());
    if (cbUF->currentText().isEmpty()) return;
    TQuery q;
    q.SetSQL(u"SELECT DISTINCT Cidade FROM Clientes WHERE UF = :UF ORDER BY Cidade"_s);
    q.Parameters().ParamByName(u"UF"_s).Value = cbUF->currentText();
    DataBase::AbreDataSet(&q);
    for (; !q.Eof(); q.Next()) lcCidade->addItem(q.FieldByName(u"Cidade"_s)->AsString());
}

void T_fmDIClientes::bairros()
{
    lcBairro->clear();
    lcBairro->addItem(QString());
    if (lcCidade->currentText().isEmpty()) return;
    TQuery q;
    // Both state and city are needed, because cities of the same name exist in different states.
    q.SetSQL(u"SELECT DISTINCT Bairro FROM Clientes WHERE (UF = :UF) AND (Cidade = :Cidade) ORDER BY Bairro"_s);
    q.Parameters().ParamByName(u"UF"_s).Value = cbUF->currentText();
    q.Parameters().ParamByName(u"Cidade"_s).Value = lcCidade->currentText();
    DataBase::AbreDataSet(&q);
    for (; !q.Eof(); q.Next()) lcBairro->addItem(q.FieldByName(u"Bairro"_s)->AsString());
}

// Decides what can be used. A customer number clears and locks the other filters, matching
// Consulta, which ignores them then. Clearing the state fires signals that call regras again; this
// ends because going to an index that is already current raises no signal.
void T_fmDIClientes::regras()
{
    // Blank or non-numeric text converts to 0 and so counts as no customer.
    const bool um = edCliente->text().trimmed().toInt() > 0;
    for (QComboBox *c : {lcSituacao, lcUnidade, lcGrupo, lcTipoDeCliente, lcAgenteCobrador, lcConvenio, cbUF, lcCidade, lcBairro}) {
        if (um) c->setCurrentIndex(0);
        c->setEnabled(!um);
    }
    if (um) chAniversariantes->setChecked(false);
    chAniversariantes->setEnabled(!um);
    if (!um) {
        // Comes after the loop, which has just enabled the unit list, so that what this call
        // decides about the list stands. This dialog has no sector list, hence the null.
        DialogosDeVendas::HabilitaUnidadeESetor(lcUnidade, nullptr);
        lcCidade->setEnabled(!cbUF->currentText().isEmpty());
        lcBairro->setEnabled(!lcCidade->currentText().isEmpty());
    }
    for (QWidget *w : std::initializer_list<QWidget *>{edDiaInicial, cbMesInicial, edDiaFinal, cbMesFinal})
        w->setEnabled(chAniversariantes->isChecked());
}

void T_fmDIClientes::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    namespace E = EscolhasDosRelatorios;
    for (QComboBox *c : {lcSituacao, lcUnidade, lcGrupo, lcTipoDeCliente, lcAgenteCobrador, lcConvenio}) E::Le(this, c);
    chAniversariantes->setChecked(ReadControlConfig(chAniversariantes, false));
    // The first month must be restored before the last: changing it moves the last month and day
    // along. With 15/12 to 15/01 saved, this line sets the end to 31/12, and the two lines for the
    // end then put 15/01 back.
    cbMesInicial->setCurrentIndex(std::clamp(ReadControlConfig(cbMesInicial, 1), 1, 12) - 1);
    edDiaInicial->setValue(std::clamp(ReadControlConfig(edDiaInicial, 1), 1, 31));
    // Saved months run from 1 to 12 and are clamped before the 1 is taken off, so a stored 13
    // becomes index 11, December, and not an index outside the list.
    cbMesFinal->setCurrentIndex(std::clamp(ReadControlConfig(cbMesFinal, 12), 1, 12) - 1);
    edDiaFinal->setValue(std::clamp(ReadControlConfig(edDiaFinal, 31), 1, 31));
    // A grouping that is not in the list falls back to index 0, "(Não Agrupar)"; with nothing
    // saved the default is 1, by unit.
    cbAgrupar->setCurrentIndex(std::max(0, int(cbAgrupar->findData(ReadControlConfig(cbAgrupar, 1)))));
    chInformacoesComplementares->setChecked(ReadControlConfig(chInformacoesComplementares, false));
    cidades();
    // Needed even if nothing saved differed from the initial state, since then no signal has run
    // regras yet.
    regras();
}

// Takes a snapshot of the controls without judging it: a district without a city is copied as it
// stands, and Consulta decides which options count.
ListaDeClientes::TOpcoes T_fmDIClientes::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    ListaDeClientes::TOpcoes o;
    o.Cliente = edCliente->text().trimmed().toInt();
    o.Situacao = lcSituacao->currentIndex() > 0 ? lcSituacao->currentData() : QVariant();
    o.Unidade = E::Valor(lcUnidade), o.Grupo = E::Valor(lcGrupo), o.TipoDeCliente = E::Valor(lcTipoDeCliente);
    o.AgenteCobrador = E::Valor(lcAgenteCobrador), o.Convenio = E::Valor(lcConvenio);
    o.UF = cbUF->currentText(), o.Cidade = lcCidade->currentText(), o.Bairro = lcBairro->currentText();
    o.Aniversariantes = chAniversariantes->isChecked();
    o.DiaInicial = edDiaInicial->value(), o.MesInicial = cbMesInicial->currentIndex() + 1;
    o.DiaFinal = edDiaFinal->value(), o.MesFinal = cbMesFinal->currentIndex() + 1;
    o.Agrupar = cbAgrupar->currentData().toInt();
    o.InformacoesComplementares = chInformacoesComplementares->isChecked();
    return o;
}

void T_fmDIClientes::buOKClick()
{
    T_fmDI::buOKClick();
    namespace E = EscolhasDosRelatorios;
    // The customer number, state, city and district are not among the saved choices; the other
    // filters, the birthday range and the grouping are.
    for (QComboBox *c : {lcUnidade, lcGrupo, lcTipoDeCliente, lcAgenteCobrador, lcConvenio}) E::Grava(this, c);
    WriteControlConfig(lcSituacao, lcSituacao->currentIndex() > 0 ? lcSituacao->currentData().toString() : QString(), true);
    WriteControlConfig(chAniversariantes, chAniversariantes->isChecked());
    WriteControlConfig(cbMesInicial, cbMesInicial->currentIndex() + 1);
    WriteControlConfig(edDiaInicial, edDiaInicial->value());
    WriteControlConfig(cbMesFinal, cbMesFinal->currentIndex() + 1);
    WriteControlConfig(edDiaFinal, edDiaFinal->value());
    WriteControlConfig(cbAgrupar, cbAgrupar->currentData().toInt());
    WriteControlConfig(chInformacoesComplementares, chInformacoesComplementares->isChecked());
    const ListaDeClientes::TOpcoes o = Opcoes();
    DialogosDeVendas::TCriterios c;
    // For a single customer the caption names no filters, because Consulta does not apply them.
    if (o.Cliente <= 0) {
        c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
        if (lcSituacao->currentIndex() > 0) c.Adiciona(lcSituacao->currentText());
        c.Adiciona(u"Grupo: "_s, E::Texto(lcGrupo));
        c.Adiciona(u"Tipo de Cliente: "_s, E::Texto(lcTipoDeCliente));
        c.Adiciona(u"Agente Cobrador: "_s, E::Texto(lcAgenteCobrador));
        c.Adiciona(u"Convênio: "_s, E::Texto(lcConvenio));
        // the place chosen, so that a list of one city says so
        c.Adiciona(u"UF: "_s, o.UF);
        c.Adiciona(u"Cidade: "_s, o.Cidade);
        c.Adiciona(u"Bairro: "_s, o.Bairro);
    }
    T_fmDIClientes_RL r(o.InformacoesComplementares);
    TCondicoes cond;
    // The order matters: Consulta fills cond while it builds the text, the query receives that
    // text, and only then can the values be bound to its parameters.
    r.qeRelatorio->SetSQL(ListaDeClientes::Consulta(o, cond));
    cond.LigaEm(r.qeRelatorio);
    // With 9, "(Não Agrupar)", the query still returns the constant "(GERAL)" as Grupo; switching
    // off the header keeps that word off the page.
    r.qrgrGrupo->Enabled = o.Agrupar != 9;
    r.qrlbDescricao->Caption = c.Texto();
    DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
}
