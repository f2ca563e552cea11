// A 50-item sale through the cash printers of models 1, 3, 20, 21 (a counter sale), 30 and 250
// (the fiscal base and each driver) onto the emulated fiscal printer, beside model 1's library
// calls made directly: what the document protocol, the formats and the status checks cost on
// top of the device's own work.
#include "BenchDatabase.h"

#include "core/values/Codec.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/BibliotecaFiscalModelo1.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "printing/ImpressoraDoCaixa_IFAF.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/ImpressoraDoCaixa_IFDR.h"
#include "printing/ImpressoraDoCaixa_IFDRRE.h"
#include "printing/ImpressoraDoCaixa_IFPR.h"
#include "printing/ImpressoraDoCaixa_IFUR.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Sells the same item fifty times on an emulated fiscal printer, through each driver class and
// then through bare library calls. Dispositivo prepares the folder that stands for the device and
// points the library loader to it, so it has to exist before a driver or a library is loaded and
// must outlive both. vendaFiscal holds the sale common to all drivers and receives only a function
// that creates the printer. The direct version spells out the same sale as the strings the library
// takes, so price, item count and payment must be changed in both places.
constexpr int Itens = 50;

// The device's private folder, with the library's INI file, set as the library's folder.
class Dispositivo {
public:
    Dispositivo()
    {
        const QString p = pasta_.path();
        // Written in the encoding of the libraries and not in UTF-8. Path leads back to the same
        // private folder, so whatever the library keeps there goes away with it.
        QFile ini(p + QStringLiteral("/BEMAFI32.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(Plataforma::CodecDasBibliotecas().encode(QStringLiteral("[Sistema]\r\nPath=") + p + QStringLiteral("\r\n")));
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The same arrangement for the other library, which has its own file name and section.
        // Both files are always written, so one Dispositivo serves every driver.
        QFile ini20(p + QStringLiteral("/DARUMA32.INI"));
        if (ini20.open(QIODevice::WriteOnly))
            ini20.write(Plataforma::CodecDasBibliotecas().encode(QStringLiteral("[ECF]\r\nPath=") + p + QStringLiteral("\r\n")));
        ini20.close();
        ini20.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Answers the same folder for whatever library is asked for. The path is captured by
        // value, because the function outlives this constructor.
        Plataforma::TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        // The emulated device is found by its folder, so the destructor has to pass the same path
        // to Esquece.
        auto d = Plataforma::TImpressoraFiscalEmulada::Da(p);
        auto programacao = d->Programacao();
        // The direct benchmark pays with this exact name, "Dinheiro".
        programacao.FormasDePagamento[0] = QStringLiteral("Dinheiro");
        d->Programa(programacao);
    }
    ~Dispositivo()
    {
        // This runs before pasta_ is destroyed, so the device is dropped while its folder still
        // exists. The locator is cleared next, since it would go on naming a deleted folder.
        Plataforma::TImpressoraFiscalEmulada::Esquece(pasta_.path());
        Plataforma::TBibliotecaFiscal::DefineLocalizador({});
    }

private:
    QTemporaryDir pasta_;
};

// The sale on the cash printer a driver's Cria makes.
template <class Cria>
void vendaFiscal(benchmark::State &state, Cria &&cria)
{
    bench::Banco banco(prSQLite);
    // Form 1 and plan 1 are the ones the payment below refers to.
    for (const char *sql : {"INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1)",
                            "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (1, 'A VISTA', 1)"})
        banco.conexao().Execute(QString::fromUtf8(sql));
    // Declared outside the try block, so it is still there when the printer object is destroyed,
    // also after an exception.
    Dispositivo dispositivo;
    try {
        // Creating the printer stays outside the timed loop; only complete sales are measured.
        auto caixa = cria();
        TImpProduto item;
        item.Produto = 1;
        item.Descricao = QStringLiteral("CHOPE");
        item.UN = QStringLiteral("UN");
        item.UNFator = 1;
        item.Tributacao = QStringLiteral("I");
        item.Preco = Currency::fromString(QStringLiteral("4.50"));
        item.QDE = 1;
        TImpPagamento pagamento;
        pagamento.PlanoDePagamento = 1;
        // 4.50 x 50 = 225.00, exactly the total of the sale, so the payment leaves neither change
        // nor a balance.
        pagamento.Valor = item.Preco * Itens;
        TImpDocumento documento;
        documento.Tipo = tdVenda;
        for (auto _ : state) {
            // Open, sell, total, pay, close: each pass is a whole document and leaves the printer
            // ready for the next one to be opened.
            caixa->AbreDocumento(tdVenda, odRegistrar, 0, 0, false);
            for (int i = 0; i < Itens; ++i) caixa->VendeItem(item);
            caixa->Totaliza(0, pagamento.Valor, {}, {}, {}, {}, 0, {}, {});
            caixa->EfetuaPagamento(pagamento);
            caixa->FechaDocumento(documento);
        }
    } catch (const Exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_VendaFiscalModelo1(benchmark::State &state)
{
    // Passed as a function so that Cria runs only after vendaFiscal has set up the database and
    // the device.
    vendaFiscal(state, [] { return TImpressoraDoCaixa_IFBM::Cria(1, QStringLiteral("MEM:"), 1); });
}
BENCHMARK(BM_VendaFiscalModelo1)->Unit(benchmark::kMillisecond);

// Model 3 polls for every answer with a pause of 333 ms; the emulated printer answers at once,
// so the pause is left out to measure the driver's own work.
void BM_VendaFiscalModelo3(benchmark::State &state)
{
    // Set before the printer is created, so that any waiting during its creation is skipped as
    // well.
    TImpressoraDoCaixa_IFPR::SetEspera([](int) {});
    vendaFiscal(state, [] { return TImpressoraDoCaixa_IFPR::Cria(1, QStringLiteral("MEM:"), 1); });
    // The setting belongs to the class and not to one printer, so it is put back for whatever runs
    // later. vendaFiscal catches Exception, so such a failure still reaches this line.
    TImpressoraDoCaixa_IFPR::SetEspera({});
}
BENCHMARK(BM_VendaFiscalModelo3)->Unit(benchmark::kMillisecond);

void BM_VendaFiscalModelo30(benchmark::State &state)
{
    vendaFiscal(state, [] { return TImpressoraDoCaixa_IFUR::Cria(1, QStringLiteral("MEM:"), 1); });
}
BENCHMARK(BM_VendaFiscalModelo30)->Unit(benchmark::kMillisecond);

void BM_VendaFiscalModelo20(benchmark::State &state)
{
    vendaFiscal(state, [] { return TImpressoraDoCaixa_IFDR::Cria(1, QStringLiteral("MEM:"), 1); });
}
BENCHMARK(BM_VendaFiscalModelo20)->Unit(benchmark::kMillisecond);

void BM_VendaFiscalModelo21(benchmark::State &state)
{
    vendaFiscal(state, [] { return TImpressoraDoCaixa_IFDRRE::Cria(1, QStringLiteral("MEM:"), 1); });
}
BENCHMARK(BM_VendaFiscalModelo21)->Unit(benchmark::kMillisecond);

void BM_VendaFiscalModelo250(benchmark::State &state)
{
    vendaFiscal(state, [] { return TImpressoraDoCaixa_IFAF::Cria(1, QStringLiteral("MEM:"), 1); });
}
BENCHMARK(BM_VendaFiscalModelo250)->Unit(benchmark::kMillisecond);

// The yardstick: the library calls of the same sale, each followed by the status read, made
// directly on the loaded library.
void BM_VendaFiscalDireta(benchmark::State &state)
{
    using namespace Plataforma::Modelo1;
    Dispositivo dispositivo;
    try {
        auto biblioteca = Plataforma::TBibliotecaFiscal::Carrega(QStringLiteral("BEMAFI32.DLL"));
        // Completes the short name with the prefix of the exported functions. All six are looked
        // up before the loop, so the search for symbols is not timed.
        auto liga = [&](const char *nome) { return QStringLiteral("Bematech_FI_") + QString::fromLatin1(nome); };
        auto abre = biblioteca->CarregaFuncao<PAbreCupom>(liga("AbreCupom"));
        auto vende = biblioteca->CarregaFuncao<PVendeItem>(liga("VendeItem"));
        auto inicia = biblioteca->CarregaFuncao<PIniciaFechamentoCupom>(liga("IniciaFechamentoCupom"));
        auto paga = biblioteca->CarregaFuncao<PEfetuaFormaPagamento>(liga("EfetuaFormaPagamento"));
        auto termina = biblioteca->CarregaFuncao<PTerminaFechamentoCupom>(liga("TerminaFechamentoCupom"));
        auto retorno = biblioteca->CarregaFuncao<PRetornoImpressora>(liga("RetornoImpressora"));
        int ack = 0, st1 = 0, st2 = 0;
        // Accepts a call only if it returned 1, the status read returned 1, ack is 6 and both
        // status values are zero. The tests stop at the first failure, so after a refused call the
        // status is not read.
        auto confere = [&](int r) {
            if (r != 1 || retorno(&ack, &st1, &st2) != 1 || ack != 6 || st1 || st2) state.SkipWithError("recusado");
        };
        for (auto _ : state) {
            confere(abre(""));
            // The price travels as digits without a separator: 4.50 becomes 00000450.
            for (int i = 0; i < Itens; ++i)
                confere(vende("0000000000001", "CHOPE                        ", "II", "I", "0001", 2, "00000450", "$", "0000"));
            confere(inicia("A", "$", "00000000000000"));
            // Fifty items of 450 cents make 22500, padded with zeros to 14 digits.
            confere(paga("Dinheiro", "00000000022500"));
            confere(termina(""));
        }
    } catch (const Exception &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_VendaFiscalDireta)->Unit(benchmark::kMillisecond);

} // namespace
