// Libraries opened at their first use: the library's own function is found, and a library or
// function the computer lacks is told by name with what to do, instead of ending the program.
// The functions that hand their calls on are exercised by the tests of what calls them (the
// PostgreSQL cases, e-mail, spreadsheets, passwords, bar codes).

#include "core/config/BibliotecaSobDemanda.h"
#include "core/values/Exception.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

TEST(BibliotecaSobDemanda, FindsTheLibrarysOwnFunctionAndSaysWhatIsMissing)
{
    // libsqlite3 is linked the usual way: the same function at the same address.
    void *versao = SobDemanda::Funcao("libsqlite3.so.0", "sqlite3_libversion_number");
    EXPECT_EQ(versao, reinterpret_cast<void *>(&sqlite3_libversion_number));
    EXPECT_EQ(reinterpret_cast<int (*)()>(versao)(), SQLITE_VERSION_NUMBER);

    const struct {
        const char *biblioteca, *funcao, *nomeado;
    } faltas[] = {
        {"libgestaobar-inexistente.so.1", "qualquer", "libgestaobar-inexistente.so.1"},
        {"libsqlite3.so.0", "sqlite3_funcao_inexistente", "sqlite3_funcao_inexistente"},
    };
    for (const auto &f : faltas) {
        SCOPED_TRACE(f.funcao);
        try {
            SobDemanda::Funcao(f.biblioteca, f.funcao);
            ADD_FAILURE() << "sem exceção";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(f.nomeado))) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("administrador do sistema"))) << qPrintable(e.message());
        }
    }
}

} // namespace
