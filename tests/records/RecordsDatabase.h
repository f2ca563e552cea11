#pragma once
// The schema test database as the record writers' tests use it: the constants loaded, the
// customers' code format put back and the writers' and look-ups' module state released after
// each test.

#include "SchemaDatabase.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"

// An amount as the operator writes it ("43,5").
inline Currency dinheiro(const char *texto) { return Currency::fromString(QString::fromUtf8(texto)); }
// The rows of a table, with a condition after its name when wanted ("Pedidos WHERE ...").
inline qint64 contagem(const QString &tabelaECondicao)
{
    return Funcoes::VarAsInteger(DataBase::QueryServer(QStringLiteral("COUNT(*) FROM ") + tabelaECondicao));
}
// A column of a stored launch.
inline QVariant coluna(qint32 lancamento, const QString &nome)
{
    return DataBase::LookupQuery(QStringLiteral("Lançamentos"), QStringLiteral("Código"), lancamento, nome);
}

class RecordsDatabaseTest : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        formatoCliente_ = Constantes::FormatoDoCliente;
        Constantes::InitConstantes();
    }
    void TearDown() override
    {
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesBusca::FinalizaFuncoesBusca();
        FuncoesPedidos::FinalizaFuncoesPedidos();
        FuncoesGerais::FinalizaCusto();
        Constantes::FormatoDoCliente = formatoCliente_;
        SchemaDatabaseTest::TearDown();
    }
    // Whether the fixture is ready for a test's own rows.
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }
    // Product 1, "CHOPE" of category 1, that every round of these tests sells.
    void UmChope()
    {
        conn().Execute(QStringLiteral("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"));
        conn().Execute(QStringLiteral("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) "
                                      "VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN')"));
    }

private:
    Constantes::TFormatoDoCodigo formatoCliente_;
};
