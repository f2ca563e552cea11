#pragma once
// Funcoes: where the program's files live (its own files beside the executable, temporary
// files in a private folder of this user and run), the session record's start-up fields,
// and the module's start and end.

#include "core/values/TDateTime.h"
#include <QtCore/QString>

namespace Funcoes {

// The session record: the one place that says who works in this run, on which computer and
// with which typing rules; everything that needs to know reads it here. Cleared and filled at
// module start with what the system tells, then by the start-up data module; the login alone
// writes the user's part, whole, through TrocaUsuario.
struct TInfoSessao {
    QString NomeDaRede;        // this computer's network name; ".." when unknown
    QString UsuarioDoSistema;  // the logged-on system user; "." when unknown
    QString PastaInicial;      // the current folder at start (log-off returns to it)
    // Filled by the start-up data module.
    int Computador = 0;        // Código of this computer in Computadores
    int Sessao = 0;            // Código of this run's row in Conexões
    QString NomeDaEmpresa;     // company name of the version information (40)
    QString NomeFantasia;      // business name for printed headers (20)
    QString Copyright;         // legal notice (40)
    QString NomeDoProduto;     // product name (40); "." when the version information has none
    QString VersaoDoProduto;   // product version (40)
    QString VersaoDoArquivo;   // file version (40)
    TDateTime DataDoExecutavel;    // date of the executable file
    QString Autor;             // author (40)
    QString ChaveDoRegistro;   // "\SOFTWARE\" + company + "\" + product + "\" + version (260)
    QString PastaDeTrabalho;   // System.ini [AppInfo] NetFileDir, with a trailing separator (260)
    QString CaminhoDoBanco;    // data source, "\", catalogue (260)
    // The logged-in user, empty before the login and after the logout.
    QString CodigoDoUsuario;   // Fornecedores.Código, as text (20)
    QString NomeDoUsuario;     // the login name (60)
    QString Senha;             // (16) never kept: the login checks the password and forgets it
    // Groups: bit 0 for every user, bit n for each enabled membership in group n (1..30).
    quint32 Direitos = 0;
    bool Logado = false;       // the start-up's login succeeded; never goes back to false
    // Session-wide typing flags (shared settings, section "CONFIGURAÇÕES"), read after connect.
    // The base form's typing rule reads them as they are at each key.
    bool CaixaAlta = true;
    bool SemAcentuacao = true;
    bool Enter = true;

    // The user belongs to the administrators' group (group 1).
    bool Administrador() const { return (Direitos & (1u << 1)) != 0; }
    // Replaces the whole user part: a new login leaves nothing of the one before; empty
    // arguments leave nobody logged in.
    void TrocaUsuario(const QString &Codigo, const QString &Nome, quint32 Grupos)
    {
        CodigoDoUsuario = Codigo.left(20);
        NomeDoUsuario = Nome.left(60);
        Senha.clear();
        Direitos = Grupos;
    }
};
TInfoSessao &InfoSessao();

// The executable's folder, with its trailing separator, followed by Name.
QString ArqSis(const QString &Name);
QString UserProfile();   // the user's home folder
QString UserDesktop();   // the user's desktop folder
// Folder with a trailing "/" added when it has none.
QString AdjustFolderTerm(const QString &Folder);

// Where System.ini is: beside the executable when it is there, else in the user's
// configuration folder (whether or not it exists yet: only the start-up writes it, on the
// first run). Every reader of System.ini finds it here.
QString SystemIniFileName();
// Makes a file readable and writable by its owner only (0600), or a folder enterable by its
// owner only (0700), whatever the process's umask; false when the path does not exist or its
// permissions cannot be changed. For what holds password hashes, business data or connection
// details.
bool TornaPrivado(const QString &path);
// A lasting folder of this user's data for the program ("<data>/GestaoBar/<Nome>", the data
// folder being ~/.local/share by default), created when missing and made private (0700).
QString PastaPrivadaDosDados(const QString &Nome);

// The program's temporary folder, with a trailing "/": System.ini [AppInfo] TempDir, else
// the system's temporary folder, else the executable's folder.
QString SubTempPath();
// This run's private folder (mode 0700, named "~zq_..." inside SubTempPath), with a trailing
// "/"; made on first use and kept until FinalizeFunctions. Falls back to SubTempPath when
// the folder cannot be made.
QString TempPath();
// "~zq_" followed by the local time as yyyymmddhhnnsszzz: 21 characters.
QString RandomName();
// Creates a new empty file Folder + RandomName + "." + Ext (Folder empty: TempPath) and
// returns its path; refuses with "Desculpe, não é possível criar um arquivo temporário em
// "<folder>"." when the folder cannot be made or no free name is found.
QString ArqTemp(const QString &Ext, const QString &Folder = QString());
// Writes Text to FileName as lines (UTF-8, each line ended by a line feed); false, showing
// nothing, when the file cannot be written.
bool SaveText2(const QString &FileName, const QString &Text);
// Shows a text in the desktop's program for it: with IsFileName the text names a file,
// shown only when it holds at least one line; else the text is saved to a temporary .txt
// file first.
void EditText(const QString &Text, bool IsFileName);
// The company logo's path (shared setting CONFIGURAÇÕES\Logotipo\Caminho of computer 0, read
// once), or empty when no file lies there. Reset forgets the path read and returns empty.
QString LogoFileName(bool Reset = false);

// The logged-in user is the built-in administrator "ADMIN" (case ignored).
bool IsAdmin();
// The debug flag: a Mode of 0 or more first sets it (true exactly for 1); negative only reads.
bool InDebug(short Mode = -1);

// Module start: clears and fills the session record, and makes the program's own Brazilian
// format the default of every number, date and money text (grouped "1.234,50", "dd/MM/yyyy"),
// whatever language the system runs in. Run once before any window exists.
void InitFunctions();
// Module end: removes this run's private temporary folder with its files, frees the local
// settings file and rolls back a transaction the default connection left open.
void FinalizeFunctions();

} // namespace Funcoes
