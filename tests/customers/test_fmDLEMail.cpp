// E-mail to customers on both engines, through the tests' SMTP sink: the picker's birthday
// range across the year's end, one mail per recipient with the merge fields escaped, a refused
// recipient noted and resent alone, the audit row, and the refusals before anything is sent.

#include "FixtureFavorecidos.h"
#include "SmtpSink.h"
#include "core/config/FuncoesEmail.h"

#include <QtWidgets/QCheckBox>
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
