#include "tabs/DialogosDoAtendimento.h"

#include "shell/Janelas.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasFechamento.h"
#include "tabs/fmDSPreVendasPessoas.h"
#include "tabs/fmDSPreVendasProdutos.h"

namespace DialogosDoAtendimento {

std::function<bool(int, qint32 &, Currency)> Fechamento;
std::function<bool(int, int, qint32 &, qint32 &)> ProcPedido;
std::function<bool(qint32, qint32, qint16)> EditarProduto;
std::function<bool(qint32, qint32, qint16, qint16)> ExcluirPedido;
std::function<bool(qint32 &, bool)> ImprimirConta;
std::function<bool(qint32 &)> DesfazerLancamento;
std::function<bool(qint32, qint32, qint32, double, qint32 &)> Transferir2;
std::function<bool(qint32 &, bool)> Reabrir;
std::function<bool(qint32 &)> ExcluirAtendimento;
std::function<bool(qint32 &)> EnviarLancamento;
std::function<bool(qint32 &)> Adiantamento;
std::function<bool(qint32 &)> CheckIn;
std::function<bool(qint32)> InformeAsPessoas;
std::function<void(quint8, qint32, quint8, qint32, qint32, qint32, qint32)> ImprimaPedido2;
std::function<void(const TConta &)> ImprimaConta;

void TIndisponivel::falha() const { Janelas::Indisponivel(QString::fromLatin1(Classe)); }

namespace {

// A routine that only says which window will do the work once it exists.
template <typename R, typename... A> void indisponivel(std::function<R(A...)> &rotina, const char *classe)
{
    rotina = TIndisponivel{classe};
}

struct TInicio {
    TInicio() { Restaura(); }
} inicio;

} // namespace

void Restaura()
{
    Fechamento = fmDSPreVendasFechamento::Fechamento;
    ProcPedido = fmDSPreVendasProdutos::ProcPedido;
    indisponivel(EditarProduto, "T_fmDSPreVendasModificar");
    indisponivel(ExcluirPedido, "T_fmDSPreVendasExcluirPedido");
    indisponivel(ImprimirConta, "T_fmDSPreVendasImprimirConta");
    indisponivel(DesfazerLancamento, "T_fmDSPreVendasDesfazer");
    indisponivel(Transferir2, "T_fmDSPreVendasTransferencia");
    indisponivel(Reabrir, "T_fmDSPreVendasReabrir");
    indisponivel(ExcluirAtendimento, "T_fmDSPreVendasExcluir");
    indisponivel(EnviarLancamento, "T_fmDSPreVendasEntrega");
    indisponivel(Adiantamento, "T_fmDSPreVendasAdiantamento2");
    indisponivel(CheckIn, "T_fmDSPreVendasCheckIn");
    InformeAsPessoas = fmDSPreVendasPessoas::InformeAsPessoas;
    ImprimaPedido2 = FuncoesRestaurante::ImprimaPedido2;
    ImprimaConta = FuncoesRestaurante::ImprimaConta;
}

} // namespace DialogosDoAtendimento
