#pragma once
// T_dm: the program's data module. One instance lives from start to end: it reads System.ini,
// opens the default connection, brings an empty or incomplete database up to the shipped
// structure, registers this computer, has the user log in, records the session in Conexões
// and, when it goes, stamps the session's exit time.
//
// The layers above the core library plug in through the hooks below (the login dialog, the
// splash window, the replication state); without them start-up still runs: no login hook
// means no login, which abandons the start-up.
#include "core/db/Conexao.h"
#include "core/values/Exception.h"
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>

class TQuery;

// How the login ended: a user entered, the operator gave up (Cancel), or the login refused him
// (three failed attempts).
enum class TResultadoLogin { Entrou, Cancelou, Recusado };

class T_dm : public QObject {
    Q_OBJECT
public:
    // systemIni: the settings file to read; empty finds it (SystemIniFile).
    explicit T_dm(const QString &systemIni = {}, QObject *parent = nullptr);
    // Closes the session (DMDestroy) when the default connection is open.
    ~T_dm() override;

    // The one data module while it exists.
    static T_dm *dm();

    // The whole start-up. True when the program may go on to the main window; false when it
    // was abandoned: a fatal message was shown (ExitStatus 1), the login refused the user
    // (ExitStatus 1) or the operator cancelled it (ExitStatus 0, nothing shown).
    bool DMCreate();
    int ExitStatus() const { return exitStatus_; }
    // Stamps DataDaSaída of this run's Conexões row, gives back old identifier claims of this
    // branch, closes the temporary database and the default connection. Runs once.
    void DMDestroy();

    // The default connection; statements on it may run 420 s (TConnection::SetCommandTimeout).
    TConnection *cnDefault;
    // The settings row of Parâmetros ("SELECT * FROM Parâmetros"). Opened at start-up (counted
    // open) only when a descendant declared its fields; otherwise it stays closed. Closed at
    // the end.
    TQuery *tbParametros;

    // ---- Hooks of the layers above
    // The login dialog: Entrou when a user logged in (it fills the session record's user).
    static inline std::function<TResultadoLogin()> DoLogin;
    // A status text for the splash window.
    static inline std::function<void(const QString &text)> ShowStatus;
    // The replication state: this database's exclusive unit (0: head office or none) and
    // its publication number.
    static inline std::function<int()> UnidadeExclusiva;
    static inline std::function<int()> Publicacao;
    // True when this database takes part in an active replication. A branch of one (unit
    // above 0) gets its identity numbering brought back into its ranges after the structure
    // check (DataBase::RestoreIdentity).
    static inline std::function<bool()> ReplicacaoAtiva;
    // The backup check, after the connection and the login and before the data module's
    // datasets are prepared. Empty: no check.
    static inline std::function<void()> VerificaBackups;
    // The volume that holds the program: its name and the bytes available to this user and
    // in all. Empty: read from the system; tests give a volume of their own, since the
    // warning must not depend on the machine they run on.
    struct TEspacoEmDisco {
        QString volume;
        qint64 disponivel = -1;
        qint64 total = 0;
    };
    static inline std::function<TEspacoEmDisco()> EspacoEmDisco;
    // The volume through the hook, or the system's; a volume the system cannot tell about has
    // nothing available and no total.
    static TEspacoEmDisco LeEspacoEmDisco();

    // ---- Steps, public for the program and its tests
    // System.ini beside the executable when it exists, else in the user's configuration
    // folder (SystemIniFileName); when neither exists one is written there that points at a
    // SQLite database in the user's data folder, the file and both folders private to their
    // owner.
    static QString SystemIniFile();
    // Free space under 16 % of the drive: the warning is due.
    static bool EspacoEmDiscoBaixo(qint64 available, qint64 total);
    // "readuncommitted" or "ru", whole value, case ignored.
    static bool IsolamentoSemBloqueio(const QString &value);
    // The base tables and the columns start-up relies on are all there.
    static bool EstruturaBasica();
    // What a PostgreSQL role that may not create the tables is told.
    static QString SemPermissaoParaCriar(const QString &role, const QString &database);
    // The same for tables that exist already: owning the database does not give them to the
    // role, their owner must hand them over.
    static QString SemPermissaoParaAlterar(const QString &role, const QString &database);
    // The description a new Computadores row gets: for a branch (unit > 0) the unit in two
    // digits, the publication's last digit and "_", then the network name; followed by ".2",
    // ".3", ... while another row already has it.
    static QString DescricaoDoComputador(const QString &networkName, int unit, int publication);
    // The program's version information (TVVersionInfo) into the session record.
    static void LeVersao();

    bool ReadUncommitted() const { return readUncommitted_; }

private:
    void verificaDisco();
    void leSystemIni();
    void conecta();
    [[noreturn]] void falhaDeConexao(const Exception &e);
    void verificaPermissaoDeCriar();
    void restauraIdentidades();
    void antesDeConectar();
    void depoisDeConectar();
    void avisaEstruturaIncompleta(const QString &shipped, const QStringList &falhas, const QString &causa);
    // SemPermissaoParaCriar for the role and database the connection is using.
    static QString semPermissaoParaCriar(TConnection &c, bool vazio = true);
    static void comNovasTentativas(const std::function<void()> &registro);
    void registraMatriz();
    void registraComputador();
    void registraConexao();
    static void status(const QString &text);

    QString systemIni_;
    bool readUncommitted_ = false;
    bool destroyed_ = false;
    bool semPermissaoDeCriar_ = false;   // the role may not create the tables (verificaPermissaoDeCriar)
    int exitStatus_ = 0;
};
