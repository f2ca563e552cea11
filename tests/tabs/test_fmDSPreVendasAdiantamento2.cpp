// Advance payments, driven from the keyboard on both engines: an advance on a tab is its next
// payment line from 201 on with its account, and a receipt on the cash printer (the text
// printer writing into a private spool file); without a tab it is a customer's credit, which
// needs the customer where credit plans exist; a pre-order for a later day says when it is
// delivered; a value of 0 is asked for; a tab closed or held meanwhile, or a number without a
// tab, is refused with nothing written; a card taken on the simulated TEF manager is
// confirmed by the receipt and cancelled when the dialog is left; and two stations paying on
// one tab at once get 201 and 202.

#include "../printing/test_IFBMComum.h"
#include "JanelaModal.h"
#include "SimuladorTEF.h"
#include "SpoolDeTeste.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "cash/TEFOperacoes.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Codec.h"
#include "core/values/Exception.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "shell/Caixa.h"
#include "shell/DBControls.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendasAdiantamento2.h"

#include <QtCore/QDate>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtWidgets/QLineEdit>
#include <iostream>
#include <memory>

namespace {

using W = T_fmDSPreVendasAdiantamento2;

// The exchange's waits, a tenth as long: the simulated manager answers from its own thread.
class RelogioDoAdiantamento : public TEF::TRelogioTEF {
public:
    void Espera(int ms) override { TEF::TRelogioTEF::Espera(std::max(1, ms / 10)); }
};

// The operations the simulated manager was asked, in order ("CRT", "CNF"...).
QStringList operacoesTEF(const SimuladorTEF &sim)
{
    QStringList r;
    for (const SimuladorTEF::TRequisicao &q : sim.Requisicoes())
        for (const QString &l : q.Linhas)
            if (l.startsWith(QStringLiteral("000-000 = "))) r << l.mid(10);
    return r;
}

const QString Conflito = QStringLiteral("Lançamento modificado por outra conexão");

// Customers 0 and 40; Mesa 15 with its open tab 20000, Mesa 16 without a tab, Encomenda 30
// with the pre-order 20001 of customer 40 asked for tomorrow evening, its delivery fee 12
// (codes clear of those new launches take); plans 1 (cash) and 3 (card, through the TEF
// manager once a test turns TEF on) create accounts; histories of sales and advances.
// The cash printer is the text printer on a spool file, with an open session.
class Adiantamento2 : public ifbm::IFBMTeste {
protected:
    void SetUp() override
    {
        ifbm::IFBMTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA 1', 1, 'C')",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (40, 'JOÃO DA SILVA', 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo) "
                 "VALUES ('V1', 'VENDAS', '1', 1, 1, 16)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo) "
                 "VALUES ('A1', 'ADIANTAMENTOS', '2', 1, 1, 150)",
                 "UPDATE PlanosDePagamento SET Contas = 1, Parcelas = 1, Natureza = 0 WHERE Código IN (1, 3)",
                 "UPDATE PlanosDePagamento SET TEF = 1 WHERE Código = 3",
                 "UPDATE FormasDePagamento SET Administradora = 1 WHERE Código = 3",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Status, Tipo) VALUES (1, 15, 0, 1)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Status, Tipo) VALUES (1, 16, 0, 1)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Status, Tipo) VALUES (1, 30, 0, 7)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, Histórico) "
                 "VALUES (20000, 1, 17, 15, 0, 0, 'V1')",
             }) {
            try {
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                ADD_FAILURE() << sql << ": " << e.what();
            }
        }
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, Histórico, "
                          "ValorDoFrete, DataDeRequisição) VALUES (20001, 1, 23, 30, 40, 0, 'V1', 12, '%1 19:00:00.000')")
                           .arg(amanha().toString(QStringLiteral("yyyy-MM-dd"))));
        esvazia();
        ASSERT_TRUE(spool_.Instala());
        auto texto = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + QStringLiteral(";DRIVER=TEXT;COLUNAS=48;CODEPAGE=850"), 1);
        texto->Sessao = 1;
        texto->AberturaDaSessao = TDateTime::now();
        ImpressoraDoCaixa::Instala(std::move(texto));
        QFile::remove(arquivo());
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            T_fmDSPreVendasAdiantamento2::AposTravarOAtendimento = {};
            TConnection::SetStatementTrace({});
            Caixa::InstalaTEF({});
            TEF::LiberaTEF();
            TEF::InstalaRelogioTEF(nullptr);
            TEF::EsqueceTEFs();
            ImpressoraDoCaixa::Libera();
            spool_.Desinstala();
            esvazia();
        }
        ifbm::IFBMTeste::TearDown();
    }

    static QDate amanha() { return QDate::currentDate().addDays(1); }
    void esvazia()
    {
        T_fmDSPreVendasAdiantamento2::EsquecePlanosDeCredito();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGerais::Esvazia();
        Funcoes::ResetConfig();
    }
    void planoDeCredito()
    {
        conn().Execute(u8("INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento, Crédito, Natureza) "
                          "VALUES (9, 'CRÉDITO DO CLIENTE', 1, 1, 0)"));
        esvazia();
    }

    QString arquivo() const { return spool_.Pasta() + QStringLiteral("/caixa.prn"); }
    // What reached the cash printer, as lines.
    QStringList impresso()
    {
        QFile f(arquivo());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString texto = SingleByteCodec::forCodePage(850).decode(f.readAll());
        if (texto.endsWith(QStringLiteral("\r\n"))) texto.chop(2);
        return texto.split(QStringLiteral("\r\n"));
    }
    QString caixas() const { return ScriptedMessageBoxes::current().texts().join(u'|'); }

    // The dialog through the screen's routine, proposing Numero; acao acts on it, and a dialog
    // left open is closed with Esc.
    bool adiantamento(qint32 &Numero, const std::function<void(W *)> &acao)
    {
        bool confirmou = false;
        JanelaModal::Com<W>([&] { confirmou = DialogosDoAtendimento::Adiantamento(Numero); },
                            [&](W *w) {
                                acao(w);
                                if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
                                if (w->isVisible()) w->reject();
                            });
        return confirmou;
    }
    // The tab typed (nullptr: none), the customer (nullptr: none), the plan and the value, OK.
    bool adianta(const char *atendimento, const char *cliente, qint16 plano, const char *valor, qint32 *lancamento = nullptr)
    {
        qint32 numero = 0;
        const bool r = adiantamento(numero, [&](W *w) {
            if (atendimento) JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QString::fromLatin1(atendimento));
            if (cliente) JanelaModal::Digita(w, QStringLiteral("edCliente"), QString::fromLatin1(cliente));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QString::number(plano));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QString::fromLatin1(valor));
            Teclado::Pressiona(Qt::Key_F12);
        });
        if (lancamento) *lancamento = numero;
        return r;
    }
    int linhas(const QString &sql)
    {
        DataBase::TConsultaAvulsa q(u8("SELECT COUNT(*) AS N FROM ") + sql);
        return q->FieldByName(QStringLiteral("N"))->AsInteger();
    }
    // The advance lines of a launch as "SP:plan:value", in order.
    QStringList adiantamentos(qint32 lancamento)
    {
        QStringList r;
        DataBase::TConsultaAvulsa q(u8("SELECT SP, PlanoDePagamento, ValorPago FROM Lançamentos_PlanosDePagamento "
                                       "WHERE Lançamento = :L ORDER BY SP"),
                                    {lancamento});
        for (q->First(); !q->Eof(); q->Next())
            r << QStringLiteral("%1:%2:%3")
                     .arg(q->FieldByName(QStringLiteral("SP"))->AsInteger())
                     .arg(q->FieldByName(QStringLiteral("PlanoDePagamento"))->AsInteger())
                     .arg(q->FieldByName(QStringLiteral("ValorPago"))->AsCurrency().toDouble());
        return r;
    }
    // The accounts of a launch as "SP:form:value", in order.
    QStringList contas(qint32 lancamento)
    {
        QStringList r;
        DataBase::TConsultaAvulsa q(u8("SELECT SP, FormaDePagamento, ValorDaConta, Natureza FROM Contas "
                                       "WHERE Lançamento = :L ORDER BY SP, Código"),
                                    {lancamento});
        for (q->First(); !q->Eof(); q->Next()) {
            EXPECT_EQ(q->FieldByName(QStringLiteral("Natureza"))->AsInteger(), 1);
            r << QStringLiteral("%1:%2:%3")
                     .arg(q->FieldByName(QStringLiteral("SP"))->AsInteger())
                     .arg(q->FieldByName(QStringLiteral("FormaDePagamento"))->AsInteger())
                     .arg(q->FieldByName(QStringLiteral("ValorDaConta"))->AsCurrency().toDouble());
        }
        return r;
    }

    // The simulated TEF manager 1, running, as this computer's manager, on the emulated model 1
    // fiscal printer in place of the text one (the manager serves fiscal tills only).
    void comTEF(SimuladorTEF &sim)
    {
        ImpressoraDoCaixa::Libera();
        modelo1();
        caixa->Sessao = 1;
        caixa->AberturaDaSessao = TDateTime::now();
        ImpressoraDoCaixa::Instala(std::move(caixa));
        sim.Inicia();
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Requisicao"), sim.Requisicao());
        Funcoes::WriteLocalConfig(QStringLiteral("TEF"), QStringLiteral("Gestor1.Resposta"), sim.Resposta());
        TEF::InstalaRelogioTEF(std::make_shared<RelogioDoAdiantamento>());
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
        Funcoes::ResetConfig();
        TEF::EsqueceTEFs();
        Caixa::InstalaTEF([]() -> Caixa::TTEF * { return TEF::TEFComp(); });
        TEF::LiberaTEF();
    }

    SpoolDeTeste spool_;
};

// ---------------------------------------------------------------------------------------------

// The first advance of a tab is its line 201 and the second 202, each with its account under
// the same number; the closing's own lines below 200 do not move them. The tab proposed by the
// screen is typed in as the dialog opens, and the receipt names the tab and the customer.
TEST_P(Adiantamento2, AdvancesOnATabAreItsLinesFrom201WithTheirAccountsAndAReceipt)
{
    conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, Status, PlanoDePagamento, ValorPago) "
                      "VALUES (20000, 1, 0, 1, 5)"));
    qint32 lancamento = 0;
    ASSERT_TRUE(adianta("15", nullptr, 1, "30", &lancamento)) << caixas().toStdString();
    EXPECT_EQ(lancamento, 20000);
    EXPECT_TRUE(caixas().isEmpty()) << caixas().toStdString();

    // the screen proposes the selected tab's number
    qint32 numero = 15;
    EXPECT_TRUE(adiantamento(numero, [&](W *w) {
        EXPECT_EQ(w->edAtendimento->text(), QStringLiteral("15"));
        EXPECT_EQ(w->edAtendimento->selectedText(), QStringLiteral("15"));
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(w->edAtendimento->text(), QStringLiteral("015"));
        EXPECT_FALSE(w->edCliente->isEnabled()) << "a tab's advance asks no customer";
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("12,50"));
        Teclado::Pressiona(Qt::Key_F12);
    }));
    EXPECT_EQ(numero, 20000);
    EXPECT_EQ(adiantamentos(20000), (QStringList{QStringLiteral("1:1:5"), QStringLiteral("201:1:30"),
                                                 QStringLiteral("202:1:12.5")}));
    EXPECT_EQ(contas(20000), (QStringList{QStringLiteral("201:1:30"), QStringLiteral("202:1:12.5")}));

    const QStringList recibo = impresso();
    EXPECT_GE(recibo.count(Funcoes::PadC(QStringLiteral("RECIBO"), 48)), 2) << recibo.join(u'\n').toStdString();
    // lines are cut at the printer's width
    const QString texto = recibo.join(QString());
    EXPECT_TRUE(texto.contains(u8("Recebi de (GERAL) a quantia de R$ 30,00"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8("Recebi de (GERAL) a quantia de R$ 12,50"))) << texto.toStdString();
    EXPECT_EQ(texto.count(u8("Referente ao adiantamento de valores de mesa: 015 (20.000).")), 4) << "two copies each";
}

// Without a tab the advance is the customer's credit: a launch of kind 150, closed at once,
// with its account and no payment line. Where credit plans exist the customer is required;
// where none exist the field is closed and the credit is taken for no customer ("0").
TEST_P(Adiantamento2, WithoutATabTheCustomerIsRequiredWhereCreditPlansExist)
{
    struct Caso {
        bool credito;
        const char *cliente;
    } casos[] = {{true, "40"}, {false, nullptr}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.credito);
        if (k.credito) planoDeCredito();
        boxes().clear();
        qint32 numero = 0;
        const bool confirmou = adiantamento(numero, [&](W *w) {
            EXPECT_EQ(w->edCliente->isEnabled(), k.credito);
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("50"));
            if (k.credito) {
                Teclado::Pressiona(Qt::Key_F12);
                EXPECT_TRUE(w->isVisible());
                EXPECT_EQ(boxes().texts(), QStringList{QStringLiteral("Por favor, preencha o campo 'Cliente'")});
                EXPECT_EQ(linhas(u8("Lançamentos WHERE Tipo = 150")), 0);
                JanelaModal::Digita(w, QStringLiteral("edCliente"), QString::fromLatin1(k.cliente));
                EXPECT_EQ(w->edCliente_Nome->text(), u8("JOÃO DA SILVA"));
            }
            Teclado::Pressiona(Qt::Key_F12);
        });
        ASSERT_TRUE(confirmou) << caixas().toStdString();
        DataBase::TConsultaAvulsa l(u8("SELECT Código, Cliente, Histórico, DataDeEmissão, ConexãoDaEmissão, Unidade "
                                       "FROM Lançamentos WHERE Código = :C AND Tipo = 150"),
                                    {numero});
        ASSERT_EQ(l->RecordCount(), 1);
        EXPECT_EQ(l->FieldByName(u8("Cliente"))->AsString(), QString::fromLatin1(k.cliente ? k.cliente : "0"));
        EXPECT_EQ(l->FieldByName(u8("Histórico"))->AsString().trimmed(), QStringLiteral("A1"));
        EXPECT_FALSE(l->FieldByName(u8("DataDeEmissão"))->IsNull()) << "a credit is closed as it is written";
        EXPECT_EQ(l->FieldByName(u8("ConexãoDaEmissão"))->AsInteger(), Funcoes::InfoSessao().Sessao);
        EXPECT_EQ(adiantamentos(numero), QStringList());
        EXPECT_EQ(contas(numero), QStringList{QStringLiteral("0:1:50")});
        if (k.credito) {
            EXPECT_TRUE(impresso().join(u'\n').contains(u8("Recebi de JOÃO DA SILVA a quantia de R$ 50,00")))
                << impresso().join(u'\n').toStdString();
        }
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos WHERE Tipo = 150"));
        conn().Execute(u8("DELETE FROM PlanosDePagamento WHERE Código = 9"));
        esvazia();
    }
}

// Only plans that create accounts are taken; a value of 0 is asked for, nothing written.
TEST_P(Adiantamento2, AZeroValueIsAskedForAndNothingIsWritten)
{
    bool aberto = false;
    qint32 numero = 0;
    EXPECT_FALSE(adiantamento(numero, [&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("15"));
        // a plan that creates no accounts is not offered: the change is dropped silently
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("2"));
        EXPECT_TRUE(w->tbParametros->FieldByName(QStringLiteral("PlanoDePagamento1"))->IsNull());
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        EXPECT_EQ(w->tbParametros->FieldByName(QStringLiteral("FormaDePagamento1"))->AsInteger(), 1);
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("0"));
        Teclado::Pressiona(Qt::Key_F12);
        aberto = w->isVisible();
        EXPECT_EQ(QApplication::focusWidget(), w->edAtendimento);
    }));
    EXPECT_TRUE(aberto);
    EXPECT_EQ(boxes().texts(), QStringList{u8("Por favor, informe o valor a ser adiantado.")});
    EXPECT_EQ(linhas(u8("Lançamentos_PlanosDePagamento")), 0);
    EXPECT_EQ(linhas(u8("Contas")), 0);
    EXPECT_TRUE(impresso().isEmpty());
}

// A pre-order asked for a later day tells on the receipt when it is delivered; asked for
// today, or any other tab, it does not.
TEST_P(Adiantamento2, APreOrderForTomorrowSaysOnTheReceiptWhenItIsDelivered)
{
    qint32 numero = 0;
    ASSERT_TRUE(adiantamento(numero, [&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("30"));
        EXPECT_EQ(w->edTotal->text(), QStringLiteral("12,00")) << "the tab's total is shown";
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("100"));
        Teclado::Pressiona(Qt::Key_F12);
    })) << caixas().toStdString();
    EXPECT_EQ(numero, 20001);
    const QString texto = impresso().join(QString());
    EXPECT_TRUE(texto.contains(u8("Referente ao adiantamento de valores de encomenda: 030 (20.001) a ser entregue em ")
                               + amanha().toString(QStringLiteral("dd/MM/yyyy")) + u'.'))
        << impresso().join(u'\n').toStdString();
    EXPECT_TRUE(texto.contains(u8("Recebi de JOÃO DA SILVA"))) << "the tab's customer pays";
    EXPECT_EQ(adiantamentos(20001), QStringList{QStringLiteral("201:1:100")});

    const TDateTime hoje = TDateTime::today();
    struct Caso {
        quint8 tipo;
        double dias;
        bool entrega;
    } casos[] = {{23, 1, true}, {23, 0, false}, {23, -1, false}, {17, 1, false}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.tipo).arg(k.dias).toStdString());
        FuncoesGrava::TInfoLancamento l;
        l.Codigo = 20001;
        l.Tipo = k.tipo;
        l.Atendimento = 30;
        l.DataDeRequisicao = TDateTime(hoje.value() + k.dias + 0.8);
        const QString recibo = W::TextoDoRecibo(l, hoje);
        EXPECT_EQ(recibo.contains(u8(" a ser entregue em ")), k.entrega) << recibo.toStdString();
        EXPECT_TRUE(recibo.endsWith(u'.'));
    }
}

// A cash printer that cannot print receipts.
class CaixaSemPapel : public TImpressoraDoCaixa_MT {
public:
    using TImpressoraDoCaixa_MT::TImpressoraDoCaixa_MT;
    void EmiteRecibo(qint16, quint8, const TAInfoRecebimento &, const QString &, const QString &, qint16) override
    {
        Funcoes::MyExcept(QStringLiteral("Impressora sem papel."));
    }
};

// Once the advance is written, a receipt that fails is told and the dialog still ends: left
// open, a second OK would write the advance twice.
TEST_P(Adiantamento2, AReceiptThatFailsIsToldAndTheAdvanceIsWrittenOnce)
{
    ImpressoraDoCaixa::Libera();
    auto semPapel = std::make_unique<CaixaSemPapel>(1, 0, arquivo() + QStringLiteral(";DRIVER=TEXT;COLUNAS=48"), 1);
    semPapel->Sessao = 1;
    semPapel->AberturaDaSessao = TDateTime::now();
    ImpressoraDoCaixa::Instala(std::move(semPapel));
    qint32 numero = 0;
    EXPECT_TRUE(adiantamento(numero, [&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("15"));
        JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
        JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("40"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_FALSE(w->isVisible());
    }));
    EXPECT_EQ(boxes().texts(), QStringList{QStringLiteral("Impressora sem papel.")});
    EXPECT_EQ(adiantamentos(20000), QStringList{QStringLiteral("201:1:40")});
    EXPECT_EQ(contas(20000), QStringList{QStringLiteral("201:1:40")});
}

// The tab is guarded when the advance is written: closed or held for closing by another
// station after it was typed, or a number that no open tab answers, the save conflict, and
// nothing is written. One already closed or held is refused as it is typed.
TEST_P(Adiantamento2, ATabClosedOrHeldMeanwhileOrANumberWithoutATabIsRefused)
{
    const qint64 outra =
        DataBase::InsertReturningID(u8("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {}, u8("Código"));
    auto outraEstacao = db().connect();
    struct Caso {
        const char *numero;
        QString meanwhile;
    } casos[] = {
        {"15", u8("UPDATE Lançamentos SET ConexãoDaEmissão = %1 WHERE Código = 20000").arg(outra)},
        {"15", u8("UPDATE Lançamentos SET DataDeEmissão = '2026-12-16 10:00:00.000' WHERE Código = 20000")},
        {"16", QString()},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.meanwhile.toStdString());
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL, DataDeEmissão = NULL WHERE Código = 20000"));
        boxes().clear();
        qint32 numero = 0;
        EXPECT_FALSE(adiantamento(numero, [&](W *w) {
            JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QString::fromLatin1(k.numero));
            EXPECT_EQ(w->edAtendimento->text(), QStringLiteral("0") + QString::fromLatin1(k.numero));
            if (!k.meanwhile.isEmpty()) outraEstacao->Execute(k.meanwhile);
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("1"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("20"));
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(w->isVisible());
        }));
        ASSERT_EQ(boxes().texts().size(), 1) << caixas().toStdString();
        EXPECT_TRUE(boxes().texts()[0].contains(Conflito)) << caixas().toStdString();
        EXPECT_EQ(linhas(u8("Lançamentos_PlanosDePagamento")), 0);
        EXPECT_EQ(linhas(u8("Contas")), 0);
        EXPECT_EQ(linhas(u8("Lançamentos")), 2) << "no credit launch either";
        EXPECT_TRUE(impresso().isEmpty());
    }

    // held before it is typed: refused at once
    outraEstacao->Execute(casos[0].meanwhile);
    boxes().clear();
    qint32 numero = 0;
    adiantamento(numero, [&](W *w) {
        JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("15"));
        ASSERT_EQ(boxes().texts().size(), 1) << caixas().toStdString();
        EXPECT_TRUE(boxes().texts()[0].endsWith(u8(" está bloqueado."))) << caixas().toStdString();
    });
}

// The codes and the value reach the advance's statements as bound values, never pasted in.
TEST_P(Adiantamento2, TheAdvanceStatementsBindTheirCodesAndValue)
{
    QStringList sqls;
    TConnection::SetStatementTrace([&](const QString &sql) { sqls << sql; });
    FuncoesGrava::TInfoConta conta;
    conta.Natureza = 1;
    conta.FormaDePagamento = 1;
    conta.DataDeVencimento = TDateTime::today();
    conta.ValorDaConta = cur("77.35");
    FuncoesGrava::TAInfoConta contas{conta};
    qint32 lancamento = 20000;
    FuncoesGrava::TInfoLancamento credito;
    EXPECT_EQ(W::GravaAdiantamento(lancamento, credito, 3, cur("77.35"), contas), 201);
    TConnection::SetStatementTrace({});
    EXPECT_EQ(adiantamentos(20000), QStringList{QStringLiteral("201:3:77.35")});
    int vistos = 0;
    for (const QString &sql : sqls) {
        if (!sql.contains(u8("Lançamentos_PlanosDePagamento")) && !sql.startsWith(u8("UPDATE Lançamentos"))) continue;
        ++vistos;
        for (const char *literal : {"20000", "77", "201"})
            EXPECT_FALSE(sql.contains(QString::fromLatin1(literal))) << sql.toStdString();
    }
    EXPECT_GE(vistos, 3) << sqls.join(u'\n').toStdString();
}

// A card taken in the dialog is confirmed with the manager once the advance is written and its
// receipt printed, and cancelled when the operator leaves the dialog instead.
TEST_P(Adiantamento2, ACardIsConfirmedByTheReceiptAndCancelledWhenTheDialogIsLeft)
{
    struct Caso {
        Qt::Key tecla;
        QStringList pedidos;
        QStringList linhas;
    } casos[] = {
        {Qt::Key_F12, {QStringLiteral("CRT"), QStringLiteral("CNF")}, {QStringLiteral("201:3:25")}},
        {Qt::Key_Escape, {QStringLiteral("CRT"), QStringLiteral("NCN")}, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.tecla == Qt::Key_F12 ? "confirmed" : "cancelled");
        conn().Execute(u8("DELETE FROM Contas_CC"));
        conn().Execute(u8("DELETE FROM Contas"));
        conn().Execute(u8("DELETE FROM Lançamentos_PlanosDePagamento"));
        SimuladorTEF sim;
        comTEF(sim);
        boxes().clear();
        qint32 numero = 0;
        adiantamento(numero, [&](W *w) {
            JanelaModal::Digita(w, QStringLiteral("edAtendimento"), QStringLiteral("15"));
            JanelaModal::Digita(w, QStringLiteral("edPlanoDePagamento1"), QStringLiteral("3"));
            JanelaModal::Digita(w, QStringLiteral("edValorPago1"), QStringLiteral("25"));
            ASSERT_EQ(w->Pagamento->tbPagamentos->RecordCount(), 1);
            EXPECT_GT(w->Pagamento->tbPagamentos->RowValue(0, w->Pagamento->Campo(UNPagamento::fTEF)).toInt(), 0)
                << "the card was approved";
            // the manager's wait window took the activation while it talked to the manager
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->edAtendimento->setFocus();
            Teclado::Pressiona(k.tecla);
            EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        });
        EXPECT_EQ(operacoesTEF(sim), k.pedidos) << caixas().toStdString();
        EXPECT_EQ(adiantamentos(20000), k.linhas);
        Caixa::InstalaTEF({});
        TEF::LiberaTEF();
    }
}

// ---------------------------------------------------------------------------------------------
// Two stations paying an advance on one tab at the same moment.

// Waits for a file to exist; false after msecs.
bool esperaArquivo(const QString &caminho, int msecs = 60000)
{
    const QDeadlineTimer prazo(msecs);
    while (!QFile::exists(caminho)) {
        if (prazo.hasExpired()) return false;
        QThread::msleep(10);
    }
    return true;
}
void criaArquivo(const QString &caminho)
{
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
}

// A station process: role 1 holds the tab's row once its guard passed until role 2 is on its
// way to the same tab (and a moment more, for it to reach the row); role 2 starts then. Each
// writes one advance of 10 on plan 1 and prints the number it got.
TEST(Adiantamento2Station, PaysAnAdvance)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    const QString pasta = Station::Var(QStringLiteral("DIR"));
    const qint32 tab = Station::Var(QStringLiteral("LANCAMENTO")).toInt();
    const QString segurando = pasta + QStringLiteral("/1-segurando"), indo = pasta + QStringLiteral("/2-indo");
    ASSERT_TRUE(Station::WaitForStart());
    if (Station::Role() == 1) {
        T_fmDSPreVendasAdiantamento2::AposTravarOAtendimento = [&](qint32) {
            criaArquivo(segurando);
            EXPECT_TRUE(esperaArquivo(indo));
            QThread::msleep(700);
        };
    } else {
        ASSERT_TRUE(esperaArquivo(segurando));
        criaArquivo(indo);
    }
    FuncoesGrava::TInfoConta conta;
    conta.Natureza = 1;
    conta.FormaDePagamento = 1;
    conta.DataDeVencimento = TDateTime::today();
    conta.ValorDaConta = Currency::fromString(QStringLiteral("10"));
    FuncoesGrava::TAInfoConta contas{conta};
    qint32 lancamento = tab;
    FuncoesGrava::TInfoLancamento credito;
    qint16 sp = 0;
    try {
        sp = T_fmDSPreVendasAdiantamento2::GravaAdiantamento(lancamento, credito, 1, conta.ValorDaConta, contas);
    } catch (const Exception &e) {
        ADD_FAILURE() << "station " << Station::Role() << ": " << e.message().toStdString();
    }
    T_fmDSPreVendasAdiantamento2::AposTravarOAtendimento = {};
    std::cout << "station " << Station::Role() << " SP " << sp << std::endl;
    EXPECT_GE(sp, 201);
}

TEST_P(Adiantamento2, TwoStationsPayingOnOneTabAtOnceGet201And202)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    StationBarrier largada;
    const QMap<QString, QString> vars{{QStringLiteral("DIR"), pasta.path()}, {QStringLiteral("LANCAMENTO"), QStringLiteral("20000")}};
    StationProcess a(QStringLiteral("Adiantamento2Station.PaysAnAdvance"), db().connectionString(), 1, vars, &largada);
    StationProcess b(QStringLiteral("Adiantamento2Station.PaysAnAdvance"), db().connectionString(), 2, vars, &largada);
    a.Start();
    b.Start();
    ASSERT_TRUE(largada.Release(2)) << qPrintable(a.Abandon()) << qPrintable(b.Abandon());
    EXPECT_TRUE(a.Finish()) << qPrintable(a.Output());
    EXPECT_TRUE(b.Finish()) << qPrintable(b.Output());
    EXPECT_EQ(adiantamentos(20000), (QStringList{QStringLiteral("201:1:10"), QStringLiteral("202:1:10")}));
    EXPECT_EQ(contas(20000), (QStringList{QStringLiteral("201:1:10"), QStringLiteral("202:1:10")}));
    EXPECT_TRUE(a.Output().contains(QStringLiteral("station 1 SP 201"))) << qPrintable(a.Output());
    EXPECT_TRUE(b.Output().contains(QStringLiteral("station 2 SP 202"))) << qPrintable(b.Output());
}

} // namespace

INSTANTIATE_ENGINES(Adiantamento2);
