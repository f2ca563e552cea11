/*
 * Lays out a banded report once, in the constructor, and leaves the row values to lambdas that
 * read the current row of qeRelatorio while it prints. Each printed detail row is added to three
 * running sums (group, customer, whole report); rodape ties each sum to the footer that shows it
 * and then clears it. TextoDaConta builds the first column and may run one more query for the row,
 * depending on the kind of payment form. Rows must arrive sorted by group and customer name,
 * because a band breaks wherever its key changes.
 */
#include "customers/fmDICobrancas_RL.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/fmDIReceitas_RL_Posicao.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The sections are positive, negative and zero, so a zero amount prints as a dash.
const QString kMascaraCob = u",0.00;;-"_s;

// Fills the mask from its last character to its first: each 0 takes the next digit from the right,
// other characters are copied. The number is first padded to the count of zeros, so 12345 in
// 0.000.000 gives 0.012.345. Digits beyond the mask go in front instead of being lost: 123456789
// gives 123.456.789.
QString digitosCob(const QString &Mascara, qint64 Valor)
{
    QString d = QString::number(Valor).rightJustified(int(Mascara.count(u'0')), u'0');
    QString r;
    int i = int(d.size()) - 1;
    for (int k = int(Mascara.size()) - 1; k >= 0; --k) r.prepend(Mascara[k] == u'0' ? (i >= 0 ? d[i--] : u'0') : Mascara[k]);
    if (i >= 0) r.prepend(d.left(i + 1));
    return r;
}

} // namespace

// Drops the times before comparing, so an account due yesterday at 23:00 is already one day late
// at 00:10 today.
int T_fmDICobrancas_RL::Atraso(TDateTime Vencimento, TDateTime Hoje)
{
    const QDate v = Vencimento.date(), h = Hoje.date();
    return v < h ? int(v.daysTo(h)) : 0;
}

T_fmDICobrancas_RL::T_fmDICobrancas_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDICobrancas_RL"_s);
    qrRelatorio->ReportTitle = u"Clientes Devedores"_s;
    UsaPapel(QPageSize(QPageSize::A4));
    // Copied by value into the lambdas below, since those run during printing, after the
    // constructor's locals are gone.
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    // the customer's group comes inside the grouping value's
    qrgrCliente = qrRelatorio->AddBand(rbGroupHeader, u"qrgrCliente"_s);
    qrgrCliente->Font = Relatorio::ReportFont(8, true);
    qrgrCliente->Height = 9;
    qrbnClienteRodape = qrRelatorio->AddBand(rbGroupFooter, u"qrbnClienteRodape"_s);
    qrgrCliente->FooterBand = qrbnClienteRodape;
    qrgrGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    // Repeats Grupo in the key so that a customer who closes one group and opens the next still
    // starts a new band; Nome alone would not change there.
    qrgrCliente->Expression = [campo] { return campo("Grupo")->AsString() + campo("Nome")->AsString(); };

    const double xs[] = {0, 88, 104, 114, 132, 148, 164, 182};
    const double ws[] = {86, 15, 9, 16, 14, 15, 16, 8};
    const QStringList cab{u"Conta/Histórico/Memorando"_s, u"Vencto."_s, u"FP"_s,        u"Principal"_s,
                          u"Acrésc."_s,                   u"Emissão"_s, u"Val. Total"_s, u"Atraso"_s};
    for (int i = 0; i < 8; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = cab[i], l->Left = xs[i], l->Width = ws[i];
        // Columns 3, 4, 6 and 7 hold figures and align right. The expr lambda below repeats this
        // test and uses the same xs and ws, which keeps headings over their values.
        if (i == 3 || i == 4 || i >= 6) l->Alignment = Qt::AlignRight;
    }
    auto *exGrupo = qrgrGrupo->Add<TQRExpr>(u"exGrupo"_s);
    exGrupo->Width = 150;
    exGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    auto *exCliente = qrgrCliente->Add<TQRExpr>(u"exCliente"_s);
    exCliente->Width = 100, exCliente->Left = 2;
    exCliente->Expression = [campo] { return campo("Cliente")->AsString() + u' ' + campo("Nome")->AsString(); };
    auto *exFone = qrgrCliente->Add<TQRExpr>(u"exFone"_s);
    exFone->Left = 104, exFone->Width = 50;
    exFone->Expression = [campo] { return u"Fone: "_s + campo("Telefones")->AsString(); };
    auto *exCPF = qrgrCliente->Add<TQRExpr>(u"exCPF"_s);
    exCPF->Left = 156, exCPF->Width = 34;
    exCPF->Expression = [campo] {
        // Read as a double because eleven digits do not fit a 32-bit integer, while a double holds
        // them exactly. Zero prints nothing; 1234567890 regains its leading zero as
        // 012.345.678-90.
        const double cpf = campo("CPF")->AsFloat();
        return cpf != 0 ? u"CPF: "_s + digitosCob(u"000.000.000-00"_s, qint64(cpf)) : QString();
    };
    auto *exEndereco = qrgrCliente->Add<TQRExpr>(u"exEndereco"_s);
    exEndereco->Left = 2, exEndereco->Top = 4.5, exEndereco->Width = 188;
    exEndereco->Font.setBold(false);
    exEndereco->Expression = [campo] {
        if (campo("Endereço")->AsString().isEmpty()) return QString();
        return Funcoes::MyEndereco2(campo("Endereço")->AsString(), campo("Número")->AsInteger(), campo("Complemento")->AsString()) +
               u"  "_s + Funcoes::MyCEP(campo("CEP")->Value()) + u' ' + campo("Cidade")->AsString() + u'-' + campo("UF")->AsString();
    };

    // Adds the detail cell of column i. It may hold xs and ws by reference because it is called
    // only inside this constructor, while v is copied into an expression that lives on.
    const auto expr = [&](const char *nome, int i, std::function<QString()> v) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i], e->Width = ws[i];
        if (i == 3 || i == 4 || i >= 6) e->Alignment = Qt::AlignRight;
        e->Expression = [v] { return v(); };
        return e;
    };
    const auto data = [campo](const char *n) {
        return campo(n)->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, campo(n)->AsDateTime());
    };
    expr("exConta", 0, [this] { return TextoDaConta(); });
    expr("exVencimento", 1, [data] { return data("DataDeVencimento"); });
    expr("exForma", 2, [campo] { return campo("FormaDePagamento_Sigla")->AsString(); });
    expr("exValor", 3, [campo] { return Funcoes::FormatFloat(kMascaraCob, campo("ValorDaConta")->AsFloat()); });
    expr("exAcrescimos", 4, [campo] { return Funcoes::FormatFloat(kMascaraCob, campo("Acréscimos")->AsFloat()); });
    expr("exEmissao", 5, [data] { return data("DataDeEmissão"); });
    expr("exValorTotal", 6, [campo] {
        return Funcoes::FormatFloat(kMascaraCob, (campo("ValorDaConta")->AsCurrency() + campo("Acréscimos")->AsCurrency()).toDouble());
    });
    auto *exAtraso = expr("exAtraso", 7, [campo] {
        const int a = Atraso(campo("DataDeVencimento")->AsDateTime(), TDateTime::now());
        return a > 0 ? Funcoes::FormatFloat(u",##0"_s, a) : QString();
    });
    exAtraso->FontColor = Qt::red;
    Shading = true;
    // Has to follow the expr calls, since it reaches only the controls already on the band.
    for (TQRPrintable *c : qrbnDetalhe->Controls()) c->WordWrap = false;
    // Keeps the handler the band already has, if there is one, so that the new one extends it
    // instead of replacing it.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // A row that did not print stays out of the sums, so the totals match the rows on paper.
        if (!impresso) return;
        for (TSomas *s : {&grupo_, &cliente_, &geral_}) {
            s->Valor += campo("ValorDaConta")->AsCurrency();
            s->Acrescimos += campo("Acréscimos")->AsCurrency();
            ++s->N;
        }
    };
    rodape(qrbnClienteRodape, u"Total do Cliente:"_s, &cliente_);
    rodape(qrbnGrupoRodape, u"Total:"_s, &grupo_);
    rodape(qrbnSumario, u"Total Geral:"_s, &geral_);
    qrbnSumario->Font.setBold(true);
}

// Puts a label, the number of accounts and three sums on a footer band. The lambdas hold the
// pointer, not a copy, so they show the sums as they stand at print time; Somas must therefore
// live as long as the band, as the three members do. The band's AfterPrint is replaced.
void T_fmDICobrancas_RL::rodape(TQRBand *Banda, const QString &Rotulo, TSomas *Somas)
{
    Banda->Height = 5;
    Banda->Font = Relatorio::ReportFont(8, true);
    auto *l = Banda->Add<TQRLabel>(Banda->objectName() + u"Rotulo"_s);
    l->Caption = Rotulo, l->Width = 60;
    auto *n = Banda->Add<TQRExpr>(Banda->objectName() + u"Contas"_s);
    n->Left = 62, n->Width = 40;
    n->Expression = [Somas] { return Funcoes::Concorda(u"%c conta*s"_s, u'*', Somas->N); };
    const auto soma = [&](const QString &nome, double x, double w, std::function<Currency()> v) {
        auto *e = Banda->Add<TQRExpr>(Banda->objectName() + nome);
        e->Left = x, e->Width = w, e->Alignment = Qt::AlignRight;
        e->Expression = [v] { return Funcoes::FormatFloat(kMascaraCob, v().toDouble()); };
    };
    soma(u"Valor"_s, 114, 16, [Somas] { return Somas->Valor; });
    soma(u"Acrescimos"_s, 132, 14, [Somas] { return Somas->Acrescimos; });
    soma(u"Total"_s, 164, 16, [Somas] { return Somas->Valor + Somas->Acrescimos; });
    // the sums start again after the footer printed
    Banda->AfterPrint = [Somas](TQRBand *, bool) { *Somas = TSomas(); };
}

// Joins the account number and history with the memo and launch, when there are such, then adds
// the payment detail that FuncoesFinanceiras::Especie selects. Cheques and cards cost one extra
// query for each row.
QString T_fmDICobrancas_RL::TextoDaConta() const
{
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    QString t = FuncoesGerais::MultID(campo("Conta")->AsFloat()) + u", "_s + campo("Histórico")->AsString();
    if (!campo("Memorando")->AsString().isEmpty()) t += u", "_s + campo("Memorando")->AsString();
    if (campo("Lançamento")->AsFloat() > 0) t += u", Lançamento: "_s + FuncoesGerais::MultID(campo("Lançamento")->AsFloat());
    const qint32 conta = campo("Conta")->AsInteger();
    const int especie = FuncoesFinanceiras::Especie(qint16(campo("FormaDePagamento")->AsInteger()));
    // Kinds 2 and 12 share Contas_CH, and without a row there nothing is added. Bank 1 and number
    // 12345 give CH 001-0.012.345, followed by DVNúmero and Série.
    if (especie == 2 || especie == 12) {
        TQuery q;
        q.SetSQL(u"SELECT Banco, Número, DVNúmero, Série FROM Contas_CH WHERE Conta = :Conta"_s);
        q.Parameters().ParamByName(u"Conta"_s).Value = conta;
        DataBase::AbreDataSet(&q);
        if (!q.Eof())
            t += u" CH "_s + Funcoes::FormatFloat(u"000"_s, q.FieldByName(u"Banco"_s)->AsFloat()) + u'-' +
                 digitosCob(u"0.000.000"_s, q.FieldByName(u"Número"_s)->AsInteger()) + u'-' +
                 q.FieldByName(u"DVNúmero"_s)->AsString() + u' ' + q.FieldByName(u"Série"_s)->AsString();
    } else if (especie == 3) {
        TQuery q;
        q.SetSQL(u"SELECT Número, Autorização FROM Contas_CC WHERE Conta = :Conta"_s);
        q.Parameters().ParamByName(u"Conta"_s).Value = conta;
        DataBase::AbreDataSet(&q);
        const qint16 forma = qint16(campo("FormaDePagamento")->AsInteger());
        // The form code is written even when Contas_CC has no row; number and authorization follow
        // only when the number is filled in.
        t += u" CC "_s + Funcoes::FormatFloat(u"000"_s, forma);
        if (!q.Eof() && !q.FieldByName(u"Número"_s)->AsString().isEmpty())
            t += u'-' + FuncoesGerais::MyCCNumero(forma, q.FieldByName(u"Número"_s)->AsString()) + u" at "_s +
                 Funcoes::FormatFloat(u",0"_s, q.FieldByName(u"Autorização"_s)->AsFloat());
    } else if (especie == 4) {
        const qint64 c = PosicaoFinanceira::CodigoDeBaixaDaConta(conta);
        if (c) t += u" CB "_s + PosicaoFinanceira::CodigoDeBaixa(c);
    }
    return t;
}
