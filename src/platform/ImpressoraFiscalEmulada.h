#pragma once
// The emulated fiscal printer: one device kept in a folder of this user, standing behind the
// fiscal-printer libraries that Linux lacks. The libraries' entry points (BibliotecaFiscal*.h)
// translate their text formats into the commands below; tests drive the same commands and read
// the journal to see what was printed.
//
// The folder holds
//     programacao.ini   what a technician programs: serial number, maker, firmware, rounding,
//                       clock difference, the 15 tax slots, the 16 payment forms, the 16
//                       non-fiscal totalizers (read at start, rewritten when a command programs)
//     estado.json       the device's memory: fiscal day, open document, items, payments,
//                       counters, totals, restaurant tables; written after every command as a
//                       new file synced to disk and renamed over the old one, so a program killed
//                       at any point leaves the last completed command, as a power cut would
//     bobina.txt        the journal: every printed line, UTF-8, one line per printed line
// The folder is made 0700 and its files 0600; a folder of another user, one others can write,
// or a symbolic link in place of a file is refused (EImpressoraEmulada).
//
// The journal, as tests read it (amounts with a comma and two decimals, no thousands
// separator; quantities with a comma and three decimals; numbers zero-filled as shown):
//     ------------------------------------------------   every document starts with a rule,
//     COO:000012 10/03/2026 10:00:00                     its counter and the device's time,
//     CUPOM FISCAL                                       and its kind: CUPOM FISCAL, CUPOM FISCAL
//                                                        MESA 0012, LEITURA X, REDUCAO Z, RELATORIO
//                                                        GERENCIAL, COMPROVANTE NAO FISCAL,
//                                                        COMPROVANTE NAO FISCAL VINCULADO,
//                                                        CANCELAMENTO DE CUPOM, CONFERENCIA DE MESA
//                                                        0012, LEITURA DA MEMORIA FISCAL,
//                                                        RELATORIO DE MESAS ABERTAS, CARDAPIO
//     ITEM 001 0000000000007 SERVICO 8,700 x 0,50 01 4,35     number, code, description,
//                                                        quantity x unit price, tax index, gross
//     DESCONTO ITEM 001 0,10                             the item's discount, when any
//     CANCELADO ITEM 001 4,25                            an item cancelled (its net total)
//     SUBTOTAL 4,25 / ACRESCIMO 1,00 or DESCONTO 1,00 / TOTAL 5,25      at the total
//     PAGAMENTO Dinheiro 10,00                           each payment, under the device's name
//     TROCO 4,75                                         the change, when any
//     (the promotional text's lines)
//     FIM CUPOM COO:000012 TOTAL 5,25
//     CUPOM CANCELADO COO:000012 TOTAL 5,25              an open or the last coupon cancelled
//     SUPRIMENTO Dinheiro 10,50 / SANGRIA 0,50 / RECEBIMENTO <totalizer> 12,34
//     MESA 0015 LIMPA                                    a table emptied without a sale
//     (report and linked-receipt lines as sent) then FIM RELATORIO GERENCIAL /
//     FIM COMPROVANTE NAO FISCAL VINCULADO
//
// Amounts are whole cents, quantities whole thousandths, rates hundredths of a percent: the
// device keeps no fractions.
//
// Every command answers a TResposta: the library's return code (1 done; 0 nothing answered) and
// the acknowledgement and two status bytes the library reports for the command. A refused
// command sets the status bits of its reason and bit StComandoNaoExecutado. The test knobs act
// on the next commands before the device looks at them.

#include "core/values/Exception.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Plataforma {

// The device's folder cannot be made, read or trusted, or its state cannot be written.
class EImpressoraEmulada : public Exception {
public:
    using Exception::Exception;
};

class TImpressoraFiscalEmulada {
public:
    // Acknowledgements.
    static constexpr int Ack = 6;
    static constexpr int Nak = 21;
    // Status byte 1.
    static constexpr int St1FimDePapel = 128;
    static constexpr int St1PoucoPapel = 64;
    static constexpr int St1ErroNoRelogio = 32;
    static constexpr int St1ImpressoraEmErro = 16;
    static constexpr int St1SemEsc = 8;
    static constexpr int St1ComandoInexistente = 4;
    static constexpr int St1CupomAberto = 2;
    static constexpr int St1NumeroDeParametros = 1;
    // Status byte 2.
    static constexpr int St2TipoDeParametro = 128;
    static constexpr int St2MemoriaFiscalLotada = 64;
    static constexpr int St2CmosNaoVolatil = 32;
    static constexpr int St2AliquotaNaoProgramada = 16;
    static constexpr int St2AliquotasLotadas = 8;
    static constexpr int St2CancelamentoNaoPermitido = 4;
    static constexpr int St2CnpjNaoProgramado = 2;
    static constexpr int St2ComandoNaoExecutado = 1;

    // Return codes of the libraries.
    static constexpr int RetornoOk = 1;
    static constexpr int RetornoSemComunicacao = 0;
    static constexpr int RetornoErroDeExecucao = -1;
    static constexpr int RetornoParametroInvalido = -2;
    static constexpr int RetornoAliquotaNaoProgramada = -3;
    static constexpr int RetornoIniNaoEncontrado = -4;
    static constexpr int RetornoErroNoArquivoDeRetorno = -8;

    struct TResposta {
        int Retorno = RetornoOk;
        int Ack = TImpressoraFiscalEmulada::Ack;
        int St1 = 0;
        int St2 = 0;
        bool ok() const { return Retorno == RetornoOk && Ack == TImpressoraFiscalEmulada::Ack && St1 == 0 && St2 == 0; }
    };

    // Fiscal day: movement opens it; a day whose date has passed without its Z reduction blocks
    // sales until the reduction; after the reduction nothing fiscal is sold until the next date.
    enum TDiaFiscal { dfSemMovimento, dfAberto, dfReducaoPendente, dfReducaoFeita };
    // The document open in the device.
    enum TDocumento { docNenhum, docCupom, docRelatorioGerencial, docComprovanteVinculado, docConferenciaDeMesa };
    // Where an open coupon stands.
    enum TFaseDoCupom { fcVendendo, fcTotalizado, fcPagando };

    struct TAliquota {
        int Centesimos = 0;   // hundredths of a percent: 1800 is 18.00%; 0 an empty slot
        bool Iss = false;
    };
    struct TItem {
        int Numero = 0;          // 1, 2, ... within the coupon
        QString Codigo;
        QString Descricao;
        QString Aliquota;        // "01".."15", "II", "NN", "FF"
        qint64 Milesimos = 0;    // quantity in thousandths
        qint64 PrecoCentavos = 0;
        qint64 DescontoCentavos = 0;
        bool Cancelado = false;
        qint64 TotalCentavos = 0;   // quantity x price (rounded or truncated) less the discount
    };
    struct TPagamento {
        int Forma = 0;   // 1..16
        qint64 Centavos = 0;
    };
    // One record of a table's memory (model 2): what was registered ("R") or cancelled ("C").
    struct TRegistroDeMesa {
        QString Codigo;           // up to 14 digits
        QString Descricao;        // up to 17 characters
        QString Aliquota;         // 2 characters
        qint64 Milesimos = 0;
        qint64 PrecoCentavos = 0;
        qint64 DescontoCentavos = 0;
        bool ComDesconto = false; // the "D" of the item arguments
        QChar Estado = u'R';
    };

    struct TProgramacao {
        QString NumeroDeSerie = QStringLiteral("EMUL00000000001");   // 15 characters
        QString Fabricante = QStringLiteral("EMULADA");
        QString Firmware = QStringLiteral("0310");                  // 4 characters
        bool Trunca = false;             // true: amounts beyond two decimals are truncated
        qint64 DiferencaDoRelogio = 0;   // seconds added to this computer's clock
        std::array<TAliquota, 15> Aliquotas{};
        std::array<QString, 16> FormasDePagamento{};   // slot 1 is "Dinheiro" by default
        std::array<QString, 16> Totalizadores{};       // non-fiscal totalizers
        QStringList Cardapio;                           // lines of the menu (model 2)
    };

    // Everything the device remembers between commands (estado.json).
    struct TEstado {
        TDiaFiscal Dia = dfSemMovimento;
        QDate DataDoMovimento;           // date of the open fiscal day
        QDate DataDaReducao;             // date of the last Z reduction
        TDocumento Documento = docNenhum;
        TFaseDoCupom Fase = fcVendendo;
        int Mesa = -1;                   // the table of a restaurant coupon or conference; -1 none
        QList<TItem> Itens;
        qint64 AcrescimoCentavos = 0;    // after the coupon is totalled: surcharge (> 0) or discount (< 0)
        QList<TPagamento> Pagamentos;
        int Coo = 0;                     // document counter: every document takes the next number
        int CooDoUltimoCupom = 0;        // the last fiscal coupon closed or open
        bool UltimoCupomCancelavel = false;   // the last document was a coupon closed as a sale
        int Crz = 0;                     // Z reductions
        int Cro = 0;                     // restarts (power returns)
        int CuponsCancelados = 0;
        int LeiturasX = 0;
        qint64 GrandeTotalCentavos = 0;
        qint64 VendaBrutaDoDiaCentavos = 0;
        qint64 CancelamentosDoDiaCentavos = 0;
        std::array<qint64, 16> TotaisDasFormas{};       // by payment form, of the day
        std::array<qint64, 16> TotaisNaoFiscais{};      // by non-fiscal totalizer, of the day
        std::array<qint64, 15> TotaisDasAliquotas{};    // by tax slot, of the day
        qint64 LinhasComPoucoPapel = 0;  // lines printed since the paper-low sensor tripped (0: paper ok)
        bool SemPapel = false;
        int Gaveta = 0;                  // drawer openings
        QMap<int, QList<TRegistroDeMesa>> Mesas;   // model 2 table memory
        // The menu the printer keeps (model 21): products 1 to 999 with their description, price
        // and tax index (Codigo holds the code as plain digits); a table or a counter coupon
        // sells only what it holds.
        QList<TRegistroDeMesa> Cardapio;
    };

    // Opens the device of a folder, creating the folder (0700) and a default programming when
    // missing, and reading its state. Relogio replaces this computer's clock (tests).
    explicit TImpressoraFiscalEmulada(const QString &Pasta, std::function<QDateTime()> Relogio = {});
    ~TImpressoraFiscalEmulada();
    TImpressoraFiscalEmulada(const TImpressoraFiscalEmulada &) = delete;
    TImpressoraFiscalEmulada &operator=(const TImpressoraFiscalEmulada &) = delete;

    // The one device of a folder in this process, shared by the libraries loaded on it and by
    // the tests that look at it; made on first use. Esquece drops the process's reference (the
    // next Da opens the folder again, as a new program would).
    static std::shared_ptr<TImpressoraFiscalEmulada> Da(const QString &Pasta);
    static void Esquece(const QString &Pasta);

    const QString &Pasta() const;
    QString ArquivoDaProgramacao() const;
    QString ArquivoDoEstado() const;
    QString ArquivoDaBobina() const;

    const TProgramacao &Programacao() const;
    // Replaces the programming and writes it to programacao.ini.
    void Programa(const TProgramacao &P);
    const TEstado &Estado() const;
    // The device's clock: this computer's (or the replacement's) plus the clock difference.
    QDateTime DataHora() const;
    // Replaces this computer's clock as the device sees it (empty: the real one).
    void DefineRelogio(std::function<QDateTime()> Relogio);
    // The journal as printed so far.
    QString Bobina() const;
    // The last answer (what the libraries' status call reports).
    TResposta UltimaResposta() const;

    // ---- Commands (each saves the state before it answers) ------------------------------------
    // Answers without changing anything: 1 when the device is on and not silent.
    TResposta Consulta();
    // The status as a state: St1CupomAberto while a coupon is open, St1PoucoPapel, St1FimDePapel.
    TResposta VerificaEstado(int *St1, int *St2);
    TResposta AbreCupom(const QString &Consumidor);
    TResposta VendeItem(const QString &Codigo, const QString &Descricao, const QString &Aliquota,
                        qint64 Milesimos, qint64 PrecoCentavos, qint64 DescontoCentavos);
    TResposta CancelaItem(int Numero);
    // The open coupon's subtotal: the items, then the surcharge or discount once totalled.
    TResposta SubTotal(qint64 *Centavos);
    // Surcharge (positive) or discount (negative) on the subtotal; the coupon goes to payment.
    TResposta IniciaFechamento(qint64 AcrescimoCentavos);
    // A payment under the programmed form of that name (case ignored). A name the device does
    // not hold is programmed in the first free slot, here, at cash-in and at a non-fiscal receipt.
    TResposta EfetuaPagamento(const QString &Forma, qint64 Centavos);
    // Closes a paid coupon with its promotional text.
    TResposta TerminaFechamento(const QString &Mensagem);
    // Cancels the open coupon, or else the last coupon when it was the last document.
    TResposta CancelaCupom();
    TResposta LeituraX();
    TResposta ReducaoZ();
    TResposta LeituraMemoriaFiscal(const QDate &Inicial, const QDate &Final);
    // Management report: the first call opens it; each prints its lines.
    TResposta RelatorioGerencial(const QString &Texto);
    TResposta FechaRelatorioGerencial();
    // The card receipt linked to a payment of the last coupon under that form.
    TResposta AbreComprovanteVinculado(const QString &Forma, qint64 Centavos, int Coo);
    TResposta UsaComprovanteVinculado(const QString &Texto);
    TResposta FechaComprovanteVinculado();
    TResposta Suprimento(qint64 Centavos, const QString &Forma);
    TResposta Sangria(qint64 Centavos);
    TResposta NomeiaTotalizador(int Indice, const QString &Nome);
    TResposta RecebimentoNaoFiscal(int Indice, qint64 Centavos, const QString &Forma);
    TResposta AcionaGaveta();
    // Lines printed since the paper-low sensor tripped (0: paper enough).
    TResposta MonitoramentoPapel(qint64 *Linhas);

    // ---- Restaurant (model 2) ----------------------------------------------------------------
    TResposta AbreConferenciaMesa(int Mesa);
    // Prints the table's bill with the surcharge (positive) or discount (negative), closes the conference.
    TResposta FechaConferenciaMesa(qint64 AcrescimoCentavos);
    // Opens the fiscal coupon of a table: the table's registered items become its items.
    TResposta AbreCupomRestaurante(int Mesa, const QString &Consumidor);
    // Registers into the table (and into its open coupon).
    TResposta RegistraVenda(int Mesa, const TRegistroDeMesa &Item);
    // Cancels a quantity of a product in the table (and in its open coupon).
    TResposta CancelaVenda(int Mesa, const TRegistroDeMesa &Item);
    TResposta TransferenciaMesa(int Origem, int Destino);
    TResposta TransferenciaItem(int Origem, const TRegistroDeMesa &Item, int Destino);
    TResposta RelatorioMesasAbertas();
    TResposta ImprimeCardapio();
    // The answer texts of the serial functions (the library writes them to its answer file).
    QString RegistroVendaSerial(int Mesa) const;
    QString RelatorioMesasAbertasSerial() const;

    // ---- Test knobs --------------------------------------------------------------------------
    struct TFalha {
        int Silencio = 0;           // the next N commands answer nothing (return code 0)
        int Nak = 0;                // the next N commands answer NAK
        int St1 = 0, St2 = 0;       // bits added to the next commands' answers...
        int ComStatus = 0;          // ...for this many commands (0: none)
        int RecusaCancelamento = 0; // the next N cancellations of a coupon are refused (St2 = 1)
        int SemArquivoDeRetorno = 0;// the next N serial answers write no answer file
        int PerdeEnergiaApos = -1;  // the power goes after N more commands inside a coupon (-1 never)
        int ErroExtendido = 0;      // the code the next extended-error reading answers (then 0)
        bool XPendente = false;     // an X reading is due (until one is printed)
    };
    TFalha &Falhas();
    // Power: off, every command answers nothing; on again, the device reads its folder as it
    // was left (the commands completed before the cut) and counts a restart.
    void DesligaEnergia();
    void LigaEnergia();
    bool Ligada() const;
    // Paper: lines printed since the sensor tripped (0 clears it), and the end of the roll.
    void DefinePoucoPapel(qint64 Linhas);
    void DefineSemPapel(bool Sem);

    // ---- Restaurant with the printer's menu (model 21) ---------------------------------------
    // Empties the menu.
    TResposta ZeraCardapio();
    // Adds a product (code 1 to 999, a price, a programmed tax index, a description of at most
    // 20 characters); a code already there is refused.
    TResposta AdicionaProdutoCardapio(int Codigo, qint64 PrecoCentavos, const QString &Aliquota,
                                      const QString &Descricao);
    // A menu product as a table record of that quantity and discount; nothing when not in the menu.
    std::optional<TRegistroDeMesa> ProdutoDoCardapio(int Codigo, qint64 Milesimos, qint64 DescontoCentavos) const;
    // Opens a counter coupon (a coupon of no table).
    TResposta AbreCupomBalcao();
    // Sells a menu product on the open counter coupon.
    TResposta VendeItemBalcao(int Codigo, qint64 Milesimos, qint64 DescontoCentavos);
    // Registers, cancels or moves a quantity of a menu product in a table.
    TResposta RegistraVendaDoCardapio(int Mesa, int Codigo, qint64 Milesimos, qint64 DescontoCentavos);
    TResposta CancelaVendaDoCardapio(int Mesa, int Codigo, qint64 Milesimos, qint64 DescontoCentavos);
    TResposta TransfereVendaDoCardapio(int Origem, int Destino, int Codigo, qint64 Milesimos, qint64 DescontoCentavos);
    // Prints a table's bill for checking with a closing text under its items.
    TResposta ConferenciaMesa(int Mesa, const QString &Texto);
    // Empties a table without selling it.
    TResposta LimpaMesa(int Mesa);
    // The answers the model 21 library writes: the menu (a 4-digit count, then records of 44
    // characters: code 4, tax index 2, price 8 in cents, 10 blanks, description 20; then
    // "FIM"), a table (its number in 4 digits, then records of 19 characters: code 4, registered
    // and cancelled quantities in thousandths 5 each, "D" or a blank, discount 4 in cents) and
    // the open tables (a 4-digit count, then each table from 1 to 999 in 3 digits).
    QString CardapioSerial() const;
    QString RegistroDaMesaSerial(int Mesa) const;
    QString MesasAbertasEmGruposDeTres() const;

private:
    struct Dados;
    // Every command passes here: the knobs, the command, the state saved, the answer kept.
    template <class F>
    TResposta executa(bool Imprime, F &&Comando);
    std::unique_ptr<Dados> d;

public:
    // ---- Model 30 --------------------------------------------------------------------------------
    // A discount on an item of the open coupon already sold, before the total: the item's total
    // falls by it (never below one cent) and the journal shows "DESCONTO ITEM nnn 0,10".
    TResposta DescontaItem(int Numero, qint64 DescontoCentavos);
    // ---- Model 250 ---------------------------------------------------------------------------
    // The Z reduction of the movement of a date, which the journal shows after the counters
    // ("DATA DO MOVIMENTO dd/mm/yyyy").
    TResposta ReducaoZ(const QDate &DataDoMovimento);
};

} // namespace Plataforma
