// A 60-line receipt printed through a text printer onto a file outlet, beside writing the
// same bytes to the file directly: what building, encoding and chunking a document costs on
// top of the write itself.
#include "platform/ImpressaoBruta.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// An outlet that appends each job to a file of a private folder.
class ImpressaoEmArquivo : public Plataforma::TImpressao {
public:
    // The path is kept for Localiza, which hands it out again as the address of the destination.
    explicit ImpressaoEmArquivo(QString caminho) : caminho_(std::move(caminho)) {}
    // Ignores both arguments and reports success, so whatever printer name is asked for ends in
    // the one file. The address set here is what CriaSaida later receives.
    Plataforma::TResolucao Localiza(const QString &, const QString &) override
    {
        Plataforma::TResolucao r;
        r.Situacao = Plataforma::TResolucao::Encontrada;
        r.Destino.Tipo = Plataforma::TDestino::Arquivo;
        r.Destino.Nome = QStringLiteral("Bancada");
        r.Destino.Endereco = caminho_;
        return r;
    }
    QStringList ImpressorasInstaladas() override { return {}; }
    // Each call makes a new outlet with its own file handle, and the caller owns it.
    std::unique_ptr<Plataforma::TSaidaBruta> CriaSaida(const Plataforma::TDestino &d) override
    {
        return std::make_unique<Saida>(d.Endereco);
    }
    bool ImprimeArquivoDeTexto(const QString &, QString &) override { return false; }
    bool AbreNoPrograma(const QString &, QString &) override { return false; }
    QStringList PortasDisponiveis() override { return {}; }

private:
    class Saida : public Plataforma::TSaidaBruta {
    public:
        explicit Saida(const QString &caminho) : file_(caminho) {}
        // Append keeps the earlier jobs, so the file grows during the run; the yardstick opens its
        // file in the same way.
        bool Abre() override { return file_.open(QIODevice::WriteOnly | QIODevice::Append); }
        bool IniciaJob(const QString &) override { return true; }
        qint64 Escreve(const QByteArray &bytes) override { return file_.write(bytes); }
        // QFile buffers its writes, so the flush passes the job on to the system and reports a
        // failure here instead of at closing.
        bool TerminaJob() override { return file_.flush(); }
        bool Fecha() override
        {
            file_.close();
            return true;
        }
        QString Erro() const override { return file_.errorString(); }

    private:
        QFile file_;
    };
    QString caminho_;
};

// Title, rule, 56 items, double rule and total make 60 lines. BM_ReciboDireto repeats these calls,
// so a change here must be made there too.
void recibo(TTextPrinter &p)
{
    p.SetStyle(3);
    p.WriteLn(QStringLiteral("RECIBO"));
    p.SetStyle(0);
    p.Line();
    for (int i = 1; i <= 56; ++i)
        p.WriteLn(QStringLiteral("%1 Porção de fritas c/ queijo  2 x 18,50   37,00").arg(i, 3));
    p.DoubleLine();
    p.WriteLn(QStringLiteral("Total                                 2.072,00"));
    // Ends the document, so the same printer object can take the next receipt in the following
    // pass.
    p.EndDoc(1, true, true);
}

void BM_ReciboNaImpressora(benchmark::State &state)
{
    QTemporaryDir dir;
    ImpressaoEmArquivo servicos(dir.filePath(QStringLiteral("spool.prn")));
    // Installed before the printer is created, since its name is resolved through this service.
    Plataforma::SetImpressao(&servicos);
    {
        // The inner block destroys the printer while the service is still installed; only then is
        // the pointer to the local object cleared.
        TTextPrinter p(QStringLiteral("BANCADA;DRIVER=EPSON_POS;CODEPAGE=850"));
        for (auto _ : state) recibo(p);
    }
    Plataforma::SetImpressao(nullptr);
}
BENCHMARK(BM_ReciboNaImpressora);

// The yardstick: the receipt's text (kept in memory, made once), written to the same file.
void BM_ReciboDireto(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("spool.prn"));
    QByteArray bytes;
    {
        TTextPrinter mem(QStringLiteral("MEM:;COLUNAS=42;CODEPAGE=850"));
        mem.SetStyle(3);
        mem.WriteLn(QStringLiteral("RECIBO"));
        mem.SetStyle(0);
        mem.Line();
        for (int i = 1; i <= 56; ++i)
            mem.WriteLn(QStringLiteral("%1 Porção de fritas c/ queijo  2 x 18,50   37,00").arg(i, 3));
        mem.DoubleLine();
        mem.WriteLn(QStringLiteral("Total                                 2.072,00"));
        // Encoded under the same code page, 850, as the printer being measured, and only once, so
        // the loop below contains no text work.
        bytes = mem.Encode(mem.GetText());
        // Only the bytes were wanted, so the document is dropped instead of being finished.
        mem.Abort();
    }
    for (auto _ : state) {
        // Opening and closing are part of each pass, so the yardstick covers the file handling as
        // well as the write.
        QFile file(caminho);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            state.SkipWithError("arquivo");
            break;
        }
        file.write(bytes);
        file.close();
    }
}
BENCHMARK(BM_ReciboDireto);

} // namespace
