/*
 * Prints the analysis of settled and unsettled return-file lines on a landscape A4 sheet. The
 * constructor hangs closures on the bands inherited from T_RL_G1, and they read the current row of
 * qeRelatorio while the report runs. Rows are grouped by outcome and then by file, so they must
 * arrive sorted by Válido, Ocorrência and Arquivo. Printed detail lines feed two running sums, one
 * per outcome and one for the whole report, which the group footer and the summary turn into text
 * through Texto.
 */
#include "collections/fmDLCobrancaRecebimento2_RL.h"

#include "collections/UNCobrancaRecebimento.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"

T_fmDLCobrancaRecebimento2_RL::T_fmDLCobrancaRecebimento2_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u8("_fmDLCobrancaRecebimento2_RL"));
    qrRelatorio->ReportTitle = u8("Baixa de Contas");
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // The sides are swapped to get a 297 x 210 mm sheet. ExactMatch keeps Qt from matching it to
    // the standard upright A4.
    UsaPapel(QPageSize(QSizeF(a4.height(), a4.width()), QPageSize::Millimeter, u8("A4"), QPageSize::ExactMatch));
    Shading = true;

    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
    };
    // Left edge and width of the columns, with a gap of 2 between neighbours: 10 + 32 = 42, next
    // column at 44. The last one ends at 202 + 75 = 277, so widening a column means moving those
    // to its right.
    const TColuna colunas[] = {{"Reg", 0, 8, Qt::AlignRight},          {"Código de Baixa", 10, 32, Qt::AlignLeft},
                               {"Vencmnto", 44, 18, Qt::AlignLeft},    {"Pagmento", 64, 18, Qt::AlignLeft},
                               {"Valor", 84, 18, Qt::AlignRight},      {"Acr", 104, 14, Qt::AlignRight},
                               {"Dsc", 120, 14, Qt::AlignRight},       {"Total", 136, 18, Qt::AlignRight},
                               {"Tarifa", 156, 12, Qt::AlignRight},    {"Histórico", 170, 30, Qt::AlignLeft},
                               {"Memorando", 202, 75, Qt::AlignLeft}};
    qrbnCabecalho->Height = 5;
    for (const TColuna &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u8("qrlb") + QString::number(int(c.esquerda)));
        l->Caption = u8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.alinhamento;
    }
    const auto campo = [this](const char *nome) { return qeRelatorio->FieldByName(u8(nome)); };
    // Zero and negative amounts print as "-", so a discount stored as negative would not show its
    // value.
    const auto dinheiro = [](Currency v) { return v > Currency() ? Funcoes::MyFormatFloat(false, 2, v).trimmed() : u8("-"); };
    const auto data = [](TField *f) {
        return f->IsNull() || f->AsDateTime().value() <= 0 ? QString() : f->AsDateTime().date().toString(u8("dd/MM/yyyy"));
    };
    int i = 0;
    // Must be called once per entry of colunas and in the same order, because i picks the position
    // and names the expression ("qrex0", "qrex1"...). This helper may capture by reference since
    // it runs inside the constructor; the expressions passed to it run later, so they capture by
    // value.
    const auto coluna = [&](std::function<QVariant()> e) {
        auto *t = qrbnDetalhe->Add<TQRExpr>(u8("qrex") + QString::number(i));
        t->Expression = std::move(e);
        t->Left = colunas[i].esquerda, t->Width = colunas[i].largura, t->Alignment = colunas[i].alinhamento;
        ++i;
    };
    coluna([campo] {
        const int r = campo("Registro")->AsInteger();
        return r < 1 ? QString() : QString::number(r).rightJustified(3, u'0');
    });
    coluna([campo] {
        // Text that is empty or not a number converts to 0 and leaves the column blank.
        const qint64 c = campo("CódigoDeBaixa")->AsString().toLongLong();
        return c > 0 ? UNCobrancaRecebimento::CodigoAgrupado(c) : QString();
    });
    coluna([campo, data] { return data(campo("DataDeVencimento")); });
    coluna([campo, data] { return data(campo("DataDePagamento")); });
    coluna([campo, dinheiro] { return dinheiro(campo("ValorDoDocumento")->AsCurrency()); });
    coluna([campo, dinheiro] { return dinheiro(campo("Acréscimos")->AsCurrency()); });
    coluna([campo, dinheiro] { return dinheiro(campo("Descontos")->AsCurrency()); });
    coluna([campo, dinheiro] {
        // Worked out here from the document's value: 100.00 with 5.00 of additions and 2.00 of
        // discounts gives 103.00. Without a document value the cell stays blank, not "-".
        const Currency v = campo("ValorDoDocumento")->AsCurrency();
        return v > Currency() ? dinheiro(v + campo("Acréscimos")->AsCurrency() - campo("Descontos")->AsCurrency())
                              : QString();
    });
    coluna([campo, dinheiro] { return dinheiro(campo("TarifaDeCobrança")->AsCurrency()); });
    coluna([campo] { return campo("Histórico")->AsString(); });
    TQRExpr *memorando = nullptr;
    coluna([campo] {
        QString m;
        if (campo("Conta")->AsInteger() > 0)
            m = FuncoesGerais::MultID(campo("Conta")->AsInteger()) + u8(" ") + campo("Favorecido")->AsString();
        if (!campo("Memorando")->AsString().isEmpty()) m += u8(";") + campo("Memorando")->AsString();
        return m;
    });
    // The memo is the eleventh column, hence "qrex10"; a column inserted before it changes this
    // name.
    memorando = qobject_cast<TQRExpr *>(qrbnDetalhe->findChild<TQRExpr *>(u8("qrex10")));
    // A line the bank or the system flags stands out: credit-bureau ("SPC") notes in red and
    // bold, errors in red.
    auto antes = qrbnDetalhe->BeforePrint;
    // The handler already on the band is kept and runs first. Font and colour are set again for
    // each line because the same expression object prints them all, and a red line would otherwise
    // colour those after it.
    qrbnDetalhe->BeforePrint = [antes, memorando](TQRBand *b, bool &imprime) {
        if (antes) antes(b, imprime);
        if (!memorando) return;
        const QString texto = memorando->Value().toString();
        const bool spc = texto.contains(u8("SPC"), Qt::CaseInsensitive);
        const bool erro = texto.contains(u8("ERRO"), Qt::CaseInsensitive);
        memorando->Font = b->Font;
        memorando->Font.setBold(spc);
        memorando->FontColor = spc || erro ? QColor(Qt::red) : QColor(Qt::black);
        memorando->ParentFont = !(spc || erro);
    };

    // Válido is part of the key, so the same outcome text on a settled and on an unsettled line
    // makes two groups.
    qrgrGrupo->Expression = [campo] { return campo("Válido")->AsString() + u8("|") + campo("Ocorrência")->AsString(); };
    auto *cabecalho = qrgrGrupo->Add<TQRDBText>(u8("qrdbOcorrencia"));
    cabecalho->DataSet = qeRelatorio;
    cabecalho->DataField = u8("Ocorrência");
    cabecalho->Width = 200;
    // The outcome is copied when its header comes up, and the footer's total uses this copy
    // instead of reading the field from whatever row is current by then.
    qrgrGrupo->BeforePrint = [this, campo](TQRBand *, bool &) { ocorrencia_ = campo("Ocorrência")->AsString(); };
    // Inside each outcome, the lines of one file under its name; the shading starts again.
    qrgrArquivo = qrRelatorio->AddBand(rbGroupHeader, u8("qrgrArquivo"));
    qrgrArquivo->Font = Relatorio::ReportFont(8, true);
    qrgrArquivo->Font.setItalic(true);
    qrgrArquivo->ReprintOnNewPage = true;
    // The outcome is repeated in the key so that a file which ends one outcome and begins the next
    // still gets its name printed again.
    qrgrArquivo->Expression = [campo] {
        return campo("Válido")->AsString() + u8("|") + campo("Ocorrência")->AsString() + u8("|") + campo("Arquivo")->AsString();
    };
    exArquivo = qrgrArquivo->Add<TQRExpr>(u8("exArquivo"));
    exArquivo->Left = 4, exArquivo->Width = 270;
    exArquivo->Expression = [campo] { return campo("Arquivo")->AsString(); };
    qrgrArquivo->AfterPrint = [this](TQRBand *, bool impresso) {
        if (impresso) qrbnDetalhe->Color = Qt::white;
    };
    auto conta = qrbnDetalhe->AfterPrint;
    // Sums are taken after printing and skip a line that was suppressed, so the totals agree with
    // what is on paper.
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        if (!impresso) return;
        for (TSomas *s : {&grupo_, &total_}) {
            ++s->n;
            s->valor += campo("ValorDoDocumento")->AsCurrency();
            s->acrescimos += campo("Acréscimos")->AsCurrency();
            s->descontos += campo("Descontos")->AsCurrency();
            s->pago += campo("ValorPago")->AsCurrency();
            s->tarifa += campo("TarifaDeCobrança")->AsCurrency();
        }
    };
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    exTotal = qrbnGrupoRodape->Add<TQRExpr>(u8("exTotal"));
    exTotal->Width = 270;
    exTotal->Expression = [this] { return Texto(u8("Total de ") + ocorrencia_ + u8(":"), grupo_); };
    // Cleared once the footer has shown it, so the next outcome starts from zero; total_ goes on
    // to the summary.
    qrbnGrupoRodape->AfterPrint = [this](TQRBand *, bool) { grupo_ = {}; };
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    qrbnSumario->Height = 6;
    exGTotal = qrbnSumario->Add<TQRExpr>(u8("exGTotal"));
    exGTotal->Top = 1, exGTotal->Width = 270;
    exGTotal->Expression = [this] { return Texto(u8("Total geral:"), total_); };
}

// "Pago" adds up the ValorPago field, not the Total column, which is calculated from value,
// additions and discounts; the two may differ.
QString T_fmDLCobrancaRecebimento2_RL::Texto(const QString &Rotulo, const TSomas &S)
{
    const auto v = [](Currency c) { return Funcoes::MyFormatFloat(false, 2, c).trimmed(); };
    return Rotulo + u8(" ") + QString::number(S.n) + u8("   Valor ") + v(S.valor) + u8("   Acr ") + v(S.acrescimos)
           + u8("   Dsc ") + v(S.descontos) + u8("   Pago ") + v(S.pago) + u8("   Tarifa ") + v(S.tarifa);
}

void T_fmDLCobrancaRecebimento2_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The same report object can run more than once, for instance preview and then printer;
    // without this a second run of 10 lines would total 20.
    grupo_ = total_ = {};
    ocorrencia_.clear();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}
