/*
 * Builds two stock reports, the production analysis and the technical sheets, and the dialogs that
 * ask for their criteria. For each report, Sql turns a TCriterios into a query and its parameter
 * values, Escreve runs it and writes the lines to a text printer, and Texto returns the same lines
 * as a string. Each dialog holds its choices in the tbListagem record, fills a new record from the
 * form configuration and writes them back before the post. On OK the dialog lets its base class
 * act, gathers the choices through Criterios and hands Escreve to mrMostra, which picks the
 * output. The headings in both Escreve functions depend on the ORDER BY of their Sql, so the two
 * must change together.
 */
#include "stock/fmDSMovimento_RL.h"
#include "stock/RelatoriosDeEstoque.h"

#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "tabs/RelatoriosDoAtendimento.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString mrNenhum = u"Nenhum registro com as condições fornecidas."_s;
const QString mrTituloDaAnalise = u"ANÁLISE DE PRODUÇÃO"_s;
// Serves both as the dialog's window title and as the report's title, so a change here shows in
// both.
const QString mrTituloDasFichas = u"Fichas técnicas"_s;

// "Produto" and "Qde" over their columns, and the rule under them.
void mrCabecalho(TTextPrinter &p, int W)
{
    // The last 11 columns belong to the quantity: a space and ten characters. With W = 40 the
    // product column takes 29, the same split mrLinha makes, so the two must keep the same
    // numbers.
    p.WriteLn(Funcoes::PadR(u"Produto"_s, W - 11) + u" Qde"_s);
    p.WriteLn(Funcoes::Repl(u"-"_s, W - 11) + u" ----------"_s);
}

// A product and its quantity with the unit, the quantity right-aligned at the line's end.
QString mrLinha(const QString &Produto, const QString &Quantidade, int W)
{
    // The name is cut first and then padded, so a long description can't push the quantity out of
    // its column. With W = 40 that gives 29 characters of product, a space and the quantity padded
    // to 10.
    return Funcoes::PadR(Funcoes::MyLeft(Produto, W - 11), W - 11) + u' ' + Funcoes::PadL(Quantidade, 10);
}

// The notes in lines of at most Largura characters: their own line breaks kept, words moved
// whole to the next line, a word longer than a line cut.
QStringList mrQuebra(const QString &Texto, int Largura)
{
    // Largura must be at least 1, because the inner loop ends only by taking that many characters
    // off the word. With 10, "abcdefghijklm no" becomes "abcdefghij" and "klm no": the first word
    // loses ten characters, and its rest, 3 + 1 + 2 = 6, still has room for the second.
    QStringList linhas;
    QString texto = Texto;
    // Windows line ends are reduced to a single newline first, otherwise a carriage return would
    // stay attached to the last word of each line and count in its width.
    texto.replace(u"\r\n"_s, u"\n"_s);
    for (const QString &paragrafo : texto.split(u'\n')) {
        QString linha;
        for (QString palavra : paragrafo.split(u' ', Qt::SkipEmptyParts)) {
            while (palavra.size() > Largura) {
                // The comma puts both actions under the if. The words already gathered go out
                // before the pieces of the long word, which keeps the text in order.
                if (!linha.isEmpty()) linhas << linha, linha.clear();
                linhas << palavra.left(Largura);
                palavra = palavra.mid(Largura);
            }
            if (linha.isEmpty()) linha = palavra;
            else if (linha.size() + 1 + palavra.size() <= Largura) linha += u' ' + palavra;
            else linhas << linha, linha = palavra;
        }
        // Added even when empty, so a blank line in the notes stays a blank line, and an empty
        // text gives one empty line rather than none.
        linhas << linha;
    }
    return linhas;
}

// What the report shows: the viewer, the cash printer, or the fiscal printer's free text.
void mrMostra(const QString &Titulo, bool Visualizar, bool FiscalSempre, const std::function<void(TTextPrinter &, int)> &Escreve)
{
    // Escreve is called exactly once on each path, always with the same W it should lay its lines
    // out for. The reports differ only in FiscalSempre: with a fiscal printer, true prints even
    // when a preview was asked for, while false sends the preview to the viewer.
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Without a cash printer the report is still laid out, at 40 columns, for the viewer.
    const int W = caixa ? caixa->Colunas() : 40;
    const bool fiscal = caixa && caixa->EhFiscal();
    if (fiscal && (FiscalSempre || !Visualizar)) {
        // For the fiscal printer the report is first written to memory, since it goes out as one
        // finished text through ImprimeDocumento instead of line by line.
        const auto memoria = RelatoriosDoAtendimento::ImpressoraDeMemoria(W);
        Escreve(*memoria, W);
        caixa->ImprimeDocumento(Titulo.toUpper(), RelatoriosDoAtendimento::TextoDaMemoria(*memoria), 0, false, 0);
        return;
    }
    // With no cash printer the viewer is the only output left, so the report is shown there even
    // if printing was asked for.
    if (Visualizar || !caixa) {
        const auto memoria = RelatoriosDoAtendimento::ImpressoraDeMemoria(W);
        Escreve(*memoria, W);
        ImpressoraDoCaixa_TLView::View(Titulo, RelatoriosDoAtendimento::TextoDaMemoria(*memoria));
        return;
    }
    // Only a non-fiscal printer with no preview wanted gets here, so caixa is not null. The lines
    // go straight to its Impressora between the header and the body call, which is why
    // ImprimeCorpo receives an empty text; the order of these four calls is the order on paper.
    caixa->ImprimeCabecalho(Titulo, QString(), 0, 0);
    Escreve(*caixa->Impressora, W);
    caixa->ImprimeCorpo(QString(), 0, 0, false);
    caixa->FinalizaDocumento(1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Production analysis

namespace fmDSMovimento_RL_AnaliseDeProducao {

// The Natureza of the side that counts as primary: +1 for type 221, which the dialog calls
// Fabricação, and -1 for 223, Beneficiamento. Other types give 0, which matches no side. Sql uses
// it both to filter by product and to choose which side is listed first.
int SinalPrimario(int Tipo) { return Tipo == 221 ? 1 : Tipo == 223 ? -1 : 0; }

// Fills Valores with the parameter values in the order their names appear in the text, dropping
// whatever it held. Only the two products are parameters; dates, type, unit, sector and category
// are written into the text. Each condition before the last ends in AND, so new ones must go
// before the closing line on Natureza and SubItem.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    const int sinal = SinalPrimario(c.Tipo);
    // Perda is 1 for products whose Tipo is R and 0 for the others. Quantities are summed by side
    // and product, so a product found on both sides of the documents gives two rows.
    QStringList s{u"SELECT R.Produto, Pr.Descrição AS Produto_Descrição, Pr.UNE AS Produto_UN, P.Natureza, "_s +
                      SrvIIf(u"Pr.Tipo = "_s + SrvQuotedStr(u"R"_s), u"1"_s, u"0"_s) + u" AS Perda, SUM(R.Qde) AS Qde"_s,
                  u"FROM ((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
                  "P.Código = R.Pedido) INNER JOIN Produtos Pr ON R.Produto = Pr.Código"_s,
                  u"WHERE"_s,
                  u"(L.DataDeEmissão BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u") AND"_s,
                  u"(L.Tipo = %1) AND (L.DataDeEmissão IS NOT NULL) AND"_s.arg(c.Tipo)};
    // A code of zero or less means no filter. The unit is tested on the document, but the sector
    // on each product line, so a document can enter the sum with only some of its lines.
    if (c.Unidade > 0) s << u"(L.Unidade = %1) AND"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u"(R.Setor = %1) AND"_s.arg(c.Setor);
    if (c.Categoria > 0) s << u"(Pr.Categoria = %1) AND"_s.arg(c.Categoria);
    // a product keeps the whole documents it is in, on its side of them
    const auto documentos = [&](qint32 produto, const char *comparacao, const char *parametro) {
        s << u"EXISTS (SELECT * FROM Pedidos Tp INNER JOIN Pedidos_Produtos Tr ON Tp.Código = Tr.Pedido WHERE (Tp.Lançamento = "
             "L.Código) AND (Tp.Natureza %1 %2) AND (Tr.Produto = :%3)) AND"_s.arg(QString::fromLatin1(comparacao))
                 .arg(sinal)
                 .arg(QString::fromLatin1(parametro));
        Valores << produto;
    };
    // With type 223, Produto1 = 10 and Produto2 = 20, a document must have product 10 in an order
    // of Natureza -1 and product 20 in an order of another Natureza. Both tests apply together,
    // and the other products of the documents kept are still listed and summed.
    if (c.Produto1 > 0) documentos(c.Produto1, "=", "Produto1");
    if (c.Produto2 > 0) documentos(c.Produto2, "<>", "Produto2");
    // Closes the chain of ANDs, so it has to stay the last condition. Leaving out Natureza 0 also
    // matters to Escreve, which uses 0 to mean that no side has been started.
    s << u"(P.Natureza <> 0) AND (R.SubItem = 0)"_s;
    s << u"GROUP BY P.Natureza, R.Produto, Pr.Descrição, Pr.UNE, Pr.Tipo"_s;
    // the primary side first, the losses after the other products of their side
    s << u"ORDER BY P.Natureza"_s + (sinal == -1 ? QString() : u" DESC"_s) + u", "_s +
             SrvIIf(u"Pr.Tipo = "_s + SrvQuotedStr(u"R"_s), u"1"_s, u"0"_s) + u", R.Produto"_s;
    return s.join(u'\n');
}

// Writes the criteria before running the query, so a report with no rows still tells which filters
// led to it.
void Escreve(TTextPrinter &p, const TCriterios &c, int W)
{
    RelatoriosDoAtendimento::TituloExpandido(p, u"C R I T É R I O S"_s);
    QStringList partes{c.NomeDoTipo, Funcoes::AmaciaPeriodo(1, true, c.Inicio, c.Fim)};
    if (c.Unidade > 0) partes << c.NomeDaUnidade;
    if (c.Setor > 0) partes << c.NomeDoSetor;
    if (c.Categoria > 0) partes << c.NomeDaCategoria;
    if (c.Produto1 > 0) partes << u"Produto primário: "_s + c.DescricaoDoProduto1;
    if (c.Produto2 > 0) partes << u"Produto secundário: "_s + c.DescricaoDoProduto2;
    // Drops names that came in empty, so that the joined text has no two semicolons in a row.
    partes.removeAll(QString());
    for (const QString &linha : Funcoes::MyWrapText(partes.join(u';'), p.EffectiveColumns()).split(u'\n')) p.WriteLn(linha);
    p.WriteLn();
    QVariantList valores;
    const TSqlRows linhas = TConnection::Default()->Select(Sql(c, valores), valores);
    if (linhas.rows.isEmpty()) {
        p.WriteLn(mrNenhum);
        return;
    }
    mrCabecalho(p, W);
    const int cProduto = linhas.indexOf(u"Produto"_s), cDescricao = linhas.indexOf(u"Produto_Descrição"_s),
              cUN = linhas.indexOf(u"Produto_UN"_s), cNatureza = linhas.indexOf(u"Natureza"_s),
              cPerda = linhas.indexOf(u"Perda"_s), cQde = linhas.indexOf(u"Qde"_s);
    // Both hold the values of the previous row. Natureza 0 never comes from the query, so the
    // first row always opens a side.
    int natureza = 0, perda = 0;
    for (const QVector<QVariant> &r : linhas.rows) {
        const int n = Funcoes::VarAsInteger(r.at(cNatureza));
        if (n != natureza) {
            natureza = n;
            // Each side starts again without losses. If the first side ends in losses and the
            // second has nothing else, the PERDAS heading would be missing from the second without
            // this reset.
            perda = 0;
            RelatoriosDoAtendimento::TituloExpandido(p, FuncoesGerais::DescricaoDaNatureza(n, 1, true).toUpper());
        }
        const int ehPerda = Funcoes::VarAsInteger(r.at(cPerda));
        if (ehPerda != perda) {
            perda = ehPerda;
            if (perda == 1) RelatoriosDoAtendimento::TituloExpandido(p, u"PERDAS"_s);
        }
        p.WriteLn(mrLinha(FuncoesGerais::CodigoDoProduto(r.at(cProduto)) + u' ' + Funcoes::VarAsString(r.at(cDescricao)),
                          FuncoesGerais::FormatQde(Funcoes::VarAsString(r.at(cUN)), true, Funcoes::VarAsFloat(r.at(cQde))), W));
    }
}

// Gives the report as text with no dialog or printer involved; Colunas is both the width of the
// memory printer and the width the lines are laid out for.
QString Texto(const TCriterios &c, int Colunas)
{
    const auto p = RelatoriosDoAtendimento::ImpressoraDeMemoria(Colunas);
    Escreve(*p, c, Colunas);
    return RelatoriosDoAtendimento::TextoDaMemoria(*p);
}

} // namespace fmDSMovimento_RL_AnaliseDeProducao

// ---------------------------------------------------------------------------------------------
// Technical sheets

namespace fmDSMovimento_RL_FichasTecnicas {

// One row per component, with the product's own data repeated on each. The inner join with
// Produtos_Composições leaves out products without components, even one asked for by its code.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    QStringList s{u"SELECT Pr.Código AS Produto, Pr.Descrição AS Produto_Descrição, Pr.Observações AS Produto_Observações, "
                  "G.Descrição AS Categoria, Pr.UNAFator AS Produto_Fator, Pr.UNE AS Produto_UN, Pc.Produto2 AS Composição_Produto, "
                  "Pr2.Descrição AS Composição_Produto_Descrição, Pr2.UNE AS Composição_Produto_UN, Pc.QDE AS Composição_QDE"_s,
                  u"FROM ((Produtos Pr INNER JOIN Categorias G ON Pr.Categoria = G.Código) INNER JOIN Produtos_Composições Pc ON "
                  "Pr.Código = Pc.Produto) INNER JOIN Produtos Pr2 ON Pc.Produto2 = Pr2.Código"_s,
                  u"WHERE"_s};
    // A given product is looked up by code alone: the category is ignored, and so are the tests
    // for active products and for types F and C, which apply only to the full listing. Either
    // branch must end without an AND, because ORDER BY follows.
    if (c.Produto > 0) {
        s << u"(Pr.Código = :Produto)"_s;
        Valores << c.Produto;
    } else {
        if (c.Categoria > 0) s << u"(Pr.Categoria = %1) AND"_s.arg(c.Categoria);
        s << u"(Pr.Ativo = "_s + SrvBool(true) + u") AND"_s;
        s << u"(Pr.Tipo IN ("_s + SrvQuotedStr(u"F"_s) + u", "_s + SrvQuotedStr(u"C"_s) + u"))"_s;
    }
    // Keeps the components of a product together and the products of a category together, as
    // Escreve needs to find where each sheet starts and ends.
    s << u"ORDER BY "_s + SrvOrderText(u"G.Descrição"_s) + u", Pr.Código, Pc.Produto2"_s;
    return s.join(u'\n');
}

// Walks the component rows and breaks them into sheets: the category when it changes, the product
// with its quantity, its components, and last the preparation notes. The column headings come out
// even when there is nothing to list.
void Escreve(TTextPrinter &p, const TCriterios &c, int W)
{
    mrCabecalho(p, W);
    QVariantList valores;
    const TSqlRows linhas = TConnection::Default()->Select(Sql(c, valores), valores);
    if (linhas.rows.isEmpty()) {
        p.WriteLn(mrNenhum);
        return;
    }
    const auto coluna = [&linhas](const QString &n) { return linhas.indexOf(n); };
    const int cProduto = coluna(u"Produto"_s), cDescricao = coluna(u"Produto_Descrição"_s),
              cNotas = coluna(u"Produto_Observações"_s), cCategoria = coluna(u"Categoria"_s), cFator = coluna(u"Produto_Fator"_s),
              cUN = coluna(u"Produto_UN"_s), cComponente = coluna(u"Composição_Produto"_s),
              cComponenteDescricao = coluna(u"Composição_Produto_Descrição"_s), cComponenteUN = coluna(u"Composição_Produto_UN"_s),
              cQde = coluna(u"Composição_QDE"_s);
    QString categoria;
    qint32 produto = 0;
    QString notas;
    for (qsizetype i = 0; i < linhas.rows.size(); ++i) {
        const QVector<QVariant> &r = linhas.rows.at(i);
        const QString estaCategoria = Funcoes::VarAsString(r.at(cCategoria));
        // Category headings appear only in the full listing. The comparison is by description, so
        // neighbouring categories with the same name share one heading.
        if (c.Produto <= 0 && estaCategoria != categoria) {
            categoria = estaCategoria;
            p.SetStyle(1);
            // The width is asked for after SetStyle(1), so the name is cut to the columns
            // available in that style and not in the normal one.
            p.WriteLn(Funcoes::MyLeft(categoria, p.EffectiveColumns()));
            p.SetStyle(0);
            // Makes the next test see a new product, so each category begins with a product
            // heading.
            produto = 0;
        }
        const qint32 esteProduto = Funcoes::VarAsInteger(r.at(cProduto));
        if (esteProduto != produto) {
            produto = esteProduto;
            p.SetBold(true);
            p.SetItalic(true);
            p.WriteLn(mrLinha(FuncoesGerais::CodigoDoProduto(r.at(cProduto)) + u' ' + Funcoes::VarAsString(r.at(cDescricao)),
                              FuncoesGerais::FormatQde(Funcoes::VarAsString(r.at(cUN)), true, Funcoes::VarAsFloat(r.at(cFator))), W));
            p.SetItalic(false);
            p.SetBold(false);
            // Kept from the product's first row, because the notes are printed only after its last
            // component.
            notas = Funcoes::VarAsString(r.at(cNotas));
        }
        p.WriteLn(mrLinha(u"  "_s + FuncoesGerais::CodigoDoProduto(r.at(cComponente)) + u' ' +
                              Funcoes::VarAsString(r.at(cComponenteDescricao)),
                          FuncoesGerais::FormatQde(Funcoes::VarAsString(r.at(cComponenteUN)), true, Funcoes::VarAsFloat(r.at(cQde))),
                          W));
        // Looks one row ahead for the end of the sheet. With components 1 and 2 of product 10
        // followed by one of product 11, the first row goes on, the second ends the sheet because
        // the next product differs, and the third ends it as the last row. The size test must come
        // first, since it stops the others from reading past the end.
        const bool fim = i + 1 == linhas.rows.size() || Funcoes::VarAsInteger(linhas.rows.at(i + 1).at(cProduto)) != produto ||
                         (c.Produto <= 0 && Funcoes::VarAsString(linhas.rows.at(i + 1).at(cCategoria)) != categoria);
        if (!fim) continue;
        // Notes made only of blanks get no heading.
        if (!notas.trimmed().isEmpty()) {
            p.SetBold(true);
            p.SetItalic(true);
            p.WriteLn(u"MODO DE PREPARO:"_s);
            p.SetItalic(false);
            p.SetBold(false);
            // Wrapped to W - 2 because each line gets two spaces in front: with W = 40, 38
            // characters of text fill the line exactly.
            for (const QString &linha : mrQuebra(notas, W - 2)) p.WriteLn(u"  "_s + linha);
        }
        p.Line();
    }
}

// The technical sheets as text, laid out and rendered at the same Colunas.
QString Texto(const TCriterios &c, int Colunas)
{
    const auto p = RelatoriosDoAtendimento::ImpressoraDeMemoria(Colunas);
    Escreve(*p, c, Colunas);
    return RelatoriosDoAtendimento::TextoDaMemoria(*p);
}

} // namespace fmDSMovimento_RL_FichasTecnicas

// ---------------------------------------------------------------------------------------------
// The production analysis dialog

T_fmDSMovimento_RL_AnaliseDeProducao::T_fmDSMovimento_RL_AnaliseDeProducao(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    // Creates the fields of the parameter record, the controls bound to them and the lookup
    // queries, which FormShow opens later. The period and the type have no field in the record, so
    // novosParametros, tbListagemBeforePost and Criterios work on those controls directly.
    setObjectName(u"fmDSMovimento_RL_AnaliseDeProducao"_s);
    setWindowTitle(u"Análise de produção"_s);
    for (const char *nome : {"Unidade", "Setor", "Categoria"}) {
        tbListagem->AddFieldDef(QString::fromLatin1(nome), TFieldType::Smallint);
        tbListagem->AddField(QString::fromLatin1(nome), TFieldType::Smallint, fkData);
    }
    QWidget *p = pnCampos;
    // Builds one product choice: a field for the code, one for the description, and an edit for
    // each, the description's disabled. Erasing the code clears the description too, so an old
    // name can't stay beside an empty code; other text goes to ProdutoSetText without its outer
    // blanks.
    const auto produto = [this, p](const QString &nome, TDBEdit *&edicao, TDBEdit *&descricao) {
        tbListagem->AddFieldDef(nome, TFieldType::Integer);
        TField *f = tbListagem->AddField(nome, TFieldType::Integer, fkData);
        tbListagem->AddFieldDef(nome + u"_Descrição"_s, TFieldType::String, 80);
        TField *d = tbListagem->AddField(nome + u"_Descrição"_s, TFieldType::String, fkData, 80);
        edicao = Ligado<TDBEdit>(p, u"ed"_s + nome, dsDados, nome);
        descricao = Ligado<TDBEdit>(p, u"ed"_s + nome + u"_Descricao"_s, dsDados, nome + u"_Descrição"_s);
        descricao->setEnabled(false);
        TDBEdit *ed = edicao;
        f->OnSetText = [d, ed](TField *campo, const QString &texto) {
            if (texto.trimmed().isEmpty()) {
                campo->Clear();
                d->Clear();
            } else {
                FuncoesBusca::ProdutoSetText(campo, texto.trimmed(), d, ed);
            }
        };
    };
    produto(u"Produto1"_s, edProduto1, edProduto1_Descricao);
    produto(u"Produto2"_s, edProduto2, edProduto2_Descricao);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    qeUnidades_ = Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    qeSetores_ = Lista(this, "qeSetores", u"SELECT Código, Descrição FROM Setores ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    qeCategorias_ =
        Lista(this, "qeCategorias", u"SELECT Código, Descrição FROM Categorias ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    lcUnidade = Consulta(p, "lcUnidade", dsDados, u"Unidade"_s, qeUnidades_, u"Nome"_s, u"(Todas)"_s);
    lcSetor = Consulta(p, "lcSetor", dsDados, u"Setor"_s, qeSetores_, u"Descrição"_s, u"(Todos)"_s);
    lcCategoria = Consulta(p, "lcCategoria", dsDados, u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todos)"_s);
    const RelatoriosDeEstoque::TPeriodo periodo = RelatoriosDeEstoque::CriaPeriodo(p);
    dpDataInicial = periodo.DataInicial, dpDataFinal = periodo.DataFinal;
    dpHoraInicial = periodo.HoraInicial, dpHoraFinal = periodo.HoraFinal;
    cbTipo = new QComboBox(p);
    cbTipo->setObjectName(u"cbTipo"_s);
    // The item's data is the document type that reaches the query, while its text is printed among
    // the criteria. The first item is also what novosParametros falls back to.
    cbTipo->addItem(u"Beneficiamento"_s, 223);
    cbTipo->addItem(u"Fabricação"_s, 221);

    auto *formulario = new QFormLayout;
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    auto *de = new QHBoxLayout;
    de->addWidget(dpDataInicial);
    de->addWidget(dpHoraInicial);
    auto *ate = new QHBoxLayout;
    ate->addWidget(dpDataFinal);
    ate->addWidget(dpHoraFinal);
    formulario->addRow(FuncoesForm::Rotulo(u"&Emissão de:"_s, dpDataInicial), de);
    formulario->addRow(FuncoesForm::Rotulo(u"&a:"_s, dpDataFinal), ate);
    formulario->addRow(FuncoesForm::Rotulo(u"Tipo:"_s, cbTipo), cbTipo);
    for (const auto &[rotulo, edicao, descricao] :
         {std::tuple{u"&Produto\nprimário:"_s, edProduto1, edProduto1_Descricao},
          std::tuple{u"P&roduto\nsecundário:"_s, edProduto2, edProduto2_Descricao}}) {
        auto *linha = new QHBoxLayout;
        linha->addWidget(edicao);
        linha->addWidget(descricao, 1);
        edicao->setMaximumWidth(90);
        formulario->addRow(FuncoesForm::Rotulo(rotulo, edicao), linha);
    }
    // A widget holds one layout at a time, so the one already on the panel has to go before the
    // new one can be installed. Deleting a layout doesn't delete the widgets it arranged.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDSMovimento_RL_AnaliseDeProducao::FormCreate()
{
    T_fmDI::FormCreate();
    // Set after the base FormCreate, so that this value is the one that stays.
    CloseAfterOK = false;
}

void T_fmDSMovimento_RL_AnaliseDeProducao::FormShow()
{
    // The lookup queries are opened on the first showing only; later showings keep the rows
    // already read.
    if (!abertas_) {
        abertas_ = true;
        for (TQuery *q : {qeUnidades_, qeSetores_, qeCategorias_}) q->Open();
        FuncoesGerais::NumeroDeUnidades(true);
    }
    T_fmDI::FormShow();
    // With a single unit there is nothing to choose. Criterios tests this enabled state and then
    // leaves the unit out of the filter.
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
}

// Fills a new record and the unbound controls with the choices last saved by tbListagemBeforePost,
// under the same keys. Zero or less for unit, sector or category means no choice, and the field
// stays empty.
void T_fmDSMovimento_RL_AnaliseDeProducao::novosParametros()
{
    // Where there are several units and none was saved, the local one is proposed.
    if (FuncoesGerais::NumeroDeUnidades() > 1)
        if (const int u = ReadFormConfig(u"lcUnidade"_s, int(Funcoes::UnidadeLocal())); u > 0)
            tbListagem->FieldByName(u"Unidade"_s)->SetAsInteger(u);
    for (const char *campo : {"Setor", "Categoria"})
        if (const int v = ReadFormConfig(u"lc"_s + QString::fromLatin1(campo), 0); v > 0)
            tbListagem->FieldByName(QString::fromLatin1(campo))->SetAsInteger(v);
    const QDate hoje = QDate::currentDate();
    // A missing or unreadable value parses as invalid and gives way to the default. With nothing
    // saved, the period runs from midnight seven days ago to the end of today.
    const auto data = [this](const QString &nome, QDate padrao) {
        const QDate d = QDate::fromString(ReadFormConfig(nome, QString()), Qt::ISODate);
        return d.isValid() ? d : padrao;
    };
    const auto hora = [this](const QString &nome, QTime padrao) {
        const QTime t = QTime::fromString(ReadFormConfig(nome, QString()), Qt::ISODateWithMs);
        return t.isValid() ? t : padrao;
    };
    dpDataInicial->setDate(data(u"dpDataInicial"_s, hoje.addDays(-7)));
    dpHoraInicial->setTime(hora(u"dpHoraInicial"_s, QTime(0, 0)));
    dpDataFinal->setDate(data(u"dpDataFinal"_s, hoje));
    dpHoraFinal->setTime(hora(u"dpHoraFinal"_s, QTime(23, 59, 59, 997)));
    // findData returns -1 for a type not in the list; the max turns that into 0, the first item.
    const int tipo = cbTipo->findData(ReadFormConfig(u"cbTipo"_s, 223));
    cbTipo->setCurrentIndex(std::max(0, tipo));
    // Set as text because that is what the OnSetText handler from the constructor works with, the
    // one that also looks after the description.
    for (const QString &nome : {u"Produto1"_s, u"Produto2"_s})
        if (const QString texto = ReadFormConfig(u"ed"_s + nome, QString()); !texto.isEmpty())
            tbListagem->FieldByName(nome)->SetText(texto);
}

// Saves the choices for the next new record. The keys and formats here must match those
// novosParametros reads, or a choice silently returns to its default.
void T_fmDSMovimento_RL_AnaliseDeProducao::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    for (const char *campo : {"Unidade", "Setor", "Categoria"})
        WriteFormConfig(u"lc"_s + QString::fromLatin1(campo), d->FieldByName(QString::fromLatin1(campo))->AsInteger(), true);
    WriteFormConfig(u"dpDataInicial"_s, dpDataInicial->date().toString(Qt::ISODate));
    WriteFormConfig(u"dpDataFinal"_s, dpDataFinal->date().toString(Qt::ISODate));
    // The milliseconds are part of the format because the default final time is 23:59:59.997; the
    // plain ISO format would bring it back as 23:59:59 and shorten the period.
    WriteFormConfig(u"dpHoraInicial"_s, dpHoraInicial->time().toString(Qt::ISODateWithMs));
    WriteFormConfig(u"dpHoraFinal"_s, dpHoraFinal->time().toString(Qt::ISODateWithMs));
    WriteFormConfig(u"cbTipo"_s, cbTipo->currentData().toInt());
    for (const QString &nome : {u"Produto1"_s, u"Produto2"_s})
        WriteFormConfig(u"ed"_s + nome, d->FieldByName(nome)->AsString(), true);
}

// Gathers the record and the unbound controls into the criteria. The names are filled in even
// where nothing was chosen; Escreve prints each one only when its code is above zero.
fmDSMovimento_RL_AnaliseDeProducao::TCriterios T_fmDSMovimento_RL_AnaliseDeProducao::Criterios() const
{
    fmDSMovimento_RL_AnaliseDeProducao::TCriterios c;
    c.Inicio = DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataInicial->date()), TDateTime::fromTime(dpHoraInicial->time()));
    c.Fim = DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataFinal->date()), TDateTime::fromTime(dpHoraFinal->time()));
    c.Tipo = cbTipo->currentData().toInt();
    c.NomeDoTipo = cbTipo->currentText();
    const auto inteiro = [this](const char *campo) { return tbListagem->FieldByName(QString::fromLatin1(campo))->AsInteger(); };
    if (lcUnidade->isEnabled()) c.Unidade = qint16(inteiro("Unidade"));
    c.Setor = qint16(inteiro("Setor"));
    c.Categoria = qint16(inteiro("Categoria"));
    c.Produto1 = inteiro("Produto1");
    c.Produto2 = inteiro("Produto2");
    c.NomeDaUnidade = lcUnidade->currentText();
    c.NomeDoSetor = lcSetor->currentText();
    c.NomeDaCategoria = lcCategoria->currentText();
    c.DescricaoDoProduto1 = tbListagem->FieldByName(u"Produto1_Descrição"_s)->AsString();
    c.DescricaoDoProduto2 = tbListagem->FieldByName(u"Produto2_Descrição"_s)->AsString();
    return c;
}

// The criteria are read after the base class has handled the click, so they reflect what it leaves
// in the record. The lambda may hold c by reference because mrMostra calls it before returning.
void T_fmDSMovimento_RL_AnaliseDeProducao::buOKClick()
{
    T_fmDI::buOKClick();
    const auto c = Criterios();
    mrMostra(mrTituloDaAnalise, Preview, false,
             [&c](TTextPrinter &p, int W) { fmDSMovimento_RL_AnaliseDeProducao::Escreve(p, c, W); });
}

// ---------------------------------------------------------------------------------------------
// The technical sheets dialog

T_fmDSMovimento_RL_FichasTecnicas::T_fmDSMovimento_RL_FichasTecnicas(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(u"fmDSMovimento_RL_FichasTecnicas"_s);
    setWindowTitle(mrTituloDasFichas);
    tbListagem->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    TField *produto = tbListagem->AddField(u"Produto"_s, TFieldType::Integer, fkData);
    tbListagem->AddFieldDef(u"Produto_Descrição"_s, TFieldType::String, 40);
    TField *descricao = tbListagem->AddField(u"Produto_Descrição"_s, TFieldType::String, fkData, 40);
    tbListagem->AddFieldDef(u"Categoria"_s, TFieldType::Smallint);
    tbListagem->AddField(u"Categoria"_s, TFieldType::Smallint, fkData);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };
    QWidget *p = pnCampos;
    edProduto = Ligado<TDBEdit>(p, "edProduto", dsDados, u"Produto"_s);
    edProduto_Descricao = Ligado<TDBEdit>(p, "edProduto_Descricao", dsDados, u"Produto_Descrição"_s);
    edProduto_Descricao->setEnabled(false);
    // Besides keeping code and description together, each change of product calls habilita, since
    // the category can be chosen only while there is no product.
    produto->OnSetText = [this, descricao](TField *f, const QString &texto) {
        if (texto.trimmed().isEmpty()) {
            f->Clear();
            descricao->Clear();
        } else {
            FuncoesBusca::ProdutoSetText(f, texto.trimmed(), descricao, edProduto_Descricao);
        }
        habilita();
    };
    qeCategorias_ =
        Lista(this, "qeCategorias", u"SELECT Código, Descrição FROM Categorias ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    lcCategoria = Consulta(p, "lcCategoria", dsDados, u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todas)"_s);
    auto *formulario = new QFormLayout;
    auto *linha = new QHBoxLayout;
    linha->addWidget(edProduto);
    linha->addWidget(edProduto_Descricao, 1);
    edProduto->setMaximumWidth(90);
    formulario->addRow(FuncoesForm::Rotulo(u"&Produto:"_s, edProduto), linha);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    // The panel's existing layout must be removed before another can be installed on it.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

void T_fmDSMovimento_RL_FichasTecnicas::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
}

// habilita runs after the base FormShow so that the category's state matches the product in the
// record from the start.
void T_fmDSMovimento_RL_FichasTecnicas::FormShow()
{
    if (!abertas_) {
        abertas_ = true;
        qeCategorias_->Open();
    }
    T_fmDI::FormShow();
    habilita();
}

// Keeps product and category exclusive: a product disables the category and empties it, and
// erasing the product enables it again without restoring the old value.
void T_fmDSMovimento_RL_FichasTecnicas::habilita()
{
    // The product handler can call this at any time, and without an open record there are no
    // values to read.
    if (!tbListagem->Active()) return;
    const bool semProduto = tbListagem->FieldByName(u"Produto"_s)->AsInteger() == 0;
    lcCategoria->setEnabled(semProduto);
    // Clears only a field that has something in it, so repeated calls leave the record alone.
    if (!semProduto && !tbListagem->FieldByName(u"Categoria"_s)->IsNull()) tbListagem->FieldByName(u"Categoria"_s)->Clear();
}

void T_fmDSMovimento_RL_FichasTecnicas::novosParametros()
{
    // The category goes in before the product, so that habilita, run on the product's change, can
    // clear it when both were saved.
    if (const int categoria = ReadFormConfig(u"lcCategoria"_s, 0); categoria > 0)
        tbListagem->FieldByName(u"Categoria"_s)->SetAsInteger(categoria);
    if (const QString texto = ReadFormConfig(u"edProduto"_s, QString()); !texto.isEmpty())
        tbListagem->FieldByName(u"Produto"_s)->SetText(texto);
}

// Stores the product and the category under the keys novosParametros reads; a category of 0 stands
// for all of them.
void T_fmDSMovimento_RL_FichasTecnicas::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    WriteFormConfig(u"edProduto"_s, d->FieldByName(u"Produto"_s)->AsString(), true);
    WriteFormConfig(u"lcCategoria"_s, d->FieldByName(u"Categoria"_s)->AsInteger(), true);
}

fmDSMovimento_RL_FichasTecnicas::TCriterios T_fmDSMovimento_RL_FichasTecnicas::Criterios() const
{
    fmDSMovimento_RL_FichasTecnicas::TCriterios c;
    c.Produto = tbListagem->FieldByName(u"Produto"_s)->AsInteger();
    // The category is taken only when no product is given, the same precedence Sql applies.
    if (c.Produto <= 0) c.Categoria = qint16(tbListagem->FieldByName(u"Categoria"_s)->AsInteger());
    return c;
}

void T_fmDSMovimento_RL_FichasTecnicas::buOKClick()
{
    T_fmDI::buOKClick();
    const auto c = Criterios();
    // a fiscal printer has no on-screen preview: the sheets print there either way
    mrMostra(mrTituloDasFichas, Preview, true,
             [&c](TTextPrinter &p, int W) { fmDSMovimento_RL_FichasTecnicas::Escreve(p, c, W); });
}
