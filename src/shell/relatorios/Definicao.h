#pragma once
// Definicao: the report definition files of the report manager (format in README.md beside
// this file) and the band report a definition becomes. A definition brings one SELECT that
// any user who sees the report runs, so it is read only from a file nobody else can write,
// it must be a single query, and it runs on the second, read-only connection with its
// ":NAME" parameters bound with their types.

#include "shell/relatorios/RL_G1.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <memory>

namespace funcoes2 {
class TConexaoLeitura;
}

namespace Definicao {

// The format version this program reads.
constexpr int VersaoAtual = 1;

struct TColuna {
    QString Campo;
    QString Titulo;
    double Largura = 30;   // millimetres
    Qt::Alignment Alinhamento = Qt::AlignLeft;
    QString Formato;       // number or date mask; empty: the field's own text
};

struct TTotal {
    enum TTipo { Soma, Contagem };
    QString Campo;         // the column it is printed under
    TTipo Tipo = Soma;
    QString Formato;
};

struct TDefinicao {
    int Versao = VersaoAtual;
    QString Titulo;
    QString SQL;
    QStringList Parametros;   // the statement's ":NAME" parameters, in order of first use
    QPageSize Pagina{QPageSize::A4};
    QPageLayout::Orientation Orientacao = QPageLayout::Portrait;
    QList<TColuna> Colunas;
    QString GrupoCampo;       // empty: no group
    QString GrupoTitulo;
    QList<TTotal> Totais;
};

// Reads a definition from its text. Raises Exception (Portuguese, naming Origem and the
// cause) when the text is not a definition this program reads, or its statement is not a
// single query.
TDefinicao Interpreta(const QByteArray &Texto, const QString &Origem);

// Whether a user other than the file's owner may change it: it is writable by its group or by
// others, or it belongs neither to this user nor to root.
bool OutrosPodemAlterar(const QString &Arquivo);

// Reads and interprets a definition file; refuses (Exception) one that others may change.
TDefinicao LeArquivo(const QString &Arquivo);

} // namespace Definicao

// A list report (with one optional group) built from a definition: column captions, the
// detail columns, the group header and footer, and the sums and counts in the group footer
// and the summary.
class TRelatorioDefinido : public T_RL_G1 {
public:
    TRelatorioDefinido(const Definicao::TDefinicao &Definicao, QObject *parent = nullptr);

    const Definicao::TDefinicao &Definicao() const { return def_; }

    // Binds each ":NAME" of the statement to the value of the same name in Valores (names
    // compared ignoring case; a missing one is Null) and opens the query inside a read-only
    // transaction of Leitura. On failure the operator reads the cause (the statement only
    // when the SQL viewer is allowed) and false comes back.
    bool Abre(funcoes2::TConexaoLeitura &Leitura, const QMap<QString, QVariant> &Valores);

    // The prepared report to files; each raises Exception naming the file when it cannot be
    // written. The CSV has a line of captions and one line per row as the report prints it.
    void ExportaPdf(const QString &Arquivo);
    void ExportaCsv(const QString &Arquivo);
    void ExportaXlsx(const QString &Arquivo);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TAcumulado {
        double Grupo = 0;
        double Geral = 0;
    };
    void acumula();
    TQRExpr *totalEm(TQRBand *Band, int Indice, bool DoGrupo);

    Definicao::TDefinicao def_;
    QList<TAcumulado> acumulados_;
    QList<double> esquerdas_;
};
