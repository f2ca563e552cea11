#pragma once
// fmPRRestaurante: the main window of the restaurant edition, the one the program creates. It
// adds to the sales main window the restaurant registers and reports, two commands of the
// restaurant's fiscal printers, and a watcher that keeps the sibling order-pad application
// running on this computer.
//
// The sibling is named by the shared setting KVMT / KVMTAplicativo of this computer: a path,
// or a path, "|" and the seconds between looks. Once per interval the status timer looks
// whether a process of this user runs that executable; when none does it asks whether to
// start it (No: the next look waits two more minutes). The sibling gets the user's name and
// this computer's description on its command line, never a password, and it is started only
// from an absolute path that nobody but its owner (root or this user) can change, file and
// folder alike: otherwise the operator is told why and nothing is started.

#include "shell/fmPRVendas.h"

class T_fmPRRestaurante : public T_fmPRVendas {
    Q_OBJECT
public:
    explicit T_fmPRRestaurante(QWidget *parent = nullptr);
    ~T_fmPRRestaurante() override;

    // How the sibling is started (tests may replace it). Empty: a detached process in the
    // executable's own folder.
    static inline std::function<bool(const QString &program, const QStringList &arguments, const QString &folder)>
        StartSibling;

    // Whether a process of this user runs the executable at path (compared with each
    // process's /proc/<pid>/exe).
    static bool SiblingRunning(const QString &path);
    // Why the executable may not be started (empty when it may): a relative path, a missing
    // file, or a file or folder that someone other than its owner (root or this user) can
    // change.
    static QString MotivoParaNaoIniciar(const QString &path);
    // The sibling's arguments: "/u:" + the user's name and "/c:" + this computer's
    // description, only with a cash printer that is not fiscal; a value holding a double quote
    // is left out.
    static QStringList ArgumentosDoIrmao();

    // The watcher's settings as read at show: the executable (empty: no watching) and the
    // seconds between looks.
    QString SiblingPath() const { return siblingPath_; }
    int SiblingInterval() const { return siblingInterval_; }
    // Reads the setting (at show; tests call it again after changing it).
    void LeConfiguracaoDoIrmao();

    void tmPrincipalTimer() override;

    QMenu *meRelVendasRestaurante = nullptr;

protected:
    void FormShow() override;

private:
    void watchSibling();

    // The watcher's state: busy while it looks or asks, the time of the last look
    // (WaitWindows::Now), the executable and the interval.
    bool busy_ = false;
    qint64 lastLook_ = 0;
    QString siblingPath_;
    int siblingInterval_ = 0;
};
