// The production tickets of a 20-line round, half for the kitchen and half for the bar, on two
// text printers whose outlets are spool files: the lines read, sorted, laid out and sent; beside
// the same bytes written straight into the same files, one open, write and close per ticket.

#include "BenchDatabase.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Utf8.h"
#include "platform/ImpressaoLocal.h"
#include "printing/Impressoras.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int LinhasDaRodada = 20;

// The spool folder and the machine's printing services pointed at it, for one run.
class SaidasDasComandas {
public:
    SaidasDasComandas()
    {
        Plataforma::TOpcoesDaImpressao opcoes;
        opcoes.PastaDeSpool = pasta_.path();
        opcoes.DestinosCups = [] { return QList<Plataforma::TDestinoCups>(); };
        servicos_ = std::make_unique<Plataforma::TImpressaoDaMaquina>(opcoes);
        Plataforma::SetImpressao(servicos_.get());
        Impressoras::EsvaziaCache();
    }
    ~SaidasDasComandas()
    {
        Impressoras::EsvaziaCache();
        Plataforma::SetImpressao(nullptr);
    }
    QString arquivo(int impressora) const { return pasta_.filePath(QStringLiteral("impressora%1.prn").arg(impressora)); }

private:
    QTemporaryDir pasta_;
    std::unique_ptr<Plataforma::TImpressaoDaMaquina> servicos_;
};

struct RodadaDeComandas {
    qint32 lancamento = 0, pedido = 0;
};

// A table's tab with one round of 20 lines, alternating between the kitchen and the bar.
RodadaDeComandas registrosDasComandas(bench::Banco &banco, const SaidasDasComandas &saidas)
{
    TConnection &c = banco.conexao();
    c.Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)"));
    c.Execute(u8("INSERT INTO Setores (Código, Descrição, Sigla) VALUES (1, 'COZINHA', 'COZ'), (2, 'BAR', 'BAR')"));
    for (int i : {1, 2})
        c.Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (:C, :D, :F)"),
                  {i, QStringLiteral("SETOR %1").arg(i), saidas.arquivo(i) + u8(";DRIVER=EPSON_POS;COLUNAS=48")});
    for (int p = 2; p <= LinhasDaRodada + 1; ++p)
        c.Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Setor, Impressora) "
                     "VALUES (:C, :D, 'P', 1, 'UN', 'UN', :S, :S)"),
                  {p, QStringLiteral("PRODUTO DE NÚMERO %1").arg(p), 1 + p % 2});
    RodadaDeComandas r;
    r.lancamento = qint32(DataBase::InsertReturningID(
        u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Cliente, Histórico) VALUES (17, 1, 12, '0', '1.01')"),
        QVariantList{}, u8("Código")));
    r.pedido = qint32(DataBase::InsertReturningID(
        u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade) VALUES (:L, -1, 1)"), QVariantList{r.lancamento},
        u8("Código")));
    for (int i = 1; i <= LinhasDaRodada; ++i)
        c.Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Observações) "
                     "VALUES (:P, :I, 0, :R, :S, 1, :O)"),
                  {r.pedido, i, i + 1, 1 + (i + 1) % 2, i % 3 == 0 ? QVariant(u8("SEM GELO")) : QVariant()});
    FuncoesInfo::FinalizaFuncoesInfo();
    Funcoes::ResetConfig();
    return r;
}

void BM_ComandasDe20Linhas(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    SaidasDasComandas saidas;
    const RodadaDeComandas r = registrosDasComandas(banco, saidas);
    for (auto _ : state) FuncoesRestaurante::ImprimaPedido2(1, r.lancamento, 17, 12, r.pedido, 0, 0);
    if (QFileInfo(saidas.arquivo(1)).size() == 0 || QFileInfo(saidas.arquivo(2)).size() == 0)
        state.SkipWithError("nada impresso");
}
BENCHMARK(BM_ComandasDe20Linhas)->Apply(bench::motores)->Unit(benchmark::kMicrosecond);

// The yardstick: the bytes one round sends to each printer (one ticket each), written directly.
void BM_ComandasBytesDiretos(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    SaidasDasComandas saidas;
    const RodadaDeComandas r = registrosDasComandas(banco, saidas);
    FuncoesRestaurante::ImprimaPedido2(1, r.lancamento, 17, 12, r.pedido, 0, 0);
    QByteArray bytes[2];
    for (int i : {1, 2}) {
        QFile f(saidas.arquivo(i));
        if (f.open(QIODevice::ReadOnly)) bytes[i - 1] = f.readAll();
    }
    if (bytes[0].isEmpty() || bytes[1].isEmpty()) state.SkipWithError("nada impresso");
    const QByteArray caminhos[2] = {QFile::encodeName(saidas.arquivo(1)), QFile::encodeName(saidas.arquivo(2))};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const int fd = ::open(caminhos[i].constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            benchmark::DoNotOptimize(::write(fd, bytes[i].constData(), size_t(bytes[i].size())));
            ::close(fd);
        }
    }
}
BENCHMARK(BM_ComandasBytesDiretos)->Apply(bench::motores)->Unit(benchmark::kMicrosecond);

} // namespace
