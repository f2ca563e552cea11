// FuncoesBusca: products typed into a code field, lists of Sessões codes and the lookup-code
// hook. Customers and suppliers are in FuncoesBuscaFavorecidos.cpp.

#include "records/FuncoesBusca.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesPedidos.h"

#include <QtCore/QLocale>
#include <optional>

namespace FuncoesBusca {

namespace {

// The product value list, in this order.
enum Valor : int {
    // The order matches ColunasDoProduto and ColunasDoProdutoP column for column, because the rows
    // are read by position: vCodigo is 0, vTipo 4, vPrecoDeVenda 16, and NumeroDeValores comes to
    // 23. A column added, moved or removed must change here and in both lists together.
    vCodigo, vDescricao, vAtivo, vDisponivel, vTipo, vStatus, vUNA, vUNAFator, vUNE, vCategoria, vTributacao,
    // The five sale prices must stay adjacent: ProdutoSetText2 finds a price level as
    // vPrecoDeVenda + level - 1, so level 3 reads 16 + 3 - 1 = 18, which is vPrecoDeVenda3.
    vAliquota, vIPI, vPrecoDeCompra, vPercentualDeCusto, vConsignado, vPrecoDeVenda, vPrecoDeVenda2, vPrecoDeVenda3,
    vPrecoDeVenda4, vPrecoDeVenda5, vComissionado, vComentarios, NumeroDeValores
};

const QString ColunasDoProduto = QStringLiteral(
    "Código, Descrição, Ativo, Disponível, Tipo, Status, UNA, UNAFator, UNE, Categoria, Tributação, Alíquota, IPI, "
    "PreçoDeCompra, PercentualDeCusto, Consignado, PreçoDeVenda, PreçoDeVenda2, PreçoDeVenda3, PreçoDeVenda4, "
    "PreçoDeVenda5, Comissionado, Comentários");
// The same columns in the same order, qualified with P for the join in SqlPorFornecedor, so that a
// row found by bar code or reference reads exactly like one found by code.
const QString ColunasDoProdutoP = QStringLiteral(
    "P.Código, P.Descrição, P.Ativo, P.Disponível, P.Tipo, P.Status, P.UNA, P.UNAFator, P.UNE, P.Categoria, "
    "P.Tributação, P.Alíquota, P.IPI, P.PreçoDeCompra, P.PercentualDeCusto, P.Consignado, P.PreçoDeVenda, "
    "P.PreçoDeVenda2, P.PreçoDeVenda3, P.PreçoDeVenda4, P.PreçoDeVenda5, P.Comissionado, P.Comentários");

// Codes of Produtos stay below this; from it up to MaiorCodigoDeBarras a number is a bar code.
constexpr qint64 MenorCodigoDeBarras = 30000000;
// Inclusive. A larger number typed without a prefix is searched as a reference.
constexpr qint64 MaiorCodigoDeBarras = 99999999999999;

// Kept for the run: the three searches, each in its pool slot, and whether the database
// offers fn_Produtos_Codigo (-1 not asked yet).
int g_slotCodigo = -1;
int g_slotCodigoDeBarras = -1;
int g_slotReferencia = -1;
int g_fnProdutosCodigo = -1;

// The slot goes back to -1 after the release, so a second call does nothing and the next
// LinhaGuardada prepares the query again.
void Libera(int &slot)
{
    if (slot >= 1) DataBase::RecursiveQueryFree(slot);
    slot = -1;
}

// The current row of a kept query opened with Parametro; Nulls when there is none. A query
// that fails to open gives its slot back, so that the next call prepares it afresh.
QVariantList LinhaGuardada(int &slot, const QString &sql, const QVariant &Parametro, int *linhas = nullptr)
{
    TQuery *query = nullptr;
    try {
        query = DataBase::RecursiveQuery(slot, Parametro, sql, DataBase::pltReadOnly, DataBase::pctStatic, true);
    } catch (...) {
        Libera(slot);
        throw;
    }
    // Set before the empty return, so that the caller sees 0 when there is no row. Callers use the
    // count to tell a single match from an ambiguous one.
    if (linhas) *linhas = query ? query->RecordCount() : 0;
    // A missing row still has its full number of positions. "Not found" therefore shows as a Null
    // vCodigo, which ProdutoSetText2 tests.
    if (!query || query->IsEmpty()) return QVariantList(NumeroDeValores, Funcoes::VarNull());
    // RecursiveQueryValues reads the row the slot stands on, so the cursor is put on the first one
    // before it.
    query->First();
    return DataBase::RecursiveQueryValues(slot).toList();
}

// DISTINCT over columns of Produtos alone makes the row count a count of products: a product that
// two suppliers list under the same bar code comes back once, and two rows really mean two
// different products to choose from.
QString SqlPorFornecedor(const QString &condicao)
{
    return QStringLiteral("SELECT DISTINCT ") + ColunasDoProdutoP
           + QStringLiteral(" FROM Produtos_Fornecedores R INNER JOIN Produtos P ON R.Produto = P.Código  WHERE (")
           + condicao + u')';
}

// The database is asked once and the answer kept until FinalizaFuncoesBusca. If the question
// itself raises, the value stays at -1 and the next call asks again.
bool FnProdutosCodigo()
{
    if (g_fnProdutosCodigo < 0)
        g_fnProdutosCodigo = DataBase::ProcedureExists(QStringLiteral("fn_Produtos_Codigo"), true) ? 1 : 0;
    return g_fnProdutosCodigo == 1;
}

// The integer of a text, 0 when it is none.
qint64 Inteiro(const QString &Texto)
{
    bool ok = false;
    // Letters, an empty text or a number too large for 64 bits all give 0, the same as a typed 0.
    // SubFieldValues relies on this: an unprefixed text that yields 0 is taken for a reference.
    const qint64 n = Texto.toLongLong(&ok);
    return ok ? n : 0;
}

// One product entry: the arguments of ProdutoSetText2 and its working values.
struct TEntrada {
    TField *Sender = nullptr;
    QObject *Control = nullptr;
    // One of the fi constants. It decides the dialog's filter and columns, the checks, the fields
    // written and the source of the price.
    quint8 Finalidade = 0;
    // With 1, fiFabricacao accepts only type F and fiBeneficiamento only type B; other values lift
    // that restriction.
    quint8 Produzido = 0;
    // For a sale, the number of the price table. For fiBalanco, 2 asks for the sale price instead
    // of the cost.
    qint16 NivelDePreco = 0;
    // A condition of the caller's, applied only to the dialog in SubLookupResult.
    QString Filtro;
    // Positive when typed before an asterisk, and zero when none was given, which clears Qde.
    double Quantidade = 0;       // negative: the value of an in-house scale label
    // The whole number as typed or scanned, even when a product code was cut out of it; 0 when the
    // entry was no bar code.
    qint64 CodigoDeBarras = 0;

    // The product lookup dialog with an extra condition and a search text: the code chosen,
    // 0 when none.
    qint64 SubLookupResult(const QString &Condicao, const QString &Busca) const;
    // The value list of a product text; nothing when the entry was given up without a word.
    std::optional<QVariantList> SubFieldValues(const QString &Texto);
    // The row's field of that name, or of "Produto_" and that name; nullptr for none.
    TField *SubSetField(const QString &Nome) const;
    [[noreturn]] void SubExcept(const QString &Mensagem) const;
};

// Up to three conditions are joined with AND: the one of this search, the one the purpose demands
// and the caller's Filtro. For fiFabricacao with Produzido 1, for instance, the purpose gives type
// F and active products only.
qint64 TEntrada::SubLookupResult(const QString &Condicao, const QString &Busca) const
{
    const qint16 tabelas = Funcoes::PrecosDeVenda();
    QString filtro;
    // fiDescricao adds no restriction of its own, so inactive products can be chosen there.
    if (Finalidade != fiDescricao) {
        QString base;
        if (Finalidade == fiVenda)
            base = QStringLiteral("Disponível = ") + DataBase::SrvBool(true);
        else if (Finalidade == fiFabricacao && Produzido == 1)
            base = QStringLiteral("Tipo = ") + DataBase::SrvQuotedStr(QStringLiteral("F"));
        else if (Finalidade == fiBeneficiamento && Produzido == 1)
            base = QStringLiteral("Tipo = ") + DataBase::SrvQuotedStr(QStringLiteral("B"));
        else
            base = QStringLiteral("Tipo IN ('P','R','F','B','I','T','C')");
        filtro = u'(' + base + QStringLiteral(") AND (Ativo = ") + DataBase::SrvBool(true) + u')';
    }
    // Joined without parentheses. AND binds tighter than OR, so a Filtro containing OR must bring
    // its own; the same holds for Condicao below.
    if (!Filtro.isEmpty()) filtro = filtro.isEmpty() ? Filtro : filtro + QStringLiteral(" AND ") + Filtro;
    if (!Condicao.isEmpty()) filtro = filtro.isEmpty() ? Condicao : Condicao + QStringLiteral(" AND ") + filtro;

    // Código stays first, because the choice is read back from position 0 of the result. The
    // display list and the labels follow one shared order of their own, so each optional column is
    // appended to all three strings.
    QString resultado = QStringLiteral("Código;Descrição");
    QString exibicao = QStringLiteral("Descrição;Código");
    QString rotulos = QStringLiteral("Descrição:\"DW=40\";Código:\"DW=9;DF=") + Constantes::FormatoDoProduto + u'"';
    if (Finalidade != fiVenda) {
        resultado += QStringLiteral(";Tipo");
        exibicao += QStringLiteral(";Tipo");
        rotulos += QStringLiteral(";Tipo");
    }
    if (Finalidade != fiDescricao) {
        QString preco = QStringLiteral("PreçoDeCompra");
        if (Finalidade == fiVenda) {
            preco = QStringLiteral("PreçoDeVenda");
            // Level 1 and levels beyond the tables in use keep the plain PreçoDeVenda; level 3
            // with at least three tables shows PreçoDeVenda3.
            if (NivelDePreco >= 2 && NivelDePreco <= tabelas) preco += QString::number(NivelDePreco);
        }
        resultado += u';' + preco + QStringLiteral(";Comentários");
        exibicao += u';' + preco + QStringLiteral(";Comentários");
        rotulos += QStringLiteral(";Preço;Comentários");
    }
    if (!LookupDialog) return 0;
    const QVariant escolha = LookupDialog(Control, QStringLiteral("Produtos"), QStringLiteral("Descrição"), Busca,
                                          resultado, exibicao, rotulos, filtro, ClasseDosProdutos);
    if (Funcoes::VarIsNullOrEmpty(escolha)) return 0;
    // The hook may answer with a list of the result columns or with a single value; either way the
    // code is what counts.
    const QVariant codigo = escolha.metaType().id() == QMetaType::QVariantList ? escolha.toList().value(0) : escolha;
    return Funcoes::VarIsNullOrEmpty(codigo) ? 0 : codigo.toLongLong();
}

// Rules are tried in order: "/" and a code, the database's own mapping, "," or "." for a bar code,
// "-" for a reference, then the size of a bare number. Rules that arrive at a product code call
// the method again with "/" in front, so that the full row is read in one place.
std::optional<QVariantList> TEntrada::SubFieldValues(const QString &Entrada)
{
    // An empty text is an answer, not a give-up: the Nulls let ProdutoSetText2 clear the code and
    // the description, while purposes other than fiDescricao end in the not-found message.
    if (Entrada.isEmpty()) return QVariantList(NumeroDeValores + 1, Funcoes::VarNull());
    QString texto = Entrada;

    // A database may map its own texts (old codes, shelf labels) to products. Its failure
    // must not stop the entry: the ordinary rules below still apply.
    if (!texto.startsWith(u'/') && FnProdutosCodigo()) {
        try {
            const QVariant r =
                DataBase::ResultQuery(QStringLiteral("SELECT fn_Produtos_Codigo(:Texto)"), QVariant(texto));
            // A positive answer is rewritten with a slash and so falls into the next branch: "A77"
            // mapped to 1254 becomes "/1254". Null, zero or a negative number leaves the text as
            // typed.
            if (!Funcoes::VarIsNullOrEmpty(r) && r.toLongLong() > 0) texto = u'/' + QString::number(r.toLongLong());
        } catch (const Exception &) {
        }
    }

    // The slash skips all guessing, and the recursive calls below end here.
    if (texto.startsWith(u'/'))
        return LinhaGuardada(g_slotCodigo,
                             QStringLiteral("SELECT ") + ColunasDoProduto
                                 + QStringLiteral(" FROM Produtos WHERE Código = :C"),
                             QVariant(Inteiro(texto.mid(1))));

    // This reset must stay below the "/" branch. The recursive calls return before reaching it, so
    // a bar code found by the outer call survives until ProdutoSetText2 writes it.
    CodigoDeBarras = 0;
    bool porCodigoDeBarras = false;
    bool prefixo = false;
    qint64 numero = 0;
    QString referencia;
    const QChar primeiro = texto.at(0);
    // The prefix forces a bar code and also turns off the label decoding below, so a supplier's
    // code that begins with 2 can be searched as it stands.
    if (primeiro == u',' || primeiro == u'.') {
        porCodigoDeBarras = true;
        prefixo = true;
        numero = Inteiro(texto.mid(1));
    } else if (primeiro == u'-') {
        // The sign forces a reference even when digits follow: "-12345" searches the reference
        // 12345 instead of reading product 12345.
        referencia = texto.mid(1).toUpper();
    } else {
        const qint64 n = Inteiro(texto);
        // Bare texts divide by value: "1254" is a product code, 30000000 and up a bar code, and
        // "AB12", which gives 0, a reference.
        if (n == 0 || n > MaiorCodigoDeBarras) {
            referencia = texto;
        } else if (n >= MenorCodigoDeBarras) {
            porCodigoDeBarras = true;
            numero = n;
        } else {
            return SubFieldValues(u'/' + texto);
        }
    }

    if (porCodigoDeBarras) {
        CodigoDeBarras = numero;
        if (!prefixo && texto.startsWith(QStringLiteral("29"))) {
            // In-house product label: 29, the product code, a check digit.
            numero = Inteiro(texto.mid(2, texto.size() - 3));
        } else if (!prefixo && texto.startsWith(u'2')) {
            // In-house scale label: 2, a digit, the product code (with its own check digit
            // when the site says so), the weight or price from the eighth digit, a check digit.
            const bool digito = (Funcoes::CodigoDeBarrasInterno() & 4) != 0;
            // "2001254007508" gives "01254", product 1254. With the extra check digit only four
            // digits are the code: "2012547007508" gives "1254" and skips the 7.
            numero = Inteiro(texto.mid(2, digito ? 4 : 5));
            // Five digits from the eighth on: both examples above carry "00750", kept as -750. The
            // sign tells ProdutoSetText2 that this is a label value, and it replaces a quantity
            // typed before the asterisk.
            if (texto.at(1) == u'0') Quantidade = -double(Inteiro(texto.mid(7, 5)));
        }
        // Codes cut from a label, and small numbers after a prefix such as ",1254", lie below the
        // limit and go straight to the read by code at the end.
        if (numero >= MenorCodigoDeBarras) {
            int linhas = 0;
            const QVariantList linha = LinhaGuardada(
                g_slotCodigoDeBarras, SqlPorFornecedor(QStringLiteral("R.CódigoDeBarras = :P")), QVariant(numero),
                &linhas);
            // One row is the product and none gives Nulls, the not-found answer. Only two or more
            // need the user's choice.
            if (linhas < 2) return linha;
            numero = SubLookupResult(QStringLiteral("Código IN (SELECT Produto FROM Produtos_Fornecedores R "
                                                    "WHERE R.CódigoDeBarras = ")
                                         + QString::number(numero) + u')',
                                     QString());
        }
    } else {
        RefuseNul(referencia, QStringLiteral("Referência"));
        int linhas = 0;
        const QVariantList linha = LinhaGuardada(
            g_slotReferencia, SqlPorFornecedor(QStringLiteral("R.Referência = :P")), QVariant(referencia), &linhas);
        if (linhas < 2) return linha;
        // The dialog takes its condition as text, without parameters, so the reference is quoted
        // here although the query above binds it.
        numero = SubLookupResult(QStringLiteral("Código IN (SELECT Produto FROM Produtos_Fornecedores R "
                                                "WHERE R.Referência = ")
                                     + DataBase::SrvQuotedStr(referencia) + u')',
                                 QString());
    }
    // Zero means that the dialog was closed without a choice or that no usable number was typed.
    // The caller then leaves the record untouched and shows no message.
    if (numero <= 0) return std::nullopt;
    return SubFieldValues(u'/' + QString::number(numero));
}

TField *TEntrada::SubSetField(const QString &Nome) const
{
    TDataSet *ds = Sender->DataSet();
    if (TField *f = ds->FindField(Nome)) return f;
    return ds->FindField(QStringLiteral("Produto_") + Nome);
}

// Focus moves first because MyExcept does not return.
void TEntrada::SubExcept(const QString &Mensagem) const
{
    Sender->FocusControl();
    Funcoes::MyExcept(Mensagem);
}

// Money the site's way: rounded, or cut when the site does not round amounts.
Currency Arredonda(int Casas, Currency Valor) { return Funcoes::Rounded(Funcoes::Arredondar2(), Casas, Valor); }

} // namespace

// With fiDescricao only the code and the description are written, and an unknown product clears
// them without an error.
void ProdutoSetText(TField *Sender, const QString &Text, TField *, QObject *Control, const QString &Filtro)
{
    ProdutoSetText2(Sender, Text, Control, fiDescricao, 1, false, 0, false, 0, 0, Filtro);
}

// Splits off a quantity, resolves the rest to a value list, writes the code and the description,
// then checks the product and fills in the remaining fields, price and quantity. The checks come
// after the first writes because fiDescricao ends between the two.
void ProdutoSetText2(TField *Sender, const QString &Text, QObject *Control, quint8 Finalidade, quint8 Produzido,
                     bool, qint16 NivelDePreco, bool SemVerificacao, qint16 Unidade, qint16 Setor,
                     const QString &Filtro)
{
    TEntrada e;
    e.Sender = Sender;
    e.Control = Control;
    e.Finalidade = Finalidade;
    e.Produzido = Produzido;
    e.NivelDePreco = NivelDePreco;
    e.Filtro = Filtro;

    // "5*1254": five of product 1254; "0,5*1254" half of it (the locale's decimal comma).
    QString texto = Text;
    // An asterisk in first position is no quantity but a request for a search, hence the 1.
    if (const qsizetype asterisco = Text.indexOf(u'*'); asterisco >= 1) {
        const QString quantidade = Text.left(asterisco);
        bool ok = false;
        e.Quantidade = QLocale().toDouble(quantidade.trimmed(), &ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' não é um número válido.").arg(quantidade));
        texto = Text.mid(asterisco + 1);
    }

    // A blank, "*" or "?" asks for a search by description, and so does a text without digits.
    bool busca = false;
    bool digito = false;
    for (QChar c : std::as_const(texto)) {
        if (c == u' ' || c == u'*' || c == u'?') {
            busca = true;
            break;
        }
        if (c.isDigit()) digito = true;
    }
    // Text is tested rather than texto: "5*" leaves nothing after the asterisk and opens the
    // search, keeping the quantity 5, whereas a field emptied by the user goes on to be cleared.
    if ((busca || !digito) && !Text.isEmpty()) {
        const qint64 escolha = e.SubLookupResult(QString(), texto);
        // Leaves before Edit, so giving up the dialog changes nothing in the record.
        if (escolha <= 0) return;
        texto = u'/' + QString::number(escolha);
    }

    const std::optional<QVariantList> resolvido = e.SubFieldValues(texto);
    if (!resolvido) return;
    const QVariantList &v = *resolvido;
    const auto valor = [&v](int i) { return v.value(i, Funcoes::VarNull()); };

    TDataSet *ds = Sender->DataSet();
    ds->Edit();
    Sender->SetValue(valor(vCodigo));
    // When the control edits another field, such as the description shown beside the code, that
    // field receives the description.
    if (TField *mostrado = FieldForControl ? FieldForControl(Control) : nullptr; mostrado && mostrado != Sender)
        if (TField *descricao = e.SubSetField(mostrado->FieldName())) descricao->SetValue(valor(vDescricao));

    if (Finalidade == fiDescricao) return;

    if (Funcoes::VarIsNullOrEmpty(valor(vCodigo)))
        e.SubExcept(QStringLiteral("Desculpe, produto '") + Text + QStringLiteral("' não encontrado.\r\n\r\n")
                    + QStringLiteral("Por favor, informe um produto válido."));

    const QString tipo = Funcoes::VarAsString(valor(vTipo));
    // SemVerificacao waives the checks on active, available, type and stock control, but not the
    // one above that the product exists.
    if (!SemVerificacao) {
        if (!Funcoes::VarAsBoolean(valor(vAtivo)))
            e.SubExcept(QStringLiteral("Desculpe, o produto informado está inativo, não podem ser efetuados "
                                       "lançamentos para ele."));
        if (Finalidade == fiVenda && !Funcoes::VarAsBoolean(valor(vDisponivel)))
            e.SubExcept(QStringLiteral("Por favor, informe um produto disponível para venda."));
        if (Finalidade == fiFabricacao && Produzido == 1 && tipo != u"F")
            e.SubExcept(QStringLiteral("Por favor, informe um produto de fabricação."));
        if (Finalidade == fiBeneficiamento && Produzido == 1 && tipo != u"B")
            e.SubExcept(QStringLiteral("Por favor, informe um produto de beneficiamento."));
    }

    // Fields the dataset lacks are skipped, which lets one routine serve records with different
    // sets of fields.
    const auto grava = [&e](const QString &nome, const QVariant &valor) {
        if (TField *f = e.SubSetField(nome)) f->SetValue(valor);
    };
    grava(QStringLiteral("Ativo"), valor(vAtivo));
    grava(QStringLiteral("Disponível"), valor(vDisponivel));
    grava(QStringLiteral("Tipo"), valor(vTipo));
    grava(QStringLiteral("Status"), valor(vStatus));
    grava(QStringLiteral("Comentários"), valor(vComentarios));
    grava(QStringLiteral("UNA"), valor(vUNA));
    grava(QStringLiteral("UNAFator"), valor(vUNAFator));
    grava(QStringLiteral("UNE"), valor(vUNE));
    const bool produzido = (Finalidade == fiFabricacao || Finalidade == fiBeneficiamento) && Produzido == 1;
    if (Finalidade == fiCompra) {
        grava(QStringLiteral("UN"), valor(vUNA));
        grava(QStringLiteral("UNFator"), valor(vUNAFator));
    } else {
        grava(QStringLiteral("UN"), valor(vUNE));
        // The quantity is counted in UNE with factor 1, except for an item being produced, which
        // keeps the product's UNAFator.
        grava(QStringLiteral("UNFator"), produzido ? valor(vUNAFator) : QVariant(1));
    }
    grava(QStringLiteral("PreçoDeCompra"), QVariant::fromValue(Funcoes::VarAsCurrency(valor(vPrecoDeCompra))));
    if (Finalidade == fiVenda) {
        grava(QStringLiteral("Categoria"), valor(vCategoria));
        grava(QStringLiteral("Tributação"), valor(vTributacao));
        grava(QStringLiteral("Alíquota"), valor(vAliquota));
        grava(QStringLiteral("IPI"), valor(vIPI));
        grava(QStringLiteral("Comissionado"), valor(vComissionado));
    }

    const qint32 codigo = Funcoes::VarAsInteger(valor(vCodigo));
    const Currency precoDeVenda = Funcoes::VarAsCurrency(valor(vPrecoDeVenda));
    Currency preco;
    if (Finalidade == fiVenda) {
        preco = precoDeVenda;
        if (NivelDePreco >= 1 && NivelDePreco <= Funcoes::PrecosDeVenda()) {
            const Currency tabela = Funcoes::VarAsCurrency(valor(vPrecoDeVenda + NivelDePreco - 1));
            // A table left at zero falls back to the first sale price, so the item does not come
            // out free.
            if (tabela != Currency()) preco = tabela;
        }
    } else {
        // These three movements accept type C even though PossuiEstoque may refuse it.
        const bool aceitaReceita = (Finalidade == fiEntrada || Finalidade == fiSaida
                                    || Finalidade == fiTransferencia)
                                   && tipo == u"C";
        if (!SemVerificacao && !FuncoesGerais::PossuiEstoque(tipo) && !aceitaReceita)
            e.SubExcept(QStringLiteral("Desculpe, este produto não possui controle de estoque."));
        grava(QStringLiteral("PercentualDeCusto"), valor(vPercentualDeCusto));
        grava(QStringLiteral("Consignado"), valor(vConsignado));
        // Purchases use the registered purchase price to four places. Other movements use the cost
        // up to the end of the day, unless a fiBalanco at level 2 finds a positive sale price.
        if (Finalidade == fiCompra)
            preco = Arredonda(4, Funcoes::VarAsCurrency(valor(vPrecoDeCompra)));
        else if (Finalidade == fiBalanco && NivelDePreco == 2 && precoDeVenda > Currency())
            preco = precoDeVenda;
        else
            preco = FuncoesGerais::PrecoDeCusto(codigo, 0, Funcoes::EndOfDay(false));
    }
    grava(QStringLiteral("Preço"), QVariant::fromValue(preco));

    if (TField *qde = e.SubSetField(QStringLiteral("Qde"))) {
        if (e.Quantidade > 0) {
            qde->SetAsFloat(e.Quantidade);
        } else if (e.Quantidade == 0) {
            qde->Clear();
        } else if (preco > Currency()) {
            // Reached only with a label value and a positive price; without a price Qde stays as
            // it was.
            const double rotulo = -e.Quantidade;
            if (Funcoes::CodigoDeBarrasInterno() & 8) {
                // The label holds the amount: the quantity is what, times the price, gives it
                // after the site's rounding, found in steps of one gram.
                const Currency total = Funcoes::MyTrunc(2, Currency::fromDouble(rotulo / 100));
                const Currency passo = Currency::fromRaw(10);   // 0.001
                // Label 750 is 7.50. At a price of 2.99 the first guess is 2.508, worth 7.49892:
                // rounding gives 7.50 and it stays, while a site that cuts gets 7.49 and moves up
                // to 2.509.
                Currency quantidade = Funcoes::MyRound(3, Currency::fromDouble(total / preco));
                const auto valorDe = [&] { return Arredonda(2, quantidade * preco); };
                // Up until the value is not below the total, then down until it is not above. Some
                // totals have no exact quantity: 7.51 at 30.00 goes from 0.250 (7.50) to 0.251
                // (7.53) and back to 0.250. The limit of 100 bounds each search.
                for (int i = 0; i < 100 && valorDe() < total; ++i) quantidade += passo;
                for (int i = 0; i < 100 && valorDe() > total; ++i) quantidade -= passo;
                qde->SetAsFloat(quantidade.toDouble());
                // Quantity times price may miss the label by some cents, so the printed amount is
                // stored itself.
                if (total > Currency())
                    grava(QStringLiteral("PreçoTotal"), QVariant::fromValue(total));
            } else {
                // The label holds the weight in grams (or a count).
                double quantidade = rotulo;
                const bool peso = (Funcoes::VarAsInteger(valor(vStatus)) & 512) != 0
                                  || Funcoes::VarAsString(valor(vUNE)).compare(QStringLiteral("KG"),
                                                                               Qt::CaseInsensitive)
                                         == 0;
                // 750 grams become 0.750; a product not sold by weight keeps 750 as a count.
                if (peso) quantidade = Funcoes::MyTrunc(3, Currency::fromDouble(quantidade / 1000)).toDouble();
                qde->SetAsFloat(quantidade);
            }
        }
    }

    grava(QStringLiteral("CódigoDeBarras"),
          e.CodigoDeBarras > 0 ? QVariant(e.CodigoDeBarras) : Funcoes::VarNull());
    if (TField *ref = e.SubSetField(QStringLiteral("Referência"))) {
        QVariant referencia = Funcoes::VarNull();
        if (Funcoes::UsaReferencia()) {
            const QVariant r = DataBase::LookupQuery(
                QStringLiteral("Produtos_Fornecedores"), QStringLiteral("Referência"),
                QStringLiteral("(Produto = ") + QString::number(codigo) + QStringLiteral(") AND (Referência IS NOT NULL)"));
            // Only a single match is taken: with several references nothing says which one was
            // meant, and the field stays Null. The row count belongs to the query just run, so it
            // is read before any other.
            if (DataBase::MyRowsAffected() == 1) referencia = r;
        }
        ref->SetValue(referencia);
    }

    // The balance is looked up only when a unit was given, the site controls stock and this type
    // of product has any.
    if (Unidade > 0 && Funcoes::ControlaEstoque() && FuncoesGerais::PossuiEstoque(tipo))
        if (TField *saldo = ds->FindField(QStringLiteral("Saldo")))
            saldo->SetAsFloat(FuncoesPedidos::SaldoDoProduto(codigo, Unidade, Setor));
}

// =============================================================================================
// Lists of Sessões codes and lookup-code fields

void SessaoGetText(TField *Sender, QString &Text, bool DisplayText)
{
    Text = Sender->AsString();
    // For editing, the stored text is handed over as it is; only the display gets the formatted
    // codes.
    if (!DisplayText || Text.isEmpty()) return;
    QStringList codigos;
    int pos = 1;
    QString item;
    while (Funcoes::ExtractStrDelim(Text, item, pos, QStringLiteral(",")))
        codigos << Funcoes::MultID(Inteiro(item.trimmed()));
    // Text is the loop's source as well as the result, so it is replaced only once all items are
    // taken.
    Text = codigos.join(QStringLiteral(", "));
}

void SessaoSetText(TField *Sender, const QString &Text)
{
    if (Text.isEmpty()) {
        Sender->Clear();
        return;
    }
    QString texto = Text;
    bool um = false;
    texto.toInt(&um);
    // Takes the ", " that SessaoGetText displays back to the bare comma that is stored: "1, 2"
    // becomes "1,2".
    if (!um) texto.replace(QStringLiteral(", "), QStringLiteral(","));
    Sender->SetAsString(texto);
}

void LookupSetText(TField *Sender, const QString &Text) { dm::flSetText(Sender, Text); }

// Puts the kept state back to its starting values, so a later search prepares its query again and
// asks anew for fn_Produtos_Codigo, which another database may not have.
void FinalizaFuncoesBusca()
{
    Libera(g_slotCodigo);
    Libera(g_slotCodigoDeBarras);
    Libera(g_slotReferencia);
    g_fnProdutosCodigo = -1;
}

} // namespace FuncoesBusca
