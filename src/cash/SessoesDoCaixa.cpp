// The cash sessions of a register.

#include "cash/SessoesDoCaixa.h"

#include "core/values/Funcoes.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace SessoesDoCaixa {

namespace {
TDialogo g_dialogo;
TPosicao g_posicao;
TExportacao g_exportacao;
TRelogio g_relogioLocal;
TRelogio g_relogioDoServidor;
TLancador g_lancador;
TTermino g_termino;
} // namespace

void SetDialogo(TDialogo Dialogo) { g_dialogo = std::move(Dialogo); }
void SetPosicao(TPosicao Posicao) { g_posicao = std::move(Posicao); }
void SetExportacao(TExportacao Exportacao) { g_exportacao = std::move(Exportacao); }
void SetRelogioLocal(TRelogio Relogio) { g_relogioLocal = std::move(Relogio); }
void SetRelogioDoServidor(TRelogio Relogio) { g_relogioDoServidor = std::move(Relogio); }
void SetLancador(TLancador Lancador) { g_lancador = std::move(Lancador); }
void SetTermino(TTermino Termino) { g_termino = std::move(Termino); }

} // namespace SessoesDoCaixa

// Until each operation is written here, the default ones answer.
namespace {
TSessoesDoCaixa &Padrao()
{
    static const std::unique_ptr<TSessoesDoCaixa> padrao = ImpressoraDoCaixa::SessoesPadrao();
    return *padrao;
}
} // namespace

bool TSessoesDoCaixaBD::ProcuraSessao(TCustomImpressoraDoCaixa &Caixa, bool Abrir)
{
    return Padrao().ProcuraSessao(Caixa, Abrir);
}
bool TSessoesDoCaixaBD::LeSessaoAberta(TCustomImpressoraDoCaixa &Caixa) { return Padrao().LeSessaoAberta(Caixa); }
void TSessoesDoCaixaBD::AbreSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Conta, const TAImpPagamento &Valores,
                                   bool Imprimir)
{
    Padrao().AbreSessao(Caixa, Conta, Valores, Imprimir);
}
void TSessoesDoCaixaBD::ConectaSessao(TCustomImpressoraDoCaixa &Caixa) { Padrao().ConectaSessao(Caixa); }
void TSessoesDoCaixaBD::EncerraSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Sessao, qint32 Conta, bool Imprimir,
                                      const TAImpPagamento &Valores)
{
    Padrao().EncerraSessao(Caixa, Sessao, Conta, Imprimir, Valores);
}
void TSessoesDoCaixaBD::FechaOCaixa(TCustomImpressoraDoCaixa &Caixa, bool Reiniciar)
{
    Padrao().FechaOCaixa(Caixa, Reiniciar);
}
void TSessoesDoCaixaBD::VerificaFechamentoDiario(TCustomImpressoraDoCaixa &Caixa, bool OferecerEncerramento)
{
    Padrao().VerificaFechamentoDiario(Caixa, OferecerEncerramento);
}
void TSessoesDoCaixaBD::TransfereValores(TCustomImpressoraDoCaixa &Caixa, qint16 Natureza, qint16 Unidade,
                                         const TAImpPagamento &Valores, qint32 ContaDestino, qint32 ContaOrigem)
{
    Padrao().TransfereValores(Caixa, Natureza, Unidade, Valores, ContaDestino, ContaOrigem);
}
