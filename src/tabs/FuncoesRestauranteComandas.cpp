// The production tickets of an order: one ticket per sector and printer, one per unit of a
// product printed apart, and the cancellation ticket of a sector whose lines were all removed.

#include "tabs/FuncoesRestaurante.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace FuncoesRestaurante {

namespace {

// Status bit of a product whose every unit gets a ticket of its own ("Imprimir separado").
constexpr qint32 StatusImprimirSeparado = 65536;

// Empty means the system clock. It is shared by every ticket, so a clock set here stays in force
// until it is replaced.
std::function<TDateTime()> g_relogioDasComandas;

// Asked anew at each use: the date in the header and the time in the footer of one ticket are
// separate readings.
TDateTime agoraDasComandas() { return g_relogioDasComandas ? g_relogioDasComandas() : TDateTime::now(); }

// The lines of one order that reach production: a line with a printer (the product's printer in
// the tab's branch and the order's room, else its own), a component only when its product asks
// for it.
FuncoesGrava::TConsultaGuardada &consultaDasComandas()
{
    // The null-replacing form is the same text on both of our engines, so it is built once.
    static FuncoesGrava::TConsultaGuardada consulta([] {
        // The printer set for the branch and room wins over the product's own whenever it is not
        // null. A 0 there still counts as a value, and impressoraDoCodigo then prints nothing for
        // that line. The same expression serves the column and the filter, so a line is chosen by
        // the printer it will go to.
        const QString impressora = DataBase::SrvIsNull(QStringLiteral("A.Impressora"), QStringLiteral("D.Impressora"));
        // The left join keeps products that have no row for this branch and room; an inner join
        // would drop them from production.
        return QStringLiteral("SELECT L.Cliente, L.DataDeRequisição, R.Item, R.SubItem, R.Setor, P.Vendedor, R.Produto, "
                              "D.Descrição, D.Apelido Produto_Apelido, D.Status, R.QDE, D.UNE AS UN, R.Observações, ")
               + impressora
               + QStringLiteral(" Impressora\n"
                                "FROM Pedidos P JOIN Pedidos_Produtos R ON P.Código = R.Pedido "
                                "JOIN Lançamentos L ON P.Lançamento = L.Código JOIN Produtos D ON R.Produto = D.Código "
                                "LEFT JOIN Produtos_Ambientes A ON (A.Produto = R.Produto) AND (A.Unidade = L.Unidade) "
                                "AND (A.Ambiente = P.Ambiente)\n"
                                "WHERE (P.Código = :P) AND (P.Lançamento = :L) AND (P.Natureza = -1) AND (")
               + impressora + QStringLiteral(" IS NOT NULL) AND ((R.SubItem = 0) OR (D.ImprimirAProdução = 1))");
    }());
    return consulta;
}

// A copy of one row, so that the whole order can be sorted and looked through several times after
// the query has been read.
struct TLinhaDaComanda {
    QString Cliente;
    TDateTime Requisicao;
    qint32 Item = 0;
    // 0 for the product ordered, above 0 for a component of the line that has the same Item.
    qint32 SubItem = 0;
    qint32 Setor = 0;
    qint32 Vendedor = 0;
    qint32 Produto = 0;
    QString Descricao;
    // Printed instead of Descricao when it is not empty.
    QString Apelido;
    qint64 Status = 0;
    double QDE = 0;
    QString UN;
    QString Observacoes;
    // A printer register code; below 1 the line is passed over without a warning.
    qint32 Impressora = 0;
};

// The printer of a register row, or why there is none.
struct TImpressoraDaComanda {
    // Null both when no printer is wanted and when one is missing; Faltando tells the two apart.
    // The pointer is only borrowed, nothing here deletes it.
    TTextPrinter *Impressora = nullptr;
    bool Faltando = false;   // a code was given, but no usable row answers to it
};

// Three outcomes: a code below 1 gives null and no fault, a code that leads to no printer gives
// null with Faltando set, and any other gives the printer.
TImpressoraDaComanda impressoraDoCodigo(qint32 Codigo)
{
    TImpressoraDaComanda r;
    // Below 1 a line has no production printer at all: nothing to print and nothing to tell.
    if (Codigo < 1) return r;
    FuncoesInfo::TInfoImpressora info;
    FuncoesInfo::GetInfoImpressora(Codigo, info);
    // The printer is found by the configuration text of its register row, trimmed first so that
    // stray blanks do not spoil the match.
    r.Impressora = Impressoras::Impressora(info.Configuracao.trimmed());
    r.Faltando = r.Impressora == nullptr;
    return r;
}

// Every name or text taken from the records, the settings or the session passes through here
// before it is printed; fixed words and formatted numbers do not.
QString dado(const QString &texto) { return Impressoras::TextoDeDados(texto); }

// One call of ImprimaPedido2: the header, line and footer parts read its mode, tab and order.
class TComandas {
public:
    TComandas(quint8 modo, qint32 lancamento, quint8 tipo, qint32 atendimento, qint32 pedido)
        : modo_(modo), lancamento_(lancamento), tipo_(tipo), atendimento_(atendimento), pedido_(pedido)
    {
    }

    void Imprime(qint32 setor, qint32 impressora);

private:
    void leLinhas();
    void imprimeSeparadas(const std::vector<const TLinhaDaComanda *> &linhas);
    void imprimeAgrupadas(const std::vector<const TLinhaDaComanda *> &linhas);
    void imprimeCancelamento(qint32 setor, qint32 impressora);
    void SubCabecalho(TTextPrinter &p, const TLinhaDaComanda *primeira, bool cancelamento);
    void SubDetalhe(TTextPrinter &p, const TLinhaDaComanda &linha, bool separada, double quantidade);
    void SubRodape(TTextPrinter &p, qint32 setor, bool comSetor);
    // A text written in lines of the current column count, cut where the line ends.
    static void emPedacos(TTextPrinter &p, const QString &texto);
    void falta(const TLinhaDaComanda &linha);
    void avisaFaltas() const;

    const quint8 modo_;
    const qint32 lancamento_;
    const quint8 tipo_;
    const qint32 atendimento_;
    const qint32 pedido_;
    // Stays empty when the order has no line to read; empty and "0" both count as no customer.
    QString cliente_;
    // Must not grow or be reordered once Imprime has begun to pick lines, because its lists hold
    // pointers into this one.
    std::vector<TLinhaDaComanda> linhas_;   // every line read, in ticket order
    QStringList faltas_;                    // products and sectors whose printer is missing
    // Set before the first write of a ticket and cleared after its EndDoc, so the error path in
    // Imprime aborts only a ticket still unfinished.
    TTextPrinter *aberta_ = nullptr;        // the printer of the ticket being written
};

// Adds to linhas_ without clearing it, so it is meant to run once per object.
void TComandas::leLinhas()
{
    // The values follow the order in which the parameters appear in the text, first :P and then
    // :L. Asking for both means an order code that belongs to another tab gives no lines.
    TQuery *q = consultaDasComandas().Abre(QVariantList{pedido_, lancamento_});
    using namespace FuncoesGrava;
    for (q->First(); !q->Eof(); q->Next()) {
        TLinhaDaComanda l;
        l.Cliente = Texto(q, QStringLiteral("Cliente"), 0);
        l.Requisicao = Data(q, QStringLiteral("DataDeRequisição"));
        l.Item = qint32(Inteiro(q, QStringLiteral("Item")));
        l.SubItem = qint32(Inteiro(q, QStringLiteral("SubItem")));
        l.Setor = qint32(Inteiro(q, QStringLiteral("Setor")));
        l.Vendedor = qint32(Inteiro(q, QStringLiteral("Vendedor")));
        l.Produto = qint32(Inteiro(q, QStringLiteral("Produto")));
        l.Descricao = Texto(q, QStringLiteral("Descrição"), 0);
        l.Apelido = Texto(q, QStringLiteral("Produto_Apelido"), 0);
        l.Status = Inteiro(q, QStringLiteral("Status"));
        l.QDE = Real(q, QStringLiteral("QDE"));
        l.UN = Texto(q, QStringLiteral("UN"), 0);
        l.Observacoes = Texto(q, QStringLiteral("Observações"), 0);
        l.Impressora = qint32(Inteiro(q, QStringLiteral("Impressora")));
        linhas_.push_back(std::move(l));
    }
    if (!linhas_.empty()) cliente_ = linhas_.front().Cliente;
    // Puts the lines of one ticket side by side, which imprimeAgrupadas relies on to find where a
    // ticket ends. Written as sector, printer, item, subitem: (2,5,1,1), (1,5,2,0), (2,5,1,0)
    // become (1,5,2,0), (2,5,1,0), (2,5,1,1), so a component also follows its dish.
    std::stable_sort(linhas_.begin(), linhas_.end(), [](const TLinhaDaComanda &a, const TLinhaDaComanda &b) {
        return std::tie(a.Setor, a.Impressora, a.Item, a.SubItem) < std::tie(b.Setor, b.Impressora, b.Item, b.SubItem);
    });
}

// Reads the whole order, picks the lines of the sector asked for, splits them into those printed
// apart and those grouped, and prints the two sets in that order. A cancellation ticket comes only
// when the sector has no line left and a printer was named.
void TComandas::Imprime(qint32 setor, qint32 impressora)
{
    leLinhas();
    std::vector<const TLinhaDaComanda *> doSetor, separadas, agrupadas;
    // The choice is made on a separate list and linhas_ stays whole: a component may need its
    // dish, and a complete ticket the remaining lines, from a sector that is not being printed.
    for (const TLinhaDaComanda &l : linhas_)
        if (setor == 0 || l.Setor == setor) doSetor.push_back(&l);
    for (const TLinhaDaComanda *l : doSetor) ((l->Status & StatusImprimirSeparado) != 0 ? separadas : agrupadas).push_back(l);
    // A product printed apart leaves the grouped tickets, also on its lines that are not.
    for (const TLinhaDaComanda *s : separadas)
        std::erase_if(agrupadas, [s](const TLinhaDaComanda *l) { return l->Produto == s->Produto; });

    try {
        imprimeSeparadas(separadas);
        imprimeAgrupadas(agrupadas);
        // Every line of the sector is gone (the caller deleted them): the sector is told so.
        if (doSetor.empty() && setor > 0 && impressora > 0) imprimeCancelamento(setor, impressora);
    } catch (...) {
        // A ticket cut short by an error is not sent half-written with the next one.
        if (aberta_) aberta_->Abort();
        // The caller gets the error, and the warning about missing printers is then not shown.
        throw;
    }
    // Comes last, so the message does not hold up the tickets that can be printed.
    avisaFaltas();
}

// Each line makes its own tickets, and a line whose printer is missing is noted without stopping
// the others.
void TComandas::imprimeSeparadas(const std::vector<const TLinhaDaComanda *> &linhas)
{
    for (const TLinhaDaComanda *l : linhas) {
        const TImpressoraDaComanda destino = impressoraDoCodigo(l->Impressora);
        if (destino.Faltando) falta(*l);
        if (!destino.Impressora) continue;
        TTextPrinter &p = *destino.Impressora;
        // One ticket per unit; the last one takes what remains of a fractional quantity.
        std::vector<double> pecas;
        double resta = l->QDE;
        // Stops at 1 rather than at 0 so that a whole quantity leaves no empty ticket: 3 gives 1,
        // 1, 1 and 2.5 gives 1, 1, 0.5.
        while (resta > 1) {
            pecas.push_back(1);
            resta -= 1;
        }
        // A quantity of 1 or less never enters the loop and gets a single ticket with the quantity
        // as it is, such as 0.4.
        pecas.push_back(pecas.empty() ? l->QDE : resta);
        for (const double peca : pecas) {
            aberta_ = &p;
            SubCabecalho(p, l, false);
            p.SetStyle(3);
            SubDetalhe(p, *l, true, peca);
            p.SetStyle(0);
            SubRodape(p, l->Setor, true);
            p.EndDoc(1, true, true);
            aberta_ = nullptr;
        }
    }
}

// Walks the sorted lines one run at a time, a run being the neighbours with equal sector and
// printer, and prints one ticket for each run.
void TComandas::imprimeAgrupadas(const std::vector<const TLinhaDaComanda *> &linhas)
{
    const bool completa = Funcoes::ComandaCompleta() && modo_ != 3;
    // The step is left out of the loop header because i jumps to the end of the run. With sector
    // and printer (1,5), (1,5), (2,5) the runs are 0 to 1 and then 2 alone. A run holds at least
    // its first line, so i always advances.
    for (size_t i = 0; i < linhas.size();) {
        const TLinhaDaComanda &primeira = *linhas[i];
        size_t fim = i;
        while (fim < linhas.size() && linhas[fim]->Setor == primeira.Setor && linhas[fim]->Impressora == primeira.Impressora)
            ++fim;
        const TImpressoraDaComanda destino = impressoraDoCodigo(primeira.Impressora);
        if (!destino.Impressora) {
            // Each line of the run is noted, not just the first, so the warning names every
            // product that did not print.
            if (destino.Faltando)
                for (size_t j = i; j < fim; ++j) falta(*linhas[j]);
            i = fim;
            continue;
        }
        TTextPrinter &p = *destino.Impressora;
        aberta_ = &p;
        SubCabecalho(p, &primeira, false);
        p.SetStyle(3);
        p.Line();
        for (size_t j = i; j < fim; ++j) {
            SubDetalhe(p, *linhas[j], false, linhas[j]->QDE);
            p.Line();
        }
        p.SetStyle(0);
        if (completa) {
            // The rest of the order, so that each sector sees what goes out with its dishes.
            std::vector<const TLinhaDaComanda *> outras;
            // Taken from linhas_ and not from the list received, so lines of sectors that are not
            // being printed now, and products printed apart for another sector or printer, are
            // listed too.
            for (const TLinhaDaComanda &l : linhas_)
                if (l.Setor != primeira.Setor || l.Impressora != primeira.Impressora) outras.push_back(&l);
            if (!outras.empty()) {
                p.SetPitch(1);
                for (const TLinhaDaComanda *l : outras) SubDetalhe(p, *l, false, l->QDE);
                // Back to the normal pitch before the footer, which works out its layout from the
                // column count in force.
                p.SetPitch(0);
                p.Line();
            }
        }
        SubRodape(p, primeira.Setor, true);
        p.EndDoc(1, true, true);
        aberta_ = nullptr;
        i = fim;
    }
}

// There is no line to take data from, so the sector and the printer come from the caller and the
// order from the object.
void TComandas::imprimeCancelamento(qint32 setor, qint32 impressora)
{
    const TImpressoraDaComanda destino = impressoraDoCodigo(impressora);
    if (destino.Faltando) {
        FuncoesInfo::TInfoSetor s;
        FuncoesInfo::GetInfoSetor(qint16(setor), s);
        // Goes straight into faltas_ because falta needs a line; the sector's code stands in when
        // it has no description.
        faltas_ << QStringLiteral("cancelamento do setor ") + dado(s.Descricao.isEmpty() ? QString::number(setor) : s.Descricao)
                       + QStringLiteral(" (impressora ") + QString::number(impressora) + u')';
    }
    if (!destino.Impressora) return;
    TTextPrinter &p = *destino.Impressora;
    aberta_ = &p;
    // Without a first line there is no request date or seller to show, and the flag leaves out the
    // customer as well.
    SubCabecalho(p, nullptr, true);
    p.Line();
    SubRodape(p, setor, false);
    p.EndDoc(1, true, true);
    aberta_ = nullptr;
}

// Writes the barcode, the customer line when there is one, the line with service and order, and
// the banner on anything but a first print. It leaves pitch and style at 0, so callers set their
// own style afterwards.
void TComandas::SubCabecalho(TTextPrinter &p, const TLinhaDaComanda *primeira, bool cancelamento)
{
    p.Barcode(pedido_);
    p.SetPitch(1);
    p.SetStyle(1);
    // Read after the pitch and style are set, because the padding below has to match the columns
    // they leave.
    const int colunas = p.EffectiveColumns();
    if (!cancelamento && !cliente_.isEmpty() && cliente_ != u"0") {
        FuncoesInfo::TInfoFavorecido cliente;
        FuncoesInfo::GetInfoCliente(cliente_, cliente);
        // A zero request date counts as none. The leading blank belongs to the text, so it is
        // included in the width taken from the name.
        const QString data = primeira && primeira->Requisicao.value() != 0
                                 ? u' ' + Funcoes::DataAbreviadissima(primeira->Requisicao, agoraDasComandas())
                                 : QString();
        // The name fills what the date leaves: with 40 columns and a date text of 6 characters it
        // gets 34, and the date ends at the right edge. The lower bound of 0 keeps a very narrow
        // printer from giving a negative width.
        p.WriteLn(Funcoes::PadR(dado(cliente.Nome), qMax(0, colunas - int(data.size()))) + data);
    }
    // Clears the sale bit to get back the base service kind, so 17 becomes 1. The service number
    // identifies the tab, or the launch code when that number is 0.
    QString servico = FuncoesGerais::DescricaoDoTipo(tipo_ & ~16, true) + QStringLiteral(": ")
                      + (atendimento_ != 0 ? Funcoes::FormatFloat(QStringLiteral("#000"), atendimento_)
                                           : Funcoes::FormatFloat(Constantes::FormatoDoLancamento, lancamento_));
    // The seller belongs to the order and is the same on all its lines, so the first line can
    // speak for the whole ticket.
    if (!cancelamento && primeira && primeira->Vendedor != 0) {
        FuncoesInfo::TInfoFavorecido vendedor;
        FuncoesInfo::GetInfoFornecedor(primeira->Vendedor, vendedor);
        servico += u' ' + dado(vendedor.Nome);
    }
    const QString pedido = u' ' + Funcoes::FormatFloat(Constantes::FormatoDoLancamento, pedido_);
    p.WriteLn(Funcoes::PadR(servico, qMax(0, colunas - int(pedido.size()))) + pedido);
    p.SetStyle(0);
    p.SetPitch(0);
    if (modo_ != 1) {
        p.SetStyle(3);
        p.Line();
        const QString faixa = cancelamento ? QStringLiteral("CANCELAMENTO") : QStringLiteral("SUBSTITUIÇÃO");
        // The columns are asked for again because the style has changed since the lines above were
        // laid out.
        p.WriteLn(Funcoes::PadC(QStringLiteral("> ") + faixa + QStringLiteral(" <"), p.EffectiveColumns(), u'*'));
        p.SetStyle(0);
    }
}

// Writes one line of a ticket: name, observations, then quantity. It asks the printer for its
// columns each time, so the same code serves the normal and the condensed part.
void TComandas::SubDetalhe(TTextPrinter &p, const TLinhaDaComanda &linha, bool separada, double quantidade)
{
    // The product code is left out on a ticket of its own and leads the text on a grouped one.
    QString texto = separada ? QString()
                             : Funcoes::FormatFloat(Constantes::FormatoDoProduto, linha.Produto) + u' ';
    texto += dado(linha.Apelido.isEmpty() ? linha.Descricao : linha.Apelido);
    if (linha.SubItem > 0) {
        // A component names the dish it goes into and where that dish is made.
        const auto principal = std::find_if(linhas_.begin(), linhas_.end(), [&](const TLinhaDaComanda &l) {
            return l.Item == linha.Item && l.SubItem == 0;
        });
        // Only lines with a printer code were read, so a dish without one is not found here and
        // its component prints without the mention.
        if (principal != linhas_.end()) {
            FuncoesInfo::TInfoSetor setor;
            FuncoesInfo::GetInfoSetor(qint16(principal->Setor), setor);
            texto += QStringLiteral(" (") + dado(principal->Descricao) + QStringLiteral(" em ") + dado(setor.Descricao)
                     + u')';
        }
    }
    emPedacos(p, texto);
    if (!linha.Observacoes.isEmpty()) emPedacos(p, QStringLiteral("Obs: ") + dado(linha.Observacoes));
    // A ticket for a single unit needs no quantity; a fractional remainder such as 0.5 still shows
    // it.
    if (separada && quantidade == 1) return;
    const QString un = dado(linha.UN);
    const QString qde = QStringLiteral("  ") + Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), quantidade) + u' ' + un;
    const int colunas = p.EffectiveColumns();
    // The quantity goes to the right edge if it fits after the current position, otherwise on a
    // line of its own. With 40 columns and a text of 8 characters it fits up to column 32 and
    // starts there.
    if (p.Col() + qde.size() <= colunas) {
        p.GotoXY(p.Row(), colunas - int(qde.size()));
        p.Write(qde);
    } else {
        p.WriteLn(Funcoes::PadL(qde, colunas));
    }
}

// Writes the identification line and then the optional production message and theme from the
// settings. Expects pitch and style back at 0.
void TComandas::SubRodape(TTextPrinter &p, qint32 setor, bool comSetor)
{
    const int colunas = p.EffectiveColumns();
    QString sigla;
    if (comSetor) {
        FuncoesInfo::TInfoSetor s;
        FuncoesInfo::GetInfoSetor(qint16(setor), s);
        // At most three characters, from the abbreviation or else the description; without a
        // sector the text stays empty and only the blanks around it remain.
        sigla = dado(s.Sigla.isEmpty() ? s.Descricao : s.Sigla).left(3);
    }
    const QString esquerda = Funcoes::FormatFloat(Constantes::FormatoDoLancamento, lancamento_) + u' ' + sigla + u' ';
    const QString direita = u' ' + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), agoraDasComandas()).toUpper();
    // What is left between the two ends: 40 columns less 10 on the left and 17 for date and time
    // leave 13. Never negative, as it is used below as a length.
    const int w = qMax(0, colunas - int(esquerda.size()) - int(direita.size()));
    const Funcoes::TInfoSessao &sessao = Funcoes::InfoSessao();
    const QString quem = dado(sessao.NomeDaRede.left(16)) + u'>' + dado(sessao.NomeDoUsuario.left(60)).left(w);
    // Keeping the right end favours the user over the station: with 10 columns "CAIXA01>MARIA"
    // becomes "XA01>MARIA". The asterisks fill whatever remains.
    const QString meio = Funcoes::PadR(quem.right(w) + u' ', w, u'*');
    p.WriteLn(esquerda + meio + direita);

    const QString mensagem = dado(Funcoes::Producao_Mensagem());
    QString tema = dado(Funcoes::Producao_Tema());
    // Leaves before the separating line, so a ticket without either text ends at its
    // identification line.
    if (mensagem.isEmpty() && tema.isEmpty()) return;
    p.Line();
    if (!mensagem.isEmpty()) {
        p.WriteLn(mensagem);
        p.WriteLn();
    }
    if (tema.isEmpty()) return;
    tema.replace(QStringLiteral("«data»"), Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), agoraDasComandas()));
    // The customer is looked up only when the theme asks for the address; without a customer the
    // mark is replaced by nothing rather than printed.
    if (tema.contains(QStringLiteral("«endereço»"))) {
        QString endereco;
        if (!cliente_.isEmpty() && cliente_ != u"0") {
            FuncoesInfo::TInfoFavorecido c;
            FuncoesInfo::GetInfoCliente(cliente_, c);
            endereco = dado(Funcoes::MyEndereco2(c.Endereco, c.Numero, c.Complemento));
        }
        tema.replace(QStringLiteral("«endereço»"), endereco);
    }
    // Measured after the marks are replaced, since they change the length. With 40 columns, 18
    // characters are centred in style 3, 30 are centred plainly, and 55 are written as 40 and 15.
    if (tema.size() <= p.Columns() / 2) {
        p.SetStyle(3);
        p.WriteLn(Funcoes::PadC(tema, p.EffectiveColumns()));
        p.SetStyle(0);
    } else if (tema.size() <= colunas) {
        p.WriteLn(Funcoes::PadC(tema, colunas));
    } else {
        // An address may make the headline longer than a line: none of it is lost.
        emPedacos(p, tema);
    }
}

void TComandas::emPedacos(TTextPrinter &p, const QString &texto)
{
    // At least 1, because the loop below advances by this amount and would never end with 0.
    const int colunas = qMax(1, p.EffectiveColumns());
    if (texto.isEmpty()) {
        p.WriteLn();
        return;
    }
    // 95 characters in 40 columns become lines of 40, 40 and 15; the cut ignores word boundaries.
    for (qsizetype i = 0; i < texto.size(); i += colunas) p.WriteLn(texto.mid(i, colunas));
}

// Only collects the text; avisaFaltas shows it once the printing is over.
void TComandas::falta(const TLinhaDaComanda &linha)
{
    FuncoesInfo::TInfoSetor s;
    FuncoesInfo::GetInfoSetor(qint16(linha.Setor), s);
    const QString setor = s.Descricao.isEmpty() ? QStringLiteral("sem setor") : QStringLiteral("setor ") + dado(s.Descricao);
    const QString item = Funcoes::FormatFloat(Constantes::FormatoDoProduto, linha.Produto) + u' '
                         + dado(linha.Apelido.isEmpty() ? linha.Descricao : linha.Apelido) + QStringLiteral(" (")
                         + setor + QStringLiteral(", impressora ") + QString::number(linha.Impressora) + u')';
    // The same product, sector and printer on several lines of the order is listed once.
    if (!faltas_.contains(item)) faltas_ << item;
}

// Silent when nothing was noted, otherwise one message with an entry per line of text.
void TComandas::avisaFaltas() const
{
    if (faltas_.isEmpty()) return;
    Funcoes::Alerta(QStringLiteral("Estas comandas não foram impressas porque a impressora de produção não está "
                                   "cadastrada ou não tem configuração:\n\n")
                    + faltas_.join(u'\n')
                    + QStringLiteral("\n\nCadastre ou configure a impressora em Impressoras (ou corrija a impressora "
                                     "do produto) e reimprima o pedido."));
}

} // namespace

void SetRelogioDasComandas(std::function<TDateTime()> Relogio) { g_relogioDasComandas = std::move(Relogio); }

void ImprimaPedido2(quint8 Modo, qint32 Lancamento, quint8 Tipo, qint32 Atendimento, qint32 Pedido, qint32 Setor,
                    qint32 Impressora)
{
    // A fresh object for each call, so no lines or missing printers carry over from one order to
    // the next.
    TComandas(Modo, Lancamento, Tipo, Atendimento, Pedido).Imprime(Setor, Impressora);
}

} // namespace FuncoesRestaurante
