// The seven plain registers of reference tables, each opened and driven the same way: a row
// added from the keyboard lands with its stamps and Status 0, and a branch database writes none.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/cadastros/fmDBBancos.h"
#include "shell/cadastros/fmDBCategorias.h"
#include "shell/cadastros/fmDBCentrosDeResultado.h"
#include "shell/cadastros/fmDBFeriados.h"
#include "shell/cadastros/fmDBGrupos.h"
#include "shell/cadastros/fmDBSetores.h"
#include "shell/cadastros/fmDBTiposDeOcorrencia.h"

#include <functional>

namespace {

// Runs one table of cases through two keyboard scripts. registros() pairs the factory of a form
// with the keys to type and the SQL condition that the posted row must meet, and both tests loop
// over it inside a single database. A form is therefore deleted before the next case opens, and
// the adding test also clears the message boxes. A new register is a new row in that table, unless
// its controls need other keys, as the date edit and the type combo do.
class RegistrosSimples : public CadastroTeste {
protected:
    // Chooses the item of a combo that starts with the letter typed.
    void escolhe(const char *name, const char *letra)
    {
        foco(name);
        digita(letra);
    }
};

struct Registro {
    const char *nome;
    // Builds a fresh form at each call, since both tests open their own and delete it once its
    // case is done.
    std::function<T_fmDBSimples *()> cria;
    const char *caption;
    const char *tabela;
    // What the operator types besides the description (control, text), in order.
    std::vector<std::pair<const char *, const char *>> digitado;
    // The row posted, as a condition besides the stamps, Status 0 and the description.
    const char *linha;
};

const std::vector<Registro> &registros()
{
    // Where no edCodigo is typed, the expected Código = 1 comes from the register's own numbering,
    // so the table must hold no earlier rows. "reu" has to come back as 'REU' although SetUp turns
    // CaixaAlta off, so the capitals do not depend on that session setting.
    static const std::vector<Registro> r = {
        {"CentrosDeResultado", [] { return new T_fmDBCentrosDeResultado; }, "Centros de Resultado",
         "CentrosDeResultado", {}, "Código = 1 AND Ativo = 1"},
        {"TiposDeOcorrencia", [] { return new T_fmDBTiposDeOcorrencia; }, "Tipos de Ocorrência", "TiposDeOcorrência",
         {{"edSigla", "reu"}}, "Código = 1 AND Sigla = 'REU' AND Tipo = 10"},
        {"Setores", [] { return new T_fmDBSetores; }, "Setores", "Setores", {{"edCodigo", "4"}, {"edSigla", "coz"}},
         "Código = 4 AND Sigla = 'COZ'"},
        {"Categorias", [] { return new T_fmDBCategorias; }, "Categorias", "Categorias", {{"edCodigo", "12"}},
         "Código = 12"},
        {"Feriados", [] { return new T_fmDBFeriados; }, "Feriados", "Feriados", {{"edData", "21042031"}},
         "Funcional = 1 AND Bancário = 1"},
        {"Bancos", [] { return new T_fmDBBancos; }, "Bancos", "Bancos", {{"edCodigo", "341"}, {"edSite", "banco.com.br"}},
         "Código = 341 AND Site = 'banco.com.br'"},
        {"Grupos", [] { return new T_fmDBGrupos; }, "Grupos de Clientes", "Grupos", {{"edCodigo", "VIP"}},
         "Código = 'VIP' AND Favorito = 0"},
    };
    return r;
}

TEST_P(RegistrosSimples, EachAddsARowWithItsStampsFromTheKeyboard)
{
    if (!Pronto()) return;
    for (const Registro &r : registros()) {
        SCOPED_TRACE(r.nome);
        abre(r.cria());
        // An ASSERT that fails inside abre() leaves only abre(), so the test has to stop here
        // before it uses a form that did not open.
        if (HasFatalFailure()) return;
        EXPECT_TRUE(form->windowTitle().startsWith(q(r.caption))) << form->windowTitle().toStdString();
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        for (const auto &[controle, texto] : r.digitado) {
            // The date is typed from the first position, reached with Home, instead of over a
            // selection as in the other edits.
            if (QString::fromLatin1(controle) == q("edData")) {
                foco(controle);
                tecla(Qt::Key_Home);
                digita(texto);
            } else {
                redigita(controle, texto);
            }
        }
        // This combo takes a letter, not the Ctrl+A and text of redigita(), so it stays out of
        // digitado. Its result is the Tipo = 10 in the expected row.
        if (QString::fromLatin1(r.nome) == q("TiposDeOcorrencia")) escolhe("cbTipo", "R");   // "Reunião"
        redigita("edDescricao", "PRIMEIRO");
        confirma();
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
        // For Setores the condition ends in "Código = 4 AND Sigla = 'COZ'". One wrong column or
        // missing stamp makes the count 0.
        EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM %1 WHERE Descrição = 'PRIMEIRO' AND Status = 0 AND "
                                                 "DataDaInclusão IS NOT NULL AND DataDeEdição IS NOT NULL AND %2")
                                                   .arg(q(r.tabela), q(r.linha)))),
                  1);
        // abre() overwrites form without freeing the old one, so it is deleted here; the null
        // keeps TearDown from deleting it twice.
        delete form;
        form = nullptr;
        boxes().clear();
    }
}

TEST_P(RegistrosSimples, EachIsReadOnlyInABranch)
{
    if (!Pronto()) return;
    Filial();
    for (const Registro &r : registros()) {
        SCOPED_TRACE(r.nome);
        abre(r.cria());
        if (HasFatalFailure()) return;
        EXPECT_TRUE(form->FormReadOnly);
        EXPECT_FALSE(form->acAdicionar->isEnabled());
        EXPECT_FALSE(form->acModificar->isEnabled());
        EXPECT_FALSE(form->acExcluir->isEnabled());
        // The shortcut is pressed too, because a disabled action alone would not show that the
        // keyboard cannot start an insert.
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        EXPECT_EQ(form->tbDados->State(), dsBrowse);
        delete form;
        form = nullptr;
    }
}

INSTANTIATE_ENGINES(RegistrosSimples);

} // namespace
