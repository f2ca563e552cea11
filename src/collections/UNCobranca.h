#pragma once
// UNCobranca: the slip issue run. Open receivables of one collecting agent (a given list, or
// what a set of filters finds) are grouped into slips (one customer, one due date, the same
// charges, at most 63 accounts a slip), each slip numbered, recorded in Cobranças with its
// accounts in Contas_CB and its code in Contas_BL, one nested transaction a slip, and the
// slips handed to the agent's output: printed slips in one of three layouts, or a remittance
// file. The slips travel to the outputs as an in-memory list: nothing with the payers' names,
// addresses and tax numbers is left on disk.

#include "collections/BankUtils.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <array>
#include <functional>

namespace UNCobranca {

// Status bits of an account read here.
constexpr int StatusImpresso = 1024;         // a slip of the account has been printed
constexpr int StatusDescontoBruto = 4096;    // percentage discounts on the gross value
constexpr int StatusAbatimento = 8192;       // Descontos is a rebate off the slip value
constexpr int MaximoDeContas = 63;

struct TDescontoDoBoleto {
    TDateTime Data;
    Currency Valor;
};

struct TContaDoBoleto {
    qint32 Lancamento = 0;
    qint32 Conta = 0;
};

// One slip. The bank part (kind, bank, branch, own number, dates, value, rebate) is what the
// bar code reads.
struct TInfoBoleto : BankUtils::TInfoBoletoBanco {
    QString Sacado, Endereco, Complemento, Bairro, Cidade, UF;
    qint32 Numero = 0;
    qint32 CEP = 0;
    double CNPJ = 0;
    double CPF = 0;
    QString RazaoSocial;
    QString Emissor;
    qint32 Cobranca = 0;
    qint32 CobrancaStatus = 0;
    qint32 Status = 0;
    qint64 CodigoCompleto = 0;
    std::array<TDescontoDoBoleto, 3> Descontos;
    int PrimeiroDesconto = -1;
    double PercentualDeDesconto = 0, PercentualDeDesconto2 = 0, PercentualDeJuros = 0, PercentualDeMulta = 0;
    int DiasParaDesconto = 0, DiasParaDesconto2 = 0, DiasParaMulta = 0;
    Currency ValorDosJuros, ValorDaMulta, ValorDosDescontos;
    QStringList Instrucoes;   // at most 9 lines
    QString Cliente, ClienteNome, UnidadeNome, GrupoDescricao, Historico, HistoricoDescricao, Referente;
    int Parcela = 0, Parcelas = 0;
    QList<TContaDoBoleto> Contas;
};

// The run's settings, passed to the layouts and the remittance writers.
struct TInfoCobranca {
    FuncoesInfo::TInfoAgenteCobrador Agente;
    bool InformativoFinanceiro = false;
    bool ArquivoDaEmpresa = false;
    QStringList Mensagens;
    qint64 Base = 0;
    bool SomenteSequencia = false;
    qint64 SequenciaMinima = 0, SequenciaMaxima = 0;
    qint64 LimiteDaConta = 0;
    bool Visualizar = false;
    QString Impressora;
};

// A date range; off while its two dates add up to 0.
struct TIntervalo {
    TDateTime De, Ate;
    bool Ativo() const { return De.value() + Ate.value() != 0; }
};

// What the issue dialogs ask of a run.
struct TParametrosDeEnvio {
    qint16 Unidade = 0;
    qint32 AgenteCobrador = 0;
    bool ArquivoDaEmpresa = false, InformativoFinanceiro = false;
    bool NaoReceberAposOVencimento = false;
    QString Cliente, Grupo;
    bool FiltrarSituacao = false;
    qint16 Situacao = 0;
    quint8 Modo = 0;   // 1: the conference list follows; 2: print even for a text-file agent
    QString Destino;
    qint16 Formulario = 1;
    QString Historico;
    bool SomenteVinculados = false;
    TIntervalo Inclusao, Emissao, Vencimento, Cadastro;
    Currency ValorInicial, ValorFinal;
    QStringList Mensagens;   // up to five
    QString Descricao;
    bool Visualizar = false;
    bool SomenteNaoImpressos = false;
};

// The outputs of a run. Slips (the printed layouts) and Conferencia (the conference list) are
// filled by the layouts; ArquivoTexto and Registrada by the remittance writers. Empty ones
// say in Portuguese that the output is not available.
struct TSaidas {
    std::function<void(const TInfoCobranca &, QList<TInfoBoleto> &, int Formulario)> Boletos;
    std::function<void(const TInfoCobranca &, const QList<TInfoBoleto> &)> ArquivoTexto;
    std::function<void(const TInfoCobranca &, const QList<TInfoBoleto> &)> Registrada;
    std::function<void(const QList<TInfoBoleto> &, const QString &Descricao)> Conferencia;
};
TSaidas &Saidas();

// The run. Contas: the account codes, or empty for the filters of Opcoes to select them.
// Returns the slips written (for the caller's tests and benchmarks).
QList<TInfoBoleto> EnvieCobranca(const QList<qint32> &Contas, qint32 Agente, const TParametrosDeEnvio &Opcoes);

// The run's settings for an agent, checked before anything is written (prefix, base,
// sequence range): the refusals of a misconfigured agent.
TInfoCobranca PreparaCobranca(qint32 Agente, const TParametrosDeEnvio &Opcoes);
TInfoCobranca PreparaCobranca(const FuncoesInfo::TInfoAgenteCobrador &Agente, const TParametrosDeEnvio &Opcoes);

// The slip still matches its rows in Cobranças, Contas_CB, Contas_BL and Contas.
bool VerificaRetorno(const TInfoBoleto &Boleto);
// Marks an account's slip as printed (status bit 1024).
void SubConfirma(qint32 Conta);
// Marks every account of the slips as printed.
void Boleto_ConfirmaImpressao(const QList<TInfoBoleto> &Boletos);

// The self-check of the bar-code routines for a kind and bank: raises "Desculpe, uma
// verificação de segurança falhou." when a sample slip does not give its known line.
void VerificaCodigos(int Tipo, qint16 Banco, int Carteira);

// The typeable line of a slip and its bar code (empty for a receipt).
void CodigosDoBoleto(const TInfoBoleto &Boleto, QString &Codigo, QString &Linha, QString &NossoNumero,
                     QString &AgenciaCedente);

} // namespace UNCobranca
