// The factory of the cash printer: this workstation's computer record says which class prints
// its documents, and who may work on its register.

#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/ImpressoraDoCaixa_IFBMRE.h"
#include "printing/ImpressoraDoCaixa_IFDR.h"
#include "printing/ImpressoraDoCaixa_IFDRRE.h"
#include "printing/ImpressoraDoCaixa_IFPR.h"
#include "printing/ImpressoraDoCaixa_IFUR.h"
#include "printing/ImpressoraDoCaixa_IFAF.h"
#include "printing/ImpressoraDoCaixa_NF.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/values/Funcoes.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesReplicacao.h"
#include "shell/fm.h"
#include "shell/fmSplash.h"

#include <QtCore/QMap>
#include <QtWidgets/QWidget>

namespace ImpressoraDoCaixa {

namespace {

// The stored model 250 is -6 when read as a signed byte: both name the same printer.
int modeloNormal(int modelo) { return modelo == -6 ? 250 : modelo; }

QMap<QPair<int, int>, TConstrutor> &construtores()
{
    static QMap<QPair<int, int>, TConstrutor> tabela;
    return tabela;
}

// The cash printers this program makes by itself: the fiscal printers of kind 3 (model 1, the
// counter printer, model 2, the restaurant printer, models 20 and 21, counter and restaurant, of
// another library, and models 3, 30 and 250) and the invoice printer of kind 2. A class
// registered for the same kind and model stands in front of them (tests); removing it brings
// them back.
const QMap<QPair<int, int>, TConstrutor> &modelosProprios()
{
    static const QMap<QPair<int, int>, TConstrutor> tabela = {
        {{3, 1},
         [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> {
             return TImpressoraDoCaixa_IFBM::Cria(c, d, conta);
         }},
        {{3, 2},
         [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> {
             return TImpressoraDoCaixa_IFBMRE::Cria(c, d, conta);
         }},
        {{3, 20}, [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> { return TImpressoraDoCaixa_IFDR::Cria(c, d, conta); }},
        {{3, 21}, [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> { return TImpressoraDoCaixa_IFDRRE::Cria(c, d, conta); }},
        {{3, 3},
         [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> {
             return TImpressoraDoCaixa_IFPR::Cria(c, d, conta);
         }},
        {{3, 30},
         [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> {
             return TImpressoraDoCaixa_IFUR::Cria(c, d, conta);
         }},
        {{3, 250},
         [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> {
             return TImpressoraDoCaixa_IFAF::Cria(c, d, conta);
         }},
        {{2, QualquerModelo},
         [](qint32 c, const QString &d, qint32 conta) -> std::unique_ptr<TCustomImpressoraDoCaixa> {
             return std::make_unique<TImpressoraDoCaixa_NF>(c, 0, d, conta);
         }},
    };
    return tabela;
}

// The class of a kind and model: the text receipt printer for kinds without a device; the
// registered class otherwise, or the unknown-model failure.
std::unique_ptr<TCustomImpressoraDoCaixa> cria(const FuncoesInfo::TInfoComputador &computador, const QString &descricao)
{
    const int tipo = computador.Tipo;
    if (tipo == 2 || tipo == 3) {
        const auto &tabela = construtores();
        const QPair<int, int> chave{tipo, modeloNormal(computador.ImpressoraFiscal)};
        auto achado = tabela.constFind(chave);
        if (achado == tabela.constEnd()) achado = tabela.constFind({tipo, QualquerModelo});
        if (achado == tabela.constEnd()) {
            achado = modelosProprios().constFind(chave);
            if (achado == modelosProprios().constEnd()) achado = modelosProprios().constFind({tipo, QualquerModelo});
            if (achado == modelosProprios().constEnd()) throw EAssertionFailed(u8("Impressora fiscal desconhecida."));
        }
        return (*achado)(computador.Codigo, descricao, computador.ContaCorrente);
    }
    return std::make_unique<TImpressoraDoCaixa_MT>(computador.Codigo, 0, descricao, computador.ContaCorrente);
}

// A register whose cash account belongs to one operator is for that operator and the
// administrators only.
void verificaProprietario(const FuncoesInfo::TInfoComputador &computador)
{
    if (computador.ContaCorrente <= 0) return;
    FuncoesInfo::TInfoContaCorrente conta;
    FuncoesInfo::GetInfoContaCorrente(computador.ContaCorrente, conta);
    const int dono = conta.Proprietario.trimmed().toInt();
    if (dono <= 0) return;
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    if (sessao.CodigoDoUsuario.trimmed().toInt() == dono || sessao.Administrador()) return;
    FuncoesInfo::TInfoFavorecido proprietario;
    FuncoesInfo::GetInfoFornecedor(qint32(dono), proprietario);
    Funcoes::MyApplicationTerminate(u8("Este caixa é para uso exclusivo de \"") + proprietario.Nome
                                    + u8("\" ou um administrador habilitado."));
}

QString titulo(const FuncoesInfo::TInfoComputador &computador)
{
    QString caption = computador.Descricao + u8(" ~ ") + Funcoes::ApplicationTitle() + u8(" ~ ")
                      + Funcoes::DadosDaEmpresa().Nome;
    if (Funcoes::Unidade_Exclusiva2() > 0) {
        const Funcoes::TReplicacao &replicacao = Funcoes::Unidade_Replicacao();
        FuncoesInfo::TInfoUnidade unidade;
        FuncoesInfo::GetInfoUnidade(qint16(replicacao.Unidade), unidade);
        caption += u8(" ~ Replicação: ") + QString::number(replicacao.Unidade) + u'.'
                   + QString::number(replicacao.Publicacao) + u8(" (") + unidade.Nome + u')';
    }
    return caption;
}

} // namespace

void RegistraModelo(int Tipo, int Modelo, TConstrutor Construtor)
{
    const QPair<int, int> chave{Tipo, Modelo == QualquerModelo ? QualquerModelo : modeloNormal(Modelo)};
    if (Construtor) construtores().insert(chave, std::move(Construtor));
    else construtores().remove(chave);
}

std::unique_ptr<TInterfaceDoCaixa> ProcuraDoCaixa()
{
    Libera();
    const int codigo = Funcoes::InfoSessao().Computador;
    if (codigo < 1) Funcoes::MyExcept(u8("Computador não informado para esta sessão de lançamentos."));
    T_fmSplash::ShowSplashMessage(u8("Criando o módulo de caixa..."));
    FuncoesInfo::TInfoComputador computador;
    QString descricao = QStringLiteral("FILE:");
    try {
        FuncoesInfo::GetInfoComputador(codigo, computador);
        computador.Codigo = codigo;
        if (!computador.Impressora.trimmed().isEmpty()) descricao = computador.Impressora;
        verificaProprietario(computador);
        T_fmSplash::ShowSplashMessage(u8("Criando a impressora do caixa..."));
        TCustomImpressoraDoCaixa *caixa = nullptr;
        {
            std::unique_ptr<TCustomImpressoraDoCaixa> criada = cria(computador, descricao);
            caixa = criada.get();
            Instala(std::move(criada));
        }
        if (QWidget *principal = fm::MainForm()) principal->setWindowTitle(titulo(computador));
        caixa->ProcuraSessao(true);
    } catch (const EAbort &) {
        Libera();
        if (Funcoes::ApplicationTerminating()) throw;
        // The operator gave up on the device: this workstation prints, but is no cash register.
        Instala(std::make_unique<TImpressoraDoCaixa_MT>(codigo, 0, descricao, 0));
    } catch (const Exception &e) {
        Libera();
        if (Funcoes::ApplicationTerminating()) throw;
        Funcoes::Erro(u8("Desculpe, não foi possível criar a impressora do caixa pelo seguinte motivo:\r\n\r\n")
                      + e.message());
    }
    return nullptr;
}

} // namespace ImpressoraDoCaixa
