/*
 * Writes receipts and their account links to the database, each write in a transaction opened
 * here. The values are gathered with their column names in one list, and a lambda turns that list
 * into the insert or update text for a kept command. An insert leaves the new number in the
 * caller's record, and the links need that number, so the receipt is written before them.
 */
#include "records/FuncoesGravaRecibos.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesGravaComum.h"

namespace FuncoesGrava {

namespace {

TComandoGuardado g_insertRecibo;
TComandoGuardado g_atualizaRecibo;
TComandoGuardado g_insertReciboConta;

// A receipt goes with its links: both or neither, at a nested level of its own.
void excluiRecibo(qint32 Codigo)
{
    DataBase::TTransacao t;
    // The links go first because they refer to the receipt. When no receipt is then deleted, the
    // failure comes before Commit, so the links stay too.
    Executa(QStringLiteral("DELETE FROM Recibos_Contas WHERE Recibo = :Recibo"), {Codigo});
    if (Executa(QStringLiteral("DELETE FROM Recibos WHERE Código = :Recibo"), {Codigo}) != 1)
        Funcoes::MyExcept_Sorry(QStringLiteral("o recibo %1 não foi encontrado.").arg(Codigo));
    t.Commit();
}

} // namespace

bool SequencedRecibos() { return Sequenced(QStringLiteral("Recibos")); }

qint32 SubNovoRecibo() { return SequencedRecibos() ? 0 : NovoCodigo(QStringLiteral("Recibos"), 0); }

void SetRecibo(quint8 Procedimento, TInfoRecibo &Info)
{
    if (Procedimento < 1 || Procedimento > 3) Funcoes::Nunca(QStringLiteral("Procedimento não informado para recibos."));
    if (Info.Codigo == 0 && Procedimento != 1) Funcoes::Nunca(QStringLiteral("Recibo não informado"));
    // The number claimed and the receipt inserted, or its links and itself deleted: all or nothing.
    DataBase::TTransacao t;
    // A caller may bring a number it already claimed with SubNovoRecibo; only 0 claims one here.
    // Updates and deletes were stopped above if theirs was 0.
    if (Info.Codigo == 0) Info.Codigo = SubNovoRecibo();
    if (Procedimento == 3) {
        excluiRecibo(Info.Codigo);
        t.Commit();
        return;
    }

    const bool sequenced = Procedimento == 1 && SequencedRecibos();
    TColunas c;
    // A self-numbering table is not given Código; the number the insert returns replaces whatever
    // Info.Codigo held.
    if (Procedimento == 1 && !sequenced) c.Valor(QStringLiteral("Código"), Info.Codigo);
    c.Valor(QStringLiteral("Natureza"), int(Info.Natureza))
        .Valor(QStringLiteral("Unidade"), int(Info.Unidade))
        .NuloSeZero(QStringLiteral("DataDePagamento"), Info.DataDePagamento)
        .Valor(QStringLiteral("ValorPago"), QVariant::fromValue(Info.ValorPago))
        .NuloSeVazio(QStringLiteral("Favorecido"), Funcoes::CortaTexto(Info.Favorecido, 40))
        .NuloSeVazio(QStringLiteral("Memorando"), Funcoes::CortaTexto(Info.Memorando, 120));

    if (Procedimento == 1) {
        // Written only on insert, so an update keeps the session that created the receipt.
        c.Valor(QStringLiteral("Conexão"), Funcoes::InfoSessao().Sessao);
        const auto monta = [&c] {
            const QString agora = DataBase::SrvNow();
            // The three fixed columns and their expressions pair up by position, so change both
            // texts together.
            return TextoInsert(QStringLiteral("INSERT INTO Recibos ("), c, QStringLiteral(",DataDaInclusão,DataDeEdição,Status"),
                               u',' + agora + u',' + agora + QStringLiteral(",0"));
        };
        if (sequenced) Info.Codigo = qint32(g_insertRecibo.ExecutaRetornando(monta, c.Valores(), QStringLiteral("Código")));
        else g_insertRecibo.Executa(monta, c.Valores());
        t.Commit();
        return;
    }
    const auto monta = [&c] {
        return TextoUpdate(QStringLiteral("UPDATE Recibos SET "), c, QStringLiteral(" WHERE (Código = :Recibo)"));
    };
    // Added after the column values because :Recibo is the last parameter in the text.
    c.Parametro(Info.Codigo);
    g_atualizaRecibo.Executa(monta, c.Valores());
    t.Commit();
}

void SetRecibo_Conta(quint8 Procedimento, const TInfoRecibo_Conta &Info)
{
    if (Procedimento != 1) Funcoes::Nunca(QStringLiteral("Procedimento não informado para Recibos_Contas."));
    TColunas c;
    c.Valor(QStringLiteral("Recibo"), Info.Recibo).Valor(QStringLiteral("Conta"), Info.Conta);
    DataBase::TTransacao t;
    g_insertReciboConta.Executa(
        [&c] {
            return TextoInsert(QStringLiteral("INSERT INTO Recibos_Contas ("), c, QStringLiteral(",DataDeEdição,Status"),
                               u',' + DataBase::SrvNow() + QStringLiteral(",0"));
        },
        c.Valores());
    t.Commit();
}

} // namespace FuncoesGrava
