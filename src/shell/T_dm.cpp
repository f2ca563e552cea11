#include "shell/T_dm.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "shell/VVersionInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>

using namespace Funcoes;
using Constantes::IntervaloDaUnidade;
using Constantes::PrimeiroID;
using Constantes::UltimoID;

namespace {

T_dm *g_dm = nullptr;

const QString kConfiguracoes = QStringLiteral("CONFIGURAÇÕES");

// The command time-out of the default connection, in seconds.
constexpr int kCommandTimeout = 420;

// A name as PostgreSQL reads it in a statement: bare when it folds to itself, else quoted.
QString pgIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    if (plain.match(name).hasMatch()) return name;
    QString quoted = name;
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// System.ini must be there and readable before its keys mean anything: a missing or
// unreadable file would otherwise read as a file without the connection key.
void verificaSystemIni(const QString &fileName)
{
    const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    if (!QFileInfo::exists(fileName))
        MyApplicationTerminate(QStringLiteral("Perdão, o arquivo de configuração '") + path
                               + QStringLiteral("' não foi encontrado.\n\nCrie-o com a chave de conexão "
                                                "[ADOConnection] ConnectionString ou instale o sistema de novo."));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        MyApplicationTerminate(QStringLiteral("Perdão, o arquivo de configuração '") + path
                               + QStringLiteral("' não pode ser lido.\n\nDê ao seu usuário do sistema permissão de "
                                                "leitura nesse arquivo e tente de novo."));
}

} // namespace

T_dm::T_dm(const QString &systemIni, QObject *parent)
    : QObject(parent), cnDefault(new TConnection({}, this)), tbParametros(new TQuery(this)), systemIni_(systemIni)
{
    cnDefault->SetCommandTimeout(kCommandTimeout);
    tbParametros->setObjectName(QStringLiteral("tbParametros"));
    tbParametros->SetSQL(QStringLiteral("SELECT * FROM Parâmetros"));
}

T_dm::~T_dm()
{
    DMDestroy();
    if (TConnection::Default() == cnDefault) TConnection::SetDefault(nullptr);
    if (g_dm == this) {
        g_dm = nullptr;
        Funcoes::SetHolidayReader({});
    }
}

T_dm *T_dm::dm() { return g_dm; }

void T_dm::status(const QString &text)
{
    if (ShowStatus) ShowStatus(text);
}

// =============================================================================================
// Creation

bool T_dm::DMCreate()
{
    TConnection::SetDefault(cnDefault);
    g_dm = this;
    // Business days count the holidays of the database this module opens.
    Funcoes::SetHolidayReader(DataBase::Feriados);
    verificaDisco();
    LeVersao();
    status(QStringLiteral("Iniciando o sistema..."));
    try {
        leSystemIni();
        try {
            conecta();
            DataBase::AssertTransaction();
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            falhaDeConexao(e);
        }
        if (VerificaBackups) VerificaBackups();
        dm::PrepareDataSets(this);
        InfoSessao().NomeFantasia =
            ReadSystemConfig(0, kConfiguracoes, QStringLiteral("NomeFantasia"), QString()).left(20);
        // Only a descendant that declared the fields it reads wants the row at hand.
        if (tbParametros->FieldCount() > 0) DataBase::AbreDataSet(tbParametros);
    } catch (const EAbort &) {
        // A fatal end showed its message already; a failed login shows nothing (its status is set).
        if (ApplicationTerminating()) exitStatus_ = 1;
        return false;
    }
    return true;
}

void T_dm::verificaDisco()
{
    // A full disk slows everything down; a failing check (no total, no volume) stays silent.
    const TEspacoEmDisco espaco = LeEspacoEmDisco();
    if (!EspacoEmDiscoBaixo(espaco.disponivel, espaco.total)) return;
    Alerta(QStringLiteral("O espaço livre no disco '") + QDir::toNativeSeparators(espaco.volume)
           + QStringLiteral("' está perigosamente baixo.\nIsto pode causar problemas de lentidão no sistema.\n\n"
                            "Por favor, libere mais espaço em disco."));
}

T_dm::TEspacoEmDisco T_dm::LeEspacoEmDisco()
{
    if (EspacoEmDisco) return EspacoEmDisco();
    const QStorageInfo volume(QCoreApplication::applicationDirPath());
    if (!volume.isValid() || !volume.isReady()) return {volume.rootPath(), -1, 0};
    return {volume.rootPath(), volume.bytesAvailable(), volume.bytesTotal()};
}

bool T_dm::EspacoEmDiscoBaixo(qint64 available, qint64 total)
{
    // In whole numbers: 16 % exactly is not low.
    return total > 0 && available >= 0 && available * 100 < total * 16;
}

void T_dm::LeVersao()
{
    // The program's own version information, as the About box and the report manager read it.
    const TVVersionInfo versao;
    TInfoSessao &s = InfoSessao();
    s.NomeDaEmpresa = versao.CompanyName.left(40);
    s.Copyright = versao.LegalCopyright.left(40);
    s.NomeDoProduto = versao.ProductName.left(40);
    if (s.NomeDoProduto.isEmpty()) s.NomeDoProduto = QStringLiteral(".");
    s.VersaoDoProduto = versao.ProductVersion.left(40);
    s.VersaoDoArquivo = versao.FileVersion.left(40);
    s.Autor = versao.GetValue(QStringLiteral("Author")).left(40);
    s.ChaveDoRegistro = (QStringLiteral("\\SOFTWARE\\") + s.NomeDaEmpresa + u'\\' + s.NomeDoProduto + u'\\'
                         + s.VersaoDoProduto).left(260);
    // The version's date rather than the file's: copying or installing the program keeps it.
    s.DataDoExecutavel = TDateTime::fromQDateTime(TVVersionInfo::DataDaVersao());
}

QString T_dm::SystemIniFile()
{
    const QString ini = SystemIniFileName();
    if (QFileInfo::exists(ini)) return ini;
    // First run: a SQLite database of this user, created empty and filled from the shipped
    // structure by the structure check. The settings name the database and the folders hold
    // it: only their owner may read them.
    const QString configFolder = QFileInfo(ini).absolutePath();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QString &folder : {configFolder, dataFolder}) {
        QDir().mkpath(folder);
        TornaPrivado(folder);
    }
    TIniFile(ini).WriteString(
        QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"),
        QStringLiteral("Provider=SQLite;Data Source=") + QDir(dataFolder).filePath(QStringLiteral("gestaobar.db")));
    TornaPrivado(ini);
    return ini;
}

bool T_dm::IsolamentoSemBloqueio(const QString &value)
{
    return value.compare(QStringLiteral("readuncommitted"), Qt::CaseInsensitive) == 0
           || value.compare(QStringLiteral("ru"), Qt::CaseInsensitive) == 0;
}

void T_dm::leSystemIni()
{
    const TIniFile ini(systemIni_.isEmpty() ? SystemIniFile() : systemIni_);
    verificaSystemIni(ini.FileName());
    const QString folder = ini.ReadString(QStringLiteral("AppInfo"), QStringLiteral("NetFileDir"), QString()).trimmed();
    if (!folder.isEmpty()) {
        const QString full = QFileInfo(folder).absoluteFilePath();
        InfoSessao().PastaDeTrabalho = AdjustFolderTerm(full).left(260);
        if (!QFileInfo(full).isDir())
            Erro(QStringLiteral("Perdão, a pasta de trabalho\n'") + full
                 + QStringLiteral("'\nnão pode ser encontrada.\n\nVerifique seu acesso ou existência desta pasta e "
                                  "tente de novo."));
    }
    const QString connectionString =
        ini.ReadString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"), QString()).trimmed();
    if (connectionString.isEmpty())
        MyApplicationTerminate(QStringLiteral("Perdão, não é possível encontrar a chave de conexão "
                                              "\"system.ini\"\\[ADOConnection]\\ConnectionString.\n\nAcrescente a chave "
                                              "ao arquivo '")
                               + QDir::toNativeSeparators(QFileInfo(ini.FileName()).absoluteFilePath())
                               + QStringLiteral("' e tente de novo."));
    cnDefault->SetConnectionString(connectionString);
    readUncommitted_ =
        IsolamentoSemBloqueio(ini.ReadString(QStringLiteral("ADOConnection"), QStringLiteral("Isolation"), QString()).trimmed());
}

// =============================================================================================
// Connecting

void T_dm::conecta()
{
    antesDeConectar();
    cnDefault->Open();
    verificaPermissaoDeCriar();
    depoisDeConectar();
}

void T_dm::falhaDeConexao(const Exception &e)
{
    if (const auto *databaseError = dynamic_cast<const EDatabaseError *>(&e)) {
        // The driver's words are for the log and the administrator, not for the operator.
        DataBase::RegistraFalha(*databaseError);
        if (databaseError->kind() == EDatabaseError::Permissao && semPermissaoDeCriar_) {
            QString role = StrParamValue(cnDefault->ConnectionString(), QStringLiteral("User ID"));
            QString database = cnDefault->Catalog();
            try {
                if (cnDefault->Connected()) {
                    const TSqlRows who = cnDefault->Select(QStringLiteral("SELECT current_user, current_database()"));
                    role = who.rows.value(0).value(0).toString();
                    database = who.rows.value(0).value(1).toString();
                }
            } catch (const Exception &) {
                // the names of the connection string serve
            }
            MyApplicationTerminate(SemPermissaoParaCriar(role, database));
        }
    }
    // A SQLite database is a file of this computer: the network has nothing to do with it.
    const QString conselho =
        cnDefault->Provider() == prSQLite
            ? QStringLiteral("Por favor, verifique o caminho do banco de dados no arquivo System.ini e se o seu usuário "
                             "do sistema pode ler e gravar o arquivo e a pasta dele.")
            : QStringLiteral("Por favor, verifique as propriedades de conexão e se o computador está em rede.");
    MyApplicationTerminate(QStringLiteral("Desculpe, a conexão com o banco de dados falhou devido ao seguinte erro: \n\n")
                           + e.message() + QStringLiteral("\n\n") + conselho);
}

QString T_dm::SemPermissaoParaCriar(const QString &role, const QString &database)
{
    return QStringLiteral("Desculpe, o usuário '%1' do PostgreSQL não tem permissão para criar as tabelas no banco '%2'. "
                          "O banco de dados precisa pertencer a esse usuário (ALTER DATABASE %3 OWNER TO %4).")
        .arg(role, database, pgIdentifier(database), pgIdentifier(role));
}

QString T_dm::SemPermissaoParaAlterar(const QString &role, const QString &database)
{
    return QStringLiteral("Desculpe, o usuário '%1' do PostgreSQL não tem permissão para alterar as tabelas do banco '%2'. "
                          "As tabelas precisam pertencer a esse usuário: peça a quem é o dono delas que as transfira "
                          "(REASSIGN OWNED BY <dono> TO %3) ou abra o sistema uma vez com esse dono.")
        .arg(role, database, pgIdentifier(role));
}

QString T_dm::semPermissaoParaCriar(TConnection &c, bool vazio)
{
    QString role = StrParamValue(c.ConnectionString(), QStringLiteral("User ID"));
    QString database = c.Catalog();
    try {
        const TSqlRows who = c.Select(QStringLiteral("SELECT current_user, current_database()"));
        role = who.rows.value(0).value(0).toString();
        database = who.rows.value(0).value(1).toString();
    } catch (const Exception &) {
        // the names of the connection string serve
    }
    return vazio ? SemPermissaoParaCriar(role, database) : SemPermissaoParaAlterar(role, database);
}

void T_dm::verificaPermissaoDeCriar()
{
    // The first start builds the tables. A role that may not create objects in the database
    // (PostgreSQL 15 denies it to whoever does not own the database) is told so in words about
    // the role, instead of "incompatible structure" after every table failed. The attempt is
    // rolled back: nothing stays.
    if (cnDefault->Provider() != prPostgreSQL || EstruturaBasica()) return;
    cnDefault->BeginTransaction();
    try {
        cnDefault->Execute(QStringLiteral("CREATE TABLE gb_verifica_permissao (Código INTEGER)"));
    } catch (const EDatabaseError &e) {
        cnDefault->Rollback();
        semPermissaoDeCriar_ = e.kind() == EDatabaseError::Permissao;
        if (semPermissaoDeCriar_) throw;
        return;   // any other refusal is the synchronisation's to report
    }
    cnDefault->Rollback();
}

void T_dm::restauraIdentidades()
{
    // A branch numbers its new rows inside its own ranges; numbering that left them (a copy
    // restored from elsewhere, rows imported from the head office) is brought back before
    // this start writes anything.
    const int unit = UnidadeExclusiva ? UnidadeExclusiva() : 0;
    if (unit > 0 && ReplicacaoAtiva && ReplicacaoAtiva())
        DataBase::RestoreIdentity(true, unit, Publicacao ? Publicacao() : 0);
}

void T_dm::antesDeConectar()
{
    QString path = cnDefault->DataSource();
    if (!cnDefault->Catalog().isEmpty()) path += u'\\' + cnDefault->Catalog();
    InfoSessao().CaminhoDoBanco = path.left(260);
    status(QStringLiteral("Conectando-se a '") + InfoSessao().CaminhoDoBanco + QStringLiteral("'..."));
}

bool T_dm::EstruturaBasica()
{
    using DataBase::FieldExists;
    using DataBase::TableExists;
    for (const char *table : {"Auditoria", "Conexões", "Regras", "Regras_Direitos"})
        if (!TableExists(QString::fromUtf8(table))) return false;
    return FieldExists(QStringLiteral("Replicações"), QStringLiteral("Unidade;Publicação;DataDaInclusão;Status"))
           && FieldExists(QStringLiteral("Conexões"),
                          QStringLiteral("Código;DataDaInclusão;Status;Aplicativo;Usuário;Computador;DataDaSaída;"
                                         "S_Computador;S_Usuário"))
           && FieldExists(QStringLiteral("Computadores"),
                          QStringLiteral("Código;Descrição;DataDaInclusão;DataDeEdição;Status;Ativo;Computador"))
           && FieldExists(QStringLiteral("Computadores_Configs"),
                          QStringLiteral("Computador;Chave;DataDeEdição;Status;ValorString;ValorReal;ValorMemo;"
                                         "ValorBytes"));
}

void T_dm::depoisDeConectar()
{
    // The shipped structure, before anyone logs in: an empty database is built from it, and a
    // database that lacks part of it (an older program's, or a first start that was cut short)
    // gets what it lacks, all at once. What changes existing structure or data waits for an
    // administrator's synchronisation. Compared by name first, so an up-to-date database costs
    // one catalogue query.
    const QString shipped = DataBaseCompare::ShippedSchemaFile();
    bool vazio = false, faltando = false;
    try {
        faltando = !DataBaseCompare::MissingStructure(shipped, &vazio).isEmpty();
    } catch (const Exception &) {
        // No shipped file to compare with: the database must do as it is.
    }
    if (faltando) {
        status(vazio ? QStringLiteral("Criando a estrutura do banco de dados...")
                     : QStringLiteral("Atualizando a estrutura do banco de dados..."));
        DataBaseCompare::TSyncProgress progresso;
        progresso.step = [](const QString &text) {
            // Only the wait for another station is news for the operator; the tables go by too fast.
            if (text == DataBaseCompare::kWaitingForStructure) status(text);
        };
        DataBaseCompare::TSyncResult resultado;
        try {
            resultado = DataBaseCompare::TSchemaSync(progresso).RunAdditive(shipped);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            resultado.report << e.message();
            const auto *databaseError = dynamic_cast<const EDatabaseError *>(&e);
            resultado.permissionDenied = databaseError && databaseError->kind() == EDatabaseError::Permissao;
        }
        // What the operator can do about a known cause.
        QString causa;
        if (resultado.lockTimedOut)
            causa = QStringLiteral("Outra estação está criando ou atualizando a estrutura do banco de dados e ainda não "
                                   "terminou. Aguarde alguns minutos e abra o sistema novamente.");
        else if (resultado.permissionDenied && cnDefault->Provider() == prPostgreSQL)
            causa = semPermissaoParaCriar(*cnDefault, vazio);
        // Rows that repeat what a new unique index forbids are the operators' to resolve: an
        // administrator's synchronisation would not make the index either.
        else if (!resultado.indexesLeftOut.isEmpty())
            causa = resultado.indexesLeftOut.join(QStringLiteral("\n\n"));
        if (!EstruturaBasica()) {
            for (const QString &line : resultado.report) qWarning("%s", qPrintable(line));
            if (causa.isEmpty()) MyApplicationTerminate(QStringLiteral("Desculpe, a estrutura do banco de dados é incompatível."));
            // Nothing is wrong with the structure itself: say what keeps it from being made.
            MyApplicationTerminate(resultado.lockTimedOut
                                       ? QStringLiteral("Desculpe, a estrutura do banco de dados ainda não está pronta.\n\n") + causa
                                       : causa);
        }
        // Also without a failure: what only a full synchronisation adds stays missing, and
        // would be looked for again at every start. A database built whole from empty without
        // a failure lacks nothing.
        if (!resultado.createdFromEmpty || !resultado.report.isEmpty()) avisaEstruturaIncompleta(shipped, resultado.report, causa);
    }
    if (!EstruturaBasica()) MyApplicationTerminate(QStringLiteral("Desculpe, a estrutura do banco de dados é incompatível."));
    const int unit = UnidadeExclusiva ? UnidadeExclusiva() : 0;
    IntervaloDaUnidade(unit, PrimeiroID, UltimoID);
    InstallSharedSettingsReader();

    TInfoSessao &s = InfoSessao();
    s.CaixaAlta = ReadSystemConfig(0, kConfiguracoes, QStringLiteral("CaixaAlta"), true);
    s.SemAcentuacao = ReadSystemConfig(0, kConfiguracoes, QStringLiteral("SemAcentuacao"), true);
    s.Enter = ReadSystemConfig(0, kConfiguracoes, QStringLiteral("Enter"), true);

    restauraIdentidades();
    comNovasTentativas([this] { registraMatriz(); });
    comNovasTentativas([this] { registraComputador(); });

    const TResultadoLogin login = DoLogin ? DoLogin() : TResultadoLogin::Cancelou;
    if (login != TResultadoLogin::Entrou) {
        exitStatus_ = login == TResultadoLogin::Recusado ? 1 : 0;
        QCoreApplication::quit();
        throw EAbort();
    }
    s.Logado = true;
    status(QStringLiteral("Criando o ambiente de trabalho..."));
    comNovasTentativas([this] { registraConexao(); });
}

void T_dm::avisaEstruturaIncompleta(const QString &shipped, const QStringList &falhas, const QString &causa)
{
    // The base is there, so the program can go on; what is missing is named for the operator,
    // and the statements with the driver's words go to the log only.
    for (const QString &line : falhas) qWarning("%s", qPrintable(line));
    QStringList faltam;
    try {
        faltam = DataBaseCompare::MissingStructure(shipped);
    } catch (const Exception &) {
    }
    if (falhas.isEmpty() && faltam.isEmpty()) return;
    QString lista = faltam.mid(0, 10).join(QStringLiteral(", "));
    if (faltam.size() > 10) lista += QStringLiteral(" e mais %1").arg(faltam.size() - 10);
    Alerta(QStringLiteral("A estrutura do banco de dados não pôde ser atualizada")
           + (lista.isEmpty() ? QStringLiteral(".") : QStringLiteral("; continuam faltando: ") + lista + u'.')
           + (causa.isEmpty() ? QString() : QStringLiteral("\n\n") + causa)
           + QStringLiteral("\n\nO sistema continua, mas o que depende disso pode falhar.")
           + (causa.isEmpty() ? QStringLiteral(" Peça a um administrador que entre no sistema e sincronize as estruturas.")
                              : QString()));
}

QString T_dm::DescricaoDoComputador(const QString &networkName, int unit, int publication)
{
    QString base = networkName;
    if (unit > 0)
        base = QStringLiteral("%1%2_").arg(unit, 2, 10, QLatin1Char('0')).arg(qAbs(publication) % 10) + networkName;
    QString candidate = base;
    for (int n = 2; DataBase::KeyExists(QStringLiteral("Computadores"), QStringLiteral("Descrição"), QVariant(candidate)); ++n)
        candidate = base + u'.' + QString::number(n);
    return candidate;
}

// After a power cut every station starts at once and registers itself in the same tables: a
// registration that waited the whole lock wait for the others is tried again, twice, before
// the start gives up.
void T_dm::comNovasTentativas(const std::function<void()> &registro)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            registro();
            return;
        } catch (const EDatabaseError &e) {
            if (e.kind() != EDatabaseError::LockWait || tentativa >= 3) throw;
            status(QStringLiteral("Aguardando as outras estações..."));
        }
    }
}

// Every computer profile belongs to a branch (Computadores.Unidade is required and refers to
// Unidades), and a computer works for unit 1 until it is told otherwise: the head office, unit
// 1, always exists, or a new database could never save its first profile. A till counts its
// opening money in payment form 1, cash, and cannot open a session without it. Both are made
// here, at every start, as computer 0 is; a branch's copy brings them from its head office.
void T_dm::registraMatriz()
{
    if (UnidadeExclusiva && UnidadeExclusiva() > 0) return;
    const TDateTime now = DataBase::ServerNow();
    DataBase::SQLExec(QStringLiteral("INSERT INTO Unidades (Código, Nome, DataDaInclusão, DataDeEdição, Status) "
                                     "VALUES (1, :Nome, :Inclusao, :Edicao, 0) ON CONFLICT DO NOTHING"),
                      QVariantList{QStringLiteral("MATRIZ"), QVariant::fromValue(now), QVariant::fromValue(now)});
    DataBase::SQLExec(QStringLiteral("INSERT INTO FormasDePagamento (Código, Descrição, DataDaInclusão, DataDeEdição, "
                                     "Status, Ativo, Sigla, Espécie, Troco, Pendente) "
                                     "VALUES (1, :Descricao, :Inclusao, :Edicao, 0, 1, :Sigla, 1, 1, 0) "
                                     "ON CONFLICT DO NOTHING"),
                      QVariantList{QStringLiteral("DINHEIRO"), QVariant::fromValue(now), QVariant::fromValue(now),
                                   QStringLiteral("DIN")});
}

void T_dm::registraComputador()
{
    TInfoSessao &s = InfoSessao();
    const int unit = UnidadeExclusiva ? UnidadeExclusiva() : 0;
    QString condition = QStringLiteral("(Computador = :Computador)");
    QVariantList params{s.NomeDaRede};
    if (unit > 0) {
        condition += QStringLiteral(" AND (Unidade = :Unidade)");
        params << unit;
    }
    int code = VarAsInteger(DataBase::ResultQuery(QStringLiteral("SELECT Código FROM Computadores WHERE ") + condition,
                                                  params));
    if (code == 0) {
        const QString description = DescricaoDoComputador(s.NomeDaRede, unit, Publicacao ? Publicacao() : 0);
        const TDateTime now = DataBase::ServerNow();
        QStringList columns{QStringLiteral("Descrição"), QStringLiteral("DataDaInclusão"), QStringLiteral("DataDeEdição"),
                            QStringLiteral("Ativo"), QStringLiteral("Status"), QStringLiteral("Computador")};
        QVariantList values{description, QVariant::fromValue(now), QVariant::fromValue(now), 1, 0, s.NomeDaRede};
        if (unit > 0) {
            columns << QStringLiteral("Unidade");
            values << unit;
        }
        const bool identity = DataBase::SrvIsSequenced(QStringLiteral("Computadores"));
        if (!identity) {
            code = DataBase::Seq_ID(QStringLiteral("Computadores"), QStringLiteral("Código"), PrimeiroID, UltimoID);
            columns.prepend(QStringLiteral("Código"));
            values.prepend(code);
        }
        const QString sql = QStringLiteral("INSERT INTO Computadores (") + columns.join(QStringLiteral(", "))
                            + QStringLiteral(") VALUES (:") + columns.join(QStringLiteral(", :")) + u')';
        if (identity)
            code = int(DataBase::InsertReturningID(sql, values, QStringLiteral("Código")));
        else
            DataBase::SQLExec(sql, values);
    }
    if (code == 0) MyExcept_Sorry(QStringLiteral("as informações deste computador não foram registradas no servidor."));
    s.Computador = code;
    SetComputadorLocal(code);
}

void T_dm::registraConexao()
{
    TInfoSessao &s = InfoSessao();
    const bool postgres = DataBase::ProviderID() == prPostgreSQL;
    // What the server knows of the client: its host name and the login it connected with.
    const QString serverUser = postgres ? VarAsString(DataBase::QueryServer(QStringLiteral("current_user")))
                                        : s.UsuarioDoSistema;
    bool numeric = false;
    const int user = s.CodigoDoUsuario.trimmed().toInt(&numeric);
    QStringList columns{QStringLiteral("DataDaInclusão"), QStringLiteral("Status"), QStringLiteral("Aplicativo"),
                        QStringLiteral("Usuário"), QStringLiteral("Computador"), QStringLiteral("S_Computador"),
                        QStringLiteral("S_Usuário")};
    QVariantList values{QVariant::fromValue(DataBase::ServerNow()), 0, 1, numeric ? QVariant(user) : VarNull(),
                        s.Computador, s.NomeDaRede, serverUser};
    const bool identity = DataBase::SrvIsSequenced(QStringLiteral("Conexões"));
    int code = 0;
    if (!identity) {
        code = DataBase::Seq_ID(QStringLiteral("Conexões"), QStringLiteral("Código"), PrimeiroID, UltimoID);
        columns.prepend(QStringLiteral("Código"));
        values.prepend(code);
    }
    const QString sql = QStringLiteral("INSERT INTO Conexões (") + columns.join(QStringLiteral(", "))
                        + QStringLiteral(") VALUES (:") + columns.join(QStringLiteral(", :")) + u')';
    if (identity)
        code = int(DataBase::InsertReturningID(sql, values, QStringLiteral("Código")));
    else
        DataBase::SQLExec(sql, values);
    s.Sessao = code;
    if (code == 0) MyApplicationTerminate(QStringLiteral("Impossível registrar a conexão."));
}

// =============================================================================================
// Destruction

void T_dm::DMDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    if (!cnDefault->Connected()) return;
    const TInfoSessao &s = InfoSessao();
    if (s.Sessao != 0) {
        try {
            DataBase::SQLExec(QStringLiteral("UPDATE Conexões SET\n  DataDaSaída = :Agora\nWHERE Código = :Código"),
                              QVariantList{QVariant::fromValue(DataBase::ServerNow()), s.Sessao});
        } catch (const Exception &e) {
            Erro(e.message());
        }
    }
    // Old claims are only housekeeping: a failure here must not stop the program from ending.
    try {
        DataBase::Clean_IDs(PrimeiroID, UltimoID);
    } catch (const Exception &) {
    }
    if (tbParametros->FieldCount() > 0) {
        try {
            DataBase::FechaDataSet(tbParametros);
        } catch (const Exception &) {
            // closing at the end: nothing left to save
        }
    }
    DataBase::CloseTemporaryConnection();
    cnDefault->Close();
}
