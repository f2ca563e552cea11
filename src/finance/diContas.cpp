/*
 * Turns the choices of the accounts dialog into a printed or previewed report. On OK, T_diContas
 * gathers its controls into a TParametros, and Condicoes translates that into WHERE lines, named
 * values and a criteria text. Without grouping, the lines complete the statement of the list
 * report; with grouping, SqlDoResumo wraps them in a summing query that T_diContas_RL2 prints.
 * Parameter names tie the parts together: the SQL is set first, then each parameter it contains is
 * looked up by name among the values. The table aliases in the condition lines (C, L, H) must
 * therefore exist in both statements.
 */
#include "finance/diContas.h"

#include "cash/ControlesDoCaixa.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/diContas_RL.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace diContas {

namespace {

// The position is the basis number kept in Competencia and Competencia2. The texts are printed in
// the criteria and also form the end of a column name, so rewording one changes the SQL.
const QString kBases[] = {u"(Todas)"_s,    u"Inclusão"_s,    u"Edição"_s,   u"Emissão"_s,
                          u"Vencimento"_s, u"Recebimento"_s, u"Pagamento"_s};

// Valid for 1 to 6 only. Bases up to 3 are dates of the entry (L), the later ones dates of the
// account (C): 1 gives L.DataDaInclusão, 3 gives L.DataDeEmissão and 4 gives C.DataDeVencimento.
QString colunaDaBase(int b)
{
    return (b <= 3 ? u"L"_s : u"C"_s) + u".DataD"_s + (b == 1 ? u"a"_s : u"e"_s) + kBases[b];
}

QString periodoDoRelatorio(TDateTime de, TDateTime ate) { return Funcoes::AmaciaPeriodo(1, true, de, ate); }

} // namespace

// Every optional line ends in AND and the fixed last one does not, so the lines can follow WHERE
// as they are and are never empty. Parametros and Valores are parallel lists. A zero or empty
// choice adds neither a condition nor a criterion.
fmDLEdicaoDeContas_LC::TCondicoes Condicoes(const TParametros &P, QString &Criterios)
{
    fmDLEdicaoDeContas_LC::TCondicoes r;
    QStringList criterios;
    // Adds name and value together; the lookup by position in buOKClick depends on the two lists
    // staying in step.
    const auto valor = [&r](const QString &nome, const QVariant &v) {
        r.Parametros << nome;
        r.Valores << v;
    };
    // A basis outside 1 to 6 means no date filter, which also keeps kBases from being read past
    // its end.
    if (P.Competencia > 0 && P.Competencia <= 6) {
        r.Linhas << u"("_s + colunaDaBase(P.Competencia) + u" BETWEEN :De AND :Ate) AND"_s;
        valor(u"De"_s, QVariant::fromValue(P.De));
        valor(u"Ate"_s, QVariant::fromValue(P.Ate));
        criterios << kBases[P.Competencia] + u' ' + periodoDoRelatorio(P.De, P.Ate);
        // a second basis only narrows a first one
        if (P.Competencia2 > 0 && P.Competencia2 <= 6) {
            // The second period needs parameter names of its own, since values are found by name
            // and a repeated De would get the first period's date.
            r.Linhas << u"("_s + colunaDaBase(P.Competencia2) + u" BETWEEN :De2 AND :Ate2) AND"_s;
            valor(u"De2"_s, QVariant::fromValue(P.De2));
            valor(u"Ate2"_s, QVariant::fromValue(P.Ate2));
            criterios << kBases[P.Competencia2] + u' ' + periodoDoRelatorio(P.De2, P.Ate2);
        }
    }
    if (P.Unidade > 0) {
        r.Linhas << u"(L.Unidade = :Unidade) AND"_s;
        valor(u"Unidade"_s, int(P.Unidade));
        // The record is read only for the name in the criteria text; the condition itself needs
        // just the code. The other look-ups below work the same way, except for the history, whose
        // kind also decides the condition.
        FuncoesInfo::TInfoUnidade u;
        FuncoesInfo::GetInfoUnidade(P.Unidade, u);
        criterios << u"Unidade: "_s + u.Nome;
    }
    if (!P.Historico.isEmpty()) {
        FuncoesInfo::TInfoHistorico h;
        FuncoesInfo::GetInfoHistorico(P.Historico, h);
        // An empty level is treated like an analytic history, because the group pattern would
        // otherwise be a lone asterisk. For a group with level 1.2 the pattern starts from 1.2*
        // and the code itself is not bound.
        if (h.Analitico || h.Nivel.isEmpty()) {
            r.Linhas << u"(L.Histórico = :Historico) AND"_s;
            valor(u"Historico"_s, P.Historico);
        } else {
            // a group: every history below its level
            r.Linhas << u"(L.Histórico IN (SELECT Código FROM Históricos WHERE "_s +
                            DataBase::SrvLikeParam(u"Nível"_s, u"NivelDoHistorico"_s) + u")) AND"_s;
            valor(u"NivelDoHistorico"_s, DataBase::SrvLikeText(h.Nivel + u'*'));
        }
        criterios << u"Histórico: "_s + h.Descricao;
    }
    if (P.CentroDeResultado > 0) {
        r.Linhas << u"(L.CentroDeResultado = :CentroDeResultado) AND"_s;
        valor(u"CentroDeResultado"_s, int(P.CentroDeResultado));
        FuncoesInfo::TInfoCentroDeResultado c;
        FuncoesInfo::GetInfoCentroDeResultado(P.CentroDeResultado, c);
        criterios << u"Centro de Resultado: "_s + c.Descricao;
    }
    if (P.Cliente > 0) {
        r.Linhas << u"(L.Cliente = :Cliente) AND"_s;
        valor(u"Cliente"_s, P.Cliente);
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoCliente(QString::number(P.Cliente), f);
        criterios << u"Cliente: "_s + f.Nome;
    }
    if (P.Fornecedor > 0) {
        r.Linhas << u"(L.Fornecedor = :Fornecedor) AND"_s;
        valor(u"Fornecedor"_s, P.Fornecedor);
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoFornecedor(P.Fornecedor, f);
        criterios << u"Fornecedor: "_s + f.Nome;
    }
    // The two boxes filter only when they differ. Both ticked or both clear gives no condition, so
    // clearing both selects the same accounts as ticking both.
    if (P.Receitas != P.Despesas) {
        r.Linhas << (P.Despesas ? u"(C.Natureza = -1) AND"_s : u"(C.Natureza = +1) AND"_s);
        criterios << (P.Despesas ? u"Despesas"_s : u"Receitas"_s);
    }
    // Same rule as for the nature: only one ticked box filters. An account counts as settled once
    // it has a payment date.
    if (P.EmAberto != P.Efetivadas) {
        r.Linhas << (P.Efetivadas ? u"(C.DataDePagamento IS NOT NULL) AND"_s : u"(C.DataDePagamento IS NULL) AND"_s);
        criterios << (P.Efetivadas ? u"Efetivadas"_s : u"Em aberto"_s);
    }
    if (P.FormaDePagamento > 0) {
        r.Linhas << u"(C.FormaDePagamento = :FormaDePagamento) AND"_s;
        valor(u"FormaDePagamento"_s, int(P.FormaDePagamento));
        FuncoesInfo::TInfoFormaDePagamento f;
        FuncoesInfo::GetInfoFormaDePagamento(P.FormaDePagamento, f);
        criterios << u"Forma de Pagamento: "_s + f.Descricao;
    }
    if (P.ContaCorrente > 0) {
        r.Linhas << u"(C.ContaCorrente = :ContaCorrente) AND"_s;
        valor(u"ContaCorrente"_s, int(P.ContaCorrente));
        FuncoesInfo::TInfoContaCorrente c;
        FuncoesInfo::GetInfoContaCorrente(P.ContaCorrente, c);
        criterios << u"Conta Corrente: "_s + c.Descricao;
    }
    // A history without a type is read as 0 and so stays in. Compared directly, NULL <> 210 is not
    // true in SQL and those accounts would drop out.
    if (!P.Transferencias) {
        r.Linhas << u"("_s + DataBase::SrvIsNull(u"H.Tipo"_s, u"0"_s) + u" <> 210) AND"_s;
        criterios << u"Sem transferências"_s;
    }
    // Must stay last and without AND, since it closes the clause. It also guarantees that no row
    // has nature 0, which the nature count of the summary report relies on.
    r.Linhas << u"(C.Natureza <> 0)"_s;
    Criterios = criterios.join(u"; "_s);
    return r;
}

// Builds one row per group, with two summed columns named Coluna1 and Coluna2 in both layouts, so
// that the report can read them without knowing which layout was chosen. Condicoes must hold at
// least one line, and its last line must not end in AND.
QString SqlDoResumo(const TParametros &P, const QStringList &Condicoes)
{
    const int g = P.Agrupar;
    const bool porNatureza = P.AgruparColunas == 2;
    // The numbers are those of cbAgrupar; whatever is not 1 to 5 falls through to the current
    // account. For 4 the client's code is taken, or the supplier's when there is no client.
    const QString chave = g == 1 ? u"L.Unidade"_s
                          : g == 2 ? u"L.Histórico"_s
                          : g == 3 ? u"L.CentroDeResultado"_s
                          : g == 4 ? DataBase::SrvIsNull(u"L.Cliente"_s, u"L.Fornecedor"_s)
                          : g == 5 ? u"C.FormaDePagamento"_s
                                   : u"C.ContaCorrente"_s;
    // Texts that may be missing after a LEFT JOIN get a fallback, so that accounts without a
    // result centre or current account still form a group with a readable name.
    const QString descricao = g == 1 ? u"U.Nome"_s
                              : g == 2 ? u"H.Descrição"_s
                              : g == 3 ? DataBase::SrvIsNull(u"Cr.Descrição"_s, u"'(Não Informado)'"_s)
                              : g == 4 ? DataBase::SrvIsNull(u"Cl.Nome"_s, u"Fr.Nome"_s)
                              : g == 5 ? u"F.Descrição"_s
                                       : DataBase::SrvIsNull(u"O.Descrição"_s, u"'(A Definir)'"_s);
    const QString valor = FuncoesFinanceiras::ContasQueryValor(u"L"_s, u"C"_s);
    // In the layout by nature both natures share a row, so a constant 1 takes the place of the
    // real nature and the report sees a single group.
    QStringList s{u"SELECT"_s, porNatureza ? u"1 AS Natureza,"_s : u"C.Natureza,"_s, chave + u" AS Grupo,"_s,
                  descricao + u" AS Grupos_Descrição,"_s};
    if (porNatureza) {
        // Multiplying by the nature gives debits a minus sign. If the value expression yields 100
        // for a credit and 40 for a debit of one group, Coluna1 is 100, Coluna2 is -40 and their
        // sum, 60, is the balance.
        s << u"SUM("_s + DataBase::SrvIIf(u"C.Natureza = +1"_s, valor, u"0.00"_s) + u" * C.Natureza) AS Coluna1,"_s
          << u"SUM("_s + DataBase::SrvIIf(u"C.Natureza = -1"_s, valor, u"0.00"_s) + u" * C.Natureza) AS Coluna2"_s;
    } else {
        // An account adds to one column only: the open ones bring their value to Coluna1, the paid
        // ones bring ValorPago to Coluna2. Both carry the sign of the nature.
        s << u"SUM("_s + DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, valor, u"0.00"_s) + u" * C.Natureza) AS Coluna1,"_s
          << u"SUM("_s + DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, u"0.00"_s, u"C.ValorPago"_s) +
                 u" * C.Natureza) AS Coluna2"_s;
    }
    // Only the table that the chosen description needs is joined here; histories and clients are
    // joined anyway. INNER leaves out accounts without a matching row, LEFT keeps them. When
    // nothing more is needed, a join on 0 = 1 fills the bracket: it matches no row and adds none.
    const QString juncao = g == 1 ? u" INNER JOIN Unidades U ON L.Unidade = U.Código"_s
                           : g == 3 ? u" LEFT JOIN CentrosDeResultado Cr ON L.CentroDeResultado = Cr.Código"_s
                           : g == 4 ? u" LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código"_s
                           : g == 5 ? u" INNER JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código"_s
                           : g == 6 ? u" LEFT JOIN ContasCorrentes O ON C.ContaCorrente = O.Código"_s
                                    : u" LEFT JOIN Unidades U2 ON 0 = 1"_s;
    s << u"FROM"_s
      << u"(((((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) JOIN Históricos H ON L.Histórico = "
         "H.Código)"_s + juncao +
             u") LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN Conexões Ci ON C.Conexão = Ci.Código) "
             "LEFT JOIN Conexões Cb ON C.ConexãoDoPagamento = Cb.Código"_s;
    s << u"WHERE"_s << Condicoes;
    // Every selected column that is not a sum has to be grouped. The constant nature needs no
    // grouping, so it is left out in that layout.
    s << u"GROUP BY"_s << (porNatureza ? QString() : u"C.Natureza,"_s) + chave + u", "_s + descricao;
    // Descending nature puts credits (+1) before debits (-1) and keeps each nature together; the
    // report starts a new group whenever the nature changes from one row to the next.
    s << u"ORDER BY"_s << (porNatureza ? QString() : u"C.Natureza DESC,"_s) + descricao;
    return s.join(u'\n');
}

} // namespace diContas

// ---------------------------------------------------------------------------------------------

T_diContas_RL2::T_diContas_RL2(int Colunas, bool PorFavorecido, QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"_diContas_RL2"_s);
    qrRelatorio->ReportTitle = u"Contas Resumidas"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;
    const bool porNatureza = Colunas == 2;
    const QStringList titulos = porNatureza ? QStringList{u"Créditos"_s, u"Débitos"_s, u"Saldo"_s}
                                            : QStringList{u"Em aberto"_s, u"Efetivado"_s, u"Total"_s};
    qrbnCabecalho->Height = 5;
    auto *grupo = qrbnCabecalho->Add<TQRLabel>(u"qrlbGrupo"_s);
    grupo->Caption = u"Grupo"_s;
    grupo->Width = 100;
    for (int i = 0; i < 3; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = titulos[i];
        // The columns start at 105, 133 and 161, with a gap of 2 between them. The detail, footer
        // and summary bands repeat these figures, so a change here must be made there too.
        l->Left = 105 + 28 * i, l->Width = 26, l->Alignment = Qt::AlignRight;
    }
    // The statement is set only after this constructor has run, so fields are looked up while
    // printing and not kept as pointers here.
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    auto *descricao = qrbnDetalhe->Add<TQRExpr>(u"qrexDescricao"_s);
    descricao->Width = 100;
    descricao->Expression = [campo, PorFavorecido] {
        QString t = campo(u"Grupos_Descrição"_s)->AsString();
        if (PorFavorecido) {
            const QString codigo = campo(u"Grupo"_s)->AsString();
            t = (campo(u"Natureza"_s)->AsInteger() > 0 ? FuncoesGerais::NumeroDoCliente(codigo)
                                                          : FuncoesGerais::NumeroDoFornecedor(codigo)) +
                u' ' + t;
        }
        return t;
    };
    // The sections are for positive, negative and zero. The first two are alike, so -40 prints
    // without its sign, and zero prints as a dash. The third column by nature is a balance and
    // gets a mask that shows the minus.
    const QString mascara = u",0.00;,0.00;-"_s;
    for (int i = 0; i < 3; ++i) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(u"qrexColuna"_s + QString::number(i + 1));
        e->Left = 105 + 28 * i, e->Width = 26, e->Alignment = Qt::AlignRight;
        e->Mask = i == 2 && porNatureza ? u",0.00;-,0.00;-"_s : mascara;
        // The third column is not in the query; it is added up from the other two for each row.
        e->Expression = [campo, i] {
            const Currency c1 = campo(u"Coluna1"_s)->AsCurrency(), c2 = campo(u"Coluna2"_s)->AsCurrency();
            return (i == 0 ? c1 : i == 1 ? c2 : c1 + c2).toDouble();
        };
    }
    // the nature group with its sums
    struct TSomas {
        Currency c1, c2;
    };
    // The callbacks run long after the constructor has returned, so their running values live in
    // shared objects. Each lambda copies the pointer and all work on the same sums; captured
    // references to locals would dangle.
    auto somas = std::make_shared<TSomas>();
    auto saldo = std::make_shared<Currency>();
    auto naturezas = std::make_shared<int>(0);
    // Zero is a nature that no row carries, so the first row always counts as a change.
    auto ultima = std::make_shared<int>(0);
    qrgrGrupo->Expression = [campo] { return campo(u"Natureza"_s)->AsInteger(); };
    const auto titulo = [campo, porNatureza] {
        if (porNatureza) return u"Grupos"_s;
        return (FuncoesGerais::DescricaoDaNatureza(campo(u"Natureza"_s)->AsInteger(), 0, false) + u's').toUpper();
    };
    auto *exNatureza = qrgrGrupo->Add<TQRExpr>(u"qrexNatureza"_s);
    exNatureza->Width = 100;
    exNatureza->Expression = titulo;
    // Clears the group's sums as its header prints, before its first row is added. The overall
    // balance is kept apart and runs on across the groups.
    qrgrGrupo->BeforePrint = [somas](TQRBand *, bool &) { *somas = TSomas(); };
    // Keeps the handler already set on the band and calls it first; simply assigning a new one
    // would lose its work.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [=](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // A row that was not printed must not enter the totals, or they would differ from what can
        // be seen on the page.
        if (!impresso) return;
        somas->c1 += campo(u"Coluna1"_s)->AsCurrency();
        somas->c2 += campo(u"Coluna2"_s)->AsCurrency();
        *saldo += campo(u"Coluna1"_s)->AsCurrency() + campo(u"Coluna2"_s)->AsCurrency();
        const int n = campo(u"Natureza"_s)->AsInteger();
        // Counts the changes of nature: rows with +1, +1, -1 give 2. This works because the query
        // sorts by nature.
        if (n != *ultima) ++*naturezas, *ultima = n;
    };
    auto *exTotal = qrbnGrupoRodape->Add<TQRExpr>(u"qrexTotal"_s);
    exTotal->Width = 100;
    exTotal->Expression = [titulo, porNatureza] {
        return porNatureza ? u"Total Geral:"_s : u"Total de "_s + titulo() + u':';
    };
    for (int i = 0; i < 3; ++i) {
        auto *e = qrbnGrupoRodape->Add<TQRExpr>(u"qrexTotalColuna"_s + QString::number(i + 1));
        e->Left = 105 + 28 * i, e->Width = 26, e->Alignment = Qt::AlignRight;
        e->Mask = mascara;
        // Reads the sums when the footer prints, after the rows of the group have been added.
        e->Expression = [somas, i] { return (i == 0 ? somas->c1 : i == 1 ? somas->c2 : somas->c1 + somas->c2).toDouble(); };
    }
    qrbnSumario->Height = 6;
    auto *lbSaldo = qrbnSumario->Add<TQRLabel>(u"qrlbSaldo"_s);
    lbSaldo->Caption = u"Saldo:"_s;
    lbSaldo->Top = 1, lbSaldo->Width = 100;
    auto *exSaldo = qrbnSumario->Add<TQRExpr>(u"qrexSaldo"_s);
    // Starts at 161, under the third column.
    exSaldo->Top = 1, exSaldo->Left = 105 + 56, exSaldo->Width = 26, exSaldo->Alignment = Qt::AlignRight;
    exSaldo->Mask = u",0.00;(,0.00);-"_s;
    exSaldo->Expression = [saldo] { return saldo->toDouble(); };
    // The balance line appears only when credits and debits were both printed; with a single
    // nature the group total already says the same. With credits of 500 and debits of -300 it
    // shows 200 in black. The colour is chosen here because the balance is complete only at this
    // point.
    qrbnSumario->BeforePrint = [=](TQRBand *, bool &imprime) {
        imprime = !porNatureza && *naturezas > 1;
        exSaldo->FontColor = *saldo < Currency() ? QColor(Qt::red) : QColor(Qt::black);
    };
}

// ---------------------------------------------------------------------------------------------

namespace {

// Each item carries a number as its data, taken from valores or, where that list is shorter, its
// own position. Code that needs the meaning of a choice reads the data, since in cbOrdenar
// position and number differ by one.
QComboBox *combo(QWidget *pai, const char *nome, const QStringList &itens, const QList<int> &valores)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    for (int i = 0; i < itens.size(); ++i) c->addItem(itens[i], valores.value(i, i));
    return c;
}

QDateTimeEdit *dataEHora(QWidget *pai, const char *nome)
{
    auto *d = new QDateTimeEdit(pai);
    d->setObjectName(QString::fromLatin1(nome));
    d->setDisplayFormat(u"dd/MM/yyyy HH:mm:ss"_s);
    d->setCalendarPopup(true);
    return d;
}

} // namespace

// Builds the controls without loading anything. The look-up boxes and the two edits are bound to a
// record of tbListagem, so the field names defined here must match those given to the controls and
// those read in Parametros.
T_diContas::T_diContas(QWidget *parent) : T_di(parent)
{
    setObjectName(u"diContas"_s);
    setWindowTitle(u"Contas"_s);
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Histórico"_s, TFieldType::String, 10);
    tbListagem->AddFieldDef(u"CentroDeResultado"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"FormaDePagamento"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"ContaCorrente"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Cliente"_s, TFieldType::Integer);
    tbListagem->AddFieldDef(u"Fornecedor"_s, TFieldType::Integer);

    // Only prepares a query and remembers it in listas_; FormCreate opens them all later. The
    // dialog is the parent of both objects and so deletes them.
    const auto lista = [this](const QString &sql) {
        auto *q = new TQuery(this);
        q->SetSQL(sql);
        auto *ds = new TDataSource(this);
        ds->SetDataSet(q);
        listas_ << q;
        return ds;
    };
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    // Must keep the order of kBases: the number of the chosen item is used as an index into it.
    const QStringList bases{u"(Todas)"_s, u"Inclusão"_s, u"Edição"_s, u"Emissão"_s, u"Vencimento"_s, u"Recebimento"_s, u"Pagamento"_s};
    cbCompetencia = combo(pagina, "cbCompetencia", bases, {0, 1, 2, 3, 4, 5, 6});
    QStringList bases2 = bases;
    bases2[0] = u"(Outro filtro)"_s;
    cbCompetencia2 = combo(pagina, "cbCompetencia2", bases2, {0, 1, 2, 3, 4, 5, 6});
    dtDe = dataEHora(pagina, "dtDe");
    dtAte = dataEHora(pagina, "dtAte");
    dtDe2 = dataEHora(pagina, "dtDe2");
    dtAte2 = dataEHora(pagina, "dtAte2");
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(new QLabel(u"até:"_s));
        h->addWidget(b);
        return h;
    };
    f->addRow(u"&Data:"_s, cbCompetencia);
    f->addRow(u"de:"_s, par(dtDe, dtAte));
    f->addRow(u"e &data:"_s, cbCompetencia2);
    f->addRow(u"de:"_s, par(dtDe2, dtAte2));
    // Creates a look-up box bound to a field of the record and adds its row. Field names are read
    // as UTF-8 because of accents, as in Histórico; object names are plain Latin.
    const auto nova = [&](const char *nome, const char *campo, TDataSource *ds, const QString &vazio, const QString &rotulo) {
        auto *lc = ControlesDoCaixa::NovaLista(pagina, dsDados, QString::fromLatin1(nome), QString::fromUtf8(campo), ds);
        lc->setPlaceholderText(vazio);
        f->addRow(rotulo, lc);
        return lc;
    };
    // Nome is renamed so that this list offers the same pair of columns, Código and Descrição, as
    // the others.
    lcUnidade = nova("lcUnidade", "Unidade", lista(u"SELECT Código, Nome AS Descrição FROM Unidades ORDER BY Nome"_s),
                     u"(Todas)"_s, u"&Unidade:"_s);
    lcHistorico = nova("lcHistorico", "Histórico", lista(u"SELECT Código, Descrição FROM Históricos ORDER BY Nível"_s),
                       u"(Todos)"_s, u"&Histórico:"_s);
    lcCentroDeResultado = nova("lcCentroDeResultado", "CentroDeResultado",
                               lista(u"SELECT Código, Descrição FROM CentrosDeResultado ORDER BY Descrição"_s),
                               u"(Todos)"_s, u"Centro de &Resultado:"_s);
    lcFormaDePagamento = nova("lcFormaDePagamento", "FormaDePagamento",
                              lista(u"SELECT Código, Descrição FROM FormasDePagamento ORDER BY Descrição"_s), u"(Todas)"_s,
                              u"&Forma de pagamento:"_s);
    lcContaCorrente = nova("lcContaCorrente", "ContaCorrente",
                           lista(u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s), u"(Todas)"_s,
                           u"C&onta corrente:"_s);
    edCliente = new TDBEdit(pagina);
    edCliente->setObjectName(u"edCliente"_s);
    edCliente->SetDataSource(dsDados);
    edCliente->SetDataField(u"Cliente"_s);
    f->addRow(u"C&liente:"_s, edCliente);
    edFornecedor = new TDBEdit(pagina);
    edFornecedor->setObjectName(u"edFornecedor"_s);
    edFornecedor->SetDataSource(dsDados);
    edFornecedor->SetDataField(u"Fornecedor"_s);
    f->addRow(u"Fo&rnecedor:"_s, edFornecedor);
    auto *gbNatureza = new QGroupBox(u"Natureza"_s, pagina);
    auto *ln = new QHBoxLayout(gbNatureza);
    chReceitas = new QCheckBox(u"&Receitas"_s, gbNatureza);
    chReceitas->setObjectName(u"chReceitas"_s);
    chDespesas = new QCheckBox(u"&Despesas"_s, gbNatureza);
    chDespesas->setObjectName(u"chDespesas"_s);
    chTransferencias = new QCheckBox(u"&Transferências"_s, gbNatureza);
    chTransferencias->setObjectName(u"chTransferencias"_s);
    for (QCheckBox *c : {chReceitas, chDespesas, chTransferencias}) ln->addWidget(c);
    auto *gbPosicao = new QGroupBox(u"Posição"_s, pagina);
    auto *lp = new QHBoxLayout(gbPosicao);
    chEmAberto = new QCheckBox(u"Em &aberto"_s, gbPosicao);
    chEmAberto->setObjectName(u"chEmAberto"_s);
    chEfetivadas = new QCheckBox(u"&Efetivadas"_s, gbPosicao);
    chEfetivadas->setObjectName(u"chEfetivadas"_s);
    lp->addWidget(chEmAberto);
    lp->addWidget(chEfetivadas);
    f->addRow(gbNatureza);
    f->addRow(gbPosicao);
    // These numbers choose the key in SqlDoResumo; 0 leads to the ungrouped list report instead.
    cbAgrupar = combo(pagina, "cbAgrupar",
                      {u"(Não Agrupar)"_s, u"Unidade"_s, u"Histórico"_s, u"Centro de Resultado"_s, u"Favorecido"_s,
                       u"Forma de Pagamento"_s, u"Conta Corrente"_s},
                      {0, 1, 2, 3, 4, 5, 6});
    cbAgruparColunas = combo(pagina, "cbAgruparColunas", {u"(Padrão)"_s, u"Posição"_s, u"Natureza"_s}, {0, 1, 2});
    cbOrdenar = combo(pagina, "cbOrdenar",
                      {u"Data de vencimento/pagamento"_s, u"Unidade"_s, u"Histórico"_s, u"Centro de Resultado"_s,
                       u"Favorecido"_s, u"FormaDePagamento"_s},
                      {1, 2, 3, 4, 5, 6});
    f->addRow(u"&Agrupar por:"_s, cbAgrupar);
    f->addRow(u"&Colunas:"_s, cbAgruparColunas);
    f->addRow(u"&Ordenar por:"_s, cbOrdenar);
    // A widget can have only one layout. A vertical one is reused; another kind is deleted first,
    // as the new one could not be installed beside it.
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    // These four choices enable or disable other controls. The order box is left out because
    // nothing depends on it.
    for (QComboBox *c : {cbCompetencia, cbCompetencia2, cbAgrupar, cbAgruparColunas})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

// The look-up queries must be open before the boxes refresh their lists. The remembered choices
// are then restored, while the periods always start as the current month.
void T_diContas::FormCreate()
{
    T_di::FormCreate();
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *l : {lcUnidade, lcHistorico, lcCentroDeResultado, lcFormaDePagamento, lcContaCorrente})
        l->RefreshList();
    // All boxes are ticked by default, which by the rules in Condicoes means no restriction.
    for (QCheckBox *c : {chReceitas, chDespesas, chTransferencias, chEmAberto, chEfetivadas})
        c->setChecked(ReadControlConfig(c, true));
    const TDateTime hoje = TDateTime::now();
    cbCompetencia->setCurrentIndex(ReadControlConfig(cbCompetencia, 3));
    cbCompetencia2->setCurrentIndex(ReadControlConfig(cbCompetencia2, 0));
    dtDe->setDateTime(Funcoes::BeginOfMonth(hoje).toQDateTime());
    // Runs to the last second of the month, because BETWEEN includes its limits and an end at
    // 00:00 would miss accounts dated later that day.
    dtAte->setDateTime(QDateTime(Funcoes::EndOfMonth(hoje).date(), QTime(23, 59, 59, 997)));
    dtDe2->setDateTime(dtDe->dateTime());
    dtAte2->setDateTime(dtAte->dateTime());
    cbAgrupar->setCurrentIndex(ReadControlConfig(cbAgrupar, 0));
    cbAgruparColunas->setCurrentIndex(ReadControlConfig(cbAgruparColunas, 0));
    // The saved value is the item's number, which starts at 1, so 4 selects position 3. The lower
    // limit keeps a stored 0 from clearing the selection.
    cbOrdenar->setCurrentIndex(std::max(0, ReadControlConfig(cbOrdenar, 1) - 1));
    // Needed even after the assignments above: setting an index that is already current sends no
    // signal.
    regras();
}

// Keeps the controls consistent: a second basis needs a first one, sorting applies only to the
// list and the column layout only to the summary.
void T_diContas::regras()
{
    const bool primeira = cbCompetencia->currentIndex() > 0;
    dtDe->setEnabled(primeira);
    dtAte->setEnabled(primeira);
    cbCompetencia2->setEnabled(primeira);
    const bool segunda = primeira && cbCompetencia2->currentIndex() > 0;
    dtDe2->setEnabled(segunda);
    dtAte2->setEnabled(segunda);
    const bool agrupar = cbAgrupar->currentIndex() > 0;
    cbOrdenar->setEnabled(!agrupar);
    cbAgruparColunas->setEnabled(agrupar);
    // A summary needs a real column layout, so the default entry moves on to Posição. This
    // triggers the method again, and that call stops here because the index is no longer 0.
    if (agrupar && cbAgruparColunas->currentIndex() == 0) cbAgruparColunas->setCurrentIndex(1);
}

// Takes a copy of the choices, so that the conditions, the statement and the report all work from
// the same values. The second basis is copied even while its box is disabled; Condicoes ignores it
// without a first one.
diContas::TParametros T_diContas::Parametros() const
{
    diContas::TParametros p;
    p.Competencia = cbCompetencia->currentData().toInt();
    p.De = TDateTime::fromQDateTime(dtDe->dateTime());
    p.Ate = TDateTime::fromQDateTime(dtAte->dateTime());
    p.Competencia2 = cbCompetencia2->currentData().toInt();
    p.De2 = TDateTime::fromQDateTime(dtDe2->dateTime());
    p.Ate2 = TDateTime::fromQDateTime(dtAte2->dateTime());
    // While the table is closed these members keep the initial values of TParametros.
    if (tbListagem->Active()) {
        const auto campo = [this](const char *n) { return tbListagem->FieldByName(QString::fromUtf8(n)); };
        p.Unidade = qint16(campo("Unidade")->AsInteger());
        p.Historico = campo("Histórico")->AsString();
        p.CentroDeResultado = qint16(campo("CentroDeResultado")->AsInteger());
        p.FormaDePagamento = qint16(campo("FormaDePagamento")->AsInteger());
        p.ContaCorrente = qint16(campo("ContaCorrente")->AsInteger());
        p.Cliente = campo("Cliente")->AsInteger();
        p.Fornecedor = campo("Fornecedor")->AsInteger();
    }
    p.Receitas = chReceitas->isChecked();
    p.Despesas = chDespesas->isChecked();
    p.Transferencias = chTransferencias->isChecked();
    p.EmAberto = chEmAberto->isChecked();
    p.Efetivadas = chEfetivadas->isChecked();
    p.Agrupar = cbAgrupar->currentData().toInt();
    // Raises the default 0 to 1, the layout by position, so the summary receives only 1 or 2.
    p.AgruparColunas = std::max(1, cbAgruparColunas->currentData().toInt());
    return p;
}

// Reads and checks the choices, stores them for the next time and then runs one of the two
// reports. Both branches set the SQL first, since the loop over the parameters goes through what
// the statement contains.
void T_diContas::buOKClick()
{
    T_di::buOKClick();
    const diContas::TParametros p = Parametros();
    // Without a first basis an empty date goes in instead of the start of the period. No result is
    // tested here, so only an exception keeps the code below from running.
    FuncoesBusca::ValidateDataRelatorio(cbCompetencia, p.Competencia > 0 ? p.De : TDateTime());
    for (QCheckBox *c : {chReceitas, chDespesas, chTransferencias, chEmAberto, chEfetivadas}) WriteControlConfig(c, c->isChecked());
    WriteControlConfig(cbCompetencia, cbCompetencia->currentIndex());
    WriteControlConfig(cbCompetencia2, cbCompetencia2->currentIndex());
    WriteControlConfig(cbAgrupar, cbAgrupar->currentIndex());
    WriteControlConfig(cbAgruparColunas, cbAgruparColunas->currentIndex());
    // Stores the item's number and not its position, unlike the other combo boxes; FormCreate
    // subtracts 1 when it reads it back.
    WriteControlConfig(cbOrdenar, cbOrdenar->currentData().toInt());
    QString criterios;
    const auto c = diContas::Condicoes(p, criterios);
    // "&Visualizar" previews, "Im&primir" prints
    const int tag = Preview ? 0 : 1;
    if (p.Agrupar == 0) {
        T_diContas_RL r;
        r.Ordenar = cbOrdenar->currentData().toInt();
        r.SetDeOnde(T_diContas_RL::DeOnde() + u"\nWHERE\n"_s + c.Linhas.join(u'\n'), {});
        for (int i = 0; i < r.qeRelatorio->Parameters().Count(); ++i) {
            TParameter &par = r.qeRelatorio->Parameters().Items(i);
            // Looks the value up by name, so the order of parameters in the statement does not
            // matter. A name that Condicoes did not supply gives position -1, and with it an
            // invalid variant.
            par.Value = c.Valores.value(int(c.Parametros.indexOf(par.Name)));
        }
        r.SetCriterios(criterios);
        diContas::Mostra(r, tag);
    } else {
        // Grouping 4 is by Favorecido, the one case where the report puts a client's or supplier's
        // number before the description.
        T_diContas_RL2 r(p.AgruparColunas, p.Agrupar == 4);
        r.qeRelatorio->SetSQL(diContas::SqlDoResumo(p, c.Linhas));
        for (int i = 0; i < r.qeRelatorio->Parameters().Count(); ++i) {
            TParameter &par = r.qeRelatorio->Parameters().Items(i);
            par.Value = c.Valores.value(int(c.Parametros.indexOf(par.Name)));
        }
        r.qrlbDescricao->Caption = u"Agrupado por: "_s + cbAgrupar->currentText() + (criterios.isEmpty() ? QString() : u"; "_s + criterios);
        diContas::Mostra(r, tag);
    }
}
