// A cheque's CMC-7 field filling its bank fields through the collections split, and a
// customer's password confirmed through the password module (exact, old scrambled values
// replaced by a hash once accepted).

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "collections/BankUtils.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesCripto.h"
#include "security/Senhas.h"

#include <gtest/gtest.h>

using namespace FuncoesBusca;

namespace {

// The eight cheque fields of a row, already holding an older cheque.
struct Cheque8 {
    TMemTable tabela;
    Cheque8()
    {
        // The order of the definitions matters: the handler below picks its fields by index 1 to
        // 7, and both the old values and the text from valores() follow the same order.
        tabela.AddFieldDef(QStringLiteral("CMC7"), TFieldType::String, 40);
        tabela.AddFieldDef(QStringLiteral("Banco"), TFieldType::Smallint);
        tabela.AddFieldDef(u8("Agência"), TFieldType::Smallint);
        tabela.AddFieldDef(u8("Série"), TFieldType::String, 3);
        tabela.AddFieldDef(QStringLiteral("Conta"), TFieldType::Integer);
        tabela.AddFieldDef(QStringLiteral("DVConta"), TFieldType::String, 2);
        tabela.AddFieldDef(QStringLiteral("Cheque"), TFieldType::Integer);
        tabela.AddFieldDef(QStringLiteral("DVCheque"), TFieldType::String, 2);
        tabela.CreateDataSet();
        tabela.Append();
        const QStringList antes = {"OLD", "1", "2", "003", "4", "5", "6", "7"};
        // The old values are written before the handler is attached, so "OLD" cannot be taken for
        // a cheque line.
        for (int i = 0; i < 8; ++i) tabela.Fields()[i]->SetAsString(antes[i]);
        // The handler keeps a pointer to this object, so a Cheque8 has to stay where it was built
        // for as long as its table is used.
        tabela.FieldByName(QStringLiteral("CMC7"))->OnSetText = [this](TField *f, const QString &t) {
            const auto c = [this](int i) { return tabela.Fields()[i]; };
            SetTextCMC7(t, f, c(1), c(2), c(3), c(4), c(5), c(6), c(7));
        };
    }
    // Joins the row into one text so that a single comparison covers the eight fields. Null prints
    // as "~", which keeps a cleared field apart from one holding an empty text.
    QString valores() const
    {
        QStringList partes;
        for (TField *f : tabela.Fields()) partes << (f->IsNull() ? QStringLiteral("~") : f->AsString());
        return partes.join(u'|');
    }
};

} // namespace

class ChequesESenhas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base set-up may have skipped or failed, and then there is nothing to prepare.
        if (!Pronto()) return;
        ScriptedMessageBoxes::current().clear();
        // The records code reaches the cheque split and the password functions through these
        // pointers, so they must be set before a test calls SetTextCMC7 or ConfirmPassword.
        CMC7Campos2 = BankUtils::CMC7Campos2;
        VerificaSenha = Senhas::VerificaSenha;
        SenhaAtualizada = Senhas::SenhaAtualizada;
    }
    void TearDown() override
    {
        // The pointers are global and would otherwise stay set for whatever test runs next in the
        // same process.
        CMC7Campos2 = nullptr;
        VerificaSenha = nullptr;
        SenhaAtualizada = nullptr;
        Funcoes::ResetConfig();
        FuncoesInfo::FinalizaFuncoesInfo();
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }
    // Switches the cheque reader setting. The reset after the write makes the next read fetch the
    // new value instead of one kept from an earlier row.
    static void Leitora(bool ligada)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("CMC7"), ligada ? 1 : 0);
        Funcoes::ResetConfig();
    }
    static QString senha(int cliente)
    {
        return DataBase::LookupQuery(QStringLiteral("Clientes"), u8("Código"), cliente, QStringLiteral("Senha")).toString();
    }
    // Builds by hand the customer record that ConfirmPassword receives. The password is read from
    // the table at each call, so a record made after a confirmation already carries a replaced
    // value.
    static FuncoesInfo::TInfoFavorecido cliente(int codigo, bool ativo = true)
    {
        FuncoesInfo::TInfoFavorecido c;
        c.Codigo = QString::number(codigo);
        c.Ativo = ativo;
        c.Senha = senha(codigo);
        return c;
    }
    // Passes only if the confirmation raises with exactly this message; returning normally is
    // recorded as a failure.
    static void recusa(const FuncoesInfo::TInfoFavorecido &c, const char *digitada, const char *mensagem)
    {
        try {
            ConfirmPassword(c, u8(digitada));
            ADD_FAILURE() << digitada << ": accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), u8(mensagem)) << digitada;
        }
    }
};

TEST_P(ChequesESenhas, ACheckLineFillsTheBankFields)
{
    if (!Pronto()) return;
    // The three possible outcomes for the row: untouched, filled from the cheque, or cleared.
    const QString antes = QStringLiteral("OLD|1|2|003|4|5|6|7");
    const QString cheque = QStringLiteral("<34101234<0180001235>700012345671:|341|123|018|123456|*|123|*");
    const QString limpo = QStringLiteral("~|~|~|~|~|~|~|~");
    struct Caso {
        bool leitora;
        const char *linha;
        QString esperado;
        // Null covers both an accepted line and a reader's misread that is dropped silently; the
        // expected row is what tells them apart.
        const char *erro;   // nullptr: none
    };
    const std::vector<Caso> casos = {
        {false, "34101234 0180001235 700012345671", cheque, nullptr},
        {false, "34101234<0180001235>700012345671", cheque, nullptr},
        {true, "<34101234<0180001235>700012345671:", cheque, nullptr},
        {false, "  \t ", limpo, nullptr},
        {true, "", limpo, nullptr},
        {false, "<3410123A<0180001235>700012345671:", antes, "Desculpe, CMC7 '<3410123A<0180001235>700012345671:' inválido."},
        {false, "<00001234<0180001235>700012345671:", antes, "Desculpe, CMC7 '<00001234<0180001235>700012345671:' inválido."},
        {true, "<3410123A<0180001235>700012345671:", antes, nullptr},   // a reader's misread is ignored
    };
    for (const Caso &c : casos) {
        Leitora(c.leitora);
        // A new row per case, so each one starts from the old cheque and not from the previous
        // result.
        Cheque8 ch;
        int focos = 0;
        QObject::connect(ch.tabela.FieldByName(QStringLiteral("CMC7")), &TField::focusRequested, [&] { ++focos; });
        if (c.erro) {
            try {
                ch.tabela.FieldByName(QStringLiteral("CMC7"))->SetText(u8(c.linha));
                ADD_FAILURE() << c.linha << ": accepted";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), u8(c.erro));
            }
            // A refused line must ask for the focus exactly once, to bring the user back to the
            // field.
            EXPECT_EQ(focos, 1) << c.linha;
        } else {
            EXPECT_NO_THROW(ch.tabela.FieldByName(QStringLiteral("CMC7"))->SetText(u8(c.linha))) << c.linha;
        }
        // After a bad line the old cheque must still be whole, although the split clears its
        // outputs when it refuses, so those outputs may not reach the fields before the split has
        // succeeded. A blank line, which the split would also refuse, clears the eight fields
        // without an error.
        EXPECT_EQ(ch.valores(), c.esperado) << c.linha;
    }
}

TEST_P(ChequesESenhas, CustomerPasswordsAreConfirmedExactly)
{
    if (!Pronto()) return;
    // The same password in its two stored forms: customer 1 gets the current hash, customer 2 the
    // old scrambled value.
    const QString velha = Funcoes::CriptoStr255(QStringLiteral("Segredo1"));
    const QString hash = Senhas::HashSenha(QStringLiteral("Segredo1"));
    conn().Execute(u8("INSERT INTO Clientes (Código, Nome, Senha) VALUES (1, 'ANA', :S)"), {hash});
    conn().Execute(u8("INSERT INTO Clientes (Código, Nome, Senha) VALUES (2, 'BETO', :S)"), {velha});

    FuncoesInfo::TInfoFavorecido semCodigo;
    // Also inactive, yet the message expected is the one for an invalid user: the missing code is
    // reported first.
    semCodigo.Ativo = false;
    recusa(semCodigo, "Segredo1", "Desculpe, usuário inválido.");
    // The password is right here, so being inactive is enough to refuse.
    recusa(cliente(1, false), "Segredo1", "Desculpe, usuário inativo.");
    recusa(cliente(1), "Outra", "Desculpe, a sua senha não confere.");
    recusa(cliente(1), "segredo1", "Desculpe, a sua senha não confere.");
    // The old form must respect upper and lower case too, and a wrong attempt must not trigger the
    // replacement.
    recusa(cliente(2), "SEGREDO1", "Desculpe, a sua senha não confere.");
    EXPECT_EQ(senha(2), velha);   // a refusal changes nothing

    EXPECT_NO_THROW(ConfirmPassword(cliente(1), QStringLiteral("Segredo1")));
    EXPECT_EQ(senha(1), hash);    // a current hash stays

    // The old scrambled value is accepted once and replaced by a hash of the password.
    EXPECT_NO_THROW(ConfirmPassword(cliente(2), QStringLiteral("Segredo1")));
    EXPECT_TRUE(Senhas::EhHash(senha(2)));
    // Verified through the password module and not compared with the hash above, so the test does
    // not require two hashes of one password to be equal.
    EXPECT_TRUE(Senhas::VerificaSenha(QStringLiteral("Segredo1"), senha(2)));
    // Reads the row again, so this confirmation runs against the new hash; the next line shows
    // that case still counts after the change.
    EXPECT_NO_THROW(ConfirmPassword(cliente(2), QStringLiteral("Segredo1")));
    recusa(cliente(2), "segredo1", "Desculpe, a sua senha não confere.");
}

// Tests written with TEST_P run only once the suite is instantiated, so without this line neither
// of the two above would execute.
INSTANTIATE_ENGINES(ChequesESenhas);
