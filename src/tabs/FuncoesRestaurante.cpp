#include "tabs/FuncoesRestaurante.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/fmDLLookup.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"

#include <limits>

namespace FuncoesRestaurante {

namespace {

// Launch type bit of a sale: a tab's Tipo is its service kind's base type with this bit set.
constexpr int BitDeVenda = 16;
// Status bit of a tab that pays the service charge.
constexpr qint32 StatusTaxaDeServico = 64;

// The newest order's seller: the orders of one tab may name different sellers.
FuncoesGrava::TConsultaGuardada g_vendedor(QStringLiteral(
    "SELECT Vendedor FROM Pedidos WHERE (Lançamento = :L) AND (Natureza = -1) "
    "ORDER BY DataDaInclusão DESC, Código DESC LIMIT 1"));
FuncoesGrava::TConsultaGuardada g_observacao(QStringLiteral("SELECT Descrição FROM Observações WHERE Código = :C"));
FuncoesGrava::TComandoGuardado g_marca;
FuncoesGrava::TComandoGuardado g_desmarca;

void devolve(TInfoLancamento *Info, const TInfoLancamento &lancamento)
{
    if (Info) *Info = lancamento;
}

// A new tab of a registered, active service number, as the number's kind opens it. Everything
// that may refuse (the number, the history) is asked before anything is written.
TInfoLancamento novaComanda(qint32 Numero)
{
    const int forma = FuncoesGerais::FormaDeAtendimento(Numero);
    FuncoesInfo::TInfoTipoAtendimento tipo;
    FuncoesInfo::GetInfoTipoAtendimento(forma, tipo);
    TInfoLancamento novo;
    novo.Status = tipo.TaxaDeServico ? StatusTaxaDeServico : 0;
    novo.Atendimento = Numero;
    novo.Tipo = quint8(Constantes::ATD_TIPOS.at(forma) | BitDeVenda);
    novo.Unidade = qint16(Funcoes::UnidadeLocal());
    novo.Natureza = 1;
    FuncoesGerais::TipoToHistorico(BitDeVenda, true, novo.Historico);
    novo.Cliente = QStringLiteral("0");
    return novo;
}

// The text of one observation piece: a register code becomes its description.
QString observacao(const QString &peca)
{
    bool numero = false;
    const qint64 codigo = peca.trimmed().toLongLong(&numero);
    if (!numero || codigo <= 0) return peca;
    // Codes of the register are small numbers: a larger one names no row.
    if (codigo <= std::numeric_limits<qint16>::max()) {
        TQuery *q = g_observacao.Abre(int(codigo));
        if (!q->IsEmpty()) {
            q->First();
            return FuncoesGrava::Texto(q, QStringLiteral("Descrição"), 0);
        }
    }
    return QStringLiteral("Obs ") + peca + QStringLiteral(" inválida");
}

} // namespace

TInfoLancamento NovaComanda(qint32 Numero) { return novaComanda(Numero); }

qint32 LancamentoDoAtendimento(qint32 Numero, TInfoLancamento *Info, bool Criar)
{
    TInfoLancamento lido;
    if (Numero == 0) {
        devolve(Info, lido);
        return 0;
    }
    if (FuncoesGrava::GetLancamento(Numero, lido, false)) {
        devolve(Info, lido);
        return lido.Codigo;
    }
    lido = TInfoLancamento();
    if (!Criar || Numero < 1 || Numero >= Funcoes::PrimeiroLancamento()) {
        devolve(Info, lido);
        return 0;
    }

    TInfoLancamento novo = novaComanda(Numero);
    // Two stations may open one number at the same moment: the open tabs of a number are kept
    // one by a unique index, and the station whose insert it refuses takes the tab that won.
    // The insert runs under a savepoint so that losing undoes the insert alone, not the
    // caller's transaction.
    try {
        // Losing is no fault to show an administrator; any other failure is shown where it is
        // told.
        DataBase::TFalhaEsperada esperada;
        DataBase::TPontoDeRetorno ponto;
        FuncoesGrava::SetLancamento(1, novo, false);
        ponto.Commit();
    } catch (const EDatabaseError &e) {
        if (e.kind() != EDatabaseError::UniqueViolation) throw;
        // Another key refused the insert when no open tab of the number is there now.
        if (!FuncoesGrava::GetLancamento(Numero, lido, false)) throw;
        devolve(Info, lido);
        return lido.Codigo;
    }
    devolve(Info, novo);
    return novo.Codigo;
}

void AbreComanda(qint32 Numero, TInfoLancamento &Info)
{
    if (Numero < 1 || Numero >= Funcoes::PrimeiroLancamento()) Funcoes::Nunca(QStringLiteral("Atendimento inválido."));
    TInfoLancamento novo = novaComanda(Numero);
    FuncoesGrava::AbreComanda(novo);
    Info = novo;
}

qint32 ComandaDigitada(QWidget *Controle, TField *Campo, const QString &Texto, TInfoLancamento &Comanda)
{
    qint32 numero = 0;
    if (Texto.trimmed() == u"*") {
        const QVariant escolha = fmDLLookup::LookupResult(
            Controle, u8("Lançamentos"), {}, {}, u8("Código;Atendimento;DataDaInclusão"), {},
            u8("Lançamento:\"DF=") + Constantes::FormatoDoLancamento + u8("\";Atendimento:\"DF=#000\";Abertura"),
            u8("(DataDeEmissão IS NULL) AND (Tipo BETWEEN 1 AND 64)"));
        if (Funcoes::VarIsNullOrEmpty(escolha)) throw EAbort();
        numero = escolha.toList().value(0).toInt();
    } else {
        numero = Campo->Convert(Texto.trimmed()).toInt();
    }
    TInfoLancamento comanda;
    if (!FuncoesGrava::GetLancamento(numero, comanda, false))
        FuncoesForm::FieldValidateError(Campo, u8("Desculpe, ") + FuncoesGerais::DescricaoDoAtendimento(numero)
                                                   + u8(" não está disponível, por favor confira a sua existência."));
    FuncoesCaixa::ValidaLancamento(Controle, comanda,
                                   FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    Comanda = comanda;
    return numero;
}

int ColunasDoCaixa()
{
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    const int colunas = caixa ? caixa->Colunas() : 0;
    return colunas > 0 ? colunas : 40;
}

qint32 VendedorDoLancamento(qint32 Lancamento)
{
    TQuery *q = g_vendedor.Abre(Lancamento);
    if (q->IsEmpty()) return 0;
    q->First();
    return qint32(FuncoesGrava::Inteiro(q, QStringLiteral("Vendedor")));
}

void VerificaObservacoes(const QString &Texto, QString &Resultado)
{
    static const QString separadores = QStringLiteral("+,-./");
    Resultado.clear();
    QString peca;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto.at(i);
        const bool separador = separadores.contains(c);
        if (!separador) peca += c;
        if (!separador && i + 1 < Texto.size()) continue;
        // An empty piece between two separators still keeps its place, but the result never
        // begins with ";".
        const QString texto = observacao(peca);
        Resultado = Resultado.isEmpty() ? texto : Resultado + u';' + texto;
        peca.clear();
    }
}

bool Reserva(qint32 Numero, bool Marcar, bool PodeEncerrar)
{
    if (!PodeEncerrar) return false;
    const qint32 codigo = Numero >= 1 && Numero < Funcoes::PrimeiroLancamento()
                              ? LancamentoDoAtendimento(Numero, nullptr, false)
                              : Numero;
    if (codigo <= 0) return false;

    // A tab is held by at most one connection: it is marked, or unmarked, only while open and
    // while nobody else holds it.
    const auto texto = [](const QString &valor) {
        return QStringLiteral("UPDATE Lançamentos SET\n"
                              "DataDeEdição = ")
               + DataBase::SrvNow()
               + QStringLiteral(",\n"
                                "ConexãoDaEmissão = ")
               + valor
               + QStringLiteral("\n"
                                "WHERE\n"
                                "(Código = :L) AND\n"
                                "(DataDeEmissão IS NULL) AND\n"
                                "(")
               + DataBase::SrvIsNull(QStringLiteral("ConexãoDaEmissão"), QStringLiteral("0"))
               + QStringLiteral(" IN (0, :S))");
    };
    const qint32 sessao = Funcoes::InfoSessao().Sessao;
    const int linhas = Marcar ? g_marca.Executa([&] { return texto(QStringLiteral(":S")); }, {sessao, codigo})
                              : g_desmarca.Executa([&] { return texto(QStringLiteral("NULL")); }, {codigo, sessao});
    return linhas > 0;
}

} // namespace FuncoesRestaurante
