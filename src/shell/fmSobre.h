#pragma once
// fmSobre: the About box, opened modally from the Help menu. A panel shows the program's
// title, version and date, the database it is connected to, the free space of the program's
// disk and the machine's memory; behind it lie the credits. A double click anywhere on the
// panel or on the credits switches between the two.
//
// The disk comes through T_dm::EspacoEmDisco and the memory through MemInfo, both replaceable,
// so that what the box shows does not depend on the machine it runs on.

#include "shell/fm.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

// The disk bar: the used share in blue and the free share in fuchsia; when the free share is
// under one pixel (a full disk, or a disk the system cannot tell about) a red bar that says so.
class TBarraDoDisco : public QWidget {
    Q_OBJECT
public:
    explicit TBarraDoDisco(QWidget *parent = nullptr);

    void SetEspaco(qint64 Livres, qint64 Totais);
    // The free share of Largura pixels, truncated; 0 without a total.
    static int ParteLivre(qint64 Livres, qint64 Totais, int Largura);
    // What the bar writes over itself: "Não é possível avaliar" when it shows no free share.
    QString Texto() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 livres_ = 0;
    qint64 totais_ = 0;
};

class T_fmSobre : public T_fm {
    Q_OBJECT
public:
    explicit T_fmSobre(QWidget *parent = nullptr);

    QTextEdit *meSobre = nullptr;   // the credits
    QFrame *pnSobre = nullptr;      // the panel over them
    QLabel *lbSistema = nullptr;
    QLabel *lbCopyright = nullptr;  // the legal notice
    QLabel *dtVersao = nullptr;
    QLabel *dtConexao = nullptr;
    TBarraDoDisco *bpEspacoEmDisco = nullptr;
    QLabel *lbNMemoriaFisica = nullptr;
    QLabel *lbNMemoriaLivre = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buInfoSis = nullptr;   // no size: reached with Tab

    // The machine's memory in bytes: MemTotal and MemAvailable of /proc/meminfo (MemFree on
    // kernels that do not tell what is available). 0 for what the text lacks.
    struct TMemoria {
        qint64 Total = 0;
        qint64 Disponivel = 0;
    };
    static TMemoria LeMemoria(const QByteArray &MemInfo);
    // The text of /proc/meminfo; tests put their own machine here. Empty: the system's.
    static inline std::function<QByteArray()> MemInfo;
    // Whole megabytes with thousands separators: "2.048 MB".
    static QString MemoriaFisica(const TMemoria &Memoria);
    // The memory not in use, 100 − the load (the load being 100 − available / total · 100), as
    // a whole percentage: "25%". Without a total, "0%".
    static QString MemoriaLivre(const TMemoria &Memoria);
    // The database of a connection string: its "Data Source" and its "Initial Catalog" joined
    // by "\" ("servidor\banco"); either alone when the other is missing (a SQLite file).
    static QString Conexao(const QString &ConnectionString);
    // The lines of the credits, ending with the thanks to the user.
    static QStringList Creditos(const QString &NomeDoUsuario);

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void imSistemaDblClick();
    void buInfoSisClick();
    // Double clicks on the panel, on its controls and on the credits.
    void observaDuploClique(QWidget *w);

    QString textoDosDireitos_;   // the legal notice line's design text, a format with one %s
};
