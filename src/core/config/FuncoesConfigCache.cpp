/*
 * Answers the business settings from one in-memory struct and goes to the shared store on a miss.
 * A getter looks at its cell; if the cell is unread, it asks ReadSystemConfig for computer 0's
 * row, passing the setting's default, and keeps the converted result. Getters that accept a new
 * value write it first, empty the cell and read again, so the answer is what the store now holds.
 * Branch, sector and audit address come instead from table look-ups and from readers installed at
 * start-up, which must be in place before the values that depend on them are first asked for.
 */
#include "core/config/FuncoesConfigCache.h"

#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"

#include <QtCore/QHash>

#include <array>

namespace Funcoes {

namespace {

// Size of the name array and upper bound of the index PrecoDeVendaDescricao accepts. The stored
// count of tables is not limited by it.
constexpr int kPrecos = 5;

// Every cell ResetConfig clears: a value-initialised Cache is the "not read" state.
struct Cache {
    struct Small { qint16 value = -1; };
    // An empty text is a valid stored value, so a separate flag has to tell it from a cell not yet
    // read.
    struct Text {
        bool read = false;
        QString value;
    };
    // Booleans and 16-bit whole numbers, by getter.
    Small fechamentoDiario, autorizacaoDePagamento, chequesPreDatados, emitirCheques, usaPedidos,
        usaReferencia, imprimirDadosDaEmpresa, controlaEstoque, baixaComposicoes, editarPreco,
        arredondar, usaTEF, cmc7, baixarSemCaixa, kvmt, habilitarQDE, habilitarObservacoes,
        informaOCliente, dispensaTaxa, permiteDescontos, confirmarImpressao, comandaCompleta,
        freteEServico, bloquearAposAConta;
    Small codigoDeBarrasInterno, bloqueioLancamentos, bloqueioRelatorios, comprovanteSimples,
        contarOsClientes, reciboDespesas, reciboReceitas, pedidoTempo, contaTempo, formasDePagamento;
    // Kept in 32 bits, so this number does not go through the 16-bit narrowing of the Small cells.
    qint32 relatoriosDeFechamento = -1;
    Small unidadeLocal, setorLocal;
    // Flagged like the texts: a double has no spare value that could mean "not read", and 0 is
    // this setting's own default.
    bool reajusteRead = false;
    double reajuste = 0;
    bool horaRead = false;
    double hora = 0;
    Text mensagem, tema, producaoMensagem, historicosFormato;
    // PrecosDeVenda fills the count and the names together; the names mean something only while
    // the count is not -1.
    qint16 precos = -1;
    std::array<QString, kPrecos> precoNomes;
    Small informacoesDaNF, calculoDoCusto;
    std::array<Small, 2> formaSugerida, contaSugerida, planoSugerido;   // [0] Despesas, [1] Receitas
    // Here the presence of a key is the "already read" mark, so even a stored -1 is read once.
    // Keys are compared with case.
    QHash<QString, qint16> vias;
};
Cache g_cache;

// Read once per run, beyond ResetConfig.
qint16 g_relatoriosAuditar = -1;

// This code and the readers below lie outside Cache, so ResetConfig leaves them installed. A
// branch or sector already cached stays as it is when the code changes; ResetConfig makes it be
// looked up again.
int g_computadorLocal = 0;
std::function<int()> g_unidadeExclusiva;
std::function<QString()> g_emailAuditoria;
std::function<QString(int)> g_tipoToHistorico;

// The int default selects the ReadSystemConfig overload that rounds ValorReal to a whole number;
// the result is then narrowed to 16 bits. A missing row caches the default, so it costs no second
// query.
qint16 readSmall(Cache::Small &cell, const QString &section, const QString &name, int defaultValue)
{
    if (cell.value == -1) cell.value = qint16(ReadSystemConfig(0, section, name, defaultValue));
    return cell.value;
}

// Goes through the whole-number reader rather than the bool one, because the cell needs three
// states: -1 unread, 1 True, anything else False.
bool readBool(Cache::Small &cell, const QString &section, const QString &name, int defaultValue)
{
    return readSmall(cell, section, name, defaultValue) == 1;
}

QString readText(Cache::Text &cell, const QString &name, int size, const QString &newValue)
{
    // The inner call passes SemNovoValor, which skips this branch, so the recursion is one level
    // deep; it also fills the cell if it was unread. An unchanged text therefore causes no write.
    if (newValue != SemNovoValor && newValue != readText(cell, name, size, SemNovoValor)) {
        WriteSystemConfig(0, SC_CONFIGURACOES, name, newValue, false);
        cell.read = false;
    }
    if (!cell.read) {
        // The cut to size happens on reading; the write above stores newValue in full. The
        // comparison for a change is thus made against the cut text.
        cell.value = ReadSystemConfig(0, SC_CONFIGURACOES, name, QString()).left(size);
        cell.read = true;
    }
    return cell.value;
}

qint16 readMinutes(Cache::Small &cell, const QString &name, int defaultValue, int newValue)
{
    // A negative newValue fails the first test, so a plain read does not touch the store twice.
    // With 15 cached and 20 passed, 20 is written, the cell goes back to -1 and the final read
    // returns 20.
    if (newValue >= 0 && newValue != readSmall(cell, SC_CONFIGURACOES, name, defaultValue)) {
        // The false flag keeps the row when newValue is 0. Deleting it would bring the default (15
        // or 5 minutes) back on the next read.
        WriteSystemConfig(0, SC_CONFIGURACOES, name, newValue, false);
        cell.value = -1;
    }
    return readSmall(cell, SC_CONFIGURACOES, name, defaultValue);
}

// A column of this computer's row of Computadores, 0 becoming 1 (Null counts as 0).
qint16 computerColumn(const char *column)
{
    // Queried afresh on each call; UnidadeLocal and SetorLocal do the caching and call this only
    // with a registered computer code.
    const QVariant value = DataBase::LookupQuery(QStringLiteral("Computadores"), QStringLiteral("Código"),
                                                 QVariant(g_computadorLocal), QString::fromLatin1(column));
    const int number = VarIsNullOrEmpty(value) ? 0 : VarAsInteger(value);
    return qint16(number == 0 ? 1 : number);
}

// The one place that handles a missing reader, so UnidadeLocal and Local_Matriz agree on what that
// case means.
int unidadeExclusiva() { return g_unidadeExclusiva ? g_unidadeExclusiva() : 0; }

} // namespace

// Replacing the whole struct means that a cell added to Cache is cleared without a change here,
// provided its initial value means "not read".
void ResetConfig() { g_cache = Cache{}; }

// Makes one getter per line. The name is the key in the store and may differ from the function's:
// UsaPedidos reads "Pedidos". Renaming a function is harmless to stored data; changing the string
// makes the getter look for another row.
#define FC_BOOL(Getter, cell, section, name, def) \
    bool Getter() { return readBool(g_cache.cell, section, QStringLiteral(name), def); }

FC_BOOL(FechamentoDiario, fechamentoDiario, SC_CONFIGURACOES, "FechamentoDeCaixaDiário", 1)
FC_BOOL(AutorizacaoDePagamento, autorizacaoDePagamento, SC_CONFIGURACOES, "AutorizaçãoDePagamento", 0)
FC_BOOL(ChequesPreDatadosEmAberto, chequesPreDatados, SC_CONFIGURACOES, "ChequesPréDatadosEmAberto", 0)
FC_BOOL(EmitirCheques, emitirCheques, SC_CONFIGURACOES, "EmitirCheques", 1)
FC_BOOL(UsaPedidos, usaPedidos, SC_CONFIGURACOES, "Pedidos", 1)
FC_BOOL(UsaReferencia, usaReferencia, SC_CONFIGURACOES, "UsaReferência", 0)
FC_BOOL(ImprimirDadosDaEmpresa, imprimirDadosDaEmpresa, SC_CONFIGURACOES, "ImprimirDadosDaEmpresa", 1)
FC_BOOL(ControlaEstoque, controlaEstoque, SC_CONFIGURACOES, "ControlaEstoque", 0)
FC_BOOL(BaixaComposicoes, baixaComposicoes, SC_CONFIGURACOES, "BaixaComposições", 1)
FC_BOOL(EditarPrecoDeVenda2, editarPreco, SC_CONFIGURACOES, "EditarPreçoDeVenda", 0)
FC_BOOL(Arredondar2, arredondar, SC_CONFIGURACOES, "Arredondar", 0)
FC_BOOL(UsaTEF, usaTEF, SC_CONFIGURACOES, "TEF", 0)
FC_BOOL(CMC7Ativado, cmc7, SC_CONFIGURACOES, "CMC7", 0)
FC_BOOL(BaixarSemCaixa, baixarSemCaixa, SC_CONFIGURACOES, "BaixarSemCaixaAberto", 1)
FC_BOOL(KVMTAtivo, kvmt, SC_RESTAURANTE, "KVMTAtivo", 0)
FC_BOOL(HabilitarQDE, habilitarQDE, SC_RESTAURANTE, "HabilitarQDE", 1)
FC_BOOL(HabilitarObservacoes, habilitarObservacoes, SC_RESTAURANTE, "HabilitarObservações", 1)
FC_BOOL(InformaOCliente, informaOCliente, SC_RESTAURANTE, "InformarOCliente", 0)
FC_BOOL(DispensaTaxaDeServico, dispensaTaxa, SC_RESTAURANTE, "DispensarTaxaDeServiço", 0)
FC_BOOL(PermiteDescontos, permiteDescontos, SC_RESTAURANTE, "PermitirDescontos", 0)
FC_BOOL(ConfirmarImpressao, confirmarImpressao, SC_RESTAURANTE, "ConfirmarImpressão", 0)
FC_BOOL(ComandaCompleta, comandaCompleta, SC_RESTAURANTE, "ComandaCompleta", 0)
FC_BOOL(FreteEServico, freteEServico, SC_RESTAURANTE, "TaxaDeEntregaÉServiço", 0)
FC_BOOL(BloquearAposAConta, bloquearAposAConta, SC_RESTAURANTE, "BloquearApósAConta", 1)
#undef FC_BOOL

bool Relatorios_Auditar()
{
    if (g_relatoriosAuditar == -1)
        g_relatoriosAuditar = qint16(ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("Relatórios\\Auditar"), 0));
    return g_relatoriosAuditar == 1;
}

// Hands out the number itself, so negative values reach the caller. A stored -1 is still answered
// correctly, at the price of a query per call.
#define FC_SMALL(Getter, cell, section, name, def) \
    qint16 Getter() { return readSmall(g_cache.cell, section, QStringLiteral(name), def); }

FC_SMALL(CodigoDeBarrasInterno, codigoDeBarrasInterno, SC_CONFIGURACOES, "CódigoDeBarrasInterno", 0)
FC_SMALL(BloqueioLancamentos, bloqueioLancamentos, SC_CONFIGURACOES, "BloquearLançamentos", 0)
FC_SMALL(BloqueioRelatorios, bloqueioRelatorios, SC_CONFIGURACOES, "BloquearRelatórios", 0)
FC_SMALL(ComprovanteSimples, comprovanteSimples, SC_CONFIGURACOES, "ComprovanteDeVendasSimples", 0)
FC_SMALL(ContarOsClientes2, contarOsClientes, SC_RESTAURANTE, "ContarOsClientes", 0)
#undef FC_SMALL

qint32 RelatoriosDeFechamento()
{
    if (g_cache.relatoriosDeFechamento == -1)
        g_cache.relatoriosDeFechamento =
            ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("RelatóriosDeFechamento"), 9249);
    return g_cache.relatoriosDeFechamento;
}

// Payments and receipts have their own section and cell, so reading one does not fill the other.
qint16 Recibo_Modelo(int Natureza)
{
    if (Natureza == -1) return readSmall(g_cache.reciboDespesas, QStringLiteral("Despesas"), QStringLiteral("Recibo\\Modelo"), 0);
    if (Natureza == 1) return readSmall(g_cache.reciboReceitas, QStringLiteral("Receitas"), QStringLiteral("Recibo\\Modelo"), 0);
    return 0;
}

qint16 Pedido_TempoLimite(int NewValue)
{
    return readMinutes(g_cache.pedidoTempo, QStringLiteral("Pedido\\TempoLimite"), 15, NewValue);
}

qint16 Conta_TempoLimite(int NewValue)
{
    return readMinutes(g_cache.contaTempo, QStringLiteral("Fechamento\\TempoLimite"), 5, NewValue);
}

bool InformacoesDaFormaDePagamento(qint16 Especie)
{
    // The bits are fetched before Especie is checked, so the first call reads the store even for a
    // kind out of range.
    const qint16 bits = readSmall(g_cache.formasDePagamento, SC_CONFIGURACOES,
                                  QStringLiteral("InformaçõesDaFormaDePagamento"), 0);
    // The range test keeps the shift within the 16 stored bits. With 5 stored (binary 101), kinds
    // 0 and 2 give true and kind 1 gives false.
    return Especie >= 0 && Especie < 16 && (bits & (1 << Especie)) != 0;
}

double ReajusteDeDespesaToleravel()
{
    if (!g_cache.reajusteRead) {
        // The literal 0 is an int and so picks the rounding overload: a stored 2.5 comes back as 2
        // and 3.5 as 4. A default of 0.0 would change the result.
        g_cache.reajuste = ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("ReajusteDeDespesaTolerável"), 0);
        g_cache.reajusteRead = true;
    }
    return g_cache.reajuste;
}

TDateTime HoraInicial()
{
    if (!g_cache.horaRead) {
        // The time is a fraction of a day, 7/24 being about 0.2917. The double default selects the
        // overload that does not round; with the int one the hour would be lost.
        g_cache.hora = ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("HoraInicial"), 7.0 / 24.0);
        g_cache.horaRead = true;
    }
    return TDateTime(g_cache.hora);
}

QString HistoricosFormato()
{
    Cache::Text &cell = g_cache.historicosFormato;
    if (!cell.read) {
        const QString format = ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("Históricos\\Formato"), "0.00.00");
        QString mask;
        // Turns the format into a mask character by character: 0 becomes 9, a point gets a
        // backslash before it, and the rest is copied. "0.00.00" is 9\.99\.99 after the loop.
        for (const QChar c : format) {
            if (c == u'0')
                mask += u'9';
            else if (c == u'.')
                mask += QStringLiteral("\\.");
            else
                mask += c;
        }
        // Done after the loop because it concerns the first position alone; a format that begins
        // with another character, such as a letter, keeps it.
        if (mask.startsWith(u'9')) mask[0] = u'c';
        // The cut counts the four-character suffix, so a mask of up to 26 characters keeps the
        // suffix whole.
        cell.value = (mask + QStringLiteral(";0;_")).left(30);
        cell.read = true;
    }
    return cell.value;
}

qint16 PrecosDeVenda()
{
    if (g_cache.precos == -1) {
        const QString list = ReadSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("PreçosDeVenda"), "1");
        bool ok = false;
        // Parts are counted from 1: part 1 is the count and part i + 2 the name of table i + 1.
        // From 2;"Varejo";"Atacado" come the count 2 and the names Varejo, Atacado, Preço 3, Preço
        // 4 and Preço 5.
        const int count = StringPart(list, u';', 1).trimmed().toInt(&ok);
        // Fills the five names whatever the count says, so PrecoDeVendaDescricao can answer for
        // tables beyond it.
        for (int i = 0; i < kPrecos; ++i) {
            QString name = StringPart(list, u';', i + 2);
            // The settings dialog writes each name in double quotes.
            if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            // Cut after the quotes are removed, so they do not use up any of the 20 characters.
            name = name.left(20);
            g_cache.precoNomes[i] = name.isEmpty() ? QStringLiteral("Preço %1").arg(i + 1) : name;
        }
        // Kept as 16 bits like every count here; the settings dialog allows 1 to 5.
        g_cache.precos = qint16(ok && count >= 1 ? qMin(count, 32767) : 1);
    }
    return g_cache.precos;
}

QString PrecoDeVendaDescricao(int Index)
{
    if (Index == 0) return QStringLiteral("(Padrão)");
    if (Index < 1 || Index > kPrecos) return QStringLiteral("INVÁLIDO");
    // Called for its effect: it fills precoNomes, which is empty at start and after ResetConfig.
    PrecosDeVenda();
    return g_cache.precoNomes[Index - 1];
}

QString MensagemPromocional2(const QString &NewValue)
{
    return readText(g_cache.mensagem, QStringLiteral("MensagemPromocional"), 127, NewValue);
}

QString Producao_Tema(const QString &NewValue)
{
    return readText(g_cache.tema, QStringLiteral("Produção\\Tema"), 40, NewValue);
}

QString Producao_Mensagem(const QString &NewValue)
{
    return readText(g_cache.producaoMensagem, QStringLiteral("Produção\\Mensagem"), 40, NewValue);
}

bool InformacoesDaNF()
{
    return readBool(g_cache.informacoesDaNF, SC_CONFIGURACOES, QStringLiteral("InformaçõesDaNF"), 0);
}

qint16 CalculoDoPrecoDeCusto()
{
    return readSmall(g_cache.calculoDoCusto, SC_CONFIGURACOES, QStringLiteral("CálculoDoPreçoDeCusto"), 30);
}

qint16 NumeroDeVias(const QString &Documento)
{
    const auto kept = g_cache.vias.constFind(Documento);
    if (kept != g_cache.vias.cend()) return *kept;
    // These two documents default to two copies when the store has no row; a stored number wins
    // over either default.
    const bool duas = Documento == u"Recibo" || Documento == u"Transferência";
    const qint16 vias = qint16(ReadSystemConfig(0, QStringLiteral("NÚMERODEVIAS"), Documento, duas ? 2 : 1));
    g_cache.vias.insert(Documento, vias);
    return vias;
}

namespace {

qint16 sugerido(std::array<Cache::Small, 2> &cells, int Natureza, const char *name)
{
    // The check keeps the array index at 0 or 1 and sends any other nature back before a cell or
    // the store is touched.
    if (Natureza != -1 && Natureza != 1) return 0;
    return readSmall(cells[Natureza == 1 ? 1 : 0], Natureza == 1 ? QStringLiteral("Receitas") : QStringLiteral("Despesas"),
                     QString::fromLatin1(name), 0);
}

} // namespace

qint16 FormaDePagamentoSugerida(int Natureza) { return sugerido(g_cache.formaSugerida, Natureza, "FormaDePagamento"); }
qint16 ContaCorrenteSugerida(int Natureza) { return sugerido(g_cache.contaSugerida, Natureza, "ContaCorrente"); }
qint16 PlanoDePagamentoSugerido(int Natureza) { return sugerido(g_cache.planoSugerido, Natureza, "PlanoDePagamento"); }

qint16 UnidadeLocal()
{
    // Without a registered code nothing is stored in the cell, so the look-up happens as soon as
    // SetComputadorLocal has supplied one. Until then even a replica answers -1.
    if (g_cache.unidadeLocal.value == -1 && g_computadorLocal > 0) {
        const int exclusive = unidadeExclusiva();
        // An exclusive unit of 3 gives 3 without a query; 0 goes to the computer's row, where a
        // Unidade of 0 becomes 1.
        g_cache.unidadeLocal.value = exclusive < 1 ? computerColumn("Unidade") : qint16(exclusive);
    }
    return g_cache.unidadeLocal.value;
}

qint16 SetorLocal()
{
    if (g_cache.setorLocal.value == -1 && g_computadorLocal > 0) g_cache.setorLocal.value = computerColumn("Setor");
    return g_cache.setorLocal.value;
}

// Not cached: the reader is asked on each call, so its answer can change during the run.
bool Local_Matriz() { return unidadeExclusiva() == 0; }

QString EMailDestino(const QString &Historico)
{
    const QVariant email =
        DataBase::LookupQuery(QStringLiteral("Históricos"), QStringLiteral("Código"), QVariant(Historico),
                              QStringLiteral("EMail"));
    // Trimmed before the test, so an address made of blanks counts as none and the general audit
    // address is used.
    const QString address = VarIsNullOrEmpty(email) ? QString() : VarAsString(email).trimmed();
    if (!address.isEmpty()) return address;
    return g_emailAuditoria ? g_emailAuditoria() : QString();
}

QString EMailDestino(int TipoDeLancamento)
{
    // Checked first because calling an empty std::function would throw an error that says nothing
    // about the cause.
    if (!g_tipoToHistorico)
        Nunca(QStringLiteral("EMailDestino: sem leitor de históricos por tipo de lançamento"));
    // The reader returns a QString, so this calls the overload for a history code, not itself.
    return EMailDestino(g_tipoToHistorico(TipoDeLancamento));
}

QString SC_ATENDIMENTOSX(qint16 Unidade)
{
    // Two digits is a minimum width: unit 3 gives ATENDIMENTOS_03 and unit 120 gives
    // ATENDIMENTOS_120.
    return QStringLiteral("ATENDIMENTOS_%1").arg(int(Unidade), 2, 10, QLatin1Char('0'));
}

void SetComputadorLocal(int Codigo) { g_computadorLocal = Codigo; }
int ComputadorLocal() { return g_computadorLocal; }
void SetUnidadeExclusivaReader(std::function<int()> reader) { g_unidadeExclusiva = std::move(reader); }
void SetEMailAuditoriaReader(std::function<QString()> reader) { g_emailAuditoria = std::move(reader); }
void SetTipoToHistoricoReader(std::function<QString(int)> reader) { g_tipoToHistorico = std::move(reader); }

} // namespace Funcoes
