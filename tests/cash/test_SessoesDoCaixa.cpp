// The cash sessions of a register.

#include "cash/SessoesDoCaixa.h"

#include <gtest/gtest.h>

TEST(SessoesDoCaixa, InstallsAsTheCashPrintersSessions)
{
    ImpressoraDoCaixa::SetSessoes(std::make_unique<TSessoesDoCaixaBD>());
    EXPECT_NE(dynamic_cast<TSessoesDoCaixaBD *>(&ImpressoraDoCaixa::Sessoes()), nullptr);
    ImpressoraDoCaixa::SetSessoes(nullptr);
}
