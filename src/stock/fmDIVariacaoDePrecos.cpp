/*
 * Builds and prints a report of purchase prices that moved within a period. The dialog gathers its
 * filters into one criteria record, from which two statements are written: one lists the products
 * of each group bought at different prices, the other reads each product's first and last purchase
 * line. Both statements take their conditions from the same helpers, so they cover the same lines.
 * Before printing, the report loads the second result into a hash by product; the detail band then
 * looks up each row there, drops the products whose first and last prices agree, and counts the
 * rest for the totals.
 */
#include "stock/fmDIVariacaoDePrecos.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Purchases (the kind "Compras") and the status bit of a cancelled document.
constexpr int vpCompra = 201;
constexpr int vpCancelado = 1;

// A group's name and its table's join, and the key of its table that the lines carry (none
// when the group follows from the product or there is no grouping).
struct vpAgrupamento {
    QString grupo, juncao, chave;
};

// The joins are written for the outer query of Sql, where M is the summed lines and Pr the
// product, while chave is written for the inner one, where L and R are the purchase lines. A
// grouping with a key must therefore join on M.Chave; the category needs none, because the product
// row joined outside already carries it.
vpAgrupamento vpGrupo(int Agrupar)
{
    switch (Agrupar) {
    case 1: return {u"G.Nome"_s, u"INNER JOIN Unidades G ON M.Chave = G.Código"_s, u"L.Unidade"_s};
    case 2: return {u"G.Descrição"_s, u"INNER JOIN Setores G ON M.Chave = G.Código"_s, u"R.Setor"_s};
    case 3: return {u"G.Descrição"_s, u"INNER JOIN Categorias G ON Pr.Categoria = G.Código"_s, QString()};
    // A purchase without a supplier gets the key 0, so it is summed with the general supplier's.
    // The left join keeps lines whose supplier has no register; their group name is then null.
    case 4:
        return {u"G.Nome"_s, u"LEFT JOIN Fornecedores G ON M.Chave = G.Código"_s, DataBase::SrvIsNull(u"L.Fornecedor"_s, u"0"_s)};
    // no grouping: every row in the one group of the general supplier 0
    default: return {u"G.Nome"_s, u"LEFT JOIN Fornecedores G ON 0 = G.Código"_s, QString()};
    }
}

// The period, kind, nature and filters both statements share.
QString vpCondicoes(const fmDIVariacaoDePrecos::TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    // Both ends of the period are included. The fixed conditions come first and the last of them
    // ends without AND, so each optional condition below must begin with its own AND.
    QStringList s{u"(L.DataDeEmissão BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u") AND"_s,
                  u"NOT "_s + SrvByteInByteSet(vpCancelado, u"L.Status"_s, false) + u" AND"_s,
                  u"(L.Tipo = %1) AND"_s.arg(vpCompra), u"(P.Natureza = 1) AND (R.SubItem = 0)"_s};
    if (c.Unidade > 0) s << u"AND (L.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u"AND (R.Setor = %1)"_s.arg(c.Setor);
    // Values are appended in the order their placeholders appear in the text, supplier first and
    // then product or category, because SetSql binds them by position. A new bound condition must
    // keep text and value in step.
    if (!c.Fornecedor.trimmed().isEmpty()) {
        s << u"AND (L.Fornecedor = :Fornecedor)"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.trimmed()).toLongLong();
    }
    // A chosen product decides the lines by itself, so category and consignment are ignored with
    // it. That also keeps Pr out of the conditions, which vpDeOnde relies on when it leaves the
    // product's register unjoined.
    if (c.Produto > 0) {
        s << u"AND (R.Produto = :Produto)"_s;
        Valores << c.Produto;
    } else {
        if (c.Categoria > 0) {
            s << u"AND (Pr.Categoria = :Categoria)"_s;
            Valores << c.Categoria;
        }
        if (c.Consignado >= 0) s << u"AND (Pr.Consignado = "_s + SrvBool(c.Consignado == 1) + u")"_s;
    }
    return s.join(u'\n');
}

// The lines; the product's register joins them only when its category or consignment filters
// them.
QString vpDeOnde(const fmDIVariacaoDePrecos::TCriterios &c)
{
    const QString linhas = u"(Lançamentos L INNER JOIN Pedidos P ON P.Lançamento = L.Código) INNER JOIN Pedidos_Produtos R "
                           "ON P.Código = R.Pedido"_s;
    // This test must stay the exact opposite of the one in vpCondicoes that mentions Pr: with
    // product 0 and category 3 the register is joined, with product 50 and category 3 it is not.
    // If they drift apart, the statement names a table it does not have.
    if (c.Produto > 0 || (c.Categoria <= 0 && c.Consignado < 0)) return u"FROM "_s + linhas;
    return u"FROM (("_s + linhas + u") INNER JOIN Produtos Pr ON R.Produto = Pr.Código)"_s;
}

} // namespace

namespace fmDIVariacaoDePrecos {

QString Sql(const TCriterios &c, QVariantList &Valores)
{
    // The list is emptied here because vpCondicoes only appends; a list used twice would otherwise
    // shift the positions.
    Valores.clear();
    const vpAgrupamento g = vpGrupo(c.Agrupar);
    // The lines are summed on their own narrow keys, the product and the group's code; the
    // names and the product's columns then join the few rows summed, which add up again per
    // name (two groups of one name are one group of the report).
    const QString chave = g.chave.isEmpty() ? QString() : g.chave + u", "_s;
    // Without a key of its own the constant 0 stands in for Chave, so M has the same columns in
    // either case, and the GROUP BY falls back to the product alone. The conditions are built
    // once, inside this inner query, so each value is bound once.
    const QString somas = QStringList{u"SELECT "_s + (g.chave.isEmpty() ? u"0"_s : g.chave) +
                                          u" AS Chave, R.Produto, MIN(R.Preço) AS Minimo, MAX(R.Preço) AS Maximo"_s,
                                      vpDeOnde(c), u"WHERE"_s, vpCondicoes(c, Valores), u"GROUP BY "_s + chave + u"R.Produto"_s}
                              .join(u'\n');
    const QString colunas = u"Pr.Código, Pr.Descrição, Pr.Tipo, Pr.PercentualDeCusto, Pr.Consignado, Pr.UNE, Pr.PreçoDeVenda"_s;
    // The price test has to wait for this outer level. If two branches share a name and one bought
    // a product at 10 and the other at 12, each inner row has an equal minimum and maximum, but
    // together they give 10 and 12 and the product stays. Ordering by the group's name first keeps
    // each group's rows together for the report's group band, and the code settles equal
    // descriptions.
    return QStringList{u"SELECT"_s, g.grupo, u"AS Grupo,"_s,
                       u"Pr.Código, Pr.Descrição, Pr.Tipo, Pr.PercentualDeCusto, Pr.Consignado, Pr.UNE AS UN, Pr.PreçoDeVenda, "
                       "MIN(M.Minimo) AS Preço_Minimo, MAX(M.Maximo) AS Preço_Máximo"_s,
                       u"FROM ("_s + somas + u") M INNER JOIN Produtos Pr ON M.Produto = Pr.Código"_s, g.juncao, u"GROUP BY"_s,
                       g.grupo + u", "_s + colunas, u"HAVING MIN(M.Minimo) <> MAX(M.Maximo)"_s, u"ORDER BY"_s,
                       g.grupo + u", "_s + (c.Ordenar == 1 ? u"Pr.Código"_s : DataBase::SrvOrderText(u"Pr.Descrição"_s) + u", Pr.Código"_s)}
        .join(u'\n');
}

// The result is per product, not split by the report's grouping, and must come sorted by product
// with the earlier line first: qrRelatorioBeforePrint takes the first row it meets as the first
// purchase.
QString SqlDosPrecos(const TCriterios &c, QVariantList &Valores)
{
    Valores.clear();
    // Each product's first and last purchase line only. The order within one instant is the
    // documents' own, so the first and last are always the same rows. Per product the first
    // line comes before the last (a single line is both).
    if (DataBase::ProviderID() == prSQLite) {
        // SQLite numbers lines slowly: each product's first and last line are the least and
        // the greatest of a key of the emission's text (as the dates compare), the document
        // and the item, widths fixed, summed in the one pass that groups the lines; the two
        // lines are then read by their key
        const QString chave = u"printf('%-23s%010d%05d', L.DataDeEmissão, R.Pedido, R.Item)"_s;
        // The key is 23 characters of date, 10 of document and 5 of item, hence the substr
        // positions 24 and 34. Document 123, item 4 ends in 000000012300004, read back as 123 and
        // 4; changing a width means changing these positions too. The filters are not repeated
        // outside, since the key already points at a chosen line, but SubItem is not part of it
        // and has to be tested again. A product with a single line has equal keys and yields one
        // row.
        return QStringList{u"WITH A AS (SELECT R.Produto, MIN("_s + chave + u") AS Primeira, MAX("_s + chave + u") AS Ultima"_s,
                           vpDeOnde(c), u"WHERE"_s, vpCondicoes(c, Valores), u"GROUP BY R.Produto)"_s,
                           u"SELECT K.Produto, L.DataDeEmissão, R.Preço FROM (SELECT Produto, Primeira AS Chave, 1 AS Ordem "
                           "FROM A UNION ALL SELECT Produto, Ultima, 2 FROM A WHERE Ultima <> Primeira) K"_s,
                           u"INNER JOIN Pedidos_Produtos R ON R.Pedido = CAST(substr(K.Chave, 24, 10) AS INTEGER) AND "
                           "R.Item = CAST(substr(K.Chave, 34, 5) AS INTEGER) AND R.SubItem = 0"_s,
                           u"INNER JOIN Pedidos P ON P.Código = R.Pedido INNER JOIN Lançamentos L ON L.Código = P.Lançamento"_s,
                           u"ORDER BY K.Produto, K.Ordem"_s}
            .join(u'\n');
    }
    // the server numbers the lines in one pass: the first is number 1, the last the number
    // that equals the product's count of lines
    const QString janela = u"(PARTITION BY R.Produto ORDER BY L.DataDeEmissão, R.Pedido, R.Item ROWS BETWEEN UNBOUNDED PRECEDING "
                           "AND UNBOUNDED FOLLOWING)"_s;
    return QStringList{u"SELECT U.Produto, U.DataDeEmissão, U.Preço FROM (SELECT R.Produto, L.DataDeEmissão, R.Preço,"_s,
                       u"ROW_NUMBER() OVER "_s + janela + u" AS Ordem, COUNT(*) OVER "_s + janela + u" AS Linhas"_s,
                       vpDeOnde(c), u"WHERE"_s, vpCondicoes(c, Valores),
                       u") U WHERE (U.Ordem = 1) OR (U.Ordem = U.Linhas)"_s, u"ORDER BY U.Produto, U.Ordem"_s}
        .join(u'\n');
}

QString TextoDosCriterios(const TCriterios &c)
{
    QStringList partes{u"Emitidos "_s + Funcoes::AmaciaPeriodo(1, false, c.Inicio, c.Fim)};
    if (c.Unidade > 0) partes << u"Unidade: "_s + c.NomeDaUnidade;
    if (c.Setor > 0) partes << u"Setor: "_s + c.NomeDoSetor;
    if (!c.Fornecedor.trimmed().isEmpty()) partes << u"Fornecedor: "_s + c.NomeDoFornecedor;
    // The text follows the same precedence as vpCondicoes, so it does not name a category or
    // consignment that the product made irrelevant.
    if (c.Produto > 0) {
        partes << u"Produto: "_s + c.DescricaoDoProduto;
    } else {
        // Category and consignment share one part, joined by a comma, while the parts are split by
        // semicolons: category Bebidas without consigned products reads "Categoria: Bebidas, Não
        // consignados".
        QStringList mais;
        if (c.Categoria > 0) mais << u"Categoria: "_s + c.NomeDaCategoria;
        if (c.Consignado >= 0) mais << (c.Consignado == 1 ? u"C"_s : u"Não c"_s) + u"onsignados"_s;
        if (!mais.isEmpty()) partes << mais.join(u", "_s);
    }
    return partes.join(u';');
}

QString TextoDaVariacao(double Primeiro, double Ultimo)
{
    // A first price of zero has no percentage, so the text is empty instead of a division by zero.
    // From 8 to 10 the result is 25 percent, from 10 to 8 it is -20.
    if (Primeiro == 0) return {};
    return Funcoes::MyFormatFloat2(false, 3, (Ultimo - Primeiro) / Primeiro * 100) + u'%';
}

} // namespace fmDIVariacaoDePrecos

T_fmDIVariacaoDePrecos_RL::T_fmDIVariacaoDePrecos_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDIVariacaoDePrecos_RL"_s);
    qrRelatorio->ReportTitle = u"Variação de preços"_s;
    Shading = true;
    const double largura = UsaPapel(QPageSize(QPageSize::A4));
    qrRelatorio->CustomPaper = false;
    qePrecos = new TQuery(this);
    qePrecos->setObjectName(u"qePrecos"_s);
    qePrecos->LockType = ltReadOnly;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // Each field holds a function instead of a value, so what it prints is worked out from the
    // current row or from atual_ when the field is asked for it.
    const auto texto = [](TQRBand *banda, const QString &nome, double esquerda, double largura, std::function<QVariant()> e,
                          Qt::Alignment a = Qt::AlignLeft) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Left = esquerda, t->Width = largura, t->Alignment = a;
        return t;
    };
    // The two price titles each span a date and a price below them: 82 + 50 and 111 + 21 both end
    // at 132, 134 + 50 and 163 + 21 both at 184. Move a title and its two detail fields together,
    // or the right edges part.
    const struct {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment a;
    } colunas[] = {{"Produto", 0, 80, Qt::AlignLeft},
                   {"Primeiro Preço", 82, 50, Qt::AlignRight},
                   {"Último Preço", 134, 50, Qt::AlignRight},
                   {"Variação", 186, largura - 186, Qt::AlignRight}};
    for (const auto &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.a;
    }
    const auto data = [](TDateTime d) {
        // An emission at exactly midnight is shown as a date alone.
        const bool hora = d.toQDateTime().time() != QTime(0, 0);
        return Funcoes::FormatDateTime(hora ? u"dd/mm/yyyy hh:nn"_s : u"dd/mm/yyyy"_s, d);
    };
    const auto preco = [](double p) { return Funcoes::MyFormatFloat2(false, 3, p); };
    texto(qrbnDetalhe, u"qrexProduto"_s, 0, 80, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    texto(qrbnDetalhe, u"dtPri_Emissao"_s, 82, 28, [this, data] { return data(atual_.PrimeiraData); }, Qt::AlignRight);
    texto(qrbnDetalhe, u"dtPri_Preco"_s, 111, 21, [this, preco] { return preco(atual_.Primeiro); }, Qt::AlignRight);
    texto(qrbnDetalhe, u"dtUltimo_Emissao"_s, 134, 28, [this, data] { return data(atual_.UltimaData); }, Qt::AlignRight);
    texto(qrbnDetalhe, u"dtUltimo_Preco"_s, 163, 21, [this, preco] { return preco(atual_.Ultimo); }, Qt::AlignRight);
    auto *variacao = texto(qrbnDetalhe, u"qrexVariacao"_s, 186, largura - 186, [this] {
        return fmDIVariacaoDePrecos::TextoDaVariacao(atual_.Primeiro, atual_.Ultimo);
    }, Qt::AlignRight);
    // Assigning BeforePrint replaces the handler already on the band, so that one is kept and
    // called from the new one, and only for rows that do print.
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, variacao](TQRBand *b, bool &imprime) {
        // The statement's rows say only that prices differed; whether a row prints is decided
        // here. Purchases at 10, 12 and 10 pass the statement with minimum 10 and maximum 12, yet
        // first and last are both 10, so the row is dropped. atual_ has to be filled here, since
        // the detail fields and the colour read it.
        const qint32 produto = qeRelatorio->FieldByName(u"Código"_s)->AsInteger();
        if (!compras_.contains(produto)) Funcoes::MyExcept(u"não foi possível localizar o registro."_s);
        atual_ = compras_.value(produto);
        imprime = atual_.Primeiro != atual_.Ultimo;
        if (!imprime) return;
        if (zebra) zebra(b, imprime);
        variacao->FontColor = atual_.Ultimo > atual_.Primeiro ? QColor(Qt::red) : QColor(Qt::black);
        // Counting comes after the early return, so the totals match the rows printed and not the
        // rows of the statement.
        ++noGrupo_;
        ++noTotal_;
    };

    qrgrGrupo->Height = 6;
    // Groups break on the name, not on a code, which agrees with Sql adding up groups of one name.
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    texto(qrgrGrupo, u"qrdbGrupo"_s, 0, largura, [campo] {
        const QString g = campo(u"Grupo"_s)->AsString();
        return g.isEmpty() ? u"(GERAL)"_s : g;
    })->Font = Relatorio::ReportFont(9, true);
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { noGrupo_ = 0; };
    qrbnGrupoRodape->Height = 6;
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    texto(qrbnGrupoRodape, u"qrexTotal"_s, 0, largura, [this] { return u"Total: "_s + Funcoes::FormatFloat(u",0"_s, noGrupo_); });
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    texto(qrbnSumario, u"qrexTotalGeral"_s, 0, largura,
          [this] { return u"Total Geral: "_s + Funcoes::FormatFloat(u",0"_s, noTotal_); });
}

// The text is set before the values because the parameters belong to the statement. Values go by
// position, up to the shorter of the two lists.
void T_fmDIVariacaoDePrecos_RL::SetSql(const QString &Sql, const QVariantList &Valores, const QString &SqlDosPrecos,
                                       const QVariantList &ValoresDosPrecos)
{
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
    qePrecos->SetSQL(SqlDosPrecos);
    for (int i = 0; i < ValoresDosPrecos.size() && i < qePrecos->Parameters().Count(); ++i)
        qePrecos->Parameters().Items(i).Value = ValoresDosPrecos.at(i);
}

void T_fmDIVariacaoDePrecos_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
    // Totals and prices start afresh on each run, so running the same report object again does not
    // add to the figures of the run before.
    noGrupo_ = noTotal_ = 0;
    compras_.clear();
    if (!PrintReport || qePrecos->SQL().isEmpty()) return;
    // each product's first and last purchase of the period
    qePrecos->Open();
    TField *produto = qePrecos->FieldByName(u"Produto"_s);
    TField *emissao = qePrecos->FieldByName(u"DataDeEmissão"_s);
    TField *preco = qePrecos->FieldByName(u"Preço"_s);
    for (qePrecos->First(); !qePrecos->Eof(); qePrecos->Next()) {
        const qint32 p = produto->AsInteger();
        auto it = compras_.find(p);
        // The first row of a product fills both ends, and a later one overwrites only the last.
        // Rows of 10 and then 12 leave Primeiro 10 and Ultimo 12; a single row leaves both equal,
        // and the product does not print.
        if (it == compras_.end()) {
            it = compras_.insert(p, {});
            it->PrimeiraData = emissao->AsDateTime();
            it->Primeiro = preco->AsFloat();
        }
        it->UltimaData = emissao->AsDateTime();
        it->Ultimo = preco->AsFloat();
    }
    qePrecos->Close();
}

// ---------------------------------------------------------------------------------------------

std::function<void(T_R_ &, int)> T_fmDIVariacaoDePrecos::Mostra = [](T_R_ &Relatorio, int Tag) {
    // Tag 1 prints, and a different value opens the preview.
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

T_fmDIVariacaoDePrecos::T_fmDIVariacaoDePrecos(QWidget *parent)
    : T_fmDIFiltrosDeCompras(parent, u"fmDIVariacaoDePrecos"_s, u"Variação de Preços"_s, u"(Não Agrupar)"_s,
                             {u"Código"_s, u"Descrição"_s})
{
}

void T_fmDIVariacaoDePrecos::tbListagemBeforePost(TDataSet *d)
{
    T_fmDIFiltrosDeCompras::tbListagemBeforePost(d);
    // The three states are stored with the coding Criterios uses: -1 for both, 0 for not
    // consigned, 1 for consigned. The two conversions must stay alike.
    const Qt::CheckState estado = chConsignado->checkState();
    WriteFormConfig(u"chConsignado"_s, estado == Qt::PartiallyChecked ? -1 : estado == Qt::Checked ? 1 : 0);
}

fmDIVariacaoDePrecos::TCriterios T_fmDIVariacaoDePrecos::Criterios() const
{
    fmDIVariacaoDePrecos::TCriterios c;
    // Date and time come from separate controls and are joined into one instant, so the hours
    // limit only the first and the last day, not each day between them.
    c.Inicio = TDateTime::fromQDateTime(QDateTime(dpDataInicial->date(), dpHoraInicial->time()));
    c.Fim = TDateTime::fromQDateTime(QDateTime(dpDataFinal->date(), dpHoraFinal->time()));
    const auto inteiro = [this](const char *campo) { return tbListagem->FieldByName(QString::fromLatin1(campo))->AsInteger(); };
    c.Unidade = qint16(inteiro("Unidade"));
    c.Setor = qint16(inteiro("Setor"));
    c.Categoria = qint16(inteiro("Categoria"));
    c.Produto = inteiro("Produto");
    c.Fornecedor = tbListagem->FieldByName(u"Fornecedor"_s)->AsString();
    const Qt::CheckState estado = chConsignado->checkState();
    c.Consignado = estado == Qt::PartiallyChecked ? -1 : estado == Qt::Checked ? 1 : 0;
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Ordenar = cbOrdenar->currentData().toInt();
    // The names serve the heading alone; the statements filter by the codes above.
    c.NomeDaUnidade = lcUnidade->currentText();
    c.NomeDoSetor = lcSetor->currentText();
    c.NomeDaCategoria = lcCategoria->currentText();
    c.NomeDoFornecedor = lcFornecedor->currentText();
    c.DescricaoDoProduto = tbListagem->FieldByName(u"Produto_Descrição"_s)->AsString();
    return c;
}

void T_fmDIVariacaoDePrecos::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDIVariacaoDePrecos::TCriterios c = Criterios();
    // The report lives only as long as this call, so whatever is put in Mostra must be done with
    // it before returning.
    T_fmDIVariacaoDePrecos_RL relatorio;
    // Each statement has its own list, because both builders empty the one they are given. They
    // take the same criteria, which is what lets the detail band expect a price entry for each
    // product listed.
    QVariantList valores, valoresDosPrecos;
    const QString sql = fmDIVariacaoDePrecos::Sql(c, valores);
    const QString precos = fmDIVariacaoDePrecos::SqlDosPrecos(c, valoresDosPrecos);
    relatorio.SetSql(sql, valores, precos, valoresDosPrecos);
    relatorio.qrlbDescricao->Caption = fmDIVariacaoDePrecos::TextoDosCriterios(c);
    Mostra(relatorio, Preview ? 0 : 1);
}
