/*
 * Ties the customer, supplier and seller windows to the rest of the program. A single installation
 * call registers a factory under a class name for the windows listed and fills hook variables that
 * belong to the finance modules, so code there can run something here without including it. The
 * hooks about the open customer search the live widgets at the moment of the call, so no window
 * pointer is stored that could dangle. Apart from this, one routine redirects the references of a
 * table row to another row, working from the relationships the database itself reports.
 */
#include "customers/Favorecidos.h"

#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/fmCNFavorecidosClientes.h"
#include "customers/fmCNFavorecidosFornecedores.h"
#include "customers/fmCNFavorecidosVendedores.h"
#include "customers/fmDLEMail.h"
#include "customers/fmAgenda.h"
#include "customers/fmCNFavorecidos_DI.h"
#include "customers/fmDIClientes.h"
#include "customers/fmDICurvaABCConsumoCliente.h"
#include "customers/fmDLAnaliseDeVendas.h"
#include "customers/fmDICurvaABC_Vendas.h"
#include "customers/fmDIComissoes.h"
#include "customers/fmDIEntregadores.h"
#include "customers/fmDIFaturamento.h"
#include "customers/fmDIOcorrencias.h"
#include "customers/fmDIPedidos.h"
#include "customers/fmDTFaturamento.h"
#include "customers/grOcorrencias.h"
#include "finance/GanchosDeCobranca.h"
#include "finance/fmCNFavorecidosClientes_RN2.h"
#include "finance/fmDICobrancas.h"
#include "finance/fmDIReceitas.h"
#include "finance/RelatoriosFinanceiros.h"
#include "customers/fmDICobrancas_RL.h"
#include "customers/fmDIReceitas_RL_Posicao.h"
#include "shell/Janelas.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;

namespace Favorecidos {

namespace {

// Finds a visible customer register, or returns null. A hidden one does not count, even if it
// still holds a record. Use the pointer at once: nothing guards it against the window being
// destroyed later.
T_fmCNFavorecidosClientes_DL *clienteAberto()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<T_fmCNFavorecidosClientes_DL *>(w); f && f->isVisible()) return f;
    // A register embedded in another window is not a top-level widget, so the second pass looks
    // through all widgets. Searching the top-level ones first gives a free-standing register
    // priority over an embedded one.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *f = qobject_cast<T_fmCNFavorecidosClientes_DL *>(w); f && f->isVisible()) return f;
    return nullptr;
}

} // namespace

void Instala()
{
    // The text is the key of the window and has to stay equal to the name its callers ask for; the
    // compiler cannot check it.
    Janelas::Registra(u"T_fmCNFavorecidosClientes_DL"_s, [](QWidget *parent) { return new T_fmCNFavorecidosClientes_DL(parent); },
                      Janelas::TModo::Filha);
    Janelas::Registra(u"T_fmCNFavorecidosFornecedores"_s,
                      [](QWidget *parent) { return new T_fmCNFavorecidosFornecedores(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(u"T_fmCNFavorecidosVendedores"_s,
                      [](QWidget *parent) { return new T_fmCNFavorecidosVendedores(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(u"T_fmCNFavorecidosVendedores2"_s,
                      [](QWidget *parent) { return new T_fmCNFavorecidosVendedores2(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(u"T_fmDLEMail"_s, [](QWidget *parent) { return new T_fmDLEMail(parent); });
    Janelas::Registra(u"T_grOcorrencias"_s, [](QWidget *parent) { return new T_grOcorrencias(parent); }, Janelas::TModo::Filha);
    Janelas::Registra(u"T_fmAgenda"_s, [](QWidget *parent) { return new T_fmAgenda(parent); }, Janelas::TModo::Filha);
    T_fmCNFavorecidosClientes::Negociar = fmCNFavorecidosClientes_RN2::Negociar;
    // The receivables report's "Posição financeira" and the collection report's debtors print
    // on the customer reports' layouts.
    fmDIReceitas::PosicaoFinanceira = [](const fmDIReceitas::TPosicao &P, int Tag) {
        // The layout is a local object, so everything it prints from must be set before Mostra,
        // and it is destroyed when the hook returns.
        T_fmDIReceitas_RL_Posicao r;
        r.NaturezaDoFavorecido = P.Natureza;
        // With no conditions this gives an empty filter, and then no values are collected below. A
        // condition that contains OR must bring its own parentheses, because AND binds tighter.
        r.FiltroDoFavorecido = P.Filtros.join(u" AND "_s);
        // the layout binds its filter's values in the order the filter names them
        static const QRegularExpression nome(u":([A-Za-z_][A-Za-z0-9_]*)"_s);
        // A name used twice gets one value, at its first place: "A >= :De AND B = :Cli AND C >=
        // :De" yields the values of De and Cli, in that order.
        QStringList vistos;
        for (auto it = nome.globalMatch(r.FiltroDoFavorecido); it.hasNext();) {
            const QString n = it.next().captured(1);
            if (vistos.contains(n)) continue;
            vistos << n;
            r.ValoresDoFiltro << P.Valores.value(n);
        }
        r.InformacoesDoEmitente = P.Cabecalho;
        r.MostrarContas = P.Contas;
        r.MostrarPedidos = P.Pedidos;
        r.MostrarPrecos = P.Precos;
        r.HistoricoFiltro = P.Historico;
        // Faixa chooses which pair of dates receives the period: 3 the issue dates, 4 the due
        // dates, 6 the payment dates. With another value De and Ate are not used and the layout
        // keeps its own defaults.
        switch (P.Faixa) {
        case 3: r.EmissaoInicial = P.De, r.EmissaoFinal = P.Ate; break;
        case 4: r.VencimentoInicial = P.De, r.VencimentoFinal = P.Ate; break;
        case 6: r.PagamentoInicial = P.De, r.PagamentoFinal = P.Ate; break;
        default: break;
        }
        r.qrlbDescricao->Caption = P.Criterios;
        FavorecidosDI::Mostra(r, Tag);
    };
    fmDICobrancas::ClientesDevedores = [](const QString &Sql, const QVariantMap &Valores, const QString &Criterios, int Tag) {
        T_fmDICobrancas_RL r;
        // The statement goes in before its values, since the values are applied to the parameters
        // that this text names.
        r.qeRelatorio->SetSQL(Sql);
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, Valores);
        r.qrlbDescricao->Caption = Criterios;
        FavorecidosDI::Mostra(r, Tag);
    };
    Janelas::Registra(u"T_fmCNFavorecidos_DI"_s, [](QWidget *parent) { return new T_fmCNFavorecidos_DI(parent); });
    Janelas::Registra(u"T_fmDICurvaABC_Vendas"_s, [](QWidget *parent) { return new T_fmDICurvaABC_Vendas(parent); });
    Janelas::Registra(u"T_fmDIEntregadores"_s, [](QWidget *parent) { return new T_fmDIEntregadores(parent); });
    Janelas::Registra(u"T_fmDIComissoes"_s, [](QWidget *parent) { return new T_fmDIComissoes(parent); });
    Janelas::Registra(u"T_fmDIFaturamento"_s, [](QWidget *parent) { return new T_fmDIFaturamento(parent); });
    Janelas::Registra(u"T_fmDTFaturamento"_s, [](QWidget *parent) { return new T_fmDTFaturamento(parent); });
    Janelas::Registra(u"T_fmDIClientes"_s, [](QWidget *parent) { return new T_fmDIClientes(parent); });
    Janelas::Registra(u"T_fmDLAnaliseDeVendas"_s, [](QWidget *parent) { return new T_fmDLAnaliseDeVendas(parent); });
    Janelas::Registra(u"T_fmDICurvaABCConsumoCliente"_s,
                      [](QWidget *parent) { return new T_fmDICurvaABCConsumoCliente(parent); });
    Janelas::Registra(u"T_fmDIOcorrencias"_s, [](QWidget *parent) { return new T_fmDIOcorrencias(parent); });
    Janelas::Registra(u"T_fmDIPedidos"_s, [](QWidget *parent) { return new T_fmDIPedidos(parent); });
    GanchosDeCobranca::CodigoDoClienteAberto = [] { return CodigoDoClienteAberto(); };
    // The page number comes from another module, so one outside the tabs is ignored, as is a call
    // while no register is open. With 5 tabs, 0 to 4 are accepted.
    GanchosDeCobranca::PaginaDoClienteAberto = [](int pagina) {
        if (auto *f = clienteAberto(); f && pagina >= 0 && pagina < f->pcCampos->count()) f->pcCampos->setCurrentIndex(pagina);
    };
}

// Null stands both for no open register and for a register whose code is still empty, so callers
// have one case to test.
QVariant CodigoDoClienteAberto()
{
    auto *f = clienteAberto();
    if (!f) return Funcoes::VarNull();
    const QString codigo = f->CodigoDoFavorecido();
    return codigo.isEmpty() ? Funcoes::VarNull() : QVariant(codigo);
}

void TransfereReferencias(const QString &Tabela, const QVariant &De, const QVariant &Para, const QStringList &Fixas,
                          const QStringList &Apagar)
{
    // Fixas goes first and keeps its spelling. A relationship that differs from an entry just in
    // letter case is the same column and is not added, so "Pedidos;Cliente" and "pedidos;cliente"
    // lead to one update.
    QStringList colunas = Fixas;
    QStringList relacionadas;
    DataBase::GetRelationships(Tabela, relacionadas);
    for (const QString &r : std::as_const(relacionadas))
        if (!colunas.contains(r, Qt::CaseInsensitive)) colunas << r;
    // Deletions come before the updates and touch just the rows that hold De; rows that already
    // belong to Para stay. A table this database lacks is skipped.
    for (const QString &r : std::as_const(Apagar)) {
        const QString tabela = r.section(u';', 0, 0), coluna = r.section(u';', 1, 1);
        if (DataBase::TableExists(tabela)) DataBase::DeleteQuery(tabela, coluna, De);
    }
    for (const QString &r : std::as_const(colunas)) {
        const QString tabela = r.section(u';', 0, 0), coluna = r.section(u';', 1, 1);
        // The comparison covers the whole "Tabela;Coluna" text. Another column of the same table,
        // if listed, is therefore still updated in the rows that remain.
        if (Apagar.contains(r, Qt::CaseInsensitive)) continue;
        // The same column is both the condition and the target: rows that hold De there receive
        // Para.
        DataBase::UpdateQuery(tabela, coluna, De, coluna, Para);
    }
}

} // namespace Favorecidos
