/*
 * Prepares the database and program state that a collection test starts from, and puts the program
 * state back afterwards. SetUp inserts the registers first and then replaces the slip output with
 * a lambda that stores its arguments in impressos, formularios and cobranca. A test calls contas()
 * for receivables that point at those registers, runs the code under test, and checks the stored
 * slips or reads the tables through numero(). The session, configuration and output hooks are
 * shared by the whole process, so TearDown has to undo what SetUp changed.
 */
#pragma once
// The registers a slip run reads, on both engines: collecting agents of each kind, customers
// with their address, a receivable history of each sort, the payment forms (one of the slip
// species) and a way to make open receivables. The slips a run prints are captured instead of
// printed.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "collections/UNCobranca.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <gtest/gtest.h>

// One open receivable to make.
struct TContaNova {
    // The defaults for customer 7, payment form 4 and history 1.01 name rows that SetUp inserts;
    // another value needs its own row first.
    int cliente = 7;
    // contas() issues every launch on 10 February 2026, so this default falls due 28 days after
    // issue.
    QDate vencimento = QDate(2026, 3, 10);
    Currency valor = 100;
    Currency descontos;
    int status = 0;
    int forma = 4;
    const char *historico = "1.01";
    double juros = 0, multa = 0;
    int diasMulta = 0;
    // Written unchanged to each account of a batch: contas() does not number the instalments.
    int parcela = 0, parcelas = 0;
    // Null is stored as SQL NULL, not as an empty text.
    const char *memorando = nullptr;
};

class CobrancaDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // Without a usable database nothing is seeded; a derived SetUp has to check Pronto()
        // itself, because this return does not stop it.
        if (IsSkipped() || HasFatalFailure()) return;
        Esquece();
        // Copied before the user is changed, so TearDown can restore the session as it was.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("10"), u8("MARIA"), 1);
        // Statements run in this order because later rows refer to earlier ones: agents name a
        // bank, and customers name agent 1.
        for (const char *sql : {
                 "INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO DO BRASIL'), (104, 'CAIXA')",
                 // 1: bank 1 portfolio 18, 7-digit agreement, prefix 99 (account codes as numbers);
                 // 2: a receipt; 3: bank 1 portfolio 17 with a 6-digit agreement and no prefix.
                 "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Banco, Agência, "
                 "Conta, CódigoDoCedente, Carteira, PNB, UNB, Instrução1) VALUES "
                 "(1, 'BB', 1, 3, 1, 1234, 567890, 1234567, 18, '99', 0, 'NÃO ACEITAR CHEQUE'), "
                 "(2, 'RECIBO', 2, 3, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL), "
                 "(3, 'BB 17', 1, 3, 1, 1234, 567890, 123456, 17, NULL, 5, NULL)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador, Endereço, Número, Bairro, Cidade, UF, CEP, "
                 "CPF) VALUES (7, 'ANA', 1, 1, 'RUA A', 10, 'CENTRO', 'RECIFE', 'PE', '50000100', 12345678909), "
                 "(8, 'BETO', 1, 1, 'RUA B', 20, 'CENTRO', 'RECIFE', 'PE', '50000200', NULL)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('1', 'RECEITAS', '1', 0, 1, 0, 2147483647), "
                 "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647), "
                 "('1.70', 'MENSALIDADE', '170', 1, 1, 70, 2147483647)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                 "(1, 'DINHEIRO', 1, 'DIN', 1), (4, 'BOLETO', 1, 'BOL', 4)",
             })
            conn().Execute(u8(sql));
        ScriptedMessageBoxes::current().clear();
        // Clears every output hook before setting the one for slips, so no hook of an earlier test
        // stays active.
        UNCobranca::Saidas() = {};
        UNCobranca::Saidas().Boletos = [this](const UNCobranca::TInfoCobranca &i, QList<UNCobranca::TInfoBoleto> &b,
                                              int formulario) {
            // Appends the slips of each call to one flat list, while cobranca keeps just the
            // latest call and formularios gets one entry per call.
            impressos << b;
            cobranca = i;
            formularios << formulario;
        };
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The slip lambda holds a pointer to this fixture, so it must be gone before the
            // fixture is destroyed.
            UNCobranca::Saidas() = {};
            Funcoes::InfoSessao() = sessao_;
            Funcoes::ResetConfig();
            Esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }

    // Runs before seeding and again at the end, so that values held in memory from one test's
    // database do not answer for the next.
    static void Esquece()
    {
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesBusca::FinalizaFuncoesBusca();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        FuncoesGerais::Esvazia();
        Constantes::InitConstantes();
    }

    // A launch of n open receivables as described; their codes.
    QList<qint32> contas(int n, const TContaNova &c = {})
    {
        // One launch carries the whole batch: contas(2) gives two accounts of 100.00 under the
        // same launch, and contas(0) a launch with no accounts.
        conn().Execute(u8("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão, "
                          "PercentualDeJuros, PercentualDeMulta, DiasParaMulta, Memorando) VALUES (1, 0, 256, :C, :H, :E, "
                          ":J, :M, :D, :Memo)"),
                       {c.cliente, u8(c.historico), QVariant::fromValue(TDateTime::encode(2026, 2, 10)), c.juros,
                        c.multa, c.diasMulta, c.memorando ? QVariant(u8(c.memorando)) : QVariant()});
        // The highest code is the launch just inserted, provided codes rise and nobody else
        // inserts in between.
        const qint32 lancamento =
            Funcoes::VarAsInteger(conn().Select(u8("SELECT MAX(Código) FROM Lançamentos")).rows[0][0]);
        QList<qint32> codigos;
        for (int i = 0; i < n; ++i) {
            conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, FormaDePagamento, "
                              "ValorDaConta, Descontos, Parcela, Parcelas) VALUES (:L, 1, :S, :V, :F, :Valor, :Desc, :P, "
                              ":Ps)"),
                           {lancamento, c.status, QVariant::fromValue(TDateTime::fromDate(c.vencimento)), c.forma,
                            c.valor.toDouble(), c.descontos.toDouble(), c.parcela, c.parcelas});
            codigos << Funcoes::VarAsInteger(conn().Select(u8("SELECT MAX(Código) FROM Contas")).rows[0][0]);
        }
        return codigos;
    }
    // Reads the first column of the first row. No row also gives 0, so a zero cannot be told from
    // an empty result.
    int numero(const QString &sql, const QVariantList &p = {})
    {
        const TSqlRows r = conn().Select(sql, p);
        return r.rows.isEmpty() ? 0 : Funcoes::VarAsInteger(r.rows[0][0]);
    }
    static ScriptedMessageBoxes &caixas() { return ScriptedMessageBoxes::current(); }

    QList<UNCobranca::TInfoBoleto> impressos;
    QList<int> formularios;
    UNCobranca::TInfoCobranca cobranca;

private:
    Funcoes::TInfoSessao sessao_;
};
