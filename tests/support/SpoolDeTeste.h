#pragma once
// The machine's printing services over a spool folder inside a private temporary folder: a
// printer whose description names a file in it prints into that file, as a real port would
// take the bytes. Instala puts the services in place of the machine's, Desinstala (or the end
// of the object) takes them away and empties the printers' cache; the folder goes with the
// object.

#include "platform/ImpressaoLocal.h"
#include "printing/Impressoras.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <memory>

class SpoolDeTeste {
public:
    SpoolDeTeste() = default;
    ~SpoolDeTeste() { Desinstala(); }
    SpoolDeTeste(const SpoolDeTeste &) = delete;
    SpoolDeTeste &operator=(const SpoolDeTeste &) = delete;

    // False when the folder could not be made.
    bool Instala()
    {
        if (!raiz_.isValid() || !QDir().mkpath(Pasta())) return false;
        Plataforma::TOpcoesDaImpressao opcoes;
        opcoes.PastaDeSpool = Pasta();
        opcoes.DestinosCups = [] { return QList<Plataforma::TDestinoCups>(); };
        servicos_ = std::make_unique<Plataforma::TImpressaoDaMaquina>(opcoes);
        Plataforma::SetImpressao(servicos_.get());
        Impressoras::EsvaziaCache();
        return true;
    }
    void Desinstala()
    {
        if (!servicos_) return;
        Impressoras::EsvaziaCache();
        Plataforma::SetImpressao(nullptr);
        servicos_.reset();
    }
    // The private folder, and the spool folder in it.
    QString Raiz() const { return raiz_.path(); }
    QString Pasta() const { return raiz_.path() + QStringLiteral("/spool"); }

private:
    QTemporaryDir raiz_;
    std::unique_ptr<Plataforma::TImpressaoDaMaquina> servicos_;
};
