/*
 * Turns a JSON report definition into a report that can be printed or exported. LeArquivo screens
 * and reads the file, Interpreta checks it and fills a TDefinicao, throwing at the first fault,
 * and TRelatorioDefinido lays out its bands counting on those checks. Abre then runs the statement
 * with the caller's values; the exports work from qeRelatorio and do not call Open themselves.
 * Running totals live in acumulados_, which shares its indexes with def_.Totais: printed detail
 * rows feed it, and the expressions in the group footer and the summary read it.
 */
#include "shell/relatorios/Definicao.h"

#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DataBaseForm.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace Definicao {

namespace {

// Never returns, which lets alinhamento and pagina end on a call to it and lets Interpreta go on
// without testing each result again.
[[noreturn]] void recusa(const QString &origem, const QString &causa)
{
    throw Exception(QStringLiteral("Desculpe, a definição de relatório \"%1\" não pode ser usada: %2. "
                                   "Corrija o arquivo e tente de novo.")
                        .arg(origem, causa));
}

// A missing key, or a value that is not a string, gives an empty text, so callers treat both as
// "not given".
QString texto(const QJsonObject &o, const char *chave) { return o.value(QLatin1String(chave)).toString().trimmed(); }

// Left is the default for an absent name; an unknown name is refused rather than replaced, so a
// typing mistake does not pass unnoticed.
Qt::Alignment alinhamento(const QString &nome, const QString &origem)
{
    const QString n = nome.toLower();
    if (n.isEmpty() || n == u"esquerda") return Qt::AlignLeft;
    if (n == u"direita") return Qt::AlignRight;
    if (n == u"centro") return Qt::AlignHCenter;
    recusa(origem, QStringLiteral("o alinhamento \"%1\" não existe (use esquerda, direita ou centro)").arg(nome));
}

QPageSize pagina(const QString &nome, const QString &origem)
{
    const QString n = nome.toLower();
    if (n.isEmpty() || n == u"a4") return QPageSize(QPageSize::A4);
    if (n == u"carta") return QPageSize(QPageSize::Letter);
    if (n == u"ofício" || n == u"oficio") return QPageSize(QPageSize::Legal);
    recusa(origem, QStringLiteral("o tamanho de página \"%1\" não existe (use A4, Carta ou Ofício)").arg(nome));
}

// The statement may come as one text or as a list of lines.
QString sql(const QJsonValue &v)
{
    // ["SELECT A", "FROM T"] becomes two lines joined by a line feed. An entry that is not a
    // string becomes an empty line, and any other kind of value gives an empty statement, which
    // Interpreta refuses.
    if (v.isArray()) {
        QStringList linhas;
        for (const QJsonValue &l : v.toArray()) linhas << l.toString();
        return linhas.join(u'\n');
    }
    return v.toString();
}

} // namespace

// Origem only names the source in the error messages. The steps run from the format version to the
// totals, because the totals are checked against the columns already read.
TDefinicao Interpreta(const QByteArray &Texto, const QString &Origem)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(Texto, &erro);
    if (erro.error != QJsonParseError::NoError)
        recusa(Origem, QStringLiteral("o texto não está no formato esperado (posição %1: %2)").arg(erro.offset).arg(erro.errorString()));
    if (!doc.isObject()) recusa(Origem, QStringLiteral("o arquivo não contém uma definição"));
    const QJsonObject o = doc.object();

    TDefinicao d;
    if (!o.value(QLatin1String("formato")).isDouble()) recusa(Origem, QStringLiteral("falta a versão do formato (\"formato\")"));
    // toInt gives 0 for a number that is not whole, so 1.5 falls below the range and is refused
    // like an unknown version.
    d.Versao = o.value(QLatin1String("formato")).toInt();
    if (d.Versao < 1 || d.Versao > VersaoAtual)
        recusa(Origem, QStringLiteral("a versão %1 do formato é desconhecida deste programa (ele lê até a versão %2)")
                           .arg(d.Versao)
                           .arg(VersaoAtual));
    d.Titulo = texto(o, "titulo");
    if (d.Titulo.isEmpty()) recusa(Origem, QStringLiteral("falta o título (\"titulo\")"));
    d.SQL = sql(o.value(QLatin1String("sql"))).trimmed();
    if (d.SQL.isEmpty()) recusa(Origem, QStringLiteral("falta a consulta (\"sql\")"));
    // Checked before anything else uses the statement; Abre later runs this same text.
    if (!funcoes2::SomenteConsulta(d.SQL))
        recusa(Origem, QStringLiteral("a consulta deve ser um único SELECT (ou WITH), nunca um comando que altere o banco de dados"));
    // The parameter names come from the statement itself, so the file has no separate list that
    // could disagree with it.
    d.Parametros = TConnection::ParameterNames(d.SQL);

    // A missing "pagina" section reads as an empty object and ends in A4 with the default
    // orientation. "grupo" and "totais" may be left out in the same way; "colunas" may not.
    const QJsonObject pg = o.value(QLatin1String("pagina")).toObject();
    d.Pagina = pagina(texto(pg, "tamanho"), Origem);
    const QString orientacao = texto(pg, "orientacao").toLower();
    if (orientacao == u"paisagem") d.Orientacao = QPageLayout::Landscape;
    else if (!orientacao.isEmpty() && orientacao != u"retrato")
        recusa(Origem, QStringLiteral("a orientação \"%1\" não existe (use retrato ou paisagem)").arg(orientacao));

    for (const QJsonValue &v : o.value(QLatin1String("colunas")).toArray()) {
        const QJsonObject c = v.toObject();
        TColuna coluna;
        coluna.Campo = texto(c, "campo");
        if (coluna.Campo.isEmpty()) recusa(Origem, QStringLiteral("uma coluna não diz o seu campo (\"campo\")"));
        // A title given as empty is kept and prints no heading; only a missing one falls back to
        // the field name.
        coluna.Titulo = c.contains(QLatin1String("titulo")) ? texto(c, "titulo") : coluna.Campo;
        if (c.contains(QLatin1String("largura"))) {
            // Text in place of a number reads as 0 and is refused with the zero and negative
            // widths. Without "largura" the width preset in TColuna stays.
            coluna.Largura = c.value(QLatin1String("largura")).toDouble();
            if (coluna.Largura <= 0)
                recusa(Origem, QStringLiteral("a largura da coluna \"%1\" deve ser um número de milímetros maior que zero").arg(coluna.Campo));
        }
        coluna.Alinhamento = alinhamento(texto(c, "alinhamento"), Origem);
        coluna.Formato = texto(c, "formato");
        d.Colunas << coluna;
    }
    if (d.Colunas.isEmpty()) recusa(Origem, QStringLiteral("não há colunas (\"colunas\")"));

    const QJsonObject g = o.value(QLatin1String("grupo")).toObject();
    // An empty group field means no grouping; the constructor decides by this alone.
    d.GrupoCampo = texto(g, "campo");
    d.GrupoTitulo = g.contains(QLatin1String("titulo")) ? texto(g, "titulo") : d.GrupoCampo;

    // A total is printed under its column and takes position and width from it, so it needs one.
    // Since no column has an empty field, a total without "campo" is refused here too.
    auto temColuna = [&](const QString &campo) {
        for (const TColuna &c : d.Colunas)
            if (c.Campo.compare(campo, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const QJsonValue &v : o.value(QLatin1String("totais")).toArray()) {
        const QJsonObject t = v.toObject();
        TTotal total;
        total.Campo = texto(t, "campo");
        if (!temColuna(total.Campo))
            recusa(Origem, QStringLiteral("o total do campo \"%1\" não tem uma coluna em que ser impresso").arg(total.Campo));
        const QString tipo = texto(t, "tipo").toLower();
        if (tipo == u"contagem") total.Tipo = TTotal::Contagem;
        else if (tipo.isEmpty() || tipo == u"soma") total.Tipo = TTotal::Soma;
        else recusa(Origem, QStringLiteral("o tipo de total \"%1\" não existe (use soma ou contagem)").arg(tipo));
        total.Formato = texto(t, "formato");
        d.Totais << total;
    }
    return d;
}

// Doubt counts as yes: a file that cannot be examined gives true. The owner must be the effective
// user or root, and neither the group nor others may have write permission, so mode 0644 passes
// and 0664 does not. stat follows links, so the target is what gets judged.
bool OutrosPodemAlterar(const QString &Arquivo)
{
    struct stat st {};
    if (::stat(QFile::encodeName(Arquivo).constData(), &st) != 0) return true;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

TDefinicao LeArquivo(const QString &Arquivo)
{
    QFile f(Arquivo);
    if (!f.exists())
        throw Exception(QStringLiteral("Desculpe, a definição de relatório \"%1\" não existe. Verifique a pasta dos relatórios.").arg(Arquivo));
    // Its statement runs for every user who sees the report: a file someone else can change
    // would let that someone run SQL in this user's name.
    if (OutrosPodemAlterar(Arquivo))
        throw Exception(QStringLiteral("Desculpe, a definição de relatório \"%1\" pode ser alterada por outros usuários e não será usada. "
                                       "Deixe o arquivo somente com permissão de escrita do seu dono (chmod go-w).")
                            .arg(Arquivo));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Desculpe, não foi possível ler a definição de relatório \"%1\": %2.").arg(Arquivo, f.errorString()));
    return Interpreta(f.readAll(), Arquivo);
}

} // namespace Definicao

// ---------------------------------------------------------------------------------------------

namespace {
constexpr double Espaco = 2;   // millimetres between columns
}

TRelatorioDefinido::TRelatorioDefinido(const Definicao::TDefinicao &Definicao, QObject *parent)
    : T_RL_G1(parent), def_(Definicao)
{
    setObjectName(QStringLiteral("RelatorioDefinido"));
    qrRelatorio->ReportTitle = def_.Titulo;
    QPageSize papel = def_.Pagina;
    if (def_.Orientacao == QPageLayout::Landscape) {
        const QSizeF s = papel.size(QPageSize::Millimeter);
        // Landscape is made by swapping the sides, so A4 goes from 210 x 297 mm to 297 x 210 mm;
        // the layout below then only deals with a width.
        papel = QPageSize(QSizeF(s.height(), s.width()), QPageSize::Millimeter, papel.name(), QPageSize::ExactMatch);
    }
    const double largura = UsaPapel(papel);

    qrbnCabecalho->Height = 5;
    // Heading and data of a column share the same left edge, also kept in esquerdas_ for totalEm.
    // With widths 30 and 50 the columns start at 0 and 32, and a third would start at 84.
    double x = 0;
    for (int i = 0; i < def_.Colunas.size(); ++i) {
        const Definicao::TColuna &c = def_.Colunas[i];
        esquerdas_ << x;
        auto *titulo = qrbnCabecalho->Add<TQRLabel>(QStringLiteral("qrlbColuna%1").arg(i + 1));
        titulo->Caption = c.Titulo;
        titulo->Left = x, titulo->Width = c.Largura, titulo->Alignment = c.Alinhamento;
        auto *dado = qrbnDetalhe->Add<TQRDBText>(QStringLiteral("qrdbColuna%1").arg(i + 1));
        dado->DataSet = qeRelatorio;
        dado->DataField = c.Campo;
        dado->Mask = c.Formato;
        dado->Left = x, dado->Width = c.Largura, dado->Alignment = c.Alinhamento;
        x += c.Largura + Espaco;
    }
    qrbnDetalhe->Height = 4.5;

    const bool agrupa = !def_.GrupoCampo.isEmpty();
    qrgrGrupo->Enabled = agrupa;
    if (agrupa) {
        qrgrGrupo->Height = 6;
        const QString campo = def_.GrupoCampo;
        // The field is looked up at each evaluation, since the query is opened only after
        // construction and may be opened again. A closed query or an unknown field gives a null
        // value, the same for all rows.
        qrgrGrupo->Expression = [this, campo]() -> QVariant {
            const TField *f = qeRelatorio->Active() ? qeRelatorio->FindField(campo) : nullptr;
            return f ? f->Value() : QVariant();
        };
        auto *rotulo = qrgrGrupo->Add<TQRExpr>(QStringLiteral("qrexGrupo"));
        rotulo->Width = largura;
        const QString titulo = def_.GrupoTitulo;
        rotulo->Expression = [this, campo, titulo]() -> QVariant {
            const TField *f = qeRelatorio->Active() ? qeRelatorio->FindField(campo) : nullptr;
            return titulo + QStringLiteral(": ") + (f ? f->DisplayText() : QString());
        };
    }

    // Sized before any total is added: the expressions index this list without checking.
    acumulados_.resize(def_.Totais.size());
    if (!def_.Totais.isEmpty()) {
        qrbnGrupoRodape->Height = 5;
        qrbnGrupoRodape->Font = Relatorio::ReportFont(8, true);
        qrbnSumario->Height = 6;
        qrbnSumario->Font = Relatorio::ReportFont(8, true);
        for (int i = 0; i < def_.Totais.size(); ++i) {
            // The same total appears in both bands, one reading the group's sum and the other the
            // sum of the whole report.
            if (agrupa) totalEm(qrbnGrupoRodape, i, true);
            totalEm(qrbnSumario, i, false);
        }
    } else {
        qrbnGrupoRodape->Height = 1;
        qrbnSumario->Enabled = false;
    }

    // the detail's own after-print counts printed rows: keep it and add the sums
    auto contaLinhas = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, contaLinhas](TQRBand *b, bool impressa) {
        if (contaLinhas) contaLinhas(b, impressa);
        if (impressa) acumula();
    };
    auto rodape = qrbnGrupoRodape->AfterPrint;
    // The group sum is cleared only after its footer has printed. Rows of 10 and 20 in one group
    // and 5 in the next print 30, then 5, and 35 in the summary.
    qrbnGrupoRodape->AfterPrint = [this, rodape](TQRBand *b, bool impressa) {
        if (rodape) rodape(b, impressa);
        for (TAcumulado &a : acumulados_) a.Grupo = 0;
    };
}

// Must run after the column loop has filled esquerdas_. If a field has several columns, the total
// goes under the last of them.
TQRExpr *TRelatorioDefinido::totalEm(TQRBand *Band, int Indice, bool DoGrupo)
{
    const Definicao::TTotal &t = def_.Totais[Indice];
    int coluna = 0;
    for (int i = 0; i < def_.Colunas.size(); ++i)
        if (def_.Colunas[i].Campo.compare(t.Campo, Qt::CaseInsensitive) == 0) coluna = i;
    auto *e = Band->Add<TQRExpr>(QStringLiteral("%1%2").arg(DoGrupo ? u"qrexTotalGrupo" : u"qrexTotal").arg(Indice + 1));
    e->Left = esquerdas_[coluna];
    e->Width = def_.Colunas[coluna].Largura;
    e->Alignment = def_.Colunas[coluna].Alinhamento;
    // The total's own format comes first. A sum otherwise borrows the column's format; a count
    // does not, because a mask made for the column's values need not suit a number of rows.
    e->Mask = t.Formato.isEmpty() ? (t.Tipo == Definicao::TTotal::Contagem ? QStringLiteral("#,##0") : def_.Colunas[coluna].Formato)
                                  : t.Formato;
    // Captures the index rather than the value, so each printing reads the sum as it stands at
    // that moment.
    e->Expression = [this, Indice, DoGrupo]() -> QVariant {
        const TAcumulado &a = acumulados_[Indice];
        return DoGrupo ? a.Grupo : a.Geral;
    };
    return e;
}

void TRelatorioDefinido::acumula()
{
    for (int i = 0; i < def_.Totais.size(); ++i) {
        const Definicao::TTotal &t = def_.Totais[i];
        // A count adds 1 for each printed row, even when the field is null; a sum takes null or a
        // missing field as 0. Values 10, null and 5 give a count of 3 and a sum of 15.
        double parcela = 1;
        if (t.Tipo == Definicao::TTotal::Soma) {
            const TField *f = qeRelatorio->FindField(t.Campo);
            parcela = f && !f->IsNull() ? f->AsFloat() : 0;
        }
        acumulados_[i].Grupo += parcela;
        acumulados_[i].Geral += parcela;
    }
}

void TRelatorioDefinido::qrRelatorioBeforePrint(bool &PrintReport)
{
    // A report may be prepared more than once, and the sums of the earlier run would otherwise be
    // added to the new ones.
    for (TAcumulado &a : acumulados_) a = TAcumulado{};
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

bool TRelatorioDefinido::Abre(funcoes2::TConexaoLeitura &Leitura, const QMap<QString, QVariant> &Valores)
{
    qeRelatorio->Close();
    qeRelatorio->SetSQL(def_.SQL);
    qeRelatorio->Connection = Leitura.Connection();
    TParameters &ps = qeRelatorio->Parameters();
    for (int i = 0; i < ps.Count(); ++i) {
        TParameter &p = ps.Items(i);
        // Every parameter starts as null, so one without a value in Valores does not keep the
        // value of an earlier opening. Names are matched without regard to case, and values for
        // unknown names are ignored.
        p.Value = Funcoes::VarNull();
        for (auto it = Valores.cbegin(); it != Valores.cend(); ++it)
            if (it.key().compare(p.Name, Qt::CaseInsensitive) == 0) p.Value = it.value();
    }
    QString falha;
    try {
        // the rows are fetched at open and stay when the read-only transaction is undone
        Leitura.Le([&] { qeRelatorio->Open(); });
    } catch (const Exception &e) {
        falha = e.message();
    }
    if (falha.isNull()) return true;
    QString texto = QStringLiteral("Desculpe, foi verificado um erro ao retornar os dados do relatório ") + def_.Titulo +
                    QStringLiteral("\nMensagem:\n") + falha;
    // The statement is added to the message only for users allowed to see SQL.
    if (DataBase::SqlViewerAllowed()) texto += QStringLiteral("\nInstrução SQL:\n") + def_.SQL;
    if (R_::TextViewer) R_::TextViewer(def_.Titulo, texto);
    return false;
}

void TRelatorioDefinido::ExportaPdf(const QString &Arquivo)
{
    // The second attempt is made only when the first left no page; PrintIfEmpty stays on for later
    // runs of this object.
    if (!Prepare() && qrRelatorio->PageCount() == 0) {
        // an empty result still gives a document with its header
        qrRelatorio->PrintIfEmpty = true;
        Prepare();
    }
    if (!qrRelatorio->ExportToPdf(Arquivo))
        throw Exception(QStringLiteral("Desculpe, não foi possível gravar \"%1\". Verifique o espaço e as permissões da pasta.").arg(Arquivo));
}

void TRelatorioDefinido::ExportaCsv(const QString &Arquivo)
{
    Prepare();
    // A text with a comma, a quote or a line feed is put in quotes, and its own quotes are
    // doubled: 5" pipe becomes "5"" pipe".
    auto cita = [](const QString &s) {
        if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n')) return s;
        return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    QStringList titulos;
    for (const Definicao::TColuna &c : def_.Colunas) titulos << cita(c.Titulo);
    QString texto = titulos.join(u',') + QStringLiteral("\r\n");
    // The headings are written even for a report without pages, so an empty result still gives a
    // file with its column names.
    if (qrRelatorio->PageCount() > 0) texto += qrRelatorio->AsCsv();
    QSaveFile f(Arquivo);
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves an earlier file of that name as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit())
        throw Exception(QStringLiteral("Desculpe, não foi possível gravar \"%1\": %2. Verifique o espaço e as permissões da pasta.")
                            .arg(Arquivo, f.errorString()));
}

void TRelatorioDefinido::ExportaXlsx(const QString &Arquivo)
{
    // Hands over the query rather than the printed bands: apart from the title, nothing of the
    // definition's layout, such as column headings, masks or totals, is passed on.
    DataBaseForm::WriteSpreadsheet(qeRelatorio, Arquivo, def_.Titulo);
}
