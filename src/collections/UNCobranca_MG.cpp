/*
 * Prints the slips and the checking list of a collection run. Instala hooks both reports into
 * UNCobranca's outputs. T_UNCobranca_MG draws one detail band in its constructor, in one of three
 * layouts, and fills the captions that agent and company decide; during printing OnNeedData
 * advances atual_ and preenche fills in the current slip. Envia chooses preview, PDF or printer
 * and confirms the slips if they were printed. T_UNCobranca_RL lists the same slips with totals
 * and signature lines. Both reports walk a list by index instead of a query, so their BeforePrint
 * must reset the index and counters before each pass.
 */
#include "collections/UNCobranca_MG.h"

#include "cash/CodigoDeBarras.h"
#include "core/config/DadosDaEmpresa.h"
#include "shell/fmProgresso.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "shell/dmVendas.h"

#include <QtCore/QDate>
#include <algorithm>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QPixmap>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

using UNCobranca::TInfoBoleto;

namespace UNCobranca_MG {

// Both hooks can be replaced, for instance to inspect a report without showing it. The report is a
// local object of the caller, so a replacement must be done with it before returning.
std::function<void(T_UNCobranca_MG &)> Mostra = [](T_UNCobranca_MG &l) { l.Envia(); };
std::function<void(T_UNCobranca_RL &)> MostraConferencia = [](T_UNCobranca_RL &r) { r.Preview(); };

QString CodigoAgrupado(qint64 Codigo)
{
    // 0/000-00.000.000.000: kind, bank, then the 11 digits of the own number.
    const QString s = QString::number(Codigo).rightJustified(15, u'0');
    return s.left(1) + u'/' + s.mid(1, 3) + u'-' + s.mid(4, 2) + u'.' + s.mid(6, 3) + u'.' + s.mid(9, 3) + u'.'
           + s.mid(12, 3);
}

// Until this has run, UNCobranca's outputs do not lead to these reports. Calling it again merely
// assigns the same handlers.
void Instala()
{
    UNCobranca::TSaidas &s = UNCobranca::Saidas();
    s.Boletos = [](const UNCobranca::TInfoCobranca &i, QList<TInfoBoleto> &b, int formulario) {
        T_UNCobranca_MG layout(formulario, i, b);
        Mostra(layout);
    };
    s.Conferencia = [](const QList<TInfoBoleto> &b, const QString &descricao) {
        T_UNCobranca_RL r(b, descricao);
        MostraConferencia(r);
    };
}

} // namespace UNCobranca_MG

namespace {

const QString Cedula = QStringLiteral("Ficha de compensação");

// A missing date prints as nothing.
QString Dia(TDateTime d) { return d.isNull() ? QString() : d.date().toString(u"dd/MM/yyyy"); }
// Trimmed, so that callers who need columns can pad to a width of their own.
QString Valor(Currency v) { return Funcoes::MyFormatFloat(false, 2, v).trimmed(); }

// Builds the boxes of a slip on a band: captions in small print, values below them.
struct TDesenho {
    // Layouts are written for a slip 190 wide; X0 and Escala map that onto the band horizontally.
    // Heights are not scaled. In the three-a-page layout X0 is 47 and Escala 143/190, so 0 maps to
    // 47 and 190 stays at 190, which frees the left side for the stub.
    TQRBand *Banda;
    double X0, Escala;

    double x(double v) const { return X0 + v * Escala; }
    TQRLabel *rotulo(const QString &texto, double esquerda, double topo, double largura, double tamanho = 5.5)
    {
        auto *l = Banda->Add<TQRLabel>(QStringLiteral("qrlbRotulo"));
        l->Caption = texto;
        // Half a unit is kept free on either side, so text does not touch the neighbouring box.
        l->Left = x(esquerda) + 0.5, l->Top = topo + 0.3, l->Width = largura * Escala - 1, l->Height = 2.5;
        l->Font = Relatorio::ReportFont(tamanho);
        l->ParentFont = false;
        return l;
    }
    TQRLabel *valor(const char *nome, double esquerda, double topo, double largura, double altura = 4,
                    double tamanho = 8, bool negrito = false, Qt::Alignment a = Qt::AlignLeft)
    {
        auto *l = Banda->Add<TQRLabel>(QString::fromLatin1(nome));
        l->Left = x(esquerda) + 0.5, l->Top = topo, l->Width = largura * Escala - 1, l->Height = altura;
        l->Font = Relatorio::ReportFont(tamanho, negrito);
        l->ParentFont = false;
        l->Alignment = a;
        return l;
    }
    void linha(double esquerda, double topo, double largura, bool pontilhada = false)
    {
        auto *s = Banda->Add<TQRShape>(QStringLiteral("qrshLinha"));
        s->Left = x(esquerda), s->Top = topo, s->Width = largura * Escala, s->Height = 0.5;
        s->Dotted = pontilhada;
    }
    // A row of boxes: each (caption, width) with its value label; the row's rule on top.
    QList<TQRLabel *> caixas(double topo, double altura, const QList<std::pair<QString, double>> &colunas,
                             bool ultimoADireita = true)
    {
        // Just the top rule is drawn; the bottom of a row is the rule of whatever follows. The
        // widths in colunas should add up to 190 for the row to span the slip.
        linha(0, topo, 190);
        QList<TQRLabel *> valores;
        double esquerda = 0;
        for (int i = 0; i < colunas.size(); ++i) {
            rotulo(colunas[i].first, esquerda, topo, colunas[i].second);
            const bool direita = ultimoADireita && i == colunas.size() - 1;
            // The value ends 0.3 above the bottom of the row: in a row 8 high it starts at 3.7 and
            // is 4 high. The last box is bold and right-aligned by default, since the due date,
            // own number or amount stands there.
            valores << valor("qrlbCaixa", esquerda, topo + altura - 4.3, colunas[i].second, 4, 8, direita,
                             direita ? Qt::AlignRight : Qt::AlignLeft);
            esquerda += colunas[i].second;
        }
        return valores;
    }
};

} // namespace

// Any formulario other than 2 or 3 falls back to layout 1, the full page with letter, receipt and
// slip. Layout 2 drops the letter; layout 3 also drops the receipt and adds a stub. The band is
// drawn once here and reused for each slip, so whatever differs between slips must be set in
// preenche.
T_UNCobranca_MG::T_UNCobranca_MG(int formulario, const UNCobranca::TInfoCobranca &info, const QList<TInfoBoleto> &boletos,
                                 QObject *parent)
    : T_R_(parent), Formulario(formulario == 2 || formulario == 3 ? formulario : 1), Info(info), Boletos(boletos)
{
    setObjectName(Formulario == 1 ? QStringLiteral("UNCobranca_MG_BB")
                                  : Formulario == 2 ? QStringLiteral("UNCobranca_MG_B2") : QStringLiteral("UNCobranca_MG_B3"));
    qrRelatorio->ReportTitle = QStringLiteral("Boletos");
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    qrRelatorio->TopMargin = qrRelatorio->BottomMargin = 10;
    qrRelatorio->LeftMargin = qrRelatorio->RightMargin = 10;
    // The slips come from the run's list, not from a query.
    qrRelatorio->DataSet = nullptr;
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) {
        // The increment comes first, so atual_ must stand at -1 before a pass. Once past the last
        // slip, mais becomes false and nothing is filled in.
        mais = ++atual_ < Boletos.size();
        if (mais) preenche(Boletos[atual_]);
        // A long run shows how far it went, in percent of the slips.
        if (mais && Boletos.size() > 1)
            fmProgresso::Progresso(int((atual_ + 1) * 100 / Boletos.size()), 100, u8("Imprimindo os boletos..."));
        else
            fmProgresso::Progresso();
    };
    // A4 is 297 high, which leaves 277 between margins of 10: one slip of 277, two of 138 (276) or
    // three of 92 (276).
    altura_ = Formulario == 1 ? 277 : Formulario == 2 ? 138 : 92;
    qrbnDetalhe->Height = altura_;
    // A slip of another customer starts a new page in the three-a-page layout: the band asks
    // for more than the page has left, then takes its own height again once placed.
    qrbnDetalhe->BeforePrint = [this](TQRBand *b, bool &) { b->Height = altura_; };

    TQRBand *banda = qrbnDetalhe;
    const bool tres = Formulario == 3;
    TDesenho d{banda, tres ? 47.0 : 0.0, tres ? 143.0 / 190.0 : 1.0};
    double y = 0;
    // Not each layout creates these items. They are set to null here because preenche and the
    // loops over the bank boxes test the pointers before use.
    qrlbCarta = nullptr;
    qrimLogo = nullptr;
    qrlbInformativo = nullptr;
    qrimBanco2 = nullptr;
    qrlbBanco2 = qrlbNumeroDoBanco2 = qrlbLinha2 = nullptr;

    const auto caixaDoBanco = [&](TDesenho &dd, double topo, TQRImage *&imagem, TQRLabel *&nome, TQRLabel *&numero,
                                  TQRLabel *&linha) {
        // Picture and name share the same spot. Further down the name stays empty when a logo was
        // found, so the two do not print over each other.
        imagem = dd.Banda->Add<TQRImage>(QStringLiteral("qrimBanco"));
        imagem->Left = dd.x(0), imagem->Top = topo, imagem->Width = 34 * dd.Escala, imagem->Height = 7;
        nome = dd.valor("qrlbBanco", 0, topo + 1.5, 36, 5, 9, true);
        numero = dd.valor("qrlbNumeroDoBanco", 37, topo + 1, 20, 6, 12, true, Qt::AlignHCenter);
        linha = dd.valor("qrlbLinha", 58, topo + 1.5, 132, 5, 9.5, true, Qt::AlignRight);
    };

    if (Formulario == 1) {
        // The letter: the company, the payer's address and where the slip comes from.
        TDesenho c{banda, 0, 1};
        // The company's logo, when the installation names one, beside its block.
        const QImage logo = Funcoes::LogoFileName().isEmpty() ? QImage() : QImage(Funcoes::LogoFileName());
        // With a logo the letter text starts at 32, clear of the picture's 30; without one it uses
        // the full width.
        const double recuo = logo.isNull() ? 0 : 32;
        if (!logo.isNull()) {
            qrimLogo = banda->Add<TQRImage>(QStringLiteral("qrimLogo"));
            qrimLogo->Left = c.x(0), qrimLogo->Top = 0, qrimLogo->Width = 30, qrimLogo->Height = 20;
            qrimLogo->Picture = logo;
        }
        qrlbCarta = c.valor("qrlbCarta", recuo, 0, 190 - recuo, 85, 8);
        qrlbCarta->WordWrap = true;
        // The letter and the financial notice are lined up with blanks, so they need a fixed-pitch
        // font.
        qrlbCarta->Font = Relatorio::FixedFont(8);
        qrlbInformativo = c.valor("qrlbInformativo", 0, 60, 190, 30, 7);
        qrlbInformativo->WordWrap = true;
        qrlbInformativo->Font = Relatorio::FixedFont(7);
        // Starts the receipt below the notice, which ends at 90.
        y = 92;
    }
    if (Formulario != 3) {
        // The payer's receipt.
        caixaDoBanco(d, y, qrimBanco2, qrlbBanco2, qrlbNumeroDoBanco2, qrlbLinha2);
        // Kept as a member because preenche fills boxes 1 to 3 by position; box 0, the assignor,
        // is set once at the end of the constructor. In layout 3 the list stays empty, which is
        // what the later tests look for.
        Recibo = d.caixas(y + 8, 8, {{u8("Cedente"), 80}, {u8("Agência/Código do cedente"), 40},
                                     {u8("Nosso número"), 35}, {u8("Vencimento"), 35}});
        d.rotulo(u8("Recibo do sacado"), 150, y + 16.5, 40);
        y += 20;
        d.linha(0, y, 190, true);
        y += 3;
    }
    if (tres) {
        // The stub at the left of each slip.
        TDesenho s{banda, 0, 45.0 / 190.0};
        s.linha(0, 0, 190);
        s.rotulo(u8("Vencimento"), 0, 0, 190, 5);
        s.rotulo(u8("Banco/Agência/Cedente"), 0, 8, 190, 5);
        s.rotulo(u8("Nosso número"), 0, 16, 190, 5);
        s.rotulo(u8("Valor do documento"), 0, 24, 190, 5);
        s.rotulo(u8("Autenticação no verso"), 0, 84, 190, 5);
    }

    const double inicioDaFicha = y;
    caixaDoBanco(d, y, qrimBanco, qrlbBanco, qrlbNumeroDoBanco, qrlbLinha);
    // Rows are lower in the three-a-page layout, 7 instead of 8, and the boxes at the right below
    // are 6 instead of 8. Together with the shorter payer block this brings the bar code's end to
    // 91.5, inside the band of 92.
    const double lh = tres ? 7 : 8;
    y += 8;
    // Just the last box is kept from this row and the next; the wide first boxes get labels of
    // their own further down.
    qrlbVencimento = d.caixas(y, lh, {{u8("Local de pagamento"), 140}, {u8("Vencimento"), 50}}).last();
    y += lh;
    qrlbAgenciaCedente = d.caixas(y, lh, {{u8("Cedente"), 140}, {u8("Agência/Código do cedente"), 50}}).last();
    y += lh;
    const QList<TQRLabel *> documento =
        d.caixas(y, lh, {{u8("Data do documento"), 30}, {u8("Número do documento"), 40}, {u8("Espécie documento"), 25},
                         {u8("Aceite"), 15}, {u8("Data do processamento"), 30}, {u8("Nosso número"), 50}});
    qrlbDocumento = documento[1];
    qrlbNossoNumero = documento.last();
    y += lh;
    const QList<TQRLabel *> carteira = d.caixas(y, lh, {{u8("Uso do banco"), 30}, {u8("Carteira"), 25}, {u8("Espécie"), 15},
                                                        {u8("Quantidade"), 30}, {u8("Valor"), 40},
                                                        {u8("(=) Valor do documento"), 50}});
    qrlbCarteira = carteira[1];
    qrlbValor = carteira.last();
    y += lh;
    const double caixa = tres ? 6 : 8;
    d.linha(0, y, 190);
    d.rotulo(u8("Instruções: (Texto de responsabilidade do cedente)"), 0, y, 140);
    // The text box ends half a unit above the rule under the five boxes: 2.5 of offset and 37 of
    // height within 40, or 2.5 and 27 within 30.
    qrlbInstrucoes = d.valor("qrlbInstrucoes", 0, y + 2.5, 140, caixa * 5 - 3, tres ? 6 : 7);
    qrlbInstrucoes->WordWrap = true;
    int n = 0;
    // Captions alone: no value is attached, so these boxes print empty.
    for (const char *c : {"(-) Desconto/Abatimento", "(-) Outras deduções", "(+) Mora/Multa", "(+) Outros acréscimos",
                          "(=) Valor cobrado"}) {
        d.rotulo(u8(c), 141, y + n * caixa, 49);
        ++n;
    }
    y += caixa * 5;
    d.linha(0, y, 190);
    d.rotulo(u8("Sacado"), 0, y, 140);
    qrlbSacado = d.valor("qrlbSacado", 0, y + 2.5, 190, tres ? 8 : 10, 7);
    qrlbSacado->WordWrap = true;
    y += tres ? 10 : 12;
    const QList<TQRLabel *> baixa = d.caixas(y, lh, {{u8("Sacador/Avalista"), 140}, {u8("Código de baixa"), 50}});
    qrlbCodigoDeBaixa = baixa.last();
    y += lh;
    qrbcCodigo = banda->Add<TQRCodigoDeBarras>(QStringLiteral("qrbcCodigo"));
    // The width is not multiplied by Escala as the boxes are, so the bar code keeps the same
    // module in all layouts. Scaling it down would narrow the bars.
    qrbcCodigo->Left = d.x(0), qrbcCodigo->Top = y + 0.5, qrbcCodigo->Width = 105, qrbcCodigo->Height = tres ? 8 : 13;
    // One dot at 96 per inch expressed in millimetres, about 0.265.
    qrbcCodigo->Modulo = 25.4 / 96;
    qrbcCodigo->AlturaDasBarras = (tres ? 8.0 : 13.0);
    d.rotulo(u8("Autenticação mecânica - ") + Cedula, 120, y + 0.5, 70, 6);
    if (!tres) d.linha(0, y + 15, 190, true);
    // In layout 1 the slip starts at 115 and y is 215 here, so this is 230.5.
    // qrRelatorioBeforePrint uses it as the band height on a pre-printed form.
    fimDaFicha_ = y + 15.5;   // the cutting line included
    if (Formulario == 1) {
        qrshMoldura = banda->Add<TQRShape>(QStringLiteral("qrshMoldura"));
        qrshMoldura->Frame = true;
        qrshMoldura->Left = 0, qrshMoldura->Top = inicioDaFicha - 1, qrshMoldura->Width = 190;
        // The frame starts 1 above the slip and ends on the cutting line: from 114, a height of
        // 116 reaches 230.
        qrshMoldura->Height = fimDaFicha_ - inicioDaFicha + 0.5;
    }

    // What every slip of the run shares.
    QString texto, agencia;
    // These boxes depend on the agent and not on the slip, so they are filled once here. The
    // branch text obtained along with them is not used at this point; preenche sets it for each
    // slip.
    BankUtils::ConstantesDoBoleto(Info.Agente.TipoDeCobranca, qint16(Info.Agente.Banco), Info.Agente.Agencia,
                                  Info.Agente.TipoDeConta, Info.Agente.Conta, Info.Agente.CodigoDoCedente,
                                  Info.Agente.Carteira, {Info.Agente.VariacaoPosto}, texto, agencia);
    qrlbCarteira->Caption = texto;
    carteira[0]->Caption = Info.Agente.UsoDoBanco;
    carteira[2]->Caption = Info.Agente.Moeda;
    documento[2]->Caption = Info.Agente.Especie;
    documento[3]->Caption = Info.Agente.Aceite;
    documento[4]->Caption = Dia(TDateTime::today());
    const Funcoes::TDadosDaEmpresa &empresa = Funcoes::DadosDaEmpresa();
    // The agent's own assignor name has priority, then the company's legal name, then its plain
    // name.
    const QString cedente = !Info.Agente.Cedente.isEmpty() ? Info.Agente.Cedente
                            : !empresa.RazaoSocial.isEmpty() ? empresa.RazaoSocial
                                                              : empresa.Nome;
    // The first box of the first two rows: place of payment and assignor.
    auto *local = d.valor("qrlbLocalDePagamento", 0, qrlbVencimento->Top, 140, 4, 8);
    local->Caption = Info.Agente.LocalDePagamento;
    auto *nomeDoCedente = d.valor("qrlbCedente", 0, qrlbAgenciaCedente->Top, 140, 4, 8);
    nomeDoCedente->Caption = cedente;
    if (!Recibo.isEmpty()) Recibo[0]->Caption = cedente;

    // The bank box: a receipt prints "RECIBO" and no bank number; otherwise the bank's logo or,
    // without one, its name.
    const int tipo = Info.Agente.TipoDeCobranca;
    // MultiBank slips take the logo or name of entry 99 instead of the agent's bank. The printed
    // number below is limited to bank collection, so 99 does not show up as a bank code.
    const int banco = tipo == BankUtils::CobrancaMultiBank ? 99 : Info.Agente.Banco;
    QPixmap logo;
    const bool temLogo = tipo != BankUtils::CobrancaRecibo && T_dmVendas::LogotipoDoBanco(banco, logo) && !logo.isNull();
    QString nomeDoBanco;
    if (tipo == BankUtils::CobrancaRecibo) {
        nomeDoBanco = QStringLiteral("RECIBO");
    } else if (!temLogo) {
        FuncoesInfo::TInfoBanco b;
        // Bank 0 is not looked up, which leaves the name empty.
        if (banco) FuncoesInfo::GetInfoBanco(qint16(banco), b);
        nomeDoBanco = b.Descricao;
    }
    // Bank 1 gives "001-" followed by its DV11 digit; the padding to three digits is for print,
    // and the digit is computed from the plain number.
    const QString numero = tipo == BankUtils::CobrancaBancaria
                               ? QString::number(banco).rightJustified(3, u'0') + u'-' + QString::number(Funcoes::DV11(banco))
                               : QString();
    // qrimBanco2 is null in the layout without a receipt, hence the test; the label loops below
    // test for the same reason.
    for (TQRImage *i : {qrimBanco, qrimBanco2})
        if (i && temLogo) i->Picture = logo.toImage();
    for (TQRLabel *l : {qrlbBanco, qrlbBanco2})
        if (l) l->Caption = nomeDoBanco;
    for (TQRLabel *l : {qrlbNumeroDoBanco, qrlbNumeroDoBanco2})
        if (l) {
            l->Caption = numero;
            // An empty number switches the label off, as for receipts and MultiBank.
            l->Enabled = !numero.isEmpty();
        }
}

void T_UNCobranca_MG::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_R_::qrRelatorioBeforePrint(PrintReport);
    // A report may run more than once, for example a preview followed by printing. Without this
    // reset the second pass would start past the end of the list, and Verificados would collect
    // the slips twice.
    atual_ = -1;
    clienteAnterior_.clear();
    Verificados.clear();
    if (Boletos.isEmpty()) PrintReport = false;
    if (Formulario == 1) {
        // On a fine printer (300 dpi or more) the sheet is a pre-printed form: the page starts
        // near the top edge and ends right after the compensation part, which the form frames
        // itself. The preview and coarse printers keep the margins and draw the frame.
        const bool formulario = !Info.Visualizar && Printer() && Printer()->resolution() >= 300;
        // On A4 the bottom margin becomes 297 - 4 - 230.5 = 62.5, so margins and band together
        // fill the sheet exactly and each slip takes one page. The max with 0 covers paper shorter
        // than the form.
        const double pagina = qrRelatorio->PageSize.size(QPageSize::Millimeter).height();
        qrRelatorio->TopMargin = formulario ? 4 : 10;
        qrRelatorio->BottomMargin = formulario ? std::max(0.0, pagina - 4 - fimDaFicha_) : 10;
        altura_ = formulario ? fimDaFicha_ : 277;
        qrbnDetalhe->Height = altura_;
        qrshMoldura->Enabled = !formulario;
    }
}

// Runs from OnNeedData before the band is placed, so a height set here decides whether the slip
// still fits on the page. Each caption that varies must be assigned on every call, even if empty,
// or the previous slip's text would remain.
void T_UNCobranca_MG::preenche(const TInfoBoleto &b)
{
    const bool verificado = UNCobranca::VerificaRetorno(b);
    // One entry per slip in printing order, so Verificados[i] belongs to Boletos[i] for the slips
    // filled so far.
    Verificados << verificado;
    // Three a page: another customer begins a new page (the band asks for more than is left).
    qrbnDetalhe->Height = altura_;
    // A height of 1000 fits on no page and forces a break; the band's BeforePrint puts 92 back.
    // The first slip is excepted, as it already stands on a new page.
    if (Formulario == 3 && atual_ > 0 && b.Cliente != clienteAnterior_) qrbnDetalhe->Height = 1000;
    clienteAnterior_ = b.Cliente;

    QString codigo, linha, nosso, agencia;
    QString texto;
    BankUtils::ConstantesDoBoleto(Info.Agente.TipoDeCobranca, qint16(Info.Agente.Banco), Info.Agente.Agencia,
                                  Info.Agente.TipoDeConta, Info.Agente.Conta, Info.Agente.CodigoDoCedente,
                                  Info.Agente.Carteira, {Info.Agente.VariacaoPosto}, texto, agencia);
    UNCobranca::CodigosDoBoleto(b, codigo, linha, nosso, agencia);
    // A receipt has no bank own number, so the grouped write-off code takes its place. It must
    // follow CodigosDoBoleto, which fills nosso.
    if (b.Tipo == BankUtils::CobrancaRecibo) nosso = UNCobranca_MG::CodigoAgrupado(b.CodigoCompleto);
    QStringList instrucoes;
    if (b.Tipo == BankUtils::CobrancaMultiBank)
        instrucoes << (Formulario == 3 ? u8("*** PAGUE NAS AGÊNCIAS MULTIBANK ***")
                                       : u8("Pagável em qualquer agência dos bancos participantes do MultiBank."));
    for (const QString &i : b.Instrucoes) {
        // The first empty instruction ends the list; texts after a gap are not printed.
        if (i.isEmpty()) break;
        instrucoes << i;
    }
    // A slip that fails the check still prints, but cannot be paid by its codes: question marks
    // replace the digit line, 0 replaces the bar code and the error text takes over the
    // instructions. This must stay after the normal values are built, because it overwrites them.
    if (!verificado) {
        linha = QString(64, u'?');
        instrucoes = {QStringList(34, u8("!? ERRO VERIFICADO ?!")).join(u' ')};
        codigo = QStringLiteral("0");
    }
    qrlbLinha->Caption = linha;
    if (qrlbLinha2) qrlbLinha2->Caption = linha;
    qrbcCodigo->Digitos = codigo;
    qrlbNossoNumero->Caption = nosso;
    qrlbAgenciaCedente->Caption = agencia;
    qrlbInstrucoes->Caption = instrucoes.join(u'\n');
    qrlbVencimento->Caption = Dia(b.DataDeVencimento);
    if (!Recibo.isEmpty()) {
        Recibo[1]->Caption = agencia;
        Recibo[2]->Caption = nosso;
        Recibo[3]->Caption = qrlbVencimento->Caption;
    }
    // Net of the rebate: a bill of 100 with a rebate of 10 shows 90, the amount that segment P of
    // the remittance file carries too.
    qrlbValor->Caption = Valor(b.ValorDaConta - b.Abatimento);
    qrlbCodigoDeBaixa->Caption = UNCobranca_MG::CodigoAgrupado(b.CodigoCompleto);
    QStringList numeros;
    for (const UNCobranca::TContaDoBoleto &k : b.Contas) {
        // The accounts end at the first entry without a number. Each is written as entry/account,
        // or as the account alone when it has no entry, and several are joined with semicolons.
        if (k.Conta <= 0) break;
        numeros << (k.Lancamento > 0 ? FuncoesGerais::MultID(k.Lancamento) + u'/' : QString()) + FuncoesGerais::MultID(k.Conta);
    }
    qrlbDocumento->Caption = numeros.join(u';');
    // When the payer is the customer, the customer code follows the name; a different payer is
    // named without it.
    const QString pagador = b.ClienteNome == b.Sacado ? b.ClienteNome + u8(" (") + b.Cliente + u8(")") : b.Sacado;
    // The CPF is padded to 11 digits before the pattern is applied, or a number with leading zeros
    // would not match: 1234567890 becomes 012.345.678-90. A CPF has priority over a CNPJ.
    const QString documento = b.CPF > 0    ? u8("CPF: ") + QString::number(qint64(b.CPF)).rightJustified(11, u'0').replace(
                                                 QRegularExpression(u8("(\\d{3})(\\d{3})(\\d{3})(\\d{2})")), u8("\\1.\\2.\\3-\\4"))
                              : b.CNPJ > 0 ? u8("CNPJ: ") + Funcoes::MyCNPJ(b.CNPJ)
                                           : QString();
    QStringList sacado{pagador + (documento.isEmpty() ? QString() : u8("   ") + documento)};
    // Without a street the postcode and city are left out too, so the payer is one line instead of
    // three.
    if (!b.Endereco.isEmpty())
        sacado << Funcoes::MyEndereco2(b.Endereco, b.Numero, b.Complemento) + (b.Bairro.isEmpty() ? QString() : u8(" - ") + b.Bairro)
               << Funcoes::MyCEP(b.CEP) + u' ' + b.Cidade + u'-' + b.UF;
    qrlbSacado->Caption = sacado.join(u'\n');

    // qrlbCarta exists in layout 1 alone, and qrlbInformativo is created along with it, so this
    // one test covers both.
    if (qrlbCarta) {
        const Funcoes::TDadosDaEmpresa &e = Funcoes::DadosDaEmpresa();
        QStringList carta;
        carta << (e.RazaoSocial.isEmpty() ? e.Nome : e.RazaoSocial)
                     + (e.CNPJ > 0 ? u8("   CNPJ: ") + Funcoes::MyCNPJ(double(e.CNPJ)) : QString());
        // More than one character is required, so a lone placeholder mark does not count as an
        // address.
        if (e.Endereco.size() > 1)
            carta << Funcoes::MyEndereco2(e.Endereco, e.Numero, e.Complemento) + u8(" - ") + e.Bairro + u8(" - ")
                         + Funcoes::MyCEP(e.CEP) + u' ' + e.Cidade + u'-' + e.UF;
        carta << QString() << u8("REMETENTE: ") + (e.RazaoSocial.isEmpty() ? e.Nome : e.RazaoSocial) << QString()
              << u8("DESTINATÁRIO:");
        // With an address the letter repeats the payer block with its tax number; otherwise just
        // the name appears.
        if (!b.Endereco.isEmpty()) carta << sacado;
        else carta << pagador;
        carta << QString() << u8("Unidade: ") + b.UnidadeNome << u8("Grupo: ") + b.GrupoDescricao
              << u8("Ag. cobrador: ") + Info.Agente.Descricao << u8("Emissor: ") + b.Emissor;
        qrlbCarta->Caption = carta.join(u'\n');
        QStringList informativo;
        // The query runs for each slip, so a long run with the notice switched on costs one query
        // a slip. It takes unpaid receivables due before today; what falls due today is not yet
        // overdue.
        if (Info.InformativoFinanceiro && !b.Cliente.isEmpty()) {
            // The customer's overdue receivables, leaving out cards (species 3) as the
            // collection report does.
            DataBase::TConsultaAvulsa q(
                u8("SELECT C.DataDeVencimento, C.ValorDaConta, ")
                    + FuncoesFinanceiras::ContasQueryAcrescimos(u8("L"), u8("C")) + u8(" AS Acréscimos, ")
                    + FuncoesFinanceiras::ContasQueryValor(u8("L"), u8("C"))
                    + u8(" AS Devido, H.Descrição AS Histórico, L.Memorando FROM (Lançamentos L INNER JOIN Contas C ON "
                         "L.Código = C.Lançamento) INNER JOIN Históricos H ON H.Código = L.Histórico WHERE (L.Cliente = "
                         ":C) AND (C.Natureza = +1) AND (C.DataDePagamento IS NULL) AND (C.DataDeVencimento < :Hoje) AND "
                         "NOT (C.FormaDePagamento IN (SELECT Código FROM FormasDePagamento WHERE Espécie = 3)) ORDER BY "
                         "C.DataDeVencimento"),
                QVariantList{b.Cliente.toLongLong(), QVariant::fromValue(TDateTime::today())});
            int linhas = 0;
            Currency tv, ta, td;
            QStringList rows;
            // Columns are read by position, so the order in the SELECT matters: due date, amount,
            // additions, amount owed, history, memo.
            for (q->First(); !q->Eof(); q->Next()) {
                ++linhas;
                const Currency v = q->Fields().at(1)->AsCurrency(), a = q->Fields().at(2)->AsCurrency(),
                               dv = q->Fields().at(3)->AsCurrency();
                tv += v, ta += a, td += dv;
                // Widths are 10, 12, 6, 12 and up to 30 characters, matching the dashed heading
                // and the totals line. Padding does not cut, so an amount longer than its column
                // pushes the rest to the right.
                rows << Dia(q->Fields().at(0)->AsDateTime()) + u' ' + Valor(v).rightJustified(12) + u' '
                            + Valor(a).rightJustified(6) + u' ' + Valor(dv).rightJustified(12) + u' '
                            + (q->Fields().at(4)->AsString() + u' ' + q->Fields().at(5)->AsString()).left(30);
            }
            // Without overdue accounts no heading or totals are printed.
            if (linhas) {
                informativo << u8("INFORMATIVO FINANCEIRO EM ") + Dia(TDateTime::today())
                            << u8("*>") + Funcoes::Concorda(u8("Caso este*s título*s tenha*m sido pago*s, favor desconsiderar."), u' ', linhas)
                            << u8("Vencimento Valor------- Acr--- Vlr devido-- Memorando") << rows
                            << QString(10, u' ') + u8(" ------------ ------ ------------")
                            << QString(10, u' ') + u' ' + Valor(tv).rightJustified(12) + u' ' + Valor(ta).rightJustified(6)
                                   + u' ' + Valor(td).rightJustified(12);
            }
        }
        // Assigned outside the tests, so a customer with nothing overdue clears the notice left by
        // the slip before.
        qrlbInformativo->Caption = informativo.join(u'\n');
    }
}

// Info.Impressora holds either a printer name or "PDF=" and a path: "PDF=/tmp/a.pdf" writes to
// /tmp/a.pdf. Visualizar is tested first and wins over both. Each way ends at the Printed test,
// except a PDF whose preparation fails, which returns without confirming anything.
void T_UNCobranca_MG::Envia()
{
    const QString destino = Info.Impressora;
    if (Info.Visualizar) {
        Preview();
    } else if (destino.startsWith(u8("PDF="), Qt::CaseInsensitive)) {
        const QString arquivo = destino.mid(4).trimmed();
        if (!Prepare()) return;
        // Names, addresses and tax numbers: the file is its owner's only.
        QFile f(arquivo);
        // The file is created empty and restricted before the export puts personal data in it. The
        // permissions are set once more afterwards, in case the export made the file anew.
        if (!f.open(QIODevice::WriteOnly)) Funcoes::MyExcept_Sorry(u8("não foi possível criar o arquivo '%1'.").arg(arquivo));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.close();
        if (!qrRelatorio->ExportToPdf(arquivo))
            Funcoes::MyExcept_Sorry(u8("não foi possível gravar o arquivo '%1'.").arg(arquivo));
        QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The export does not pass through Print, so success is recorded here; otherwise the slips
        // would not be confirmed.
        Printed = true;
    } else {
        // An unknown printer name is not an error: the printer already selected stays in use.
        if (Printer() && QPrinterInfo::availablePrinterNames().contains(destino)) Printer()->setPrinterName(destino);
        Print();
    }
    // Only slips that went out count as printed.
    if (Printed) UNCobranca::Boleto_ConfirmaImpressao(Boletos);
}

// =============================================================================================

T_UNCobranca_RL::T_UNCobranca_RL(const QList<TInfoBoleto> &boletos, const QString &descricao, QObject *parent)
    : T_RL(parent), Boletos(boletos), Descricao(descricao)
{
    setObjectName(QStringLiteral("UNCobranca_RL"));
    Shading = true;
    qrRelatorio->ReportTitle = u8("Envio de cobrança");
    // A landscape page of 297 by 210; the columns below reach 277 in width.
    UsaPapel(QPageSize(QSizeF(297, 210), QPageSize::Millimeter, u8("A4 paisagem"), QPageSize::ExactMatch));
    qrRelatorio->DataSet = nullptr;
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) {
        // Totals grow as slips are fetched, so at the summary band they cover exactly the slips
        // listed. They hold the full amounts and the rebates apart, not the net value.
        mais = ++atual_ < Boletos.size();
        if (mais) {
            ++contados_;
            valor_ += Boletos[atual_].ValorDaConta;
            abatimento_ += Boletos[atual_].Abatimento;
        }
    };
    // The sixth column has a title but no expression: it is the empty space to sign in.
    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment a;
    } const colunas[] = {{"Código de Baixa", 0, 40, Qt::AlignLeft}, {"Vencto", 42, 22, Qt::AlignLeft},
                         {"Valor", 66, 28, Qt::AlignRight},         {"Abat", 96, 22, Qt::AlignRight},
                         {"Cliente", 120, 90, Qt::AlignLeft},        {"Assinatura:", 212, 65, Qt::AlignLeft}};
    qrbnCabecalho->Height = 6;
    qrbnDetalhe->Height = 8;
    int n = 0;
    for (const TColuna &c : colunas) {
        auto *t = qrbnCabecalho->Add<TQRLabel>(u8("qrlbTitulo") + QString::number(n));
        t->Caption = u8(c.titulo), t->Left = c.esquerda, t->Width = c.largura, t->Alignment = c.a, t->Top = 1;
        if (n < 5) {
            auto *e = qrbnDetalhe->Add<TQRExpr>(u8("qrexColuna") + QString::number(n));
            e->Left = c.esquerda, e->Width = c.largura, e->Alignment = c.a, e->Top = 2;
            // Copied for the lambda, because n goes on changing and the expression is evaluated
            // later, while printing. It reads the slip at atual_ at that moment.
            const int coluna = n;
            e->Expression = [this, coluna]() -> QVariant {
                const TInfoBoleto &b = Boletos[atual_];
                switch (coluna) {
                case 0: return UNCobranca_MG::CodigoAgrupado(b.CodigoCompleto);
                case 1: return Dia(b.DataDeVencimento);
                case 2: return Valor(b.ValorDaConta);
                case 3: return Valor(b.Abatimento);
                // Without a customer code the payer's name identifies the slip.
                default: return b.Cliente.isEmpty() ? b.Sacado : b.Cliente + u' ' + b.ClienteNome;
                }
            };
        }
        ++n;
    }
    // The signature box: a top line on each customer's first slip of a page, a bottom line
    // after the last slip.
    auto *topo = qrbnDetalhe->Add<TQRShape>(QStringLiteral("qrshAssinaturaTopo"));
    topo->Left = 212, topo->Width = 65, topo->Top = 0;
    auto *fim = qrbnDetalhe->Add<TQRShape>(QStringLiteral("qrshAssinaturaFim"));
    fim->Left = 212, fim->Width = 65, fim->Top = 7.7;
    // Page and previous customer must survive from one band to the next and beyond this
    // constructor, so the handler shares ownership of them.
    auto pagina = std::make_shared<int>(-1);
    auto anterior = std::make_shared<QString>();
    // The handler already set on the band is captured and called first, since assigning a new one
    // would otherwise drop its work.
    qrbnDetalhe->BeforePrint = [this, topo, fim, pagina, anterior, base = qrbnDetalhe->BeforePrint](TQRBand *b, bool &p) {
        if (base) base(b, p);
        const TInfoBoleto &x = Boletos[atual_];
        // A page change clears the previous customer, so a customer continuing on the next page
        // gets a new top line there.
        if (*pagina != qrRelatorio->PageNumber()) anterior->clear(), *pagina = qrRelatorio->PageNumber();
        // A null string means that no slip came before on this page. That is why a null customer
        // code is stored as an empty string below: otherwise each slip without a customer would
        // look like the first one.
        topo->Enabled = anterior->isNull() || x.Cliente != *anterior;
        *anterior = x.Cliente.isNull() ? QString(u8("")) : x.Cliente;
        fim->Enabled = atual_ == Boletos.size() - 1;
    };
    qrbnSumario->Height = 8;
    auto *total = qrbnSumario->Add<TQRLabel>(QStringLiteral("qrlbTotal"));
    total->Caption = u8("Total:"), total->Left = 0, total->Width = 14, total->Top = 2;
    qrlbQuantidade = qrbnSumario->Add<TQRLabel>(QStringLiteral("qrlbQuantidade"));
    qrlbQuantidade->Left = 14, qrlbQuantidade->Width = 26, qrlbQuantidade->Top = 2;
    qrlbTotalValor = qrbnSumario->Add<TQRLabel>(QStringLiteral("qrlbTotalValor"));
    // Same left edge and width as the amount column, so the total stands under it; the rebate
    // total follows its own column likewise.
    qrlbTotalValor->Left = 66, qrlbTotalValor->Width = 28, qrlbTotalValor->Top = 2, qrlbTotalValor->Alignment = Qt::AlignRight;
    qrlbTotalAbatimento = qrbnSumario->Add<TQRLabel>(QStringLiteral("qrlbTotalAbatimento"));
    qrlbTotalAbatimento->Left = 96, qrlbTotalAbatimento->Width = 22, qrlbTotalAbatimento->Top = 2,
    qrlbTotalAbatimento->Alignment = Qt::AlignRight;
    // The captions are set when the summary is about to print, because the totals are not complete
    // before that.
    qrbnSumario->BeforePrint = [this](TQRBand *, bool &) {
        qrlbQuantidade->Caption = Funcoes::Concorda(u8("%c conta*s"), u' ', contados_);
        qrlbTotalValor->Caption = Valor(valor_);
        qrlbTotalAbatimento->Caption = Valor(abatimento_);
    };
}

void T_UNCobranca_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    qrlbDescricao->Caption = Descricao;
    // Index, count and sums start over on each pass; otherwise printing after a preview would
    // double the totals.
    atual_ = -1;
    contados_ = 0;
    valor_ = abatimento_ = Currency();
    if (Boletos.isEmpty()) PrintReport = false;
}
