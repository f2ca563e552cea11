/*
 * Replaces a client's open receivables with newly agreed ones. The dialog simulates the deal
 * through a chain of field rules: the open total less the entry, plus interest, leads to the total
 * due, which up to three payment plans must cover. On posting, negociacao copies the fields into a
 * TNegociacao, Pagamento supplies the new accounts, an optional contract is merged and the
 * operator confirms. Grava then checks the deal again and writes launch, receipt, negotiation,
 * closed accounts and new accounts in one transaction. Authentication of the receipt and printing
 * of slips come after that commit.
 */
#include "finance/fmCNFavorecidosClientes_RN2.h"

#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/GanchosDeCobranca.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesGravaRecibos.h"
#include "records/FuncoesInfo.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/DocumentoDeModelo.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Renegociacao {

namespace {

QString moeda(Currency v) { return Funcoes::MyFormatFloat(true, 2, v); }

// Zero amounts are stored as NULL, both in Negociações and in the accounts being closed.
QVariant ouNulo(Currency v) { return v == Currency() ? QVariant() : QVariant::fromValue(v); }

} // namespace

Currency ValorDosJuros(Currency ValorParcelado, int Parcelas, double Percentual)
{
    const double fator = FuncoesFinanceiras::FatorPrice(Parcelas, Percentual);
    if (Parcelas <= 0 || fator <= 0) return Currency();
    const Currency parcela = Funcoes::Rounded(Funcoes::Arredondar2(), 2, Currency::fromDouble(ValorParcelado.toDouble() * fator));
    const Currency juros = Currency::fromRaw(parcela.raw() * Parcelas) - ValorParcelado;
    return juros > Currency() ? juros : Currency();
}

// Rounds up to the next cent in integer arithmetic, so the instalments never fall short of a
// positive remainder. For 100.00 in 3, (1000000 + 299) / 300 gives 3334 cents, or 33.34. A count
// of zero or less is taken as one, which also avoids a division by zero.
Currency ValorDaParcela(Currency ValorRestante, int Parcelas)
{
    const qint64 n = Parcelas > 0 ? Parcelas : 1;
    const qint64 centavo = 100;   // ten-thousandths in one cent
    const qint64 porParcela = (ValorRestante.raw() + n * centavo - 1) / (n * centavo);
    return Currency::fromRaw(porParcela * centavo);
}

QString Texto(const TNegociacao &N)
{
    QStringList codigos;
    for (const auto &c : N.Antigas) codigos << FuncoesGerais::MultID(c.Codigo);
    QString t = Funcoes::Concorda(u"Conta*s"_s, u' ', N.Antigas.size()) + u": "_s + codigos.join(u", "_s);
    // The principal is spelled out only when a surcharge or a discount makes it differ from the
    // way the negotiated value was reached; otherwise the last figure says it all.
    if (N.Acrescimos + N.Descontos > Currency()) {
        t += u"; principal: "_s + moeda(N.ValorPrincipal);
        if (N.Acrescimos > Currency()) t += u"; acréscimos: "_s + moeda(N.Acrescimos);
        if (N.Descontos > Currency()) t += u"; descontos: "_s + moeda(N.Descontos);
    }
    return t + u"; valor negociado: "_s + moeda(N.TotalEmAberto);
}

// Lays the new accounts out as fixed-width text: ten characters for the date, fourteen for the
// amount and twenty for the payment form, matching the heading. It lines up only in a font of
// constant width.
QString Parcelamento(const FuncoesGrava::TAInfoConta &Novas)
{
    QStringList linhas{u"Vencimento Valor          Forma de Pagamento   Banco/Cheque"_s};
    Currency total;
    for (const auto &c : Novas) {
        // A paid account counts with what was paid; an open one with its value plus surcharges
        // less discounts, so 200.00 with 10.00 and 5.00 counts as 205.00.
        const Currency valor = c.DataDePagamento.value() > 0 ? c.ValorPago : c.ValorDaConta + c.Acrescimos - c.Descontos;
        total += valor;
        FuncoesInfo::TInfoFormaDePagamento f;
        FuncoesInfo::GetInfoFormaDePagamento(c.FormaDePagamento, f);
        QString l = c.DataDeVencimento.date().toString(u"dd/MM/yyyy"_s) + u' '
                    + Funcoes::MyFormatFloat2(false, 2, valor).rightJustified(14) + u' ' + f.Descricao.leftJustified(20, u' ', true);
        // Cheques also show bank and number, padded with zeros: bank 1 and cheque 123 read
        // 001/0000000123. The description before them is cut at twenty characters so that this
        // column stays in place.
        if (f.Especie == 2)
            l += u' ' + QString::number(c.CH.Banco).rightJustified(3, u'0') + u'/'
                 + QString::number(c.CH.Numero).rightJustified(10, u'0');
        linhas << l;
    }
    linhas << u" "_s << u"Total: "_s.leftJustified(10) + u' ' + Funcoes::MyFormatFloat2(false, 2, total).rightJustified(14);
    return linhas.join(u"\r\n"_s);
}

// Supplies name and value pairs for merging into the contract. It runs before Grava, so the new
// accounts have no codes yet and only the old ones are listed as reference.
QList<QPair<QString, QString>> CamposDoContrato(const TNegociacao &N)
{
    const TSqlRows r = TConnection::Default()->Select(
        u"SELECT C.Código, C.Nome, C.Endereço, C.Número, C.Complemento, C.Bairro, C.Cidade, C.UF, C.Telefones, G.Descrição, "
        "C.RG, C.CPF FROM Clientes C LEFT JOIN Grupos G ON C.Grupo = G.Código WHERE C.Código = :C"_s,
        {N.Cliente.toLongLong()});
    // A client that is not found gives an empty list, and value(i) on it returns a null variant,
    // so the fields come out blank instead of failing.
    const QVariantList c = r.rows.value(0);
    const auto s = [&c](int i) { return Funcoes::VarAsString(c.value(i)).trimmed(); };
    QString endereco = s(2);
    if (!endereco.isEmpty()) endereco = Funcoes::MyEndereco2(endereco, Funcoes::VarAsInteger(c.value(3)), s(4));
    // the documents are numbers in the table
    const auto numero = [&c](int i) {
        return Funcoes::VarIsNullOrEmpty(c.value(i)) ? QString() : QString::number(qint64(Funcoes::VarAsFloat(c.value(i))));
    };
    QString cpf = numero(11);
    if (!cpf.isEmpty()) {
        // A numeric column loses leading zeros, so they are put back before the punctuation goes
        // in: 1234567890 becomes 01234567890 and then 012.345.678-90.
        cpf = cpf.rightJustified(11, u'0');
        cpf = cpf.left(3) + u'.' + cpf.mid(3, 3) + u'.' + cpf.mid(6, 3) + u'-' + cpf.mid(9, 2);
    }
    QStringList referencia;
    for (const auto &a : N.Antigas) referencia << FuncoesGerais::MultID(a.Codigo);
    return {{u"Código"_s, s(0)},
            {u"Nome"_s, s(1)},
            {u"Endereço"_s, endereco},
            {u"Número"_s, s(3)},
            {u"Complemento"_s, s(4)},
            {u"Bairro"_s, s(5)},
            {u"Cidade"_s, s(6)},
            {u"UF"_s, s(7)},
            {u"Telefones"_s, s(8)},
            {u"Grupo"_s, s(9)},
            {u"RG"_s, numero(10)},
            {u"CPF"_s, cpf},
            {u"Profissão"_s, QString()},
            {u"EstadoCivil"_s, QString()},
            {u"Dívida"_s, Funcoes::MyFormatFloat2(false, 2, N.TotalEmAberto)},
            {u"DívidaPorExtenso"_s, Funcoes::ExtensoDeGrana(N.TotalEmAberto)},
            {u"Referência"_s, referencia.join(u", "_s)},
            {u"Parcelamento"_s, Parcelamento(N.Novas)}};
}

// Takes N by reference and changes it: the new accounts come back with their codes, and with other
// payment data when there is no cash session. The checks at the top raise before the transaction
// is opened.
TResultado Grava(TNegociacao &N)
{
    if (!Funcoes::DiferencaIrrisoria(N.TotalDevido - N.TotalPago))
        Funcoes::MyExcept_Sorry(u"os valores dos campos 'Total Devido' e 'Total pago' não correspondem."_s);
    if (N.Antigas.isEmpty() || N.Novas.isEmpty()) Funcoes::MyExcept(u"Parâmetro inválido."_s);
    TResultado r;
    r.Texto = Texto(N);
    // Must come before Recebido is summed: with the receipt dates and paid amounts cleared, the
    // sum stays zero and no receipt is made. The loop covers all the new accounts, not just the
    // entry.
    if (!N.CaixaAberto) {
        // no cash session to receive in: the entry too becomes a slip
        const qint16 boleto = FuncoesGerais::EspecieToFormaDePagamento(4, true);
        for (auto &c : N.Novas) {
            c.FormaDePagamento = boleto;
            c.DataDeRecebimento = c.DataDePagamento = TDateTime();
            c.ConexaoDoRecebimento = c.ConexaoDoPagamento = 0;
            c.ValorPago = Currency();
            c.TemCheque = c.TemCartao = false;
        }
    }
    for (const auto &c : N.Novas)
        if (c.DataDeRecebimento.value() > 0) r.Recebido += c.ValorPago;
    const qint32 conexao = Funcoes::InfoSessao().Sessao;

    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    TConnection *cn = TConnection::Default();
    dm::NovaAuditagem(u"Negociação"_s, u"Inclusão"_s, r.Texto);
    FuncoesGrava::TInfoLancamento l;
    l.Tipo = 0;
    l.Status = 256;
    l.Unidade = qint16(Funcoes::UnidadeLocal());
    l.Historico = N.Historico;
    l.Cliente = N.Cliente;
    l.CentroDeResultado = FuncoesGerais::GetCliente_CentroDeResultado(N.Cliente);
    // The launch's memo takes at most 250 characters of the text; the audit entry above receives
    // it whole.
    l.Memorando = r.Texto.left(250);
    l.DataDeEmissao = TDateTime::now();
    l.ValorDoLancamento = N.TotalPago;
    l.Natureza = 1;
    FuncoesGrava::SetLancamento(1, l, false);
    r.Lancamento = l.Codigo;
    // A receipt is written only when something was received on the spot; otherwise Recibo keeps
    // its initial value, and the test on it further down skips the links to accounts.
    if (r.Recebido > Currency()) {
        FuncoesGrava::TInfoRecibo rec;
        rec.Natureza = 1;
        rec.Unidade = qint16(Funcoes::UnidadeLocal());
        rec.DataDePagamento = TDateTime::now();
        rec.ValorPago = r.Recebido;
        rec.Favorecido = N.Nome.left(40);
        FuncoesGrava::SetRecibo(1, rec);
        r.Recibo = rec.Codigo;
    }

    // Where the server numbers the table, the code is read back after the insert. Otherwise it is
    // drawn beforehand and passed as the first column.
    const bool numerada = DataBase::SrvIsSequenced(u"Negociações"_s);
    if (!numerada) r.Negociacao = DataBase::Seq_ID(u"Negociações"_s, u"Código"_s, Constantes::PrimeiroID, Constantes::UltimoID);
    const QString colunas = u"DataDaInclusão, DataDeEdição, Conexão, Válido, Cliente, Fornecedor, ValorPrincipal, Acréscimos, "
                            "Descontos, ValorNegociado, ValorDaEntrada, ValorDosJuros, ValorDaParcela, ValorDevido"_s;
    const QString valores = DataBase::SrvNow() + u", "_s + DataBase::SrvNow()
                            + u", :Conexao, :Valido, :Cliente, NULL, :VP, :A, :D, :VN, :VE, :VJ, :VPa, :VD"_s;
    // The values follow the order of the named parameters in valores, starting with Conexao, which
    // is why the code is prepended when it is passed explicitly. Fornecedor is a literal NULL in
    // the statement and takes no value here.
    QVariantList p{conexao > 0 ? QVariant(conexao) : QVariant(), true, N.Cliente.toLongLong(), ouNulo(N.ValorPrincipal),
                   ouNulo(N.Acrescimos), ouNulo(N.Descontos), ouNulo(N.TotalEmAberto), ouNulo(N.ValorDaEntrada),
                   ouNulo(N.ValorDosJuros), ouNulo(N.ValorDaParcela), ouNulo(N.TotalDevido)};
    if (numerada) {
        cn->Execute(u"INSERT INTO Negociações ("_s + colunas + u") VALUES ("_s + valores + u")"_s, p);
        r.Negociacao = qint32(DataBase::SrvLastID(u"Negociações"_s, true));
    } else {
        p.prepend(r.Negociacao);
        cn->Execute(u"INSERT INTO Negociações (Código, "_s + colunas + u") VALUES (:Codigo, "_s + valores + u")"_s, p);
    }
    // Ties accounts to the negotiation from both sides: the old ones are linked with type N and
    // the new ones with type S.
    const QString liga = u"INSERT INTO Negociações_Contas (Negociação, Conta, DataDeEdição, Tipo) VALUES (:N, :C, "_s
                         + DataBase::SrvNow() + u", :T)"_s;

    // An old account closes only while it is an open receivable: one paid or negotiated
    // meanwhile elsewhere undoes everything.
    const QString fecha = u"UPDATE Contas SET DataDeEdição = "_s + DataBase::SrvNow() + u", DataDePagamento = "_s
                          + DataBase::SrvNow() + u", Natureza = 0, Acréscimos = :A, Descontos = :D, ValorPago = :VP, "
                            "ConexãoDoPagamento = :X, Status = "_s
                          + DataBase::SrvIsNull(u"Status"_s, u"0"_s) + u" "_s + DataBase::SrvBwOr()
                          + u" 128 WHERE (Código = :C) AND (DataDePagamento IS NULL) AND (Natureza = 1)"_s;
    // Each account closes with its own surcharge and discount. The update must hit exactly one
    // row; any other count raises, and leaving without the commit discards what was written so
    // far, the launch and the receipt included.
    for (const auto &a : N.Antigas) {
        if (cn->Execute(fecha, {ouNulo(a.Acrescimos), ouNulo(a.Descontos),
                                ouNulo(a.ValorDaConta + a.Acrescimos - a.Descontos),
                                conexao > 0 ? QVariant(conexao) : QVariant(), a.Codigo})
            != 1)
            Funcoes::MyExcept_Sorry(u"a conta "_s + FuncoesGerais::MultID(a.Codigo)
                                    + u" não está mais em aberto. Nenhum pagamento foi efetivado."_s);
        cn->Execute(liga, {r.Negociacao, a.Codigo, u"N"_s});
    }
    for (auto &c : N.Novas) {
        // The code is zeroed so that the account is written as a new one, and the code it receives
        // is used by the links below. That is why SetConta has to come before both of them.
        c.Codigo = 0;
        c.Lancamento = r.Lancamento;
        c.Natureza = 1;
        FuncoesGrava::SetConta(1, c);
        if (c.DataDeRecebimento.value() > 0 && r.Recibo > 0) FuncoesGrava::SetRecibo_Conta(1, {r.Recibo, c.Codigo});
        cn->Execute(liga, {r.Negociacao, c.Codigo, u"S"_s});
        // Only slips still unpaid are collected for printing; the dialog sends them to the printer
        // once this function has returned.
        if (FuncoesInfo::Especie(c.FormaDePagamento) == 4 && c.DataDePagamento.value() <= 0) r.Boletos << c.Codigo;
    }
    transacao.Commit();
    return r;
}

} // namespace Renegociacao

// =============================================================================================

namespace fmCNFavorecidosClientes_RN2 {

// The fields are handed over before exec because FormShow and the new record read them. The result
// is Gravou, set once Grava has returned, so closing the dialog without a completed negotiation
// gives false.
bool Negociar(int Natureza, const QString &Cliente, const QString &Nome, const FuncoesGrava::TAInfoConta &Contas, qint16 Agente)
{
    if (!ImpressoraDoCaixa::Global()) return false;
    QString historico;
    FuncoesGerais::TipoToHistorico(115, true, historico);
    T_fmCNFavorecidosClientes_RN2 dialogo;
    dialogo.Natureza = Natureza;
    dialogo.Cliente = Cliente;
    dialogo.Nome = Nome;
    dialogo.Agente = Agente;
    dialogo.Contas = Contas;
    dialogo.exec();
    return dialogo.Gravou;
}

} // namespace fmCNFavorecidosClientes_RN2

namespace renegociacao_ui {

// Builds the names of the numbered fields and controls of the three payment slots, so ValorPago
// and 2 give ValorPago2.
QString nome(const char *n, int i) { return QString::fromUtf8(n) + QString::number(i); }

} // namespace renegociacao_ui

using renegociacao_ui::nome;

T_fmCNFavorecidosClientes_RN2::T_fmCNFavorecidosClientes_RN2(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmCNFavorecidosClientes_RN2"_s);
    setWindowTitle(u"Negociação"_s);
    Pagamento = new T_UNPagamento(this);
    // The mask keeps the lower 31 bits, so the conversion to int cannot turn negative. The
    // condition filters the histories and the payment plans below, while the collecting agents are
    // listed without it.
    const QString regras = DataBase::SrvByteInByteSet(int(DataBase::GroupSet() & 0x7FFFFFFFu), u"Regras"_s, false);
    qeHistoricos = ControlesLigados::Lista(this, "qeHistoricos",
                                           u"SELECT Código, Descrição, Nível, Analítico, Natureza FROM Históricos WHERE (Tipo = 115) AND "_s
                                               + regras + u" ORDER BY Nível"_s);
    // The sort key puts plan 1 at the top of the list and leaves the others in order of
    // description.
    qePlanos = ControlesLigados::Lista(this, "qePlanos",
                                       u"SELECT Código, Descrição, Ativo, FormaDePagamento FROM PlanosDePagamento WHERE "_s + regras
                                           + u" AND (Ativo = "_s + DataBase::SrvTrue() + u") AND (Contas = "_s
                                           + DataBase::SrvTrue() + u") ORDER BY "_s
                                           + DataBase::SrvIIf(u"Código = 1"_s, u"0"_s, u"1"_s) + u", Descrição"_s);
    qeAgentes = ControlesLigados::Lista(this, "qeAgentes", u"SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"_s);

    TField *f = campo(u"Favorecido"_s, TFieldType::String, 60);
    const auto dinheiro = [this](const QString &n, const QString &rotulo) {
        TField *x = campo(n, TFieldType::Currency);
        x->DisplayLabel = rotulo;
        x->DisplayFormat = u",0.00"_s;
        x->EditFormat = u"0.00"_s;
        return x;
    };
    dinheiro(u"ValorPrincipal"_s, u"Valor Principal"_s);
    dinheiro(u"Acréscimos"_s, u"Acréscimos"_s);
    dinheiro(u"Descontos"_s, u"Descontos"_s);
    dinheiro(u"TotalEmAberto"_s, u"Em Aberto"_s)->Required = true;
    f = campo(u"Histórico"_s, TFieldType::String, 5);
    f->Required = true;
    f->DisplayLabel = u"Histórico"_s;
    dinheiro(u"ValorDaEntrada"_s, u"Entrada"_s);
    dinheiro(u"ValorParcelado"_s, u"Restante"_s);
    f = campo(u"Parcelas"_s, TFieldType::Smallint);
    f->DisplayLabel = u"Parc. restantes"_s;
    f->Tag |= 1;
    f = campo(u"PercentualDeJuros"_s, TFieldType::Float);
    f->DisplayLabel = u"Juros %"_s;
    f->DisplayFormat = u"0.##%"_s;
    f->Tag |= 1;
    dinheiro(u"ValorDosJuros"_s, u"Valor dos juros"_s)->Tag |= 1;
    dinheiro(u"ValorRestante"_s, u"Total restante"_s);
    dinheiro(u"ValorDaParcela"_s, u"Valor da parcela"_s);
    dinheiro(u"TotalDevido"_s, u"Total Devido"_s);
    for (int n = 1; n <= 3; ++n) {
        f = campo(nome("PlanoDePagamento", n), TFieldType::Smallint);
        f->DisplayLabel = u"Plano de pagamento"_s;
        f->DisplayFormat = u"000"_s;
        dinheiro(nome("ValorPago", n), u"Valor"_s);
    }
    tbParametros->FieldByName(u"PlanoDePagamento1"_s)->Required = true;
    dinheiro(u"TotalPago"_s, u"Total pago"_s)->Required = true;
    f = campo(u"AgenteCobrador"_s, TFieldType::Smallint);
    f->DisplayLabel = u"Agente cobrador"_s;

    QWidget *p = pnCampos;
    // Fields filled by the simulation are made read-only and also left out of the tab order, so
    // the keyboard moves only through those the operator may fill in.
    const auto ed = [this, p](const char *n, const QString &campo_, bool so_leitura = false) {
        auto *e = ControlesLigados::Ligado<TDBEdit>(p, n, dsDados, campo_);
        if (so_leitura) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    edFavorecido = ed("edFavorecido", u"Favorecido"_s, true);
    edValorPrincipal = ed("edValorPrincipal", u"ValorPrincipal"_s, true);
    edAcrescimos = ed("edAcrescimos", u"Acréscimos"_s);
    edDescontos = ed("edDescontos", u"Descontos"_s);
    edTotalEmAberto = ed("edTotalEmAberto", u"TotalEmAberto"_s, true);
    lcHistorico = ControlesLigados::Consulta(p, "lcHistorico", dsDados, u"Histórico"_s, qeHistoricos, u"Descrição"_s, {});
    edValorDaEntrada = ed("edValorDaEntrada", u"ValorDaEntrada"_s);
    edValorParcelado = ed("edValorParcelado", u"ValorParcelado"_s, true);
    edParcelas = ed("edParcelas", u"Parcelas"_s);
    edPercentualDeJuros = ed("edPercentualDeJuros", u"PercentualDeJuros"_s);
    edValorDosJuros = ed("edValorDosJuros", u"ValorDosJuros"_s);
    edValorRestante = ed("edValorRestante", u"ValorRestante"_s, true);
    edValorDaParcela = ed("edValorDaParcela", u"ValorDaParcela"_s, true);
    edTotalDevido = ed("edTotalDevido", u"TotalDevido"_s, true);
    for (int n = 1; n <= 3; ++n) {
        // The two byte arrays keep the generated names alive while the calls below use their
        // constData pointers.
        const QByteArray lc = nome("lcPlanoDePagamento", n).toLatin1(), ev = nome("edValorPago", n).toLatin1();
        lcPlanoDePagamento[size_t(n - 1)] =
            ControlesLigados::Consulta(p, lc.constData(), dsDados, nome("PlanoDePagamento", n), qePlanos, u"Descrição"_s, {});
        edValorPago[size_t(n - 1)] = ed(ev.constData(), nome("ValorPago", n));
        auto *b = new QPushButton(u"..."_s, p);
        b->setObjectName(nome("buValorPago", n));
        b->setToolTip(u"Clique aqui para ver os valores informados."_s);
        b->setFocusPolicy(Qt::NoFocus);
        buValorPago[size_t(n - 1)] = b;
        // Passing true asks for the details of the slot's payment, while the ValorPago rule calls
        // the same method with false.
        fm::Handle(b, &QPushButton::clicked, this, [this, n] { defineSlot(n, true); });
    }
    edTotalPago = ed("edTotalPago", u"TotalPago"_s, true);
    QFont negrito = edTotalPago->font();
    negrito.setBold(true);
    edTotalPago->setFont(negrito);
    lcAgenteCobrador = ControlesLigados::Consulta(p, "lcAgenteCobrador", dsDados, u"AgenteCobrador"_s, qeAgentes,
                                                  u"Descrição"_s, u"(O mesmo do cliente)"_s);

    auto *g = new QGridLayout(p);
    int linha = 0;
    const auto rotulo = [p](const QString &t, QWidget *w) {
        auto *l = new QLabel(t, p);
        l->setBuddy(w);
        return l;
    };
    // Places a label and its control side by side on the current row without moving on, so two
    // pairs can share a row and the caller advances linha itself.
    const auto par = [&](const QString &t, QWidget *w, int coluna = 0) {
        g->addWidget(rotulo(t, w), linha, coluna);
        g->addWidget(w, linha, coluna + 1);
    };
    par(u"&Favorecido:"_s, edFavorecido);
    // Adding the same control again replaces the single cell par gave it with a span of three
    // columns. The history and agent lists below are widened in the same way.
    g->addWidget(edFavorecido, linha++, 1, 1, 3);
    par(u"Valor Principal:"_s, edValorPrincipal);
    ++linha;
    par(u"&Acréscimos:"_s, edAcrescimos);
    par(u"&Descontos:"_s, edDescontos, 2);
    ++linha;
    par(u"Em Aberto:"_s, edTotalEmAberto);
    ++linha;
    par(u"&Histórico:"_s, lcHistorico);
    g->addWidget(lcHistorico, linha++, 1, 1, 3);
    auto *simulacao = new QLabel(u"Simulação "_s, p);
    QFont fs = simulacao->font();
    fs.setBold(true);
    simulacao->setFont(fs);
    g->addWidget(simulacao, linha++, 0, 1, 4);
    par(u"&Entrada:"_s, edValorDaEntrada);
    par(u"Restante:"_s, edValorParcelado, 2);
    ++linha;
    par(u"&Parc. restantes:"_s, edParcelas);
    par(u"&Juros %:"_s, edPercentualDeJuros, 2);
    ++linha;
    par(u"Valor dos juros:"_s, edValorDosJuros);
    par(u"Total restante:"_s, edValorRestante, 2);
    ++linha;
    par(u"Valor da parcela:"_s, edValorDaParcela);
    par(u"Total devido:"_s, edTotalDevido, 2);
    ++linha;
    for (int n = 0; n < 3; ++n) {
        if (n == 0) g->addWidget(rotulo(u"Plano de pa&gamento:"_s, lcPlanoDePagamento[0]), linha, 0);
        g->addWidget(lcPlanoDePagamento[size_t(n)], linha, 1);
        auto *valor = new QHBoxLayout;
        valor->addWidget(edValorPago[size_t(n)]);
        valor->addWidget(buValorPago[size_t(n)]);
        if (n == 0) g->addWidget(rotulo(u"Valor:"_s, edValorPago[0]), linha, 2);
        g->addLayout(valor, linha++, 3);
    }
    par(u"Valor pago:"_s, edTotalPago, 2);
    ++linha;
    par(u"&Agente cobrador:"_s, lcAgenteCobrador);
    g->addWidget(lcAgenteCobrador, linha++, 1, 1, 3);

    // The simulation: each rule runs when one of its inputs changed.
    const auto ao = [this](const QString &n, std::function<void()> regra) {
        // OnChange holds a single handler, so a second call for the same field would replace the
        // first; whatever depends on a field has to go into one rule.
        TField *x = tbParametros->FieldByName(n);
        x->OnChange = [regra = std::move(regra)](TField *) { regra(); };
    };
    // Start of the chain. With a principal of 1000.00, a surcharge of 50.00 and a discount of
    // 30.00, the open total is 1020.00. An entry of 220.00 leaves 800.00; interest of 40.00 makes
    // that 840.00, or 210.00 in each of 4 instalments, and the total due is 220.00 + 840.00 =
    // 1060.00.
    const auto totalEmAberto = [this] {
        define(tbParametros->FieldByName(u"TotalEmAberto"_s), v("ValorPrincipal") + v("Acréscimos") - v("Descontos"));
    };
    ao(u"ValorPrincipal"_s, totalEmAberto);
    ao(u"Acréscimos"_s, totalEmAberto);
    ao(u"Descontos"_s, totalEmAberto);
    const auto parcelado = [this] {
        define(tbParametros->FieldByName(u"ValorParcelado"_s), v("TotalEmAberto") - v("ValorDaEntrada"));
        habilita();
    };
    ao(u"TotalEmAberto"_s, [this, parcelado] { parcelado(); });
    // The remainder has to be refreshed first, because its change runs down the chain to
    // ValorRestante before the next line adds that to the entry.
    ao(u"ValorDaEntrada"_s, [this, parcelado] {
        parcelado();
        define(tbParametros->FieldByName(u"TotalDevido"_s), v("ValorDaEntrada") + v("ValorRestante"));
    });
    const auto juros = [this] {
        define(tbParametros->FieldByName(u"ValorDosJuros"_s),
               Renegociacao::ValorDosJuros(v("ValorParcelado"), tbParametros->FieldByName(u"Parcelas"_s)->AsInteger(),
                                           tbParametros->FieldByName(u"PercentualDeJuros"_s)->AsFloat()));
    };
    const auto restante = [this] { define(tbParametros->FieldByName(u"ValorRestante"_s), v("ValorParcelado") + v("ValorDosJuros")); };
    // The explicit call to restante is needed when the interest does not change, for instance when
    // it stays at zero: define then writes nothing and the rule on ValorDosJuros never fires.
    ao(u"ValorParcelado"_s, [juros, restante] {
        juros();
        restante();
    });
    const auto parcela = [this] {
        define(tbParametros->FieldByName(u"ValorDaParcela"_s),
               Renegociacao::ValorDaParcela(v("ValorRestante"), tbParametros->FieldByName(u"Parcelas"_s)->AsInteger()));
    };
    // A new count changes the instalment even when the interest stays the same, so parcela is
    // called as well and does not wait for the chain.
    ao(u"Parcelas"_s, [juros, parcela] {
        juros();
        parcela();
    });
    ao(u"PercentualDeJuros"_s, juros);
    // An interest amount typed by hand goes straight into the remainder. It holds until the
    // financed value, the count or the rate changes, as each of these calculates it again.
    ao(u"ValorDosJuros"_s, restante);
    ao(u"ValorRestante"_s, [this, parcela] {
        parcela();
        define(tbParametros->FieldByName(u"TotalDevido"_s), v("ValorDaEntrada") + v("ValorRestante"));
    });
    tbParametros->FieldByName(u"PercentualDeJuros"_s)->OnValidate = [](TField *x) {
        if (x->AsFloat() > 100 || x->AsFloat() < 0) Funcoes::MyExcept_Please(u"informe uma taxa de juros de 0 a 100%."_s);
    };
    // An entry above the open total would make the financed value negative, so it is refused
    // before the chain runs.
    tbParametros->FieldByName(u"ValorDaEntrada"_s)->OnValidate = [this](TField *x) {
        if (x->AsCurrency() > v("TotalEmAberto"))
            Funcoes::MyExcept_Please(u"informe um valor igual ou inferior a "_s + Funcoes::MyFormatFloat(true, 2, v("TotalEmAberto"))
                                     + u"."_s);
    };
    for (int n = 1; n <= 3; ++n) {
        // A value belongs to the plan it was entered for, so choosing another plan clears it;
        // habilita then opens or closes this slot and the ones after it.
        ao(nome("PlanoDePagamento", n), [this, n] {
            if (aplicando_) return;
            tbParametros->FieldByName(nome("ValorPago", n))->Clear();
            habilita();
        });
        ao(nome("ValorPago", n), [this, n] {
            if (aplicando_) return;
            // Applies the amount to the slot's plan first and only then adds up the three values,
            // so the total reflects what the fields hold afterwards.
            defineSlot(n, false);
            Currency total;
            for (int k = 1; k <= 3; ++k) total += tbParametros->FieldByName(nome("ValorPago", k))->AsCurrency();
            define(tbParametros->FieldByName(u"TotalPago"_s), total);
        });
    }
}

T_fmCNFavorecidosClientes_RN2::~T_fmCNFavorecidosClientes_RN2() = default;

TField *T_fmCNFavorecidosClientes_RN2::campo(const QString &Nome, TFieldType Tipo, int Tamanho)
{
    tbParametros->AddFieldDef(Nome, Tipo, Tamanho);
    return tbParametros->AddField(Nome, Tipo, fkData, Tamanho);
}

Currency T_fmCNFavorecidosClientes_RN2::v(const char *Nome) const
{
    return tbParametros->FieldByName(QString::fromUtf8(Nome))->AsCurrency();
}

// A value of the simulation: zero shows as empty, and an unchanged value fires nothing.
void T_fmCNFavorecidosClientes_RN2::define(TField *f, Currency Valor)
{
    // Outside an edit nothing is written. The comparison with the current value also keeps the
    // chain of rules from running again over results that have not moved.
    if (!tbParametros->isEditing()) return;
    if (Valor == Currency()) {
        if (!f->IsNull()) f->Clear();
    } else if (f->IsNull() || f->AsCurrency() != Valor)
        f->SetAsCurrency(Valor);
}

void T_fmCNFavorecidosClientes_RN2::habilita()
{
    if (!tbParametros->Active() || !tbParametros->isEditing()) return;
    // Instalments and interest make sense only while something remains after the entry. When the
    // entry covers it all, the three fields are closed and emptied, so no old interest stays in
    // the total due.
    const bool parcelas = v("TotalEmAberto") > v("ValorDaEntrada");
    for (QWidget *w : std::initializer_list<QWidget *>{edParcelas, edPercentualDeJuros, edValorDosJuros}) w->setEnabled(parcelas);
    if (!parcelas)
        for (const QString &n : {u"Parcelas"_s, u"PercentualDeJuros"_s, u"ValorDosJuros"_s})
            if (!tbParametros->FieldByName(n)->IsNull()) tbParametros->FieldByName(n)->Clear();
    // A slot opens only when the one before it has a plan. Removing the first plan therefore
    // empties the second and third, with their values, as anterior stays false for the rest of the
    // loop. Clearing may call this method again through OnChange; that ends because only filled
    // fields are cleared.
    bool anterior = true;
    for (int n = 1; n <= 3; ++n) {
        TField *plano = tbParametros->FieldByName(nome("PlanoDePagamento", n));
        TField *valor = tbParametros->FieldByName(nome("ValorPago", n));
        lcPlanoDePagamento[size_t(n - 1)]->setEnabled(anterior);
        if (!anterior && !plano->IsNull()) plano->Clear();
        const bool comPlano = anterior && plano->AsInteger() > 0;
        edValorPago[size_t(n - 1)]->setEnabled(comPlano);
        buValorPago[size_t(n - 1)]->setEnabled(comPlano);
        valor->Required = comPlano;
        if (!comPlano && !valor->IsNull()) valor->Clear();
        anterior = comPlano;
    }
}

void T_fmCNFavorecidosClientes_RN2::defineSlot(int n, bool Detalhar)
{
    const qint16 plano = qint16(tbParametros->FieldByName(nome("PlanoDePagamento", n))->AsInteger());
    if (plano == 0) return;
    TInfoPagamento &i = infos_[size_t(n - 1)];
    // The slot's former data are discarded, so the details are built again from the current plan,
    // amount and holder each time.
    i = {};
    i.Form = this;
    i.Campo = tbParametros->FieldByName(nome("ValorPago", n));
    i.SP = quint8(n);
    i.Natureza = qint16(Natureza);
    i.Valor = i.Campo->AsCurrency();
    i.Titular = Nome.left(100);
    i.Detalhar = Detalhar;
    FuncoesInfo::GetInfoPlanoDePagamento(plano, i.Plano);
    // The info carries the ValorPago field itself, so a write to it during the call would fire the
    // rule that leads back here; the flag makes the plan and value rules return at once. It is
    // lowered on failure too, or those rules would stay off while the dialog is open.
    aplicando_ = true;
    try {
        Pagamento->DefinePagamento(i);
    } catch (...) {
        aplicando_ = false;
        throw;
    }
    aplicando_ = false;
}

void T_fmCNFavorecidosClientes_RN2::FormShow()
{
    // The dialog accepts receivables only, and at least one of them. The caller must have set both
    // fields before exec.
    if (Natureza != 1 || Contas.isEmpty()) Funcoes::MyExcept(u"Parâmetro inválido."_s);
    DataBase::OpenDataSets({qeHistoricos, qePlanos, qeAgentes});
    for (TDBLookupComboBox *l : {lcHistorico, lcAgenteCobrador, lcPlanoDePagamento[0], lcPlanoDePagamento[1], lcPlanoDePagamento[2]})
        l->RefreshList();
    T_fmDT::FormShow();
    // the only history of the kind is taken and kept
    lcHistorico->setEnabled(qeHistoricos->RecordCount() != 1);
    // Right 9 governs the surcharge and right 8 the discount, both asked for receivables. Without
    // them the amounts brought by the accounts still count but cannot be changed here.
    edAcrescimos->setEnabled(FuncoesCaixa::AcessoFinanceiro2(9, 1, TDateTime()));
    edDescontos->setEnabled(FuncoesCaixa::AcessoFinanceiro2(8, 1, TDateTime()));
    habilita();
}

void T_fmCNFavorecidosClientes_RN2::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_fmDT::tbParametrosNewRecord(DataSet);
    Pagamento->Limpa();
    DataSet->FieldByName(u"Favorecido"_s)->SetAsString(Nome);
    Currency principal, acrescimos, descontos;
    for (const auto &c : std::as_const(Contas)) {
        // An account that already has a payment date stops the new record. Grava tests the same
        // again in the database, since the list may have aged by then.
        if (c.DataDePagamento.value() > 0) Funcoes::MyExcept_Sorry(u"conta já efetivada."_s);
        principal += c.ValorDaConta;
        acrescimos += c.Acrescimos;
        descontos += c.Descontos;
    }
    // Only positive sums are assigned, which leaves the other fields empty. Each assignment fires
    // the rules, so the open total and what follows from it are calculated as the record is
    // filled.
    if (principal > Currency()) DataSet->FieldByName(u"ValorPrincipal"_s)->SetAsCurrency(principal);
    if (acrescimos > Currency()) DataSet->FieldByName(u"Acréscimos"_s)->SetAsCurrency(acrescimos);
    if (descontos > Currency()) DataSet->FieldByName(u"Descontos"_s)->SetAsCurrency(descontos);
    DataBase::AbreDataSet(qeHistoricos);
    if (qeHistoricos->RecordCount() == 1) {
        QString h;
        FuncoesGerais::TipoToHistorico(115, false, h);
        DataSet->FieldByName(u"Histórico"_s)->SetAsString(h);
    }
    FuncoesInfo::TInfoFavorecido f;
    FuncoesInfo::GetInfoCliente(Cliente, f);
    // The client's own collecting agent comes first; the one passed by the caller serves only when
    // the client has none.
    if (f.AgenteCobrador > 0) DataSet->FieldByName(u"AgenteCobrador"_s)->SetAsInteger(f.AgenteCobrador);
    else if (Agente > 0) DataSet->FieldByName(u"AgenteCobrador"_s)->SetAsInteger(Agente);
}

void T_fmCNFavorecidosClientes_RN2::ControlEnter(QWidget *Sender)
{
    T_fmDT::ControlEnter(Sender);
    if (!tbParametros->isEditing()) return;
    for (int n = 1; n <= 3; ++n) {
        if (Sender != edValorPago[size_t(n - 1)]) continue;
        TField *valor = tbParametros->FieldByName(nome("ValorPago", n));
        // Nothing is proposed over a value already entered or for a slot without a plan.
        if (!valor->IsNull() || tbParametros->FieldByName(nome("PlanoDePagamento", n))->AsInteger() == 0) return;
        Currency proposta;
        // The first slot is offered the entry, if there is one; otherwise a slot is offered what
        // the other two leave of the total due. With 1060.00 due and an entry of 220.00, slot 1
        // gets 220.00 and slot 2 then gets 840.00.
        if (n == 1 && v("ValorDaEntrada") != Currency()) proposta = v("ValorDaEntrada");
        else {
            proposta = v("TotalDevido");
            for (int k = 1; k <= 3; ++k)
                if (k != n) proposta -= tbParametros->FieldByName(nome("ValorPago", k))->AsCurrency();
        }
        if (proposta > Currency()) {
            valor->SetAsCurrency(proposta);
            edValorPago[size_t(n - 1)]->selectAll();
        }
    }
}

// Copies the record into a plain structure, so Grava does not depend on the dialog. Novas is left
// empty for the caller to fill, and without a cash printer object the session counts as closed.
Renegociacao::TNegociacao T_fmCNFavorecidosClientes_RN2::negociacao() const
{
    Renegociacao::TNegociacao n;
    n.Cliente = Cliente;
    n.Nome = Nome;
    n.Antigas = Contas;
    n.Historico = tbParametros->FieldByName(u"Histórico"_s)->AsString();
    n.ValorPrincipal = v("ValorPrincipal");
    n.Acrescimos = v("Acréscimos");
    n.Descontos = v("Descontos");
    n.TotalEmAberto = v("TotalEmAberto");
    n.ValorDaEntrada = v("ValorDaEntrada");
    n.ValorDosJuros = v("ValorDosJuros");
    n.ValorDaParcela = v("ValorDaParcela");
    n.TotalDevido = v("TotalDevido");
    n.TotalPago = v("TotalPago");
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    n.CaixaAberto = caixa && caixa->CaixaAberto();
    return n;
}

void T_fmCNFavorecidosClientes_RN2::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    Renegociacao::TNegociacao n = negociacao();
    // Grava makes the same test, but here the focus can first be moved to the total due.
    if (!Funcoes::DiferencaIrrisoria(n.TotalDevido - n.TotalPago)) {
        edTotalDevido->setFocus();
        Funcoes::MyExcept_Sorry(u"os valores dos campos 'Total Devido' e 'Total pago' não correspondem."_s);
    }
    Pagamento->GetContas(n.Novas, 1, Currency(), Currency());
    // The contract is optional: it is merged only if the template exists in the working folder,
    // and opened only if an opener is installed. This comes before the question so that the
    // operator can read it first; nothing has been written to the database yet.
    const QString modelo = Funcoes::InfoSessao().PastaDeTrabalho + u"Contrato de Negociação.html"_s;
    if (QFileInfo::exists(modelo)) {
        Contrato = DocumentoDeModelo::Mescla(modelo, Renegociacao::CamposDoContrato(n), u"Contrato de Negociação"_s);
        if (!Contrato.isEmpty() && DocumentoDeModelo::AbreDocumento) DocumentoDeModelo::AbreDocumento(Contrato);
    }
    // Answering no raises EAbort, which stops the post before Grava is reached.
    if (!Funcoes::Confirma(u"Esta negociação é válida?"_s)) throw EAbort();
    Resultado = Renegociacao::Grava(n);
    Gravou = true;
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Runs after the commit, when the new accounts have the codes that Grava put back into n. With
    // no cash session Recebido is zero, so this step is skipped.
    if (Resultado.Recebido > Currency()) {
        QList<qint32> novas;
        for (const auto &c : std::as_const(n.Novas)) novas << c.Codigo;
        FuncoesCaixa::Autenticacao(true, 1, novas, 1, Resultado.Recibo, caixa ? caixa->Sessao : 0, TDateTime::now(),
                                   Resultado.Recebido, Funcoes::InfoSessao().NomeDoUsuario, Nome,
                                   u"Referente a negociação de "_s + Resultado.Texto);
    }
    if (!Resultado.Boletos.isEmpty()) {
        // The agent chosen in the dialog prevails; an empty field reads as zero and falls back to
        // the agent given by the caller.
        const qint32 agente = DataSet->FieldByName(u"AgenteCobrador"_s)->AsInteger();
        GanchosDeCobranca::ImprimeBoletos3_(agente > 0 ? agente : Agente, Resultado.Boletos);
    }
}
