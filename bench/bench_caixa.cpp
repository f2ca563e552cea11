// A sale of 40 lines through the cash printer: the document protocol, the text receipt with
// its header (an ID claimed in the database), items, totals, payments and footer, sent to a
// file of the spool folder; beside it, the same receipt's bytes written to that file directly.
#include "BenchDatabase.h"
#include "SpoolDeTeste.h"

#include "core/config/DadosDaEmpresa.h"
#include "platform/ImpressaoLocal.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixaTexto.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The printing services over a spool folder of their own: the till prints into caixa.prn there.
struct Spool : SpoolDeTeste {
    Spool() { Instala(); }
    QString arquivo() const { return Pasta() + QStringLiteral("/caixa.prn"); }
};

// The till's sale: 40 lines, a service charge, cash and a second form.
void venda(TCustomImpressoraDoCaixa &caixa)
{
    caixa.AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
    Currency subtotal;
    for (int i = 1; i <= 40; ++i) {
        TImpProduto p;
        p.Produto = 1;
        p.Descricao = QStringLiteral("PORÇÃO DE FRITAS C/ QUEIJO %1").arg(i);
        p.UN = QStringLiteral("UN");
        p.UNFator = 1;
        p.QDE = 2;
        p.Preco = Currency::fromString(QStringLiteral("18,50"));
        caixa.VendeItem(p);
        subtotal += p.Preco * 2;
    }
    const Currency servico = subtotal / 10.0;
    caixa.Totaliza(0, subtotal, {}, {}, {}, {}, 10, servico, {});
    TImpPagamento dinheiro;
    dinheiro.FormaDePagamento = 1;
    dinheiro.Valor = subtotal + servico + 50;
    caixa.EfetuaPagamento(dinheiro);
    TImpDocumento d;
    d.Tipo = tdVenda;
    d.DataDeEmissao = TDateTime::encode(2026, 12, 15, 22, 40);
    d.PercentualDeServico = 10;
    d.Corpo = QStringLiteral("Obrigado pela preferência!");
    caixa.FechaDocumento(d);
}

void prepara(bench::Banco &banco)
{
    banco.conexao().Execute(QString::fromUtf8(
        "UPDATE Unidades SET Endereço = 'RUA DAS FLORES', Número = 123, Bairro = 'CENTRO', CEP = '01310100', "
        "Cidade = 'SÃO PAULO', UF = 'SP', Telefones = '(11) 3333-4444' WHERE Código = 1"));
    banco.conexao().Execute(QString::fromUtf8(
        "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES (1, 'DINHEIRO', 'DIN', 1, 1)"));
    Funcoes::EsqueceDadosDaEmpresa();
    Funcoes::InfoSessao().NomeDoUsuario = QStringLiteral("CAIXA");
}

void BM_CaixaVendaDe40Itens(benchmark::State &state)
{
    bench::Banco banco(TProvider(state.range(0)));
    prepara(banco);
    Spool spool;
    {
        TImpressoraDoCaixa_MT caixa(1, 0, spool.arquivo() + QStringLiteral(";DRIVER=EPSON_POS;CODEPAGE=850"), 1);
        for (auto _ : state) venda(caixa);
    }
    Funcoes::EsqueceDadosDaEmpresa();
}
BENCHMARK(BM_CaixaVendaDe40Itens)->Apply(bench::motores);

// The yardstick: the bytes of that receipt, made once, appended to the same kind of file.
void BM_CaixaVendaDe40ItensDireto(benchmark::State &state)
{
    QByteArray bytes;
    {
        bench::Banco banco(prSQLite);
        prepara(banco);
        Spool spool;
        {
            TImpressoraDoCaixa_MT caixa(1, 0, spool.arquivo() + QStringLiteral(";DRIVER=EPSON_POS;CODEPAGE=850"), 1);
            QFile::remove(spool.arquivo());
            venda(caixa);
        }
        QFile f(spool.arquivo());
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        Funcoes::EsqueceDadosDaEmpresa();
    }
    if (bytes.isEmpty()) {
        state.SkipWithError("o recibo não foi impresso");
        return;
    }
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("caixa.prn"));
    for (auto _ : state) {
        QFile file(caminho);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            state.SkipWithError("arquivo");
            break;
        }
        file.write(bytes);
        file.close();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}
BENCHMARK(BM_CaixaVendaDe40ItensDireto)->Unit(benchmark::kMicrosecond);

} // namespace
