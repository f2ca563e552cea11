// The cash printer's text documents: header, body and footer of every document, the receipt of
// a sale or stock document with its items, totals and payments, and the vouchers of the till
// (receipt, cash-in, cash-out, receiving, authentication strip).

#include "printing/ImpressoraDoCaixaTexto.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "shell/VVersionInfo.h"

#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>

using Funcoes::CortaTexto;
using Funcoes::PadC;
using Funcoes::PadL;
using Funcoes::PadR;

namespace ImpressoraDoCaixaTexto {

namespace {
// Empty until SetRelogio fills it, and while it is empty Agora reads the system clock.
std::function<TDateTime()> g_relogio;
} // namespace

// Passing an empty function puts the system clock back. The function given here decides the date
// and time that ImprimeCabecalho prints.
void SetRelogio(std::function<TDateTime()> Relogio) { g_relogio = std::move(Relogio); }

TDateTime Agora() { return g_relogio ? g_relogio() : TDateTime::now(); }

// The session's product name and version come first. When the name is empty or ".", the text comes
// from the program's own version information. ImprimeCorpo prints the result in the closing line
// of a document.
QString Assinatura()
{
    const Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
    // "." is what the start-up records for a program without version information.
    if (!s.NomeDoProduto.isEmpty() && s.NomeDoProduto != u".")
        return (s.NomeDoProduto + u' ' + s.VersaoDoProduto).trimmed();
    // Static, so the version information is built on the first call that needs the fallback and
    // then kept for later calls.
    static const TVVersionInfo versao;
    return (versao.ProductName + u' ' + versao.ProductVersion).trimmed();
}

} // namespace ImpressoraDoCaixaTexto

namespace {

using ImpressoraDoCaixaTexto::Agora;

// The configuration section that holds the number of copies. The key inside it is the name of the
// document type, or "Recibo" for receipts.
const QString SC_NUMERODEVIAS = QStringLiteral("NÚMERODEVIAS");
// Money as every amount of these documents shows it; prices and line totals keep up to four
// decimals when they have them.
const QString FormatoMoeda = QStringLiteral(",0.00;-,0.00");
const QString FormatoPreco = QStringLiteral(",0.00##;-,0.00##");

// Rounds to two decimals with MyRound before formatting, so the rounding is the program's own and
// not that of the format routine. preco does not round first, because it may show up to four
// decimals.
QString moeda(Currency valor) { return Funcoes::FormatFloat(FormatoMoeda, Funcoes::MyRound(2, valor).toDouble()); }
QString preco(Currency valor) { return Funcoes::FormatFloat(FormatoPreco, valor.toDouble()); }
QString simbolo() { return QLocale().currencySymbol(QLocale::CurrencySymbol); }
// Right-aligned in a column, never cut: an amount wider than its column pushes the line out
// rather than lose its leading digits.
QString alinha(const QString &texto, int largura, QChar preenchimento = u' ')
{
    // rightJustified does not truncate unless asked to, so a text longer than the column comes
    // back whole.
    return texto.rightJustified(largura, preenchimento);
}
QString digitos(int largura, qint64 valor) { return Funcoes::IntToStrZero(largura, true, double(valor)); }
QString milhares(qint64 valor) { return Funcoes::MyFormatInt(double(valor)); }
// A percentage beside a label: rounded up to one decimal.
QString percentual(double valor)
{
    // 3.33 becomes 33.3, then 34, and prints 3.4%. The 1e-9 absorbs binary noise:
    // 0.30000000000000004 times ten would otherwise be rounded up to 4 tenths instead of staying
    // at 3.
    return u' ' + Funcoes::FormatFloat(QStringLiteral("0.0"), std::ceil(valor * 10.0 - 1e-9) / 10.0) + u'%';
}

// A text written line by line, its own line breaks kept; a trailing break adds no empty line.
void escreveLinhas(TTextPrinter &p, QString texto)
{
    // With the carriage returns gone, texts that end their lines in CR LF and those that use LF
    // alone split the same way.
    texto.remove(u'\r');
    QStringList linhas = texto.split(u'\n');
    // Splitting an empty text yields one empty piece, which is dropped here, so nothing is
    // written. A text holding a single line break yields two pieces and still prints one blank
    // line.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    for (const QString &linha : std::as_const(linhas)) p.WriteLn(linha);
}

// A line with figures at its right end: on the same line when both fit with a blank between,
// else the figures right-aligned on the next line.
void comFiguras(TTextPrinter &p, const QString &esquerda, const QString &figuras, int largura)
{
    if (figuras.isEmpty()) {
        // Without figures the text goes out as it stands. Neither this function nor its other
        // branches cut the left text, so a caller that wants it on one line must cut it first, as
        // FechaCupom does.
        p.WriteLn(esquerda);
    } else if (esquerda.size() + 1 + figuras.size() <= largura) {
        // On 40 columns, a text of 20 and figures of 19 just fit: the figures are padded to 20,
        // which leaves the one blank. Figures of 20 would go to the next line.
        p.WriteLn(esquerda + PadL(figuras, largura - int(esquerda.size())));
    } else {
        p.WriteLn(esquerda);
        p.WriteLn(alinha(figuras, largura));
    }
}

// A labelled text cut into pieces of the width left beside the label, the pieces after the
// first indented by the label's length.
void comRotulo(TTextPrinter &p, const QString &rotulo, const QString &texto, int colunas)
{
    // The label "Referência.: " has 13 characters, so 40 columns leave 27 for each piece. The
    // lower limit of 1 keeps the width positive when the label is as wide as the paper. The split
    // returns at least one piece, so the label is printed even beside an empty text.
    const QStringList partes = Funcoes::MyWrapText(texto, std::max(1, colunas - int(rotulo.size()))).split(u'\n');
    for (qsizetype i = 0; i < partes.size(); ++i)
        p.WriteLn((i == 0 ? rotulo : Funcoes::Space(int(rotulo.size()))) + partes[i]);
}

// The address block of the customer or supplier and of the delivery: each line only when its
// data is present.
struct TEndereco {
    // Both callers fill this structure by position inside braces. The order of the fields is
    // therefore part of the contract: swapping two neighbouring texts would still compile, but
    // would print them under the wrong labels.
    QString Endereco;
    qint32 Numero = 0;
    QString Complemento;
    QString Bairro;
    QString Referencia;
    qint32 CEP = 0;
    QString Cidade;
    QString UF;
};

// Serves the customer or supplier as well as the delivery address. Only the reference is wrapped
// under its label; the other values are written as one line each.
void imprimeEndereco(TTextPrinter &p, const TEndereco &e, int colunas)
{
    if (!e.Endereco.isEmpty()) p.WriteLn(QStringLiteral("Endereço...: ") + e.Endereco, true);
    if (e.Numero > 0) p.WriteLn(QStringLiteral("Número.....: ") + milhares(e.Numero), true);
    if (!e.Complemento.isEmpty()) p.WriteLn(QStringLiteral("Complemento: ") + e.Complemento, true);
    if (!e.Bairro.isEmpty()) p.WriteLn(QStringLiteral("Bairro.....: ") + e.Bairro, true);
    if (!e.Referencia.isEmpty()) comRotulo(p, QStringLiteral("Referência.: "), e.Referencia, colunas);
    // The postal code, city and state are collected first and joined with blanks, so a missing
    // part leaves no stray blank behind. The line is left out when all three are missing.
    QStringList cidade;
    if (e.CEP > 0) cidade << Funcoes::MyCEP(e.CEP);
    if (!e.Cidade.isEmpty()) cidade << e.Cidade;
    if (!e.UF.isEmpty()) cidade << u'-' + e.UF;
    if (!cidade.isEmpty()) p.WriteLn(QStringLiteral("Cidade-UF..: ") + cidade.join(u' '), true);
}

// A line of the totals: the label, the sign and the currency symbol at the line width less
// 21, the amount right-aligned in 12 at the right end.
void linhaDeTotal(TTextPrinter &p, const QString &rotulo, QChar sinal, Currency valor)
{
    // The three columns add up to the full width: the label takes the width less 21, the sign and
    // symbol 9, the amount 12. On 48 columns the label is cut at 26 inside a column of 27, which
    // keeps a blank before the sign.
    const int largura = p.EffectiveColumns();
    p.WriteLn(PadR(CortaTexto(rotulo, largura - 22), largura - 21) + PadR(sinal + QStringLiteral(" ") + simbolo(), 9)
              + alinha(moeda(valor), 12));
}

// A line in bold expanded print: the label at the left, the value at the right edge.
void linhaExpandida(TTextPrinter &p, const QString &rotulo, const QString &valor)
{
    // The style is set before the width is read, because the value must be aligned to the columns
    // left in expanded print. Style and bold are both put back at the end, so the lines that
    // follow print normally.
    p.SetBold(true);
    p.SetStyle(1);
    const int largura = p.EffectiveColumns();
    // On 24 columns, "Total:" beside a value of 12 characters is padded to 12. When the two don't
    // fit, the label keeps its full length and the line runs over, so no digit is lost.
    p.WriteLn(PadR(rotulo, std::max(int(rotulo.size()), largura - int(valor.size()))) + valor);
    p.SetStyle(0);
    p.SetBold(false);
}

// The customer or supplier of a document, as printed: false when the document names none.
bool imprimeFavorecido(TTextPrinter &p, const TImpDocumento &d, int colunas)
{
    // An empty code and "0" both mean that nobody was named.
    const auto informado = [](const QString &codigo) { return !codigo.trimmed().isEmpty() && codigo.trimmed() != u"0"; };
    FuncoesInfo::TInfoFavorecido f;
    QString rotulo;
    QString numero;
    // The customer is tried first, so a document that carries both codes prints the customer and
    // ignores the supplier.
    if (informado(d.Cliente)) {
        FuncoesInfo::GetInfoCliente(d.Cliente.trimmed(), f);
        rotulo = QStringLiteral("Cliente");
        numero = FuncoesGerais::NumeroDoCliente(d.Cliente.trimmed());
    } else if (informado(d.Fornecedor)) {
        FuncoesInfo::GetInfoFornecedor(d.Fornecedor.trimmed(), f);
        rotulo = QStringLiteral("Fornecedor");
        numero = FuncoesGerais::NumeroDoFornecedor(d.Fornecedor.trimmed());
    } else {
        return false;
    }
    // Dots fill the label up to 11 characters, so "Cliente....: " and "Fornecedor.: " line up with
    // the other labels of the block.
    p.WriteLn(PadR(rotulo, 11, u'.') + QStringLiteral(": ") + numero + u' ' + f.Nome, true);
    if (!f.Telefones.isEmpty() || !f.FAX.isEmpty()) {
        QString telefones = QStringLiteral("Telefones..: ") + f.Telefones;
        if (!f.FAX.isEmpty()) telefones += QStringLiteral(" FAX: ") + f.FAX;
        p.WriteLn(telefones, true);
    }
    if (!f.Contato.isEmpty()) p.WriteLn(QStringLiteral("Contato....: ") + f.Contato, true);
    // The street decides the whole block: without it the number, postal code and city are not
    // printed either. The delivery address in imprimeEntrega has no such condition.
    if (!f.Endereco.isEmpty())
        imprimeEndereco(p, {f.Endereco, f.Numero, f.Complemento, f.Bairro, f.Referencia, f.CEP, f.Cidade, f.UF}, colunas);
    return true;
}

// The launch's requisition and the delivery address, below the customer.
void imprimeEntrega(TTextPrinter &p, qint32 lancamento, int colunas)
{
    FuncoesGrava::TInfoLancamento l;
    // A document without a launch, or whose launch is not found, prints nothing here.
    if (lancamento <= 0 || !FuncoesGrava::GetLancamento(lancamento, l, false)) return;
    if (!l.DataDeRequisicao.isNull()) {
        p.SetBold(true);
        p.WriteLn(QStringLiteral("Requisição.: ") + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), l.DataDeRequisicao));
        p.SetBold(false);
    }
    // The recipient's name decides whether the delivery block appears. The requisition date above
    // does not depend on it and may already have been printed.
    if (l.Entrega_Nome.trimmed().isEmpty()) return;
    p.SetBold(true);
    p.WriteLn(PadC(QStringLiteral(" DESTINATÁRIO "), colunas, u'-'));
    p.SetBold(false);
    p.WriteLn(QStringLiteral("Nome.......: ") + l.Entrega_Nome, true);
    if (!l.Entrega_Telefones.isEmpty()) p.WriteLn(QStringLiteral("Telefones..: ") + l.Entrega_Telefones, true);
    imprimeEndereco(p, {l.Entrega_Endereco, l.Entrega_Numero, l.Entrega_Complemento, l.Entrega_Bairro, l.Entrega_Referencia,
                        l.Entrega_CEP, l.Entrega_Cidade, l.Entrega_UF},
                    colunas);
}

// Sellers and carriers are looked up through the supplier record, which is why FechaCupom uses
// this for both.
QString nomeDoFornecedor(qint32 codigo)
{
    FuncoesInfo::TInfoFavorecido f;
    FuncoesInfo::GetInfoFornecedor(codigo, f);
    return f.Nome;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Header, body and footer

void TCustomImpressoraDoCaixa::ImprimeCabecalho(const QString &Titulo, const QString &SubTitulo, quint8 /*Tipo*/,
                                                quint16 Opcoes)
{
    // A number is drawn for every header from a sequence named after the cash account: account 5
    // uses "#IDC005". This comes before the early return below because ImprimeCorpo prints the
    // same Identificador in its closing line, even when the header itself leaves it out.
    Identificador = DataBase::Seq_ID(QStringLiteral("#IDC") + digitos(3, FContaCorrente), QString(), 1, 10'000'000);
    TTextPrinter &p = *Impressora;
    const int colunas = p.Columns();
    // Read once, so whichever of the two identification lines is printed shows the moment at which
    // the header began.
    const TDateTime agora = Agora();

    if (Funcoes::ImprimirDadosDaEmpresa()) {
        const Funcoes::TDadosDaEmpresa &e = Funcoes::DadosDaEmpresa();
        if (!e.Nome.isEmpty()) {
            p.SetPitch(1);
            p.SetStyle(1);
            p.WriteLn(CortaTexto(e.Nome, p.EffectiveColumns()));
            p.SetStyle(0);
            p.SetPitch(0);
        }
        // Option 2 keeps the company's name and drops its address, telephones and e-mail.
        if (!(Opcoes & 2)) {
            const int largura = p.EffectiveColumns();
            if (!e.Endereco.isEmpty()) {
                const QString endereco = Funcoes::MyEndereco2(e.Endereco, e.Numero, e.Complemento);
                // The separator " - " takes three characters, hence the width less 3: on 40
                // columns, address and district share a line up to 37 characters together. Beyond
                // that, the district gets its own line.
                if (e.Bairro.isEmpty()) {
                    p.WriteLn(endereco);
                } else if (endereco.size() + e.Bairro.size() <= largura - 3) {
                    p.WriteLn(endereco + QStringLiteral(" - ") + e.Bairro);
                } else {
                    p.WriteLn(endereco);
                    p.WriteLn(e.Bairro);
                }
            }
            // The state alone does not bring up this line; a postal code or a city is needed.
            if (e.CEP > 0 || !e.Cidade.isEmpty()) {
                QString cidade = e.CEP > 0 ? Funcoes::MyCEP(e.CEP) + u' ' : QString();
                cidade += e.Cidade;
                if (!e.UF.isEmpty()) cidade += u'-' + e.UF;
                p.WriteLn(cidade);
            }
            // Records that the last line written is the telephone line. Without it the e-mail
            // could land beside the city or the district.
            bool linhaDeTelefone = false;
            if (!e.Telefones.isEmpty()) {
                QString telefones = QStringLiteral("Telefone.: ") + e.Telefones;
                if (!e.Fax.isEmpty()) telefones += QStringLiteral(" FAX: ") + e.Fax;
                p.WriteLn(telefones);
                linhaDeTelefone = true;
            }
            if (!e.EMail.isEmpty()) {
                const QString email = QStringLiteral("E-mail...: ") + e.EMail.toLower();
                // Wide paper takes it beside the telephones, at column 50.
                if (colunas >= 70 && linhaDeTelefone && p.Col() <= 50) {
                    // Relies on the cursor still resting on the telephone line after WriteLn, so
                    // moving to column 50 of the same row continues that line. A telephone line
                    // that already passes column 50 sends the e-mail to a line of its own.
                    p.GotoXY(p.Row(), 50);
                    p.Write(email);
                } else {
                    p.WriteLn(email);
                }
            }
        }
    }
    // Option 4 ends the header after the company's data: no identification line, no title, no
    // subtitle and no rule. ImprimeCorpo reads the same bit and then leaves out the line with the
    // number and the signature.
    if (Opcoes & 4) return;

    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    // From 50 columns on, the identification carries labels and is cut to the paper. Narrower
    // paper gets a compact line of bare numbers in pitch 1, and the pitch is put back afterwards.
    if (colunas >= 50) {
        const QString linha = QStringLiteral("ID: ") + digitos(7, Identificador) + QStringLiteral(" UN: ")
                              + digitos(3, Funcoes::UnidadeLocal()) + QStringLiteral(" CA: ") + digitos(3, FContaCorrente)
                              + u' ' + Funcoes::FormatDateTime(QStringLiteral("dd/mmm/yyyy\" às \"hh:nn"), agora) + u' '
                              + sessao.NomeDoUsuario;
        p.WriteLn(CortaTexto(linha, colunas));
        p.Line();
    } else {
        p.SetPitch(1);
        const int largura = p.EffectiveColumns();
        // Two different sessions stand side by side here: Sessao is the printer object's own,
        // sessao.Sessao the one of the user's session. When the first is not above zero, "CN:"
        // takes its place.
        QString linha = Sessao > 0 ? QStringLiteral("   ") + digitos(7, Sessao) + u' ' : QStringLiteral("CN:");
        linha += digitos(7, sessao.Sessao) + u' ';
        linha += QStringLiteral("   ") + digitos(2, Funcoes::UnidadeLocal()) + u' ';
        linha += QStringLiteral("   ") + digitos(2, Computador) + u' ';
        linha += sessao.NomeDoUsuario + u' ';
        const QString data = Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), agora);
        // The date has 16 characters, so on 64 effective columns the left part is filled with
        // asterisks up to 47, followed by a blank and the date at the right edge.
        p.WriteLn(PadR(linha, largura - int(data.size()) - 1, u'*') + u' ' + data);
        p.SetPitch(0);
    }

    p.SetPitch(1);
    p.SetStyle(1);
    p.WriteLn(PadC(Titulo.toUpper(), p.EffectiveColumns()));
    p.SetStyle(0);
    p.SetPitch(0);
    if (!SubTitulo.isEmpty()) p.WriteLn(PadC(SubTitulo.toUpper(), p.EffectiveColumns()));
    p.Line();
}

// Closes the content of a document but does not end it: the caller must still call
// FinalizaDocumento, or Abort to drop it. It is meant to follow ImprimeCabecalho, whose
// Identificador it prints.
void TCustomImpressoraDoCaixa::ImprimeCorpo(const QString &Texto, quint8 Tipo, quint16 Opcoes, bool Quebrar)
{
    TTextPrinter &p = *Impressora;
    const int colunas = p.Columns();
    p.Line();
    // Option 64 leaves out the text alone; the notices and closing lines below are still printed.
    // With Quebrar false the lines go out at the length the caller gave them.
    if (!(Opcoes & 64) && !Texto.isEmpty()) escreveLinhas(p, Quebrar ? Funcoes::MyWrapText(Texto, colunas) : Texto);

    // The width is measured before the pitch and style change, so this notice depends on the width
    // of the paper in its current print. It appears on sales only.
    if (Tipo == tdVenda && p.EffectiveColumns() <= 60) {
        p.SetPitch(1);
        p.SetStyle(1);
        p.WriteLn(PadC(QStringLiteral(" DOCUMENTO NÃO FISCAL "), p.EffectiveColumns()));
        p.SetStyle(0);
        p.SetPitch(0);
    }

    if (Funcoes::ImprimirDadosDaEmpresa() && !(Opcoes & 4) && Funcoes::DadosDaEmpresa().Nome.size() > 1) {
        if (colunas < 48) p.SetPitch(1);
        const int largura = p.EffectiveColumns();
        const QString id = QStringLiteral("ID:") + digitos(7, Identificador) + u' ';
        const QString assinatura = u' ' + ImpressoraDoCaixaTexto::Assinatura();
        // On 42 columns, the number part takes 11 and a signature of 16 leaves 15: 7 marks go
        // before it and 8 after, so an odd remainder falls on the right. When nothing is left, the
        // line is written without marks.
        const int livre = std::max(0, largura - int(id.size()) - int(assinatura.size()));
        p.WriteLn(id + QString(livre / 2, u'>') + assinatura + QString(livre - livre / 2, u'<'));
        if (colunas <= 48) p.SetPitch(0);
    } else {
        p.WriteLn(PadC(QStringLiteral("    NÃO FISCAL    "), p.EffectiveColumns()));
    }
    p.DoubleLine();
}

// The whole path of a free text document in one call: a header without the company's address, the
// body, and one copy.
void TCustomImpressoraDoCaixa::ImprimeDocumento(const QString &Titulo, const QString &Texto, int /*Reservado1*/,
                                                bool Quebrar, int /*Reservado2*/)
{
    ImprimeCabecalho(Titulo, QString(), 0, 2);
    ImprimeCorpo(Texto, 0, 0, Quebrar);
    FinalizaDocumento(1);
}

void TCustomImpressoraDoCaixa::FinalizaDocumento(qint32 Vias)
{
    // Nothing written, nothing to end: the page eject alone would print an empty document.
    if (!Impressora->DocOpen()) return;
    // The limits protect the narrowing to 16 bits: 40000 copies would otherwise turn into a
    // negative count.
    Impressora->EndDoc(qint16(std::clamp(Vias, 0, 32767)), true, true);
}

// ---------------------------------------------------------------------------------------------
// The text receipt of a document

void TCustomImpressoraDoCaixa::FechaCupom(const TImpDocumento &Documento)
{
    const TImpDocumento &d = Documento;
    // Leaves before the drawer is opened and before ImprimeCabecalho draws a number, so a document
    // that is not to be printed has no effect here.
    if (d.NaoImprimir) return;
    TTextPrinter &p = *Impressora;
    const int colunas = p.Columns();

    QString titulo = d.Titulo;
    // "PRÉ-" marks a document that has not been issued yet, but it is added only to the title
    // derived from the type. A title given by the caller is kept as it is.
    if (titulo.isEmpty()) {
        titulo = ImpressoraDoCaixa::NomeDoTipo(d.Tipo);
        if (d.DataDeEmissao.isNull()) titulo = QStringLiteral("PRÉ-") + titulo;
    }
    // An Atendimento of 7 on launch 12 adds ": 007 (12)"; without the Atendimento, launch 12 adds
    // ": 12". The invoice number goes to the subtitle below only when there is no Atendimento.
    if (d.Atendimento != 0)
        titulo += QStringLiteral(": ") + digitos(3, d.Atendimento) + QStringLiteral(" (") + milhares(d.Lancamento) + u')';
    else if (d.Lancamento != 0)
        titulo += QStringLiteral(": ") + milhares(d.Lancamento);
    QString subtitulo = d.SubTitulo;
    if (d.Atendimento == 0 && d.NF != 0)
        Funcoes::AddStr(subtitulo, QStringLiteral("NF: ") + milhares(d.NF) + d.NFSerie, QStringLiteral(" "));

    // Documents marked odSemEfeito leave the drawer shut. For the others it opens now, before
    // anything is printed and before the number of copies is known.
    if (!(OpcoesDoDocumento & odSemEfeito)) AbreGaveta(false);

    // A copy, so the options added for sales don't alter the caller's document. The header, the
    // body and the sections below must all read this copy and not d.Opcoes.
    quint16 opcoes = d.Opcoes;
    if (d.Tipo == tdVenda) {
        if (EhFiscal()) {
            opcoes |= 1 | 2;
        } else {
            // The levels add up: level 1 drops the company's address (2) and the dates and people
            // (8), and level 2 also drops the identification and title (4). Level 2 passes both
            // tests, so it carries the bits of level 1 too.
            const qint16 simples = Funcoes::ComprovanteSimples();
            if (simples >= 1) opcoes |= 2 | 8;
            if (simples >= 2) opcoes |= 1 | 4;
        }
    }
    ImprimeCabecalho(titulo, subtitulo, d.Tipo, opcoes);

    // Where the document belongs.
    FuncoesInfo::TInfoUnidade unidade;
    FuncoesInfo::TInfoSetor setor;
    if (d.Tipo == tdTransferencia) {
        // Prints one end of a transfer. The three-letter mark goes on the first line written: if
        // the unit was printed, the sector line starts with three blanks in its place, otherwise
        // the sector line carries the mark itself.
        const auto ponta = [&](const QString &sigla, qint16 u, qint16 s) {
            bool comUnidade = false;
            if (u > 0) {
                FuncoesInfo::GetInfoUnidade(u, unidade);
                if (!unidade.Nome.isEmpty()) {
                    p.WriteLn(CortaTexto(sigla + QStringLiteral(" Unidade: ") + unidade.Nome, colunas));
                    comUnidade = true;
                }
            }
            if (s > 0) {
                FuncoesInfo::GetInfoSetor(s, setor);
                p.WriteLn(CortaTexto((comUnidade ? QStringLiteral("   ") : sigla) + QStringLiteral(" Setor..: ") + setor.Descricao,
                                     colunas));
            }
        };
        ponta(QStringLiteral("ORG"), d.Unidade, d.Setor);
        ponta(QStringLiteral("DST"), d.UnidadeDestino, d.SetorDestino);
    } else {
        if (d.Unidade > 0) {
            FuncoesInfo::GetInfoUnidade(d.Unidade, unidade);
            if (!unidade.Nome.isEmpty()) p.WriteLn(CortaTexto(QStringLiteral("Unidade....: ") + unidade.Nome, colunas));
        }
        if (d.Setor > 0) {
            FuncoesInfo::GetInfoSetor(d.Setor, setor);
            if (!setor.Descricao.isEmpty())
                p.WriteLn(CortaTexto(QStringLiteral("Setor......: ") + setor.Descricao, colunas));
        }
    }

    // The delivery address depends on the document naming a customer or supplier; without one, the
    // launch is not even read.
    if (imprimeFavorecido(p, d, colunas)) imprimeEntrega(p, d.Lancamento, colunas);

    if (!d.Memorando.trimmed().isEmpty()) comRotulo(p, QStringLiteral("Memorando..: "), d.Memorando, colunas);

    if (!(opcoes & 8)) {
        const QString formato = QStringLiteral("dd/mm/yyyy hh:nn");
        // The requisition date is left out when it equals the issue date, so the same moment isn't
        // shown twice.
        if (!d.DataDeRequisicao.isNull() && (d.DataDeEmissao.isNull() || d.DataDeRequisicao != d.DataDeEmissao))
            p.WriteLn(QStringLiteral("Requisição.: ") + Funcoes::FormatDateTime(formato, d.DataDeRequisicao));
        if (!d.DataDeEmissao.isNull())
            p.WriteLn(QStringLiteral("Emissão....: ") + Funcoes::FormatDateTime(formato, d.DataDeEmissao));
        if (d.Tipo == tdCompra || d.Tipo == tdVenda) {
            if (d.Vendedor > 0)
                p.WriteLn(CortaTexto(PadR(Funcoes::Nomenclatura2(QStringLiteral("Vendedor")), 11, u'.') + QStringLiteral(": ")
                                         + nomeDoFornecedor(d.Vendedor),
                                     colunas));
            if (d.Transportador > 0)
                p.WriteLn(CortaTexto(QStringLiteral("Transporta.: ") + nomeDoFornecedor(d.Transportador), colunas));
        }
    }

    if (!d.Cabecalho.isEmpty()) {
        p.Line();
        escreveLinhas(p, d.Cabecalho);
    }

    // The items.
    const bool comEstoque = (d.Tipo == tdCompra || d.Tipo == tdEntrada || d.Tipo == tdSaida) && d.DataDeEmissao.isNull()
                            && Funcoes::ControlaEstoque();
    // Manufacturing documents carry no prices in their items, and the totals section below skips
    // them as well.
    const bool comPreco = d.Tipo != tdFabricacao;
    const bool arredondar = Funcoes::Arredondar2();
    // Option 16 hides the items, except on a document marked odSemEfeito, where they are printed
    // regardless.
    if ((OpcoesDoDocumento & odSemEfeito) || !(opcoes & 16)) {
        p.Line();
        QString colunasDoItem = comEstoque ? QStringLiteral("Estoque  ") : QString();
        colunasDoItem += QStringLiteral("QDE    ");
        if (comPreco) colunasDoItem += QStringLiteral(" Preço    Prço Total");
        comFiguras(p, QStringLiteral("Produto"), colunasDoItem, colunas);
        p.Line();
        const bool usaReferencia = Funcoes::UsaReferencia();
        for (const TImpProduto &item : std::as_const(Itens)) {
            // Skipping an item here does not change the total, which starts from SubTotal and is
            // not added up from the printed lines.
            if (item.Cancelado) continue;
            // An entry of this kind draws a rule between the items and uses none of its other
            // fields.
            if (item.SoRegua) {
                p.Line();
                continue;
            }
            QString identificacao;
            if (usaReferencia && !item.Referencia.isEmpty())
                identificacao = QStringLiteral("R:") + PadR(item.Referencia, 10) + u' ';
            else if (item.Produto > 0)
                identificacao = Funcoes::FormatFloat(Constantes::FormatoDoProduto, item.Produto) + u' ';
            identificacao += item.Descricao;
            if (!item.Complemento.isEmpty()) identificacao += QStringLiteral(" (") + item.Complemento + u')';
            // Cut to one line of the paper before the figures are placed. A description that fills
            // the line makes comFiguras put the figures on the next one.
            identificacao = CortaTexto(identificacao, colunas);

            QString figuras;
            // An item without quantity and without total prints its description alone. One with a
            // total but no quantity shows just the total.
            if (item.QDE > 0 || item.PrecoTotal > Currency()) {
                const Currency total = Funcoes::Rounded(arredondar, 2, item.PrecoTotal);
                if (item.QDE > 0) {
                    // A blank unit counts as "UN". It still selects the number format of the
                    // quantity, but is printed as two blanks, while other units are shown by name.
                    const QString un = item.UN.trimmed().isEmpty() ? QStringLiteral("UN") : item.UN.trimmed();
                    if (comEstoque) figuras += alinha(Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), item.Estoque), 8) + u' ';
                    figuras += alinha(Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), item.QDE), 2);
                    figuras += un.toUpper() == u"UN" ? QStringLiteral("  ") : u' ' + un;
                    if (comPreco) {
                        Currency unitario = item.Preco;
                        // A purchase in packs: the pack's factor, and the price of one unit.
                        if (d.Tipo == tdCompra && item.UNFator > 0 && item.UNFator != 1.0f) {
                            figuras += QStringLiteral(" x") + Funcoes::FormatFloat(QStringLiteral("0.###"), item.UNFator);
                            // A pack at 24.00 with factor 12 prints " x12" and a unit price of
                            // 2.00. The line total stays that of the packs bought.
                            unitario = item.Preco / double(item.UNFator);
                        }
                        figuras += alinha(preco(unitario), 8) + u' ' + alinha(preco(total), 10);
                    }
                } else {
                    figuras = alinha(preco(total), 10);
                }
            }
            if (item.Informativo) {
                p.SetBold(true);
                p.SetItalic(true);
            }
            comFiguras(p, identificacao, figuras, colunas);
            if (item.Informativo) {
                p.SetItalic(false);
                p.SetBold(false);
            }
        }
    }

    // Totals: the charges in their order, each only when there is one.
    Currency total = SubTotal;
    struct TEncargo {
        QString Rotulo;
        QChar Sinal;
        Currency Valor;
    };
    // The charges are gathered before printing because the Sub-Total line comes first and is
    // needed only when there is at least one of them.
    QList<TEncargo> encargos;
    const auto encargo = [&](const QString &rotulo, QChar sinal, Currency valor) {
        // Zero and negative amounts are ignored: they get no line and do not touch the total.
        if (valor <= Currency()) return;
        encargos.append({rotulo, sinal, valor});
        // The total moves along with the list, so it is complete after the last call. A SubTotal
        // of 100.00 with a discount of 10.00 and a service charge of 9.00 ends at 99.00.
        total += sinal == u'-' ? -valor : valor;
    };
    // The percentage only decorates the label; the amount comes ready from Desconto and is not
    // calculated from it.
    encargo(QStringLiteral("Desconto") + (d.PercentualDeDesconto > 0 ? percentual(d.PercentualDeDesconto) : QString())
                + u':',
            u'-', Desconto);
    encargo((d.RotuloDoAcrescimo.isEmpty() ? QStringLiteral("Acréscimo de") : d.RotuloDoAcrescimo)
                + (d.PercentualDeServico > 0 ? percentual(d.PercentualDeServico) : QString()) + u':',
            u'+', Acrescimo);
    // Tested here as well as inside encargo, so the product record is read only when there is a
    // fee to print. The product's description, if it has one, replaces the standard label.
    if (TaxaDeEntrega > Currency()) {
        QString rotulo = QStringLiteral("Taxa de entrega");
        if (ProdutoDeEntrega > 0) {
            FuncoesInfo::TInfoProduto produto;
            FuncoesInfo::GetInfoProduto(ProdutoDeEntrega, produto);
            if (!produto.Descricao.isEmpty()) rotulo = produto.Descricao;
        }
        encargo(rotulo + u':', u'+', TaxaDeEntrega);
    }
    encargo(Funcoes::Nomenclatura2(QStringLiteral("Taxa de Serviço"))
                + (d.PercentualDeServico > 0 ? percentual(d.PercentualDeServico) : QString()) + u':',
            u'+', TaxaDeServico);
    encargo(Funcoes::Nomenclatura2(QStringLiteral("Consumação")) + u':', u'+', Consumacao);
    // An advance already paid lowers the amount due, hence the minus sign.
    encargo(QStringLiteral("Adiantamento:"), u'-', Adiantamento);

    // This condition governs printing only. The total was worked out above in any case, because
    // the change calculation below needs it.
    if (!(opcoes & 32) && d.Tipo != tdFabricacao && !SubTotal.isZero()) {
        p.Line();
        if (OpcoesDoDocumento & odParcial) {
            p.SetStyle(1);
            p.WriteLn(PadC(QStringLiteral("> NÃO PAGUE ESTA VIA <"), p.EffectiveColumns(), u'*'));
            p.SetStyle(0);
        }
        if (!encargos.isEmpty()) {
            linhaDeTotal(p, QStringLiteral("Sub-Total:"), u'=', SubTotal);
            for (const TEncargo &e : std::as_const(encargos)) linhaDeTotal(p, e.Rotulo, e.Sinal, e.Valor);
        }
        linhaExpandida(p, QStringLiteral("Total:"), simbolo() + alinha(moeda(total), 10));
    }

    // Payments and change.
    if (!(opcoes & 32)) {
        Currency pago;
        Currency comTroco;
        for (const TImpPagamento &pagamento : std::as_const(Pagamentos)) {
            qint16 forma = pagamento.FormaDePagamento;
            QString descricao;
            // A payment plan decides the form of payment, overriding the one in the payment. The
            // plan's description remains only if the form has none of its own.
            if (pagamento.PlanoDePagamento > 0) {
                FuncoesInfo::TInfoPlanoDePagamento plano;
                FuncoesInfo::GetInfoPlanoDePagamento(pagamento.PlanoDePagamento, plano);
                forma = plano.FormaDePagamento;
                descricao = plano.Descricao;
            }
            FuncoesInfo::TInfoFormaDePagamento info;
            if (forma > 0) {
                FuncoesInfo::GetInfoFormaDePagamento(forma, info);
                if (!info.Descricao.isEmpty()) descricao = info.Descricao;
            }
            p.WriteLn(PadR(CortaTexto(descricao + u':', colunas - 13), colunas - 12) + alinha(moeda(pagamento.Valor), 12));
            pago += pagamento.Valor;
            // Only forms that allow change count towards it.
            if (info.Troco) comTroco += pagamento.Valor;
        }
        if (!pago.isZero()) {
            // Change is limited to what was paid in forms that allow it. For a total of 80, cash
            // of 100 gives 20 back, and a form without change for 100 gives nothing. Cash of 50
            // gives -30, printed as 30 missing. With 70 in a form without change and 20 in cash,
            // 10 goes back. When nothing was paid, neither line appears.
            const Currency troco = std::min(comTroco, pago - total);
            // Amounts less than a cent apart are equal: no change, nothing missing.
            if (!Funcoes::DiferencaIrrisoria(troco))
                linhaExpandida(p, troco > Currency() ? QStringLiteral("Troco:") : QStringLiteral("Falta pagar:"),
                               alinha(moeda(troco > Currency() ? troco : -troco), 10));
        }
    }

    ImprimeCorpo(d.Corpo, d.Tipo, opcoes, true);

    int vias = 0;
    if (d.Tipo < TiposDeDocumento) {
        // The table keeps the configured copies per type, and zero means not read yet. A
        // configured zero therefore stays zero and is read again for the next document of that
        // type.
        if (ViasPorTipo[d.Tipo] == 0) {
            const int lido = Funcoes::ReadSystemConfig(0, SC_NUMERODEVIAS, ImpressoraDoCaixa::NomeDoTipo(d.Tipo),
                                                       d.Tipo == tdTransferencia ? 2 : 1);
            // A negative setting counts as one copy, and 255 is the most the one-byte entry can
            // hold.
            ViasPorTipo[d.Tipo] = quint8(lido < 0 ? 1 : std::min(lido, 255));
        }
        vias = ViasPorTipo[d.Tipo];
    } else {
        // Types beyond the table must not index it, so their setting is read each time.
        vias = Funcoes::ReadSystemConfig(0, SC_NUMERODEVIAS, ImpressoraDoCaixa::NomeDoTipo(d.Tipo), 1);
        if (vias < 0) vias = 1;
    }
    vias += d.ViasAdicionais;
    if (vias <= 0) {
        // No copies wanted: what was written is dropped instead of ended. The number drawn by the
        // header is already used, and the drawer may already be open.
        p.Abort();
        return;
    }
    FinalizaDocumento(vias);
}

// ---------------------------------------------------------------------------------------------
// Vouchers

void TCustomImpressoraDoCaixa::EmiteRecibo(qint16 Natureza, quint8 /*TipoDeRecibo*/, const TAInfoRecebimento &Valores,
                                           const QString &Nome, const QString &Texto, qint16 ViasAdicionais)
{
    // The values are added into a single receipt. Nothing is printed for a sum of zero or less, or
    // for a nature other than -1 and 1.
    Currency total;
    for (const TInfoRecebimento &v : Valores) total += v.Valor;
    if (total <= Currency() || (Natureza != -1 && Natureza != 1)) return;

    QString responsavel =
        Funcoes::ReadSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("ResponsávelPeloContas"), QString()).trimmed();
    if (responsavel.isEmpty()) responsavel = Funcoes::InfoSessao().NomeDoUsuario;
    // With nature -1 the house pays and Nome signs; with nature 1 Nome pays and the house's
    // responsible person signs. If none is configured, the session's user stands for the house.
    const QString pagador = Natureza == -1 ? responsavel : Nome;
    const QString recebedor = Natureza == -1 ? Nome : responsavel;

    ImprimeCabecalho(QStringLiteral("RECIBO"), QString(), 0, 0);
    TTextPrinter &p = *Impressora;
    const int colunas = p.Columns();
    QString corpo;
    // Without a name there is nobody to mention or to sign, so just the amount is printed, and
    // Texto is left out too.
    if (!Nome.isEmpty()) {
        const QString texto = QStringLiteral("Recebi de ") + pagador + QStringLiteral(" a quantia de ") + simbolo() + u' '
                              + moeda(total) + QStringLiteral(" (") + Funcoes::ExtensoDeGrana(total) + QStringLiteral(").");
        // Cut at the exact width and not between words: 100 characters on 40 columns give lines of
        // 40, 40 and 20.
        for (qsizetype i = 0; i < texto.size(); i += colunas) p.WriteLn(texto.mid(i, colunas));
        corpo = Texto;
        Funcoes::AddStrLF(corpo, QStringLiteral(" "));
        // The signature line is 40 characters wide at the right edge, and the name is centred
        // within those same 40 so that it sits under the line.
        corpo += u'\n' + PadL(QString(40, u'_'), colunas) + u'\n' + PadL(PadC(recebedor, 40), colunas);
    } else {
        p.WriteLn(PadR(QStringLiteral("Valor:"), colunas - 15) + simbolo() + alinha(moeda(total), 12));
    }
    ImprimeCorpo(corpo, 0, 0, true);

    // Negative means not read yet, so here a configured zero is remembered, unlike in the table
    // FechaCupom uses.
    if (ViasDeRecibo < 0) ViasDeRecibo = Funcoes::ReadSystemConfig(0, SC_NUMERODEVIAS, QStringLiteral("Recibo"), 2);
    // ViasAdicionais is signed and may cancel the configured copies: 2 with -2 gives zero, and the
    // receipt is dropped.
    const int vias = ViasDeRecibo + ViasAdicionais;
    if (vias <= 0) {
        p.Abort();
        return;
    }
    FinalizaDocumento(vias);
}

namespace {

// One cash-in or cash-out voucher per value line, all ended together as one copy.
void vouchers(TCustomImpressoraDoCaixa &caixa, const QString &titulo, const TAInfoRecebimento &valores)
{
    // An empty list must leave here, before any header is written or number drawn.
    if (valores.isEmpty()) return;
    for (const TInfoRecebimento &v : valores) {
        caixa.ImprimeCabecalho(titulo, QString(), 0, 0);
        TTextPrinter &p = *caixa.Impressora;
        p.WriteLn(QStringLiteral("Valor:"));
        // Stays on the row of "Valor:" and places the symbol at column 30 and the amount from
        // column 36, which takes 12 more. The fixed columns therefore need paper of 48.
        p.GotoXY(p.Row(), 30);
        p.Write(QStringLiteral("= ") + simbolo());
        p.GotoXY(p.Row(), 36);
        p.Write(alinha(moeda(v.Valor), 12));
        caixa.ImprimeCorpo(QString(), 0, 0, false);
    }
    caixa.FinalizaDocumento(1);
}

} // namespace

void TCustomImpressoraDoCaixa::Suprimento(const TAInfoRecebimento &Valores)
{
    vouchers(*this, QStringLiteral("SUPRIMENTO"), Valores);
}

void TCustomImpressoraDoCaixa::Sangria(const TAInfoRecebimento &Valores)
{
    vouchers(*this, QStringLiteral("SANGRIA"), Valores);
}

void TCustomImpressoraDoCaixa::Recebimento(const QString &Texto, quint8 FormaDePagamento, Currency Valor)
{
    // The test comes first, so this kind of payment neither opens the drawer nor prints a voucher.
    if (FuncoesInfo::Especie(FormaDePagamento) == 4) return;
    AbreGaveta(true);
    ImprimeCabecalho(QStringLiteral("RECEBIMENTO"), QString(), 0, 0);
    FuncoesInfo::TInfoFormaDePagamento forma;
    FuncoesInfo::GetInfoFormaDePagamento(FormaDePagamento, forma);
    ImprimeCorpo(Texto + u'\n' + forma.Descricao + QStringLiteral(": ") + simbolo() + u' ' + moeda(Valor), 0, 0, true);
    FinalizaDocumento(1);
}

void TCustomImpressoraDoCaixa::Autentica(qint16 Modelo, qint16 Natureza, qint32 Numero, qint32 /*Reservado1*/,
                                         TDateTime Data, Currency Valor, const QString & /*Reservado2*/,
                                         const QString &Nome, const QString &Texto)
{
    // An open register is required unless the configuration allows settling without one. The
    // refusal is a message to the operator, and the caller gets no result to tell it apart.
    if (!Funcoes::BaixarSemCaixa() && !CaixaAberto()) {
        Funcoes::Alerta(QStringLiteral("Só é permitida a emissão de recibos em computadores com caixa aberto."));
        return;
    }
    // Model 1 leaves the choice to the configuration for this nature. Model 32 prints the strip
    // below; any other result becomes an ordinary receipt through EmiteRecibo.
    const int modelo = Modelo == 1 ? Funcoes::Recibo_Modelo(Natureza) : Modelo;
    if (modelo != 32) {
        const quint8 tipo = Natureza == -1 ? 3 : Natureza == 1 ? 2 : 1;
        EmiteRecibo(Natureza, tipo, {TInfoRecebimento{0, 1, Valor}}, Nome, Texto, 0);
        return;
    }

    TTextPrinter &p = *Impressora;
    const QString sinal = Natureza == -1 ? QStringLiteral("-") : Natureza == 1 ? QStringLiteral("+") : QStringLiteral("*");
    // With a name of up to 16 characters and an amount of up to 10, the strip has 48: 16, a bar, 7
    // digits, a bar, 12 for date and time, 10 for the amount and the sign. Asterisks fill the
    // blanks before the amount, so 150,00 prints as ****150,00.
    const QString fita = PadR(Nome, 16) + u'|' + digitos(7, Numero) + u'|'
                         + Funcoes::FormatDateTime(QStringLiteral("ddmmyyyyhhnn"), Data) + alinha(moeda(Valor), 10, u'*')
                         + sinal;
    // Each strip is a document of its own: the operator moves the paper between them.
    const auto imprime = [&] {
        p.GotoXY(p.Row(), 0);
        p.Write(fita);
        p.EndDoc(1, false, false);
    };
    // The message must come before the printing, since the operator has to place the paper first.
    // The same strip then goes on the document, on the payer's receipt and, as often as the
    // operator confirms, on the printer's own tape.
    Funcoes::Mensagem(QStringLiteral("Por favor, posicione o documento a ser autenticado."));
    p.GotoXY(p.Row() + 1, 0);
    imprime();
    Funcoes::Mensagem(QStringLiteral("Por favor, posicione o recibo do sacado."));
    imprime();
    bool primeira = true;
    while (Funcoes::Confirma(QStringLiteral("Autenticar a fita da impressora?"), primeira)) {
        primeira = false;
        imprime();
    }
}
