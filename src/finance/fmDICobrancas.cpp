/*
 * Builds the overdue-accounts query from the choices in a dialog and turns its rows into a debtors
 * report, collection letters or a spreadsheet. The dialog gathers its controls into one parameter
 * set, and Sql writes the statement while filling the bound values and the criteria text in the
 * same pass. The debtors report is handed to a replaceable function. The other two outputs copy
 * the rows into a temporary exchange table, one record per customer for letters or one per account
 * for the spreadsheet, and write the document from that table. The grouping decides the sort
 * order, and the letters depend on that order to find where each customer ends.
 */
#include "finance/fmDICobrancas.h"

#include "cash/ControlesDoCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/DocumentoDeModelo.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmProgresso.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDICobrancas {

// Starts empty and has to be assigned before the debtors report can run; buOKClick tests it first.
// It receives the SQL text, the values to bind, the criteria line and 0 for a preview or 1
// otherwise.
std::function<void(const QString &, const QVariantMap &, const QString &, int)> ClientesDevedores;

// Held in a variable so that the file choice can be replaced without touching the dialog. An empty
// result means that nothing was chosen, and the caller then keeps the path already typed.
std::function<QString(QWidget *, const QString &)> EscolheModelo = [](QWidget *Pai, const QString &Inicial) {
    return QFileDialog::getOpenFileName(Pai, u"Modelo das cartas de cobrança"_s, Inicial,
                                        u"Modelos de documento (*.html;*.odt)"_s + u";;Todos os arquivos (*)"_s);
};

namespace cobrancas {

// The grouping's column and its join.
QString colunaDoGrupo(int g) { return g == 2 || g == 3 || g == 4 ? u"O.Descrição"_s : u"O.Nome"_s; }

// Each branch gives its table the same alias O, which lets colunaDoGrupo name the column without
// knowing the table. A new grouping number has to be added here, in colunaDoGrupo if its table has
// Descrição rather than Nome, and in the cbAgrupar items.
QString juncaoDoGrupo(int g)
{
    // These are left joins, so a customer with no group, type, agent or agreement stays in the
    // result with a null Grupo.
    switch (g) {
    case 1: return u"LEFT JOIN Unidades O ON Cl.Unidade = O.Código"_s;
    case 2: return u"LEFT JOIN Grupos O ON Cl.Grupo = O.Código"_s;
    case 3: return u"LEFT JOIN TiposDeCliente O ON Cl.TipoDeCliente = O.Código"_s;
    case 4: return u"LEFT JOIN AgentesCobradores O ON Cl.AgenteCobrador = O.Código"_s;
    case 5: return u"LEFT JOIN Convênios O ON Cl.Convênio = O.Código"_s;
    // without grouping every row takes the general supplier row's name
    default: return u"LEFT JOIN Fornecedores O ON "_s + FuncoesGerais::SrvDelimitedFornecedor(u"0"_s) + u" = O.Código"_s;
    }
}

// The aliases are parameters because the same test serves the main query (L, C) and the delay
// subquery (L2, C2). Both uses share the :De and :Ate markers. Any kind other than 1 reads the due
// date, so callers test for 0, no period, before calling.
QString periodo(const TParametros &P, const QString &L, const QString &C)
{
    return u"("_s + (P.Competencia == 1 ? L + u".DataDeEmissão"_s : C + u".DataDeVencimento"_s) +
           u" BETWEEN :De AND :Ate)"_s;
}

// dd/mmm/yyyy with the month's three letters, no abbreviation dot: "05/mar/2026"
QString diaMesAno(TDateTime d)
{
    // A fixed table keeps the month names Portuguese whatever the system locale is. The date must
    // be valid, since the month less one is the index: March is month 3 and reads entry 2.
    static const char *const meses[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    const QDate q = d.date();
    return QString::number(q.day()).rightJustified(2, u'0') + u'/' + QString::fromLatin1(meses[q.month() - 1]) + u'/' +
           QString::number(q.year());
}

} // namespace cobrancas

// Adds conditions, values and criteria side by side, so each filter has to contribute its marker
// and its value together. Optional filters before the fixed conditions end in AND, the fixed block
// ends without one, and the delay and instalment filters after it begin with AND. Moving a filter
// across that block means changing its AND too.
QString Sql(const TParametros &P, RelatoriosFinanceiros::TCondicoes &c)
{
    using namespace cobrancas;
    const QString grupo = colunaDoGrupo(P.Agrupar);
    QStringList s;
    s << u"SELECT "_s + grupo +
             u" AS Grupo, L.Cliente, Cl.Nome, Cl.Telefones, Cl.CEP, Cl.Endereço, Cl.Número, Cl.Complemento, Cl.Bairro, "
             "Cl.Cidade, Cl.UF, Cl.CPF, Cl.EMail, C.Lançamento, C.Código AS Conta, H.Descrição AS Histórico, L.Memorando, "
             "L.NF, L.DataDeEmissão, C.DataDeVencimento, C.FormaDePagamento, F.Sigla AS FormaDePagamento_Sigla, "
             "C.ValorDaConta, "_s +
             FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos, C.Descontos"_s;
    // Customers are left joined, so an entry without a customer survives until some filter on a Cl
    // column is applied; comparing a null column is never true, and that drops the row.
    s << u"FROM ((((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON L.Histórico = "
         "H.Código) INNER JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código) LEFT JOIN Clientes Cl ON L.Cliente = "
         "Cl.Código)"_s;
    s << juncaoDoGrupo(P.Agrupar);
    s << u"WHERE"_s;
    // Serves the filters whose code is a positive integer. A missing choice, or a code of zero or
    // less, adds neither condition nor value nor criterion, so the three stay in step.
    const auto numero = [&](const TEscolha &e, const QString &coluna, const QString &nome, const QString &rotulo) {
        if (!e.Tem() || e.Codigo.toInt() <= 0) return;
        s << u"("_s + coluna + u" = :"_s + nome + u") AND "_s;
        c.Valor(nome, e.Codigo.toInt());
        c.Criterio(rotulo + e.Nome);
    };
    numero(P.Unidade, u"Cl.Unidade"_s, u"Unidade"_s, u"Unidade: "_s);
    if (P.Situacao.Tem()) {
        // "Inativos" is the code 0: a real choice
        s << u"(Cl.Ativo = :Situacao) AND "_s;
        c.Valor(u"Situacao"_s, P.Situacao.Codigo.toInt());
        c.Criterio(u"Situação: "_s + P.Situacao.Nome);
    }
    // The group code is bound as text, so it cannot go through numero, whose toInt would turn a
    // code with letters into 0 and skip the filter.
    if (P.Grupo.Tem()) {
        s << u"(Cl.Grupo = :Grupo) AND "_s;
        c.Valor(u"Grupo"_s, P.Grupo.Codigo.toString());
        c.Criterio(u"Grupo: "_s + P.Grupo.Nome);
    }
    numero(P.TipoDeCliente, u"Cl.TipoDeCliente"_s, u"TipoDeCliente"_s, u"Tipo de cliente: "_s);
    numero(P.AgenteCobrador, u"Cl.AgenteCobrador"_s, u"AgenteCobrador"_s, u"Agente cobrador: "_s);
    numero(P.Convenio, u"Cl.Convênio"_s, u"Convenio"_s, u"Convênio: "_s);
    if (P.Historico.Tem()) {
        s << RelatoriosFinanceiros::CondicaoDeHistorico(u"L.Histórico"_s, P.Historico.Codigo.toString(), u"Historico"_s, c) +
                 u" AND "_s;
        c.Criterio(u"Histórico: "_s + P.Historico.Nome);
    }
    // Bound outside the period test because the instalment count further down also uses :De and
    // :Ate, even when no period kind was chosen. The range covers whole days, from the start of De
    // to the end of Ate.
    c.Valor(u"De"_s, QVariant::fromValue(Funcoes::BeginOfDay(P.De)));
    c.Valor(u"Ate"_s, QVariant::fromValue(Funcoes::EndOfDay(true, P.Ate)));
    if (P.Competencia > 0) {
        s << periodo(P, u"L"_s, u"C"_s) + u" AND "_s;
        c.Criterio((P.Competencia == 1 ? u"Emissão"_s : u"Vencimento"_s) + u' ' + Funcoes::AmaciaPeriodo(0, false, P.De, P.Ate));
    }
    // One start-of-day value serves both the overdue test and the delay limits. Hoje can be
    // supplied by the caller, which makes the result repeatable for a given day; when null, the
    // current date is taken.
    const TDateTime hoje = Funcoes::BeginOfDay(P.Hoje.isNull() ? TDateTime::today() : P.Hoje);
    c.Valor(u"Hoje"_s, QVariant::fromValue(hoje));
    // The comparison is strict and :Hoje is the start of the day, so an account due today is not
    // yet overdue. These conditions always apply, whatever was chosen in the dialog.
    s << u"(C.DataDeVencimento < :Hoje) AND "_s << u"(C.DataDePagamento IS NULL) AND "_s
      << u"(C.Natureza = +1) AND (C.FormaDePagamento NOT IN (SELECT Código FROM FormasDePagamento WHERE Espécie IN (3)))"_s;
    // The delay belongs to the customer, not to the account: once the customer's oldest unpaid due
    // date falls in the range, all of that customer's rows that pass the other filters are kept,
    // including those with a shorter delay.
    if (P.DiasInicial > 0) {
        // the largest delay, today less the oldest open due date, read as that due date lying
        // between today less the range's end and today less its start: no date arithmetic
        // on the server
        QStringList sub{u"SELECT MIN(C2.DataDeVencimento)"_s, u"FROM Lançamentos L2 INNER JOIN Contas C2 ON L2.Código = C2.Lançamento"_s,
                        u"WHERE"_s, u" (L2.Cliente = L.Cliente) AND"_s};
        if (P.Competencia > 0) sub << u" "_s + periodo(P, u"L2"_s, u"C2"_s) + u" AND"_s;
        sub << u" (C2.DataDePagamento IS NULL) AND"_s << u" (C2.Natureza = +1)"_s;
        // An end below the start, including the 0 sent when the end was left out, is raised to the
        // start. With Hoje at 31 March 2026 and a range of 10 to 30 days, the oldest due date must
        // lie between 1 March (31 - 30) and 21 March (31 - 10). The larger delay gives the earlier
        // limit, so it is bound first.
        const int fim = std::max(P.DiasFinal, P.DiasInicial);
        s << u"AND (("_s + sub.join(u'\n') + u") BETWEEN :AtrasoMaisAntigo AND :AtrasoMaisRecente)"_s;
        c.Valor(u"AtrasoMaisAntigo"_s, QVariant::fromValue(hoje - fim));
        c.Valor(u"AtrasoMaisRecente"_s, QVariant::fromValue(hoje - P.DiasInicial));
        c.Criterio(u"maior atraso "_s +
                   (P.DiasInicial == fim ? QString::number(fim)
                                         : u"de "_s + QString::number(P.DiasInicial) + u" a "_s + QString::number(fim)) +
                   Funcoes::Concorda(u" dia*s"_s, QChar(), fim));
    }
    // Also a test on the customer: the count covers the customer's unpaid accounts due from De to
    // Ate, and the rows are kept or dropped together.
    if (P.ParcelasInicial > 0) {
        // The same raising of the end as for the delay: a start of 3 with an end of 0 becomes 3 to
        // 3, exactly three accounts, and the criterion then shows the single number instead of a
        // range.
        const int fim = std::max(P.ParcelasFinal, P.ParcelasInicial);
        s << u"AND ((SELECT COUNT(*)"_s << u"FROM Lançamentos L2 INNER JOIN Contas C2 ON L2.Código = C2.Lançamento"_s
          << u"WHERE"_s << u" (L2.Cliente = L.Cliente) AND"_s << u" (C2.DataDeVencimento BETWEEN :De AND :Ate) AND"_s
          << u" (C2.DataDePagamento IS NULL) AND"_s << u" (C2.Natureza = +1)"_s
          << u") BETWEEN :ParcelasInicial AND :ParcelasFinal)"_s;
        c.Valor(u"ParcelasInicial"_s, P.ParcelasInicial);
        c.Valor(u"ParcelasFinal"_s, fim);
        c.Criterio(u"em atraso "_s +
                   (P.ParcelasInicial == fim ? QString::number(fim)
                                             : u"de "_s + QString::number(P.ParcelasInicial) + u" a "_s + QString::number(fim)) +
                   Funcoes::Concorda(u" conta*s"_s, QChar(), fim));
    }
    // the customer's code after the name: two customers of one name never interleave
    s << u"ORDER BY "_s + grupo + u", Cl.Nome, L.Cliente, C.DataDeVencimento, C.Código"_s;
    return s.join(u'\n');
}

// Defines one layout for both documents. Letters fill EmAberto and Parcelas and leave the account
// columns empty, while the spreadsheet does the reverse. The field names are also the merge names
// written as {{Nome}} in a letter template, so renaming one breaks the templates that use it.
void DefineTabela(TTable *Tabela)
{
    // The table is closed and its definitions cleared first, so that a table passed in again does
    // not end up with each field twice.
    Tabela->Close();
    Tabela->FieldDefs.clear();
    const auto def = [Tabela](const char *nome, TFieldType tipo, int tamanho = 0) {
        TFieldDef d;
        d.name = QString::fromUtf8(nome), d.type = tipo, d.size = tamanho;
        Tabela->FieldDefs << d;
    };
    def("Código", TFieldType::String, 20);
    def("Nome", TFieldType::String, 60);
    def("Endereço", TFieldType::String, 50);
    def("Bairro", TFieldType::String, 20);
    def("Cidade", TFieldType::String, 20);
    def("UF", TFieldType::String, 2);
    def("CEP", TFieldType::String, 10);
    def("EMail", TFieldType::String, 40);
    def("Telefones", TFieldType::String, 40);
    def("Grupo", TFieldType::String, 60);
    def("EmAberto", TFieldType::String, 255);
    def("Parcelas", TFieldType::Memo);
    def("Lançamento", TFieldType::Integer);
    def("Conta", TFieldType::Integer);
    def("Histórico", TFieldType::String, 40);
    def("Memorando", TFieldType::String, 120);
    def("NF", TFieldType::Integer);
    def("DataDeEmissão", TFieldType::DateTime);
    def("DataDeVencimento", TFieldType::DateTime);
    def("FormaDePagamento", TFieldType::Smallint);
    def("FormaDePagamento_Sigla", TFieldType::String, 5);
    def("ValorDaConta", TFieldType::Currency);
    def("Acréscimos", TFieldType::Currency);
    def("Descontos", TFieldType::Currency);
    def("ValorPrincipal", TFieldType::Currency);
    Tabela->SetTableName(u"CartasDeCobrança"_s);
}

// Builds the phrase that the letter places after "Informamos que". The number of due dates is
// given to Concorda along with the starred wording, and the dates follow in the order received: 5
// March and 5 April 2026 end the phrase with "05/mar/2026, 05/abr/2026".
QString EmAberto(const QList<TDateTime> &Vencimentos)
{
    QStringList datas;
    for (const TDateTime &d : Vencimentos) datas << cobrancas::diaMesAno(d);
    return Funcoes::Concorda(u"encontra*m-se em aberto o*s lançamento*s que vence*m em "_s, QChar(), double(Vencimentos.size())) +
           datas.join(u", "_s);
}

// The three lists are parallel: entry i of each describes the same account, and the length of
// Contas drives the loop, so the other two must be at least as long.
QString Parcelas(const QList<qint32> &Contas, const QList<TDateTime> &Vencimentos, const QList<Currency> &Valores)
{
    QString t = u"Código  Vencimento Valor"_s;
    // The columns line up only in a fixed-width font, which is why the built-in template puts this
    // text inside a pre element. The code takes 7 characters and a space, the date 11 and a space,
    // so the 12 characters of the value start at position 21. The heading pads its first word to 8
    // for the same reason.
    for (qsizetype i = 0; i < Contas.size(); ++i)
        t += u"\r\n"_s + Funcoes::PadL(FuncoesGerais::MultID(Contas.at(i)), 7) + u' ' +
             cobrancas::diaMesAno(Vencimentos.at(i)) + u' ' +
             Funcoes::PadL(Funcoes::FormatFloat(u"#,##0.00"_s, Valores.at(i).toDouble()), 12);
    return t;
}

// Reads the query once, front to back, and appends to a table that must already be open with the
// DefineTabela layout. Each pass of the outer loop writes one record, but with Cartas it may
// consume several query rows. Existing records are not removed here; the caller supplies an
// emptied table.
void Preenche(TQuery *Devedores, TTable *Tabela, bool Cartas, const std::function<bool(int Lidas, int Total)> &Progresso)
{
    const auto q = [Devedores](const char *n) { return Devedores->FieldByName(QString::fromUtf8(n)); };
    const auto t = [Tabela](const char *n) { return Tabela->FieldByName(QString::fromUtf8(n)); };
    const int total = Devedores->RecordCount();
    Devedores->First();
    while (!Devedores->Eof()) {
        // RecNo less one is the number of rows already consumed, so the first call reports 0. A
        // callback that returns false ends the run with EAbort, which leaves through the caller's
        // guards; an empty callback means no progress and no way to cancel.
        if (Progresso && !Progresso(Devedores->RecNo() - 1, total)) throw EAbort();
        Tabela->Append();
        // The customer's code and the fields below are copied before the inner loop, because that
        // loop leaves the query on the next customer's first row, or at the end.
        const QString cliente = q("Cliente")->AsString();
        t("Código")->SetAsString(FuncoesGerais::NumeroDoCliente(cliente));
        t("Nome")->SetAsString(q("Nome")->AsString());
        const QString endereco =
            Funcoes::MyEndereco2(q("Endereço")->AsString(), q("Número")->AsInteger(), q("Complemento")->AsString());
        // Cut to the 50 characters of the Endereço field.
        t("Endereço")->SetAsString(endereco.left(50));
        // Without a street address the district, city, state and postal code stay empty too, so a
        // record never carries half an address.
        if (!endereco.trimmed().isEmpty()) {
            t("Bairro")->SetAsString(q("Bairro")->AsString());
            t("Cidade")->SetAsString(q("Cidade")->AsString());
            t("UF")->SetAsString(q("UF")->AsString());
            if (!q("CEP")->AsString().isEmpty()) t("CEP")->SetAsString(Funcoes::MyCEP(q("CEP")->Value()));
        }
        t("EMail")->SetAsString(q("EMail")->AsString());
        t("Telefones")->SetAsString(q("Telefones")->AsString());
        t("Grupo")->SetAsString(q("Grupo")->AsString());
        if (Cartas) {
            // every following row of the same customer belongs to this letter
            QList<qint32> contas;
            QList<TDateTime> vencimentos;
            QList<Currency> valores;
            // Relies on the ORDER BY in Sql. Rows of one customer are contiguous because the
            // grouping depends on the customer alone and the code is sorted before the due date.
            // In any other order a customer would get several letters.
            while (!Devedores->Eof() && q("Cliente")->AsString() == cliente) {
                contas << q("Conta")->AsInteger();
                vencimentos << q("DataDeVencimento")->AsDateTime();
                // A letter asks for the value less its discounts: 500.00 with a discount of 20.00
                // is listed as 480.00. Additions are not part of this figure.
                valores << q("ValorDaConta")->AsCurrency() - q("Descontos")->AsCurrency();
                Devedores->Next();
            }
            // Cut to the field's 255 characters. Each date after the first takes 13 with its
            // separator, so a long list can lose its last dates here, while the Parcelas memo
            // still lists every account.
            t("EmAberto")->SetAsString(EmAberto(vencimentos).left(255));
            t("Parcelas")->SetAsString(Parcelas(contas, vencimentos, valores));
        } else {
            t("Lançamento")->SetAsInteger(q("Lançamento")->AsInteger());
            t("Conta")->SetAsInteger(q("Conta")->AsInteger());
            t("Histórico")->SetAsString(q("Histórico")->AsString());
            t("Memorando")->SetAsString(q("Memorando")->AsString());
            // The null test keeps an absent invoice number null in the table instead of storing a
            // converted value; the issue date below is treated the same way.
            if (!q("NF")->IsNull()) t("NF")->SetAsInteger(q("NF")->AsInteger());
            // Drops the time of day, so the spreadsheet shows plain dates.
            const auto dia = [](TField *f) { return QVariant::fromValue(Funcoes::BeginOfDay(f->AsDateTime())); };
            if (!q("DataDeEmissão")->IsNull()) t("DataDeEmissão")->SetValue(dia(q("DataDeEmissão")));
            t("DataDeVencimento")->SetValue(dia(q("DataDeVencimento")));
            t("FormaDePagamento")->SetAsInteger(q("FormaDePagamento")->AsInteger());
            t("FormaDePagamento_Sigla")->SetAsString(q("FormaDePagamento_Sigla")->AsString());
            const Currency valor = q("ValorDaConta")->AsCurrency(), descontos = q("Descontos")->AsCurrency();
            t("ValorDaConta")->SetAsCurrency(valor);
            t("Acréscimos")->SetAsCurrency(q("Acréscimos")->AsCurrency());
            t("Descontos")->SetAsCurrency(descontos);
            // The same figure the letters use, value less discounts; the additions stay apart in
            // their own column.
            t("ValorPrincipal")->SetAsCurrency(valor - descontos);
            Devedores->Next();
        }
        Tabela->Post();
    }
}

// Writes a starting template whose names in double braces are fields of the DefineTabela layout.
// Opening with Truncate replaces whatever the path held, so the caller first checks that no file
// is there.
void CriaModelo(const QString &Arquivo)
{
    const QString html =
        u"<html><body>\n<p>{{Nome}}<br/>{{Endereço}}<br/>{{Bairro}} - {{Cidade}} - {{UF}}<br/>CEP {{CEP}}</p>\n"
        "<p>Prezado(a) cliente {{Nome}} (código {{Código}}),</p>\n"
        "<p>Informamos que {{EmAberto}}. Pedimos a gentileza de regularizar os pagamentos abaixo:</p>\n"
        "<pre>{{Parcelas}}</pre>\n<p>Caso já tenha efetuado o pagamento, por favor desconsidere este aviso.</p>\n"
        "<p>Atenciosamente,</p>\n</body></html>\n"_s;
    QFile f(Arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Funcoes::MyExcept(u"Desculpe, não foi possível gravar \""_s + Arquivo + u"\"."_s);
    Funcoes::TornaPrivado(Arquivo);
    f.write(html.toUtf8());
}

} // namespace fmDICobrancas

// ---------------------------------------------------------------------------------------------

T_fmDICobrancas::T_fmDICobrancas(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDICobrancas"_s);
    setWindowTitle(u"Cobranças"_s);
    tbListagem->AddFieldDef(u"Histórico"_s, TFieldType::String, 5);
    tbListagem->AddFieldDef(u"Situação"_s, TFieldType::String, 1);
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Grupo"_s, TFieldType::String, 10);
    tbListagem->AddFieldDef(u"TipoDeCliente"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"AgenteCobrador"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Convênio"_s, TFieldType::Smallint);
    // Connected here so that the handler is in place before the first record of choices is
    // created; it fills that record from the saved settings.
    tbListagem->OnNewRecord = [this](TDataSet *) { novoRegistro(); };
    // The queries are only prepared here and collected in listas_; FormCreate opens them. Query
    // and data source belong to the dialog and are freed with it.
    const auto lista = [this](const QString &sql) {
        auto *q = new TQuery(this);
        q->SetSQL(sql);
        auto *ds = new TDataSource(this);
        ds->SetDataSet(q);
        listas_ << q;
        return ds;
    };
    auto *f = new QFormLayout;
    const auto nova = [&](const char *nome, const char *campo, TDataSource *ds, const QString &mostra, const QString &vazio,
                          const QString &rot) {
        auto *lc = ControlesDoCaixa::NovaLista(pnCampos, dsDados, QString::fromLatin1(nome), QString::fromUtf8(campo), ds, mostra);
        lc->setPlaceholderText(vazio);
        f->addRow(FuncoesForm::Rotulo(rot, lc), lc);
        return lc;
    };
    // Each item carries its own number as data, and the rest of the code works with that number
    // rather than the position. Items can therefore be reordered without changing the meaning of
    // saved settings.
    const auto combo = [this](const char *nome, const QList<std::pair<const char *, int>> &itens) {
        auto *c = new QComboBox(pnCampos);
        c->setObjectName(QString::fromLatin1(nome));
        for (const auto &[t, v] : itens) c->addItem(QString::fromUtf8(t), v);
        return c;
    };
    lcHistorico = nova("lcHistorico", "Histórico", lista(u"SELECT Código, Descrição FROM Históricos ORDER BY Nível"_s),
                       u"Descrição"_s, u"(Todos)"_s, u"&Histórico:"_s);
    cbCompetencia = combo("cbCompetencia", {{"(Todas)", 0}, {"Emissão", 1}, {"Vencimento", 2}});
    auto *rotulo = FuncoesForm::Rotulo(u"Contas "_s, cbCompetencia);
    QFont negrito = rotulo->font();
    negrito.setBold(true);
    rotulo->setFont(negrito);
    f->addRow(rotulo, cbCompetencia);
    dpDataInicial = RelatoriosFinanceiros::Data(pnCampos, u"dpDataInicial"_s);
    dpDataFinal = RelatoriosFinanceiros::Data(pnCampos, u"dpDataFinal"_s);
    auto *datas = new QHBoxLayout;
    datas->addWidget(dpDataInicial);
    datas->addWidget(new QLabel(u"e"_s, pnCampos));
    datas->addWidget(dpDataFinal);
    f->addRow(FuncoesForm::Rotulo(u"&Entre:"_s, dpDataInicial), datas);
    // Builds a pair of limits starting at 0, where 0 in the first box means no filter.
    const auto faixa = [&](const char *n1, const char *n2, QSpinBox *&a, QSpinBox *&b, const QString &rot, int max) {
        a = new QSpinBox(pnCampos), b = new QSpinBox(pnCampos);
        a->setObjectName(QString::fromLatin1(n1)), b->setObjectName(QString::fromLatin1(n2));
        a->setRange(0, max), b->setRange(0, max);
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(u"de:"_s, pnCampos));
        h->addWidget(a);
        h->addWidget(new QLabel(u"a:"_s, pnCampos));
        h->addWidget(b);
        f->addRow(FuncoesForm::Rotulo(rot, a), h);
    };
    faixa("edDiasInicial", "edDiasFinal", edDiasInicial, edDiasFinal, u"Atraso (Dias)"_s, 32767);
    faixa("edParcelasInicial", "edParcelasFinal", edParcelasInicial, edParcelasFinal, u"Parcelas"_s, 32767);
    lcSituacao = nova("lcSituacao", "Situação",
                      lista(u"SELECT '1' AS Código, 'Ativos' AS Descrição UNION ALL SELECT '0', 'Inativos'"_s), u"Descrição"_s,
                      u"(Todas)"_s, u"&Situação:"_s);
    lcUnidade = nova("lcUnidade", "Unidade", lista(u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s), u"Nome"_s,
                     u"(Todas)"_s, u"&Unidade:"_s);
    lcGrupo = nova("lcGrupo", "Grupo", lista(u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s), u"Descrição"_s,
                   u"(Todos)"_s, u"&Grupo:"_s);
    lcTipoDeCliente = nova("lcTipoDeCliente", "TipoDeCliente",
                           lista(u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s), u"Descrição"_s,
                           u"(Todos)"_s, u"&Tipo cliente:"_s);
    lcAgenteCobrador = nova("lcAgenteCobrador", "AgenteCobrador",
                            lista(u"SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"_s), u"Descrição"_s,
                            u"(Todos)"_s, u"&Ag cobrador:"_s);
    lcConvenio = nova("lcConvenio", "Convênio", lista(u"SELECT Código, Nome FROM Convênios ORDER BY Nome"_s), u"Nome"_s,
                      u"(Todos)"_s, u"Conv&ênio:"_s);
    // The 9 matches no case in juncaoDoGrupo and so reaches its default branch, which gives every
    // row the same group name.
    cbAgrupar = combo("cbAgrupar", {{"(Não Agrupar)", 9},
                                    {"Unidade", 1},
                                    {"Grupo", 2},
                                    {"Tipo de Cliente", 3},
                                    {"Agente Cobrador", 4},
                                    {"Convênio", 5}});
    f->addRow(FuncoesForm::Rotulo(u"A&grupar:"_s, cbAgrupar), cbAgrupar);
    cbRelatorio = combo("cbRelatorio", {{"Clientes devedores", 1}, {"Cartas de cobrança", 2}, {"Planilha de cobrança", 3}});
    f->addRow(FuncoesForm::Rotulo(u"&Relatório:"_s, cbRelatorio), cbRelatorio);
    edArquivo = new QLineEdit(pnCampos);
    edArquivo->setObjectName(u"edArquivo"_s);
    // a path keeps its letters as typed
    fm::KeepTypedText(edArquivo);
    buArquivo = new QPushButton(u"..."_s, pnCampos);
    buArquivo->setObjectName(u"buArquivo"_s);
    auto *arquivo = new QHBoxLayout;
    arquivo->addWidget(edArquivo, 1);
    arquivo->addWidget(buArquivo);
    f->addRow(FuncoesForm::Rotulo(u"&Arquivo office:"_s, edArquivo), arquivo);
    // A widget accepts only one layout, so the existing one must go before the new one is
    // installed. Deleting a layout does not delete the widgets it arranged.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);
    connect(buArquivo, &QPushButton::clicked, this, [this] {
        const QString inicial = edArquivo->text().isEmpty() ? Funcoes::InfoSessao().PastaDeTrabalho : edArquivo->text();
        const QString escolhido = fmDICobrancas::EscolheModelo ? fmDICobrancas::EscolheModelo(this, inicial) : QString();
        if (!escolhido.isEmpty()) edArquivo->setText(escolhido);
    });
    // Connected after the combos are filled, since adding the first item already changes the
    // current index and would call regras while other controls were still missing.
    for (QComboBox *c : {cbCompetencia, cbRelatorio}) connect(c, &QComboBox::currentIndexChanged, this, [this] { regras(); });
    for (QSpinBox *s : {edDiasInicial, edParcelasInicial}) connect(s, &QSpinBox::valueChanged, this, [this] { regras(); });
}

// Opens the lists and then restores the last choices. The lookups are refreshed after their
// queries open, so that there are rows to show.
void T_fmDICobrancas::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *lc : {lcHistorico, lcSituacao, lcUnidade, lcGrupo, lcTipoDeCliente, lcAgenteCobrador, lcConvenio})
        lc->RefreshList();
    // A saved number that is no longer among the items falls back to the first item instead of
    // leaving the combo with no selection.
    const auto indice = [](QComboBox *c, int valor) {
        const int i = c->findData(valor);
        c->setCurrentIndex(i < 0 ? 0 : i);
    };
    indice(cbCompetencia, ReadControlConfig(cbCompetencia, 2));
    indice(cbAgrupar, ReadControlConfig(cbAgrupar, 1));
    indice(cbRelatorio, ReadControlConfig(cbRelatorio, 1));
    const TDateTime hoje = TDateTime::today();
    // Dates are saved as yyyy-MM-dd text; an absent or unreadable one gives an invalid QDate, and
    // the default is used.
    const auto data = [this](QDateEdit *d, const QDate &padrao) {
        const QDate q = QDate::fromString(ReadControlConfig(d, QString()), u"yyyy-MM-dd"_s);
        d->setDate(q.isValid() ? q : padrao);
    };
    // The default period starts on the first day of the month that contains the day 360 days ago
    // and ends 30 days ago. On 31 March 2026 that is 1 April 2025, from 5 April, to 1 March 2026.
    data(dpDataInicial, Funcoes::BeginOfMonth(hoje - 360).date());
    data(dpDataFinal, (hoje - 30).date());
    for (QSpinBox *s : {edDiasInicial, edDiasFinal, edParcelasInicial, edParcelasFinal}) s->setValue(ReadControlConfig(s, 0));
    edArquivo->setText(ReadControlConfig(edArquivo, QString()));
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() != 1);
    // Needed even though the signals are connected: restoring a value equal to the current one
    // emits nothing, and the enabled states would then never be set.
    regras();
}

// Restores the lookup choices into the new record, since these controls are bound to its fields
// rather than set directly. Absent settings leave the field null, which counts as no choice.
void T_fmDICobrancas::novoRegistro()
{
    const auto numero = [this](const char *campo, const QWidget *c) {
        const int v = ReadControlConfig(c, 0);
        if (v > 0) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsInteger(v);
    };
    const auto texto = [this](const char *campo, const QWidget *c) {
        const QString v = ReadControlConfig(c, QString());
        if (!v.isEmpty()) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsString(v);
    };
    texto("Histórico", lcHistorico);
    // Read as text because "0", Inativos, is a valid choice here; the numeric helper would discard
    // it.
    texto("Situação", lcSituacao);
    if (FuncoesGerais::NumeroDeUnidades() > 1) numero("Unidade", lcUnidade);
    texto("Grupo", lcGrupo);
    numero("TipoDeCliente", lcTipoDeCliente);
    numero("AgenteCobrador", lcAgenteCobrador);
    numero("Convênio", lcConvenio);
}

// Sets only enabled states, but those also matter to Parametros, which reads a disabled end box as
// 0 and ignores a disabled branch list.
void T_fmDICobrancas::regras()
{
    const bool periodo = cbCompetencia->currentData().toInt() > 0;
    dpDataInicial->setEnabled(periodo);
    dpDataFinal->setEnabled(periodo);
    edDiasFinal->setEnabled(edDiasInicial->value() > 0);
    edParcelasFinal->setEnabled(edParcelasInicial->value() > 0);
    const bool documento = cbRelatorio->currentData().toInt() >= 2;
    edArquivo->setEnabled(documento);
    buArquivo->setEnabled(documento);
}

// Takes a snapshot of the controls, so the whole run works from one set of values, including a
// single Hoje even if midnight passes meanwhile.
fmDICobrancas::TParametros T_fmDICobrancas::Parametros() const
{
    using RelatoriosFinanceiros::Escolha;
    fmDICobrancas::TParametros p;
    p.Historico = Escolha(lcHistorico);
    p.Competencia = cbCompetencia->currentData().toInt();
    p.De = RelatoriosFinanceiros::InicioDoDia(dpDataInicial);
    p.Ate = RelatoriosFinanceiros::InicioDoDia(dpDataFinal);
    p.DiasInicial = edDiasInicial->value();
    // A disabled box can still show an old number. Sending 0 makes Sql raise the end to the start
    // instead of using that leftover.
    p.DiasFinal = edDiasFinal->isEnabled() ? edDiasFinal->value() : 0;
    p.ParcelasInicial = edParcelasInicial->value();
    p.ParcelasFinal = edParcelasFinal->isEnabled() ? edParcelasFinal->value() : 0;
    p.Situacao = Escolha(lcSituacao);
    if (lcUnidade->isEnabled()) p.Unidade = Escolha(lcUnidade);
    p.Grupo = Escolha(lcGrupo);
    p.TipoDeCliente = Escolha(lcTipoDeCliente);
    p.AgenteCobrador = Escolha(lcAgenteCobrador);
    p.Convenio = Escolha(lcConvenio);
    p.Agrupar = cbAgrupar->currentData().toInt();
    p.Relatorio = cbRelatorio->currentData().toInt();
    p.Arquivo = edArquivo->text().trimmed();
    p.Hoje = TDateTime::today();
    return p;
}

// Runs in a fixed order: rights, confirmation, base handler, date validation, saving of the
// choices, then the query and the output. The choices are saved before the long part, so they
// remain even if the user cancels it.
void T_fmDICobrancas::buOKClick()
{
    const fmDICobrancas::TParametros p = Parametros();
    // addresses and debts of customers: the dialog's own right, not only its menu item's
    const int direitos = TDireitos::MyFormAccess(u"T_fmDICobrancas"_s);
    // Both documents ask for bit 64, whatever Preview says; the debtors report asks for 16 when
    // previewed and 32 otherwise. Rights of -1 pass every request, and other values must contain
    // the bit.
    const int pedido = p.Relatorio >= 2 ? 64 : Preview ? 16 : 32;
    if (direitos != -1 && (direitos & pedido) == 0)
        Funcoes::MyExcept_Sorry(u"você não tem permissão para emitir este relatório de cobranças. Peça a um supervisor "
                                "que conceda o direito no menu \"Cobranças\"."_s);
    // Asked before any work starts, because a missing template will be created further down at
    // this path, or at a default one when the path is empty. Declining leaves everything
    // untouched.
    if (p.Relatorio == 2 && !QFileInfo(p.Arquivo).isFile()) {
        if (!Funcoes::Confirma(u"Criar um novo documento de cobrança?"_s)) return;
    }
    T_fmDI::buOKClick();
    // The dates matter as a period only when a period kind was chosen; with "(Todas)" their boxes
    // are disabled and are not validated.
    if (p.Competencia > 0) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.De);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Ate);
    }
    WriteControlConfig(cbCompetencia, p.Competencia);
    WriteControlConfig(cbAgrupar, p.Agrupar);
    WriteControlConfig(cbRelatorio, p.Relatorio);
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(u"yyyy-MM-dd"_s));
    for (QSpinBox *s : {edDiasInicial, edDiasFinal, edParcelasInicial, edParcelasFinal}) WriteControlConfig(s, s->value(), true);
    WriteControlConfig(edArquivo, p.Arquivo, true);
    for (TDBLookupComboBox *lc : {lcHistorico, lcSituacao, lcUnidade, lcGrupo, lcTipoDeCliente, lcAgenteCobrador, lcConvenio})
        WriteControlConfig(lc, RelatoriosFinanceiros::Escolha(lc).Codigo.toString(), true);

    RelatoriosFinanceiros::TCondicoes c;
    // Must come before any use of c: this call is what fills the values and the criteria, as well
    // as returning the text.
    const QString sql = fmDICobrancas::Sql(p, c);
    if (p.Relatorio == 1) {
        if (!fmDICobrancas::ClientesDevedores)
            Funcoes::MyExcept_Sorry(u"o relatório de clientes devedores ainda não está disponível nesta versão do sistema."_s);
        fmDICobrancas::ClientesDevedores(sql, c.Valores, c.CriteriosJuntos(), Preview ? 0 : 1);
        return;
    }
    // a long run over many debtors: the progress window, closed however the run ends
    struct TFechaProgresso {
        ~TFechaProgresso() { fmProgresso::Progresso(); }
    } fechaProgresso;
    // the exchange table, emptied, then the debtors
    TTable tabela;
    fmDICobrancas::DefineTabela(&tabela);
    DataBase::TemporaryTable(&tabela, true);
    // Declared after tabela, so it is destroyed first and its pointer is still valid when it ends
    // the temporary table. The progress guard was declared earlier still and runs last. This order
    // holds on a normal return, on a cancel and on an error.
    struct TFecha {
        TTable *t;
        ~TFecha() { DataBase::TemporaryTable(t, false); }
    } fecha{&tabela};
    tabela.Open();
    {
        // The inner block destroys the query as soon as its rows are copied, before the document
        // is written from the table.
        TQuery devedores;
        devedores.SetSQL(sql);
        RelatoriosFinanceiros::AplicaValores(&devedores, c.Valores);
        DataBase::AbreDataSet(&devedores);
        const QString texto = p.Relatorio == 2 ? u"Preparando as cartas de cobrança..."_s : u"Preparando a planilha de cobrança..."_s;
        // The callback's result is what lets the progress window cancel: false makes Preenche
        // throw. The text is captured by reference, which is valid because the call finishes
        // within this block.
        fmDICobrancas::Preenche(&devedores, &tabela, p.Relatorio == 2, [this, &texto](int Lidas, int Total) {
            return fmProgresso::Progresso(this, Lidas, Total, texto);
        });
        fmProgresso::Progresso(this, 1, 1, u"Gravando o documento..."_s);
    }
    const QString pasta = DataBaseForm::ExportFolder();
    if (p.Relatorio == 3) {
        Documento = pasta + u"Planilha de cobrança.xlsx"_s;
        tabela.First();
        DataBaseForm::WriteSpreadsheet(&tabela, Documento, u"Cobranças"_s, c.CriteriosJuntos());
        // Closes the progress window before the spreadsheet is opened; the guard's call on return
        // covers the paths that do not get this far.
        fmProgresso::Progresso();
        if (DataBaseForm::OpenSpreadsheet) DataBaseForm::OpenSpreadsheet(Documento);
        return;
    }
    // A path that is empty or names no file leads to a new template. A typed name is kept and
    // created there, while an empty one becomes the default name in the export folder. The result
    // is shown and saved, so the next run finds it.
    QString modelo = p.Arquivo;
    if (!QFileInfo(modelo).isFile()) {
        if (modelo.isEmpty()) modelo = pasta + u"Modelo de carta de cobrança.html"_s;
        fmDICobrancas::CriaModelo(modelo);
        edArquivo->setText(modelo);
        WriteControlConfig(edArquivo, modelo, true);
    }
    if (modelo.endsWith(u".odt"_s, Qt::CaseInsensitive))
        Funcoes::MyExcept_Sorry(u"o modelo das cartas deve ser uma página HTML com os campos entre chaves duplas, como "
                                "{{Nome}}. Escolha um modelo .html."_s);
    // the letters merge from the rows this run wrote
    QList<QList<QPair<QString, QString>>> registros;
    // Takes every field as a name and text pair, so a template may use any column of the table,
    // not only those in the built-in one. Each record becomes one letter, in the order the
    // customers were written.
    for (tabela.First(); !tabela.Eof(); tabela.Next()) {
        QList<QPair<QString, QString>> valores;
        for (TField *f : tabela.Fields()) valores << qMakePair(f->FieldName(), f->AsString());
        registros << valores;
    }
    Documento = pasta + u"Cartas de cobrança.odt"_s;
    DocumentoDeModelo::MesclaTodos(modelo, registros, Documento);
    fmProgresso::Progresso();
    if (DocumentoDeModelo::AbreDocumento) DocumentoDeModelo::AbreDocumento(Documento);
}
