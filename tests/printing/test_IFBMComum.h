#pragma once
// The fiscal printers of models 1 and 2 against the emulated device: the library folder is a
// private temporary folder (with the library's INI file naming it as its answer folder), the
// device is programmed with a few tax slots and payment forms, boxes are scripted and the
// driver's pauses and the fiscal clock are the test's.

#include "Dinheiro.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/ImpressoraDoCaixa_IFBMRE.h"
#include "printing/Impressoras.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace ifbm {

// A line of a sale as the closing screen fills it: product 12 "CHOPE", exempt.
inline TImpProduto item(const char *preco, double qde, qint32 produto = 12, const char *descricao = "CHOPE")
{
    TImpProduto p;
    p.Produto = produto;
    p.Descricao = QString::fromUtf8(descricao);
    p.UN = QStringLiteral("UN");
    p.UNFator = 1;
    p.Tributacao = QStringLiteral("I");
    p.Preco = cur(preco);
    p.QDE = qde;
    return p;
}

inline TImpPagamento pagamento(qint16 plano, const char *valor)
{
    TImpPagamento p;
    p.PlanoDePagamento = plano;
    p.Valor = cur(valor);
    return p;
}

using Emulada = Plataforma::TImpressoraFiscalEmulada;

class IFBMTeste : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(pasta_.isValid());
        pasta = pasta_.path();
        QFile ini(pasta + QStringLiteral("/BEMAFI32.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The library's INI file is 8-bit text, like the library's arguments.
        ini.write(Plataforma::CodecDasBibliotecas().encode(QStringLiteral("[Sistema]\r\nPath=") + pasta + QStringLiteral("\r\n")));
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString p = pasta;
        Plataforma::TBibliotecaFiscal::DefineLocalizador([p](const QString &) { return p; });
        TImpressoraDoCaixa_IFBM::SetEspera([this](int ms) {
            pausas += ms;
            agora = agora + double(ms) / 86400000.0;
        });
        agora = TDateTime::now();
        ImpressoraDoCaixa_IF::SetRelogio([this] { return agora; });
        Impressoras::EsvaziaCache();
        FuncoesInfo::FinalizaFuncoesInfo();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 1u | (1u << 3));
        dados();
        programa();
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            caixa.reset();
            ImpressoraDoCaixa::SetProcura({});
            ImpressoraDoCaixa::Libera();
            Funcoes::SetApplicationTag(0);
            Funcoes::MyBlockInput(false);
            Plataforma::TImpressoraFiscalEmulada::Esquece(pasta);
            Plataforma::TBibliotecaFiscal::DefineLocalizador({});
            TImpressoraDoCaixa_IFBM::SetEspera({});
            ImpressoraDoCaixa_IF::SetRelogio({});
            FuncoesInfo::FinalizaFuncoesInfo();
            Impressoras::EsvaziaCache();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // Payment forms 1 cash, 2 cheque, 3 a card the printer does not know; plans 1 to 3 on them
    // and plan 4 without a form; product 12 and the service charge product 90.
    void dados()
    {
        for (const char *sql : {
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (1, 'DINHEIRO', 'DIN', 1)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (2, 'CHEQUE', 'CHQ', 2)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (3, 'VISA CRÉDITO', 'VIS', 3)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie) VALUES (4, 'VALE', 'VAL', 7)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (1, 'A VISTA', 1)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (2, 'CHEQUE', 2)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição, FormaDePagamento) VALUES (3, 'VISA', 3)",
                 "INSERT INTO PlanosDePagamento (Código, Descrição) VALUES (4, 'CONVÊNIO')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação) "
                 "VALUES (12, 'CHOPE', 'P', 1, 'UN', 'UN', 'I')",
             }) {
            try {
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                ADD_FAILURE() << sql << ": " << e.what();
            }
        }
    }
    // The service charge product, priced.
    void produtoDeServico(const char *preco)
    {
        conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, "
                          "PreçoDeVenda, Ativo, Disponível) VALUES (90, 'SERVIÇO', 'X', 1, 'UN', 'UN', 'I', :P, 1, 1)"),
                       {cur(preco).toDouble()});
        FuncoesInfo::FinalizaFuncoesInfo();
    }
    // Tax slots 1 ICMS 18%, 2 ICMS 12%, 3 ISS 5%; payment forms "Dinheiro", "Cheque", "Cartao".
    void programa()
    {
        Emulada::TProgramacao p = dispositivo()->Programacao();
        p.Aliquotas[0] = {1800, false};
        p.Aliquotas[1] = {1200, false};
        p.Aliquotas[2] = {500, true};
        p.FormasDePagamento[0] = QStringLiteral("Dinheiro");
        p.FormasDePagamento[1] = QStringLiteral("Cheque");
        p.FormasDePagamento[2] = QStringLiteral("Cartao");
        dispositivo()->Programa(p);
    }
    std::shared_ptr<Emulada> dispositivo() { return Emulada::Da(pasta); }

    TImpressoraDoCaixa_IFBM &modelo1()
    {
        caixa = TImpressoraDoCaixa_IFBM::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFBM &>(*caixa);
    }
    TImpressoraDoCaixa_IFBMRE &modelo2()
    {
        caixa = TImpressoraDoCaixa_IFBMRE::Cria(1, QStringLiteral("MEM:"), 1);
        return static_cast<TImpressoraDoCaixa_IFBMRE &>(*caixa);
    }

    // A whole counter sale: the items, the totals, one payment per line, the closing.
    void venda(TCustomImpressoraDoCaixa &c, const QList<TImpProduto> &itens, Currency subtotal, qint16 plano = 1,
               qint32 lancamento = 0, qint32 atendimento = 0)
    {
        c.AbreDocumento(tdVenda, odRegistrar, lancamento, atendimento, false);
        for (const TImpProduto &i : itens) c.VendeItem(i);
        c.Totaliza(0, subtotal, {}, {}, {}, {}, 0, {}, {});
        // What the device asks, surcharge or discount included.
        Currency devido;
        static_cast<TImpressoraDoCaixa_IF &>(c).SubTotalDoCupom(devido);
        if (devido.isZero()) devido = subtotal;
        TImpPagamento p = pagamento(plano, "0");
        p.Valor = devido;
        c.EfetuaPagamento(p);
        TImpDocumento d;
        d.Tipo = tdVenda;
        d.Lancamento = lancamento;
        d.Atendimento = atendimento;
        c.FechaDocumento(d);
    }

    QString bobina() { return dispositivo()->Bobina(); }

    QString pasta;
    std::unique_ptr<TCustomImpressoraDoCaixa> caixa;
    TDateTime agora;
    int pausas = 0;

private:
    QTemporaryDir pasta_;
};

} // namespace ifbm
