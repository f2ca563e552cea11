#include "stock/fmDISugestaoDeCompras.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/LeituraParalela.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaPedidos.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"
#include "stock/MovimentoDeEstoque.h"
#include "stock/RelatoriosDeEstoque.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

constexpr int scCancelado = 1;
constexpr int scCompra = 201, scTransferencia = 210;
// The types whose stock can be bought, and those a quotation lists.
const QStringList scTiposComprados{u"P"_s, u"R"_s, u"F"_s, u"B"_s, u"I"_s, u"T"_s};
const QStringList scTiposDaCotacao{u"I"_s, u"P"_s, u"B"_s};

// The ten product types, in the register's order.
const QList<std::pair<QString, QString>> &scTipos()
{
    static const QList<std::pair<QString, QString>> tipos = {
        {u"P"_s, u"Produto"_s},        {u"I"_s, u"Insumo"_s},          {u"S"_s, u"Serviço"_s},
        {u"G"_s, u"Taxa de Entrega"_s}, {u"X"_s, u"Taxa de Serviço"_s}, {u"F"_s, u"Fabricação"_s},
        {u"C"_s, u"Composição"_s},     {u"B"_s, u"Beneficiamento"_s},  {u"R"_s, u"Perda"_s},
        {u"T"_s, u"Patrimônio"_s},
    };
    return tipos;
}

// the 90 days end at the server's clock, the one the documents are dated by
TDateTime agoraNoServidor() { return Funcoes::VarAsDateTime(DataBase::QueryServer(DataBase::SrvNow())); }
TDateTime scInicioDoDia(TDateTime d) { return TDateTime::fromDate(d.toQDateTime().date()); }
TDateTime scFimDoDia(TDateTime d) { return TDateTime::fromQDateTime(QDateTime(d.toQDateTime().date(), QTime(23, 59, 59, 997))); }

// The products the report may list: of the kinds bought, active, of the category and with a
// supplier line of the supplier when these are given (bound in Valores).
QString scDosProdutos(const fmDISugestaoDeCompras::TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    QStringList tipos;
    for (const QString &t : c.Tipos)
        if (scTiposComprados.contains(t)) tipos << SrvQuotedStr(t);
    QStringList s{u"WHERE (P.Tipo IN ("_s + tipos.join(u',') + u")) AND (P.Ativo = "_s + SrvTrue() + u")"_s};
    if (c.Categoria > 0) {
        s << u"AND (P.Categoria = :Categoria)"_s;
        Valores << c.Categoria;
    }
    if (!c.Fornecedor.trimmed().isEmpty()) {
        s << u"AND (P.Código IN (SELECT Produto FROM Produtos_Fornecedores WHERE Fornecedor = :Fornecedor))"_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.trimmed()).toLongLong();
    }
    return s.join(u'\n');
}

} // namespace

namespace fmDISugestaoDeCompras {

QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    const QString de = SrvFDateTime(scInicioDoDia(c.ConsumoDe)), ate = SrvFDateTime(scFimDoDia(c.ConsumoAte));
    QString filtros;
    if (c.Setor > 0) filtros += u" AND (R.Setor = %1)"_s.arg(c.Setor);
    if (c.Unidade > 0) filtros += u" AND (L.Unidade = %1)"_s.arg(c.Unidade);
    const QString deOnde = u"FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R "
                           "ON R.Pedido = P.Código"_s;
    const QString cancelado = SrvByteInByteSet(scCancelado, u"L.Status"_s, false);
    // the stock view sums each product's rows already
    const QString estoque = u"SELECT Produto, QDE AS Estoque, 0.0 AS PréEntrada, 0.0 AS Saídas\nFROM ("_s +
                            FuncoesGerais::ViewEstoque(c.Unidade, c.Setor, 0, TDateTime::now(), false, 1) + u") ES"_s;
    // transfers move stock between sectors: no consumption
    const QString consumo = u"SELECT R.Produto, 0.0, 0.0, SUM(R.QDE * R.Fator)\n"_s + deOnde + u"\nWHERE (L.DataDeEmissão BETWEEN "_s +
                            de + u" AND "_s + ate + u") AND (P.Natureza = -1) AND NOT "_s + cancelado +
                            u" AND (L.Tipo <> %1)"_s.arg(scTransferencia) + filtros + u"\nGROUP BY R.Produto"_s;
    const QString pedido = u"SELECT R.Produto, 0.0, SUM(R.QDE * R.Fator), 0.0\n"_s + deOnde +
                           u"\nWHERE (L.DataDeEmissão IS NULL) AND (P.DataDaRequisição BETWEEN "_s + de + u" AND "_s + ate +
                           u") AND (P.Natureza = 1) AND NOT "_s + cancelado + u" AND (L.Tipo = %1)"_s.arg(scCompra) + filtros +
                           u"\nGROUP BY R.Produto"_s;
    const QString somas = u"SELECT Produto, SUM(Estoque) AS Estoque, SUM(Saídas) AS Saídas, SUM(PréEntrada) AS PréEntrada\nFROM ("_s +
                          estoque + u"\nUNION ALL\n"_s + consumo + u"\nUNION ALL\n"_s + pedido + u") Mv\nGROUP BY Produto"_s;
    // the suggestion is worked out on the product's own row, read once with the group's
    const QString minimo = SrvIsNull(u"P.EstoqueMínimo"_s, u"Sg.Saídas"_s);
    QString sugestao = u"("_s + SrvIIf(u"Sg.Saídas > "_s + minimo, u"Sg.Saídas"_s, minimo) + u" * "_s +
                       SrvNumber(1 + c.Reserva / 100) + u") - ("_s + SrvIIf(u"Sg.Estoque >= 0"_s, u"Sg.Estoque"_s, u"0"_s) +
                       u" + Sg.PréEntrada)"_s;
    // a whole 7 computed as 7.000000000000001 is still 7
    if (c.Arredondar) sugestao = SrvCeil(SrvRound(sugestao, 6));

    QStringList s{u"SELECT * FROM (SELECT"_s, c.Agrupar == 1 ? u"G.Descrição"_s : SrvQuotedStr(u"(GERAL)"_s),
                  u"AS Grupo, P.Código, P.Descrição, P.PreçoDeCompra AS Preço, P.UNE AS UN, P.EstoqueMínimo AS Mínimo, "
                  "P.EstoqueMáximo AS Máximo, Sg.Estoque, Sg.PréEntrada, Sg.Saídas, "_s +
                      sugestao + u" AS Sugestão"_s,
                  u"FROM ("_s + somas + u") Sg INNER JOIN Produtos P ON Sg.Produto = P.Código"_s};
    if (c.Agrupar == 1) s << u"INNER JOIN Categorias G ON P.Categoria = G.Código"_s;
    s << scDosProdutos(c, Valores);
    s << u") Mv\nWHERE "_s + (c.SoCriticos ? u"(Mv.Sugestão > 0.00) AND "_s : QString()) + u"(Mv.Sugestão >= 0.00)"_s;
    s << u"ORDER BY "_s + (c.Agrupar == 1 ? SrvOrderText(u"Mv.Grupo"_s) + u", "_s : QString()) +
             SrvOrderText(u"Mv.Descrição"_s) + u", Mv.Código"_s;
    return s.join(u'\n');
}

QString SqlDosCandidatos(const TCriterios &c, QVariantList &Valores)
{
    Valores.clear();
    return u"SELECT P.Código FROM Produtos P\n"_s + scDosProdutos(c, Valores);
}

QString TextoDosCriterios(const TCriterios &c)
{
    QStringList partes;
    if (c.Unidade > 0) partes << u"Unidade: "_s + c.NomeDaUnidade;
    if (c.Setor > 0) partes << u"Setor: "_s + c.NomeDoSetor;
    if (c.Categoria > 0) partes << u"Categoria: "_s + c.NomeDaCategoria;
    if (!c.Fornecedor.trimmed().isEmpty()) partes << u"Fornecedor: "_s + c.NomeDoFornecedor;
    if (c.SoCriticos) partes << u"Estoque abaixo do mínimo"_s;
    const int dias = int(std::lround(scInicioDoDia(c.ConsumoAte).value() - scInicioDoDia(c.ConsumoDe).value())) + 1;
    partes << u"Consumo "_s + Funcoes::AmaciaPeriodo(0, false, scInicioDoDia(c.ConsumoDe), scFimDoDia(c.ConsumoAte)) +
                  Funcoes::Concorda(u" (%c dia*s)"_s, u' ', dias);
    if (c.Reserva != 0) partes << u"Reserva de "_s + Funcoes::FormatFloat(u",0.##"_s, c.Reserva) + u'%';
    return partes.join(u';');
}

namespace {

enum { cProduto, cData, cPedido, cItem, cFornecedor, cPreco, cQde };

// The purchase lines of the 90 days before Agora, of the branch when one is given.
QString sqlDasCompras(qint16 Unidade, TDateTime Agora)
{
    QString linhas = u"SELECT R.Produto, L.DataDeEmissão, R.Pedido, R.Item, L.Fornecedor, R.Preço, R.QDE\n"
                     "FROM (Lançamentos L INNER JOIN Pedidos P ON P.Lançamento = L.Código) INNER JOIN Pedidos_Produtos R ON "
                     "R.Pedido = P.Código\n"
                     "WHERE (L.DataDeEmissão >= "_s +
                     DataBase::SrvFDateTime(Agora - 90) + u") AND (L.Tipo = %1) AND (P.Natureza = 1)"_s.arg(scCompra);
    if (Unidade > 0) linhas += u" AND (L.Unidade = %1)"_s.arg(Unidade);
    return linhas;
}

// The lines read newest first, as the index on the kind and date of the documents hands them
// over without sorting them.
QString sqlDasMaisNovas(const QString &Linhas) { return Linhas + u"\nORDER BY L.DataDeEmissão DESC"_s; }

// PostgreSQL sends every row of a statement even when its reader stops, one answer per row:
// the server reads the same few newest lines (in full order, each instant's few lines sorted as
// the index hands them over) and sends each product's first of them, with the number of lines
// it read; a reading cut inside an instant has still seen each found product's newest line
// first.
QString sqlDasRecentes(const QString &Linhas, qsizetype Limite)
{
    return u"SELECT DISTINCT ON (U.Produto) U.*, COUNT(*) OVER () AS Lidas\nFROM ("_s + Linhas +
           u"\nORDER BY L.DataDeEmissão DESC, R.Pedido DESC, R.Item DESC LIMIT %1) U\n"
           "ORDER BY U.Produto, U.DataDeEmissão DESC, U.Pedido DESC, U.Item DESC"_s.arg(Limite);
}

// A few lines per product asked: the products still missing after them (those bought long
// ago, or never) are looked for on their own.
qsizetype limiteDeLinhas(qsizetype Produtos) { return 4 * Produtos + 1000; }

} // namespace

// The newest line of each product met in one reading of the purchase lines. Its rows may come
// in the reading's own thread while the caller learns which products it asks for.
class TUltimasCompras::TBusca {
public:
    explicit TBusca(const QString &Linhas) : linhas_(Linhas) {}

    // The products the report may list, known before its rows: the reading may stop, and the
    // products it missed be looked for, before the report asks for the ones it lists.
    void Candidatos(const QList<qint32> &Produtos)
    {
        std::lock_guard trava(mutex_);
        candidatos_ = QSet<qint32>(Produtos.cbegin(), Produtos.cend());
        porCandidatos_ = true;
        if (!pedidos_) procura(candidatos_);
    }
    // The products asked: from now on the others are passed over, and a newest-first reading
    // may stop.
    void Procura(const QList<qint32> &Produtos)
    {
        std::lock_guard trava(mutex_);
        pedidos_ = true;
        procura(QSet<qint32>(Produtos.cbegin(), Produtos.cend()));
    }
    // Nobody will ask: a reading under way stops at its next line.
    void Cancela()
    {
        std::lock_guard trava(mutex_);
        cancelada_ = true;
    }
    // The rows read so far count for nothing: the reading starts again.
    void Reinicia()
    {
        std::lock_guard trava(mutex_);
        faltam_ = procurados_;
        lidas_ = 0;
        primeira_ = true;
        interrompida_ = false;
        chaves_.clear();
        maisNovas_.clear();
        aParte_.clear();
    }

    // A line of the newest-first reading; false once the reading may stop: at the first instant
    // after every product asked was found, or after a few lines per product asked. A product's
    // first line read is its newest but for the lines of the same instant, which the document
    // and item then order. While the products asked are not known, every product's line is
    // kept and the reading goes on.
    bool Linha(const QVector<QVariant> &r)
    {
        const TDateTime data = Funcoes::VarAsDateTime(r[cData]);
        const qint32 produto = Funcoes::VarAsInteger(r[cProduto]);
        std::lock_guard trava(mutex_);
        if (cancelada_) return false;
        if (primeira_ || data != instante_) {
            if (!primeira_ && conhecidos_ && (faltam_.isEmpty() || lidas_ >= limite_)) {
                interrompida_ = true;
                return false;
            }
            primeira_ = false;
            instante_ = data;
        }
        ++lidas_;
        if (conhecidos_ && !procurados_.contains(produto)) return true;
        const TChave chave{data, Funcoes::VarAsInteger(r[cPedido]), Funcoes::VarAsInteger(r[cItem])};
        const auto achada = chaves_.constFind(produto);
        if (achada != chaves_.cend() &&
            (achada->Data != data || std::pair(achada->Pedido, achada->Item) >= std::pair(chave.Pedido, chave.Item)))
            return true;
        chaves_.insert(produto, chave);
        maisNovas_.insert(produto, r);
        faltam_.remove(produto);
        return true;
    }

    // After an interrupted reading, on its connection: the products still missing looked for
    // on their own, a few at a time, so that products the report turns out not to list are
    // soon left alone.
    void Depois(TConnection &Conexao)
    {
        constexpr qsizetype Lote = 64;
        for (;;) {
            QList<qint32> codigos;
            bool todos = false;
            {
                std::lock_guard trava(mutex_);
                if (cancelada_ || !interrompida_ || faltam_.isEmpty()) return;
                todos = aParte_.isEmpty() && faltam_.size() == procurados_.size();
                codigos = QList<qint32>(faltam_.cbegin(), faltam_.cend());
            }
            std::sort(codigos.begin(), codigos.end());
            if (!todos && codigos.size() > Lote) codigos.resize(Lote);
            const QHash<qint32, QVector<QVariant>> achadas = faltantes(Conexao, codigos, todos);
            std::lock_guard trava(mutex_);
            for (const qint32 p : std::as_const(codigos)) {
                aParte_.insert(p);
                faltam_.remove(p);
            }
            for (auto l = achadas.cbegin(); l != achadas.cend(); ++l) maisNovas_.insert(l.key(), l.value());
        }
    }

    // A row of the server's first lines of each product (sqlDasRecentes), the products asked
    // known.
    void Recente(const QVector<QVariant> &r)
    {
        lidas_ = Funcoes::VarAsInteger(r[cQde + 1]);
        const qint32 produto = Funcoes::VarAsInteger(r[cProduto]);
        if (faltam_.remove(produto)) maisNovas_.insert(produto, r);
    }
    // The server's reading ended at its limit: there may be older lines.
    void RecentesAte(qsizetype Limite) { interrompida_ = lidas_ >= Limite; }

    // Once the reading ended: the products still missing after an interrupted reading, and
    // those asked that the reading passed over as not among the candidates, looked for on
    // their own; the lines of the products asked taken, and the suppliers named.
    QHash<qint32, TUltimaCompra> Fim(TConnection *Conexao)
    {
        QSet<qint32> procurar;
        if (interrompida_) procurar = faltam_;
        if (porCandidatos_)
            for (const qint32 p : std::as_const(procurados_))
                if (!candidatos_.contains(p) && !maisNovas_.contains(p) && !aParte_.contains(p)) procurar.insert(p);
        if (!procurar.isEmpty()) {
            QList<qint32> codigos(procurar.cbegin(), procurar.cend());
            std::sort(codigos.begin(), codigos.end());
            const bool todos = aParte_.isEmpty() && procurar.size() == procurados_.size();
            const QHash<qint32, QVector<QVariant>> achadas = faltantes(*Conexao, codigos, todos);
            for (auto l = achadas.cbegin(); l != achadas.cend(); ++l) maisNovas_.insert(l.key(), l.value());
        }
        QHash<qint32, TUltimaCompra> compras;
        QHash<qint32, qint32> fornecedores;
        QSet<qint32> codigos;
        for (auto l = maisNovas_.cbegin(); l != maisNovas_.cend(); ++l) {
            if (!procurados_.contains(l.key())) continue;
            const QVector<QVariant> &r = *l;
            TUltimaCompra u;
            u.Data = Funcoes::VarAsDateTime(r[cData]);
            u.Qde = Funcoes::VarAsFloat(r[cQde]);
            u.Preco = Funcoes::VarAsFloat(r[cPreco]);
            compras.insert(l.key(), u);
            if (!r[cFornecedor].isNull()) {
                fornecedores.insert(l.key(), Funcoes::VarAsInteger(r[cFornecedor]));
                codigos.insert(Funcoes::VarAsInteger(r[cFornecedor]));
            }
        }
        if (codigos.isEmpty()) return compras;
        // the suppliers' names are read once, for the lines kept
        QStringList textos;
        for (const qint32 f : std::as_const(codigos)) textos << QString::number(f);
        QHash<qint32, QString> nomes;
        Conexao->SelectEach(u"SELECT Código, Nome, Telefones, Contato FROM Fornecedores WHERE Código IN ("_s + textos.join(u',') +
                                u')',
                            {}, [&nomes](const QVector<QVariant> &r) {
                                if (r[1].isNull()) return true;
                                QString nome = Funcoes::VarAsString(r[1]) + u' ' + Funcoes::VarAsString(r[2]);
                                const QString contato = Funcoes::VarAsString(r[3]).trimmed();
                                if (!contato.isEmpty()) nome += u" ("_s + contato + u')';
                                nomes.insert(Funcoes::VarAsInteger(r[0]), nome);
                                return true;
                            });
        for (auto f = fornecedores.cbegin(); f != fornecedores.cend(); ++f) compras[f.key()].Fornecedor = nomes.value(f.value());
        return compras;
    }

private:
    struct TChave {
        TDateTime Data;
        qint32 Pedido = 0, Item = 0;
    };

    // The mutex held.
    void procura(const QSet<qint32> &Produtos)
    {
        procurados_ = Produtos;
        faltam_ = procurados_;
        for (auto c = chaves_.cbegin(); c != chaves_.cend(); ++c) faltam_.remove(c.key());
        // looked for on their own already: found then, or bought in none of the days
        for (const qint32 p : std::as_const(aParte_)) faltam_.remove(p);
        limite_ = limiteDeLinhas(procurados_.size());
        conhecidos_ = true;
    }

    // The newest line of each of Codigos among the lines of the days, numbered newest first
    // within each product by the server; Todos when they are every product asked and none was
    // found, read then through the days' purchases rather than product by product.
    QHash<qint32, QVector<QVariant>> faltantes(TConnection &Conexao, const QList<qint32> &Codigos, bool Todos) const
    {
        QString cada = u"SELECT * FROM (SELECT R.Produto, L.DataDeEmissão, R.Pedido, R.Item, L.Fornecedor, R.Preço, R.QDE, "
                       "ROW_NUMBER() OVER (PARTITION BY R.Produto ORDER BY L.DataDeEmissão DESC, R.Pedido DESC, "
                       "R.Item DESC) AS Ordem\n"_s;
        if (Todos) cada += linhas_.mid(linhas_.indexOf(u"\nFROM"_s) + 1);
        else {
            // a few products: their lines are reached through the index of the lines' products,
            // not by going through every purchase of the days (SQLite keeps the order of the
            // tables of a CROSS JOIN; PostgreSQL plans it as any inner join)
            const QString condicoes = linhas_.mid(linhas_.indexOf(u"\nWHERE ("_s) + 8);
            cada += u"FROM Pedidos_Produtos R CROSS JOIN Pedidos P CROSS JOIN Lançamentos L\n"
                    "WHERE (R.Pedido = P.Código) AND (P.Lançamento = L.Código) AND ("_s +
                    condicoes;
            // the codes are the program's own integers
            QStringList textos;
            for (const qint32 p : Codigos) textos << QString::number(p);
            cada += u" AND (R.Produto IN ("_s + textos.join(u',') + u"))"_s;
        }
        const QSet<qint32> pedidos(Codigos.cbegin(), Codigos.cend());
        QHash<qint32, QVector<QVariant>> achadas;
        Conexao.SelectEach(cada + u") U\nWHERE U.Ordem = 1"_s, {}, [&](const QVector<QVariant> &r) {
            const qint32 produto = Funcoes::VarAsInteger(r[cProduto]);
            if (pedidos.contains(produto)) achadas.insert(produto, r);
            return true;
        });
        return achadas;
    }

    const QString linhas_;
    std::mutex mutex_;
    bool conhecidos_ = false, cancelada_ = false, pedidos_ = false, porCandidatos_ = false;
    QSet<qint32> procurados_, faltam_, candidatos_, aParte_;
    qsizetype limite_ = 0, lidas_ = 0;
    bool interrompida_ = false, primeira_ = true;
    TDateTime instante_;
    QHash<qint32, TChave> chaves_;
    QHash<qint32, QVector<QVariant>> maisNovas_;
};

QHash<qint32, TUltimaCompra> UltimasCompras(qint16 Unidade, TDateTime Agora, const QList<qint32> &Produtos)
{
    if (Produtos.isEmpty()) return {};
    TUltimasCompras compras(Unidade, Agora, false);
    return compras.Le(Produtos);
}

TUltimasCompras::TUltimasCompras(qint16 Unidade, TDateTime Agora, bool AoLado, const QString &Candidatos,
                                 const QVariantList &ValoresDosCandidatos)
    : linhas_(sqlDasCompras(Unidade, Agora)), busca_(std::make_unique<TBusca>(linhas_))
{
    TConnection *conexao = ResolveConnection(nullptr, {});
    if (!AoLado || !TLeituraParalela::PodeLerAoLado(conexao)) return;
    if (conexao->Provider() == prSQLite) {
        // the lines read beside, for the candidates when they are given, until the products
        // are known, and then as far as they need; the missing ones looked for there too
        TLeituraParalela::TPasso antes;
        if (!Candidatos.isEmpty())
            antes = [busca = busca_.get(), Candidatos, ValoresDosCandidatos](TConnection &c) {
                QList<qint32> produtos;
                c.SelectEach(Candidatos, ValoresDosCandidatos, [&produtos](const QVector<QVariant> &r) {
                    produtos << Funcoes::VarAsInteger(r[0]);
                    return true;
                });
                busca->Candidatos(produtos);
            };
        leitura_ = std::make_unique<TLeituraParalela>(
            conexao, sqlDasMaisNovas(linhas_), QVariantList{},
            [busca = busca_.get()](const QVector<QVariant> &r) { return busca->Linha(r); },
            [busca = busca_.get()] { busca->Reinicia(); }, std::move(antes),
            [busca = busca_.get()](TConnection &c) { busca->Depois(c); });
    } else {
        // the products not known yet: a few lines per product of the register
        limite_ = limiteDeLinhas(Funcoes::VarAsInteger(conexao->Select(u"SELECT COUNT(*) FROM Produtos"_s).rows.value(0).value(0)));
        leitura_ = std::make_unique<TLeituraParalela>(conexao, sqlDasRecentes(linhas_, limite_));
    }
}

TUltimasCompras::~TUltimasCompras()
{
    if (leitura_) busca_->Cancela();
}

QHash<qint32, TUltimaCompra> TUltimasCompras::Le(const QList<qint32> &Produtos)
{
    TConnection *conexao = ResolveConnection(nullptr, {});
    const std::unique_ptr<TLeituraParalela> leitura = std::move(leitura_);
    busca_->Procura(Produtos);
    if (conexao->Provider() == prSQLite) {
        if (leitura) leitura->Espera();
        else if (!Produtos.isEmpty())
            conexao->SelectEach(sqlDasMaisNovas(linhas_), {}, [this](const QVector<QVariant> &r) { return busca_->Linha(r); });
    } else if (leitura) {
        for (const QVector<QVariant> &r : leitura->Linhas().rows) busca_->Recente(r);
        busca_->RecentesAte(limite_);
    } else if (!Produtos.isEmpty()) {
        const qsizetype limite = limiteDeLinhas(Produtos.size());
        conexao->SelectEach(sqlDasRecentes(linhas_, limite), {}, [this](const QVector<QVariant> &r) {
            busca_->Recente(r);
            return true;
        });
        busca_->RecentesAte(limite);
    }
    return busca_->Fim(conexao);
}

qint32 GravaCotacao(const TCotacao &c)
{
    using namespace FuncoesGrava;
    MovimentoDeEstoque::TDocumento d;
    TInfoLancamento &l = d.Lancamento;
    l.Unidade = c.Unidade > 0 ? c.Unidade : 1;
    l.DataDeRequisicao = c.DataLimite;
    l.DataDeConferencia = c.DataDeEntrega;
    TInfoPedido &p = d.Pedido;
    p.Unidade = l.Unidade;
    p.Setor = c.SetorDeEntrega;
    p.DataDaRequisicao = c.DataLimite;
    Currency total;
    qint16 item = 0;
    for (const TLinha &linha : c.Linhas) {
        if (linha.Sugestao <= 0) continue;
        TInfoPedido_Produto r;
        r.Item = ++item;
        r.Produto = linha.Produto;
        r.Setor = c.SetorDeEntrega;
        r.Qde = Funcoes::MyRound(2, Currency::fromDouble(linha.Sugestao)).toDouble();
        r.Fator = 1;
        r.Preco = linha.Preco;
        r.PrecoTotal = MovimentoDeEstoque::TotalDaLinha(r.Preco, r.Qde);
        total += r.PrecoTotal;
        d.Linhas << r;
    }
    // written as the quotation window starts a branch's quotation: a header that moves no
    // money, its product list an order that moves no stock
    l.Status = 512;
    l.Tipo = MovimentoDeEstoque::TipoDoModulo(9);
    FuncoesGerais::TipoToHistorico(200, true, l.Historico);
    l.Fornecedor = QStringLiteral("0");
    l.Natureza = 0;
    p.Natureza = 0;
    p.Status = 1024;
    p.Vendedor = 0;
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        try {
            // two stations at once: the unique index of open quotations keeps one
            DataBase::TFalhaEsperada esperada;
            SetLancamento(1, l, false);
        } catch (const EDatabaseError &e) {
            if (e.kind() != EDatabaseError::UniqueViolation) throw;
            Funcoes::MyExcept(u"Outra estação acaba de abrir a cotação desta unidade; nada foi gravado."_s);
        }
        p.Lancamento = l.Codigo;
        SetPedido2(1, p);
        for (TInfoPedido_Produto &r : d.Linhas) r.Pedido = p.Codigo;
        SetPedidos_Produtos(1, d.Linhas, true);
        // the lines' sum, zero included, once they are all in
        DataBase::SQLExec(u"UPDATE Lançamentos SET ValorDoLançamento = :Valor, ValorTotal = :Valor WHERE Código = :Codigo"_s,
                          QVariantList{total.toDouble(), l.Codigo});
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    return l.Codigo;
}

} // namespace fmDISugestaoDeCompras

// ---------------------------------------------------------------------------------------------
// The layout

T_fmDISugestaoDeCompras_RL::T_fmDISugestaoDeCompras_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDISugestaoDeCompras_RL"_s);
    qrRelatorio->ReportTitle = u"Sugestão de compras"_s;
    // the newest purchases are read beside the report's statement, from before it runs
    qeRelatorio->BeforeOpen = [this](TDataSet *) {
        ultimas_ = std::make_unique<fmDISugestaoDeCompras::TUltimasCompras>(Unidade, agoraNoServidor(), true, candidatos_,
                                                                             valoresDosCandidatos_);
    };
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const double largura = UsaPapel(QPageSize(QSizeF(a4.height(), a4.width()), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
    Shading = true;
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment a;
    };
    const TColuna colunas[] = {{"Produto", 0, 70, Qt::AlignLeft},       {"UN", 71, 8, Qt::AlignLeft},
                               {"Estq Atual", 80, 18, Qt::AlignRight},  {"Consumo", 99, 18, Qt::AlignRight},
                               {"Compre", 118, 16, Qt::AlignRight},     {"Valor", 135, 20, Qt::AlignRight},
                               {"Fornecedor", 157, 70, Qt::AlignLeft},  {"Data", 228, 17, Qt::AlignLeft},
                               {"Qde", 246, 14, Qt::AlignRight},        {"Preço", 261, largura - 261, Qt::AlignRight}};
    for (const TColuna &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.a;
    }
    const auto texto = [&colunas](TQRBand *banda, const QString &nome, int coluna, std::function<QVariant()> e) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura, t->Alignment = colunas[coluna].a;
        return t;
    };
    const auto qde = [campo](double v) { return Funcoes::FormatFloat(FuncoesGerais::DF_UN(campo(u"UN"_s)->AsString()), v); };
    texto(qrbnDetalhe, u"qrexProduto"_s, 0, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo(u"Código"_s)->Value()) + u' ' + campo(u"Descrição"_s)->AsString();
    });
    texto(qrbnDetalhe, u"qrdbUN"_s, 1, [campo] { return campo(u"UN"_s)->AsString(); });
    auto *estoque = texto(qrbnDetalhe, u"qrdbEstoque"_s, 2, [campo, qde] { return qde(campo(u"Estoque"_s)->AsFloat()); });
    texto(qrbnDetalhe, u"qrdbSaidas"_s, 3, [campo, qde] { return qde(campo(u"Saídas"_s)->AsFloat()); });
    auto *sugestao = texto(qrbnDetalhe, u"qrdbSugestao"_s, 4, [campo, qde] { return qde(campo(u"Sugestão"_s)->AsFloat()); });
    texto(qrbnDetalhe, u"qrexValor"_s, 5, [this] { return Funcoes::FormatFloat(u",0.00;-,0.00"_s, valor_); });
    texto(qrbnDetalhe, u"qrexFornecedor"_s, 6, [this] { return atual_.Fornecedor; });
    texto(qrbnDetalhe, u"qrexData"_s, 7,
          [this] { return !atual_.Data.isNull() ? Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, atual_.Data) : QString(); });
    texto(qrbnDetalhe, u"qrexQde"_s, 8, [this, qde] { return atual_.Qde > 0 ? qde(atual_.Qde) : QString(); });
    texto(qrbnDetalhe, u"qrexPreco"_s, 9,
          [this] { return atual_.Preco > 0 ? Funcoes::FormatFloat(u",0.00;-,0.00"_s, atual_.Preco) : QString(); });
    auto zebra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, zebra, campo, estoque, sugestao](TQRBand *b, bool &imprime) {
        if (zebra) zebra(b, imprime);
        const double preco = campo(u"Preço"_s)->AsFloat();
        valor_ = Funcoes::Rounded(Funcoes::Arredondar2(), 2, Currency::fromDouble(campo(u"Sugestão"_s)->AsFloat() * preco)).toDouble();
        atual_ = compras_.value(campo(u"Código"_s)->AsInteger());
        estoque->FontColor = campo(u"Estoque"_s)->AsFloat() < 0 ? QColor(Qt::red) : QColor(Qt::black);
        sugestao->FontColor = campo(u"Sugestão"_s)->AsFloat() < 0 ? QColor(Qt::red) : QColor(Qt::black);
        for (TSomas *s : {&grupo_, &geral_}) {
            ++s->Itens;
            s->Estoque += campo(u"Estoque"_s)->AsFloat();
            s->Valor += valor_;
            s->Consumo += campo(u"Saídas"_s)->AsFloat();
        }
    };

    qrgrGrupo->Height = 6;
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    texto(qrgrGrupo, u"qrdbGrupo"_s, 0, [campo] { return campo(u"Grupo"_s)->AsString(); })->Font = Relatorio::ReportFont(9, true);
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = {}; };
    // quantities add up in the quantity form, the value in money's two decimals
    const QString soma = u",0.###;(,0.###);-"_s, dinheiro = u",0.00;(,0.00);-"_s;
    const auto rodape = [&, soma, dinheiro](TQRBand *banda, const QString &prefixo, const TSomas *s,
                                             std::function<QString()> titulo) {
        banda->Height = 6;
        banda->Font = Relatorio::ReportFont(8, true);
        texto(banda, prefixo + u"Titulo"_s, 0, [s, titulo] {
            return titulo() + u' ' + (s->Itens == 0 ? u"-"_s : Funcoes::Concorda(u"%c ite+m*ns"_s, u' ', s->Itens));
        });
        auto *e = texto(banda, prefixo + u"Estoque"_s, 2, [s, soma] { return Funcoes::FormatFloat(soma, s->Estoque); });
        texto(banda, prefixo + u"Consumo"_s, 3, [s, soma] { return Funcoes::FormatFloat(soma, s->Consumo); });
        texto(banda, prefixo + u"Valor"_s, 5, [s, dinheiro] { return Funcoes::FormatFloat(dinheiro, s->Valor); });
        banda->BeforePrint = [s, e](TQRBand *, bool &) { e->FontColor = s->Estoque < 0 ? QColor(Qt::red) : QColor(Qt::black); };
    };
    // the product column is wide: the group's title and count go in it
    rodape(qrbnGrupoRodape, u"qrexGrupo"_s, &grupo_,
           [campo] { return u"Total de "_s + campo(u"Grupo"_s)->AsString() + u':'; });
    rodape(qrbnSumario, u"qrexGeral"_s, &geral_, [] { return u"Total Geral:"_s; });
}

void T_fmDISugestaoDeCompras_RL::SetSql(const QString &Sql, const QVariantList &Valores, const QString &Candidatos,
                                        const QVariantList &ValoresDosCandidatos)
{
    candidatos_ = Candidatos;
    valoresDosCandidatos_ = ValoresDosCandidatos;
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

void T_fmDISugestaoDeCompras_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
    grupo_ = geral_ = {};
    compras_.clear();
    if (!PrintReport) return;
    // the newest purchase of the last 90 days of each product listed, read once
    QList<qint32> produtos;
    if (qeRelatorio->Active()) {
        TField *codigo = qeRelatorio->FieldByName(u"Código"_s);
        for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next()) produtos << codigo->AsInteger();
        qeRelatorio->First();
    }
    const std::unique_ptr<fmDISugestaoDeCompras::TUltimasCompras> ultimas = std::move(ultimas_);
    compras_ = ultimas ? ultimas->Le(produtos) : fmDISugestaoDeCompras::UltimasCompras(Unidade, agoraNoServidor(), produtos);
}

// ---------------------------------------------------------------------------------------------
// The dialog

std::function<void(T_R_ &, int)> T_fmDISugestaoDeCompras::Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

T_fmDISugestaoDeCompras::T_fmDISugestaoDeCompras(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(u"fmDISugestaoDeCompras"_s);
    setWindowTitle(u"Sugestão de compras"_s);
    QWidget *p = pnCampos;
    const RelatoriosDeEstoque::TFiltros f = RelatoriosDeEstoque::CriaFiltros(this, tbListagem, dsDados, p);
    qeUnidades_ = f.Unidades, qeSetores_ = f.Setores, qeCategorias_ = f.Categorias, qeFornecedores_ = f.Fornecedores;
    lcUnidade = f.Unidade, lcSetor = f.Setor, lcCategoria = f.Categoria, lcFornecedor = f.Fornecedor;
    tbListagem->AddFieldDef(u"SetorEntrega"_s, TFieldType::Smallint);
    tbListagem->AddField(u"SetorEntrega"_s, TFieldType::Smallint, fkData);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };
    lcSetorEntrega = Consulta(p, "lcSetorEntrega", dsDados, u"SetorEntrega"_s, qeSetores_, u"Descrição"_s);
    cbAgrupar = new QComboBox(p);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    cbAgrupar->addItem(u"Por Categoria"_s, 1);
    cbAgrupar->addItem(u"Não Agrupar"_s, 0);
    edReserva = new QLineEdit(p);
    edReserva->setObjectName(u"edReserva"_s);
    clTipos = new QListWidget(p);
    clTipos->setObjectName(u"clTipos"_s);
    for (const auto &[letra, nome] : scTipos()) {
        auto *item = new QListWidgetItem(nome, clTipos);
        item->setData(Qt::UserRole, letra);
        // only what can be bought and kept in stock
        if (scTiposComprados.contains(letra)) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else {
            item->setFlags(Qt::ItemIsSelectable);
        }
    }
    dpConsumoDe = new QDateEdit(p);
    dpConsumoDe->setObjectName(u"dpConsumoDe"_s);
    dpConsumoAte = new QDateEdit(p);
    dpConsumoAte->setObjectName(u"dpConsumoAte"_s);
    for (QDateEdit *e : {dpConsumoDe, dpConsumoAte}) e->setDisplayFormat(u"dd/MM/yyyy"_s);
    chArredondar = new QCheckBox(u"Arre&dondar a qde sugerida"_s, p);
    chArredondar->setObjectName(u"chArredondar"_s);
    chCriticos = new QCheckBox(u"&Só os produtos com estoque crítico"_s, p);
    chCriticos->setObjectName(u"chCriticos"_s);
    dpDataEntrega = new QDateTimeEdit(p);
    dpDataEntrega->setObjectName(u"dpDataEntrega"_s);
    dpDataConferencia = new QDateTimeEdit(p);
    dpDataConferencia->setObjectName(u"dpDataConferencia"_s);
    for (QDateTimeEdit *e : {dpDataEntrega, dpDataConferencia}) {
        e->setDisplayFormat(u"dd/MM/yyyy HH:mm"_s);
        e->setDateTime(QDateTime::currentDateTime());
        e->setEnabled(false);
    }
    lcSetorEntrega->setEnabled(false);
    buCotacao = new QPushButton(u"Habilitar parâmetros da lista cotação"_s, p);
    buCotacao->setObjectName(u"buCotacao"_s);
    buCotacao->setAutoDefault(false);

    auto *formulario = new QFormLayout;
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"S&etor:"_s, lcSetor);
    formulario->addRow(u"Ca&tegoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(u"&Agrupar:"_s, cbAgrupar);
    formulario->addRow(u"&Reserva (%):"_s, edReserva);
    formulario->addRow(FuncoesForm::Rotulo(u"T&ipos:"_s, clTipos), clTipos);
    auto *consumo = new QHBoxLayout;
    consumo->addWidget(dpConsumoDe);
    consumo->addWidget(FuncoesForm::Rotulo(u"a:"_s, dpConsumoAte, p));
    consumo->addWidget(dpConsumoAte);
    formulario->addRow(FuncoesForm::Rotulo(u"&Consumo de:"_s, dpConsumoDe), consumo);
    formulario->addRow(QString(), chArredondar);
    formulario->addRow(QString(), chCriticos);
    formulario->addRow(QString(), buCotacao);
    formulario->addRow(FuncoesForm::Rotulo(u"Data Limite:"_s, dpDataEntrega), dpDataEntrega);
    formulario->addRow(FuncoesForm::Rotulo(u"Data Entrega:"_s, dpDataConferencia), dpDataConferencia);
    formulario->addRow(FuncoesForm::Rotulo(u"Setor de\nEntrega:"_s, lcSetorEntrega), lcSetorEntrega);
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);
    fm::Handle(buCotacao, &QPushButton::clicked, this, [this] { buCotacaoClick(); });
    // The record rules enable every editor again after each run of the report; the quotation's
    // dates and sector stay as the quotation button left them, and the branch as the number of
    // branches allows.
    const TCtrlEnabledRule regra = CtrlEnabledRule;
    CtrlEnabledRule = [this, regra](QWidget *c, TField *f, bool &tratado) {
        if (c == dpDataEntrega || c == dpDataConferencia || c == lcSetorEntrega || c == lcUnidade) {
            tratado = true;
            c->setEnabled(c == lcUnidade ? FuncoesGerais::NumeroDeUnidades() > 1 : cotacaoHabilitada_);
            return;
        }
        if (regra) regra(c, f, tratado);
    };
}

void T_fmDISugestaoDeCompras::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
}

void T_fmDISugestaoDeCompras::FormShow()
{
    if (!abertas_) {
        abertas_ = true;
        for (TQuery *q : {qeUnidades_, qeSetores_, qeCategorias_, qeFornecedores_}) q->Open();
        FuncoesGerais::NumeroDeUnidades(true);
    }
    T_fmDI::FormShow();
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataEntrega, dpDataConferencia, lcSetorEntrega})
        w->setEnabled(cotacaoHabilitada_);
}

void T_fmDISugestaoDeCompras::novosParametros()
{
    for (const char *campo : {"Unidade", "Setor", "Categoria"}) {
        const int valor = ReadFormConfig(u"lc"_s + QString::fromLatin1(campo), 0);
        if (valor > 0) tbListagem->FieldByName(QString::fromLatin1(campo))->SetAsInteger(valor);
    }
    if (const QString fornecedor = ReadFormConfig(u"lcFornecedor"_s, QString()); !fornecedor.isEmpty())
        tbListagem->FieldByName(u"Fornecedor"_s)->SetAsString(fornecedor);
    const QStringList tipos = ReadFormConfig(u"clTipos"_s, u"P;R;F;B;I;T"_s).split(u';', Qt::SkipEmptyParts);
    for (int i = 0; i < clTipos->count(); ++i) {
        QListWidgetItem *item = clTipos->item(i);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(tipos.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    const int agrupar = cbAgrupar->findData(ReadFormConfig(u"cbAgrupar"_s, 1));
    cbAgrupar->setCurrentIndex(std::max(0, agrupar));
    edReserva->setText(QLocale().toString(ReadFormConfig(u"edReserva"_s, 20.0)));
    chArredondar->setChecked(ReadFormConfig(u"chArredondar"_s, true));
    chCriticos->setChecked(ReadFormConfig(u"chCriticos"_s, true));
    const QDate hoje = QDate::currentDate();
    dpConsumoDe->setDate(hoje.addDays(ReadFormConfig(u"dpConsumoDe"_s, -8)));
    dpConsumoAte->setDate(hoje.addDays(ReadFormConfig(u"dpConsumoAte"_s, -1)));
}

void T_fmDISugestaoDeCompras::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    bool ok = false;
    const double reserva = edReserva->text().trimmed().isEmpty() ? 0 : QLocale().toDouble(edReserva->text().trimmed(), &ok);
    if (!edReserva->text().trimmed().isEmpty() && !ok) {
        edReserva->setFocus();
        Funcoes::MyExcept(u"'%1' não é uma reserva válida. Por favor, digite o percentual em números, como 20 ou 12,5."_s.arg(
            edReserva->text()));
    }
    for (const char *campo : {"Unidade", "Setor", "Categoria"})
        WriteFormConfig(u"lc"_s + QString::fromLatin1(campo), d->FieldByName(QString::fromLatin1(campo))->AsInteger());
    WriteFormConfig(u"lcFornecedor"_s, d->FieldByName(u"Fornecedor"_s)->AsString(), true);
    WriteFormConfig(u"clTipos"_s, Criterios().Tipos.join(u';'));
    WriteFormConfig(u"cbAgrupar"_s, cbAgrupar->currentData().toInt());
    WriteFormConfig(u"edReserva"_s, reserva);
    WriteFormConfig(u"chArredondar"_s, chArredondar->isChecked());
    WriteFormConfig(u"chCriticos"_s, chCriticos->isChecked());
    const QDate hoje = QDate::currentDate();
    WriteFormConfig(u"dpConsumoDe"_s, int(hoje.daysTo(dpConsumoDe->date())));
    WriteFormConfig(u"dpConsumoAte"_s, int(hoje.daysTo(dpConsumoAte->date())));
}

fmDISugestaoDeCompras::TCriterios T_fmDISugestaoDeCompras::Criterios() const
{
    fmDISugestaoDeCompras::TCriterios c;
    const auto inteiro = [this](const char *campo) { return tbListagem->FieldByName(QString::fromLatin1(campo))->AsInteger(); };
    if (lcUnidade->isEnabled()) c.Unidade = qint16(inteiro("Unidade"));
    c.Setor = qint16(inteiro("Setor"));
    c.Categoria = qint16(inteiro("Categoria"));
    c.Fornecedor = tbListagem->FieldByName(u"Fornecedor"_s)->AsString();
    c.Agrupar = cbAgrupar->currentData().toInt();
    c.Reserva = QLocale().toDouble(edReserva->text().trimmed());
    for (int i = 0; i < clTipos->count(); ++i)
        if (clTipos->item(i)->checkState() == Qt::Checked) c.Tipos << clTipos->item(i)->data(Qt::UserRole).toString();
    c.ConsumoDe = TDateTime::fromDate(dpConsumoDe->date());
    c.ConsumoAte = TDateTime::fromDate(dpConsumoAte->date());
    c.Arredondar = chArredondar->isChecked();
    c.SoCriticos = chCriticos->isChecked();
    c.NomeDaUnidade = lcUnidade->currentText();
    c.NomeDoSetor = lcSetor->currentText();
    c.NomeDaCategoria = lcCategoria->currentText();
    c.NomeDoFornecedor = lcFornecedor->currentText();
    return c;
}

void T_fmDISugestaoDeCompras::validaTipos(const QStringList &Tipos)
{
    // with no type the list of types would be empty: nothing to suggest, and said before running
    if (Tipos.isEmpty()) {
        clTipos->setFocus();
        Funcoes::MyExcept_Please(u"marque ao menos um tipo de produto em \"Tipos\"."_s);
    }
}

void T_fmDISugestaoDeCompras::buOKClick()
{
    validaTipos(Criterios().Tipos);
    T_fmDI::buOKClick();
    const fmDISugestaoDeCompras::TCriterios c = Criterios();
    T_fmDISugestaoDeCompras_RL relatorio;
    QVariantList valores, dosCandidatos;
    const QString candidatos = fmDISugestaoDeCompras::SqlDosCandidatos(c, dosCandidatos);
    relatorio.SetSql(fmDISugestaoDeCompras::Sql(c, valores), valores, candidatos, dosCandidatos);
    relatorio.Unidade = c.Unidade;
    relatorio.qrlbDescricao->Caption = fmDISugestaoDeCompras::TextoDosCriterios(c);
    Mostra(relatorio, Preview ? 0 : 1);
}

void T_fmDISugestaoDeCompras::buCotacaoClick()
{
    const qint16 unidade = lcUnidade->isEnabled() && tbListagem->FieldByName(u"Unidade"_s)->AsInteger() > 0
                               ? qint16(tbListagem->FieldByName(u"Unidade"_s)->AsInteger())
                               : qint16(1);
    if (MovimentoDeEstoque::CotacaoAberta(unidade) > 0) Funcoes::MyExcept(u"Já existe uma cotação em aberto."_s);
    if (!cotacaoHabilitada_) {
        cotacaoHabilitada_ = true;
        buCotacao->setText(u"Criar cotação"_s);
        for (QWidget *w : std::initializer_list<QWidget *>{dpDataEntrega, dpDataConferencia, lcSetorEntrega}) w->setEnabled(true);
        Funcoes::Mensagem(u"Preencha a data e o setor para gerar a lista."_s);
        dpDataEntrega->setFocus();
        return;
    }
    fmDISugestaoDeCompras::TCriterios c = Criterios();
    QStringList tipos;
    for (const QString &t : c.Tipos)
        if (scTiposDaCotacao.contains(t)) tipos << t;
    validaTipos(tipos);
    if (tbListagem->isEditing()) tbListagem->Post();
    Funcoes::Mensagem(u"A lista de compras será gerada apenas para os insumos, produtos e beneficiamentos."_s);
    c.Tipos = tipos;
    QVariantList valores;
    TQuery q;
    q.LockType = ltReadOnly;
    q.SetSQL(fmDISugestaoDeCompras::Sql(c, valores));
    for (int i = 0; i < valores.size() && i < q.Parameters().Count(); ++i) q.Parameters().Items(i).Value = valores.at(i);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct TCursor {
        ~TCursor() { QGuiApplication::restoreOverrideCursor(); }
    } cursor;
    q.Open();
    if (q.IsEmpty()) Funcoes::MyExcept(u"Não há sugestões de compras para os parâmetros."_s);
    fmDISugestaoDeCompras::TCotacao cotacao;
    cotacao.Unidade = unidade;
    cotacao.SetorDeEntrega = qint16(tbListagem->FieldByName(u"SetorEntrega"_s)->AsInteger());
    cotacao.DataLimite = TDateTime::fromQDateTime(dpDataEntrega->dateTime());
    cotacao.DataDeEntrega = TDateTime::fromQDateTime(dpDataConferencia->dateTime());
    for (q.First(); !q.Eof(); q.Next())
        cotacao.Linhas << fmDISugestaoDeCompras::TLinha{q.FieldByName(u"Código"_s)->AsInteger(), q.FieldByName(u"Sugestão"_s)->AsFloat(),
                                                        q.FieldByName(u"Preço"_s)->AsCurrency()};
    fmDISugestaoDeCompras::GravaCotacao(cotacao);
    Funcoes::Mensagem(u"Lista de compras gerada!"_s);
}
