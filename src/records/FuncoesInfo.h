#pragma once
// FuncoesInfo: one reference record at a time (branch, sector, payment form, account, history,
// product, workstation, printer, customer, supplier, collecting agent, service number...).
//
// Each reader fills the caller's own copy of a plain record and keeps what it read in a cache
// of its kind for the program's life, so that screens and reports asking for the same code
// again and again reach the database once. Element 0 of every cache is the blank record; a key
// of 0 (or empty text) answers it without touching the database. A negative key (text readers:
// "@") empties the cache first. Reload empties a cache by its table number and can tell the
// other running instances to do the same (station message 100).
//
// Everything runs on the user-interface thread; nothing is locked.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QObject;
class TQuery;

namespace FuncoesInfo {

struct TInfoUnidade {
    qint16 Codigo = 0;
    QString Nome;
    QString Sigla;
};

struct TInfoSetor {
    qint16 Codigo = 0;
    QString Descricao;
    QString Sigla;
};

struct TInfoFormaDePagamento {
    qint16 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
    QString Sigla;
    quint8 Especie = 0;
    bool Troco = false;
    bool Pendente = false;
    qint32 ContaCorrente = 0;
    QString Mascara;           // digits written as "9"
    quint8 Administradora = 0;
    QString MascaraDeEdicao;   // SubMascara(Mascara)
};

struct TInfoContaCorrente {
    qint16 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
    QString Sigla;
    qint16 Banco = 0;
    qint16 Agencia = 0;
    qint32 Conta = 0;
    QString Proprietario;
    QString Parametros;   // the memo as one line, its lines separated by ";"
};

struct TInfoBanco {
    qint16 Codigo = 0;
    QString Descricao;
};

struct TInfoCentroDeResultado {
    qint16 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
};

struct TInfoPlanoDePagamento {
    qint16 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
    bool Credito = false;
    bool Contas = false;
    bool Comissionado = false;
    qint16 Parcelas = 0;
    bool Entrada = false;
    qint16 Dias = 0;
    qint16 Dias2 = 0;
    double Juros = 0;
    Currency ValorMinimo;
    double PercentualDaEntrada = 0;
    qint16 FormaDePagamento = 0;
    bool TEF = false;
    qint16 TEF_TipoDeTransacao = 0;
};

struct TInfoHistorico {
    QString Codigo;
    QString Descricao;
    qint32 Regras = 0;    // the user groups allowed to use it
    QString Sigla;
    QString Nivel;
    bool Analitico = false;
    qint16 Tipo = 0;
    qint16 Natureza = 0;  // +1 revenue, -1 expense
    QString EMail;
};

struct TInfoProduto {
    qint32 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
    QString Tipo;
    qint32 Status = 0;
    QString UNA;
    double UNAFator = 0;
    QString UNE;
    double Peso = 0;
    QString Apelido;
    qint16 Categoria = 0;
    QString Tributacao;
    double Aliquota = 0;
    double IPI = 0;
    Currency PrecoDeCompra;
    double PercentualDeCusto = 0;
    bool Disponivel = false;
    bool Comissionado = false;
    bool Consignado = false;
    bool Fracionado = false;
    double PercentualDeLucro = 0;
    Currency PrecoDeVenda;
    Currency PrecoDeVenda2;
    Currency PrecoDeVenda3;
    Currency PrecoDeVenda4;
    Currency PrecoDeVenda5;
    double PercentualDePerda = 0;
    bool ImprimirAProducao = false;
    QString Observacoes;
    quint8 Observacao1 = 0;
    quint8 Observacao2 = 0;
    quint8 Observacao3 = 0;
    quint8 Observacao4 = 0;
    quint8 Observacao5 = 0;
    quint8 Observacao6 = 0;
    quint8 Observacao7 = 0;
    quint8 Observacao8 = 0;
};

struct TInfoProduto_Ambiente {
    qint32 Produto = 0;
    qint32 Ambiente = 0;
    qint16 Unidade = 0;      // the branch whose room was read: the local one
    qint32 Impressora = 0;   // production printer
    QString Configuracao;    // that printer's configuration; empty below printer 1
    qint16 Setor = 0;        // as found
    qint16 SetorEfetivo = 0; // Setor, or the local sector when Setor is 0
};

struct TInfoComputador {
    qint32 Codigo = 0;
    QString Descricao;
    qint16 Unidade = 0;
    qint16 Setor = 0;
    qint16 ContaCorrente = 0;
    QString Computador;      // machine name, any length
    quint8 Tipo = 0;
    QString Impressora;      // description string of the text printer
    quint8 ImpressoraFiscal = 0;   // model; 250 exists, so unsigned
};

struct TInfoImpressora {
    qint32 Codigo = 0;
    QString Descricao;
    qint16 Unidade = 0;
    qint16 Setor = 0;
    QString Configuracao;
};

// A customer (Clientes) or a supplier, employee or user (Fornecedores). Fields of one kind stay
// blank when the other is read.
struct TInfoFavorecido {
    QString Codigo;            // as asked
    QString Nome;
    TDateTime DataDaInclusao;
    QString Apelido;           // suppliers; Nome when empty
    bool Ativo = false;
    qint16 Unidade = 0;        // customers
    QString Grupo;             // customers
    qint16 AgenteCobrador = 0; // customers
    qint16 TipoDeCliente = 0;  // customers
    QString Senha;             // as stored (scrambled)
    bool Usuario = false;      // suppliers, when the column exists
    bool Vendedor = false;     // suppliers, when the column exists
    double Comissao = 0;       // suppliers, when the column exists
    double Desconto = 0;       // suppliers, when the column exists
    qint16 PlanoDePagamento = 0; // suppliers
    Currency Credito;
    Currency Credito_Diario;   // customers
    QString RazaoSocial;
    QString Endereco;
    qint16 Numero = 0;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    qint32 CEP = 0;            // 0 when the column is not a number
    QString Telefones;
    QString FAX;
    QString Referencia;
    QString EMail;
    double CPF = 0;
    double CNPJ = 0;
    QString Contato;
    double PercentualDeDesconto = 0;
    qint16 DiasParaDesconto = 0;
    double PercentualDeMulta = 0;
    qint16 DiasParaMulta = 0;
    double PercentualDeJuros = 0;
};

struct TInfoGrupo {
    QString Codigo;
    QString Descricao;
};

struct TInfoAgenteCobrador {
    qint32 Codigo = 0;
    QString Descricao;
    qint32 TipoDeCobranca = 0;
    qint32 FormaDeEnvio = 0;
    qint32 FormaDeEnvio_Layout = 0;
    qint32 Banco = 0;
    qint32 Agencia = 0;
    QString DVAgencia;
    qint32 TipoDeConta = 0;
    qint32 Conta = 0;
    QString DVConta;
    qint32 CodigoDoCedente = 0;
    qint32 Carteira = 0;
    QString LocalDePagamento;
    QString Cedente;
    QString Aceite;
    QString Especie;
    QString Instrucao1;
    QString Instrucao2;
    QString Instrucao3;
    QString Instrucao4;
    QString Instrucao5;
    QString Moeda;            // always "R$" once read
    QString Parametros;       // up to 600 characters
    qint32 VariacaoPosto = 0;
    QString UsoDoBanco;
    qint16 NSA = 0;
    QString PNB;
    qint64 UNB = 0;
};

struct TInfoTipoDeCliente {
    qint16 Codigo = 0;
    QString Descricao;
    double Desconto = 0;
    qint32 Status = 0;
    qint16 Preco = 0;   // price level
};

// Settings of one service kind (not a table row).
struct TInfoTipoAtendimento {
    bool Carregado = false;
    bool Configurado = false;
    bool Ativo = false;
    quint8 Preco = 0;
    quint8 ViasAdicionais = 0;
    bool UmAtendente = false;
    bool Memorando = false;
    bool InformarOCliente = false;
    bool InformarOAtendente = false;
    bool TaxaDeServico = false;
    bool SenhaDoDigitador = false;
    qint32 Ambiente = 0;   // default environment
};

// One service number (table, card...) of the local branch.
struct TInfoAtendimento {
    bool Carregado = false;   // set in every record read from the table
    qint16 Unidade = 0;
    qint32 Atendimento = 0;
    quint8 Status = 0;
    quint8 Tipo = 0;
    quint8 Ambiente = 0;
    quint8 Preco = 0;
    qint32 Produto = 0;
    bool CheckIn = false;
};

struct TInfoTipoDeOcorrencia {
    qint16 Codigo = 0;
    QString Descricao;
    qint32 Status = 0;
    qint16 Tipo = 0;
    bool Agendar = false;
};

struct TInfoCheckIn {
    qint16 Codigo = 0;
    QString Descricao;
    bool Ativo = false;
    qint32 Regras = 0;
    qint16 Tipo = 0;
    qint32 Ingresso = 0;
    Currency Ingresso_Preco;
    Currency Credito;
    Currency Consumacao;
    quint8 Sexo = 0;
};

struct TInfoConexao {
    qint32 Codigo = 0;
    qint32 Computador = 0;
    QString Usuario;        // user code
    QString Usuario_Nome;
};

struct TInfoUnidadeAmbiente {
    qint16 Unidade = 0;
    qint16 Ambiente = 0;
    QString Descricao;
};

using TAInfoUnidade = QList<TInfoUnidade>;
using TAInfoUnidadeAmbiente = QList<TInfoUnidadeAmbiente>;

// ---------------------------------------------------------------------------------------------
// Readers. Key 0 / empty text: the blank record. Negative key / "@": empty the cache first.

void GetInfoUnidade(qint16 Codigo, TInfoUnidade &Info);
void GetInfoSetor(qint16 Codigo, TInfoSetor &Info);
void GetInfoFormaDePagamento(qint16 Codigo, TInfoFormaDePagamento &Info);
void GetInfoContaCorrente(qint16 Codigo, TInfoContaCorrente &Info);
void GetInfoBanco(qint16 Codigo, TInfoBanco &Info);
void GetInfoCentroDeResultado(qint16 Codigo, TInfoCentroDeResultado &Info);
void GetInfoPlanoDePagamento(qint16 Codigo, TInfoPlanoDePagamento &Info);
void GetInfoHistorico(const QString &Codigo, TInfoHistorico &Info);
void GetInfoProduto(qint32 Codigo, TInfoProduto &Info);
// The product's sector and printer in a room of the local branch (rooms are numbered per branch),
// else the product's own.
void GetInfoProduto_Ambiente(qint32 Produto, qint32 Ambiente, TInfoProduto_Ambiente &Info);
// The environment comes from GetAmbiente(TipoDeLancamento, Atendimento).
void GetInfoProduto_Ambiente(qint32 Produto, quint8 TipoDeLancamento, qint32 Atendimento,
                             TInfoProduto_Ambiente &Info);
void GetInfoComputador(qint32 Codigo, TInfoComputador &Info);
void GetInfoImpressora(qint32 Codigo, TInfoImpressora &Info);
void GetInfoCliente(const QString &Codigo, TInfoFavorecido &Info);
void GetInfoFornecedor(const QString &Codigo, TInfoFavorecido &Info);
void GetInfoFornecedor(qint32 Codigo, TInfoFavorecido &Info);
void GetInfoGrupo(const QString &Codigo, TInfoGrupo &Info);
void GetInfoAgenteCobrador(qint16 Codigo, TInfoAgenteCobrador &Info);
void GetInfoTipoDeCliente(qint16 Codigo, TInfoTipoDeCliente &Info);
// Index 0 to 8 of the service kinds; read once per run from the shared settings. A negative
// index empties what was read (after the settings were saved) and answers the blank record.
void GetInfoTipoAtendimento(int Index, TInfoTipoAtendimento &Info);
// Service number of the local branch; with MustExist a missing number fails.
void GetInfoAtendimento(qint32 Atendimento, bool MustExist, TInfoAtendimento &Info);
// A missing code fails.
void GetInfoTipoDeOcorrencia(qint16 Codigo, TInfoTipoDeOcorrencia &Info);
void GetInfoCheckIn(qint16 Codigo, TInfoCheckIn &Info);
void GetInfoConexao(qint32 Codigo, TInfoConexao &Info);

// With Esvaziar, empties the branch list and returns nothing; otherwise the list of every
// branch (loaded once; fails when branch 1 does not exist).
void GetUnidades(bool Esvaziar, TAInfoUnidade &Lista);
// Negative branch: empties the list. 0: every environment; else that branch's.
void GetUnidades_Ambientes(qint16 Unidade, TAInfoUnidadeAmbiente &Lista);

// The environment of a service: its row's, else its service kind's default. A missing service
// number fails.
qint32 GetAmbiente(quint8 TipoDeLancamento, qint32 Atendimento);
// The species of a payment form, as its record gives it.
quint8 Especie(qint16 FormaDePagamento);
// The nature (+1 revenue, -1 expense) of a history.
qint16 Natureza(const QString &Historico);

// The kept query of one customer / supplier (all columns), positioned on the code's row; it is
// re-opened only when the code differs from the last one. The caller must not free it.
TQuery *QueryClientesX(const QVariant &Codigo);
TQuery *QueryFornecedoresX(const QVariant &Codigo);

// The edit mask of a payment form's number mask: "99/99" gives "00\/00;0;_".
QString SubMascara(const QString &Mascara);

// Empties the cache of a table number (101 branches ... 212 printers); with Broadcast, then
// sends station message 100 with the number to every running instance.
void Reload(qint32 Tabela, bool Broadcast);

// The station message that asks the caches to reload (iParam = the table number).
constexpr qint32 MSG_RELOAD = 100;
// Makes janela (the program's main window; may be null) answer station message 100 of
// class "T_fm" with Reload(iParam, false). A second call replaces the first.
void InstalaReceptorReload(QObject *janela);

// The program's end (and tests between databases): empties every cache and list, gives back
// the kept queries' slots and forgets the service-kind settings and the receiver.
void FinalizaFuncoesInfo();

} // namespace FuncoesInfo
