#pragma once
// The fiscal printers of models 20 and 21 against the emulated device: model 1's fixture (a
// private library folder, the device programmed, boxes scripted, the fiscal clock the test's)
// with the settings file of model 20's library naming that folder as its answer folder.

#include "test_IFBMComum.h"

#include "printing/ImpressoraDoCaixa_IFDR.h"
#include "printing/ImpressoraDoCaixa_IFDRRE.h"

namespace ifdr {

using namespace ifbm;

class IFDRTeste : public IFBMTeste {
protected:
    void SetUp() override
    {
        IFBMTeste::SetUp();
        if (IsSkipped()) return;
        configuracao(QStringLiteral("[ECF]\r\nPath=") + pasta + QStringLiteral("\r\nAbrirDiaFiscal=1\r\n"));
        TImpressoraDoCaixa_IFDR::SetEspera([this](int ms) {
            pausas += ms;
            agora = agora + double(ms) / 86400000.0;
        });
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            caixa.reset();
            TImpressoraDoCaixa_IFDR::SetEspera({});
        }
        IFBMTeste::TearDown();
    }
    // The library's settings file, owner-only.
    void configuracao(const QString &texto)
    {
        QFile ini(arquivoDeConfiguracao());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(Plataforma::CodecDasBibliotecas().encode(texto));
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString arquivoDeConfiguracao() const { return pasta + QStringLiteral("/DARUMA32.INI"); }
    QString leConfiguracao() const
    {
        QFile ini(arquivoDeConfiguracao());
        return ini.open(QIODevice::ReadOnly) ? Plataforma::CodecDasBibliotecas().decode(ini.readAll()) : QString();
    }
    void firmware(const char *versao)
    {
        Emulada::TProgramacao p = dispositivo()->Programacao();
        p.Firmware = QString::fromLatin1(versao);
        dispositivo()->Programa(p);
    }

    TImpressoraDoCaixa_IFDR &modelo20()
    {
        caixa = TImpressoraDoCaixa_IFDR::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFDR &>(*caixa);
    }
    TImpressoraDoCaixa_IFDRRE &modelo21()
    {
        caixa = TImpressoraDoCaixa_IFDRRE::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFDRRE &>(*caixa);
    }
};

} // namespace ifdr
