#include "platform/ImpressaoBruta.h"

namespace Plataforma {

namespace {

// Until the machine's sinks exist every port is invalid, so documents are redirected.
class TSemImpressao : public TImpressao {
public:
    TResolucao Localiza(const QString &, const QString &) override
    {
        TResolucao r;
        r.Situacao = TResolucao::NenhumaInstalada;
        return r;
    }
    QStringList ImpressorasInstaladas() override { return {}; }
    std::unique_ptr<TSaidaBruta> CriaSaida(const TDestino &) override { return nullptr; }
    bool ImprimeArquivoDeTexto(const QString &, QString &Erro) override
    {
        Erro = QStringLiteral("Não há impressoras instaladas.");
        return false;
    }
    bool AbreNoPrograma(const QString &, QString &Erro) override
    {
        Erro = QStringLiteral("Não há programa para abrir o arquivo.");
        return false;
    }
    QStringList PortasDisponiveis() override { return {}; }
};

TImpressao *g_servicos = nullptr;

} // namespace

TImpressao &Impressao()
{
    static TSemImpressao nenhuma;
    return g_servicos ? *g_servicos : nenhuma;
}

void SetImpressao(TImpressao *Servicos) { g_servicos = Servicos; }

} // namespace Plataforma
