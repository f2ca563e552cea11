#pragma once
// The registers the account dialogs read, on both engines: histories of each nature (one
// synthetic, one of the contract kind), a customer billed through a slip-issuing agent and one
// whose agent issues none, a supplier with terms of its own, payment forms of each species
// (one inactive) and a cash account. The logged-in user holds every financial right and a
// settlement needs no open cash session.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "core/db/dm.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QLineEdit>

class FinanceiroDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Esquece();
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("10"), u8("MARIA"), 1);
        TDireitos::UserAccessHook = [](const QString &opcao, const QString &) {
            return !Negados().contains(opcao);
        };
        Negados().clear();
        for (const char *sql : {
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, PercentualDeMulta, DiasParaMulta, PercentualDeJuros) "
                 "VALUES (5, 'BEBIDAS SA', 1, 2, 3, 1)",
                 "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança) VALUES (1, 'BANCO', 1), "
                 "(2, 'CARTEIRA', 0)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador, PercentualDeMulta, DiasParaMulta) "
                 "VALUES (7, 'ANA', 1, 1, 5, 10)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador) VALUES (8, 'BETO', 1, 2)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('1', 'RECEITAS', '1', 0, 1, 0, 2147483647), "
                 "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647), "
                 "('1.70', 'CONTRATOS', '170', 1, 1, 70, 2147483647), "
                 "('2', 'DESPESAS', '2', 0, -1, 0, 2147483647), "
                 "('2.01', 'ALUGUEL', '201', 1, -1, 0, 2147483647)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                 "(1, 'DINHEIRO', 1, 'DIN', 1), (2, 'CHEQUE', 1, 'CHQ', 2), (3, 'CARTÃO', 1, 'CAR', 3), "
                 "(4, 'BOLETO', 1, 'BOL', 4), (9, 'A DEFINIR', 1, 'DEF', 9), (6, 'VALE ANTIGO', 0, 'VAL', 1)",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA', 1, 'C')",
             })
            conn().Execute(u8(sql));
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            TDireitos::UserAccessHook = {};
            Funcoes::InfoSessao() = sessao_;
            Esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
public:
    // What the records layer keeps between calls: its statements are built for one engine.
    static void Esquece()
    {
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesBusca::FinalizaFuncoesBusca();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        FuncoesGerais::Esvazia();
        Constantes::InitConstantes();
    }

protected:
    static QStringList &Negados()
    {
        static QStringList negados;
        return negados;
    }
    static void configura(const char *chave, int valor)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8(chave), valor);
        Funcoes::ResetConfig();
    }
    static ScriptedMessageBoxes &caixas() { return ScriptedMessageBoxes::current(); }
    static QWidget *controle(QWidget *form, const char *nome) { return JanelaModal::Controle(form, QString::fromLatin1(nome)); }
    // Types into the control (replacing what it shows) and leaves it with Tab.
    static void digita(QWidget *form, const char *nome, const QString &texto)
    {
        JanelaModal::Digita(form, QString::fromLatin1(nome), texto);
    }
    // A date typed as the operator types it into a masked edit: its digits from the start.
    static void digitaData(QWidget *form, const char *nome, const QString &ddmmaaaa)
    {
        auto *ed = qobject_cast<QLineEdit *>(controle(form, nome));
        ASSERT_NE(ed, nullptr);
        ASSERT_TRUE(ed->isEnabled()) << nome;
        ed->setFocus(Qt::OtherFocusReason);
        ed->home(false);
        Teclado::Digita(QString(ddmmaaaa).remove(u'/'));
        Teclado::Pressiona(Qt::Key_Tab);
    }
    int conta(const char *condicao = "0 = 0")
    {
        return Funcoes::VarAsInteger(conn().Select(u8("SELECT COUNT(*) FROM Contas WHERE ") + u8(condicao)).rows[0][0]);
    }
    QVariant valor(const QString &sql, const QVariantList &p = {})
    {
        const TSqlRows r = conn().Select(sql, p);
        return r.rows.isEmpty() ? QVariant() : r.rows[0][0];
    }

private:
    Funcoes::TInfoSessao sessao_;
};
