// Receipts and payment authorisations: what is recorded (one receipt per account, each with its
// link or not at all; one receipt for several accounts), the copies and their cut line, the
// words of a paid receipt and of an authorisation, the control number and the bars a rendered
// band carries, and the budget check of the installation that keeps one.

#include "SchemaDatabase.h"
#include "TextoDoPdf.h"
#include "cash/CodigoDeBarras.h"
#include "cash/rlRecibo_New.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGravaComum.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

double mm(double unidades) { return unidades * 25.4 / 96.0; }

// Reads Interleaved 2 of 5 from one row of pixels: bars are dark runs, the narrowest run is
// one module and anything over twice it is wide; start pattern, pairs of digits (bars the
// first, spaces the second), stop pattern. Empty when the row holds no valid symbol.
QString decodificaI25(const QImage &imagem, int linha)
{
    QList<int> faixas;   // alternating bar, space, bar... from the first bar
    bool escuro = false;
    int largura = 0;
    for (int x = 0; x < imagem.width(); ++x) {
        const bool e = qGray(imagem.pixel(x, linha)) < 128;
        if (faixas.isEmpty() && largura == 0 && !e) continue;
        if (e == escuro || (faixas.isEmpty() && largura == 0)) {
            escuro = e;
            ++largura;
            continue;
        }
        faixas << largura;
        escuro = e;
        largura = 1;
    }
    if (escuro) faixas << largura;
    if (faixas.size() < 7) return {};
    const int estreita = *std::min_element(faixas.begin(), faixas.end());
    QString larguras;
    for (int f : faixas) larguras += f > 2 * estreita ? u'W' : u'N';
    if (!larguras.startsWith(QStringLiteral("NNNN")) || !larguras.endsWith(QStringLiteral("WNN"))) return {};
    const QString corpo = larguras.mid(4, larguras.size() - 7);
    if (corpo.size() % 10 != 0) return {};
    static const char *const padroes[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                            "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    const auto digito = [](const QString &p) {
        for (int d = 0; d < 10; ++d)
            if (p == QLatin1String(padroes[d])) return QChar(u'0' + d);
        return QChar(u'?');
    };
    QString digitos;
    for (int i = 0; i < corpo.size(); i += 10) {
        QString barras, espacos;
        for (int j = 0; j < 10; j += 2) {
            barras += corpo[i + j];
            espacos += corpo[i + j + 1];
        }
        digitos += digito(barras);
        digitos += digito(espacos);
    }
    return digitos;
}

} // namespace

TEST(CodigoDeBarras, Interleaved2de5SemDigitoVerificador)
{
    // Start 4 modules, 9 a digit, stop 5: no check digit makes the symbol longer.
    EXPECT_EQ(CodigoDeBarras::Interleaved2de5(QStringLiteral("0001000000001230")).size(), 4 + 16 * 9 + 5);
    EXPECT_EQ(CodigoDeBarras::Interleaved2de5(QStringLiteral("12")).size(), 4 + 2 * 9 + 5);
    EXPECT_TRUE(CodigoDeBarras::Interleaved2de5(QString()).isEmpty());
    EXPECT_TRUE(CodigoDeBarras::Interleaved2de5(QStringLiteral("12A4")).isEmpty());
    EXPECT_EQ(T_rlRecibo_New::NumeroDeControle(123), QStringLiteral("000100000000123"));
    EXPECT_EQ(T_rlRecibo_New::NumeroDeControle(0), QString());
    EXPECT_EQ(T_rlRecibo_New::NumeroDeControle(2147483647), QStringLiteral("000102147483647"));
}

class Recibos : public SchemaDatabaseTest {
protected:
    // One previewed report, as its pages were laid out.
    struct TImpressao {
        QString titulo;
        int paginas = 0;
        QList<bool> corte;   // per page: the dotted cut line
        QString texto;       // pdftotext of the whole report
        QImage pagina1;      // the first page at 600 dpi
        int auditorias = 0;
    };

    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!TextoDoPdf::Disponivel()) GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(pasta_.isValid());
        auditoria_ = R_::AuditarRelatorios;
        R_::AuditarRelatorios = [] { return false; };
        mostra_ = rlRecibo_New::Mostra;
        rlRecibo_New::Mostra = [this](T_R_ &r) {
            TImpressao i;
            i.titulo = r.qrRelatorio->ReportTitle;
            i.auditorias = r.AuditCount;
            auto *recibo = qobject_cast<T_rlRecibo_New *>(&r);
            ASSERT_NE(recibo, nullptr);
            if (r.Prepare()) {
                i.paginas = r.qrRelatorio->PageCount();
                for (const TPage &p : r.qrRelatorio->Pages()) {
                    bool corte = false;
                    for (const TPlacedBand &b : p.Bands)
                        for (const TPlacedText &t : b.Texts) corte = corte || t.Control == recibo->qrshCorte;
                    i.corte << corte;
                }
                const QString arquivo = pasta_.filePath(QStringLiteral("recibo%1.pdf").arg(impressoes_.size()));
                EXPECT_TRUE(r.qrRelatorio->ExportToPdf(arquivo));
                i.texto = TextoDoPdf::Le(arquivo);
                const double pontosPorMm = 600 / 25.4;
                const QSizeF papel = r.qrRelatorio->PaperSize();
                i.pagina1 = QImage(int(papel.width() * pontosPorMm), int(papel.height() * pontosPorMm), QImage::Format_RGB32);
                i.pagina1.fill(Qt::white);
                QPainter pintor(&i.pagina1);
                r.qrRelatorio->PaintPage(pintor, 1, pontosPorMm);
            }
            impressoes_ << i;
        };
        conn().Execute(u8("UPDATE Unidades SET Nome = 'BAR DO PORTO', RazãoSocial = 'BAR DO PORTO LTDA', "
                          "Cidade = 'Curitiba', UF = 'PR', Endereço = 'RUA XV', Número = 10, Bairro = 'CENTRO', "
                          "CEP = 80020310, CNPJ = 12345678000195"));
        Funcoes::EsqueceDadosDaEmpresa();
        Funcoes::ResetConfig();
        // The writers keep their statements in the dialect of the engine they first wrote to.
        FuncoesGrava::FinalizaFuncoesGrava();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 1);
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome) VALUES (7, 'MARIA')"));
        conn().Execute(u8("UPDATE Conexões SET Usuário = 7 WHERE Código = :X"), {Funcoes::InfoSessao().Sessao});
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('2''01', 'ALUGUEL', '201', 1, 0)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 0)",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (20, 'IMOBILIÁRIA CENTRO')",
                 "INSERT INTO Clientes (Código, Nome) VALUES (30, 'JOSÉ DA SILVA')",
                 "INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'CAIXA', 1, 'C')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Fornecedor, Memorando, DataDeEmissão) "
                 "VALUES (10001, 1, '2''01', 20, 'MARÇO', '2026-03-01')",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) "
                 "VALUES (10002, 1, '1.01', 30, '2026-03-02')",
             })
            conn().Execute(u8(sql));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            rlRecibo_New::Mostra = mostra_;
            R_::AuditarRelatorios = auditoria_;
            Funcoes::EsqueceDadosDaEmpresa();
            Funcoes::ResetConfig();
            FuncoesGrava::FinalizaFuncoesGrava();
        }
        SchemaDatabaseTest::TearDown();
    }

    // An account of the launch; paid on Pagamento unless that is null.
    void conta(int codigo, int lancamento, int natureza, double valor, TDateTime vencimento, TDateTime pagamento)
    {
        conn().Execute(u8("INSERT INTO Contas (Código, Lançamento, Natureza, ValorDaConta, Acréscimos, Descontos, ValorPago, "
                          "ContaCorrente, DataDeVencimento, DataDePagamento, Conexão) "
                          "VALUES (:C, :L, :N, :V, 0, 0, :P, 2, :D, :G, :X)"),
                       {codigo, lancamento, natureza, valor, pagamento.isNull() ? QVariant() : QVariant(valor),
                        QVariant::fromValue(vencimento), pagamento.isNull() ? QVariant() : QVariant::fromValue(pagamento),
                        Funcoes::InfoSessao().Sessao});
    }
    int contagem(const char *tabela) { return Funcoes::VarAsInteger(DataBase::ResultQuery(u8("SELECT COUNT(*) FROM ") + u8(tabela))); }
    void vias(int n) { Funcoes::WriteSystemConfig(0, u8("NÚMERODEVIAS"), QStringLiteral("Recibo"), n); Funcoes::ResetConfig(); }
    void cliente(const char *codigo) { Funcoes::WriteSystemConfig(0, u8(rlRecibo_New::SecaoDoCodigoDoCliente), u8(rlRecibo_New::ChaveDoCodigoDoCliente), u8(codigo)); }

    QTemporaryDir pasta_;
    QList<TImpressao> impressoes_;

private:
    std::function<void(T_R_ &)> mostra_;
    std::function<bool()> auditoria_;
};

TEST_P(Recibos, UmPorContaComViasECorte)
{
    const TDateTime pago = TDateTime::encode(2026, 3, 10);
    conta(31, 10001, -1, 600, TDateTime::encode(2026, 3, 1), pago);     // expense paid to the supplier
    conta(32, 10002, 1, 80.25, TDateTime::encode(2026, 3, 20), pago);   // revenue from the customer
    conta(33, 10001, 0, 5, TDateTime::encode(2026, 3, 1), pago);        // nature 0: no receipt
    vias(2);
    rlRecibo_New::EmitirRecibosDasContas(0, {31, 32, 33});
    EXPECT_EQ(contagem("Recibos"), 2);
    EXPECT_EQ(contagem("Recibos_Contas"), 2);
    EXPECT_EQ(Funcoes::VarAsString(DataBase::ResultQuery(u8("SELECT R.Favorecido FROM Recibos R JOIN Recibos_Contas K ON "
                                                            "K.Recibo = R.Código WHERE K.Conta = 32"))),
              u8("JOSÉ DA SILVA"));
    ASSERT_EQ(impressoes_.size(), 1);
    const TImpressao &i = impressoes_[0];
    EXPECT_EQ(i.titulo, QStringLiteral("Recibo"));
    // Each receipt twice, one band a page; the cut line on each receipt's last copy only.
    ASSERT_EQ(i.paginas, 4);
    EXPECT_EQ(i.corte, (QList<bool>{false, true, false, true}));
    for (const char *esperado :
         {"BAR DO PORTO LTDA", "CNPJ: 12.345.678/0001-95", "CENTRO", "80.020-310 Curitiba-PR", "Curitiba-PR, ",
          "RECIBO: ", "=600,00=", "Seiscentos Reais.", "Despesa n°", "ALUGUEL MARÇO emitido em 01/03/2026",
          "Pelo que damos plena quitação.", "=80,25=", "Receita n°", "VENDAS emitido em 02/03/2026 vencido em 20/03/2026",
          "Oitenta Reais e Vinte e Cinco Centavos.", "JOSÉ DA SILVA", "MARIA", "Recebi de:", "A quantia de:", "Referente a:"})
        EXPECT_TRUE(i.texto.contains(u8(esperado))) << esperado << "\n" << i.texto.toStdString();
    EXPECT_FALSE(i.texto.contains(QStringLiteral("Pague a")));
    EXPECT_FALSE(i.texto.contains(QStringLiteral("a vencer")));
    // The expense paid out names the company after "Recebi de:" and the supplier on the
    // signature line; the account's writer follows its sentence.
    const QStringList paginas = i.texto.split(u'\f');
    ASSERT_GE(paginas.size(), 4);
    const QString &despesa = paginas[0].contains(QStringLiteral("=600,00=")) ? paginas[0] : paginas[2];
    EXPECT_TRUE(QRegularExpression(u8("Recebi de:\\s+BAR DO PORTO LTDA")).match(despesa).hasMatch()) << despesa.toStdString();
    EXPECT_TRUE(despesa.contains(u8("IMOBILIÁRIA CENTRO")));
    EXPECT_TRUE(despesa.contains(u8("(+MARIA)"))) << despesa.toStdString();

    // No copies: nothing prints.
    vias(0);
    impressoes_.clear();
    rlRecibo_New::EmitirRecibo(0, {1, 2});
    ASSERT_EQ(impressoes_.size(), 1);
    EXPECT_EQ(impressoes_[0].paginas, 0);
    // No receipt found: nothing prints either.
    vias(1);
    rlRecibo_New::EmitirRecibo(0, {});
    ASSERT_EQ(impressoes_.size(), 2);
    EXPECT_EQ(impressoes_[1].paginas, 0);
}

TEST_P(Recibos, AutorizacaoDePagamento)
{
    const TDateTime futuro = TDateTime::today() + 30;
    conta(31, 10001, -1, 100, futuro, TDateTime());
    conta(32, 10001, -1, 50.50, TDateTime::encode(2026, 3, 1), TDateTime());
    vias(1);
    rlRecibo_New::EmitirReciboIndividual(1, {31, 32}, -1, 1, TDateTime(), Currency::fromDouble(150.50),
                                         u8("IMOBILIÁRIA CENTRO E ADMINISTRADORA DE IMÓVEIS REUNIDOS"));
    EXPECT_EQ(contagem("Recibos_Contas"), 2);
    EXPECT_EQ(Funcoes::VarAsString(DataBase::ResultQuery(QStringLiteral("SELECT Favorecido FROM Recibos"))),
              u8("IMOBILIÁRIA CENTRO E ADMINISTRADORA DE I"));
    ASSERT_EQ(impressoes_.size(), 1);
    const TImpressao &i = impressoes_[0];
    EXPECT_EQ(i.titulo, u8("Autorização de Pagamento"));
    EXPECT_EQ(i.paginas, 1);
    EXPECT_EQ(i.corte, QList<bool>{true});
    for (const char *esperado : {"AUTORIZAÇÃO DE PAGAMENTO: ", "Pague a:", "=150,50=", "Cento e Cinquenta Reais e Cinquenta Centavos.",
                                 "a vencer em", "IMOBILIÁRIA CENTRO E ADMINISTRADORA DE I"})
        EXPECT_TRUE(i.texto.contains(u8(esperado))) << esperado << "\n" << i.texto.toStdString();
    // The account due on its emission day has no due part; nothing is quitted.
    EXPECT_FALSE(i.texto.contains(u8("quitação")));
    EXPECT_FALSE(i.texto.contains(QStringLiteral("vencido")));
    EXPECT_FALSE(i.texto.contains(QStringLiteral("Recebi de")));
}

TEST_P(Recibos, NumeroDeControleECodigoDeBarras)
{
    conn().Execute(u8("INSERT INTO Recibos (Código, Natureza, Unidade, DataDePagamento, ValorPago, Favorecido) "
                      "VALUES (123, 1, 1, '2026-03-10', 10, 'JOSÉ DA SILVA')"));
    vias(1);
    rlRecibo_New::EmitirRecibo(0, {123});
    ASSERT_EQ(impressoes_.size(), 1);
    const TImpressao &i = impressoes_[0];
    ASSERT_EQ(i.paginas, 1);
    EXPECT_TRUE(i.texto.contains(QStringLiteral("000100000000123"))) << i.texto.toStdString();
    // The bars, read back from the band as painted: the control number and a final 0.
    const double pontosPorMm = 600 / 25.4;
    const int linha = int((15 + mm(456) + mm(25)) * pontosPorMm);
    const QImage faixa = i.pagina1.copy(0, linha, int((10 + mm(470)) * pontosPorMm), 1);
    EXPECT_EQ(decodificaI25(faixa, 0), QStringLiteral("0001000000001230"));
}

TEST_P(Recibos, Orcamento)
{
    const QDate hoje = QDate::currentDate();
    const TDateTime pagoEsteMes = TDateTime::fromDate(QDate(hoje.year(), hoje.month(), 1));
    conta(40, 10001, -1, 300, pagoEsteMes, pagoEsteMes);   // already spent this month on the history
    conta(41, 10001, -1, 250, TDateTime::today(), TDateTime());
    conn().Execute(u8("INSERT INTO Históricos_Previsões (Exercício, Histórico, P%1) VALUES (:A, '2''01', 500)")
                       .arg(hoje.month(), 2, 10, QChar(u'0')),
                   {hoje.year()});
    vias(1);
    // Elsewhere the budget never blocks.
    EXPECT_NO_THROW(rlRecibo_New::ValidaOrcamento({41}));
    cliente("VESKO");
    try {
        rlRecibo_New::EmitirReciboIndividual(1, {41}, -1, 1, TDateTime(), Currency::fromDouble(250), u8("IMOBILIÁRIA CENTRO"));
        ADD_FAILURE() << "the budget should have refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u8("Desculpe, a baixa solicitada ultrapassaria os gastos previstos no orçamento do histórico "
                                  "\"ALUGUEL\" no período de \"") +
                                   Funcoes::FormatDateTime(QStringLiteral("mmm/yyyy"), TDateTime::today()) + QStringLiteral("\"."));
    }
    EXPECT_EQ(contagem("Recibos"), 0);
    EXPECT_TRUE(impressoes_.isEmpty());
    // Within the budget: recorded and printed, the report audited at once.
    conn().Execute(u8("UPDATE Históricos_Previsões SET P%1 = 550").arg(hoje.month(), 2, 10, QChar(u'0')));
    // The audit's copy goes to the work folder: a private one here.
    const QString trabalho = Funcoes::InfoSessao().PastaDeTrabalho;
    Funcoes::InfoSessao().PastaDeTrabalho = pasta_.filePath(QStringLiteral("trabalho")) + u'/';
    R_::AuditarRelatorios = [] { return true; };
    rlRecibo_New::EmitirReciboIndividual(1, {41}, -1, 1, TDateTime(), Currency::fromDouble(250), u8("IMOBILIÁRIA CENTRO"));
    R_::AuditarRelatorios = [] { return false; };
    Funcoes::InfoSessao().PastaDeTrabalho = trabalho;
    EXPECT_EQ(contagem("Recibos"), 1);
    ASSERT_EQ(impressoes_.size(), 1);
    EXPECT_EQ(impressoes_[0].auditorias, 1);
}

TEST_P(Recibos, ReciboELigacaoJuntos)
{
    const TDateTime pago = TDateTime::encode(2026, 3, 10);
    conta(31, 10001, -1, 10, pago, pago);
    conta(32, 10001, -1, 20, pago, pago);
    // The link of the second account fails.
    if (isPostgres()) {
        conn().Execute(QStringLiteral("CREATE FUNCTION falha_ligacao() RETURNS trigger AS $$ BEGIN "
                                      "IF NEW.Conta = 32 THEN RAISE EXCEPTION 'falha'; END IF; RETURN NEW; END $$ "
                                      "LANGUAGE plpgsql"));
        conn().Execute(u8("CREATE TRIGGER falha BEFORE INSERT ON Recibos_Contas FOR EACH ROW EXECUTE FUNCTION falha_ligacao()"));
    } else {
        conn().Execute(u8("CREATE TRIGGER falha BEFORE INSERT ON Recibos_Contas WHEN NEW.Conta = 32 "
                          "BEGIN SELECT RAISE(ABORT, 'falha'); END"));
    }
    vias(1);
    EXPECT_ANY_THROW(rlRecibo_New::EmitirRecibosDasContas(0, {31, 32}));
    // The first receipt stays with its link; the second left nothing behind.
    EXPECT_EQ(contagem("Recibos"), 1);
    EXPECT_EQ(contagem("Recibos_Contas"), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Recibos R WHERE NOT EXISTS "
                                                             "(SELECT 1 FROM Recibos_Contas K WHERE K.Recibo = R.Código)"))),
              0);
    EXPECT_TRUE(impressoes_.isEmpty());
    // Several accounts in one receipt: all or nothing.
    EXPECT_ANY_THROW(rlRecibo_New::EmitirReciboIndividual(0, {31, 32}, -1, 1, pago, Currency::fromDouble(30), QStringLiteral("X")));
    EXPECT_EQ(contagem("Recibos"), 1);
    EXPECT_EQ(contagem("Recibos_Contas"), 1);
}

INSTANTIATE_ENGINES(Recibos);
