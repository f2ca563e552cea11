/*
 * Builds one SELECT that turns sales launches, their items and their accounts into signed debit
 * and credit rows, then prints those rows per customer with a running balance. The constructor
 * lays out the bands and installs handlers that run later, while the report prints. The group
 * heading loads the opening balance, each detail row moves it by its value, and the group footer
 * shows what was reached. These handlers share the balance, the two totals and the last launch and
 * customer seen, so the rows must arrive grouped by customer and in the order the query gives
 * them.
 */
#include "customers/fmDIReceitas_RL_Consumo.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/fmDIReceitas_RL_Posicao.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

using namespace Qt::StringLiterals;

QString T_fmDIReceitas_RL_Consumo::Consulta(bool Periodo)
{
    // The NOT is already inside this string, so it can be joined as it stands to the other
    // conditions that must hold.
    const QString cancelada = u"NOT "_s + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false);
    const QString vendas = DataBase::SrvTiposDeVenda() + u" AND "_s + cancelada + u" AND"_s;
    // Builds one member of the union. Conditions are glued by their trailing AND, so tipos must
    // end with AND and propria, which has none, must come last; swapping them breaks the SQL.
    const auto parte = [&](const QString &tipo, const QString &valores, const QString &de, const QString &propria,
                           const QString &tipos) {
        QStringList s{u"SELECT "_s + tipo + u" AS Tipo, L.Cliente, L.Histórico, L.Código AS Lançamento, L.DataDeEmissão, "_s +
                          valores,
                      u"FROM "_s + de, u"WHERE"_s, u"(L.Cliente = :Cliente) AND"_s};
        if (Periodo) s << u"(L.DataDeEmissão BETWEEN :Inicio AND :Fim) AND"_s;
        s << tipos << propria;
        return s.join(u'\n');
    };
    // Fills the columns that a launch amount lacks, so that each part of the union has the same
    // columns in the same order. The zero product and zero payment form also steer these rows to
    // the last branch of the detail handler, which prints Tipo.
    const QString zeros = u"0 AS Conta, 0 AS FormaDePagamento, 0 AS Pedido, 0 AS Item, 0 AS Produto, 1 AS Qde, "_s;
    // Here the sign comes from the account itself, so an advance can fall on either side of the
    // statement.
    const QString contas = u"C.Código AS Conta, C.FormaDePagamento, 0 AS Pedido, 0 AS Item, 0 AS Produto, 1 AS Qde, "
                           "C.Natureza, C.ValorDaConta AS Valor"_s;
    // Launch amounts are read from Lançamentos alone, not through the item join, which would
    // repeat them for each item. A launch with three items and a delivery fee of 5 gives three
    // item rows and one fee row of 5.
    const QStringList partes{
        parte(DataBase::SrvQuotedStr(u"Desconto"_s), zeros + u"1 AS Natureza, L.Abatimento AS Valor"_s, u"Lançamentos L"_s,
              u"(L.Abatimento > 0)"_s, vendas),
        parte(DataBase::SrvQuotedStr(Funcoes::Nomenclatura2(u"Comissão"_s)), zeros + u"-1 AS Natureza, L.Encargos AS Valor"_s,
              u"Lançamentos L"_s, u"(L.Encargos > 0)"_s, vendas),
        parte(DataBase::SrvQuotedStr(u"Taxa de Entrega"_s), zeros + u"-1 AS Natureza, L.ValorDoFrete AS Valor"_s,
              u"Lançamentos L"_s, u"(L.ValorDoFrete > 0)"_s, vendas),
        parte(DataBase::SrvQuotedStr(QString()),
              u"0 AS Conta, 0 AS FormaDePagamento, R.Pedido, R.Item, R.Produto, R.QDE AS Qde, -1 AS Natureza, R.PreçoTotal AS Valor"_s,
              u"(Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido"_s,
              u"(P.Natureza = -1) AND (R.SubItem = 0)"_s, vendas),
        // advance payments, of any kind of launch
        parte(DataBase::SrvQuotedStr(QString()), contas,
              u"(Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Históricos H ON L.Histórico = H.Código"_s,
              u"(ABS(C.Natureza) = 1)"_s,
              u"("_s + DataBase::SrvIIf(u"L.Tipo = 0"_s, u"H.Tipo"_s, u"L.Tipo"_s) + u" = 150) AND "_s + cancelada + u" AND"_s),
        parte(DataBase::SrvQuotedStr(QString()), contas, u"Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento"_s,
              u"(C.Natureza = +1)"_s, vendas),
    };
    // UNION ALL keeps equal rows: two identical amounts are two movements, and a plain UNION would
    // merge them and falsify the balance. Natureza DESC puts the credits of a launch (1) before
    // its debits (-1).
    return u"SELECT "_s + DataBase::SrvQuotedStr(u"Grupo"_s) + u" AS Grupo, G.*\nFROM\n(\n"_s + partes.join(u"\nUNION ALL\n"_s) +
           u"\n) G\nORDER BY Cliente, DataDeEmissão, Lançamento, Natureza DESC"_s;
}

T_fmDIReceitas_RL_Consumo::T_fmDIReceitas_RL_Consumo(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDIReceitas_RL_Consumo"_s);
    qrRelatorio->ReportTitle = u"Favorecidos"_s;
    UsaPapel(QPageSize(QPageSize::A4));
    // The handlers below take this helper by copy because they run after the constructor has
    // returned, when its local variables no longer exist.
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    // Left edges and widths go in pairs, and the same index serves the heading, detail and total
    // of a column. Column 3 starts at 138 and is 16 wide, so it ends at 154, leaving 2 before
    // column 4 at 156.
    const double xs[] = {0, 22, 118, 138, 156, 174};
    const double ws[] = {20, 94, 18, 16, 16, 16};
    const QStringList cab{u"Emissão"_s, u"Descrição"_s, u"Qde"_s, u"Crédito"_s, u"Débido"_s, u"Saldo"_s};
    for (int i = 0; i < 6; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = cab[i], l->Left = xs[i], l->Width = ws[i];
        if (i >= 2) l->Alignment = Qt::AlignRight;
    }
    const auto expr = [&](const char *nome, int i) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i], e->Width = ws[i];
        if (i >= 2) e->Alignment = Qt::AlignRight;
        return e;
    };
    exData = expr("exData", 0);
    exDescricao = expr("exDescricao", 1);
    exQde = expr("exQde", 2);
    exCredito = expr("exCredito", 3);
    exDebito = expr("exDebito", 4);
    exSaldo = expr("exSaldo", 5);

    // the group per customer: its heading and its opening balance
    qrgrGrupo->Expression = [campo] { return campo("Cliente")->Value(); };
    auto *exCliente = qrgrGrupo->Add<TQRExpr>(u"exCliente"_s);
    exCliente->Width = 150;
    exCliente->Expression = [campo] {
        const QString codigo = campo("Cliente")->AsString();
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoCliente(codigo, f);
        return FuncoesGerais::NumeroDoCliente(codigo) + u' ' + f.Nome;
    };
    auto *exAbertura = qrgrGrupo->Add<TQRExpr>(u"exSaldoInicial"_s);
    exAbertura->Left = xs[5], exAbertura->Width = ws[5], exAbertura->Alignment = Qt::AlignRight;
    // Reads the balance when evaluated, so a heading repeated on a later page shows the balance
    // carried so far, not the opening one.
    exAbertura->Expression = [this] { return Funcoes::MyFormatFloat(false, 2, saldo_); };
    qrgrGrupo->BeforePrint = [this, campo, exAbertura](TQRBand *, bool &) {
        const QVariant cliente = campo("Cliente")->Value();
        // Without this return a repeated heading would reload the opening balance and clear the
        // totals halfway through the customer's rows.
        if (cliente == ultimoCliente_) return;   // the heading again on a new page
        ultimoCliente_ = cliente;
        // DataInicial is read at print time, so it has to be set before the report runs.
        saldo_ = FuncoesCaixa::SaldoDeAntecipacao(cliente.toString(), DataInicial);
        creditos_ = debitos_ = Currency();
        ultimoLancamento_ = QVariant();
        exAbertura->FontColor = saldo_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
    };

    qrbnDetalhe->BeforePrint = [this, campo](TQRBand *, bool &) {
        const int natureza = campo("Natureza")->AsInteger();
        const Currency valor = campo("Valor")->AsCurrency();
        const qint32 produto = campo("Produto")->AsInteger();
        const qint16 forma = qint16(campo("FormaDePagamento")->AsInteger());
        // the date once per launch on each page
        const QVariant lancamento = campo("Lançamento")->Value();
        // The date is left blank while consecutive rows belong to the same launch.
        const QString data = lancamento == ultimoLancamento_ ? QString()
                                                             : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, campo("DataDeEmissão")->AsDateTime());
        ultimoLancamento_ = lancamento;
        QString descricao, qde;
        bool negrito = true;
        const auto historicoEForma = [&] {
            FuncoesInfo::TInfoHistorico h;
            FuncoesInfo::GetInfoHistorico(campo("Histórico")->AsString(), h);
            FuncoesInfo::TInfoFormaDePagamento f;
            FuncoesInfo::GetInfoFormaDePagamento(forma, f);
            return h.Descricao + u' ' + f.Descricao;
        };
        // The kind of row is told from its values: a debit with a product is an item, a row with a
        // payment form is an account, and the rest show the label given by the query. Only items
        // get a quantity; the 1 selected for the other rows is not printed.
        if (natureza < 0 && produto > 0) {
            FuncoesInfo::TInfoProduto p;
            FuncoesInfo::GetInfoProduto(produto, p);
            descricao = p.Descricao;
            qde = FuncoesGerais::FormatQde(p.UNE, false, campo("Qde")->AsFloat());
            negrito = false;
        } else if (forma > 0) {
            descricao = historicoEForma();
            if (natureza > 0 && FuncoesInfo::Especie(forma) == 4) {
                const qint64 baixa = PosicaoFinanceira::CodigoDeBaixaDaConta(campo("Conta")->AsInteger());
                // A code of zero adds nothing to the description.
                if (baixa) descricao += u" (Código de baixa: "_s + PosicaoFinanceira::CodigoDeBaixa(baixa) + u')';
            }
        } else {
            descricao = campo("Tipo")->AsString();
        }
        if (natureza > 0) creditos_ += valor;
        else debitos_ += valor;
        // Values come unsigned and Natureza gives the direction. From an opening balance of 50, a
        // credit of 30 gives 80 and a debit of 100 then gives -20, shown in red, with totals of 30
        // and 100.
        saldo_ += natureza > 0 ? valor : -valor;
        negrito_ = negrito;
        // The expressions are replaced for each row and hold copies, since these locals are gone
        // once the handler returns.
        exData->Expression = [data] { return data; };
        exDescricao->Expression = [descricao] { return descricao; };
        exQde->Expression = [qde] { return qde; };
        const QString v = Funcoes::MyFormatFloat(false, 2, valor);
        exCredito->Expression = [v, natureza] { return natureza > 0 ? v : QString(); };
        exDebito->Expression = [v, natureza] { return natureza > 0 ? QString() : v; };
        const QString s = Funcoes::MyFormatFloat(false, 2, saldo_);
        exSaldo->Expression = [s] { return s; };
        exSaldo->FontColor = saldo_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
        for (TQRExpr *e : {exData, exDescricao, exQde, exCredito, exDebito}) e->Font.setBold(negrito);
    };
    // the date comes again at the top of every page
    qrRelatorio->OnStartPage = [this](TQuickRep *) {
        qrbnDetalhe->Color = Qt::white;
        // Only the launch is forgotten here. Clearing the customer too would make the next heading
        // restart the balance.
        ultimoLancamento_ = QVariant();
    };

    auto *lbTotal = qrbnGrupoRodape->Add<TQRLabel>(u"qrlbTotal"_s);
    lbTotal->Caption = u"Total:"_s, lbTotal->Left = xs[1], lbTotal->Width = ws[1] + ws[2], lbTotal->Alignment = Qt::AlignRight;
    // The getter is stored and called when the footer prints; passing a value here would freeze
    // the total at its state during construction.
    const auto total = [&](const char *nome, int i, std::function<Currency()> v) {
        auto *e = qrbnGrupoRodape->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i], e->Width = ws[i], e->Alignment = Qt::AlignRight;
        e->Font.setBold(true);
        e->Expression = [v] { return Funcoes::MyFormatFloat(false, 2, v()); };
        return e;
    };
    total("exTotalCreditos", 3, [this] { return creditos_; });
    total("exTotalDebitos", 4, [this] { return debitos_; });
    // The closing figure is the running balance, so it includes the opening balance and need not
    // equal credits minus debits.
    auto *exSaldoFinal = total("exSaldoFinal", 5, [this] { return saldo_; });
    qrbnGrupoRodape->BeforePrint = [this, exSaldoFinal](TQRBand *, bool &) {
        exSaldoFinal->FontColor = saldo_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
    };
    qrbnSumario->Enabled = false;
}

void T_fmDIReceitas_RL_Consumo::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Clears what an earlier run left behind. The customer must be reset along with the balance:
    // if the same one came first again, its heading would return early and the statement would
    // start from zero instead of its opening balance.
    saldo_ = creditos_ = debitos_ = Currency();
    ultimoLancamento_ = ultimoCliente_ = QVariant();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}
