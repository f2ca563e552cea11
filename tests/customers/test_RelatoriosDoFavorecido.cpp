// The report dialog of a payee on both engines: the financial position with its account
// groups, negotiated and cancelled accounts, the note on open receivables, the cheque and
// bank-slip lines; the consumption statement with its running balance; the overdue accounts
// with their delay, card receivables left out; and the rules of the dialog's options.

#include "FixtureFavorecidos.h"
#include "customers/fmCNFavorecidos_DI.h"
#include "customers/fmDICobrancas_RL.h"
#include "customers/fmDIReceitas_RL_Consumo.h"
#include "customers/fmDIReceitas_RL_Posicao.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>

using namespace Qt::StringLiterals;

namespace {

class RelatoriosDoFavorecido : public FixtureDeFavorecidos<T_fmCNFavorecidos_DI> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString hoje = QDate::currentDate().toString(u"yyyy-MM-dd 00:00:00.000"_s);
        const QString ontem = QDate::currentDate().addDays(-1).toString(u"yyyy-MM-dd 00:00:00.000"_s);
        const QString antes = QDate::currentDate().addDays(-10).toString(u"yyyy-MM-dd 00:00:00.000"_s);
        for (const QString &sql : QStringList{
                 u"INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                 "(2, 'CHEQUE', 1, 'CH', 2), (3, 'CARTAO', 1, 'CC', 3), (4, 'BOLETO', 1, 'BL', 4)"_s,
                 u"INSERT INTO Clientes (Código, Nome, Ativo, Unidade, Grupo, TipoDeCliente, AgenteCobrador) VALUES "
                 "(9, 'CAIO', 1, 1, 'G1', 1, 1)"_s,
                 u"INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAU')"_s,
                 u"INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')"_s,
                 u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES "
                 "(1, 'CERVEJA', 'P', 1, 'UN', 'UN'), (2, 'PASTEL', 'P', 1, 'UN', 'UN')"_s,
                 // ANA: launch 20000 with an open, a paid, a negotiated and a cancelled account, a
                 // cheque and a bank slip, both open; BETO one open account
                 u"INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) VALUES "
                 "(20000, 1, '1.01', 7, '2026-11-01'), (20002, 1, '1.01', 8, '2026-11-03')"_s,
                 u"INSERT INTO Contas (Código, Lançamento, Natureza, Status, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "DataDePagamento, ValorPago) VALUES "
                 "(1, 20000, 1, 0, 1, '2026-12-01', 100, NULL, NULL), "
                 "(2, 20000, 1, 0, 1, '2026-11-01', 50, '2026-11-01', 50), "
                 "(3, 20000, 0, 128, 1, '2026-11-15', 30, NULL, NULL), "
                 "(4, 20000, 0, 0, 1, '2026-11-20', 20, NULL, NULL), "
                 "(7, 20000, 1, 0, 2, '2026-12-02', 60, NULL, NULL), "
                 "(8, 20000, 1, 0, 4, '2026-12-03', 80, NULL, NULL), "
                 "(6, 20002, 1, 0, 1, '2026-12-05', 70, NULL, NULL)"_s,
                 u"INSERT INTO Contas_CH (Conta, Banco, Agência, Conta2, DVConta2, Número, DVNúmero, Série) VALUES "
                 "(7, 341, 123, 1234567, '8', 4567, '9', 'A')"_s,
                 u"INSERT INTO Contas_BL (Conta, CódigoDeBaixa, UsadoParaBaixa, DataDeEdição) VALUES "
                 "(8, 12345678901, 1, '2026-12-01'), (8, 99, 0, '2026-12-10')"_s,
                 // CAIO: a sale of 50,00 in two lines, 30,00 of it paid; overdue accounts due
                 // today, yesterday and ten days ago (a card one)
                 u"INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, DataDeEmissão, Status) VALUES "
                 "(30000, 1, 16, '1.01', 9, '2026-12-01 12:00:00', 0), (30001, 1, 0, '1.01', 9, '"_s + antes + u"', 0)"_s,
                 u"INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (300, 30000, -1, 1)"_s,
                 u"INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
                 "(300, 1, 0, 1, 1, 1, 30, 30), (300, 2, 0, 2, 2, 1, 10, 20)"_s,
                 u"INSERT INTO Contas (Código, Lançamento, Natureza, Status, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "DataDePagamento, ValorPago) VALUES "
                 "(30, 30000, 1, 0, 1, '2026-12-01', 30, '2026-12-01', 30), "
                 "(31, 30001, 1, 0, 1, '"_s + hoje + u"', 11, NULL, NULL), "
                 "(32, 30001, 1, 0, 1, '"_s + ontem + u"', 12, NULL, NULL), "
                 "(33, 30001, 1, 0, 3, '"_s + antes + u"', 13, NULL, NULL)"_s,
             })
            conn().Execute(sql);
        FavorecidosDI::Mostra = [this](T_R_ &r, int) {
            ++execucoes;
            texto.clear();
            paginas.clear();
            if (!r.Prepare()) return;
            texto = r.qrRelatorio->AsText();
            paginas = r.qrRelatorio->Pages();
        };
    }
    void TearDown() override
    {
        FavorecidosDI::Mostra = [](T_R_ &r, int t) { t == 1 ? r.Print() : r.Preview(); };
        FixtureDeFavorecidos::TearDown();
    }
    void abreDe(int natureza, int codigo)
    {
        form = new T_fmCNFavorecidos_DI;
        form->setProperty("Natureza", natureza);
        form->setProperty("Codigo", QString::number(codigo));
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void escolhe(const QString &relatorio)
    {
        foca(u"cbRelatorio"_s);
        auto *cb = form->cbRelatorio;
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(relatorio);
        ASSERT_EQ(cb->currentText(), relatorio);
    }
    void marca(QCheckBox *c, bool ligado)
    {
        if (c->isChecked() == ligado) return;
        foca(c->objectName());
        Teclado::Pressiona(Qt::Key_Space);
        ASSERT_EQ(c->isChecked(), ligado);
    }
    void visualiza() { Teclado::Pressiona(Qt::Key_F12); }
    // The colour of the first placed text equal to t.
    QColor corDe(const QString &t) const
    {
        for (const TPage &p : paginas)
            for (const TPlacedBand &b : p.Bands)
                for (const TPlacedText &x : b.Texts)
                    if (x.Text == t) return x.Color;
        return {};
    }
    QStringList linhasCom(const QString &t) const
    {
        QStringList r;
        for (const QString &l : texto.split(u'\n'))
            if (l.contains(t)) r << l.simplified();
        return r;
    }

    int execucoes = 0;
    QString texto;
    std::vector<TPage> paginas;
};

} // namespace

// ANA's position: her open receivables (three: the note in the plural) with the cheque and
// bank-slip lines, the paid one apart, the negotiated account under its own heading and the
// cancelled one nowhere. BETO's single open account gives the note in the singular.
TEST_P(RelatoriosDoFavorecido, ThePositionGroupsTheAccountsAndNotesTheOpenOnes)
{
    abreDe(1, 7);
    escolhe(u"Completo"_s);
    visualiza();
    ASSERT_EQ(execucoes, 1);
    EXPECT_EQ(linhasCom(u"Receitas a receber"_s).size(), 1) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"Receitas recebidas"_s).size(), 1);
    EXPECT_EQ(linhasCom(u"*** CONTAS NEGOCIADAS ***"_s).size(), 1);
    // 100 + 60 + 80 open, the negotiated 30 in its group, the cancelled 20 nowhere
    EXPECT_EQ(linhasCom(u"3 Contas"_s).size(), 1) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"3 Contas"_s).value(0).contains(u"240,00"_s));
    EXPECT_TRUE(linhasCom(u"*** CONTAS NEGOCIADAS"_s).size() == 1);
    EXPECT_EQ(linhasCom(u"30,00"_s).size(), 2) << texto.toStdString();   // its row and its group's total
    EXPECT_TRUE(linhasCom(u"20,00"_s).isEmpty());
    EXPECT_EQ(linhasCom(u"Caso as parcelas em aberto tenham sido pagas"_s).size(), 1);
    EXPECT_EQ(linhasCom(u"CH: 341/0123-1.234.567-8 n° 0.004.567-9 A"_s).size(), 1);
    // the row used for the settlement comes first, though the other one is newer
    EXPECT_EQ(linhasCom(u"CB: 0/000-12.345.678.901"_s).size(), 1);

    T_fmDIReceitas_RL_Posicao r;
    r.FiltroDoFavorecido = u"F.Código = :Codigo"_s;
    r.ValoresDoFiltro = {8};
    ASSERT_TRUE(r.Prepare());
    const QString beto = r.qrRelatorio->AsText();
    EXPECT_TRUE(beto.contains(u"Caso a parcela em aberto tenha sido paga,"_s)) << beto.toStdString();
    EXPECT_TRUE(beto.contains(u"1 Conta "_s) || beto.contains(u"1 Conta\n"_s));
}

// A supplier is offered the position only; without "&Contas" the due and payment periods are
// unchecked and disabled, and no account is printed.
TEST_P(RelatoriosDoFavorecido, TheOptionsFollowThePayeeAndTheAccountsChoice)
{
    abreDe(-1, 10);
    EXPECT_EQ(form->cbRelatorio->count(), 1);
    EXPECT_FALSE(form->cbRelatorio->isEnabled());
    delete form;

    abreDe(1, 7);
    EXPECT_EQ(form->cbRelatorio->count(), 3);
    EXPECT_TRUE(form->cbRelatorio->isEnabled());
    marca(form->chVencimento, true);
    marca(form->chPagamento, true);
    EXPECT_TRUE(form->dpVencimentoInicial->isEnabled());
    marca(form->chContas, false);
    for (QCheckBox *c : {form->chVencimento, form->chPagamento}) {
        EXPECT_FALSE(c->isChecked());
        EXPECT_FALSE(c->isEnabled());
    }
    for (QDateEdit *d : {form->dpVencimentoInicial, form->dpVencimentoFinal, form->dpPagamentoInicial, form->dpPagamentoFinal})
        EXPECT_FALSE(d->isEnabled());
    escolhe(u"Completo"_s);
    visualiza();
    EXPECT_TRUE(linhasCom(u"Receitas a receber"_s).isEmpty()) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"ANA"_s).size(), 1);
    // the dialog stays open and a second run takes the options as edited
    marca(form->chContas, true);
    visualiza();
    EXPECT_EQ(execucoes, 2);
    EXPECT_EQ(linhasCom(u"Receitas a receber"_s).size(), 1);
}

// CAIO's consumption: nothing advanced, so the balance opens at 0,00; the payment of 30,00
// and the two lines of 50,00 of the same sale close at -20,00 in red, the sale's date printed
// once.
TEST_P(RelatoriosDoFavorecido, TheConsumptionRunsABalanceFromTheAdvances)
{
    abreDe(1, 9);
    escolhe(u"Consumo"_s);
    visualiza();
    ASSERT_EQ(execucoes, 1);
    EXPECT_EQ(linhasCom(u"CAIO"_s).value(0).right(4), u"0,00"_s) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"01/12/2026"_s).size(), 1) << texto.toStdString();
    // the payment comes first in its launch: 30,00, then 0,00 and -20,00 after the two lines
    EXPECT_EQ(linhasCom(u"CERVEJA"_s).value(0).right(5), u" 0,00"_s) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"PASTEL"_s).value(0).right(6), u"-20,00"_s);
    EXPECT_TRUE(linhasCom(u"Total:"_s).value(0).endsWith(u"30,00 50,00 -20,00"_s)) << texto.toStdString();
    EXPECT_EQ(corDe(u"-20,00"_s), QColor(Qt::red));
    EXPECT_EQ(corDe(u"0,00"_s), QColor(Qt::black));
}

// The overdue accounts of CAIO: the one due yesterday is 1 day late, the one due today is not
// listed (not yet due); the card receivable is the card company's, not his.
TEST_P(RelatoriosDoFavorecido, TheOverdueAccountsCountTheirDelayAndLeaveCardsOut)
{
    const TDateTime hoje = TDateTime::now();
    EXPECT_EQ(T_fmDICobrancas_RL::Atraso(hoje, hoje), 0);
    EXPECT_EQ(T_fmDICobrancas_RL::Atraso(hoje - 1, hoje), 1);
    EXPECT_EQ(T_fmDICobrancas_RL::Atraso(hoje + 1, hoje), 0);
    abreDe(1, 9);
    escolhe(u"Pendências financeiras"_s);
    visualiza();
    ASSERT_EQ(execucoes, 1);
    EXPECT_EQ(linhasCom(u"12,00"_s).size(), 2) << texto.toStdString();   // its row and the customer's total
    EXPECT_TRUE(linhasCom(u"12,00"_s).value(0).endsWith(u" 1"_s)) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"11,00"_s).isEmpty());
    EXPECT_TRUE(linhasCom(u"13,00"_s).isEmpty());

    // the layout itself leaves the delay of an account due today empty
    T_fmDICobrancas_RL r;
    r.qeRelatorio->SetSQL(T_fmCNFavorecidos_DI::SqlDasPendencias());
    r.qeRelatorio->Parameters().ParamByName(u"Cliente"_s).Value = 9;
    r.qeRelatorio->Parameters().ParamByName(u"Hoje"_s).Value = QVariant::fromValue(hoje + 1);
    ASSERT_TRUE(r.Prepare());
    const QString t = r.qrRelatorio->AsText();
    QString hojeLinha;
    for (const QString &l : t.split(u'\n'))
        if (l.contains(u"11,00"_s) && !l.contains(u"Total"_s)) hojeLinha = l.simplified();
    EXPECT_TRUE(hojeLinha.endsWith(u"11,00"_s)) << t.toStdString();
}

INSTANTIATE_ENGINES(RelatoriosDoFavorecido);
