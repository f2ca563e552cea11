// A delivery leaving the house, typed into its dialog on both engines: only deliveries and
// pre-orders have a dispatch, the fee must be known (as the tab's own or as a service line),
// an unprinted bill goes first, a second dispatch names the previous delivery man, and a tab
// dispatched or marked by another station meanwhile is refused with nothing written. The cash
// printer is the text printer writing into a file of a private spool folder.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Codec.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/ImpressoraDoCaixa.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasEntrega.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The receipt printer failing on the dispatch note.
class CaixaSemPapelNaEntrega : public TImpressoraDoCaixa_MT {
public:
    using TImpressoraDoCaixa_MT::TImpressoraDoCaixa_MT;
    void ImprimeDocumento(const QString &, const QString &, int, bool, int) override
    {
        throw std::runtime_error("Impressora sem papel.");
    }
};

void esvaziaCachesDaEntrega()
{
    FuncoesInfo::FinalizaFuncoesInfo();
    FuncoesGrava::FinalizaFuncoesGrava();
    FuncoesGerais::Esvazia();
    Funcoes::ResetConfig();
}

} // namespace

// The other station, with its own connection: dispatches the tab named with delivery man 10
// through its own dialog, typed, or marks the tab for closing.
TEST(EntregaEstacao, DespachaOuMarca)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    Constantes::InitConstantes();
    ASSERT_TRUE(Station::WaitForStart());
    const qint32 lancamento = Station::Var(u"LANCAMENTO"_s).toInt();
    if (Station::Var(u"ACAO"_s) == u"marca"_s) {
        EXPECT_TRUE(FuncoesRestaurante::Reserva(lancamento, true, true));
        return;
    }
    bool despachou = false;
    qint32 codigo = 0;
    JanelaModal::Com<T_fmDSPreVendasEntrega>([&] { despachou = fmDSPreVendasEntrega::EnviarLancamento(codigo); },
                                             [&](T_fmDSPreVendasEntrega *w) {
                                                 JanelaModal::Digita(w, u"edAtendimento"_s, QString::number(lancamento));
                                                 w->edEntregador->setFocus(Qt::OtherFocusReason);
                                                 w->edEntregador->selectAll();
                                                 Teclado::Digita(u"10"_s);
                                                 Teclado::Pressiona(Qt::Key_F12);
                                                 if (w->isVisible()) w->reject();
                                             });
    EXPECT_TRUE(despachou) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    EXPECT_EQ(codigo, lancamento);
}

// Delivery 10001 (fee product 90 at 6.00, customer 42), pre-order 10002 (no fee), table tab
// 10003; delivery men 9 and 10.
class EntregaDeDelivery : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        for (const char *sql : {
                 "INSERT INTO Fornecedores (Código, Nome, Entregador, Ativo) VALUES (9, 'Pedro Moto', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Entregador, Ativo) VALUES (10, 'João Bike', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Entregador, Ativo) VALUES (11, 'Inativo', 1, 0)",
                 "INSERT INTO Clientes (Código, Nome, Telefones, Ativo) VALUES (42, 'ANA SOUZA', '9999-1234', 1)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status, PreçoDeVenda, "
                 "Ativo) VALUES (90, 'TAXA CENTRO', 'G', 1, 'UN', 'UN', 'I', 0, 6, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status, PreçoDeVenda, "
                 "Ativo) VALUES (1, 'PIZZA', 'P', 1, 'UN', 'UN', 'I', 0, 40, 1)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, Frete, ValorDoFrete) "
                 "VALUES (10001, 1, 22, 0, '42', 0, 90, 6)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status) "
                 "VALUES (10002, 1, 23, 0, '42', 32)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status) "
                 "VALUES (10003, 1, 17, 12, '0', 0)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        esvaziaCachesDaEntrega();
        instalaCaixa(std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + u";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"_s, 1));
        DialogosDoAtendimento::ImprimaConta = [this](const DialogosDoAtendimento::TConta &c) {
            contas << c;
            conn().Execute(u8("UPDATE Lançamentos SET Status = Status + 32 WHERE Código = :L"), {c.Lancamento});
        };
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            ImpressoraDoCaixa::Libera();
            DialogosDoAtendimento::Restaura();
            spool_.Desinstala();
            esvaziaCachesDaEntrega();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    QString arquivo() const { return spool_.Pasta() + u"/caixa.prn"_s; }
    void instalaCaixa(std::unique_ptr<TCustomImpressoraDoCaixa> caixa)
    {
        ImpressoraDoCaixa::Libera();
        QFile::remove(arquivo());
        ImpressoraDoCaixa::Instala(std::move(caixa));
    }
    // What reached the cash printer.
    QString impresso()
    {
        QFile f(arquivo());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return SingleByteCodec::forCodePage(850).decode(f.readAll());
    }
    QString transportador(qint32 lancamento)
    {
        return Funcoes::VarAsString(DataBase::ResultQuery(u8("SELECT Transportador FROM Lançamentos WHERE Código = :L"),
                                                          QVariantList{lancamento}));
    }
    bool enviado(qint32 lancamento)
    {
        return !DataBase::ResultQuery(u8("SELECT DataDeEnvio FROM Lançamentos WHERE Código = :L"), QVariantList{lancamento})
                    .isNull();
    }

    // Opens the dialog with Proposto, types the tab (Null: takes the proposed one) and the
    // delivery man, confirms with F12 and, when antes is given, runs it just before.
    bool despacha(qint32 Proposto, const QString &Atendimento, const QString &Entregador,
                  const std::function<void()> &antes = {})
    {
        bool confirmou = false;
        qint32 lancamento = Proposto;
        JanelaModal::Com<T_fmDSPreVendasEntrega>(
            [&] { confirmou = fmDSPreVendasEntrega::EnviarLancamento(lancamento); },
            [&](T_fmDSPreVendasEntrega *w) {
                if (Atendimento.isNull()) {
                    // entering the empty box proposes the code the dialog was opened with
                    w->edAtendimento->setFocus(Qt::OtherFocusReason);
                    QApplication::processEvents();
                    Teclado::Pressiona(Qt::Key_Tab);
                } else {
                    JanelaModal::Digita(w, u"edAtendimento"_s, Atendimento);
                }
                // a tab refused keeps the focus: the operator reads the box and stops
                if (boxes().texts().isEmpty()) {
                    // the delivery man typed, then F12 straight from his box
                    w->edEntregador->setFocus(Qt::OtherFocusReason);
                    w->edEntregador->selectAll();
                    Teclado::Digita(Entregador);
                    if (antes) antes();
                    Teclado::Pressiona(Qt::Key_F12);
                }
                if (w->isVisible()) w->reject();
            });
        if (confirmou) {
            EXPECT_EQ(lancamento, 10001);
        }
        return confirmou;
    }

    SpoolDeTeste spool_;
    QList<DialogosDoAtendimento::TConta> contas;
};

TEST_P(EntregaDeDelivery, TheBillGoesFirstAndTheNoteNamesTheManTheCustomerAndTheFee)
{
    ASSERT_TRUE(despacha(10001, {}, u"9"_s));
    EXPECT_EQ(boxes().texts(), QStringList());
    EXPECT_EQ(transportador(10001), u"9"_s);
    EXPECT_TRUE(enviado(10001));
    // the unprinted bill was printed, final, storing no discount
    ASSERT_EQ(contas.size(), 1);
    EXPECT_EQ(contas.first().Lancamento, 10001);
    EXPECT_TRUE(contas.first().Final);
    EXPECT_LT(contas.first().PercentualDeDesconto, 0);
    const QString nota = impresso();
    EXPECT_TRUE(nota.contains(u"Entregador: PEDRO MOTO"_s)) << nota.toStdString();
    EXPECT_TRUE(nota.contains(u"Cliente...: ANA SOUZA"_s)) << nota.toStdString();
    EXPECT_TRUE(nota.contains(u"Telefone..: 9999-1234"_s)) << nota.toStdString();
    EXPECT_TRUE(nota.contains(u"Tx Entrega: R$ 6,00 (TAXA CENTRO)"_s)) << nota.toStdString();
    EXPECT_FALSE(nota.contains(u"anterior"_s));

    // the second dispatch prints no bill again and names the previous man above a rule
    QFile::remove(arquivo());
    ASSERT_TRUE(despacha(10001, u"10001"_s, u"10"_s));
    EXPECT_EQ(contas.size(), 1);
    EXPECT_EQ(transportador(10001), u"10"_s);
    const QString segunda = impresso();
    EXPECT_TRUE(segunda.contains(u"Entregador anterior: PEDRO MOTO"_s)) << segunda.toStdString();
    EXPECT_TRUE(segunda.contains(QString(40, u'-'))) << segunda.toStdString();
    EXPECT_TRUE(segunda.contains(u"Entregador: JOÃO BIKE"_s)) << segunda.toStdString();
}

TEST_P(EntregaDeDelivery, RefusalsWriteAndPrintNothing)
{
    struct Caso {
        const char *nome;
        QString atendimento, entregador;
        QString mensagem;   // the start of the one box
    };
    const QList<Caso> casos{
        {"a table has no dispatch", u"10003"_s, u"9"_s, u"Desculpe, "_s},
        {"a tab that does not exist", u"10099"_s, u"9"_s, u"Desculpe, "_s},
        {"a pre-order without fee", u"10002"_s, u"9"_s, u"Taxa de entrega não informada."_s},
        {"an inactive delivery man", u"10001"_s, u"11"_s, u"Por favor, preencha o campo 'Entregador'"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        boxes().clear();
        EXPECT_FALSE(despacha(0, c.atendimento, c.entregador));
        ASSERT_FALSE(boxes().texts().isEmpty());
        EXPECT_TRUE(boxes().texts().first().startsWith(c.mensagem)) << boxes().texts().join(u"|"_s).toStdString();
        EXPECT_EQ(transportador(10001), QString());
        EXPECT_EQ(transportador(10002), QString());
        EXPECT_TRUE(contas.isEmpty());
        EXPECT_EQ(impresso(), QString());
    }
    boxes().clear();
    despacha(0, u"10003"_s, u"9"_s);
    EXPECT_TRUE(boxes().texts().value(0).endsWith(u" não possui envio."_s)) << boxes().texts().value(0).toStdString();
}

TEST_P(EntregaDeDelivery, AsAServiceTheFeeIsTheTabsFeeLine)
{
    Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u8("TaxaDeEntregaÉServiço"), 1);
    Funcoes::ResetConfig();
    // without the line the tab's own fee does not count
    EXPECT_FALSE(despacha(0, u"10001"_s, u"9"_s));
    EXPECT_EQ(boxes().texts(), QStringList{u"Taxa de entrega não informada."_s});
    EXPECT_EQ(transportador(10001), QString());

    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (500, 10001, -1, 1)"));
    conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal) VALUES "
                      "(500, 1, 0, 1, 1, 40, 40), (500, 2, 0, 90, 1, 7.5, 7.5)"));
    boxes().clear();
    ASSERT_TRUE(despacha(0, u"10001"_s, u"9"_s));
    EXPECT_TRUE(impresso().contains(u"Tx Entrega: R$ 7,50 (TAXA CENTRO)"_s)) << impresso().toStdString();
}

// Another station dispatched (or marked for closing) the tab between the reading and OK.
TEST_P(EntregaDeDelivery, ATabChangedElsewhereMeanwhileIsTheSaveConflict)
{
    contas.clear();
    conn().Execute(u8("UPDATE Lançamentos SET Status = 32 WHERE Código = 10001"));
    for (const char *outra : {"UPDATE Lançamentos SET Transportador = 10 WHERE Código = 10001",
                              "UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = 10001"}) {
        SCOPED_TRACE(outra);
        conn().Execute(u8("UPDATE Lançamentos SET Transportador = NULL, ConexãoDaEmissão = NULL WHERE Código = 10001"));
        boxes().clear();
        QFile::remove(arquivo());
        EXPECT_FALSE(despacha(0, u"10001"_s, u"9"_s, [&] { conn().Execute(u8(outra)); }));
        ASSERT_EQ(boxes().texts().size(), 1);
        EXPECT_TRUE(boxes().texts().first().contains(u"Lançamento modificado por outra conexão"_s)) << boxes().texts().first().toStdString();
        EXPECT_FALSE(enviado(10001));
        EXPECT_NE(transportador(10001), u"9"_s);
        EXPECT_EQ(impresso(), QString());
    }
}

// The same with a real second station: its process dispatches the tab through its own dialog
// (or marks it for closing) after this dialog read the tab and before its F12.
TEST_P(EntregaDeDelivery, ATabDispatchedOrMarkedByAnotherStationMeanwhileKeepsItsState)
{
    conn().Execute(u8("UPDATE Lançamentos SET Status = 32 WHERE Código = 10001"));
    for (const QString &acao : {u"despacha"_s, u"marca"_s}) {
        SCOPED_TRACE(acao.toStdString());
        conn().Execute(u8("UPDATE Lançamentos SET Transportador = NULL, DataDeEnvio = NULL, ConexãoDaEmissão = NULL "
                          "WHERE Código = 10001"));
        boxes().clear();
        QFile::remove(arquivo());
        EXPECT_FALSE(despacha(0, u"10001"_s, u"9"_s, [&] {
            StationProcess b(u"EntregaEstacao.DespachaOuMarca"_s, db().connectionString(), 1,
                             {{u"LANCAMENTO"_s, u"10001"_s}, {u"ACAO"_s, acao}});
            b.Start();
            EXPECT_TRUE(b.Finish()) << b.Output().toStdString();
        }));
        ASSERT_EQ(boxes().texts().size(), 1) << boxes().texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes().texts().first().contains(u"Lançamento modificado por outra conexão"_s))
            << boxes().texts().first().toStdString();
        if (acao == u"despacha"_s) {
            EXPECT_EQ(transportador(10001), u"10"_s) << "the other station's delivery man stays";
            EXPECT_TRUE(enviado(10001));
        } else {
            EXPECT_EQ(transportador(10001), QString());
            EXPECT_FALSE(enviado(10001));
            EXPECT_EQ(Funcoes::VarAsInteger(DataBase::ResultQuery(
                          u8("SELECT COUNT(*) FROM Lançamentos WHERE Código = 10001 AND ConexãoDaEmissão IS NOT NULL"))),
                      1);
        }
        EXPECT_TRUE(contas.isEmpty());
        EXPECT_EQ(impresso(), QString()) << "nothing printed here";
    }
}

// The dispatch is stored before the note is printed: a printer that fails is told, the
// dispatch stays and the dialog closes.
TEST_P(EntregaDeDelivery, APrinterThatFailsAfterTheCommitIsToldAndTheDispatchStays)
{
    conn().Execute(u8("UPDATE Lançamentos SET Status = 32 WHERE Código = 10001"));
    instalaCaixa(std::make_unique<CaixaSemPapelNaEntrega>(1, 0, arquivo() + u";DRIVER=TEXT;COLUNAS=40;CODEPAGE=850"_s, 1));
    EXPECT_TRUE(despacha(0, u"10001"_s, u"9"_s));
    EXPECT_EQ(transportador(10001), u"9"_s);
    ASSERT_EQ(boxes().texts().size(), 1);
    EXPECT_TRUE(boxes().texts().first().startsWith(u"A entrega foi registrada, mas a nota de entrega não foi impressa"_s));
    EXPECT_TRUE(boxes().texts().first().contains(u"Impressora sem papel."_s));
}

INSTANTIATE_ENGINES(EntregaDeDelivery);
