#pragma once
// The outlets of raw bytes, one per kind of destination. Each checks its destination again when
// it opens: what a description names may have changed since it was resolved.

#include "platform/ImpressaoBruta.h"

namespace Plataforma {

// A CUPS queue ("queue" or "queue/instance"): one raw job per IniciaJob/TerminaJob.
std::unique_ptr<TSaidaBruta> CriaSaidaCups(const QString &Destino);
// A printer device. Spool is the canonical spool folder (empty: none).
std::unique_ptr<TSaidaBruta> CriaSaidaDispositivo(const QString &Caminho, const QString &Spool, int SemProgressoMs);
// A serial line; Linha is "baud,bitsParityStop".
std::unique_ptr<TSaidaBruta> CriaSaidaSerial(const QString &Caminho, const QString &Linha, const QString &Spool,
                                             int SemProgressoMs);
// A network printer: one TCP connection per job.
std::unique_ptr<TSaidaBruta> CriaSaidaSocket(const QString &Host, quint16 Porta, int ConexaoMs, int SemProgressoMs);
// A file of the spool folder, made owner-only when new and only ever appended to.
std::unique_ptr<TSaidaBruta> CriaSaidaArquivo(const QString &Caminho, const QString &Spool);

} // namespace Plataforma
