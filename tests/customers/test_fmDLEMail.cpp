// E-mail to customers on both engines, through the tests' SMTP sink: the picker's birthday
// range across the year's end, one mail per recipient with the merge fields escaped, a refused
// recipient noted and resent alone, the audit row, and the refusals before anything is sent.

#include "FixtureFavorecidos.h"
#include "SmtpSink.h"
#include "core/config/FuncoesEmail.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

#include <algorithm>
#include <functional>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

class EMailAClientes : public FixtureDeFavorecidos<T_fmDLEMail> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "UPDATE Clientes SET EMail = 'ana@x.com', DataDeNascimento = '1990-12-10' WHERE Código = 7",
                 "UPDATE Clientes SET EMail = 'beto@x.com', DataDeNascimento = '1985-01-20' WHERE Código = 8",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Unidade, Grupo, TipoDeCliente, AgenteCobrador, EMail, "
                 "DataDeNascimento) VALUES (9, 'CAIO <b>', 1, 1, 'G1', 1, 1, 'caio@x.com', '1970-03-05'), "
                 "(10, 'DORA', 1, 1, 'G1', 1, 1, 'dora@x.com, outro@y.com', '1970-03-06')",
             })
            conn().Execute(QString::fromUtf8(sql));
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"EMAIL"_s,
                                   u"Remetente_Nome=Bar;Remetente_Email=bar@bar.com.br;Servidor_SMTP=127.0.0.1;"
                                   "Servidor_SMTP_Porta=25"_s);
        Funcoes::ResetConfig();
        FuncoesEmail::SetPausa([](int) {});
    }
    void TearDown() override
    {
        FuncoesEmail::SetRedirecionamentos({});
        FuncoesEmail::SetPausa({});
        FixtureDeFavorecidos::TearDown();
    }
    QStringList marcados() const
    {
        QStringList l;
        for (int i = 0; i < form->lvDestinatarios->topLevelItemCount(); ++i)
            if (form->lvDestinatarios->topLevelItem(i)->checkState(0) == Qt::Checked)
                l << form->lvDestinatarios->topLevelItem(i)->text(1);
        return l;
    }
    // The picker, driven from the keyboard: birthdays from 1 December to 31 January.
    void escolheAniversariantes()
    {
        JanelaModal::Com<T_fmDLEMail_Favorecidos>([&] { form->buPara->click(); },
                                                 [](T_fmDLEMail_Favorecidos *d) {
                                                     d->chAniversariantes->setFocus();
                                                     Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
                                                     const auto valor = [](QSpinBox *s, const QString &t) {
                                                         s->setFocus();
                                                         s->selectAll();
                                                         Teclado::Digita(t);
                                                     };
                                                     valor(d->edDiaInicial, u"1"_s);
                                                     valor(d->edMesInicial, u"12"_s);
                                                     valor(d->edDiaFinal, u"31"_s);
                                                     valor(d->edMesFinal, u"1"_s);
                                                     Teclado::Pressiona(Qt::Key_F12);
                                                 });
    }
};

} // namespace

// 1 December to 31 January finds the December and the January birthdays, nobody in March.
TEST_P(EMailAClientes, ABirthdayRangeAcrossTheYearsEndFindsDecemberAndJanuary)
{
    abre();
    form->lvDestinatarios->clear();
    escolheAniversariantes();
    EXPECT_EQ(marcados(), (QStringList{u"ana@x.com"_s, u"beto@x.com"_s}));

    QVariantList valores;
    T_fmDLEMail_Favorecidos::TFiltro filtro;
    filtro.Aniversariantes = true;
    filtro.DiaInicial = 1;
    filtro.MesInicial = 3;
    filtro.DiaFinal = 5;
    filtro.MesFinal = 3;
    const auto linhas = conn().Select(T_fmDLEMail_Favorecidos::SQLDaSelecao(filtro, valores), valores);
    ASSERT_EQ(linhas.rows.size(), 1) << "a range inside the year stays one range";
    EXPECT_EQ(linhas.rows[0][0].toInt(), 9);
}

// Three customers: the second refused by the server stays ticked with its note and goes alone
// at the next "Enviar >>"; the name holding "<b>" arrives escaped; an address list is never
// sent; the message is audited.
TEST_P(EMailAClientes, ARefusedRecipientStaysTickedAndIsResentAlone)
{
    SmtpSink sink({SmtpSink::Tls::Nenhum, false, {u"-"_s, u"RCPT"_s, u"RCPT"_s, u"RCPT"_s}});
    FuncoesEmail::SetRedirecionamentos({sink.redirecionamento(25)});
    abre();
    form->Adiciona(1, 9, u"CAIO <b>"_s, u"caio@x.com"_s);
    form->Adiciona(1, 7, u"ANA"_s, u"ana@x.com"_s);
    form->Adiciona(1, 8, u"BETO"_s, u"beto@x.com"_s);
    form->Adiciona(1, 10, u"DORA"_s, u"dora@x.com, outro@y.com"_s);
    form->edAssunto->setFocus();
    Teclado::Digita(u"Novidades"_s);
    form->meMensagem->setFocus();
    form->meMensagem->selectAll();
    Teclado::Digita(u"Oi "_s);
    form->cbCampos->setCurrentIndex(0);
    form->buInserir->click();

    boxes().answer({Funcoes::IDOK, Funcoes::IDOK});
    form->buEnviar->click();
    ASSERT_EQ(boxes().shown().size(), 2) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes().texts().at(0).startsWith(u"O envio do e-mail falhou"_s)) << boxes().texts().at(0).toStdString();
    EXPECT_EQ(boxes().last().text, u"Sucesso!\nForam enviados 2 e-mails."_s);
    EXPECT_EQ(marcados(), (QStringList{u"ana@x.com"_s, u"dora@x.com, outro@y.com"_s}));
    EXPECT_TRUE(form->lvDestinatarios->topLevelItem(1)->text(2).startsWith(u"Erro ao enviar "_s));
    EXPECT_TRUE(form->lvDestinatarios->topLevelItem(3)->text(2).startsWith(u"Endereço inválido"_s));
    const auto mensagens = sink.mensagens();
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens[0].para, QStringList{u"caio@x.com"_s});
    const QString corpo = QString::fromUtf8(MensagemMime::le(mensagens[0].dados).partes.value(0).conteudo);
    EXPECT_TRUE(corpo.contains(u"Oi CAIO &lt;b&gt;"_s)) << corpo.toStdString();
    EXPECT_FALSE(corpo.contains(u"CAIO <b>"_s));
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Auditoria WHERE (Local2 = 'EMails') AND (Procedimento2 = 'Inclusão')"_s), 1);

    boxes().clear();
    boxes().answer(Funcoes::IDOK);
    form->buEnviar->click();
    EXPECT_EQ(boxes().texts(), QStringList{u"Sucesso!\nFoi enviado 1 e-mail."_s});
    EXPECT_EQ(sink.mensagens().size(), 3);
    EXPECT_EQ(sink.mensagens().last().para, QStringList{u"ana@x.com"_s});
}

// An empty subject is refused before anything is sent.
TEST_P(EMailAClientes, AnEmptySubjectIsRefused)
{
    abre();
    form->Adiciona(1, 7, u"ANA"_s, u"ana@x.com"_s);
    form->edAssunto->clear();
    boxes().answer(Funcoes::IDOK);
    form->buEnviar->click();
    EXPECT_EQ(boxes().texts(), QStringList{u"Por favor, preencha o campo 'Assunto'."_s});
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Auditoria WHERE Local2 = 'EMails'"_s), 0);
}

INSTANTIATE_ENGINES(EMailAClientes);

// ---------------------------------------------------------------------------------------------
// The picker's filters: branch, group, type, agent and the place

namespace {

// Two branches; ANA in São Paulo (centre), BETO of the second branch, group, type and agent
// in Santos, CAIO in Rio, DORA in São Paulo (Mooca); the supplier EDU in Campinas.
class FiltrosDoEMail : public EMailAClientes {
protected:
    void SetUp() override
    {
        EMailAClientes::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')",
                 "INSERT INTO Grupos (Código, Descrição, Favorito) VALUES ('G2', 'ESPECIAL', 0)",
                 "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança) VALUES (2, 'BANCO', 0)",
                 "UPDATE Clientes SET UF = 'SP', Cidade = 'SAO PAULO', Bairro = 'CENTRO' WHERE Código = 7",
                 "UPDATE Clientes SET Unidade = 2, Grupo = 'G2', TipoDeCliente = 2, AgenteCobrador = 2, UF = 'SP', "
                 "Cidade = 'SANTOS', Bairro = 'GONZAGA' WHERE Código = 8",
                 "UPDATE Clientes SET UF = 'RJ', Cidade = 'RIO', Bairro = 'CENTRO' WHERE Código = 9",
                 "UPDATE Clientes SET UF = 'SP', Cidade = 'SAO PAULO', Bairro = 'MOOCA' WHERE Código = 10",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, EMail, UF, Cidade, Bairro) VALUES "
                 "(11, 'EDU', 1, 'edu@x.com', 'SP', 'CAMPINAS', 'CAMBUI')",
             })
            conn().Execute(QString::fromUtf8(sql));
        FuncoesGerais::NumeroDeUnidades(true);
        intervalo_ = QApplication::keyboardInputInterval();
        // A pause between two choices, shorter than the default but longer than a busy machine
        // may take between two keys of one text (the list would start a new search mid-word).
        QApplication::setKeyboardInputInterval(300);
    }
    static QStringList itens(QComboBox *cb)
    {
        QStringList l;
        for (int i = 0; i < cb->count(); ++i) l << cb->itemText(i);
        return l;
    }
    // Chooses the item by typing its text, as the operator does, after a pause long enough for
    // the list to start a new search.
    static void escolhe(QComboBox *cb, const QString &texto)
    {
        ASSERT_TRUE(cb->isEnabled()) << cb->objectName().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([cb] { return QApplication::activeWindow() == cb->window(); }));
        cb->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), cb);
        QTest::qWait(QApplication::keyboardInputInterval() + 10);
        Teclado::Digita(texto);
        ASSERT_EQ(cb->currentText(), texto) << cb->objectName().toStdString();
    }
    void TearDown() override
    {
        QApplication::setKeyboardInputInterval(intervalo_);
        EMailAClientes::TearDown();
    }
    int intervalo_ = 400;
};

} // namespace

// Each filter narrows the selection by its bound value; the customer-only filters do nothing
// for suppliers, a district needs its city, a city its state.
TEST_P(FiltrosDoEMail, EachFilterNarrowsTheSelection)
{
    using F = T_fmDLEMail_Favorecidos::TFiltro;
    struct Caso {
        const char *nome;
        std::function<void(F &)> ajusta;
        QList<int> codigos;
    };
    const Caso casos[] = {
        {"branch", [](F &f) { f.Unidade = 2; }, {8}},
        {"group", [](F &f) { f.Grupo = u"G2"_s; }, {8}},
        {"type", [](F &f) { f.TipoDeCliente = 1; }, {7, 9, 10}},
        {"agent", [](F &f) { f.AgenteCobrador = 2; }, {8}},
        {"state", [](F &f) { f.UF = u"SP"_s; }, {7, 8, 10}},
        {"city", [](F &f) { f.UF = u"SP"_s; f.Cidade = u"SAO PAULO"_s; }, {7, 10}},
        {"district", [](F &f) { f.UF = u"SP"_s; f.Cidade = u"SAO PAULO"_s; f.Bairro = u"MOOCA"_s; }, {10}},
        {"district without its city", [](F &f) { f.UF = u"SP"_s; f.Bairro = u"CENTRO"_s; }, {7, 8, 10}},
        {"city without its state", [](F &f) { f.UF = u"(T)"_s; f.Cidade = u"RIO"_s; }, {7, 8, 9, 10}},
        {"a city that is SQL", [](F &f) { f.UF = u"SP"_s; f.Cidade = u"X' OR 'a' = 'a"_s; }, {}},
        {"suppliers ignore the customer filters",
         [](F &f) { f.Tabela = -1; f.Grupo = u"G2"_s; f.TipoDeCliente = 2; f.AgenteCobrador = 2; f.UF = u"SP"_s; }, {11}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        F filtro;
        c.ajusta(filtro);
        QVariantList valores;
        QList<int> codigos;
        for (const auto &r : conn().Select(T_fmDLEMail_Favorecidos::SQLDaSelecao(filtro, valores), valores).rows)
            codigos << r.value(0).toInt();
        std::sort(codigos.begin(), codigos.end());
        EXPECT_EQ(codigos, c.codigos);
    }
}

// Driven from the keyboard: the state opens its cities, the city its districts, the suppliers
// close the customer filters and read their own cities; the group chosen comes back the next
// time, the place does not.
TEST_P(FiltrosDoEMail, ThePlaceListsFollowEachOtherAndTheGroupIsRemembered)
{
    abre();
    form->lvDestinatarios->clear();
    JanelaModal::Com<T_fmDLEMail_Favorecidos>([&] { form->buPara->click(); }, [&](T_fmDLEMail_Favorecidos *d) {
        EXPECT_TRUE(d->cbUnidade->isEnabled()) << "two branches";
        escolhe(d->cbUnidade, u"(Todas)"_s);
        EXPECT_FALSE(d->cbCidade->isEnabled());
        EXPECT_FALSE(d->cbBairro->isEnabled());
        escolhe(d->cbUF, u"SP"_s);
        EXPECT_EQ(itens(d->cbCidade), (QStringList{u"(Todas)"_s, u"SANTOS"_s, u"SAO PAULO"_s}));
        escolhe(d->cbCidade, u"SAO PAULO"_s);
        EXPECT_EQ(itens(d->cbBairro), (QStringList{u"(Todos)"_s, u"CENTRO"_s, u"MOOCA"_s}));
        escolhe(d->cbGrupo, u"ESPECIAL"_s);

        escolhe(d->cbTabela, u"Fornecedores"_s);
        for (QComboBox *cb : {d->cbGrupo, d->cbTipoDeCliente, d->cbAgenteCobrador}) {
            EXPECT_FALSE(cb->isEnabled()) << cb->objectName().toStdString();
            EXPECT_EQ(cb->currentIndex(), 0) << cb->objectName().toStdString();
        }
        EXPECT_EQ(itens(d->cbCidade), (QStringList{u"(Todas)"_s, u"CAMPINAS"_s}));
        EXPECT_EQ(d->cbCidade->currentIndex(), 0) << "São Paulo has no supplier";
        EXPECT_FALSE(d->cbBairro->isEnabled());

        escolhe(d->cbTabela, u"Clientes"_s);
        escolhe(d->cbGrupo, u"GERAL"_s);
        escolhe(d->cbCidade, u"SAO PAULO"_s);
        escolhe(d->cbBairro, u"MOOCA"_s);
        Teclado::Pressiona(Qt::Key_F12);
    });
    EXPECT_EQ(marcados(), QStringList{u"dora@x.com, outro@y.com"_s});

    JanelaModal::Com<T_fmDLEMail_Favorecidos>([&] { form->buPara->click(); }, [&](T_fmDLEMail_Favorecidos *d) {
        EXPECT_EQ(d->cbGrupo->currentText(), u"GERAL"_s);
        EXPECT_EQ(d->cbUF->currentIndex(), 0);
        EXPECT_FALSE(d->cbCidade->isEnabled());
        d->reject();
    });
}

INSTANTIATE_ENGINES(FiltrosDoEMail);
