/*
 * Holds the one finance service object the program asks for, starting with a default whose methods
 * all throw an exception naming the window wanted.
 */
#include "shell/Financas.h"

#include "core/values/Exception.h"

namespace Financas {

namespace {

// Being noreturn lets the bool methods below end without a return value.
[[noreturn]] void indisponivel(const QString &janela)
{
    throw Exception(QStringLiteral("Desculpe, a janela '%1' ainda não está disponível nesta versão do sistema.").arg(janela));
}

std::unique_ptr<TServicos> &instalados()
{
    static std::unique_ptr<TServicos> s = std::make_unique<TServicos>();
    return s;
}

} // namespace

bool TServicos::InsereConta(const QStringList &, const QVariantList &, qint32 &) { indisponivel(QStringLiteral("Contas")); }
bool TServicos::EditaConta(qint32) { indisponivel(QStringLiteral("Contas")); }
bool TServicos::VisualizaConta(qint32, const QString &Titulo, const QColor &)
{
    indisponivel(Titulo.isEmpty() ? QStringLiteral("Contas") : Titulo);
}
bool TServicos::BaixaContas(int, const QList<qint32> &) { indisponivel(QStringLiteral("Baixar")); }
bool TServicos::Transfere(qint32 &) { indisponivel(QStringLiteral("Transferir")); }
void TServicos::TransferirValores(int) { indisponivel(QStringLiteral("Transferir")); }

TServicos &Servicos() { return *instalados(); }

void InstalaServicos(std::unique_ptr<TServicos> servicos)
{
    // The former object is destroyed here, so a reference obtained from Servicos() must not be
    // kept across this call.
    instalados() = servicos ? std::move(servicos) : std::make_unique<TServicos>();
}

} // namespace Financas
