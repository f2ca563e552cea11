/*
 * Defines the routines the open-tabs screen calls for its dialogs and printing, each held in a
 * variable that can be replaced at run time. A static object fills them during start-up by calling
 * Restaura, which binds each one to its working function. A caller goes through the variable and
 * so gets whatever was assigned last, and calling Restaura again drops any replacement.
 */
#include "tabs/DialogosDoAtendimento.h"

#include "shell/Janelas.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasAdiantamento2.h"
#include "tabs/fmDSPreVendasCheckIn.h"
#include "tabs/fmDSPreVendasDesfazer.h"
#include "tabs/fmDSPreVendasEntrega.h"
#include "tabs/fmDSPreVendasExcluir.h"
#include "tabs/fmDSPreVendasExclusao.h"
#include "tabs/fmDSPreVendasFechamento.h"
#include "tabs/fmDSPreVendasImprimirConta.h"
#include "tabs/fmDSPreVendasModificar.h"
#include "tabs/fmDSPreVendasPessoas.h"
#include "tabs/fmDSPreVendasProdutos.h"
#include "tabs/fmDSPreVendasReabrir.h"
#include "tabs/fmDSPreVendasTransferencia.h"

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

// Declared as not returning, so the call to Indisponivel has to raise; Classe is read as Latin-1,
// one character per byte.
void TIndisponivel::falha() const { Janelas::Indisponivel(QString::fromLatin1(Classe)); }

namespace {

// A routine that only says which window will do the work once it exists.
template <typename R, typename... A> void indisponivel(std::function<R(A...)> &rotina, const char *classe)
{
    rotina = TIndisponivel{classe};
}

// Must stay below the variables: within one source file, statics are built in the order they are
// defined, so Restaura finds them already constructed.
struct TInicio {
    TInicio() { Restaura(); }
} inicio;

} // namespace

// Assigns every variable above, so a routine added there needs its line here too, or it stays
// empty at start-up and keeps a test's fake afterwards.
void Restaura()
{
    Fechamento = fmDSPreVendasFechamento::Fechamento;
    ProcPedido = fmDSPreVendasProdutos::ProcPedido;
    EditarProduto = fmDSPreVendasModificar::EditarProduto;
    ExcluirPedido = fmDSPreVendasExclusao::ExcluirPedido;
    ImprimirConta = fmDSPreVendasImprimirConta::ImprimirConta;
    DesfazerLancamento = fmDSPreVendasDesfazer::DesfazerLancamento;
    Transferir2 = fmDSPreVendasTransferencia::Transferir2;
    Reabrir = fmDSPreVendasReabrir::Reabrir;
    ExcluirAtendimento = fmDSPreVendasExcluir::ExcluirAtendimento;
    EnviarLancamento = fmDSPreVendasEntrega::EnviarLancamento;
    Adiantamento = fmDSPreVendasAdiantamento2::Adiantamento;
    CheckIn = fmDSPreVendasCheckIn::CheckIn;
    InformeAsPessoas = fmDSPreVendasPessoas::InformeAsPessoas;
    ImprimaPedido2 = FuncoesRestaurante::ImprimaPedido2;
    ImprimaConta = FuncoesRestaurante::ImprimaConta;
}

} // namespace DialogosDoAtendimento
