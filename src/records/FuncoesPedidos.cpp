#include "records/FuncoesPedidos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <array>

namespace FuncoesPedidos {

namespace {

// Below the sold product a recipe is followed through six nested levels: the top call runs at
// level 0, nested calls at 1 to 6.
constexpr int NivelMaximo = 6;

// One kept component query per nesting level: a level's rows are still being walked while the
// deeper levels run.
std::array<int, 8> g_slots{-1, -1, -1, -1, -1, -1, -1, -1};
int g_nivel = 0;

// The kinds that keep a stock balance.
bool TemSaldo(const QString &Tipo)
{
    return Tipo.size() == 1 && Tipo != u";" && QStringLiteral("P;R;F;B;I;T").contains(Tipo);
}

// Components of these kinds have a recipe of their own to follow.
bool Composto(const QString &Tipo) { return Tipo == u"C" || Tipo == u"P"; }

QString Citado(const QString &Texto) { return u'\'' + QString(Texto).replace(u'\'', QStringLiteral("''")) + u'\''; }

} // namespace

double SaldoDoProduto(qint32 Produto, qint16 Unidade, qint16 Setor, TDateTime Momento)
{
    if (FuncoesGerais::NumeroDeUnidades() < 2) Unidade = 0;
    if (Momento.isNull()) Momento = TDateTime::now();
    FuncoesInfo::TInfoProduto info;
    FuncoesInfo::GetInfoProduto(Produto, info);
    if (!TemSaldo(info.Tipo)) return 0;
    const QVariant linha = DataBase::ResultQuery(FuncoesGerais::ViewEstoque(Unidade, Setor, Produto, Momento, false, 1));
    const QVariantList colunas = linha.toList();
    return colunas.size() > 1 ? Funcoes::VarAsFloat(colunas.at(1)) : 0;
}

void SubItens(FuncoesGrava::TAInfoPedido_Produto &Linhas, qint32 Pedido, qint16 Item, qint16 &SubItem,
              qint32 Produto, qint16 Setor, double Quantidade, qint32 Ambiente)
{
    // The level this call found is the level it leaves, also when the expansion fails: a failed
    // expansion must not shift the slots of later calls.
    struct Restaura {
        int nivel = g_nivel;
        ~Restaura() { g_nivel = nivel; }
    } restaura;

    TQuery *q = DataBase::RecursiveQuery(
        g_slots.at(g_nivel), Produto,
        QStringLiteral("SELECT C.Produto2, C.QDE, P.PercentualDePerda, P.Tipo, P.UNAFator "
                       "FROM Produtos_Composições C INNER JOIN Produtos P ON C.Produto2 = P.Código "
                       "WHERE (C.Produto = :Produto) AND (C.Baixar = ") + DataBase::SrvTrue() + u')',
        DataBase::pltReadOnly, DataBase::pctStatic, true);

    for (q->First(); !q->Eof(); q->Next()) {
        const qint32 componente = q->FieldByName(QStringLiteral("Produto2"))->AsInteger();
        const double qde = q->FieldByName(QStringLiteral("QDE"))->AsFloat();
        const QString tipo = q->FieldByName(QStringLiteral("Tipo"))->AsString();
        const Currency base = Currency::fromDouble(qde) * Quantidade;
        const Currency perda = Funcoes::Rounded(
            Funcoes::Arredondar2(), 4, Currency::fromDouble(q->FieldByName(QStringLiteral("PercentualDePerda"))->AsFloat() / 100));
        const Currency quantidade = Funcoes::MyTrunc(4, Currency::fromDouble(base.toDouble() + qde * Quantidade * perda.toDouble()));
        if (quantidade < Currency::fromRaw(1)) continue;

        FuncoesInfo::TInfoProduto_Ambiente ambiente;
        FuncoesInfo::GetInfoProduto_Ambiente(componente, Ambiente, ambiente);
        FuncoesGrava::TInfoPedido_Produto linha;
        linha.Pedido = Pedido;
        linha.Item = Item;
        linha.SubItem = ++SubItem;
        linha.Produto = componente;
        linha.TipoDoProduto = tipo.isEmpty() ? QChar() : tipo.at(0);
        linha.Setor = ambiente.SetorEfetivo != 0 ? ambiente.SetorEfetivo : Setor;
        linha.Qde = quantidade.toDouble();
        linha.Fator = 1;
        Linhas.append(linha);

        if (Composto(tipo)) {
            if (g_nivel + 1 > NivelMaximo) {
                FuncoesInfo::TInfoProduto info;
                FuncoesInfo::GetInfoProduto(Produto, info);
                Funcoes::MyExcept_Sorry(QStringLiteral("o número máximo de consultas aninhadas foi alcançado para o produto ") +
                                        Citado(info.Descricao) + u'.');
            }
            ++g_nivel;
            SubItens(Linhas, Pedido, Item, SubItem, componente, qint16(linha.Setor), linha.Qde, Ambiente);
            --g_nivel;
        }
    }
}

void FinalizaFuncoesPedidos()
{
    for (int &slot : g_slots) {
        if (slot >= 1) DataBase::RecursiveQueryFree(slot);
        slot = -1;
    }
    g_nivel = 0;
}

} // namespace FuncoesPedidos
