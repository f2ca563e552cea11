/*
 * Closes a document in two steps: FechaCupom runs the inherited receipt, then reads the invoice
 * layout text and prints it as a form on ImpressoraDaNF. LeLeiaute splits that text into three
 * blocks of raw lines; imprimeBloco takes each block, lets LeLinha split a line into its fields,
 * asks ValorDoParametro for the value, and writes what Alinha makes of it at a fixed row and
 * column. The values come from the document passed in, from the totals kept by the base class, and
 * from look-ups of customer, seller and company. FNaoEncontrados holds for one form, so FechaCupom
 * empties it before any block is printed.
 */
#include "printing/ImpressoraDoCaixa_NF.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesConfig.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QHash>
#include <functional>

namespace {

// A whole number of 0 to 255, as the layout's rows, columns and widths are.
bool byte(const QString &Texto, int &Valor)
{
    // The result is stored only when the number is accepted: "0" and "255" pass, while "-1", "256"
    // and an empty text return false and leave Valor as it was.
    bool ok = false;
    const int v = Texto.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 255) return false;
    Valor = v;
    return true;
}

QString valor(Currency V) { return Funcoes::MyFormatFloat2(false, 2, V); }

} // namespace

TImpressoraDoCaixa_NF::TImpressoraDoCaixa_NF(qint32 Computador_, qint32 ImpressoraFiscal_, const QString &Impressora_,
                                             qint32 ContaCorrente_)
    : TImpressoraDoCaixa_MT(Computador_, ImpressoraFiscal_, Impressora_, ContaCorrente_)
{
    // The description is read through Impressora, which the base constructor must have set by now.
    // The form gets a TTextPrinter of its own, owned by this object and separate from the
    // receipt's.
    ImpressoraDaNF = std::make_unique<TTextPrinter>(Impressora->Description(), false);
}

// Defined here because the header only forward-declares TTextPrinter, and unique_ptr needs the
// complete type to delete it.
TImpressoraDoCaixa_NF::~TImpressoraDoCaixa_NF() = default;

bool TImpressoraDoCaixa_NF::EmiteNotaFiscal() { return true; }

// Goes through the text once, holding the current section in secao and nf. Lines before the first
// known header are dropped, and a header that appears twice goes on filling the same list.
TImpressoraDoCaixa_NF::TLeiaute TImpressoraDoCaixa_NF::LeLeiaute(const QString &Texto)
{
    // Starts with empty blocks and the default number of lines, so a text without any known
    // section still yields a usable layout.
    TLeiaute l;
    QStringList *secao = nullptr;
    bool nf = false;
    QString texto = Texto;
    // The pair is replaced first so that it counts as one break; a lone carriage return then ends
    // a line too.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString &bruta : texto.split(u'\n')) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty()) continue;
        if (linha.startsWith(u'[')) {
            auto e = [&](const char *nome) { return linha.compare(u8(nome), Qt::CaseInsensitive) == 0; };
            // An unknown section is skipped: its lines go on into the section before it.
            if (e("[NF]")) {
                nf = true;
                secao = nullptr;
            } else if (e("[CABEÇALHO]")) {
                nf = false;
                secao = &l.Cabecalho;
            } else if (e("[DETALHE]")) {
                nf = false;
                secao = &l.Detalhe;
            } else if (e("[RODAPÉ]")) {
                nf = false;
                secao = &l.Rodape;
            }
            continue;
        }
        // In this section only the key Linhas counts, in upper or lower case; any other line is
        // ignored and never reaches a block.
        if (nf) {
            const qsizetype igual = linha.indexOf(u'=');
            if (igual > 0 && linha.left(igual).trimmed().compare(QStringLiteral("Linhas"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const int n = linha.mid(igual + 1).trimmed().toInt(&ok);
                // Only a positive number replaces the default: FechaCupom divides by Linhas, and a
                // zero would break the remainder there.
                if (ok && n > 0) l.Linhas = n;
            }
        } else if (secao) {
            *secao << linha;
        }
    }
    return l;
}

bool TImpressoraDoCaixa_NF::LeLinha(const QString &Texto, TLinhaDoLeiaute &Linha)
{
    // One position runs through all six calls, so their order is the order of the fields in the
    // line. The width ends at "=" and not at a comma, and the parameter takes the rest.
    int pos = 1;
    const QString estilo = Funcoes::ExtractStrDelim(Texto, pos, QStringLiteral(","));
    const QString linha = Funcoes::ExtractStrDelim(Texto, pos, QStringLiteral(","));
    const QString coluna = Funcoes::ExtractStrDelim(Texto, pos, QStringLiteral(","));
    const QString alinhamento = Funcoes::ExtractStrDelim(Texto, pos, QStringLiteral(","));
    const QString largura = Funcoes::ExtractStrDelim(Texto, pos, QStringLiteral("="));
    const QString parametro = Funcoes::ExtractStrDelim(Texto, pos, QStringLiteral("\n"));
    bool ok = false;
    // toInt gives 0 for unreadable text, so ok is what tells a bad style from a written style 0.
    Linha.Estilo = estilo.trimmed().toInt(&ok);
    if (!ok || Linha.Estilo < 0) return false;
    // On a false return Linha may already be partly filled, Estilo for one, so a caller must not
    // use it.
    if (!byte(linha, Linha.Linha) || !byte(coluna, Linha.Coluna) || !byte(largura, Linha.Largura)) return false;
    // Folded to upper case because Alinha compares with capital letters only.
    Linha.Alinhamento = Funcoes::StrToChar(alinhamento.trimmed()).toUpper();
    Linha.Parametro = parametro.trimmed();
    return true;
}

QString TImpressoraDoCaixa_NF::Alinha(const QString &Valor, QChar Alinhamento, int Largura)
{
    if (Alinhamento == u'C') return Funcoes::PadC(Valor, Largura);
    if (Alinhamento == u'E') return Funcoes::PadL(Valor, Largura);
    return Funcoes::CortaTexto(Valor, Largura);
}

// Builds a table from lower-case names to small functions and runs just the one asked for, so a
// customer, seller or company is looked up only when the layout names it. The functions refer to
// locals of this call and must not be kept after it. A new parameter needs a lower-case key, or
// the search below will not find it.
QString TImpressoraDoCaixa_NF::ValorDoParametro(const QString &Nome, const TImpDocumento &d)
{
    using TValor = std::function<QString()>;
    // Turns a choice of field into a table entry. campo is copied into the returned function
    // because that function outlives this call; the document is only referred to. Each customer
    // parameter on the form does its own look-up.
    auto cliente = [&](const std::function<QString(const FuncoesInfo::TInfoFavorecido &)> &campo) -> TValor {
        return [&d, campo] {
            // A blank code or "0" means the document has no customer: the field stays empty and
            // nothing is looked up.
            const QString codigo = d.Cliente.trimmed();
            if (codigo.isEmpty() || codigo == u"0") return QString();
            FuncoesInfo::TInfoFavorecido c;
            FuncoesInfo::GetInfoCliente(codigo, c);
            return campo(c);
        };
    };
    auto empresa = [](const std::function<QString(const Funcoes::TDadosDaEmpresa &)> &campo) -> TValor {
        return [campo] { return campo(Funcoes::DadosDaEmpresa()); };
    };
    // A number that is zero leaves its place on the form blank instead of printing 0.
    auto numero = [](qint64 n) { return n != 0 ? QString::number(n) : QString(); };
    // Used by both "total" and "extenso", so the figure and the amount in words agree. With a
    // subtotal of 100.00, surcharge 5.00, discount 10.00, service 9.50 and delivery 4.00 it is
    // 108.50.
    const Currency total = SubTotal + Acrescimo - Desconto + TaxaDeServico + TaxaDeEntrega;
    const QHash<QString, TValor> valores = {
        // The document
        {QStringLiteral("nf"), [&] { return numero(d.NF); }},
        {QStringLiteral("nfserie"), [&] { return d.NFSerie; }},
        {QStringLiteral("codigodanf"), [&] { return d.CodigoDaNF; }},
        {QStringLiteral("titulo"), [&] { return d.Titulo; }},
        {QStringLiteral("subtitulo"), [&] { return d.SubTitulo; }},
        {QStringLiteral("dataderequisicao"), [&] { return d.DataDeRequisicao.isNull() ? QString() : d.DataDeRequisicao.date().toString(QStringLiteral("dd/MM/yyyy")); }},
        {QStringLiteral("datadeemissao"), [&] { return d.DataDeEmissao.isNull() ? QString() : d.DataDeEmissao.date().toString(QStringLiteral("dd/MM/yyyy")); }},
        {QStringLiteral("horadeemissao"), [&] { return d.DataDeEmissao.isNull() ? QString() : d.DataDeEmissao.time().toString(QStringLiteral("HH:mm")); }},
        {QStringLiteral("memorando"), [&] { return d.Memorando; }},
        {QStringLiteral("vendedor"), [&] {
             // Zero or a negative code stands for no seller and prints blank.
             if (d.Vendedor <= 0) return QString();
             FuncoesInfo::TInfoFavorecido v;
             FuncoesInfo::GetInfoFornecedor(d.Vendedor, v);
             return v.Nome;
         }},
        // The launch being closed
        {QStringLiteral("lancamento"), [&] { return numero(d.Lancamento); }},
        {QStringLiteral("atendimento"), [&] { return numero(d.Atendimento); }},
        {QStringLiteral("quantidade"), [&] { return Funcoes::MyFormatFloat2(false, 2, Quantidade); }},
        {QStringLiteral("subtotal"), [&] { return valor(SubTotal); }},
        {QStringLiteral("acrescimo"), [&] { return valor(Acrescimo); }},
        {QStringLiteral("desconto"), [&] { return valor(Desconto); }},
        {QStringLiteral("taxadeservico"), [&] { return valor(TaxaDeServico); }},
        {QStringLiteral("taxadeentrega"), [&] { return valor(TaxaDeEntrega); }},
        {QStringLiteral("total"), [&] { return valor(total); }},
        {QStringLiteral("extenso"), [&] { return Funcoes::ExtensoDeGrana(total); }},
        // Its customer
        {QStringLiteral("cliente"), [&] { return d.Cliente.trimmed() == u"0" ? QString() : d.Cliente.trimmed(); }},
        {QStringLiteral("cliente.nome"), cliente([](const auto &c) { return c.Nome; })},
        {QStringLiteral("cliente.razaosocial"), cliente([](const auto &c) { return c.RazaoSocial; })},
        {QStringLiteral("cliente.endereco"), cliente([](const auto &c) { return Funcoes::MyEndereco2(c.Endereco, c.Numero, c.Complemento); })},
        {QStringLiteral("cliente.bairro"), cliente([](const auto &c) { return c.Bairro; })},
        {QStringLiteral("cliente.cidade"), cliente([](const auto &c) { return c.Cidade; })},
        {QStringLiteral("cliente.uf"), cliente([](const auto &c) { return c.UF; })},
        {QStringLiteral("cliente.cep"), cliente([](const auto &c) { return c.CEP ? Funcoes::MyCEP(c.CEP) : QString(); })},
        {QStringLiteral("cliente.telefones"), cliente([](const auto &c) { return c.Telefones; })},
        {QStringLiteral("cliente.cnpj"), cliente([](const auto &c) { return c.CNPJ > 0 ? Funcoes::MyCNPJ(c.CNPJ) : QString(); })},
        {QStringLiteral("cliente.cpf"), cliente([](const auto &c) { return c.CPF > 0 ? QString::number(qint64(c.CPF)) : QString(); })},
        // The company
        {QStringLiteral("empresa.nome"), empresa([](const auto &e) { return e.Nome; })},
        {QStringLiteral("empresa.razaosocial"), empresa([](const auto &e) { return e.RazaoSocial; })},
        {QStringLiteral("empresa.endereco"), empresa([](const auto &e) { return Funcoes::MyEndereco2(e.Endereco, e.Numero, e.Complemento); })},
        {QStringLiteral("empresa.bairro"), empresa([](const auto &e) { return e.Bairro; })},
        {QStringLiteral("empresa.cidade"), empresa([](const auto &e) { return e.Cidade; })},
        {QStringLiteral("empresa.uf"), empresa([](const auto &e) { return e.UF; })},
        {QStringLiteral("empresa.cep"), empresa([](const auto &e) { return e.CEP ? Funcoes::MyCEP(e.CEP) : QString(); })},
        {QStringLiteral("empresa.telefones"), empresa([](const auto &e) { return e.Telefones; })},
        {QStringLiteral("empresa.cnpj"), empresa([](const auto &e) { return e.CNPJ > 0 ? Funcoes::MyCNPJ(double(e.CNPJ)) : QString(); })},
    };
    // The name is trimmed and folded first, so "Cliente.Nome" finds "cliente.nome".
    const auto achado = valores.constFind(Nome.trimmed().toLower());
    if (achado != valores.constEnd()) return (*achado)();
    // Said once per document: a layout repeating the name would otherwise ask again and again.
    if (!FNaoEncontrados.contains(Nome.toLower())) {
        // Kept in lower case, so two spellings of one unknown name give a single message.
        FNaoEncontrados.insert(Nome.toLower());
        Funcoes::Mensagem(u8("O parâmetro '") + Nome + u8("' não foi encontrado."));
    }
    return {};
}

void TImpressoraDoCaixa_NF::imprimeBloco(const QStringList &Linhas, int Deslocamento, const TImpDocumento &Documento)
{
    TTextPrinter &p = *ImpressoraDaNF;
    for (const QString &texto : Linhas) {
        TLinhaDoLeiaute l;
        // A line that cannot be read is passed over and the rest of the block still prints.
        if (!LeLinha(texto, l)) continue;
        // Set before every write, so a condensed line does not pass its pitch on to the next one.
        p.SetPitch(l.Estilo == 1 ? 1 : 0);
        // The offset moves only the row: a line laid out at row 3 with an offset of 2 is written
        // at row 5, in the same column.
        p.WriteAt(l.Linha + Deslocamento, l.Coluna, Alinha(ValorDoParametro(l.Parametro, Documento), l.Alinhamento, l.Largura));
    }
}

void TImpressoraDoCaixa_NF::FechaCupom(const TImpDocumento &Documento)
{
    // The receipt comes first and always; if it raises, no form is started.
    TImpressoraDoCaixa_MT::FechaCupom(Documento);
    if (Documento.NF == 0 || Documento.CodigoDaNF.trimmed().isEmpty()) return;

    const TLeiaute leiaute = LeLeiaute(Funcoes::ReadSystemConfig(0, u8("CONFIGURAÇÕES"), QStringLiteral("NF"), QString()));
    // Emptied for each form, so a name still unknown is reported again with the next document.
    FNaoEncontrados.clear();
    FLinhasDoFormulario = 0;
    TTextPrinter &p = *ImpressoraDaNF;
    p.BeginDoc();
    p.SetPitch(0);
    imprimeBloco(leiaute.Cabecalho, 0, Documento);
    imprimeBloco(leiaute.Detalhe, FLinhasDoFormulario % leiaute.Linhas, Documento);
    ++FLinhasDoFormulario;
    imprimeBloco(leiaute.Rodape, 0, Documento);
    // The footer may have ended in condensed pitch. The last row is Linhas - 1: with 17 lines, a
    // form that stops at row 12 is moved on to row 16, and one already there stays.
    p.SetPitch(0);
    // The form has its lines: the next one starts at the top of its own.
    if (p.Row() < leiaute.Linhas - 1) p.GotoXY(leiaute.Linhas - 1, 0, true);

    // Receipt and form share one device when the ports match, so the operator is asked to place
    // the form before EndDoc ends the document.
    if (Impressora->Port().compare(p.Port(), Qt::CaseInsensitive) == 0)
        Funcoes::Mensagem(u8("Por favor, posicione o formulário de nota fiscal na impressora '") + p.Port() + u8("'."));
    p.EndDoc(1, true, true);
}
