/*
 * Rewrites the descriptive texts of a fixed list of tables in the form Funcoes::PlainText gives
 * them, inside one transaction. TabelasDescritivas supplies the table, key columns, text columns
 * and optional condition from which EliminaAcentuacao builds its SELECT and UPDATE statements. The
 * caller takes part through two callbacks, and the Commit is reached only when each Progresso call
 * and the final Confirmacao answer true.
 */
#include "security/FuncoesAcentuacao.h"

#include "core/db/Conexao.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"

namespace FuncoesAcentuacao {

namespace {

// Names go through UTF-8 because many of them carry accents themselves, and they must reach the
// SQL text exactly as the database spells them.
QStringList lista(std::initializer_list<const char *> nomes)
{
    QStringList l;
    for (const char *n : nomes) l << QString::fromUtf8(n);
    return l;
}

} // namespace

// Built at the first call and kept, so the reference stays valid. The order here is the order in
// which the tables are processed.
const QList<TTabelaDescritiva> &TabelasDescritivas()
{
    static const QList<TTabelaDescritiva> tabelas = [] {
        const QStringList codigo = lista({"Código"});
        const QStringList descricao = lista({"Descrição"});
        const QStringList pessoa = lista({"Nome", "Apelido", "Endereço", "Complemento", "Bairro", "Cidade",
                                          "Referência", "RazãoSocial", "Contato", "Observações"});
        // The key columns of an entry must identify a single row, because the UPDATE filters by
        // them alone and does not repeat the condition. Hence Unidades_Ambientes lists both
        // Unidade and Ambiente.
        QList<TTabelaDescritiva> t{
            {QStringLiteral("Clientes"), codigo, pessoa, {}},
            // Users are Fornecedores rows too: their names are their logins.
            {QStringLiteral("Fornecedores"), codigo, pessoa, QString::fromUtf8("Usuário = 0")},
            {QStringLiteral("Produtos"), codigo, lista({"Descrição", "Apelido", "Observações"}), {}},
            {QStringLiteral("Unidades"), codigo,
             lista({"Nome", "Endereço", "Complemento", "Bairro", "Cidade", "Referência", "RazãoSocial"}), {}},
            {QStringLiteral("Unidades_Ambientes"), lista({"Unidade", "Ambiente"}), descricao, {}},
            {QString::fromUtf8("Convênios"), codigo, lista({"Nome", "Endereço", "Complemento", "Bairro", "Cidade"}), {}},
            {QStringLiteral("CEPs"), codigo, lista({"Bairro", "Cidade"}), {}},
            {QStringLiteral("Demonstrativos"), codigo, lista({"Descrição", "Observações"}), {}},
            {QStringLiteral("DadosAdicionais"), codigo, lista({"Descrição", "Observações"}), {}},
            {QStringLiteral("Agendas"), codigo, descricao, {}},
        };
        // Tables of one shape: Código as the key and Descrição as the only text. One that differs
        // in either needs an entry of its own above.
        for (const char *tabela : {"Setores", "Categorias", "CentrosDeResultado",
                                   "TiposDeOcorrência", "Bancos", "Grupos", "TiposDeCliente", "Impressoras", "Feriados",
                                   "CheckIns", "Observações", "TiposDeAtendimento", "ContasCorrentes",
                                   "FormasDePagamento", "PlanosDePagamento", "Históricos", "AgentesCobradores"}) {
            t.append({QString::fromUtf8(tabela), codigo, descricao, {}});
        }
        return t;
    }();
    return tabelas;
}

QString TextoDaTabela(const QString &Tabela)
{
    return QString::fromUtf8("Eliminando a acentuação da tabela '%1'.").arg(Tabela);
}

// A refusal by a callback returns false; a failure raises.
bool EliminaAcentuacao(const TProgresso &Progresso, const TConfirmacao &Confirmacao)
{
    TConnection &con = *TConnection::Default();
    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    try {
        for (const TTabelaDescritiva &t : TabelasDescritivas()) {
            const QString onde = t.Condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + t.Condicao;
            const QString texto = TextoDaTabela(t.Tabela);
            const int total = con.Select(QStringLiteral("SELECT COUNT(*) FROM ") + t.Tabela + onde).rows.value(0).value(0).toInt();
            // Called with 0 before the rows are read, so a table without rows is announced too and
            // the user can stop there.
            if (!Progresso(texto, 0, total)) return false;
            // Key columns come first, so text column i is found at nChave + i in each row. For
            // Unidades_Ambientes the keys are at 0 and 1 and Descrição at 2.
            const TSqlRows linhas =
                con.Select(QStringLiteral("SELECT ") + (t.Chave + t.Colunas).join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                           + t.Tabela + onde);
            // Parameters are numbered: bound names stay plain ASCII whatever the column's name.
            QStringList atribuicoes, condicoes;
            for (int i = 0; i < t.Colunas.size(); ++i) atribuicoes << t.Colunas[i] + QStringLiteral(" = :c%1").arg(i);
            for (int i = 0; i < t.Chave.size(); ++i) condicoes << t.Chave[i] + QStringLiteral(" = :k%1").arg(i);
            // For Unidades_Ambientes this gives "UPDATE Unidades_Ambientes SET Descrição = :c0
            // WHERE Unidade = :k0 AND Ambiente = :k1". The prefixes c and k keep the two
            // numberings apart.
            const QString update = QStringLiteral("UPDATE ") + t.Tabela + QStringLiteral(" SET ")
                                 + atribuicoes.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                                 + condicoes.join(QStringLiteral(" AND "));
            const int nChave = int(t.Chave.size());
            int posicao = 0;
            for (const QVector<QVariant> &linha : linhas.rows) {
                QVariantList valores;
                bool mudou = false;
                for (int i = 0; i < t.Colunas.size(); ++i) {
                    const QVariant &v = linha[nChave + i];
                    const QString s = v.isNull() ? QString() : v.toString();
                    // An empty or null value goes back as it was read, so a null does not turn
                    // into an empty text. It still needs its place in the list, since the UPDATE
                    // names all the text columns.
                    if (s.isEmpty()) {
                        valores << v;
                        continue;
                    }
                    const QString plano = Funcoes::PlainText(s);
                    // One changed column is enough to write the whole row; a row whose texts are
                    // already plain causes no UPDATE.
                    mudou = mudou || plano != s;
                    valores << QVariant(plano);
                }
                if (mudou) {
                    // The keys follow the column values, in the order in which the statement names
                    // its parameters.
                    for (int i = 0; i < nChave; ++i) valores << linha[i];
                    con.Execute(update, valores);
                }
                // Counts each row, changed or not, so that the position advances towards the
                // total.
                if (!Progresso(texto, ++posicao, total)) return false;
            }
        }
        // Asked when the updates have been made but not committed, so a no at this point still
        // gives up the whole work.
        if (!Confirmacao()) return false;
        transacao.Commit();
        return true;
    } catch (Exception &e) {
        // The message is extended on the caught object itself, and the bare throw passes that same
        // object on with its type unchanged.
        e.setMessage(e.message() + QStringLiteral("\nAtualização dos acentos cancelada."));
        throw;
    }
}

} // namespace FuncoesAcentuacao
