#pragma once
// Printing services that stand for the machine's in the text printer's tests: ports found in a
// table, outlets that keep each job's bytes and fail on demand, and a clock that only the
// sender's waits move.

#include "ScriptedMessageBoxes.h"
#include "platform/ImpressaoBruta.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "shell/WaitWindows.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

class ImpressaoDeTeste : public Plataforma::TImpressao {
public:
    // Ports a description may name (compared as typed) and the printer name each leads to.
    QMap<QString, QString> portas;
    bool nenhumaInstalada = false;
    QStringList instaladas{QStringLiteral("Balcao"), QStringLiteral("Cozinha")};

    // What the outlets saw.
    QList<QByteArray> jobs;                // bytes of each job ended
    QStringList chamadas;                  // "Abre", "IniciaJob", "Escreve 10/12", "TerminaJob", "Fecha"
    QStringList seriais;                   // SERIAL items Localiza received
    QStringList nomesDeJob;

    // Failures to come: each call fails while its count is above 0.
    int falhasAbre = 0, falhasInicia = 0, falhasTermina = 0, falhasFecha = 0;
    // Answers of the next writes: -1 takes nothing, k > 0 takes at most k bytes; when empty,
    // a write takes everything.
    std::deque<qint64> escritas;

    // Files handed over.
    QStringList textos, richTexts;
    QByteArray conteudoEntregue;

    Plataforma::TResolucao Localiza(const QString &Porta, const QString &Serial) override
    {
        seriais << Serial;
        Plataforma::TResolucao r;
        if (nenhumaInstalada) {
            r.Situacao = Plataforma::TResolucao::NenhumaInstalada;
        } else if (portas.contains(Porta)) {
            r.Situacao = Plataforma::TResolucao::Encontrada;
            r.Destino.Nome = portas.value(Porta);
            r.Destino.Endereco = Porta;
        }
        return r;
    }
    QStringList ImpressorasInstaladas() override { return instaladas; }
    std::unique_ptr<Plataforma::TSaidaBruta> CriaSaida(const Plataforma::TDestino &) override
    {
        return std::make_unique<Saida>(*this);
    }
    bool ImprimeArquivoDeTexto(const QString &Caminho, QString &) override
    {
        textos << Caminho;
        conteudoEntregue = le(Caminho);
        return true;
    }
    bool AbreNoPrograma(const QString &Caminho, QString &) override
    {
        richTexts << Caminho;
        conteudoEntregue = le(Caminho);
        return true;
    }
    QStringList PortasDisponiveis() override { return {}; }

    // The document's jobs, the probe job (a bell alone) left out.
    QByteArray documento() const
    {
        QByteArray all;
        for (const QByteArray &job : jobs)
            if (job != "\x07") all += job;
        return all;
    }

private:
    static QByteArray le(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    class Saida : public Plataforma::TSaidaBruta {
    public:
        explicit Saida(ImpressaoDeTeste &dono) : d(dono) {}
        bool Abre() override { return passa(QStringLiteral("Abre"), d.falhasAbre); }
        bool IniciaJob(const QString &nome) override
        {
            d.nomesDeJob << nome;
            atual.clear();
            return passa(QStringLiteral("IniciaJob"), d.falhasInicia);
        }
        qint64 Escreve(const QByteArray &bytes) override
        {
            qint64 n = bytes.size();
            if (!d.escritas.empty()) {
                const qint64 limite = d.escritas.front();
                d.escritas.pop_front();
                n = limite < 0 ? -1 : qMin(limite, n);
            }
            d.chamadas << QStringLiteral("Escreve %1/%2").arg(n).arg(bytes.size());
            if (n > 0) atual += bytes.left(n);
            return n;
        }
        bool TerminaJob() override
        {
            const bool ok = passa(QStringLiteral("TerminaJob"), d.falhasTermina);
            if (ok) d.jobs << atual;
            return ok;
        }
        bool Fecha() override { return passa(QStringLiteral("Fecha"), d.falhasFecha); }
        QString Erro() const override { return QStringLiteral("falha de teste"); }

    private:
        bool passa(const QString &call, int &falhas)
        {
            d.chamadas << call;
            if (falhas > 0) {
                --falhas;
                return false;
            }
            return true;
        }
        ImpressaoDeTeste &d;
        QByteArray atual;
    };
};

// Puts the test services, the clock and the hooks in force, and takes them away again.
class TextPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Impressoras::EsvaziaCache();
        Plataforma::SetImpressao(&servicos);
        WaitWindows::SetClock([this] { return agora; });
        Impressoras::SetEspera([this](int ms) {
            agora += ms;
            esperas.append(ms);
        });
        Impressoras::SetMostraDocumento([this](const QString &text) { mostrados << text; });
        servicos.portas.insert(QStringLiteral("IMP"), QStringLiteral("Impressora de teste"));
    }
    void TearDown() override
    {
        Impressoras::EsvaziaCache();
        Impressoras::SetMostraDocumento({});
        Impressoras::SetEspera({});
        WaitWindows::SetClock({});
        Plataforma::SetImpressao(nullptr);
    }
    // Total time waited between two moments of the test.
    qint64 esperado() const
    {
        qint64 total = 0;
        for (int ms : esperas) total += ms;
        return total;
    }

    static ScriptedMessageBoxes &caixas() { return ScriptedMessageBoxes::current(); }

    ImpressaoDeTeste servicos;
    qint64 agora = 1'000'000;
    QList<int> esperas;
    QStringList mostrados;
};

// Bytes shown one per character: printable ASCII as is, anything else as <hh>.
inline std::string legivel(const QByteArray &bytes)
{
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '<') {
            s += char(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", b);
            s += buf;
        }
    }
    return s;
}
