// The chart of histories keeps its tree sound on both engines: the next child code of a group,
// the codes that fit no level or have no parent, an analytic history with subordinates, a
// synthetic one with launches, a repeated abbreviation and the deletion of a group, each
// refused without writing; and another mask's levels, including a group beginning with "0".

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "finance/fmDBHistoricos.h"

#include <QtTest/QTest>

namespace {

class Historicos : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // one table on the default mask: "3" with children 301 and 302, "4" without children,
        // "5" full up to 599, and 301 used by a launch
        conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Sigla) VALUES "
                          "('0030', 'GRUPO', '3', 0, 1, 0, NULL), ('0301', 'FILHO UM', '301', 1, 1, 0, 'F1'), "
                          "('0302', 'FILHO DOIS', '302', 1, 1, 0, NULL), ('0040', 'VAZIO', '4', 0, 1, 0, NULL), "
                          "('0050', 'CHEIO', '5', 0, 1, 0, NULL), ('0599', 'ÚLTIMO', '599', 0, 1, 0, NULL)"));
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico) VALUES (900, 1, '0301')"));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("Históricos\\Formato"), QString());
            Funcoes::ResetConfig();
        }
        FinanceiroDb::TearDown();
    }
    // The message the rule raised, empty when it passed.
    template <typename F> static QString recusa(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
    int historicos() { return Funcoes::VarAsInteger(DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Históricos"))); }
};

TEST_P(Historicos, NewCodesFollowTheLevelsOfTheDefaultMask)
{
    if (IsSkipped()) return;
    using fmDBHistoricos::EntraNivel;
    struct Caso {
        const char *digitado;
        bool novo;
        const char *nivel;      // the code stored, or
        const char *mensagem;   // the refusal
    } casos[] = {
        {"3", true, "303", nullptr},
        {" 3.0 ", true, "303", nullptr},   // blanks dropped, a code without the mask's dot... "30" is no level
        {"4", true, "401", nullptr},
        {"", true, "6", nullptr},          // the top: the next first-level code
        {"3", false, "3", nullptr},        // an existing row keeps what is typed
        {"30101", true, "30101", nullptr}, // the last level stays as typed
        {"5", true, nullptr, "Desculpe, Não é possível adicionar mais nenhuma conta dependente a este nível."},
        {"12", true, nullptr, "Desculpe, '1.2' não é um nível válido."},
        {"805", true, nullptr,
         "Desculpe, '8.05' não é um nível válido.\r\nNão há um histórico sintético correspondente para ele."},
    };
    // " 3.0 " is "30": two digits fit no level of the default mask
    casos[1] = {" 3.0 ", true, nullptr, "Desculpe, '3.0' não é um nível válido."};
    const int antes = historicos();
    for (const Caso &c : casos) {
        QString nivel;
        const QString r = recusa([&] { nivel = EntraNivel(u8(c.digitado), c.novo); });
        if (c.mensagem) {
            EXPECT_EQ(r, u8(c.mensagem)) << c.digitado;
        } else {
            EXPECT_EQ(r, QString()) << c.digitado;
            EXPECT_EQ(nivel, u8(c.nivel)) << c.digitado;
        }
    }
    EXPECT_EQ(historicos(), antes);
}

TEST_P(Historicos, TheTreeRulesRefuseBeforeAnythingIsWritten)
{
    if (IsSkipped()) return;
    using namespace fmDBHistoricos;
    struct Caso {
        const char *nome;
        std::function<void()> regra;
        const char *mensagem;
    } casos[] = {
        {"a group with children made analytic", [] { ValidaNivel(u8("0030"), u8("3"), true); },
         "Desculpe, este histórico não pode ser analítico.\r\n\r\nExistem 2 históricos subordinados a ele."},
        {"a leaf with launches made synthetic", [] { ValidaNivel(u8("0301"), u8("301"), false); },
         "Desculpe, este histórico não pode ser sintético.\r\n\r\nExiste 1 lançamento relacionado a ele."},
        {"a child of an analytic history", [] { ValidaNivel(u8("0777"), u8("30101"), true); },
         "Desculpe, o histórico proprietário '0301 FILHO UM' é analítico."},
        {"a parent missing", [] { ValidaNivel(u8("0777"), u8("801"), true); },
         "Desculpe, histórico proprietário '8' não encontrado."},
        {"an abbreviation taken", [] { ValidaSigla(u8("0777"), u8("F1")); },
         "Desculpe, você já tem um histórico com a sigla 'F1'."},
        {"the same row keeps its abbreviation", [] { ValidaSigla(u8("0301"), u8("F1")); }, ""},
        {"a group with children deleted", [] { ValidaExclusao(u8("3")); },
         "Desculpe, não é possível exluir este histórico.\r\n\r\nExistem 2 históricos subordinados a ele."},
        {"a leaf deleted", [] { ValidaExclusao(u8("302")); }, ""},
        {"a leaf without launches", [] { ValidaNivel(u8("0302"), u8("302"), true); }, ""},
    };
    for (const Caso &c : casos) EXPECT_EQ(recusa(c.regra), u8(c.mensagem)) << c.nome;
    // a pattern character in a level finds nothing more than itself
    EXPECT_EQ(Subordinados(u8("_")), 0);
    EXPECT_EQ(Subordinados(u8("%")), 0);
    EXPECT_EQ(ProximoCodigo(), u8("0600"));
}

// Another mask: "00.000" has levels of 2 and 5 digits; a group beginning with "0" keeps its
// zero in its children's codes.
TEST_P(Historicos, AnotherMaskGivesItsOwnLevelsAndKeepsLeadingZeros)
{
    if (IsSkipped()) return;
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("Históricos\\Formato"), u8("00.000"));
    Funcoes::ResetConfig();
    EXPECT_EQ(FuncoesGerais::Niveis(), (QList<int>{2, 5}));
    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo) VALUES "
                      "('0700', 'ZERO', '07', 0, 1, 0), ('0701', 'ZERO UM', '07001', 1, 1, 0)"));
    EXPECT_EQ(fmDBHistoricos::EntraNivel(u8("07"), true), u8("07002"));
    EXPECT_EQ(fmDBHistoricos::EntraNivel(u8("08"), true), u8("08"));
    EXPECT_EQ(recusa([] { fmDBHistoricos::EntraNivel(u8("3"), true); }), u8("Desculpe, '3' não é um nível válido."));
    EXPECT_EQ(fmDBHistoricos::NivelFormatado(u8("07002")), u8("07.002"));
}

// The register as the operator uses it: a level typed on a new row becomes the next child, and
// a group with children cannot be deleted.
TEST_P(Historicos, TheRegisterProposesTheChildAndRefusesToDeleteAGroup)
{
    if (IsSkipped()) return;
    T_fmDBHistoricos w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tbDados->Append();
    digita(&w, "edNivel", u8("3"));
    EXPECT_EQ(w.tbDados->FieldByName(u8("Nível"))->AsString(), u8("303"));
    w.tbDados->Cancel();
    ASSERT_TRUE(w.tbDados->Locate(u8("Nível"), u8("3")));
    caixas().clear();
    caixas().answer(Funcoes::IDYES);
    w.acExcluir->trigger();
    EXPECT_TRUE(caixas().texts().join(u'|').contains(u8("não é possível exluir este histórico."))) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(historicos(), 11);
}

INSTANTIATE_ENGINES(Historicos);

} // namespace
