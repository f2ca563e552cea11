#pragma once
// A restaurant on both engines for the changes made to an open tab: table 5 and 7, a kitchen
// and a bar sector each with its text printer writing into a file of a private spool folder,
// a cash printer that is the text printer (noting each document it is handed) or the emulated
// restaurant-mode fiscal printer (model 2), a manager who holds the tab rights and a cashier
// who holds none, and helpers that put tabs, orders, lines, advances and receivables in place.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Codec.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/ImpressoraDoCaixa_IFBMRE.h"
#include "printing/Impressoras.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "security/Senhas.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"
#include "tabs/DialogosDoAtendimento.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace atendimento_de_teste {

using namespace Qt::StringLiterals;

// The text cash printer, noting the title and text of each document before printing it.
class CaixaDeDocumentos : public TImpressoraDoCaixa_MT {
public:
    using TImpressoraDoCaixa_MT::TImpressoraDoCaixa_MT;
    // The document is noted before the failure is raised, so a refused print still shows in
    // documentos: with falhar set, one call adds one entry, throws, and never reaches the base
    // class's printing.
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int R1, bool Quebrar, int R2) override
    {
        documentos.append({Titulo, Texto});
        if (falhar) throw Exception(u"Impressora sem papel."_s);
        TImpressoraDoCaixa_MT::ImprimeDocumento(Titulo, Texto, R1, Quebrar, R2);
    }
    QList<std::pair<QString, QString>> documentos;
    // Stays in force until the test clears it, so a retry meant to succeed needs it set back to
    // false first; documentos then holds both attempts.
    bool falhar = false;
};

class AtendimentoDeTeste : public SchemaDatabaseTest {
protected:
    // Products: a beer at the bar; a pizza (composed, with its dough and cheese) and fries in the
    // kitchen; a weighed steak whose quantity must be confirmed; a juice made at the bar.
    static constexpr int Chope = 1254, Pizza = 2, Massa = 3, Queijo = 4, Batata = 60, Picanha = 30, Suco = 70;
    // Each number serves as sector code and as printer code, which is why the products below carry
    // the same value in Setor and Impressora. arquivo() tests only for Cozinha, so a third printer
    // would share the bar's file unless that method changes too.
    static constexpr int Cozinha = 1, Bar = 2;
    // usuario() stores the hash of this one password for everyone it creates, the cashier
    // included.
    static inline const QString SenhaDoGerente = QStringLiteral("Segredo#1");

    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
        // checked here before anything touches conn().
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The variable only has to exist; even an empty value turns the trace on.
        if (qEnvironmentVariableIsSet("TRACE_SQL"))
            TConnection::SetStatementTrace([](const QString &q) { qWarning().noquote() << q; });
        // The spool folder must be in place before the printers are registered below, since
        // arquivo() and arquivoDoCaixa() build their paths from it.
        ASSERT_TRUE(spool_.Instala());
        // Copied before the two assignments that follow, so that TearDown can give back the
        // session as it was found. The code 21 set here is the one usuario() later registers for
        // MARIA.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().NomeDoUsuario = u"MARIA"_s;
        Funcoes::InfoSessao().CodigoDoUsuario = u"21"_s;
        // The configuration is the output file followed by its options, so printer 1 gets the
        // spool folder's path, then "/cozinha.prn;DRIVER=TEXT;COLUNAS=40".
        for (int i : {Cozinha, Bar})
            conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (:I, :D, :C)"),
                           {i, i == Cozinha ? u"COZINHA"_s : u"BAR"_s, arquivo(i) + u";DRIVER=TEXT;COLUNAS=40"_s});
        // Rows that others refer to come first: sectors and categories before products, products
        // before their compositions, payment forms before plans. Keep that order when adding one.
        // The composition rows make one pizza use 1 unit of dough and 0.3 KG of cheese.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora, "
                 "Tributação) VALUES (1254, 'CHOPE', 'P', 1, 'UN', 'UN', 8.5, 2, 2, 'I')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora, "
                 "Tributação) VALUES (2, 'PIZZA', 'C', 1, 'UN', 'UN', 40, 1, 1, 'I')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Disponível, Setor, Impressora, "
                 "Tributação) VALUES (3, 'MASSA', 'I', 1, 'UN', 'UN', 0, 1, 1, 'I')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Disponível, Setor, Impressora, "
                 "Tributação) VALUES (4, 'QUEIJO', 'I', 1, 'KG', 'KG', 0, 1, 1, 'I')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora, "
                 "Tributação) VALUES (60, 'BATATA', 'P', 1, 'UN', 'UN', 9, 1, 1, 'I')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Fracionado, Status, "
                 "Setor, Impressora, Tributação) VALUES (30, 'PICANHA', 'P', 1, 'KG', 'KG', 80, 1, 32, 1, 1, 'I')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora, "
                 "Tributação) VALUES (70, 'SUCO', 'P', 1, 'UN', 'UN', 7, 2, 2, 'I')",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) VALUES (2, 3, 1, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) VALUES (2, 4, 0.3, 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Administradora) "
                 "VALUES (3, 'VISA', 'VIS', 3, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (1, 'À VISTA', 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento, TEF) VALUES (3, 'VISA', 3, 1)",
                 // The managers' group may change, delete and cancel; the cashiers' none of it.
                 "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                 "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')",
             })
            try {
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                // FAIL names the statement that broke and returns from SetUp at once, so the
                // remaining rows and hooks are not set up and Pronto() is false.
                FAIL() << sql << ": " << e.what();
            }
        // Only group 3 gets rows, with Direito_0 at 1 and the other six at 0. Group 2 is given no
        // row for these options.
        for (const char *opcao : {"opVendasMod", "opVendasACa", "opVendasExc", "opVendasAdt"})
            conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, "
                              "Direito_2, Direito_3, Direito_4, Direito_5, Direito_6) VALUES (3, 1, :O, 0, 1, 0, 0, 0, 0, 0, 0)"),
                           {QString::fromLatin1(opcao)});
        usuario(20, u"GERENTE"_s, 3);
        usuario(21, u"MARIA"_s, 2);
        // These are the only service numbers registered, so a test that needs another table has to
        // insert it. Status 0 leaves them active.
        for (int numero : {5, 7})
            conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, :N, 1, 0)"), {numero});
        Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"1"_s, u"PREÇO=0"_s);
        Funcoes::ResetConfig();
        FuncoesInfo::TInfoTipoAtendimento vazio;
        FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
        // The record functions pass a plain QObject while the form lookup needs a widget; an
        // object that is not a widget yields no field instead of a bad cast.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Nobody logged in here holds a tab right himself: every change names its authoriser.
        TDireitos::UserAccessHook = [](const QString &, const QString &) { return false; };
        // The lambda holds this fixture's address, so TearDown must clear it before the fixture
        // goes.
        fmDLSenha::SetSabeDaSenha([this](const QString &local, const QString &procedimento, const QString &mensagem,
                                         const QString &direito, fmDLSenha::TAutorizacao &a) {
            // Noted before the answer is decided, so refused requests are counted as well. The
            // order follows the fields of TAutorizacaoPedida, where the right comes before the
            // message, unlike the parameters; all four are strings, so a swap would still compile.
            autorizacoes.append({local, procedimento, direito, mensagem});
            // Runs before autoriza is read, so the callback can alter the database between request
            // and answer, and can even change the answer itself.
            if (durante) durante();
            // On refusal the authorisation record is left as the caller passed it.
            if (!autoriza) return false;
            a.Local = local;
            a.Procedimento = procedimento;
            a.Usuario = u"GERENTE"_s;
            a.Motivo = u"CLIENTE DESISTIU"_s;
            // The reason is joined on without a separator, so "Item 1." becomes "Item 1.Motivo:
            // CLIENTE DESISTIU" unless the caller's message ends with its own break.
            a.Mensagem = mensagem + u"Motivo: CLIENTE DESISTIU"_s;
            return true;
        });
        auto caixa = std::make_unique<CaixaDeDocumentos>(1, 0, arquivoDoCaixa() + u";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"_s, 1);
        // The plain pointer is taken before ownership moves to the installed printer. It is good
        // only until ImpressoraDoCaixa::Libera, so each Libera in this class is followed by
        // setting it to null.
        caixa_ = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
        // Done last, so that a test sees only the boxes its own actions raise.
        boxes().clear();
    }

    void TearDown() override
    {
        // A skipped test installed nothing, but one that failed, even halfway through SetUp, still
        // goes through the whole clean-up.
        if (!IsSkipped()) {
            TConnection::SetStatementTrace({});
            // The cash printer's file lies in the spool folder, so the printer is released before
            // the folder is uninstalled.
            ImpressoraDoCaixa::Libera();
            caixa_ = nullptr;
            // Only modelo2() fills fiscal_, so a non-empty path tells that the emulator and its
            // hooks need undoing.
            if (!fiscal_.isEmpty()) {
                Plataforma::TImpressoraFiscalEmulada::Esquece(fiscal_);
                Plataforma::TBibliotecaFiscal::DefineLocalizador({});
                TImpressoraDoCaixa_IFBM::SetEspera({});
                ImpressoraDoCaixa_IF::SetRelogio({});
            }
            fmDLSenha::SetSabeDaSenha({});
            TDireitos::UserAccessHook = {};
            DialogosDoAtendimento::Restaura();
            FuncoesBusca::FieldForControl = {};
            spool_.Desinstala();
            Funcoes::InfoSessao() = sessao_;
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::TInfoTipoAtendimento vazio;
            FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
            Funcoes::ResetConfig();
        }
        // Left for last, and run for skipped tests too: the record modules above are finalised
        // while the test's connection still exists.
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Worth asking again after a helper such as modelo2() or naMesa(), since an ASSERT there
    // leaves only the helper and the test would go on.
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    // A user here is a supplier row with Usuário set to 1, tied to a group through
    // Fornecedores_Regras; grupo is one of the Regras codes, 2 for cashiers or 3 for managers.
    void usuario(int codigo, const QString &nome, int grupo)
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {codigo, nome, Senhas::HashSenha(SenhaDoGerente, 1000)});
        conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {codigo, grupo});
    }

    // ---- the tab
    qint32 aba(int numero, int status = 64)
    {
        // Type 17 with status 64 is what the program itself stores for a newly opened table.
        // DataDeEmissão is left null, which is what keeps the tab open. The returned code is what
        // pedido() and adiantamento() take.
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Lançamentos (Tipo, Unidade, Atendimento, Status, Cliente, Histórico, DataDaInclusão, "
               "DataDeEdição) VALUES (17, 1, :A, :S, '0', '1.01', :I, :E)"),
            QVariantList{numero, status, TDateTime::now().toQDateTime(), TDateTime::now().toQDateTime()}, u8("Código")));
    }
    qint32 pedido(qint32 lancamento)
    {
        // Natureza -1 makes this a sale round; a stock return would carry +1.
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Pedidos (Lançamento, Natureza, Unidade, Ambiente, DataDaInclusão, DataDeEdição, Status) "
               "VALUES (:L, -1, 1, 0, :D, :E, 0)"),
            QVariantList{lancamento, TDateTime::now().toQDateTime(), TDateTime::now().toQDateTime()}, u8("Código")));
    }
    void linha(qint32 ped, int item, int produto, double qde, double preco, int setor, int subItem = 0, int status = 0)
    {
        // The line total is worked out here, so 0.5 of the steak at 80 is stored as 40. The sector
        // is stored as given and not looked up from the product, so the caller must pass the one
        // that matches.
        conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Setor, "
                          "Fator, Status) VALUES (:P, :I, :S, :R, :Q, :U, :T, :E, 1, :X)"),
                       {ped, item, subItem, produto, qde, preco, preco * qde, setor, status});
    }
    // An advance of the tab paid by plan with its receivable (Contas), numbered SP.
    qint32 adiantamento(qint32 lancamento, int sp, int plano, double valor)
    {
        // The payment and its receivable are linked by sharing Lançamento and SP, so sp should be
        // distinct within a tab. Plan 3 gives payment form 3, any other plan form 1. What comes
        // back is the code of the Contas row, not sp.
        conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, PlanoDePagamento, ValorPago) "
                          "VALUES (:L, :S, :P, :V)"),
                       {lancamento, sp, plano, valor});
        return qint32(DataBase::InsertReturningID(
            u8("INSERT INTO Contas (Lançamento, Natureza, FormaDePagamento, ValorDaConta, SP, Status) "
               "VALUES (:L, 1, :F, :V, :S, 0)"),
            QVariantList{lancamento, plano == 3 ? 3 : 1, valor, sp}, u8("Código")));
    }

    // ---- what the tables hold, as text rows compared before and after a refused change
    QString tabelas()
    {
        QStringList r;
        // Each query has a fixed order, so equal contents give equal text. Only the listed columns
        // are compared: a change to a tab's customer, for instance, would pass unnoticed. The
        // audit count at the end reveals an entry written by a change that was refused.
        for (const char *sql : {"SELECT Código, Status, DataDeEmissão, ConexãoDaEmissão FROM Lançamentos ORDER BY Código",
                                "SELECT Código, Natureza, Status FROM Pedidos ORDER BY Código",
                                "SELECT Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Status FROM Pedidos_Produtos "
                                "ORDER BY Pedido, Item, SubItem",
                                "SELECT Lançamento, SP, ValorPago FROM Lançamentos_PlanosDePagamento ORDER BY Lançamento, SP",
                                "SELECT Código, Natureza, Status FROM Contas ORDER BY Código",
                                "SELECT COUNT(*) FROM Auditoria"})
            for (const QVariantList &l : conn().Select(u8(sql)).rows) {
                QStringList c;
                // Null is spelled out so that a column going from null to empty text still shows
                // as a difference.
                for (const QVariant &v : l) c << (v.isNull() ? u"NULL"_s : Funcoes::VarAsString(v));
                r << c.join(u'|');
            }
        return r.join(u'\n');
    }
    int conta(const char *sql, const QVariantList &valores = {})
    {
        // value() with a missing index returns a default instead of reading out of range, so a
        // query without rows is harmless here.
        return Funcoes::VarAsInteger(conn().Select(u8(sql), valores).rows.value(0).value(0));
    }
    QStringList auditoria()
    {
        // One line for each entry, in code order: place, procedure, message and user, parted by
        // "|".
        QStringList r;
        for (const QVariantList &l :
             conn().Select(u8("SELECT Local2, Procedimento2, Mensagem, Usuário FROM Auditoria ORDER BY Código")).rows)
            r << Funcoes::VarAsString(l[0]) + u'|' + Funcoes::VarAsString(l[1]) + u'|' + Funcoes::VarAsString(l[2]) + u'|'
                     + Funcoes::VarAsString(l[3]);
        return r;
    }

    // ---- the printers
    QString spool() const { return spool_.Pasta(); }
    QString arquivo(int impressora) const { return spool() + (impressora == Cozinha ? u"/cozinha.prn"_s : u"/bar.prn"_s); }
    QString arquivoDoCaixa() const { return spool() + u"/caixa.prn"_s; }
    // What a sector printer received since the last look.
    QString impresso(int impressora)
    {
        // Reading takes the file away, so a second call with nothing printed in between finds no
        // file and returns empty text.
        QFile f(arquivo(impressora));
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Latin-1 turns each byte into one character, so printer control codes survive; accented
        // letters may differ from what the printer's code page would show.
        const QString texto = QString::fromLatin1(f.readAll());
        f.close();
        f.remove();
        return texto;
    }
    // The production tickets of a printer's text, by their banner.
    static int faixas(const QString &texto, const QString &faixa) { return int(texto.count(faixa)); }
    QStringList titulosDoCaixa() const
    {
        QStringList r;
        // After modelo2() there is no text printer, so the list is empty whatever was printed.
        if (caixa_)
            for (const auto &d : caixa_->documentos) r << d.first;
        return r;
    }

    // The emulated restaurant-mode fiscal printer (model 2) as this station's cash printer.
    void modelo2()
    {
        // The text printer goes first, and the folder, the INI file and the hooks are ready before
        // the fiscal printer is created at the end. Call this before naMesa() or
        // mesaNaImpressora(), which need the emulator that belongs to fiscal_.
        ImpressoraDoCaixa::Libera();
        caixa_ = nullptr;
        fiscal_ = spool_.Raiz() + u"/fiscal"_s;
        ASSERT_TRUE(QDir().mkpath(fiscal_));
        QFile ini(fiscal_ + u"/BEMAFI32.INI"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(Plataforma::CodecDasBibliotecas().encode(u"[Sistema]\r\nPath="_s + fiscal_ + u"\r\n"_s));
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A local copy lets the locator hold the path by value and not depend on the fixture.
        const QString p = fiscal_;
        Plataforma::TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        // A wait that returns at once keeps the tests from pausing for the device.
        TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
        ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
        auto emulada = Plataforma::TImpressoraFiscalEmulada::Da(fiscal_);
        // The current programming is read, changed in its first payment form and written back, so
        // its other settings are kept.
        auto programacao = emulada->Programacao();
        programacao.FormasDePagamento[0] = u"Dinheiro"_s;
        emulada->Programa(programacao);
        ImpressoraDoCaixa::Instala(TImpressoraDoCaixa_IFBMRE::Cria(1, u"MEM:"_s, 1));
    }
    // Registers a tab's items into its table in the fiscal printer, as a bill for checking does.
    void naMesa(qint32 lancamento, qint32 atendimento, const QList<std::pair<int, double>> &itens)
    {
        // The calls below follow a document's life: open, sell each item, total, close. The total
        // is summed from the same prices and quantities as the items, each at 10, so 2 of one
        // product and 1.5 of another give 20 + 15 = 35.
        auto *c = dynamic_cast<TCustomImpressoraDoCaixa *>(ImpressoraDoCaixa::Atual());
        ASSERT_NE(c, nullptr);
        c->AbreDocumento(tdVenda, odRegistrar | odSemEfeito, lancamento, atendimento, false);
        Currency total;
        for (const auto &[produto, qde] : itens) {
            TImpProduto p;
            p.Produto = produto;
            p.Descricao = u"ITEM"_s;
            p.UN = u"UN"_s;
            p.UNFator = 1;
            p.Tributacao = u"I"_s;
            p.Preco = Currency::fromDouble(10);
            p.QDE = qde;
            c->VendeItem(p);
            total += p.Preco * Currency::fromDouble(qde);
        }
        c->Totaliza(0, total, {}, {}, {}, {}, 0, {}, {});
        TImpDocumento d;
        d.Tipo = tdVenda;
        d.Lancamento = lancamento;
        d.Atendimento = atendimento;
        c->FechaDocumento(d);
    }
    // The net quantity of each product held in table `numero` of the fiscal printer, in thousandths.
    QMap<qint64, qint64> mesaNaImpressora(int numero)
    {
        QMap<qint64, qint64> total;
        // A record in state 'C' is taken off: 3000 sold and 1000 cancelled of product 1254 leave
        // 2000, which is two units.
        for (const auto &r : Plataforma::TImpressoraFiscalEmulada::Da(fiscal_)->Estado().Mesas.value(numero))
            total[r.Codigo.toLongLong()] += r.Estado == u'C' ? -r.Milesimos : r.Milesimos;
        // Products cancelled in full are dropped, so an emptied table compares equal to an empty
        // map. erase() already returns the next position, so the iterator moves on by itself only
        // when the entry stays.
        for (auto i = total.begin(); i != total.end();) i = i.value() == 0 ? total.erase(i) : std::next(i);
        return total;
    }

    static QString mensagem(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const std::exception &e) {
            // Catches any standard exception, where MessageOf by default takes only Exception; and
            // no exception gives empty text here, not NoError.
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    struct TAutorizacaoPedida {
        QString Local, Procedimento, Direito, Mensagem;
    };
    QList<TAutorizacaoPedida> autorizacoes;
    // Read at each request, so a test may refuse one change and allow the next.
    bool autoriza = true;
    // Runs while the supervisor is asked (another station acts there).
    std::function<void()> durante;
    // Not owned: the installed cash printer belongs to ImpressoraDoCaixa. Null once modelo2() has
    // replaced it.
    CaixaDeDocumentos *caixa_ = nullptr;
    // Names the emulator too: the same path must be given to Da() and Esquece() to reach the same
    // printer.
    QString fiscal_;

private:
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
};

} // namespace atendimento_de_teste
