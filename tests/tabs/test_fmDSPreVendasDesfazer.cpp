// Undoing a closing from the open-tabs screen's dialog, typed as a cashier types it on both
// engines: a table's closing undone under a supervisor's name (its advance kept, its sale's
// payment lines and receivables gone, one audit row, the voucher printed), a grouping launch
// proposed on entry and undone by a cashier who holds the right (both its tabs open again),
// the launches refused (another session's, closed in a group, cancelled, missing), a table
// opened again before the undo or at its last moment, and two stations undoing one closing at
// once.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "security/Senhas.h"
#include "shell/DBControls.h"
#include "shell/fmDLLookup.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendasDesfazer.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

#include <iostream>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString SenhaDeTodos = u"Segredo#1"_s;
// The cash session of this workstation and another one's.
constexpr int SessaoDoCaixa = 5, OutraSessao = 6;
// Groups: 2 cashiers, 3 managers (who may undo a closing).
constexpr quint32 GrupoDosCaixas = 1u << 2;

const QString EstacaoQueDesfaz = u"DesfazerEstacao.DesfazPeloDialogo"_s;

// Rows the tests read back, by launch.
struct Estado {
    bool emitido = false;
    qint64 status = 0;
    qint64 origem = 0;
    QList<qint64> planos;      // SP of the payment lines
    QList<qint64> naturezas;   // Natureza of the receivables, in SP order
    bool operator==(const Estado &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Estado &e)
{
    os << "{emitido=" << e.emitido << " status=" << e.status << " origem=" << e.origem << " planos=";
    for (auto p : e.planos) os << p << ',';
    os << " naturezas=";
    for (auto n : e.naturezas) os << n << ',';
    return os << '}';
}

qint64 inteiro(const QString &sql, const QVariantList &params = {})
{
    return Funcoes::VarAsInteger(DataBase::ResultQuery(sql, params));
}

// The security rows every process of a test shares: cashier MARIA and JOAO, manager GERENTE.
void instalaSeguranca()
{
    FuncoesSeguranca::Instala();
    Funcoes::InfoSessao().TrocaUsuario(u"10"_s, u"MARIA"_s, 1u | GrupoDosCaixas);
    FuncoesSeguranca::CarregaOpcoesConcedidas();
}

// Installs this workstation's cash printer with its open session: a text printer whose
// documents go to the viewer (FILE:) or nowhere (MEM:).
TCustomImpressoraDoCaixa *instalaCaixa(const QString &impressora)
{
    auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, impressora, 1);
    caixa->Sessao = SessaoDoCaixa;
    TCustomImpressoraDoCaixa *c = caixa.get();
    ImpressoraDoCaixa::Instala(std::move(caixa));
    return c;
}

// The dialog as the screen opens it, acao typed into it; whether it undid a closing, and the
// launch it gave back.
bool abre(qint32 &lancamento, const std::function<void(T_fmDSPreVendasDesfazer *)> &acao)
{
    bool desfez = false;
    JanelaModal::Com<T_fmDSPreVendasDesfazer>([&] { desfez = DialogosDoAtendimento::DesfazerLancamento(lancamento); },
                                             [&](T_fmDSPreVendasDesfazer *w) {
                                                 acao(w);
                                                 if (w->isVisible()) w->reject();
                                             });
    return desfez;
}

void digita(QWidget *w, const char *nome, const QString &texto) { JanelaModal::Digita(w, QString::fromLatin1(nome), texto); }

// Types the supervisor, the password, the launch and the reason.
void preenche(T_fmDSPreVendasDesfazer *w, const QString &usuario, const QString &lancamento, const QString &motivo)
{
    digita(w, "edUsuario", usuario);
    digita(w, "edSenha", SenhaDeTodos);
    digita(w, "edLancamento", lancamento);
    digita(w, "edMotivo", motivo);
}

// The dialog's OK key.
void confirma() { Teclado::Pressiona(Qt::Key_F12); }

} // namespace

class DesfazerEncerramento : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        sessao_ = Funcoes::InfoSessao();
        for (const char *sql : {
                 "INSERT INTO Regras (Código, Descrição) VALUES (1, 'ADMINISTRADORES')",
                 "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                 "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')",
                 "INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0) VALUES (3, 1, 'opVendasCCa', 0, 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (1, 'A VISTA')",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 12, 1, 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 15, 1, 0)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        usuario(10, u"MARIA"_s, 2);
        usuario(11, u"GERENTE"_s, 3);
        usuario(12, u"JOAO"_s, 2);
        // This login and a second one worked in this workstation's session; another
        // workstation's session has its own.
        conexao_ = Funcoes::InfoSessao().Sessao;
        colega_ = novaConexao();
        deOutroCaixa_ = novaConexao();
        for (int s : {SessaoDoCaixa, OutraSessao})
            conn().Execute(u8("INSERT INTO Sessões (Código, Computador) VALUES (:S, 1)"), {s});
        for (auto [s, c] : {std::pair{SessaoDoCaixa, conexao_}, {SessaoDoCaixa, colega_}, {OutraSessao, deOutroCaixa_}})
            conn().Execute(u8("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (:S, :C)"), {s, c});
        instalaSeguranca();
        Impressoras::SetMostraDocumento([this](const QString &texto) { impressos << texto; });
        caixa_ = instalaCaixa(u"FILE:;COLUNAS=48"_s);
        DialogosDoAtendimento::Restaura();
        FuncoesInfo::FinalizaFuncoesInfo();
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            ImpressoraDoCaixa::Libera();
            ImpressoraDoCaixa::SetDescricaoDoLancamento({});
            Impressoras::SetMostraDocumento({});
            FuncoesSeguranca::Desinstala();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    void usuario(int codigo, const QString &nome, int grupo)
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {codigo, nome, Senhas::HashSenha(SenhaDeTodos, 1000)});
        conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {codigo, grupo});
    }
    int novaConexao()
    {
        return int(DataBase::InsertReturningID(u8("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {},
                                               u8("Código")));
    }

    // A launch closed at the given minute of 20:00 by a connection: an order, the sale's payment
    // line and receivable (SP 1) and an advance's (SP 201). A launch of a group has its
    // grouping launch as origin and no payment lines of its own for the sale.
    void fechado(qint32 codigo, int tipo, int atendimento, int conexao, int minuto, qint32 origem = 0, int status = 0)
    {
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Status, Tipo, Unidade, Atendimento, LançamentoOrigem, "
                          "DataDeEmissão, ConexãoDaEmissão, NF, ValorDoLançamento, Encargos, ContraVale, ValorTotal) "
                          "VALUES (:C, :S, :T, 1, :A, :O, :D, :X, 55, 42.3, 2, 1, 42.3)"),
                       {codigo, status, tipo, atendimento > 0 ? QVariant(atendimento) : QVariant(QMetaType::fromType<int>()),
                        origem > 0 ? QVariant(origem) : QVariant(QMetaType::fromType<int>()),
                        QDateTime(QDate(2026, 12, 15), QTime(20, minuto)), conexao});
        conn().Execute(u8("INSERT INTO Pedidos (Lançamento, Natureza, Status, Unidade) VALUES (:L, -1, 0, 1)"), {codigo});
        for (int sp : {1, 201}) {
            conn().Execute(u8("INSERT INTO Lançamentos_PlanosDePagamento (Lançamento, SP, Status, PlanoDePagamento) "
                              "VALUES (:L, :S, 0, 1)"),
                           {codigo, sp});
            conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, SP, ValorDaConta) VALUES (:L, 1, 0, :S, 10)"),
                           {codigo, sp});
        }
    }
    void aberto(qint32 codigo, int atendimento)
    {
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Status, Tipo, Unidade, Atendimento) VALUES (:C, 0, 17, 1, :A)"),
                       {codigo, atendimento});
    }

    Estado estado(qint32 codigo)
    {
        Estado e;
        const TSqlRows r = conn().Select(u8("SELECT DataDeEmissão, Status, LançamentoOrigem FROM Lançamentos WHERE Código = :C"),
                                         {codigo});
        if (r.rows.isEmpty()) return e;
        e.emitido = !r.rows[0][0].isNull();
        e.status = Funcoes::VarAsInteger(r.rows[0][1]);
        e.origem = Funcoes::VarAsInteger(r.rows[0][2]);
        for (const auto &l : conn().Select(u8("SELECT SP FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :L ORDER BY SP"),
                                           {codigo})
                                 .rows)
            e.planos << Funcoes::VarAsInteger(l[0]);
        for (const auto &l : conn().Select(u8("SELECT Natureza FROM Contas WHERE Lançamento = :L ORDER BY SP"), {codigo}).rows)
            e.naturezas << Funcoes::VarAsInteger(l[0]);
        return e;
    }
    qint64 auditorias()
    {
        return inteiro(u8("SELECT COUNT(*) FROM Auditoria WHERE (Local2 = :L) AND (Procedimento2 = 'Cancelamento')"),
                       {u8("Lançamentos")});
    }

    TCustomImpressoraDoCaixa *caixa_ = nullptr;
    QStringList impressos;   // the cash printer's documents
    int conexao_ = 0, colega_ = 0, deOutroCaixa_ = 0;

private:
    Funcoes::TInfoSessao sessao_;
};

TEST_P(DesfazerEncerramento, ASupervisorUndoesATablesClosingAndItsAdvanceStays)
{
    if (!Pronto()) return;
    // Closed by the colleague of this session; table 15 closed later by this login.
    fechado(10001, 17, 12, colega_, 10);
    fechado(10002, 17, 15, conexao_, 20);
    const Estado fechado10002 = estado(10002);

    qint32 lancamento = 0;
    QString descricao;
    const bool desfez = abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        EXPECT_EQ(w->windowTitle(), u8("Desfazer Lançamento"));
        EXPECT_TRUE(w->edUsuario->text().isEmpty()) << "a cashier without the right types a supervisor's name";
        // A cashier may not undo: his own name is refused, and the manager's is typed instead.
        preenche(w, u"JOAO"_s, u"10001"_s, u"Cliente voltou"_s);
        descricao = w->meDescricao->toPlainText();
        confirma();
        ASSERT_TRUE(w->isVisible());
        ASSERT_EQ(boxes().texts().size(), 1);
        EXPECT_TRUE(boxes().texts()[0].startsWith(u8("Desculpe JOAO, você não tem permissão"))) << boxes().texts()[0].toStdString();
        EXPECT_EQ(QApplication::focusWidget(), w->edUsuario);
        EXPECT_EQ(estado(10001).emitido, true) << "nothing is done before the authorisation";
        boxes().clear();
        digita(w, "edUsuario", u"GERENTE"_s);
        confirma();
        EXPECT_FALSE(w->isVisible()) << boxes().texts().join(u'|').toStdString();
    });
    EXPECT_TRUE(desfez);
    EXPECT_EQ(lancamento, 10001);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(descricao.contains(u"PAGAMENTO:"_s)) << descricao.toStdString();

    // The tab is open again; its sale's payment line and receivable are gone, the advance's stay.
    EXPECT_EQ(estado(10001), (Estado{false, 0, 0, {201}, {0, 1}}));
    const TSqlRows r = conn().Select(u8("SELECT ConexãoDaEmissão, NF, ValorDoLançamento, Encargos, ContraVale, ValorTotal "
                                        "FROM Lançamentos WHERE Código = 10001"));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(r.rows[0][i].isNull()) << i;
    EXPECT_EQ(estado(10002), fechado10002) << "another closing is untouched";

    EXPECT_EQ(auditorias(), 1);
    const QString mensagem = DataBase::ResultQuery(u8("SELECT Mensagem FROM Auditoria WHERE Procedimento2 = 'Cancelamento'")).toString();
    EXPECT_TRUE(mensagem.endsWith(u"\r\nMotivo: CLIENTE VOLTOU"_s)) << mensagem.toStdString();
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].contains(u"CANCELAMENTO"_s)) << impressos[0].toStdString();
    EXPECT_TRUE(impressos[0].contains(u"Motivo: CLIENTE VOLTOU"_s)) << impressos[0].toStdString();
}

TEST_P(DesfazerEncerramento, ACashierWithTheRightGetsTheLastGroupProposedAndBothItsTablesReopen)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0) VALUES (2, 1, 'opVendasCCa', 0, 1)"));
    FuncoesSeguranca::CarregaOpcoesConcedidas();
    // Tables 12 and 15 closed together in 10010 (a grouping launch) at 20:30; a sale closed
    // earlier.
    fechado(10005, 16, 0, conexao_, 5);
    fechado(10010, 16, 0, conexao_, 30, 0, 8);
    fechado(10011, 17, 12, conexao_, 30, 10010);
    fechado(10012, 17, 15, conexao_, 30, 10010);

    qint32 lancamento = 0;
    const bool desfez = abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        EXPECT_EQ(w->edUsuario->text(), u"MARIA"_s) << "the cashier's own name";
        EXPECT_EQ(w->edUsuario->focusPolicy(), Qt::ClickFocus) << "and the name leaves the tab order";
        digita(w, "edSenha", SenhaDeTodos);
        // Tab from the password enters the launch, which proposes the last closing of the session.
        EXPECT_EQ(QApplication::focusWidget(), w->edLancamento);
        EXPECT_EQ(w->edLancamento->text(), u"10.010"_s);
        EXPECT_EQ(w->edLancamento->selectedText(), u"10.010"_s);
        EXPECT_FALSE(w->meDescricao->toPlainText().isEmpty());
        Teclado::Pressiona(Qt::Key_Tab);
        digita(w, "edMotivo", u"Mesas separadas"_s);
        confirma();
        EXPECT_FALSE(w->isVisible()) << boxes().texts().join(u'|').toStdString();
    });
    EXPECT_TRUE(desfez);
    EXPECT_EQ(lancamento, 10010);
    // The grouping launch is cancelled and loses its sale's payment lines; both tables are open
    // again, out of the group, each with its advance.
    EXPECT_EQ(estado(10010), (Estado{true, 9, 0, {201}, {0, 1}}));
    for (qint32 mesa : {10011, 10012}) EXPECT_EQ(estado(mesa), (Estado{false, 0, 0, {201}, {1, 1}})) << mesa;
    EXPECT_TRUE(estado(10005).emitido);
    EXPECT_EQ(auditorias(), 1);
}

TEST_P(DesfazerEncerramento, ALaunchGivenByTheCallerIsTakenAndCannotBeChanged)
{
    if (!Pronto()) return;
    fechado(10001, 17, 12, conexao_, 10);
    fechado(10002, 17, 15, conexao_, 20);
    qint32 lancamento = 10001;
    EXPECT_TRUE(abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        EXPECT_FALSE(w->edLancamento->isEnabled());
        EXPECT_EQ(w->edLancamento->text(), u"10.001"_s);
        EXPECT_FALSE(w->meDescricao->toPlainText().isEmpty());
        digita(w, "edUsuario", u"GERENTE"_s);
        digita(w, "edSenha", SenhaDeTodos);
        EXPECT_EQ(QApplication::focusWidget(), w->edMotivo) << "the launch is passed over";
        digita(w, "edMotivo", u"engano"_s);
        confirma();
    }));
    EXPECT_EQ(lancamento, 10001);
    EXPECT_FALSE(estado(10001).emitido);
    EXPECT_TRUE(estado(10002).emitido) << "not the newest closing";
}

TEST_P(DesfazerEncerramento, LaunchesThatAreNotThisSessionsOwnAreRefusedOnTheField)
{
    if (!Pronto()) return;
    fechado(10001, 17, 12, deOutroCaixa_, 10);
    fechado(10010, 16, 0, conexao_, 30, 0, 8);
    fechado(10011, 17, 15, conexao_, 30, 10010);
    fechado(10020, 16, 0, conexao_, 40, 0, 1);   // a cancelled sale
    // Table 15 open, held for closing by this login: typed by its number.
    aberto(10030, 15);
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = :C WHERE Código = 10030"), {conexao_});
    struct Caso {
        const char *numero;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"10001", u8("Desculpe, o lançamento informado não foi emitido por esta sessão de caixa.")},
        {"10011", u8("Desculpe, este lançamento foi encerrado em grupo.")},
        {"10020", u8("Desculpe, balcão: 10.020 excluído.")},
        {"99999", u8("Desculpe, lançamento: 99999 não está disponível, por favor confira a sua existência.")},
        {"15", u8("Desculpe, mesa: 015 (10.030) não foi encerrado.")},
    };
    QList<Estado> antes;
    for (qint32 l : {10001, 10010, 10011, 10020, 10030}) antes << estado(l);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        boxes().clear();
        qint32 lancamento = 0;
        const bool desfez = abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
            digita(w, "edUsuario", u"GERENTE"_s);
            digita(w, "edSenha", SenhaDeTodos);
            digita(w, "edLancamento", QString::fromLatin1(c.numero));
            EXPECT_EQ(boxes().texts(), QStringList{c.mensagem});
            EXPECT_EQ(QApplication::focusWidget(), w->edLancamento) << "the operator types another";
            EXPECT_TRUE(w->meDescricao->toPlainText().isEmpty());
        });
        EXPECT_FALSE(desfez);
    }
    QList<Estado> depois;
    for (qint32 l : {10001, 10010, 10011, 10020, 10030}) depois << estado(l);
    EXPECT_EQ(depois, antes);
    EXPECT_EQ(auditorias(), 0);
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_P(DesfazerEncerramento, AStarListsTheSessionsClosingsNewestFirstAndTheChoiceIsTaken)
{
    if (!Pronto()) return;
    fechado(10001, 17, 12, conexao_, 10);
    fechado(10002, 17, 15, colega_, 20);
    fechado(10003, 17, 0, deOutroCaixa_, 30);        // another session's
    fechado(10010, 16, 0, conexao_, 40, 0, 8);
    fechado(10011, 17, 0, conexao_, 40, 10010);      // closed in the group
    fechado(10020, 17, 0, conexao_, 50, 0, 1);       // cancelled
    fechado(10030, 206, 0, conexao_, 55);            // a stock document
    QList<qint64> listados;
    qint32 lancamento = 0;
    EXPECT_FALSE(abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        digita(w, "edUsuario", u"GERENTE"_s);
        digita(w, "edSenha", SenhaDeTodos);
        JanelaModal::Com<T_fmDLLookup>([&] { digita(w, "edLancamento", u"*"_s); },
                                       [&](T_fmDLLookup *lista) {
                                           TDataSet *q = lista->qeLookup;
                                           for (q->First(); !q->Eof(); q->Next())
                                               listados << q->FieldByName(u8("Código"))->AsInteger();
                                           q->First();
                                           Teclado::Pressiona(Qt::Key_Return);
                                       });
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
        EXPECT_EQ(w->tbParametros->FieldByName(u8("Lançamento"))->AsInteger(), 10010);
        EXPECT_FALSE(w->meDescricao->toPlainText().isEmpty());
    }));
    EXPECT_EQ(listados, (QList<qint64>{10010, 10002, 10001}));
}

TEST_P(DesfazerEncerramento, ATableOpenedAgainIsNotReopenedBesideItsNewTab)
{
    if (!Pronto()) return;
    const QString recusa = u8("Desculpe, o cancelamento não pode ser aceito, \r\npois existe um lançamento em aberto para o "
                              "atendimento mesa: 00.012.");
    // Table 12 closed and opened again before the undo: refused at the confirmation.
    fechado(10001, 17, 12, conexao_, 10);
    aberto(10002, 12);
    const Estado antes = estado(10001);
    qint32 lancamento = 0;
    EXPECT_FALSE(abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        preenche(w, u"GERENTE"_s, u"10001"_s, u"engano"_s);
        confirma();
        EXPECT_TRUE(w->isVisible()) << "the dialog stays with what was typed";
        EXPECT_EQ(w->edMotivo->toPlainText(), u"ENGANO"_s);
    }));
    EXPECT_EQ(boxes().texts(), QStringList{recusa});
    EXPECT_EQ(estado(10001), antes);

    // Table 15 opened again at the undo's last moment, after the check: the one open tab per
    // number refuses the reopening and the whole undo goes back, audit row included.
    fechado(10003, 17, 15, conexao_, 20);
    const Estado antes15 = estado(10003);
    bool abriu = false;
    ImpressoraDoCaixa::SetDescricaoDoLancamento([&](int, qint32) {
        if (!std::exchange(abriu, true)) aberto(10004, 15);
        return u"MESA 15"_s;
    });
    boxes().clear();
    EXPECT_FALSE(abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        preenche(w, u"GERENTE"_s, u"10003"_s, u"engano"_s);
        confirma();
        EXPECT_TRUE(w->isVisible());
    }));
    EXPECT_TRUE(abriu);
    EXPECT_EQ(boxes().texts(), QStringList{QString(recusa).replace(u"00.012"_s, u"00.015"_s)});
    EXPECT_EQ(estado(10003), antes15);
    EXPECT_EQ(inteiro(u8("SELECT COUNT(*) FROM Lançamentos WHERE (Atendimento = 15) AND (DataDeEmissão IS NULL)")), 1);
    EXPECT_EQ(auditorias(), 0);
    EXPECT_TRUE(impressos.isEmpty());
}

// One station: this workstation's cash session on a connection of its own, the dialog typed up
// to the confirmation, then OK at the start signal.
TEST(DesfazerEstacao, DesfazPeloDialogo)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    DataBase::SQLExec(u8("INSERT INTO Sessões_Conexões (Sessão, Conexão) VALUES (:S, :C)"),
                      QVariantList{SessaoDoCaixa, Funcoes::InfoSessao().Sessao});
    instalaSeguranca();
    instalaCaixa(u"MEM:"_s);
    DialogosDoAtendimento::Restaura();
    qint32 lancamento = 0;
    QString recusa;
    bool largou = false;
    const bool desfez = abre(lancamento, [&](T_fmDSPreVendasDesfazer *w) {
        preenche(w, u"GERENTE"_s, Station::Var(u"LANCAMENTO"_s), u"estação %1"_s.arg(Station::Role()));
        largou = Station::WaitForStart();
        confirma();
        recusa = ScriptedMessageBoxes::current().texts().join(u' ');
    });
    EXPECT_TRUE(largou);
    std::cout << (desfez ? "RESULTADO=DESFEZ" : "RESULTADO=RECUSOU ") << qPrintable(recusa.replace(u'\n', u' '))
              << std::endl;
    ImpressoraDoCaixa::Libera();
    FuncoesSeguranca::Desinstala();
    FuncoesGrava::FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(DesfazerEncerramento, TwoStationsUndoingOneClosingAtOnceUndoItOnce)
{
    if (!Pronto()) return;
    fechado(10001, 17, 12, conexao_, 10);
    StationBarrier largada;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int e = 1; e <= 2; ++e) {
        estacoes.push_back(std::make_unique<StationProcess>(EstacaoQueDesfaz, db().connectionString(), e,
                                                            QMap<QString, QString>{{u"LANCAMENTO"_s, u"10001"_s}}, &largada));
        estacoes.back()->Start();
    }
    ASSERT_TRUE(largada.Release(2));
    int desfizeram = 0, recusaram = 0;
    // The later one finds the tab open again: as it reads the launch, as it checks the table, or
    // in the cash printer's guard when both read it closed. Never another cause.
    static const QRegularExpression motivo(u8("RESULTADO=RECUSOU .*(mesa: 012 \\(10\\.001\\) não foi encerrado|"
                                              "lançamento em aberto para o atendimento mesa|Registro não encontrado)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto &e : estacoes) {
        EXPECT_TRUE(e->Finish()) << qPrintable(e->Output());
        desfizeram += int(e->Output().count(u"RESULTADO=DESFEZ"_s));
        if (e->Output().contains(u"RESULTADO=RECUSOU"_s)) {
            ++recusaram;
            EXPECT_TRUE(motivo.match(e->Output()).hasMatch()) << qPrintable(e->Output());
        }
    }
    EXPECT_EQ(desfizeram, 1);
    EXPECT_EQ(recusaram, 1);
    EXPECT_EQ(estado(10001), (Estado{false, 0, 0, {201}, {0, 1}}));
    EXPECT_EQ(auditorias(), 1) << "the refused station wrote nothing";
}

INSTANTIATE_ENGINES(DesfazerEncerramento);
