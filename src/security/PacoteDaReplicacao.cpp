/*
 * Writes a replication package, a folder with one file per table, an information file and a signed
 * manifest, and reads such a package into this database. Exporta selects the rows this side may
 * send, hashes each file and signs the list of hashes at the end. Importa checks signature,
 * hashes, date and contents with the whole package in memory, and only then lets ImportaTabela
 * write the tables in one transaction. The two directions depend on each other: table lists, file
 * layout and the replica's key must match on both sides.
 */
#include "security/PacoteDaReplicacao.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/ChavesDasReplicacoes.h"
#include "core/db/DataBase.h"
#include "core/db/GuardasDaReplicacao.h"
#include "core/schema/SchemaFile.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "platform/ArquivosProtegidos.h"
#include "security/FuncoesReplicacao.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <cmath>
#include <limits>

namespace PacoteDaReplicacao {

namespace {

// Fills the caller's static list on the first call and hands the same list back afterwards. It
// fills only an empty list, so each array of names needs a list of its own.
const QStringList &lista(const char *const *nomes, int n, QStringList &guarda)
{
    if (guarda.isEmpty())
        for (int i = 0; i < n; ++i) guarda << u8(nomes[i]);
    return guarda;
}

// Tables whose rows belong to one unit: a replica's guards refuse rows of another unit there.
const QStringList &tabelasDeUnidade()
{
    // Both directions use these names: condicoesDaFilial limits a branch's export by Unidade on
    // them, and Importa at the head office refuses their rows when Unidade names another unit.
    static const char *const nomes[] = {"Atendimentos", "Computadores", "Balanços", "Ocorrências",
                                        "Lançamentos", "Pedidos", "Recibos"};
    static QStringList l;
    return lista(nomes, int(std::size(nomes)), l);
}

const QString kSecaoInfo = u8("REPLICAÇÃO");
const QString kSecaoManifesto = QStringLiteral("PACOTE");

// The exporting side's place, read afresh for each package.
struct TLugar {
    bool Replicado = false;
    int Unidade = 0, Publicacao = 0;
    // Also true in a database without replication; false in a sub-replica of unit 1.
    bool Matriz = true;
};

TLugar lugar()
{
    // The reload comes first because Unidade_Exclusiva2, called below, answers from the copy it
    // leaves.
    const Funcoes::TReplicacao &r = Funcoes::Unidade_Replicacao(true);
    TLugar l;
    l.Replicado = r.Replicado;
    l.Unidade = r.Unidade;
    l.Publicacao = r.Publicacao;
    l.Matriz = Funcoes::Unidade_Exclusiva2() == 0;
    return l;
}

// Raises a message when there is no default connection, so callers can use the reference without a
// test of their own.
TConnection &conexao()
{
    TConnection *c = TConnection::Default();
    if (!c) Funcoes::MyExcept(u8("Não há conexão com o banco de dados."));
    return *c;
}

struct TIntervalo {
    // The default 0..-1 is an empty range: Contem is false for every value and a BETWEEN with
    // these bounds selects nothing. A missing range thus lets no numbered row through, where a
    // default of zeros would let number 0 pass.
    qint64 De = 0, Ate = -1;
    bool Contem(qint64 v) const { return v >= De && v <= Ate; }
};

// "Int=<low>..<high>" of a Replicações Parâmetros text; empty range when absent.
TIntervalo intervaloInt(const QString &Parametros)
{
    TIntervalo r;
    // "Int=1000..1999" gives 1000 and 1999, both included in the range. A bound that is no number,
    // or a text without "..", gives the empty range.
    for (const QString &item : Parametros.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype igual = item.indexOf(u'=');
        if (igual < 0 || item.left(igual).trimmed().compare(QStringLiteral("Int"), Qt::CaseInsensitive) != 0) continue;
        const QStringList partes = item.mid(igual + 1).split(QStringLiteral(".."));
        bool ok1 = false, ok2 = false;
        if (partes.size() == 2) {
            r.De = partes[0].trimmed().toLongLong(&ok1);
            r.Ate = partes[1].trimmed().toLongLong(&ok2);
        }
        if (!ok1 || !ok2) return {};
    }
    return r;
}

// The identity key column of a table (its first primary-key column, when the engine numbers it).
QString colunaIdentidade(const QString &Tabela, const QStringList &Chaves)
{
    // Only the first key column is considered. An empty result means that the rows carry no number
    // of their own, and the callers then look in filhasNumeradas.
    if (Chaves.isEmpty() || !DataBase::SrvIsSequenced(Tabela)) return {};
    return Chaves.first();
}

// The names keep the order in which GetPrimaryKeys lists them. The first one matters most, since
// colunaIdentidade and filhasNumeradas look at it to tell who owns a row.
QStringList chavesDe(const QString &Tabela)
{
    QStringList chaves;
    for (const QString &c : DataBase::GetPrimaryKeys(Tabela).split(u';', Qt::SkipEmptyParts))
        chaves << CanonicalName(c);
    return chaves;
}

// The live table's columns (without computed ones) with their types.
QList<TColumnInfo> colunasVivas(const QString &Tabela)
{
    const QStringList nomes = DataBase::GetFieldNames(Tabela).split(u';', Qt::SkipEmptyParts);
    // The condition 1 = 0 brings no rows but still describes the columns; types and sizes come
    // from there, for converte to check the values of a file against.
    const TSqlRows vazio = conexao().Select(QStringLiteral("SELECT * FROM ") + Tabela + QStringLiteral(" WHERE 1 = 0"));
    QList<TColumnInfo> colunas;
    for (const QString &n : nomes) {
        TColumnInfo info;
        info.name = CanonicalName(n);
        const int i = vazio.indexOf(n);
        if (i >= 0) {
            info.type = vazio.columns[i].type;
            info.size = vazio.columns[i].size;
        }
        colunas << info;
    }
    return colunas;
}

QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex()); }

QByteArray sha256(const QByteArray &dados) { return QCryptographicHash::hash(dados, QCryptographicHash::Sha256); }

// The Qt function takes the message first and the key second, the reverse of the parameters here.
QByteArray hmac(const QByteArray &Chave, const QByteArray &Corpo)
{
    return QMessageAuthenticationCode::hash(Corpo, Chave, QCryptographicHash::Sha256);
}

// Texts in files are single lines "Name=value" under "[SECTION]".
QString numero(double v) { return QString::number(v, 'f', 8); }

// Turns a failed write into an exception, so an export stops at the first file it cannot write and
// never gets as far as the manifest.
void gravaArquivo(const QString &Caminho, const QByteArray &Dados)
{
    const QString erro = Plataforma::GravaArquivoAtomico(Caminho, Dados);
    if (!erro.isEmpty())
        Funcoes::MyExcept_Sorry(u8("não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(Caminho), erro));
}

// Ends the import with the file and the reason in the message. It does not return, so the code
// after a call may rely on the condition tested before it.
[[noreturn]] void recusa(const QString &Arquivo, const QString &Motivo)
{
    Funcoes::MyExcept_Sorry(u8("o pacote não pode ser importado. Arquivo \"%1\": %2.").arg(Arquivo, Motivo));
}

// The package is dated by the database server's clock and not by this computer's, because Importa
// compares the dates of successive packages and the clocks of workstations may differ.
TDateTime agoraNoServidor()
{
    return Funcoes::VarAsDateTime(DataBase::QueryServer(DataBase::SrvNow()));
}

// Tables that hang on a numbered table by their first key column (a launch's payment lines,
// an order's items...): the column, by table in lower case. Their rows belong to whoever owns
// the numbered row, so they follow its range.
QHash<QString, QString> filhasNumeradas(const QStringList &Tabelas)
{
    QHash<QString, QString> filhas;
    for (const QString &t : Tabelas) {
        // Only a numbered table can pass a range on, so the others are skipped as parents.
        if (colunaIdentidade(t, chavesDe(t)).isEmpty()) continue;
        QStringList referencias;
        DataBase::GetRelationships(t, referencias);
        for (const QString &r : referencias) {
            const QString tabela = r.section(u';', 0, 0), coluna = r.section(u';', 1, 1);
            if (!Tabelas.contains(tabela, Qt::CaseInsensitive)) continue;
            // A table counts as a child when the column that points at the parent is the first of
            // its key and the engine does not number it. A reference from an ordinary column is
            // passed over, since it does not tell who owns the row.
            const QStringList chaves = chavesDe(tabela);
            if (!chaves.isEmpty() && chaves.first().compare(coluna, Qt::CaseInsensitive) == 0
                && colunaIdentidade(tabela, chaves).isEmpty())
                filhas.insert(tabela.toLower(), chaves.first());
        }
    }
    return filhas;
}

// The conditions that keep a branch's package to the rows the branch may own.
QStringList condicoesDaFilial(const QString &Tabela, const TLugar &Lugar, const QString &Identidade,
                              const TIntervalo &Faixa, QVariantList &Parametros)
{
    // Each condition adds its values to Parametros as it is written, so both follow the same
    // order. Keep each pair together when adding one.
    QStringList c;
    if (!Identidade.isEmpty()) {
        // For a child table Identidade is its first key column, which holds the parent's number,
        // so one test serves parents and children.
        c << QStringLiteral("(%1 BETWEEN :FaixaDe AND :FaixaAte)").arg(Identidade);
        Parametros << Faixa.De << Faixa.Ate;
    }
    if (tabelasDeUnidade().contains(Tabela, Qt::CaseInsensitive)) {
        // Rows without a unit are sent as well; Importa lets a null Unidade pass in the same way.
        c << QStringLiteral("((Unidade = :UnidadeLocal) OR (Unidade IS NULL))");
        Parametros << Lugar.Unidade;
    }
    // Computer 0 stands for all computers, and Importa refuses it from a branch. Its row and,
    // below, its settings are left out so that the package is not turned down because of them.
    if (Tabela.compare(QStringLiteral("Computadores"), Qt::CaseInsensitive) == 0) c << u8("(Código <> 0)");
    if (Tabela.compare(QStringLiteral("Computadores_Configs"), Qt::CaseInsensitive) == 0) {
        c << u8("(Computador IN (SELECT Código FROM Computadores WHERE (Código <> 0) AND "
                "((Unidade = :UnidadeDoComputador) OR (Unidade IS NULL))))");
        Parametros << Lugar.Unidade;
    }
    return c;
}

} // namespace

// =============================================================================================
// Lists

QStringList TabelasExportadas(bool Matriz)
{
    // These are the same names as in the branch's list of TabelasImportadas. Importa demands a
    // file for each table it imports, so a name added there must be added here too, or every
    // package of the head office is refused.
    static const char *const matriz[] = {
        "AgentesCobradores", "Atendimentos", "Bancos", "Categorias", "CEPs", "CheckIns", "Clientes", "Conexões",
        "Computadores", "Computadores_Configs", "ContasCorrentes", "Contratos", "Convênios", "Ocorrências",
        "Feriados", "FormasDePagamento", "Fornecedores", "Fornecedores_Regras", "Grupos", "Históricos",
        "Históricos_Previsões", "Impressoras", "Mensagens", "Observações", "Parâmetros", "PlanosDePagamento",
        "Produtos", "Produtos_Ambientes", "Produtos_Composições", "Produtos_Fornecedores", "Produtos_Unidades",
        "Regras", "Regras_Direitos", "Setores", "TiposDeAtendimento", "TiposDeCliente", "TiposDeOcorrência",
        "Unidades", "Unidades_Ambientes"};
    // Every table the head office imports is among these. Balanços, Inventários,
    // Inventários_Produtos and Pedidos_Notificacoes are also written and listed in the manifest,
    // but the head office's import list does not name them, so Importa does not open their files.
    static const char *const filial[] = {
        "Agendas", "Auditoria", "Atendimentos", "Balanços", "Clientes", "Computadores", "Computadores_Configs",
        "Cobranças", "Conexões", "Contratos", "Contas", "Contas_BL", "Contas_CB", "Contas_CC", "Contas_CH",
        "Contas_TQ", "Contas_ZM", "Ocorrências", "ImpressorasFiscais", "Inventários", "Inventários_Produtos",
        "Lançamentos", "Lançamentos_Inventários", "Lançamentos_NotasFiscais", "Lançamentos_PlanosDePagamento",
        "Mensagens", "Pedidos", "Pedidos_Notificacoes", "Pedidos_Produtos", "Recibos", "Recibos_Contas", "Sessões",
        "Sessões_Conexões", "Sessões_Valores", "TEFs"};
    static QStringList m, f;
    return Matriz ? lista(matriz, int(std::size(matriz)), m) : lista(filial, int(std::size(filial)), f);
}

QStringList TabelasImportadas(bool Matriz)
{
    // The tables are written to the database in this order. It need not follow every reference
    // between them, because Importa puts off the foreign key checks until the commit.
    static const char *const matriz[] = {
        "Computadores", "Computadores_Configs", "Clientes", "Conexões", "Atendimentos", "Cobranças",
        "ImpressorasFiscais", "TEFs", "Sessões", "Sessões_Valores", "Sessões_Conexões", "Lançamentos",
        "Lançamentos_PlanosDePagamento", "Lançamentos_NotasFiscais", "Lançamentos_Inventários", "Pedidos",
        "Pedidos_Produtos", "Contas", "Contas_ZM", "Contas_TQ", "Contas_CH", "Contas_CB", "Contas_CC", "Contas_BL",
        "Recibos", "Recibos_Contas", "Mensagens", "Ocorrências", "Contratos", "Auditoria", "Agendas"};
    static const char *const filial[] = {
        "Unidades", "Unidades_Ambientes", "Setores", "Fornecedores", "Bancos", "ContasCorrentes", "Computadores",
        "Computadores_Configs", "Conexões", "Regras", "Regras_Direitos", "Fornecedores_Regras", "Impressoras",
        "CEPs", "TiposDeOcorrência", "TiposDeCliente", "TiposDeAtendimento", "Observações", "Grupos", "Categorias",
        "AgentesCobradores", "FormasDePagamento", "PlanosDePagamento", "Clientes", "Históricos",
        "Históricos_Previsões", "Atendimentos", "Convênios", "Produtos", "Produtos_Ambientes",
        "Produtos_Composições", "Produtos_Fornecedores", "Produtos_Unidades", "CheckIns", "Parâmetros", "Mensagens",
        "Feriados", "Ocorrências", "Contratos"};
    static QStringList m, f;
    return Matriz ? lista(matriz, int(std::size(matriz)), m) : lista(filial, int(std::size(filial)), f);
}

QString PastaDoPacote(const QString &Caminho, int UnidadeLocal, int Publicacao, const QString &NomeDaUnidade)
{
    // Characters that Windows forbids in file names are dropped from the unit's name. Unit 3,
    // publication 0, named "Loja: Sul" gives the folder "3.0 (Loja Sul)/". The name is filled in
    // last, so a "%1" inside it is not taken for a placeholder.
    QString nome = NomeDaUnidade;
    for (QChar c : {u'"', u'*', u'/', u':', u'<', u'>', u'?', u'\\'}) nome.remove(c);
    const QString base = Caminho.trimmed().isEmpty() ? Funcoes::UserDesktop() : Caminho;
    return Funcoes::AdjustFolderTerm(base) + QStringLiteral("%1.%2 (%3)").arg(UnidadeLocal).arg(Publicacao).arg(nome)
           + u'/';
}

QString SemSenhaAntiga(const QString &ValorEmail)
{
    // Items "Name=value" split at ";" outside double quotes.
    QStringList itens;
    // The quotes stay in the item and only switch the splitting off.
    // Servidor=a;Servidor_Senha="x;y";Porta=1 gives three items, of which the middle one is
    // dropped whole, with the semicolon inside its value; the others are joined again unchanged.
    QString atual;
    bool aspas = false;
    for (QChar c : ValorEmail) {
        if (c == u'"') aspas = !aspas;
        if (c == u';' && !aspas) {
            itens << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    itens << atual;
    QStringList mantidos;
    for (const QString &item : itens) {
        const QString nome = item.section(u'=', 0, 0).trimmed();
        if (nome.compare(QStringLiteral("Servidor_Senha"), Qt::CaseInsensitive) == 0) continue;
        mantidos << item;
    }
    return mantidos.join(u';');
}

// =============================================================================================
// Export

TResultadoDaExportacao Exporta(const TExportacao &Exportacao, const TAndamento &Andamento)
{
    const TLugar aqui = lugar();
    const int unidadeLocal = Funcoes::UnidadeLocal();
    const QString nomeDaUnidade = Funcoes::VarAsString(DataBase::LookupQuery(
        QStringLiteral("Unidades"), u8("Código"), unidadeLocal, QStringLiteral("Nome")));
    TResultadoDaExportacao resultado;
    resultado.Pasta = PastaDoPacote(Exportacao.Caminho, unidadeLocal, aqui.Publicacao, nomeDaUnidade);

    const QString erroDePasta = Plataforma::PreparaPastaPrivada(resultado.Pasta);
    if (!erroDePasta.isEmpty())
        Funcoes::MyExcept_Sorry(u8("não é possível acessar a pasta:\r\n\"%1\".\r\n\r\nPor favor, verifique seu acesso a ela "
                                   "ou se o caminho possui caracteres inválidos como: \\/:*?\"<>|.")
                                    .arg(QDir::toNativeSeparators(resultado.Pasta)));
    // An earlier package's information and manifest go first: files of a failed export must
    // never stand beside them as if they were a whole package.
    for (const QString &velho : {ArquivoDoManifesto, ArquivoDeInformacoes}) {
        // A leftover that cannot be removed ends the export here, before any table is read or
        // marked.
        if (QFileInfo::exists(resultado.Pasta + velho) && !Plataforma::ExcluiArquivo(resultado.Pasta + velho))
            Funcoes::MyExcept_Sorry(u8("não foi possível remover o arquivo \"%1\".")
                                        .arg(QDir::toNativeSeparators(resultado.Pasta + velho)));
    }

    // The secrets that sign: the head office signs for each of its replicas, a branch with its own.
    QList<QPair<QString, QByteArray>> assinaturas;
    if (aqui.Matriz) {
        // One package serves all replicas: each gets a signature line under its own
        // "unit.publication", made with its own key. Status bit 4 marks this database's own row,
        // which is left out. A replica without a key gets no line, and so would refuse the
        // package.
        if (aqui.Replicado) {
            const TSqlRows replicas = conexao().Select(
                u8("SELECT Unidade, Publicação FROM Replicações WHERE (Status & 4) = 0 ORDER BY Unidade, Publicação"));
            for (const auto &r : replicas.rows) {
                const QByteArray chave = ChavesDasReplicacoes::Chave(r[0].toInt(), r[1].toInt());
                if (!chave.isEmpty()) assinaturas << qMakePair(QStringLiteral("%1.%2").arg(r[0].toInt()).arg(r[1].toInt()), chave);
            }
        }
    } else {
        // A branch signs for itself alone. Without the key the head office could not accept the
        // package, so the export ends before it reads or marks any table.
        const QByteArray chave = ChavesDasReplicacoes::Chave(aqui.Unidade, aqui.Publicacao);
        if (chave.isEmpty())
            Funcoes::MyExcept_Sorry(u8("esta réplica não tem a chave com que assina seus pacotes. O pacote não foi gravado."));
        assinaturas << qMakePair(QStringLiteral("%1.%2").arg(aqui.Unidade).arg(aqui.Publicacao), chave);
    }

    TIntervalo faixa;
    if (!aqui.Matriz) {
        // Without a valid Int entry the range stays empty, and numbered tables and their children
        // are exported without rows.
        faixa = intervaloInt(Funcoes::VarAsString(DataBase::LookupQuery(
            u8("Replicações"), u8("Unidade;Publicação"), QVariantList{aqui.Unidade, aqui.Publicacao}, u8("Parâmetros"))));
    }

    const QStringList tabelas = TabelasExportadas(aqui.Matriz);
    const QHash<QString, QString> filhas = aqui.Matriz ? QHash<QString, QString>() : filhasNumeradas(tabelas);
    // The date filter is used only for a start date less than seven days back. If today is day
    // 45000, a start on 44994 filters the rows, while one on 44993 or earlier, or no date at all,
    // sends them without a date condition.
    const bool porData = !Exportacao.Completa && !Exportacao.DataInicial.isNull()
                         && Exportacao.DataInicial.datePart().value() > TDateTime::today().value() - 7;
    QStringList manifesto;
    // Taken before the first table is read, so the package never bears a date later than the start
    // of its own reading. In the files it has eight decimals of a day, steps of 0.864
    // milliseconds.
    const TDateTime data = agoraNoServidor();
    QList<QPair<QString, QByteArray>> hashes;
    for (int i = 0; i < tabelas.size(); ++i) {
        const QString &tabela = tabelas[i];
        if (Andamento.Tabela) Andamento.Tabela(i + 1, int(tabelas.size()), tabela);
        QStringList condicoes;
        QVariantList parametros;
        if (porData) {
            QString coluna;
            // The edit date is preferred because it can also show changes to older rows, where the
            // inclusion date finds only new ones. A table that has neither gets no date condition.
            if (DataBase::FieldExists(tabela, u8("DataDeEdição"))) coluna = u8("DataDeEdição");
            else if (DataBase::FieldExists(tabela, u8("DataDaInclusão"))) coluna = u8("DataDaInclusão");
            if (!coluna.isEmpty()) {
                condicoes << QStringLiteral("(%1 >= :DataInicial)").arg(coluna);
                // Only the day is bound, so rows from midnight of the start day onwards are
                // included.
                parametros << QVariant::fromValue(Exportacao.DataInicial.datePart());
            }
        }
        if (!aqui.Matriz) {
            const QStringList chaves = chavesDe(tabela);
            QString numerada = colunaIdentidade(tabela, chaves);
            // A table without a number of its own takes its parent's range; when it has no such
            // parent the name stays empty and no range condition is added.
            if (numerada.isEmpty()) numerada = filhas.value(tabela.toLower());
            condicoes << condicoesDaFilial(tabela, aqui, numerada, faixa, parametros);
        }
        QString sql = QStringLiteral("SELECT *\nFROM ") + tabela;
        if (!condicoes.isEmpty()) sql += QStringLiteral("\nWHERE ") + condicoes.join(QStringLiteral(" AND "));
        TSqlRows linhas = conexao().Select(sql, parametros);

        const QString arquivo = resultado.Pasta + tabela + Extensao;
        try {
            // Sets bit 2 only where it is clear, so rows marked by an earlier export are not
            // written again. It runs after the select, and the exported rows therefore show the
            // Status they had before it.
            conexao().Execute(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET\n  Status = Status | 2\nWHERE (Status & 2) = 0"));
        } catch (...) {
            // Removes the file an earlier export left under this name before the error goes on, so
            // that it is not taken for this export's result.
            if (QFileInfo::exists(arquivo)) Plataforma::ExcluiArquivo(arquivo);
            throw;
        }
        if (tabela.compare(QStringLiteral("Computadores_Configs"), Qt::CaseInsensitive) == 0) {
            // An old-style mail password kept in the shared settings never leaves the site.
            const int chave = linhas.indexOf(QStringLiteral("Chave"));
            for (auto &linha : linhas.rows) {
                // Only settings whose key ends in \EMAIL are rewritten, in the rows in memory; the
                // database keeps its values. If the result has no column Chave, every row is
                // passed over.
                if (chave < 0 || !linha[chave].toString().endsWith(QStringLiteral("\\EMAIL"), Qt::CaseInsensitive)) continue;
                for (const char *coluna : {"ValorString", "ValorMemo"}) {
                    const int c = linhas.indexOf(QString::fromLatin1(coluna));
                    if (c >= 0 && !Funcoes::VarIsNull(linha[c])) linha[c] = SemSenhaAntiga(linha[c].toString());
                }
            }
        }
        // The hash is taken over the very bytes that are written, after the settings above were
        // changed, because Importa hashes the file as it lies on the disk.
        const QByteArray dados = SchemaFile::WriteRowset(linhas).toUtf8();
        gravaArquivo(arquivo, dados);
        hashes << qMakePair(tabela + Extensao, sha256(dados));
        resultado.Registros += linhas.rows.size();
        if (Andamento.Status)
            Andamento.Status(Funcoes::Concorda(u8("%c registo*s exportado*s"), u'*', double(resultado.Registros)));
        if (Andamento.TabelaConcluida) Andamento.TabelaConcluida(i + 1, arquivo);
    }

    // Unit, publication and date stand both here and in the manifest, and Importa refuses a
    // package in which the two differ.
    const QByteArray info = (QStringLiteral("[") + kSecaoInfo + QStringLiteral("]\nUnidade=%1\n").arg(aqui.Unidade)
                             + u8("Publicação=%1\n").arg(aqui.Publicacao) + QStringLiteral("Data=") + numero(data.value())
                             + u'\n')
                                .toUtf8();
    gravaArquivo(resultado.Pasta + ArquivoDeInformacoes, info);
    hashes.prepend(qMakePair(ArquivoDeInformacoes, sha256(info)));

    manifesto << QStringLiteral("[") + kSecaoManifesto + QStringLiteral("]") << QStringLiteral("Unidade=%1").arg(aqui.Unidade)
              << u8("Publicação=%1").arg(aqui.Publicacao) << QStringLiteral("Data=") + numero(data.value());
    for (const auto &h : hashes) manifesto << QStringLiteral("Arquivo=") + h.first + u';' + hex(h.second);
    // The signed body runs up to and including the line break before the first Assinatura line.
    // leManifesto cuts it at the same byte, so a change to the separators must be made in both
    // places.
    const QByteArray corpo = (manifesto.join(u'\n') + u'\n').toUtf8();
    // Each signature covers the body alone and not the other signatures, so a replica can check
    // its own line without knowing the keys of the rest.
    QByteArray completo = corpo;
    for (const auto &a : assinaturas)
        completo += (QStringLiteral("Assinatura=") + a.first + u';' + hex(hmac(a.second, corpo)) + u'\n').toUtf8();
    // Written last because Importa starts from it: a folder where the export stopped halfway has
    // no manifest and is refused at once.
    gravaArquivo(resultado.Pasta + ArquivoDoManifesto, completo);
    return resultado;
}

// =============================================================================================
// Import

QString TextoDaContagem(const TContagem &c)
{
    // Rows checked are always given, inserted and updated ones only when there are some. Importa
    // passes one count through all tables, so the figures are running totals of the package.
    QString texto = Funcoes::Concorda(u8("%c registro*s verificado*s"), u'*', double(c.Verificados));
    if (c.Incluidos > 0) texto += QStringLiteral("; ") + Funcoes::Concorda(u8("%c incluido*s"), u'*', double(c.Incluidos));
    if (c.Atualizados > 0)
        texto += QStringLiteral("; ") + Funcoes::Concorda(u8("%c atualizado*s"), u'*', double(c.Atualizados));
    return texto;
}

namespace {

struct TManifesto {
    int Unidade = 0, Publicacao = 0;
    double Data = 0;
    // Kept in lower case, the form hex() gives, because the two are compared as plain text.
    QHash<QString, QString> Hashes;        // file -> hex SHA-256
    QHash<QString, QString> Assinaturas;   // "unit.publication" -> hex HMAC
    QByteArray Corpo;                      // the signed bytes
};

TManifesto leManifesto(const QByteArray &dados)
{
    TManifesto m;
    const QString arquivo = ArquivoDoManifesto;
    const QList<QByteArray> linhas = dados.split('\n');
    bool secao = false, temUnidade = false, temPublicacao = false, temData = false;
    // pos follows the byte offset of each line: "[PACOTE]" has 8 bytes and a line break, so the
    // next line starts at 9. fimDoCorpo stays -1 until the first signature line, whose start is
    // where the signed bytes end.
    qsizetype fimDoCorpo = -1, pos = 0;
    for (const QByteArray &bruta : linhas) {
        const qsizetype inicio = pos;
        pos += bruta.size() + 1;
        // The trimmed text serves only for reading the fields; the body is cut from the untouched
        // bytes, since one changed blank would give another signature.
        const QString linha = QString::fromUtf8(bruta).trimmed();
        if (linha.isEmpty()) continue;
        if (!secao) {
            if (linha != QStringLiteral("[") + kSecaoManifesto + QStringLiteral("]")) recusa(arquivo, u8("manifesto inválido"));
            secao = true;
            continue;
        }
        const qsizetype igual = linha.indexOf(u'=');
        if (igual <= 0) recusa(arquivo, u8("manifesto inválido"));
        const QString nome = linha.left(igual), valor = linha.mid(igual + 1);
        bool ok = true;
        if (nome == QStringLiteral("Assinatura")) {
            if (fimDoCorpo < 0) fimDoCorpo = inicio;
            m.Assinaturas.insert(valor.section(u';', 0, 0), valor.section(u';', 1));
            continue;
        }
        // Only signatures may follow the first signature. Any other line there would lie outside
        // the signed bytes and still be read as part of the manifest.
        if (fimDoCorpo >= 0) recusa(arquivo, u8("manifesto inválido"));
        if (nome == QStringLiteral("Unidade")) { m.Unidade = valor.toInt(&ok); temUnidade = true; }
        else if (nome == u8("Publicação")) { m.Publicacao = valor.toInt(&ok); temPublicacao = true; }
        else if (nome == QStringLiteral("Data")) { m.Data = valor.toDouble(&ok); temData = true; }
        else if (nome == QStringLiteral("Arquivo")) {
            const QString nomeDoArquivo = valor.section(u';', 0, 0);
            // names only: a file of the package never lies outside its folder
            if (nomeDoArquivo.isEmpty() || nomeDoArquivo.contains(u'/') || nomeDoArquivo.contains(u'\\')
                || nomeDoArquivo.startsWith(u'.'))
                recusa(arquivo, u8("manifesto inválido"));
            m.Hashes.insert(nomeDoArquivo, valor.section(u';', 1).toLower());
        } else {
            recusa(arquivo, u8("manifesto inválido"));
        }
        if (!ok) recusa(arquivo, u8("manifesto inválido"));
    }
    // A manifest without signatures gets through here, with all its bytes as the body, and is
    // refused when Importa finds no signature for its replica.
    if (!secao || !temUnidade || !temPublicacao || !temData) recusa(arquivo, u8("manifesto inválido"));
    m.Corpo = dados.left(fimDoCorpo < 0 ? dados.size() : fimDoCorpo);
    return m;
}

QByteArray leArquivo(const QString &Pasta, const QString &Nome)
{
    QFile f(Pasta + Nome);
    if (!QFileInfo(Pasta + Nome).isFile() || !f.open(QIODevice::ReadOnly)) recusa(Nome, u8("arquivo não encontrado"));
    return f.readAll();
}

// A value of a file converted to the live column's type; false when it does not convert.
bool converte(const QVariant &v, const TColumnInfo &c, QVariant &saida)
{
    // Null fits every type here. Whether it may stand is settled later, by Importa for key columns
    // and by the database for the others.
    if (!v.isValid() || Funcoes::VarIsNull(v)) {
        saida = Funcoes::VarNull();
        return true;
    }
    bool ok = true;
    // Accepts 3.0 as 3 but refuses 3.5, and takes true as 1. The limit of 9e18 lies just below the
    // largest 64-bit integer, about 9.22e18, so the cast from double stays defined. Text must be a
    // whole number, so an empty one is refused. The bounds of the column's type are tested last.
    auto inteiro = [&](qint64 minimo, qint64 maximo) {
        qint64 n = 0;
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            ok = std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9e18;
            n = ok ? qint64(d) : 0;
        } else if (v.typeId() == QMetaType::Bool) {
            n = v.toBool() ? 1 : 0;
        } else {
            n = v.toString().trimmed().toLongLong(&ok);
        }
        ok = ok && n >= minimo && n <= maximo;
        saida = n;
    };
    switch (c.type) {
    case TFieldType::Smallint: inteiro(-32768, 32767); break;
    case TFieldType::Word: inteiro(0, 65535); break;
    case TFieldType::Integer:
    case TFieldType::AutoInc: inteiro(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()); break;
    case TFieldType::LargeInt: inteiro(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()); break;
    case TFieldType::Boolean: inteiro(0, 1); break;
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD: {
        // A Currency value goes unchanged into a currency or BCD column and becomes a double only
        // for a Float column. Other values pass through double and must be finite.
        if (v.typeId() == qMetaTypeId<Currency>()) {
            saida = c.type == TFieldType::Float ? QVariant(v.value<Currency>().toDouble()) : v;
            break;
        }
        const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        ok = ok && std::isfinite(d);
        if (c.type == TFieldType::Float) saida = d;
        else saida = QVariant::fromValue(Currency::fromDouble(d));
        break;
    }
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime: {
        if (v.typeId() == qMetaTypeId<TDateTime>()) {
            saida = v;
        } else {
            // Without a date value the number is taken as days with a fraction, so 45000.5 is noon
            // of day 45000.
            const double d = v.toDouble(&ok);
            saida = QVariant::fromValue(TDateTime(d));
        }
        break;
    }
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Guid: {
        const QString s = v.typeId() == qMetaTypeId<TDateTime>() ? Funcoes::VarAsString(v) : v.toString();
        // The length is tested only for String columns that state a size, and in QString's UTF-16
        // units, so a character outside the basic plane counts as two. Memo and Guid texts have no
        // limit here.
        ok = c.type != TFieldType::String || c.size <= 0 || s.size() <= c.size;
        saida = s;
        break;
    }
    default: saida = v; break;
    }
    return ok;
}

// Dates are compared as whole milliseconds, so tiny differences in the day fraction do not matter:
// 0.5 day is 43200000. Null becomes the smallest number and so counts as older than any date.
qint64 emMilissegundos(const QVariant &v)
{
    if (!v.isValid() || Funcoes::VarIsNull(v)) return std::numeric_limits<qint64>::min();
    return qRound64(Funcoes::VarAsDateTime(v).value() * 86400000.0);
}

QString textoDoValor(const QVariant &v)
{
    QString s = Funcoes::VarAsString(v);
    // Keeps a long memo from filling the refusal message: 60 characters are shown and then "...".
    if (s.size() > 60) s = s.left(60) + QStringLiteral("...");
    return s;
}

} // namespace

// Writes one checked table, row by row: a key not found is inserted, a known row is replaced only
// when the file's edit date is later, and the rest are just counted. It opens no transaction of
// its own, so the caller must have one open for a failure to undo the rows already written.
void ImportaTabela(const TTabelaDoPacote &T, TContagem &Contagem, int Numero, int Total, const TAndamento &Andamento)
{
    TConnection &c = conexao();
    const QStringList chaves = chavesDe(T.Tabela);
    if (chaves.isEmpty()) Funcoes::MyExcept_Sorry(u8("tabela \"%1\" sem chave primária.").arg(T.Tabela));
    auto indice = [&](const QString &coluna) {
        for (int i = 0; i < T.Colunas.size(); ++i)
            if (T.Colunas[i].compare(coluna, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    const QString inclusao = u8("DataDaInclusão"), edicao = u8("DataDeEdição");
    const QStringList vivas = DataBase::GetFieldNames(T.Tabela).split(u';', Qt::SkipEmptyParts);
    const bool temInclusao = vivas.contains(inclusao, Qt::CaseInsensitive);
    const bool temEdicao = vivas.contains(edicao, Qt::CaseInsensitive);
    // The index is -1 when the live table or the file lacks the column; the comparisons below are
    // then left out.
    const int iInclusao = temInclusao ? indice(inclusao) : -1;
    const int iEdicao = temEdicao ? indice(edicao) : -1;

    QStringList colunasDoInsert, colunasDoUpdate;
    QList<int> indicesDoInsert, indicesDoUpdate, indicesDasChaves;
    // The caller must have made sure that T.Colunas holds every key column, as Importa does: the
    // indexes are used on each row without a test for -1.
    for (const QString &k : chaves) indicesDasChaves << indice(k);
    for (int i = 0; i < T.Colunas.size(); ++i) {
        colunasDoInsert << T.Colunas[i];
        indicesDoInsert << i;
        // Key columns stay out of the update because they choose the row; a row found by its key
        // has those values already.
        if (!chaves.contains(T.Colunas[i], Qt::CaseInsensitive)) {
            colunasDoUpdate << T.Colunas[i];
            indicesDoUpdate << i;
        }
    }
    // Parameters are numbered: the names come from the live table, but a number never needs
    // quoting whatever the column is called.
    QStringList condicao;
    for (int k = 0; k < chaves.size(); ++k) condicao << QStringLiteral("(%1 = :K%2)").arg(chaves[k]).arg(k);
    QStringList datas;
    if (temInclusao) datas << inclusao;
    if (temEdicao) datas << edicao;
    // A table without date columns still needs something to select. The value is not used; only
    // whether a row came back counts.
    if (datas.isEmpty()) datas << DataBase::SrvNow() + QStringLiteral(" AS Data");
    const QString consulta = QStringLiteral("SELECT ") + datas.join(QStringLiteral(", ")) + QStringLiteral("\nFROM ")
                             + T.Tabela + QStringLiteral("\nWHERE ") + condicao.join(QStringLiteral(" AND "));
    QStringList valores;
    for (int i = 0; i < colunasDoInsert.size(); ++i) valores << QStringLiteral(":V%1").arg(i);
    const QString insercao = QStringLiteral("INSERT INTO ") + T.Tabela + QStringLiteral("\n(") + colunasDoInsert.join(QStringLiteral(", "))
                             + QStringLiteral(")\nVALUES\n(") + valores.join(QStringLiteral(", ")) + u')';
    QStringList atribuicoes;
    for (int i = 0; i < colunasDoUpdate.size(); ++i) atribuicoes << QStringLiteral("%1 = :U%2").arg(colunasDoUpdate[i]).arg(i);
    // A table made of key columns alone has nothing to update, and the empty text keeps its
    // existing rows from being touched.
    const QString atualizacao = atribuicoes.isEmpty()
        ? QString()
        : QStringLiteral("UPDATE ") + T.Tabela + QStringLiteral(" SET\n") + atribuicoes.join(QStringLiteral(", "))
              + QStringLiteral("\nWHERE ") + condicao.join(QStringLiteral(" AND "));

    for (int r = 0; r < T.Linhas.size(); ++r) {
        const QVector<QVariant> &linha = T.Linhas[r];
        QVariantList chave;
        for (int k : indicesDasChaves) chave << linha[k];
        // The values follow the order of chaves, the same in which the placeholders :K0, :K1 and
        // so on were numbered.
        const TSqlRows achado = c.Select(consulta, chave);
        if (achado.rows.isEmpty()) {
            QVariantList p;
            for (int i : indicesDoInsert) p << linha[i];
            c.Execute(insercao, p);
            ++Contagem.Incluidos;
        } else {
            const QVector<QVariant> &viva = achado.rows.first();
            // The query lists the inclusion date first and then the edit date. col starts at the
            // first and moves on only if the table has an inclusion date, so that viva[col] is the
            // edit date further down.
            int col = 0;
            if (temInclusao) {
                if (iInclusao >= 0 && !Funcoes::VarIsNull(linha[iInclusao]) && !Funcoes::VarIsNull(viva[col])) {
                    // The same key with another inclusion date points to two different records
                    // that were given one number, and writing would mix them. Inclusions at
                    // 09:00:00 and 09:01:00 differ by 60000 and still pass; 09:01:01 raises. The
                    // check is skipped when either date is null.
                    const qint64 diferenca = emMilissegundos(linha[iInclusao]) - emMilissegundos(viva[col]);
                    if (std::abs(diferenca) > 60000) {
                        QStringList k;
                        for (const QVariant &v : chave) k << Funcoes::VarAsString(v);
                        Funcoes::MyExcept_Sorry(u8("as datas de inclusão do registro \"%1:%2\" possuem uma diferença "
                                                   "superior a um minuto.")
                                                    .arg(T.Tabela, k.join(u';')));
                    }
                }
                ++col;
            }
            // Only a newer version replaces a row: an older package never reverts what this
            // database already holds.
            if (temEdicao && iEdicao >= 0 && !atualizacao.isEmpty()
                && emMilissegundos(linha[iEdicao]) > emMilissegundos(viva[col])) {
                // The new values go first and the key values after them, as the placeholders stand
                // in the statement. Equal edit dates do not get here, so importing the same
                // package twice changes nothing the second time. A row whose file date is null is
                // never updated.
                QVariantList p;
                for (int i : indicesDoUpdate) p << linha[i];
                p << chave;
                c.Execute(atualizacao, p);
                ++Contagem.Atualizados;
            }
        }
        ++Contagem.Verificados;
        if (Andamento.Status) Andamento.Status(TextoDaContagem(Contagem));
    }
    Q_UNUSED(Numero);
    Q_UNUSED(Total);
}

// The first four steps only read, so any refusal there leaves the database as it was. Writing
// starts at step 5, after every file has been accepted.
TResultadoDaImportacao Importa(const QString &PastaDada, const TAndamento &Andamento)
{
    const QString pasta = Funcoes::AdjustFolderTerm(PastaDada);
    if (!QFileInfo(pasta).isDir())
        Funcoes::MyExcept_Sorry(u8("não é possível acessar a pasta:\r\n\"%1\".\r\n\r\nPor favor, verifique seu acesso ou "
                                   "existência da referida pasta.")
                                    .arg(QDir::toNativeSeparators(pasta)));
    const TLugar aqui = lugar();
    // Outside a replication there is neither a key nor a Replicações row to check a package
    // against.
    if (!aqui.Replicado) Funcoes::MyExcept_Sorry(u8("este banco de dados não faz parte de uma replicação."));

    // 1. The manifest, the sender and the signature.
    if (!QFileInfo(pasta + ArquivoDoManifesto).isFile()) recusa(ArquivoDoManifesto, u8("arquivo não encontrado"));
    const TManifesto m = leManifesto(leArquivo(pasta, ArquivoDoManifesto));
    QByteArray segredo;
    QString assinante;
    TIntervalo faixaDoRemetente;
    QVariant importacaoAnterior;
    QVariantList linhaCarimbada;
    // The head office looks up the sender's row and key by what the manifest claims; a replica
    // accepts only unit 1, publication 0, and uses its own key. The claim itself is proved by the
    // signature further down, which needs the key of that replica.
    if (aqui.Matriz) {
        const QVariant parametros = DataBase::LookupQuery(u8("Replicações"), u8("Unidade;Publicação"),
                                                          QVariantList{m.Unidade, m.Publicacao},
                                                          u8("Parâmetros;Status;Importação_Data"));
        const QVariantList v = parametros.toList();
        if (m.Unidade == 1 && m.Publicacao == 0) recusa(ArquivoDoManifesto, u8("o pacote é deste mesmo banco de dados"));
        // Fewer than three values or a null Status means that no such row is known. Bit 4 marks
        // this database's own row, which cannot be a sender.
        if (v.size() < 3 || Funcoes::VarIsNull(v[1]) || (Funcoes::VarAsInteger(v[1]) & 4) != 0)
            recusa(ArquivoDoManifesto, u8("a unidade %1, publicação %2, não é uma réplica conhecida deste banco de dados")
                                           .arg(m.Unidade).arg(m.Publicacao));
        faixaDoRemetente = intervaloInt(Funcoes::VarAsString(v[0]));
        importacaoAnterior = v[2];
        // Names the row whose Importação_Data is compared now and stamped after the import: the
        // sender's row at the head office, the replica's own row in a branch.
        linhaCarimbada = {m.Unidade, m.Publicacao};
        segredo = ChavesDasReplicacoes::Chave(m.Unidade, m.Publicacao);
        assinante = QStringLiteral("%1.%2").arg(m.Unidade).arg(m.Publicacao);
    } else {
        if (m.Unidade != 1 || m.Publicacao != 0)
            recusa(ArquivoDoManifesto, u8("a unidade %1, publicação %2, não é o banco de dados proprietário desta réplica")
                                           .arg(m.Unidade).arg(m.Publicacao));
        // A replica knows only its own row: the date of the head office's last package is kept there.
        importacaoAnterior = DataBase::LookupQuery(u8("Replicações"), u8("Unidade;Publicação"),
                                                   QVariantList{aqui.Unidade, aqui.Publicacao}, u8("Importação_Data"));
        linhaCarimbada = {aqui.Unidade, aqui.Publicacao};
        segredo = ChavesDasReplicacoes::Chave(aqui.Unidade, aqui.Publicacao);
        assinante = QStringLiteral("%1.%2").arg(aqui.Unidade).arg(aqui.Publicacao);
    }
    if (segredo.isEmpty()) recusa(ArquivoDoManifesto, u8("não há chave desta réplica para conferir a assinatura"));
    // The hashes stand inside the signed body, so this one comparison also covers each file once
    // confere has matched it against its hash.
    const QByteArray esperada = hmac(segredo, m.Corpo);
    const QByteArray dada = QByteArray::fromHex(m.Assinaturas.value(assinante).toLatin1());
    // compared in constant time: the time taken tells nothing about the right signature
    char diferenca = dada.size() == esperada.size() ? 0 : 1;
    for (qsizetype i = 0; i < esperada.size() && i < dada.size(); ++i) diferenca |= char(dada[i] ^ esperada[i]);
    if (diferenca != 0)
        recusa(ArquivoDoManifesto, u8("a assinatura não confere com a chave desta réplica"));

    // 2. Every file the import needs, read once and checked against its hash.
    auto confere = [&](const QString &nome) {
        // A file that the manifest does not list is refused even if it lies in the folder. Callers
        // must go on with the returned bytes and not open the file again, since only these bytes
        // were compared with the hash.
        if (!m.Hashes.contains(nome)) recusa(nome, u8("o arquivo não consta do manifesto"));
        const QByteArray dados = leArquivo(pasta, nome);
        if (hex(sha256(dados)) != m.Hashes.value(nome)) recusa(nome, u8("o conteúdo não confere com o manifesto"));
        return dados;
    };
    const QByteArray info = confere(ArquivoDeInformacoes);
    {
        int unidade = -1, publicacao = -1;
        double data = -1;
        bool secao = false;
        for (const QString &bruta : QString::fromUtf8(info).split(u'\n')) {
            const QString linha = bruta.trimmed();
            if (linha.startsWith(u'[')) {
                secao = linha.compare(u'[' + kSecaoInfo + u']', Qt::CaseInsensitive) == 0;
                continue;
            }
            if (!secao) continue;
            const QString nome = linha.section(u'=', 0, 0).trimmed(), valor = linha.section(u'=', 1).trimmed();
            if (nome.compare(QStringLiteral("Unidade"), Qt::CaseInsensitive) == 0) unidade = valor.toInt();
            else if (nome.compare(u8("Publicação"), Qt::CaseInsensitive) == 0) publicacao = valor.toInt();
            else if (nome.compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0) data = valor.toDouble();
        }
        // The dates were written as decimal text, so they are compared with a tolerance: 1e-6 of a
        // day is 86.4 milliseconds.
        if (unidade != m.Unidade || publicacao != m.Publicacao || qAbs(data - m.Data) > 1e-6)
            recusa(ArquivoDeInformacoes, u8("as informações não conferem com o manifesto"));
    }
    // 3. The date: never a package older than the last one imported from that side.
    if (!Funcoes::VarIsNull(importacaoAnterior) && importacaoAnterior.isValid()) {
        const TDateTime anterior = Funcoes::VarAsDateTime(importacaoAnterior);
        // Both dates are rounded to milliseconds so that the fraction's last digits do not decide.
        // An equal date passes, which allows the last package to be imported again.
        if (qRound64(m.Data * 86400000.0) < qRound64(anterior.value() * 86400000.0))
            recusa(ArquivoDoManifesto, u8("o pacote de %1 é anterior ao último importado dessa unidade, de %2")
                                           .arg(Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), TDateTime(m.Data)),
                                                Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), anterior)));
    }

    // 4. Each table file: well formed, columns of the live table, values of their types, and
    //    at the head office only rows the sending branch may own.
    const QStringList tabelas = TabelasImportadas(aqui.Matriz);
    // Ownership is checked only at the head office, against the range of the sending branch. In a
    // replica the map stays empty, and the tests of range, unit and computer 0 below do not apply.
    const QHash<QString, QString> filhas = aqui.Matriz ? filhasNumeradas(tabelas) : QHash<QString, QString>();
    QList<TTabelaDoPacote> pacote;
    for (const QString &tabela : tabelas) {
        TTabelaDoPacote t;
        t.Tabela = tabela;
        const QString nome = tabela + Extensao;
        t.Arquivo = pasta + nome;
        const QByteArray dados = confere(nome);
        TSqlRows linhas;
        try {
            linhas = SchemaFile::ReadRowset(QString::fromUtf8(dados));
        } catch (const std::exception &e) {
            // An unreadable file is reported in the same form as the other refusals, with its
            // name, while the parser's own message is kept in brackets.
            recusa(nome, u8("o conteúdo não é um arquivo de tabela válido (%1)").arg(QString::fromUtf8(e.what())));
        }
        const QList<TColumnInfo> vivas = colunasVivas(tabela);
        // mapa[i] is the live column of the file's column i, so the file may list its columns in
        // another order or leave some out. t.Colunas takes the live table's spelling, and the
        // statements of ImportaTabela are built from those names, never from the text of the file.
        QList<int> mapa;   // live column of each file column
        for (const TColumnInfo &col : linhas.columns) {
            int achada = -1;
            for (int i = 0; i < vivas.size(); ++i)
                if (vivas[i].name.compare(col.name, Qt::CaseInsensitive) == 0) achada = i;
            if (achada < 0) recusa(nome, u8("a coluna \"%1\" não existe na tabela %2").arg(col.name, tabela));
            // Two file columns for one live column would name it twice in the INSERT.
            if (mapa.contains(achada)) recusa(nome, u8("a coluna \"%1\" aparece duas vezes").arg(col.name));
            mapa << achada;
            t.Colunas << vivas[achada].name;
        }
        const QStringList chaves = chavesDe(tabela);
        QList<int> indicesDasChaves;
        for (const QString &k : chaves) {
            // The regular expression is there for the comparison without case, since the plain
            // indexOf of a list is case sensitive; escaping makes any special character of the
            // name literal.
            const int i = int(t.Colunas.indexOf(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(k) + QStringLiteral("$"),
                                                                   QRegularExpression::CaseInsensitiveOption)));
            if (i < 0) recusa(nome, u8("falta a coluna \"%1\" da chave primária").arg(k));
            indicesDasChaves << i;
        }
        QString identidade = aqui.Matriz ? colunaIdentidade(tabela, chaves) : QString();
        if (aqui.Matriz && identidade.isEmpty()) identidade = filhas.value(tabela.toLower());
        // The first key column serves in both cases: colunaIdentidade returns it for a numbered
        // table, and filhasNumeradas records it for a child.
        const int iIdentidade = identidade.isEmpty() ? -1 : indicesDasChaves.first();
        const bool deUnidade = aqui.Matriz && tabelasDeUnidade().contains(tabela, Qt::CaseInsensitive);
        const int iUnidade = deUnidade ? int(t.Colunas.indexOf(QStringLiteral("Unidade"))) : -1;
        const bool computadores = aqui.Matriz && tabela.compare(QStringLiteral("Computadores"), Qt::CaseInsensitive) == 0;
        const bool configuracoes = aqui.Matriz && tabela.compare(QStringLiteral("Computadores_Configs"), Qt::CaseInsensitive) == 0;
        for (int r = 0; r < linhas.rows.size(); ++r) {
            const QVector<QVariant> &bruta = linhas.rows[r];
            // After the conversion the row follows the order of t.Colunas, so every index used
            // from here on refers to that list and not to the live table.
            QVector<QVariant> linha(mapa.size());
            for (int i = 0; i < mapa.size(); ++i)
                if (!converte(bruta[i], vivas[mapa[i]], linha[i]))
                    recusa(nome, u8("o valor \"%1\" da coluna %2 (registro %3) não é válido")
                                     .arg(textoDoValor(bruta[i]), t.Colunas[i]).arg(r + 1));
            // A null never equals anything in SQL, so a row with a null key would not be found
            // again and would be inserted on each import.
            for (int k : indicesDasChaves)
                if (Funcoes::VarIsNull(linha[k]))
                    recusa(nome, u8("o registro %1 não tem o valor da chave %2").arg(r + 1).arg(t.Colunas[k]));
            // The head office repeats the range test the branch applied when exporting. With a
            // range of 1000..1999, number 2000 refuses the whole package and not just the row. An
            // empty range refuses the first numbered row it meets.
            if (iIdentidade >= 0 && !faixaDoRemetente.Contem(linha[iIdentidade].toLongLong()))
                recusa(nome, u8("o identificador %1 está fora do intervalo da unidade %2 (%3..%4)")
                                 .arg(linha[iIdentidade].toLongLong()).arg(m.Unidade)
                                 .arg(faixaDoRemetente.De).arg(faixaDoRemetente.Ate));
            // A null Unidade is let through, as the branch's export sends such rows too.
            if (deUnidade && iUnidade >= 0 && !Funcoes::VarIsNull(linha[iUnidade]) && linha[iUnidade].toInt() != m.Unidade)
                recusa(nome, u8("o registro %1 é da unidade %2, e o pacote é da unidade %3")
                                 .arg(r + 1).arg(linha[iUnidade].toInt()).arg(m.Unidade));
            // Counterpart of the conditions the branch exports with: number 0 in the first key
            // column stands for all computers, which a single branch may not set.
            if ((computadores || configuracoes) && linha[indicesDasChaves.first()].toLongLong() == 0)
                recusa(nome, u8("as configurações do computador 0 (todos os computadores) não são aceitas de uma filial"));
            t.Linhas << linha;
        }
        // All converted tables are held in memory until the last one has passed, so a fault in the
        // final file still stops the import before the first write.
        pacote << t;
    }

    // 5. The writing: one transaction for the whole package, guards suspended inside it.
    TResultadoDaImportacao resultado;
    resultado.Unidade = m.Unidade;
    resultado.Publicacao = m.Publicacao;
    resultado.Data = TDateTime(m.Data);
    {
        // The deferral of the foreign keys below lasts only until the transaction ends, on
        // PostgreSQL and on SQLite alike, so it has to be asked for after the transaction has
        // begun.
        DataBase::TTransacao transacao;
        // Declared after transacao and so destroyed before it, also when an exception leaves the
        // block.
        GuardasDaReplicacao::TSuspensas suspensas(conexao());
        // Registers point at each other (payment forms, suppliers, payment plans): the
        // references are checked once the whole package is in, at the commit.
        if (conexao().Provider() == prPostgreSQL)
            conexao().Execute(QStringLiteral("SET CONSTRAINTS ALL DEFERRED"));
        else
            conexao().Execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        for (int i = 0; i < pacote.size(); ++i) {
            const TTabelaDoPacote &t = pacote[i];
            if (Andamento.Tabela) Andamento.Tabela(i + 1, int(pacote.size()), t.Tabela);
            try {
                // The same count goes into every call, which makes the progress text and the final
                // result cover the whole package.
                ImportaTabela(t, resultado.Contagem, i + 1, int(pacote.size()), Andamento);
            } catch (const EDatabaseError &e) {
                // Database errors are caught ahead of the general handler and raised again as the
                // same type, so that the caller still gets the kind, the statement and the
                // engine's code along with the table's name.
                throw EDatabaseError(u8("Erro ao importar os dados da tabela \"%1\".  O sistema retornou a seguinte "
                                        "mensagem:\r\n\r\n%2")
                                         .arg(t.Tabela, QString::fromUtf8(e.what())),
                                     e.kind(), e.sql(), e.nativeCode(), e.driverText());
            } catch (const std::exception &e) {
                Funcoes::MyExcept(u8("Erro ao importar os dados da tabela \"%1\".  O sistema retornou a seguinte "
                                     "mensagem:\r\n\r\n%2")
                                      .arg(t.Tabela, QString::fromUtf8(e.what())));
            }
            resultado.Arquivos << t.Arquivo;
            if (Andamento.TabelaConcluida) Andamento.TabelaConcluida(i + 1, t.Arquivo);
        }
        // The stamp is part of the same transaction as the rows: if the import fails the old date
        // stays, and the package can be tried again. It takes the date of the package, not the
        // time of the import, because step 3 compares package dates.
        conexao().Execute(u8("UPDATE Replicações SET\n  Importação_Data = :Data\nWHERE (Unidade = :Unidade) AND "
                             "(Publicação = :Publicacao)"),
                          {QVariant::fromValue(TDateTime(m.Data)), linhaCarimbada[0], linhaCarimbada[1]});
        transacao.Commit();
    }

    // 6. The numbering of this database, back into its own ranges.
    try {
        // Runs after the commit, so a failure can no longer undo the import. Its text is returned
        // as a warning in the result instead of being raised.
        DataBase::RestoreIdentity(aqui.Replicado, aqui.Unidade, aqui.Publicacao);
    } catch (const std::exception &e) {
        resultado.AvisoDeNumeracao = QString::fromUtf8(e.what());
    }
    return resultado;
}

} // namespace PacoteDaReplicacao
