/*
 * Decides which registered reports a user may see, reads the values parametros.ini fixes, loads
 * report definitions and deletes reports. The report tables are read and changed on the connection
 * Padrao returns, while the "$" queries of parametros.ini run on the read-only connection passed
 * as Leitura. LeParametrosIni gives raw lines; the look-ups after it find a name through linhaDe
 * and hand a "$" value to resolve. LigaMarcas just rewrites a statement and collects its values,
 * leaving the execution to its caller. The variables at the top hold state shared with the report
 * window.
 */
#include "shell/relatorios/fmRptManager.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

namespace fmRptManager {

int ModoEdicao = 1;
QString GrupoMestre;
bool UsuarioAdministrador = false;
int RelatorioSelecionado = 0;
QStringList ParametrosIni;


TConnection &Padrao()
{
    TConnection *c = TConnection::Default();
    if (!c) throw Exception(QStringLiteral("Desculpe, o banco de dados não está aberto."));
    return *c;
}

bool IsAdmin()
{
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    return s.Logado && s.Administrador();
}

QList<TRelatorioVisivel> RelatoriosVisiveis(const QString &Mestre)
{
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    bool numero = false;
    const int usuario = s.CodigoDoUsuario.trimmed().toInt(&numero);
    // without a logged-in user nobody's grants apply
    const int codigo = s.Logado && numero ? usuario : -1;
    const int admin = IsAdmin() ? 1 : 0;
    // An administrator passes by :admin = 1, so the grants are not consulted. For others a grant
    // reaches the user through a rule in Fornecedores_Regras whose Status is even or Null: 0 and 2
    // count, 1 and 3 do not. An empty Mestre also matches groups whose grupomestre is Null. The
    // values are listed in the order of their marks in the text.
    const TSqlRows rows = Padrao().Select(
        QStringLiteral("SELECT g.codigo AS codigogrupo, g.nome AS grupo, r.codigo, r.nome AS relatorio, r.arquivo "
                       "FROM tb_Rel_Grupos g INNER JOIN tb_Rel_Relatorios r ON g.codigo = r.grupo "
                       "WHERE COALESCE(g.grupomestre, '') = :grupomestre "
                       "AND (:admin = 1 OR r.codigo IN ("
                       "SELECT pr.relatorio FROM Fornecedores u "
                       "INNER JOIN Fornecedores_Regras ur ON u.Código = ur.Fornecedor "
                       "INNER JOIN tb_Rel_Permissoes_Regras pr ON ur.Regra = pr.regra "
                       "WHERE u.Ativo = 1 AND COALESCE(ur.Status, 0) % 2 = 0 AND u.Código = :usuario)) "
                       "ORDER BY g.nome, r.nome, r.codigo"),
        {Mestre.trimmed(), admin, codigo});
    QList<TRelatorioVisivel> out;
    for (const QVector<QVariant> &r : rows.rows)
        out << TRelatorioVisivel{r[0].toInt(), r[1].toString(), r[2].toInt(), r[3].toString(), r[4].toString()};
    return out;
}

// The index in NomesDosTipos plus one is the enum value: "texto" becomes "TEXTO", index 3, so
// tpTexto (4). Subtracting 32 turns just a to z into capitals, so "Sim/Não" becomes "SIM/NãO" and
// gives tpDesconhecido.
TTipoParametro TipoDoParametro(const QString &Nome)
{
    QString n = Nome.trimmed();
    for (QChar &c : n)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    const QStringList nomes = NomesDosTipos();
    const int i = int(nomes.indexOf(n));
    return i < 0 ? tpDesconhecido : TTipoParametro(i + 1);
}

// The order here is the order of TTipoParametro and of the codes GaranteTipos stores, so a name
// moved or inserted in the middle changes the meaning of codes already in the database.
QStringList NomesDosTipos()
{
    return {QStringLiteral("SQL"),  QStringLiteral("NUMERO INTEIRO"), QStringLiteral("NUMERO REAL"),
            QStringLiteral("TEXTO"), QStringLiteral("DATA"),          QStringLiteral("HORA"),
            QStringLiteral("DATA/HORA"), QStringLiteral("SIM/NÃO"),   QStringLiteral("OCULTO")};
}

void GaranteTipos()
{
    TConnection &c = Padrao();
    if (c.Select(QStringLiteral("SELECT COUNT(*) FROM tb_Rel_Parametros_Tipos")).rows[0][0].toInt() > 0) return;
    // The nine rows are committed together. A table left half filled would have a count above
    // zero, and the test above would then keep it from being completed.
    DataBase::TTransacao t;
    const QStringList nomes = NomesDosTipos();
    for (int i = 0; i < nomes.size(); ++i)
        c.Execute(QStringLiteral("INSERT INTO tb_Rel_Parametros_Tipos (codigo, nome) VALUES (:codigo, :nome)"), {i + 1, nomes[i]});
    t.Commit();
}

QStringList LeParametrosIni(const QString &Pasta)
{
    const QString pasta = Pasta.isEmpty() ? QFileInfo(Funcoes::SystemIniFileName()).absolutePath() : Pasta;
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("parametros.ini"));
    QFile f(arquivo);
    // A missing file is an ordinary case and gives no message, unlike a file that is refused or
    // cannot be read.
    if (!f.exists()) return {};
    // its "$" values are queries run for this user: a file someone else can change is ignored
    if (Definicao::OutrosPodemAlterar(arquivo)) {
        Funcoes::Erro(QStringLiteral("O arquivo \"%1\" pode ser alterado por outros usuários e foi ignorado. "
                                     "Deixe-o somente com permissão de escrita do seu dono (chmod go-w).")
                          .arg(arquivo));
        return {};
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Funcoes::Erro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.").arg(arquivo, f.errorString()));
        return {};
    }
    QStringList linhas;
    QTextStream in(&f);
    while (!in.atEnd()) linhas << in.readLine();
    return linhas;
}

namespace {

// The line of Nome from index Desde on: -1 when missing.
int linhaDe(const QStringList &Linhas, const QString &Nome, int Desde)
{
    for (int i = Desde; i < Linhas.size(); ++i) {
        const qsizetype eq = Linhas[i].indexOf(u'=');
        // A line without a name before its "=" is skipped, and the first match from Desde on wins.
        if (eq > 0 && Linhas[i].left(eq).trimmed().compare(Nome.trimmed(), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// The first "=" ends the name, so a query may hold others. Blanks after it are kept, which makes
// "X= $SELECT 1" plain text, because the value no longer begins with "$".
QString valorDaLinha(const QString &Linha) { return Linha.mid(Linha.indexOf(u'=') + 1); }

// A failing query, no row, a Null field and a missing connection all give an empty text, so the
// caller cannot tell them apart.
QString resolve(const QString &Valor, funcoes2::TConexaoLeitura *Leitura)
{
    if (!Valor.startsWith(u'$')) return Valor;
    if (!Leitura) return {};
    try {
        const TSqlRows rows = Leitura->Select(Valor.mid(1));
        if (rows.rows.isEmpty() || rows.columns.isEmpty()) return {};
        const QVariant v = rows.rows[0][0];
        return v.isNull() ? QString() : v.toString();
    } catch (const Exception &) {
        return {};
    }
}

} // namespace

QString fnGetValArqParam(const QStringList &Linhas, const QString &Nome, funcoes2::TConexaoLeitura *Leitura)
{
    const int i = linhaDe(Linhas, Nome, 0);
    return i < 0 ? QString() : resolve(valorDaLinha(Linhas[i]), Leitura);
}

// With the lines "A=1" and "B=2", A gives Default and B gives "2". When a name stands on the first
// line and again further down, a plain value is taken from the later line, but a "$" on the first
// line is resolved at once.
QString fnGetValArqParam2(const QStringList &Linhas, const QString &Nome, const QString &Default,
                          funcoes2::TConexaoLeitura *Leitura)
{
    const int i = linhaDe(Linhas, Nome, 0);
    if (i < 0) return Default;
    const QString v = valorDaLinha(Linhas[i]);
    if (v.startsWith(u'$')) return resolve(v, Leitura);
    // the first line does not count when deciding whether an entry is there
    return linhaDe(Linhas, Nome, 1) >= 0 ? valorDaLinha(Linhas[linhaDe(Linhas, Nome, 1)]) : Default;
}

bool ParametroFixo(const QStringList &Linhas, const QString &Nome) { return linhaDe(Linhas, Nome, 1) >= 0; }

std::optional<Definicao::TDefinicao> LoadReport(const QString &Arquivo, funcoes2::TConexaoLeitura *Leitura)
{
    const QString pasta = funcoes2::ReportsPath();
    if (pasta.isEmpty()) {
        Funcoes::Erro(QStringLiteral("fmRel.NewFileTempRel()[001]: O caminho dos arquivos de relatórios \"%1\" é inválido ou não existe. "
                                     "Verifique a chave ReportsPath da seção Reports do System.ini.")
                          .arg(pasta));
        return std::nullopt;
    }
    const QString caminho = pasta + Arquivo.trimmed();
    if (Arquivo.trimmed().isEmpty() || !QFileInfo(caminho).isFile()) {
        Funcoes::Erro(QStringLiteral("fmRel.NewFileTempRel()[002]: O arquivo \"%1\" não existe.").arg(caminho));
        return std::nullopt;
    }
    try {
        Definicao::TDefinicao d = Definicao::LeArquivo(caminho);
        // The refusal is thrown so that the handler below shows it just like a reading error.
        // Without Leitura the query is not checked.
        if (Leitura && !Leitura->Connection()->ReturnsRows(d.SQL))
            throw Exception(QStringLiteral("Desculpe, a consulta da definição de relatório \"%1\" não devolve linhas.").arg(caminho));
        return d;
    } catch (const Exception &e) {
        Funcoes::Erro(e.message());
        return std::nullopt;
    }
}

void ExcluiRelatorio(int Codigo)
{
    TConnection &c = Padrao();
    DataBase::TTransacao t;
    // The rows that refer to the report go before the report itself. An exception in any of the
    // three leaves before Commit.
    c.Execute(QStringLiteral("DELETE FROM tb_Rel_Permissoes_Regras WHERE relatorio = :codigo"), {Codigo});
    c.Execute(QStringLiteral("DELETE FROM tb_Rel_Parametros WHERE relatorio = :codigo"), {Codigo});
    c.Execute(QStringLiteral("DELETE FROM tb_Rel_Relatorios WHERE codigo = :codigo"), {Codigo});
    t.Commit();
}

// Copies the statement character by character, tracking whether it is inside a quoted literal,
// because a parameter mark there would be plain text. With NOME given, "x = $NOME$" becomes "x =
// :p1", and "x LIKE '%$NOME$%'" becomes "x LIKE '%' || :p1 || '%'".
TConsultaLigada LigaMarcas(const QString &Sql, const QList<QPair<QString, QVariant>> &Valores)
{
    TConsultaLigada out;
    const QString &s = Sql;
    const qsizetype n = s.size();
    bool emTexto = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c == u'$') {
            const qsizetype fim = s.indexOf(u'$', i + 1);
            int achado = -1;
            if (fim > i + 1) {
                const QString nome = s.mid(i + 1, fim - i - 1);
                // There is no early exit, so when two entries share a name the last one is used.
                for (int k = 0; k < Valores.size(); ++k)
                    if (Valores[k].first.compare(nome, Qt::CaseInsensitive) == 0) achado = k;
            }
            // A "$" that opens no known mark is copied as it stands and the scan goes on from the
            // next character, so its closing "$" may still open another mark.
            if (achado >= 0) {
                // A name used twice is added twice, giving :p1 and :p2, so Valores follows the
                // order of the marks.
                out.Valores << Valores[achado].second;
                const QString param = QStringLiteral(":p%1").arg(out.Valores.size());
                if (!emTexto) {
                    out.Sql += param;
                } else if (out.Sql.endsWith(u'\'') && fim + 1 < n && s[fim + 1] == u'\'' &&
                           (fim + 2 >= n || s[fim + 2] != u'\'')) {
                    // '$NAME$' as a whole literal becomes the parameter itself
                    out.Sql.chop(1);
                    out.Sql += param;
                    emTexto = false;
                    // Steps over the closing quote too, since the opening one was just removed
                    // from the output.
                    i = fim + 2;
                    continue;
                } else {
                    // inside a longer literal ('%$NAME$%'): the literal is joined around it
                    out.Sql += QStringLiteral("' || ") + param + QStringLiteral(" || '");
                }
                i = fim + 1;
                continue;
            }
        }
        // A doubled quote inside a literal flips the state twice and so leaves it unchanged.
        if (c == u'\'') emTexto = !emTexto;
        out.Sql += c;
        ++i;
    }
    return out;
}

} // namespace fmRptManager
