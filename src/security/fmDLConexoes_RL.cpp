/*
 * Lays out the connection list on upright A4 and keeps its totals. The detail band prints one
 * login per record and its handler raises both counters; the group header remembers the group's
 * value, the group footer prints that value with the group's count and then clears the count, and
 * the summary prints the grand total. The group bands are switched on or off just before printing,
 * according to the grouping given to the constructor. The query must supply a Grupo column and
 * come sorted by it.
 */
#include "security/fmDLConexoes_RL.h"

#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"

T_fmDLConexoes_RL::T_fmDLConexoes_RL(int Agrupar, QObject *parent) : T_RL_G1(parent), agrupar_(Agrupar)
{
    setObjectName(QStringLiteral("_fmDLConexoes_RL"));
    qrRelatorio->ReportTitle = QStringLiteral("Conexões");
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;

    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
    };
    // Edges and widths leave a gap between columns: the first ends at 20 and the next starts at
    // 24. The data below take their places from this same table, by column index.
    const TColuna colunas[] = {{"Conexão", 0, 20, Qt::AlignRight},
                               {"Computador", 24, 45, Qt::AlignLeft},
                               {"Usuário", 71, 45, Qt::AlignLeft},
                               {"Entrada (login)", 118, 32, Qt::AlignLeft},
                               {"Saída (logout)", 152, 32, Qt::AlignLeft}};
    qrbnCabecalho->Height = 5;
    // In the order of colunas; the loop pairs the two by index.
    const char *nomes[] = {"qrlbConexao", "qrlbComputador", "qrlbUsuario", "qrlbEntrada", "qrlbSaida"};
    for (int i = 0; i < 5; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(QString::fromLatin1(nomes[i]));
        l->Caption = QString::fromUtf8(colunas[i].titulo);
        l->Left = colunas[i].esquerda, l->Width = colunas[i].largura, l->Alignment = colunas[i].alinhamento;
    }
    // Looks the field up at the time of the call, so expressions that hold a copy of it read the
    // record being printed.
    const auto campo = [this](const QString &nome) { return qeRelatorio->FieldByName(nome); };
    // This helper and the next refer to the local colunas by reference, so they may be used only
    // inside the constructor. The expressions kept by the report hold campo by value instead.
    const auto texto = [this, &colunas](const char *nome, int coluna, const char *campoDoTexto) {
        auto *t = qrbnDetalhe->Add<TQRDBText>(QString::fromLatin1(nome));
        t->DataSet = qeRelatorio;
        t->DataField = QString::fromUtf8(campoDoTexto);
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura;
        return t;
    };
    const auto expressao = [this, &colunas](const char *nome, int coluna, std::function<QVariant()> e) {
        auto *t = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        t->Expression = std::move(e);
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura, t->Alignment = colunas[coluna].alinhamento;
        return t;
    };
    qrexConexao = expressao("qrexConexao", 0, [campo] { return Funcoes::MultID(campo(QStringLiteral("Código"))->AsInteger()); });
    qrdbComputador = texto("qrdbComputador", 1, "Computador");
    qrdbUsuario = texto("qrdbUsuario", 2, "Usuário");
    qrexEntrada = expressao("qrexEntrada", 3, [campo] { return Funcoes::MyFormatDateTime(campo(QStringLiteral("DataDaInclusão"))->AsDateTime()); });
    qrexSaida = expressao("qrexSaida", 4, [campo] {
        TField *saida = campo(QStringLiteral("DataDaSaída"));
        // A logout that is null, or whose date is not above zero, is shown as not registered; a
        // session still open or one that never recorded its end looks the same here.
        if (saida->IsNull() || saida->AsDateTime().value() <= 0) return QStringLiteral("<não registrada>");
        return Funcoes::MyFormatDateTime(saida->AsDateTime());
    });

    qrgrGrupo->Expression = [campo] { return campo(QStringLiteral("Grupo"))->Value(); };
    qrdbGrupo = qrgrGrupo->Add<TQRDBText>(QStringLiteral("qrdbGrupo"));
    qrdbGrupo->DataSet = qeRelatorio;
    qrdbGrupo->DataField = QStringLiteral("Grupo");
    qrdbGrupo->Width = 120;
    // The count restarts when a group's footer has printed, not when its header is reprinted
    // on a new page.
    qrgrGrupo->BeforePrint = [this, campo](TQRBand *, bool &) { grupo_ = campo(QStringLiteral("Grupo"))->Value(); };
    // The handler already on the band is kept and called first, so that assigning a new one does
    // not lose what the base class does there.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // A band that was held back does not count, so the totals agree with the lines on paper.
        if (impresso) ++noGrupo_, ++total_;
    };
    qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
    exTotal = qrbnGrupoRodape->Add<TQRExpr>(QStringLiteral("exTotal"));
    exTotal->Width = 120;
    // Uses the value remembered by the group header instead of the query's field, so the footer
    // does not depend on which record the query stands on by then. For group Ana with three logins
    // it reads "Total de Ana: 3 conexões".
    exTotal->Expression = [this] {
        return QStringLiteral("Total de ") + grupo_.toString() + QStringLiteral(": ") + Conexoes(noGrupo_);
    };
    // Cleared after printing, because the footer's expression still needs the count; total_ is
    // left to run on to the summary.
    qrbnGrupoRodape->AfterPrint = [this](TQRBand *, bool) { noGrupo_ = 0; };
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    qrbnSumario->Height = 6;
    exGTotal = qrbnSumario->Add<TQRExpr>(QStringLiteral("exGTotal"));
    exGTotal->Top = 1, exGTotal->Width = 120;
    exGTotal->Expression = [this] { return QStringLiteral("Total Geral: ") + Conexoes(total_); };
}

QString T_fmDLConexoes_RL::Conexoes(int Quantidade)
{
    // The pattern holds the stem once with both endings: "ão" for one, "ões" for the plural.
    return Funcoes::Concorda(QStringLiteral("%c conex+ão*ões"), QChar(), Quantidade);
}

// With grouping index 0 both group bands are off, and the constant the query then returns as Grupo
// is not printed. The counters start from zero here so that running the same report again does not
// add to the earlier totals.
void T_fmDLConexoes_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    qrgrGrupo->Enabled = agrupar_ > 0;
    qrbnGrupoRodape->Enabled = agrupar_ > 0;
    noGrupo_ = total_ = 0;
    grupo_ = QVariant();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}
