#pragma once
// Files a program trusts because nobody else could have put them there: a fiscal library's INI
// file, its answer files, the emulated device's own files. A folder is trusted when this user
// or root owns it and neither group nor others may write it; a file when it is a regular file
// of this user or root in such a folder, reached without a symbolic link (the last component is
// opened without following links and checked again once open, so a file swapped in between is
// refused too).

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

namespace Plataforma {

// Why a folder cannot be trusted; empty when it can.
QString ExaminaPastaConfiavel(const QString &Pasta);
// Makes the folder (and its missing parents) when missing, then requires it to be a real
// folder of this user, mode 0700 (a folder of this user with other modes is set to 0700).
// Empty when done, else why not.
QString PreparaPastaPrivada(const QString &Pasta);

struct TLeitura {
    bool Existe = false;   // false: no such file (Motivo empty) or refused (Motivo says why)
    QByteArray Dados;
    QString Motivo;
};
// Reads at most Maximo bytes (-1: all) of a trusted file.
TLeitura LeArquivoProtegido(const QString &Caminho, qint64 Maximo = -1);
// A key of an INI file read as a trusted file ("[Secao]" and "Chave=Valor" lines, names
// compared without case; UTF-8 text, or Windows-1252 when it is not valid UTF-8); nullopt when the file is missing or refused
// (Motivo says which) or the key is absent.
std::optional<QString> LeChaveDeIni(const QString &Arquivo, const QString &Secao, const QString &Chave,
                                    QString *Motivo = nullptr);
// Writes a file whole: a new file (0600) beside it, synced, renamed over it, the folder synced.
// Empty when done, else why not.
QString GravaArquivoAtomico(const QString &Caminho, const QByteArray &Dados);
// Removes the new files GravaArquivoAtomico left beside Caminho in processes that are gone
// (killed before their rename).
void RemoveTemporariosAbandonados(const QString &Caminho);
// Removes a file (never what a symbolic link points to); true when it is gone.
bool ExcluiArquivo(const QString &Caminho);

} // namespace Plataforma
