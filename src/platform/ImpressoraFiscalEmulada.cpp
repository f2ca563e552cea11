/*
 * Emulates a fiscal printer that lives in one folder: programming in programacao.ini, counters and
 * the open document in estado.json, printed lines in bobina.txt. Commands pass through executa,
 * which applies simulated faults, runs the command's lambda, saves the state and remembers the
 * answer. The lambda refuses a wrong document, coupon phase or parameter. A closed coupon's items
 * and payments stay in the state, because cancellation and the linked receipt read them. The first
 * movement opens the fiscal day and ReducaoZ closes it. Restaurant tables are lists of
 * registrations and cancellations, and a table's coupon is filled from their net quantities.
 */
#include "platform/ImpressoraFiscalEmulada.h"

#include "platform/ArquivosProtegidos.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Plataforma {

using TResposta = TImpressoraFiscalEmulada::TResposta;

namespace {

// Width of the dashed line that cabecalho prints above a document; text lines are neither wrapped
// nor cut to it.
constexpr int Colunas = 48;

// Formats cents with a decimal comma: 123456 gives "1234,56". The sign is taken off first, because
// -5 / 100 is 0 and would lose it; with it -5 gives "-0,05".
QString centavos(qint64 c)
{
    const bool negativo = c < 0;
    if (negativo) c = -c;
    return QStringLiteral("%1%2,%3").arg(negativo ? QStringLiteral("-") : QString()).arg(c / 100).arg(c % 100, 2, 10, QChar(u'0'));
}

// Formats thousandths of a unit with three decimals, so 1500 gives "1,500". The sign is not
// handled apart as in centavos; callers pass positive quantities.
QString milesimos(qint64 m)
{
    return QStringLiteral("%1,%2").arg(m / 1000).arg(m % 1000, 3, 10, QChar(u'0'));
}

// Zero-pads a document counter to six digits: 42 gives "000042".
QString coo(int n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); }
// Zero-pads a table number to four digits: 7 gives "0007".
QString mesa(int n) { return QStringLiteral("%1").arg(n, 4, 10, QChar(u'0')); }

// An answer of a refused command: its reasons and "command not executed".
TResposta recusa(int St1 = 0, int St2 = 0)
{
    TResposta r;
    r.St1 = St1;
    // Retorno and Ack keep the values of a successful answer. A refusal is therefore told by this
    // St2 bit, and a caller that looks at Retorno alone sees a command that was answered.
    r.St2 = St2 | TImpressoraFiscalEmulada::St2ComandoNaoExecutado;
    return r;
}

// These names are what estado.json stores. Changing one makes files already written load as
// dfSemMovimento, the fallback leEstado passes to deNome.
const char *nomeDoDia(TImpressoraFiscalEmulada::TDiaFiscal d)
{
    switch (d) {
    case TImpressoraFiscalEmulada::dfSemMovimento: return "SemMovimento";
    case TImpressoraFiscalEmulada::dfAberto: return "Aberto";
    case TImpressoraFiscalEmulada::dfReducaoPendente: return "ReducaoPendente";
    case TImpressoraFiscalEmulada::dfReducaoFeita: return "ReducaoFeita";
    }
    return "SemMovimento";
}

// Stored in estado.json like the day names; a name that deNome does not find loads as docNenhum.
const char *nomeDoDocumento(TImpressoraFiscalEmulada::TDocumento d)
{
    switch (d) {
    case TImpressoraFiscalEmulada::docNenhum: return "Nenhum";
    case TImpressoraFiscalEmulada::docCupom: return "Cupom";
    case TImpressoraFiscalEmulada::docRelatorioGerencial: return "RelatorioGerencial";
    case TImpressoraFiscalEmulada::docComprovanteVinculado: return "ComprovanteVinculado";
    case TImpressoraFiscalEmulada::docConferenciaDeMesa: return "ConferenciaDeMesa";
    }
    return "Nenhum";
}

// Turns a stored name back into its enum value by running the naming function f over the listed
// values and comparing. The list must hold each value that can be saved; one left out would be
// written by name and read back as the default.
template <class E>
E deNome(const QString &nome, E padrao, std::initializer_list<E> valores, const char *(*f)(E))
{
    for (E v : valores)
        if (nome == QLatin1String(f(v))) return v;
    return padrao;
}

// Writes totals as decimal strings, which hold the full qint64 range; a JSON number read as a
// double is exact only up to 2^53. leNumeros and num expect this string form.
QJsonArray numeros(const auto &a)
{
    QJsonArray r;
    for (qint64 v : a) r.append(QString::number(v));
    return r;
}

// Fills the whole array by position: entries missing from the JSON become 0 and surplus ones are
// ignored, so a shorter list in the file still leaves no old value behind.
template <std::size_t N>
void leNumeros(const QJsonValue &v, std::array<qint64, N> &a)
{
    const QJsonArray arr = v.toArray();
    for (std::size_t i = 0; i < N; ++i) a[i] = i < std::size_t(arr.size()) ? arr[qsizetype(i)].toString().toLongLong() : 0;
}

// Reads a number stored as a string by txt; a missing key or a text that is no number gives 0.
qint64 num(const QJsonObject &o, const char *k) { return o.value(QLatin1String(k)).toString().toLongLong(); }
QString txt(qint64 v) { return QString::number(v); }

// The keys must match those leEstado reads for an item; "Preco", "Desconto" and "Total" are
// shorter than the field names they carry.
QJsonObject paraJson(const TImpressoraFiscalEmulada::TItem &i)
{
    return {{"Numero", i.Numero},   {"Codigo", i.Codigo},           {"Descricao", i.Descricao},
            {"Aliquota", i.Aliquota}, {"Milesimos", txt(i.Milesimos)}, {"Preco", txt(i.PrecoCentavos)},
            {"Desconto", txt(i.DescontoCentavos)}, {"Cancelado", i.Cancelado}, {"Total", txt(i.TotalCentavos)}};
}

// Used for table registrations and for the menu's products alike; registroDe is its counterpart,
// and a field added to one needs adding to the other.
QJsonObject paraJson(const TImpressoraFiscalEmulada::TRegistroDeMesa &r)
{
    return {{"Codigo", r.Codigo},       {"Descricao", r.Descricao},      {"Aliquota", r.Aliquota},
            {"Milesimos", txt(r.Milesimos)}, {"Preco", txt(r.PrecoCentavos)}, {"Desconto", txt(r.DescontoCentavos)},
            {"ComDesconto", r.ComDesconto}, {"Estado", QString(r.Estado)}};
}

TImpressoraFiscalEmulada::TRegistroDeMesa registroDe(const QJsonObject &o)
{
    TImpressoraFiscalEmulada::TRegistroDeMesa r;
    r.Codigo = o.value(u"Codigo").toString();
    r.Descricao = o.value(u"Descricao").toString();
    r.Aliquota = o.value(u"Aliquota").toString();
    r.Milesimos = num(o, "Milesimos");
    r.PrecoCentavos = num(o, "Preco");
    r.DescontoCentavos = num(o, "Desconto");
    r.ComDesconto = o.value(u"ComDesconto").toBool();
    const QString e = o.value(u"Estado").toString();
    // 'R' marks a registration and 'C' a cancellation. A record without the key counts as a
    // registration, and the test for empty comes first because at(0) needs a character.
    r.Estado = e.isEmpty() ? u'R' : e.at(0);
    return r;
}

// Guards the map of registro(), which Da and Esquece change. It is a function-local static,
// created on first use. The commands of an emulator do not take this lock.
QMutex &mutexDoRegistro()
{
    static QMutex m;
    return m;
}
// Holds one shared emulator per folder, keyed by chaveDaPasta. Access it with mutexDoRegistro
// held.
QMap<QString, std::shared_ptr<TImpressoraFiscalEmulada>> &registro()
{
    static QMap<QString, std::shared_ptr<TImpressoraFiscalEmulada>> r;
    return r;
}
// Canonical paths let two spellings of a folder, or a symbolic link to it, reach the same
// emulator. canonicalFilePath is empty for a folder that does not exist, so the cleaned absolute
// path stands in, and the key can change once the folder is there.
QString chaveDaPasta(const QString &Pasta)
{
    const QString canonica = QFileInfo(Pasta).canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(QFileInfo(Pasta).absoluteFilePath()) : canonica;
}

} // namespace

// The emulator's whole working state and the helpers the commands build on. The helpers change
// memory and the journal; estado.json is written by the caller, normally executa, while
// programming changes are written at once.
struct TImpressoraFiscalEmulada::Dados {
    QString pasta;
    // Source of the time before the programmed offset is added; when empty, agora uses the system
    // clock.
    std::function<QDateTime()> relogio;
    TProgramacao programacao;
    TEstado estado;
    TResposta ultima;
    // Faults to simulate, set through Falhas() and counted down by executa and CancelaCupom. They
    // are not written to a file.
    TFalha falhas;
    bool ligada = true;

    QString arquivo(const char *nome) const { return pasta + u'/' + QLatin1String(nome); }

    // ---- files -------------------------------------------------------------------------------
    void carrega()
    {
        // The folder is prepared before anything is read or written in it. A non-empty text from
        // these file helpers is the reason for a failure, which becomes an exception and so stops
        // construction or LigaEnergia.
        if (const QString m = PreparaPastaPrivada(pasta); !m.isEmpty())
            throw EImpressoraEmulada(QStringLiteral("Desculpe, a impressora fiscal emulada não pode usar a pasta: ") + m);
        RemoveTemporariosAbandonados(arquivo("programacao.ini"));
        RemoveTemporariosAbandonados(arquivo("estado.json"));
        const TLeitura p = LeArquivoProtegido(arquivo("programacao.ini"));
        if (!p.Motivo.isEmpty()) throw EImpressoraEmulada(QStringLiteral("Desculpe, ") + p.Motivo);
        // Starts from empty programming so that a slot absent from the file is empty after a
        // reload instead of keeping its old content.
        programacao = TProgramacao();
        if (p.Existe) leProgramacao(QString::fromUtf8(p.Dados));
        else {
            // Defaults for a folder without programming: three rates with Iss false and one with
            // it true, saved as "01=T1800", "02=T1200", "03=T0700" and "04=S0500". They are
            // written at once, so the file exists for editing.
            programacao.Aliquotas[0] = {1800, false};
            programacao.Aliquotas[1] = {1200, false};
            programacao.Aliquotas[2] = {700, false};
            programacao.Aliquotas[3] = {500, true};
            // Slot 1 matters beyond its name: Sangria takes from it, and Suprimento uses it when
            // no form is given.
            programacao.FormasDePagamento[0] = QStringLiteral("Dinheiro");
            programacao.FormasDePagamento[1] = QStringLiteral("Cheque");
            programacao.FormasDePagamento[2] = QStringLiteral("Cartao");
            gravaProgramacao();
        }
        const TLeitura e = LeArquivoProtegido(arquivo("estado.json"));
        if (!e.Motivo.isEmpty()) throw EImpressoraEmulada(QStringLiteral("Desculpe, ") + e.Motivo);
        // leEstado appends to the lists of items, payments and menu, so it needs an empty state to
        // start from; without this a reload would double them.
        estado = TEstado();
        if (e.Existe) leEstado(e.Dados);
        else gravaEstado();
    }

    // Reads the ini text line by line into programacao, which carrega has just reset. Section
    // names ignore letter case and keys do not. Lines without "=" and slot numbers out of range
    // are skipped.
    void leProgramacao(const QString &texto)
    {
        QString secao;
        for (QString linha : texto.split(u'\n')) {
            linha = linha.trimmed();
            if (linha.isEmpty()) continue;
            if (linha.startsWith(u'[') && linha.endsWith(u']')) {
                secao = linha.mid(1, linha.size() - 2).toLower();
                continue;
            }
            // Cuts at the first "=", so a value may contain further ones.
            const qsizetype igual = linha.indexOf(u'=');
            if (igual < 0) continue;
            const QString chave = linha.left(igual).trimmed();
            const QString valor = linha.mid(igual + 1).trimmed();
            // A key that is no number gives 0, which the range tests below reject.
            const int indice = chave.toInt();
            if (secao == u"impressora") {
                if (chave == u"NumeroDeSerie") programacao.NumeroDeSerie = valor;
                else if (chave == u"Fabricante") programacao.Fabricante = valor;
                else if (chave == u"Firmware") programacao.Firmware = valor;
                else if (chave == u"Trunca") programacao.Trunca = valor == u"1";
                else if (chave == u"DiferencaDoRelogio") programacao.DiferencaDoRelogio = valor.toLongLong();
            } else if (secao == u"aliquotas" && indice >= 1 && indice <= 15 && valor.size() >= 2) {
                // The first character gives the kind and the rest the rate: "S0500" becomes 500
                // with Iss true, and a first character other than 'S' gives Iss false. The file
                // counts slots from 1, the array from 0.
                programacao.Aliquotas[indice - 1] = {valor.mid(1).toInt(), valor.at(0) == u'S'};
            } else if (secao == u"formasdepagamento" && indice >= 1 && indice <= 16) {
                programacao.FormasDePagamento[indice - 1] = valor;
            } else if (secao == u"totalizadores" && indice >= 1 && indice <= 16) {
                programacao.Totalizadores[indice - 1] = valor;
            } else if (secao == u"cardapio") {
                // The key is ignored here: the menu keeps the order of its lines, and
                // gravaProgramacao numbers them afresh.
                programacao.Cardapio << valor;
            }
        }
    }

    // Rewrites the whole file from memory. Empty slots are left out, but the number before "="
    // keeps the position of the others: with slots 1 and 3 in use the file has "01=" and "03=".
    // Positions must hold, since payments and totals refer to them by index.
    void gravaProgramacao()
    {
        QString t;
        t += QStringLiteral("[Impressora]\nNumeroDeSerie=%1\nFabricante=%2\nFirmware=%3\nTrunca=%4\nDiferencaDoRelogio=%5\n")
                 .arg(programacao.NumeroDeSerie, programacao.Fabricante, programacao.Firmware)
                 .arg(programacao.Trunca ? 1 : 0)
                 .arg(programacao.DiferencaDoRelogio);
        t += QStringLiteral("[Aliquotas]\n");
        for (int i = 0; i < 15; ++i)
            if (programacao.Aliquotas[i].Centesimos > 0)
                t += QStringLiteral("%1=%2%3\n")
                         .arg(i + 1, 2, 10, QChar(u'0'))
                         .arg(QChar(programacao.Aliquotas[i].Iss ? u'S' : u'T'))
                         .arg(programacao.Aliquotas[i].Centesimos, 4, 10, QChar(u'0'));
        t += QStringLiteral("[FormasDePagamento]\n");
        for (int i = 0; i < 16; ++i)
            if (!programacao.FormasDePagamento[i].isEmpty())
                t += QStringLiteral("%1=%2\n").arg(i + 1, 2, 10, QChar(u'0')).arg(programacao.FormasDePagamento[i]);
        t += QStringLiteral("[Totalizadores]\n");
        for (int i = 0; i < 16; ++i)
            if (!programacao.Totalizadores[i].isEmpty())
                t += QStringLiteral("%1=%2\n").arg(i + 1, 2, 10, QChar(u'0')).arg(programacao.Totalizadores[i]);
        t += QStringLiteral("[Cardapio]\n");
        for (int i = 0; i < programacao.Cardapio.size(); ++i)
            t += QStringLiteral("%1=%2\n").arg(i + 1, 2, 10, QChar(u'0')).arg(programacao.Cardapio[i]);
        if (const QString m = GravaArquivoAtomico(arquivo("programacao.ini"), t.toUtf8()); !m.isEmpty())
            throw EImpressoraEmulada(QStringLiteral("Desculpe, ") + m);
    }

    // Rebuilds the state from what gravaEstado wrote, under the same keys. Money and quantities
    // come through num as strings, while counters are plain JSON numbers.
    void leEstado(const QByteArray &bytes)
    {
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        TEstado &e = estado;
        e.Dia = deNome<TDiaFiscal>(o.value(u"Dia").toString(), dfSemMovimento,
                                   {dfSemMovimento, dfAberto, dfReducaoPendente, dfReducaoFeita}, nomeDoDia);
        e.DataDoMovimento = QDate::fromString(o.value(u"DataDoMovimento").toString(), Qt::ISODate);
        e.DataDaReducao = QDate::fromString(o.value(u"DataDaReducao").toString(), Qt::ISODate);
        e.Documento = deNome<TDocumento>(o.value(u"Documento").toString(), docNenhum,
                                         {docNenhum, docCupom, docRelatorioGerencial, docComprovanteVinculado,
                                          docConferenciaDeMesa},
                                         nomeDoDocumento);
        e.Fase = TFaseDoCupom(o.value(u"Fase").toInt());
        // Table 0 is a valid table, so "no table" is -1 and a missing key must not fall back to 0.
        e.Mesa = o.value(u"Mesa").toInt(-1);
        for (const QJsonValue &v : o.value(u"Itens").toArray()) {
            const QJsonObject i = v.toObject();
            TItem item;
            item.Numero = i.value(u"Numero").toInt();
            item.Codigo = i.value(u"Codigo").toString();
            item.Descricao = i.value(u"Descricao").toString();
            item.Aliquota = i.value(u"Aliquota").toString();
            item.Milesimos = num(i, "Milesimos");
            item.PrecoCentavos = num(i, "Preco");
            item.DescontoCentavos = num(i, "Desconto");
            item.Cancelado = i.value(u"Cancelado").toBool();
            item.TotalCentavos = num(i, "Total");
            e.Itens << item;
        }
        e.AcrescimoCentavos = num(o, "Acrescimo");
        for (const QJsonValue &v : o.value(u"Pagamentos").toArray())
            e.Pagamentos << TPagamento{v.toObject().value(u"Forma").toInt(), num(v.toObject(), "Centavos")};
        e.Coo = o.value(u"Coo").toInt();
        e.CooDoUltimoCupom = o.value(u"CooDoUltimoCupom").toInt();
        e.UltimoCupomCancelavel = o.value(u"UltimoCupomCancelavel").toBool();
        e.Crz = o.value(u"Crz").toInt();
        e.Cro = o.value(u"Cro").toInt();
        e.CuponsCancelados = o.value(u"CuponsCancelados").toInt();
        e.LeiturasX = o.value(u"LeiturasX").toInt();
        e.GrandeTotalCentavos = num(o, "GrandeTotal");
        e.VendaBrutaDoDiaCentavos = num(o, "VendaBrutaDoDia");
        e.CancelamentosDoDiaCentavos = num(o, "CancelamentosDoDia");
        leNumeros(o.value(u"TotaisDasFormas"), e.TotaisDasFormas);
        leNumeros(o.value(u"TotaisNaoFiscais"), e.TotaisNaoFiscais);
        leNumeros(o.value(u"TotaisDasAliquotas"), e.TotaisDasAliquotas);
        e.LinhasComPoucoPapel = num(o, "LinhasComPoucoPapel");
        e.SemPapel = o.value(u"SemPapel").toBool();
        e.Gaveta = o.value(u"Gaveta").toInt();
        // Tables are stored as a JSON object, whose keys are strings; toInt turns them back into
        // table numbers.
        const QJsonObject mesas = o.value(u"Mesas").toObject();
        for (auto it = mesas.begin(); it != mesas.end(); ++it) {
            QList<TRegistroDeMesa> registros;
            for (const QJsonValue &v : it.value().toArray()) registros << registroDe(v.toObject());
            e.Mesas.insert(it.key().toInt(), registros);
        }
        for (const QJsonValue &v : o.value(u"Cardapio").toArray()) e.Cardapio << registroDe(v.toObject());
    }

    // Saves everything a power loss must not take away, the open document with its items and
    // payments included. LigaEnergia reads it back, so a coupon interrupted halfway is found open
    // in the phase it had reached.
    void gravaEstado()
    {
        const TEstado &e = estado;
        QJsonObject o;
        o.insert(u"Dia", QLatin1String(nomeDoDia(e.Dia)));
        o.insert(u"DataDoMovimento", e.DataDoMovimento.toString(Qt::ISODate));
        o.insert(u"DataDaReducao", e.DataDaReducao.toString(Qt::ISODate));
        o.insert(u"Documento", QLatin1String(nomeDoDocumento(e.Documento)));
        o.insert(u"Fase", int(e.Fase));
        o.insert(u"Mesa", e.Mesa);
        QJsonArray itens;
        for (const TItem &i : e.Itens) itens.append(paraJson(i));
        o.insert(u"Itens", itens);
        o.insert(u"Acrescimo", txt(e.AcrescimoCentavos));
        QJsonArray pagamentos;
        for (const TPagamento &p : e.Pagamentos) pagamentos.append(QJsonObject{{"Forma", p.Forma}, {"Centavos", txt(p.Centavos)}});
        o.insert(u"Pagamentos", pagamentos);
        o.insert(u"Coo", e.Coo);
        o.insert(u"CooDoUltimoCupom", e.CooDoUltimoCupom);
        o.insert(u"UltimoCupomCancelavel", e.UltimoCupomCancelavel);
        o.insert(u"Crz", e.Crz);
        o.insert(u"Cro", e.Cro);
        o.insert(u"CuponsCancelados", e.CuponsCancelados);
        o.insert(u"LeiturasX", e.LeiturasX);
        o.insert(u"GrandeTotal", txt(e.GrandeTotalCentavos));
        o.insert(u"VendaBrutaDoDia", txt(e.VendaBrutaDoDiaCentavos));
        o.insert(u"CancelamentosDoDia", txt(e.CancelamentosDoDiaCentavos));
        o.insert(u"TotaisDasFormas", numeros(e.TotaisDasFormas));
        o.insert(u"TotaisNaoFiscais", numeros(e.TotaisNaoFiscais));
        o.insert(u"TotaisDasAliquotas", numeros(e.TotaisDasAliquotas));
        o.insert(u"LinhasComPoucoPapel", txt(e.LinhasComPoucoPapel));
        o.insert(u"SemPapel", e.SemPapel);
        o.insert(u"Gaveta", e.Gaveta);
        QJsonObject mesas;
        for (auto it = e.Mesas.begin(); it != e.Mesas.end(); ++it) {
            QJsonArray registros;
            for (const TRegistroDeMesa &r : it.value()) registros.append(paraJson(r));
            mesas.insert(QString::number(it.key()), registros);
        }
        o.insert(u"Mesas", mesas);
        QJsonArray cardapio;
        for (const TRegistroDeMesa &r : e.Cardapio) cardapio.append(paraJson(r));
        o.insert(u"Cardapio", cardapio);
        // Replaces the file through the atomic write helper; a returned reason becomes an
        // exception.
        if (const QString m = GravaArquivoAtomico(arquivo("estado.json"), QJsonDocument(o).toJson(QJsonDocument::Indented));
            !m.isEmpty())
            throw EImpressoraEmulada(QStringLiteral("Desculpe, ") + m);
    }

    // Prints lines on the journal (appended as they print; what is on paper stays).
    void imprime(const QStringList &linhas)
    {
        QByteArray bytes;
        for (const QString &l : linhas) {
            bytes += l.toUtf8();
            bytes += '\n';
        }
        // O_APPEND puts the lines after what is already there, O_NOFOLLOW makes the open fail when
        // the journal's name is a symbolic link, and 0600 gives a new file to its owner alone.
        const int fd = ::open(QFile::encodeName(arquivo("bobina.txt")).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw EImpressoraEmulada(QStringLiteral("Desculpe, a bobina da impressora fiscal emulada não pode ser gravada."));
        qsizetype escritos = 0;
        while (escritos < bytes.size()) {
            // write may take fewer bytes than asked, or be interrupted by a signal before it takes
            // any, so the loop resumes at the first byte not yet written.
            const ssize_t n = ::write(fd, bytes.constData() + escritos, size_t(bytes.size() - escritos));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            escritos += n;
        }
        ::close(fd);
        // Zero means the paper is not low. Once positive, the counter grows with each printed
        // line: set to 1, it stands at 4 after three lines. The change reaches the file with the
        // next gravaEstado.
        if (estado.LinhasComPoucoPapel > 0) estado.LinhasComPoucoPapel += linhas.size();
    }
    void imprime(const QString &linha) { imprime(QStringList{linha}); }

    // ---- the fiscal day ----------------------------------------------------------------------
    QDateTime agora() const
    {
        // The printer's own time, the clock plus DiferencaDoRelogio in seconds. Day changes and
        // printed dates follow it, so with an offset of 3600 the fiscal date turns an hour before
        // the clock's midnight.
        return (relogio ? relogio() : QDateTime::currentDateTime()).addSecs(programacao.DiferencaDoRelogio);
    }
    // Moves the day on when the printer's date has passed. Sales opened on the 10th and still open
    // on the 11th become dfReducaoPendente; a reduction made on the 10th frees the printer again
    // on the 11th. Without a valid stored date nothing moves.
    void atualizaDia()
    {
        const QDate hoje = agora().date();
        if (estado.Dia == dfAberto && estado.DataDoMovimento.isValid() && estado.DataDoMovimento < hoje)
            estado.Dia = dfReducaoPendente;
        if (estado.Dia == dfReducaoFeita && estado.DataDaReducao.isValid() && estado.DataDaReducao < hoje)
            estado.Dia = dfSemMovimento;
    }
    // Whether fiscal movement may happen now; opens the day at the first.
    bool movimentoPermitido()
    {
        atualizaDia();
        // A pending reduction blocks movement until ReducaoZ runs, and a reduction already made
        // blocks it for the rest of that date.
        if (estado.Dia == dfReducaoPendente || estado.Dia == dfReducaoFeita) return false;
        if (estado.Dia == dfSemMovimento) {
            // This changes the state, so commands call it after their other checks: a command
            // refused for its parameters should not open the day.
            estado.Dia = dfAberto;
            estado.DataDoMovimento = agora().date();
        }
        return true;
    }
    // A new document: the next counter and its heading.
    void cabecalho(const QString &titulo)
    {
        // The counter rises before printing, so the heading shows the new document's own number,
        // and callers that need it read estado.Coo afterwards. With Coo at 41 the heading reads
        // "COO:000042".
        ++estado.Coo;
        imprime({QString(Colunas, u'-'), QStringLiteral("COO:%1 %2").arg(coo(estado.Coo), agora().toString(u"dd/MM/yyyy hh:mm:ss")),
                 titulo});
    }

    // ---- coupon arithmetic -------------------------------------------------------------------
    qint64 totalDoItem(qint64 Milesimos, qint64 Preco, qint64 Desconto) const
    {
        const qint64 bruto = programacao.Trunca ? (Milesimos * Preco) / 1000 : (Milesimos * Preco + 500) / 1000;
        return bruto - Desconto;
    }
    // Cancelled items stay in the list to keep the numbering, so they have to be left out here.
    qint64 somaDosItens() const
    {
        qint64 s = 0;
        for (const TItem &i : estado.Itens)
            if (!i.Cancelado) s += i.TotalCentavos;
        return s;
    }
    // The surcharge or discount counts once the phase has left fcVendendo. Closing does not reset
    // the phase, so the total of a finished coupon can still be computed when it is cancelled or a
    // receipt is drawn from it.
    qint64 totalDoCupom() const { return somaDosItens() + (estado.Fase == fcVendendo ? 0 : estado.AcrescimoCentavos); }
    // Sum handed over by the customer, change included.
    qint64 pago() const
    {
        qint64 s = 0;
        for (const TPagamento &p : estado.Pagamentos) s += p.Centavos;
        return s;
    }
    // Finds a form's slot from 1 to 16 by trimmed name, ignoring case; 0 means a blank or unknown
    // name. The blank test comes first because an empty name would otherwise match the first
    // unused slot.
    int forma(const QString &nome) const
    {
        const QString n = nome.trimmed();
        if (n.isEmpty()) return 0;
        for (int i = 0; i < 16; ++i)
            if (programacao.FormasDePagamento[i].compare(n, Qt::CaseInsensitive) == 0) return i + 1;
        return 0;
    }
    // The slot of a payment form by name; a name the device does not hold is programmed in the
    // first free slot (0: none free; -1: no name).
    int formaOuNova(const QString &nome)
    {
        if (const int f = forma(nome)) return f;
        const QString novo = nome.trimmed().left(16);
        if (novo.isEmpty()) return -1;
        for (int i = 0; i < 16; ++i)
            if (programacao.FormasDePagamento[i].isEmpty()) {
                programacao.FormasDePagamento[i] = novo;
                // Written at once, since executa saves the state but not the programming, and a
                // payment would otherwise refer to a slot that has no name after a restart.
                gravaProgramacao();
                return i + 1;
            }
        return 0;
    }
    // Accepts II, NN and FF as they are, and "01" to "15" when that slot holds a rate. The size
    // test refuses "1" and "001", so an item's text maps to a slot in one way.
    bool aliquotaValida(const QString &a) const
    {
        if (a == u"II" || a == u"NN" || a == u"FF") return true;
        bool ok = false;
        const int n = a.toInt(&ok);
        return ok && a.size() == 2 && n >= 1 && n <= 15 && programacao.Aliquotas[n - 1].Centesimos > 0;
    }
    // Adds an item to the open coupon and prints it.
    void registraItem(const QString &Codigo, const QString &Descricao, const QString &Aliquota, qint64 Milesimos,
                      qint64 Preco, qint64 Desconto)
    {
        TItem item;
        // Numbers run from 1 without gaps because items are marked cancelled and not removed; item
        // n is therefore at index n - 1, which CancelaItem and DescontaItem rely on.
        item.Numero = estado.Itens.size() + 1;
        item.Codigo = Codigo;
        item.Descricao = Descricao;
        item.Aliquota = Aliquota;
        item.Milesimos = Milesimos;
        item.PrecoCentavos = Preco;
        item.DescontoCentavos = Desconto;
        item.TotalCentavos = totalDoItem(Milesimos, Preco, Desconto);
        estado.Itens << item;
        // The item line shows the price before discount, so the discount is added back to the
        // total and printed on its own line below. The six texts go into one arg call, which
        // replaces them together, so a "%1" inside a description is not taken for a place marker.
        QStringList l{QStringLiteral("ITEM %1 %2 %3 %4 x %5 %6 %7")
                          .arg(item.Numero, 3, 10, QChar(u'0'))
                          .arg(Codigo, Descricao, milesimos(Milesimos), centavos(Preco), Aliquota, centavos(item.TotalCentavos + Desconto))};
        if (Desconto > 0) l << QStringLiteral("DESCONTO ITEM %1 %2").arg(item.Numero, 3, 10, QChar(u'0')).arg(centavos(Desconto));
        imprime(l);
    }
    // Marks the item instead of removing it. The totals skip it from then on, and the journal
    // shows the amount that left the coupon.
    void cancelaItem(TItem &i)
    {
        i.Cancelado = true;
        imprime(QStringLiteral("CANCELADO ITEM %1 %2").arg(i.Numero, 3, 10, QChar(u'0')).arg(centavos(i.TotalCentavos)));
    }

    // ---- restaurant tables -------------------------------------------------------------------
    qint64 saldo(int m, const QString &codigo) const
    {
        qint64 s = 0;
        for (const TRegistroDeMesa &r : estado.Mesas.value(m))
            if (r.Codigo == codigo) s += r.Estado == u'C' ? -r.Milesimos : r.Milesimos;
        return s;
    }
    // The table's products with their net quantities, in the order first registered.
    QList<TRegistroDeMesa> liquido(int m) const
    {
        QList<TRegistroDeMesa> r;
        for (const TRegistroDeMesa &reg : estado.Mesas.value(m)) {
            auto it = std::find_if(r.begin(), r.end(), [&](const TRegistroDeMesa &x) { return x.Codigo == reg.Codigo; });
            if (it == r.end()) {
                TRegistroDeMesa novo = reg;
                // The copy starts at zero because the line after the block adds this same record's
                // quantity.
                novo.Milesimos = 0;
                novo.Estado = u'R';
                r << novo;
                // Appending may move the list's storage, so the iterator is taken again.
                it = r.end() - 1;
            }
            it->Milesimos += reg.Estado == u'C' ? -reg.Milesimos : reg.Milesimos;
        }
        return r;
    }
    // A table whose products all net to nothing is no longer open.
    void limpaSeVazia(int m)
    {
        for (const TRegistroDeMesa &r : liquido(m))
            if (r.Milesimos > 0) return;
        estado.Mesas.remove(m);
    }
    // Tells whether the open coupon belongs to this table, in which case a table sale or
    // cancellation must change the coupon's items too.
    bool cupomDaMesa(int m) const { return estado.Documento == docCupom && estado.Mesa == m; }
};

TImpressoraFiscalEmulada::TImpressoraFiscalEmulada(const QString &Pasta, std::function<QDateTime()> Relogio)
    : d(std::make_unique<Dados>())
{
    // Made absolute at once, so a later change of the working directory does not move the files.
    d->pasta = QDir::cleanPath(QFileInfo(Pasta).absoluteFilePath());
    d->relogio = std::move(Relogio);
    // Loads or creates the files, and throws EImpressoraEmulada when the folder or a file cannot
    // be used.
    d->carrega();
}

TImpressoraFiscalEmulada::~TImpressoraFiscalEmulada() = default;

// Gives the shared emulator of a folder, building it on first request. The lock is held during
// construction, so two threads asking together get the same object; if the constructor throws,
// nothing is registered.
std::shared_ptr<TImpressoraFiscalEmulada> TImpressoraFiscalEmulada::Da(const QString &Pasta)
{
    QMutexLocker trava(&mutexDoRegistro());
    const QString chave = chaveDaPasta(Pasta);
    auto &r = registro();
    if (auto it = r.find(chave); it != r.end()) return it.value();
    auto nova = std::make_shared<TImpressoraFiscalEmulada>(Pasta);
    // The key is computed again because the constructor prepares the folder: a path that had no
    // canonical form before may have one now, and later calls will look it up under that one.
    r.insert(chaveDaPasta(Pasta), nova);
    return nova;
}

// Drops the registry's reference. Those who hold the pointer keep their emulator, while the next
// Da builds another from the files.
void TImpressoraFiscalEmulada::Esquece(const QString &Pasta)
{
    QMutexLocker trava(&mutexDoRegistro());
    registro().remove(chaveDaPasta(Pasta));
}

const QString &TImpressoraFiscalEmulada::Pasta() const { return d->pasta; }
QString TImpressoraFiscalEmulada::ArquivoDaProgramacao() const { return d->arquivo("programacao.ini"); }
QString TImpressoraFiscalEmulada::ArquivoDoEstado() const { return d->arquivo("estado.json"); }
QString TImpressoraFiscalEmulada::ArquivoDaBobina() const { return d->arquivo("bobina.txt"); }
const TImpressoraFiscalEmulada::TProgramacao &TImpressoraFiscalEmulada::Programacao() const { return d->programacao; }

// Replaces the whole programming and saves it, without passing through executa: neither a
// simulated fault nor an open document holds it back.
void TImpressoraFiscalEmulada::Programa(const TProgramacao &P)
{
    d->programacao = P;
    d->gravaProgramacao();
}

const TImpressoraFiscalEmulada::TEstado &TImpressoraFiscalEmulada::Estado() const { return d->estado; }
QDateTime TImpressoraFiscalEmulada::DataHora() const { return d->agora(); }
void TImpressoraFiscalEmulada::DefineRelogio(std::function<QDateTime()> Relogio) { d->relogio = std::move(Relogio); }

QString TImpressoraFiscalEmulada::Bobina() const
{
    const TLeitura l = LeArquivoProtegido(ArquivoDaBobina());
    return QString::fromUtf8(l.Dados);
}

TResposta TImpressoraFiscalEmulada::UltimaResposta() const { return d->ultima; }
TImpressoraFiscalEmulada::TFalha &TImpressoraFiscalEmulada::Falhas() { return d->falhas; }

// Leaves the state as it stands in memory; what counts afterwards is the file, because LigaEnergia
// loads from it.
void TImpressoraFiscalEmulada::DesligaEnergia() { d->ligada = false; }

// Starts again from the files, as after a real power cut, and counts the restart in Cro. The load
// must come first: it replaces the state, and an increment made before it would be lost.
void TImpressoraFiscalEmulada::LigaEnergia()
{
    d->carrega();
    d->ligada = true;
    ++d->estado.Cro;
    d->gravaEstado();
}

bool TImpressoraFiscalEmulada::Ligada() const { return d->ligada; }

// Sets the starting count of lines since the paper ran low. Zero, or a negative value raised to
// zero, means there is paper enough and stops the counting.
void TImpressoraFiscalEmulada::DefinePoucoPapel(qint64 Linhas)
{
    d->estado.LinhasComPoucoPapel = qMax<qint64>(0, Linhas);
    d->gravaEstado();
}

void TImpressoraFiscalEmulada::DefineSemPapel(bool Sem)
{
    d->estado.SemPapel = Sem;
    d->gravaEstado();
}

// Forced status bits are added to the answer of a command carried out as usual, except that
// "command not executed" among them stops the command.
template <class F>
TResposta TImpressoraFiscalEmulada::executa(bool Imprime, F &&Comando)
{
    using E = TImpressoraFiscalEmulada;
    Dados &d = *this->d;
    auto &f = d.falhas;
    // With the power off no fault is used up, so the programmed ones are still pending after
    // LigaEnergia.
    if (!d.ligada) return TResposta{E::RetornoSemComunicacao, 0, 0, 0};
    if (f.Silencio > 0) {
        --f.Silencio;
        return TResposta{E::RetornoSemComunicacao, 0, 0, 0};
    }
    // Counts the commands that arrive while a coupon is open and cuts the power at the one after.
    // With 2, two commands go through and the third finds the printer dead. The command that opens
    // the coupon does not count, since no coupon is open yet when it gets here; -1 disarms the
    // fault.
    if (f.PerdeEnergiaApos >= 0 && d.estado.Documento == E::docCupom) {
        if (f.PerdeEnergiaApos == 0) {
            f.PerdeEnergiaApos = -1;
            d.ligada = false;
            return TResposta{E::RetornoSemComunicacao, 0, 0, 0};
        }
        --f.PerdeEnergiaApos;
    }
    TResposta r;
    if (f.Nak > 0) {
        --f.Nak;
        // The line works but the command was not taken: Retorno is Ok and Ack carries Nak. Nothing
        // ran, so the state is not saved, though the answer is remembered.
        r = TResposta{E::RetornoOk, E::Nak, 0, 0};
        d.ultima = r;
        return r;
    }
    int st1 = 0, st2 = 0;
    if (f.ComStatus > 0) {
        --f.ComStatus;
        st1 = f.St1;
        st2 = f.St2;
    }
    if (st2 & E::St2ComandoNaoExecutado) r = recusa(st1, st2);
    else if (Imprime && d.estado.SemPapel) r = recusa(E::St1FimDePapel);
    else {
        r = Comando();
        r.St1 |= st1;
        r.St2 |= st2;
    }
    // Saved after refusals as well, because a refused command may have moved the fiscal day
    // through atualizaDia. An exception from the command passes through before this point, leaving
    // file and last answer as they were.
    d.gravaEstado();
    d.ultima = r;
    return r;
}

TResposta TImpressoraFiscalEmulada::Consulta()
{
    return executa(false, [] { return TResposta{}; });
}

// Runs an empty command for the answer, then builds the status from the state: open coupon, low
// paper, no paper, plus bits forced by a simulated fault. Without communication both outputs are
// 0. The returned answer itself lacks the bits built here.
TResposta TImpressoraFiscalEmulada::VerificaEstado(int *St1, int *St2)
{
    TResposta r = executa(false, [] { return TResposta{}; });
    int s1 = 0;
    if (d->estado.Documento == docCupom) s1 |= St1CupomAberto;
    if (d->estado.LinhasComPoucoPapel > 0) s1 |= St1PoucoPapel;
    if (d->estado.SemPapel) s1 |= St1FimDePapel;
    if (St1) *St1 = r.Retorno == RetornoOk ? (s1 | r.St1) : 0;
    if (St2) *St2 = r.Retorno == RetornoOk ? r.St2 : 0;
    return r;
}

TResposta TImpressoraFiscalEmulada::AbreCupom(const QString &Consumidor)
{
    return executa(true, [&] {
        if (d->estado.Documento == docCupom) return recusa(St1CupomAberto);
        if (d->estado.Documento != docNenhum) return recusa();
        // Asked last, as it may open the fiscal day.
        if (!d->movimentoPermitido()) return recusa();
        d->cabecalho(QStringLiteral("CUPOM FISCAL"));
        if (!Consumidor.trimmed().isEmpty()) d->imprime(QStringLiteral("CONSUMIDOR: ") + Consumidor.trimmed());
        auto &e = d->estado;
        e.Documento = docCupom;
        e.Fase = fcVendendo;
        // Marks a coupon of no table, which is what VendeItemBalcao looks for.
        e.Mesa = -1;
        // The previous coupon's items and payments are kept until here, for its cancellation or a
        // linked receipt.
        e.Itens.clear();
        e.Pagamentos.clear();
        e.AcrescimoCentavos = 0;
        // Taken after cabecalho has advanced the counter, so it is this coupon's number.
        e.CooDoUltimoCupom = e.Coo;
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::VendeItem(const QString &Codigo, const QString &Descricao, const QString &Aliquota,
                                              qint64 Milesimos, qint64 PrecoCentavos, qint64 DescontoCentavos)
{
    return executa(true, [&] {
        if (d->estado.Documento != docCupom || d->estado.Fase != fcVendendo) return recusa();
        if (!d->aliquotaValida(Aliquota)) return recusa(0, St2AliquotaNaoProgramada);
        if (Milesimos <= 0 || PrecoCentavos < 0 || DescontoCentavos < 0) return recusa(0, St2TipoDeParametro);
        // The discount may equal the gross price but not pass it: 2000 thousandths at 150 cents
        // make 300, so 300 is accepted and 301 refused. The gross price comes from totalDoItem
        // with no discount, so it is rounded as the item will be.
        if (DescontoCentavos > d->totalDoItem(Milesimos, PrecoCentavos, 0)) return recusa(0, St2TipoDeParametro);
        d->registraItem(Codigo, Descricao, Aliquota, Milesimos, PrecoCentavos, DescontoCentavos);
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::CancelaItem(int Numero)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docCupom || e.Fase != fcVendendo) return recusa();
        // Item numbers start at 1. An item already cancelled is refused, and the range test must
        // come first to protect the index.
        if (Numero < 1 || Numero > e.Itens.size() || e.Itens[Numero - 1].Cancelado) return recusa();
        d->cancelaItem(e.Itens[Numero - 1]);
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::SubTotal(qint64 *Centavos)
{
    TResposta r = executa(false, [] { return TResposta{}; });
    // Filled from the state whatever the answer was; 0 when no coupon is open.
    if (Centavos) *Centavos = d->estado.Documento == docCupom ? d->totalDoCupom() : 0;
    return r;
}

TResposta TImpressoraFiscalEmulada::IniciaFechamento(qint64 AcrescimoCentavos)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docCupom || e.Fase != fcVendendo) return recusa();
        const qint64 itens = d->somaDosItens();
        // A coupon whose items are absent, cancelled or free cannot be closed; it can still be
        // cancelled.
        if (itens <= 0) return recusa();
        // A negative value is a discount and must leave something to pay: on items of 1000, -999
        // is accepted and -1000 refused.
        if (-AcrescimoCentavos >= itens) return recusa(0, St2TipoDeParametro);
        e.AcrescimoCentavos = AcrescimoCentavos;
        // The phase changes before the TOTAL line is built, because totalDoCupom leaves the
        // adjustment out while the phase is fcVendendo. From here on no item can be sold or
        // cancelled.
        e.Fase = fcTotalizado;
        QStringList l{QStringLiteral("SUBTOTAL %1").arg(centavos(itens))};
        if (AcrescimoCentavos > 0) l << QStringLiteral("ACRESCIMO %1").arg(centavos(AcrescimoCentavos));
        if (AcrescimoCentavos < 0) l << QStringLiteral("DESCONTO %1").arg(centavos(-AcrescimoCentavos));
        l << QStringLiteral("TOTAL %1").arg(centavos(d->totalDoCupom()));
        d->imprime(l);
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::EfetuaPagamento(const QString &Forma, qint64 Centavos)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docCupom || e.Fase == fcVendendo) return recusa();
        // The amount is checked before the form is looked up, since formaOuNova may program a new
        // name and a wrong amount should not do so.
        if (Centavos <= 0) return recusa(0, St2TipoDeParametro);
        const int f = d->formaOuNova(Forma);
        // A blank name is a parameter error; a printer with its 16 slots taken refuses without
        // that bit.
        if (f < 0) return recusa(0, St2TipoDeParametro);
        if (f == 0) return recusa();
        e.Pagamentos << TPagamento{f, Centavos};
        // TerminaFechamento demands this phase, so a coupon needs at least one payment. Further
        // payments may follow, even past the total; the excess becomes change.
        e.Fase = fcPagando;
        d->imprime(QStringLiteral("PAGAMENTO %1 %2").arg(d->programacao.FormasDePagamento[f - 1], centavos(Centavos)));
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::TerminaFechamento(const QString &Mensagem)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docCupom || e.Fase != fcPagando) return recusa();
        const qint64 total = d->totalDoCupom();
        const qint64 pago = d->pago();
        if (pago < total) return recusa();
        QStringList l;
        if (pago > total) l << QStringLiteral("TROCO %1").arg(centavos(pago - total));
        for (const QString &linha : Mensagem.split(u'\n'))
            if (!linha.isEmpty()) l << linha;
        l << QStringLiteral("FIM CUPOM COO:%1 TOTAL %2").arg(coo(e.Coo), centavos(total));
        d->imprime(l);
        // The change leaves from the cash: what the forms took, less the change, is the sale.
        qint64 troco = pago - total;
        // Takes the change from the last payment backwards, whatever its form. Total 400 paid with
        // 600 and then 500 gives change of 700: the last payment counts 0, the 200 left come off
        // the first, which counts 400. The amounts credited to the forms thus add up to the total.
        for (qsizetype i = e.Pagamentos.size() - 1; i >= 0; --i) {
            const qint64 usado = e.Pagamentos[i].Centavos - qMin(troco, e.Pagamentos[i].Centavos);
            troco -= e.Pagamentos[i].Centavos - usado;
            e.TotaisDasFormas[e.Pagamentos[i].Forma - 1] += usado;
        }
        for (const TItem &i : e.Itens) {
            if (i.Cancelado) continue;
            // The texts II, NN and FF give 0 here, so items with them enter no rate total.
            const int n = i.Aliquota.toInt();
            if (n >= 1 && n <= 15) e.TotaisDasAliquotas[n - 1] += i.TotalCentavos;
        }
        e.GrandeTotalCentavos += total;
        e.VendaBrutaDoDiaCentavos += total;
        // The sale settles the table, so its records go and it is no longer open.
        if (e.Mesa >= 0) e.Mesas.remove(e.Mesa);
        e.Documento = docNenhum;
        e.Mesa = -1;
        // Opens the window in which the coupon can be cancelled or have a linked receipt. Commands
        // that print another document close it.
        e.UltimoCupomCancelavel = true;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::CancelaCupom()
{
    return executa(true, [&] {
        auto &e = d->estado;
        // A simulated refusal, used up one per cancellation attempt whatever state the printer is
        // in.
        if (d->falhas.RecusaCancelamento > 0) {
            --d->falhas.RecusaCancelamento;
            return recusa();
        }
        // A coupon still open is cancelled under its own number, without a new heading. Its
        // amounts had not reached the totals of forms and rates, so nothing is subtracted; a
        // table's records go with it.
        if (e.Documento == docCupom) {
            const qint64 total = d->totalDoCupom();
            d->imprime(QStringLiteral("CUPOM CANCELADO COO:%1 TOTAL %2").arg(coo(e.Coo), centavos(total)));
            if (e.Mesa >= 0) e.Mesas.remove(e.Mesa);
            e.Documento = docNenhum;
            e.Mesa = -1;
            e.UltimoCupomCancelavel = false;
            ++e.CuponsCancelados;
            e.CancelamentosDoDiaCentavos += total;
            return TResposta{};
        }
        // A finished coupon can be cancelled as long as no later document has cleared the flag,
        // and not while another document is open.
        if (e.Documento != docNenhum || !e.UltimoCupomCancelavel) return recusa(0, St2CancelamentoNaoPermitido);
        const qint64 total = d->totalDoCupom();
        // This cancellation is a document with its own counter, which is why the line below prints
        // CooDoUltimoCupom.
        d->cabecalho(QStringLiteral("CANCELAMENTO DE CUPOM"));
        d->imprime(QStringLiteral("CUPOM CANCELADO COO:%1 TOTAL %2").arg(coo(e.CooDoUltimoCupom), centavos(total)));
        // The sale leaves the day's totals again.
        qint64 troco = d->pago() - total;
        // Repeats the walk of TerminaFechamento over the same payments, so each form loses exactly
        // what it was credited. Both loops must change together.
        for (qsizetype i = e.Pagamentos.size() - 1; i >= 0; --i) {
            const qint64 usado = e.Pagamentos[i].Centavos - qMin(troco, e.Pagamentos[i].Centavos);
            troco -= e.Pagamentos[i].Centavos - usado;
            e.TotaisDasFormas[e.Pagamentos[i].Forma - 1] -= usado;
        }
        for (const TItem &i : e.Itens) {
            if (i.Cancelado) continue;
            const int n = i.Aliquota.toInt();
            if (n >= 1 && n <= 15) e.TotaisDasAliquotas[n - 1] -= i.TotalCentavos;
        }
        e.UltimoCupomCancelavel = false;
        ++e.CuponsCancelados;
        // The gross sale and the grand total keep the sale; the cancellation is shown beside them
        // in its own total.
        e.CancelamentosDoDiaCentavos += total;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::LeituraX()
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        // Brings the day up to date without opening one, so a reading may be taken where sales are
        // blocked.
        d->atualizaDia();
        d->cabecalho(QStringLiteral("LEITURA X"));
        // Shows the number the next reduction will take, as ReducaoZ raises Crz before printing
        // it. The totals are read and left as they are.
        QStringList l{QStringLiteral("CRZ:%1 CRO:%2").arg(e.Crz + 1).arg(e.Cro),
                      QStringLiteral("VENDA BRUTA %1").arg(centavos(e.VendaBrutaDoDiaCentavos)),
                      QStringLiteral("CANCELAMENTOS %1").arg(centavos(e.CancelamentosDoDiaCentavos))};
        for (int i = 0; i < 16; ++i)
            if (!d->programacao.FormasDePagamento[i].isEmpty())
                l << QStringLiteral("%1 %2").arg(d->programacao.FormasDePagamento[i], centavos(e.TotaisDasFormas[i]));
        d->imprime(l);
        ++e.LeiturasX;
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::ReducaoZ()
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        // Needed before the test below: a reduction made on an earlier date no longer counts, and
        // a new one is then allowed.
        d->atualizaDia();
        if (e.Dia == dfReducaoFeita) return recusa();
        d->cabecalho(QStringLiteral("REDUCAO Z"));
        // Raised before the lines are built, so the document carries its own number: the first
        // reduction from 0 prints CRZ:1.
        ++e.Crz;
        QStringList l{QStringLiteral("CRZ:%1 CRO:%2").arg(e.Crz).arg(e.Cro),
                      QStringLiteral("VENDA BRUTA %1").arg(centavos(e.VendaBrutaDoDiaCentavos)),
                      QStringLiteral("CANCELAMENTOS %1").arg(centavos(e.CancelamentosDoDiaCentavos)),
                      QStringLiteral("GRANDE TOTAL %1").arg(centavos(e.GrandeTotalCentavos))};
        for (int i = 0; i < 15; ++i)
            if (d->programacao.Aliquotas[i].Centesimos > 0)
                l << QStringLiteral("%1%2 %3")
                         .arg(QChar(d->programacao.Aliquotas[i].Iss ? u'S' : u'T'))
                         .arg(i + 1, 2, 10, QChar(u'0'))
                         .arg(centavos(e.TotaisDasAliquotas[i]));
        d->imprime(l);
        // The day's totals are cleared after they have been put on paper. GrandeTotalCentavos is
        // left out of the clearing and goes on growing from day to day.
        e.VendaBrutaDoDiaCentavos = 0;
        e.CancelamentosDoDiaCentavos = 0;
        e.TotaisDasFormas.fill(0);
        e.TotaisNaoFiscais.fill(0);
        e.TotaisDasAliquotas.fill(0);
        e.Dia = dfReducaoFeita;
        // atualizaDia compares this date with the printer's date to release the next day.
        e.DataDaReducao = d->agora().date();
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::LeituraMemoriaFiscal(const QDate &Inicial, const QDate &Final)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        // Both dates must be valid and in order; the same day for both is accepted.
        if (!Inicial.isValid() || !Final.isValid() || Final < Inicial) return recusa(0, St2TipoDeParametro);
        d->cabecalho(QStringLiteral("LEITURA DA MEMORIA FISCAL"));
        d->imprime({QStringLiteral("DE %1 A %2").arg(Inicial.toString(u"dd/MM/yyyy"), Final.toString(u"dd/MM/yyyy")),
                    QStringLiteral("REDUCOES %1").arg(e.Crz)});
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

// The first call opens the report under a heading, and later calls add text to it until
// FechaRelatorioGerencial. "A\nB\n" prints two lines, since the last line feed is dropped before
// the split.
TResposta TImpressoraFiscalEmulada::RelatorioGerencial(const QString &Texto)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum && e.Documento != docRelatorioGerencial) return recusa();
        if (e.Documento == docNenhum) {
            d->cabecalho(QStringLiteral("RELATORIO GERENCIAL"));
            e.Documento = docRelatorioGerencial;
        }
        // A line ends with its line feed, as in a linked receipt: no blank line after it.
        QString t = Texto;
        if (t.endsWith(u'\n')) t.chop(1);
        d->imprime(t.split(u'\n'));
        return TResposta{};
    });
}

// Answers well even when no report is open, printing nothing, so a caller may send it just to make
// sure.
TResposta TImpressoraFiscalEmulada::FechaRelatorioGerencial()
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docRelatorioGerencial) {
            d->imprime(QStringLiteral("FIM RELATORIO GERENCIAL"));
            e.Documento = docNenhum;
            e.UltimoCupomCancelavel = false;
        }
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::AbreComprovanteVinculado(const QString &Forma, qint64 Centavos, int Coo)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        // The flag shows that the coupon just closed is still the one in the state, so its
        // payments can be checked.
        if (e.Documento != docNenhum || !e.UltimoCupomCancelavel) return recusa();
        // Zero stands for the last coupon; another number must match it.
        if (Coo != 0 && Coo != e.CooDoUltimoCupom) return recusa(0, St2TipoDeParametro);
        const int f = d->forma(Forma);
        // Adds up the payments made with the form: 300 and 200 in the same one allow a receipt of
        // up to 500. The sum is of what was handed over, before change.
        qint64 naForma = 0;
        for (const TPagamento &p : e.Pagamentos)
            if (p.Forma == f) naForma += p.Centavos;
        if (f == 0 || naForma == 0) return recusa();
        if (Centavos > naForma) return recusa(0, St2TipoDeParametro);
        d->cabecalho(QStringLiteral("COMPROVANTE NAO FISCAL VINCULADO"));
        // An amount of 0 or less prints the whole sum paid in that form.
        d->imprime(QStringLiteral("COO DO CUPOM:%1 %2 %3")
                       .arg(coo(e.CooDoUltimoCupom), d->programacao.FormasDePagamento[f - 1],
                            centavos(Centavos > 0 ? Centavos : naForma)));
        // UltimoCupomCancelavel is left set, so after this receipt closes a second one can be
        // drawn or the coupon cancelled.
        e.Documento = docComprovanteVinculado;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::UsaComprovanteVinculado(const QString &Texto)
{
    // Prints text into a receipt already open; unlike RelatorioGerencial it does not open one
    // itself.
    return executa(true, [&] {
        if (d->estado.Documento != docComprovanteVinculado) return recusa();
        QString t = Texto;
        if (t.endsWith(u'\n')) t.chop(1);
        d->imprime(t.split(u'\n'));
        return TResposta{};
    });
}

// Like FechaRelatorioGerencial, it succeeds without printing when no receipt is open, but it keeps
// the last coupon cancellable.
TResposta TImpressoraFiscalEmulada::FechaComprovanteVinculado()
{
    return executa(true, [&] {
        if (d->estado.Documento == docComprovanteVinculado) {
            d->imprime(QStringLiteral("FIM COMPROVANTE NAO FISCAL VINCULADO"));
            d->estado.Documento = docNenhum;
        }
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::Suprimento(qint64 Centavos, const QString &Forma)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        if (Centavos <= 0) return recusa(0, St2TipoDeParametro);
        // A blank form means slot 1; a new name is programmed on the way.
        const int f = Forma.trimmed().isEmpty() ? 1 : d->formaOuNova(Forma);
        if (f <= 0) return recusa();
        if (!d->movimentoPermitido()) return recusa();
        d->cabecalho(QStringLiteral("COMPROVANTE NAO FISCAL"));
        d->imprime(QStringLiteral("SUPRIMENTO %1 %2").arg(d->programacao.FormasDePagamento[f - 1], centavos(Centavos)));
        // Adds to the form's total without touching the sales totals: money put in the drawer is
        // no sale.
        e.TotaisDasFormas[f - 1] += Centavos;
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::Sangria(qint64 Centavos)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        if (Centavos <= 0) return recusa(0, St2TipoDeParametro);
        if (!d->movimentoPermitido()) return recusa();
        d->cabecalho(QStringLiteral("COMPROVANTE NAO FISCAL"));
        d->imprime(QStringLiteral("SANGRIA %1").arg(centavos(Centavos)));
        // Takes from slot 1, the form that Suprimento uses by default.
        e.TotaisDasFormas[0] -= Centavos;
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::NomeiaTotalizador(int Indice, const QString &Nome)
{
    return executa(false, [&] {
        const QString nome = Nome.trimmed();
        // The index is checked here before it is used on the array; the name must have 1 to 19
        // characters after trimming and hold no comma.
        if (Indice < 1 || Indice > 16 || nome.isEmpty() || nome.size() > 19 || nome.contains(u','))
            return recusa(0, St2TipoDeParametro);
        if (d->estado.Documento != docNenhum) return recusa();
        // A slot keeps its name once given: the day's totals are kept under it.
        if (!d->programacao.Totalizadores[Indice - 1].isEmpty()) return recusa();
        d->programacao.Totalizadores[Indice - 1] = nome;
        // The name belongs to the programming, which executa does not save.
        d->gravaProgramacao();
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::RecebimentoNaoFiscal(int Indice, qint64 Centavos, const QString &Forma)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        if (Indice < 1 || Indice > 16 || Centavos <= 0) return recusa(0, St2TipoDeParametro);
        // A slot must have been named by NomeiaTotalizador before it can receive money.
        if (d->programacao.Totalizadores[Indice - 1].isEmpty()) return recusa();
        const int f = d->formaOuNova(Forma);
        // Both a blank form and a full table of forms end here; there is no default form as in
        // Suprimento.
        if (f <= 0) return recusa();
        if (!d->movimentoPermitido()) return recusa();
        d->cabecalho(QStringLiteral("COMPROVANTE NAO FISCAL"));
        d->imprime({QStringLiteral("RECEBIMENTO %1 %2").arg(d->programacao.Totalizadores[Indice - 1], centavos(Centavos)),
                    QStringLiteral("PAGAMENTO %1 %2").arg(d->programacao.FormasDePagamento[f - 1], centavos(Centavos))});
        // The amount counts twice on purpose: by what it was received for and by how it was paid.
        // It stays out of the gross sale.
        e.TotaisNaoFiscais[Indice - 1] += Centavos;
        e.TotaisDasFormas[f - 1] += Centavos;
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::AcionaGaveta()
{
    return executa(false, [&] {
        // The drawer is emulated as a counter of openings that tests or screens can read from the
        // state.
        ++d->estado.Gaveta;
        return TResposta{};
    });
}

// Reports the lines printed since the paper ran low, 0 while it is not low. The value is filled in
// even when the command failed.
TResposta TImpressoraFiscalEmulada::MonitoramentoPapel(qint64 *Linhas)
{
    TResposta r = executa(false, [] { return TResposta{}; });
    if (Linhas) *Linhas = d->estado.LinhasComPoucoPapel;
    return r;
}

// ---- Restaurant ------------------------------------------------------------------------------

TResposta TImpressoraFiscalEmulada::AbreConferenciaMesa(int Mesa)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        if (Mesa < 0 || Mesa > 9999) return recusa(0, St2TipoDeParametro);
        d->cabecalho(QStringLiteral("CONFERENCIA DE MESA %1").arg(mesa(Mesa)));
        QStringList l;
        // Prints the net quantities, so a product registered and then wholly cancelled does not
        // show.
        for (const TRegistroDeMesa &r : d->liquido(Mesa))
            if (r.Milesimos > 0)
                l << QStringLiteral("%1 %2 %3 x %4").arg(r.Codigo, r.Descricao, milesimos(r.Milesimos), centavos(r.PrecoCentavos));
        if (!l.isEmpty()) d->imprime(l);
        e.Documento = docConferenciaDeMesa;
        // Kept so that RegistraVenda and CancelaVenda accept changes for this table while the
        // document is open, and FechaConferenciaMesa knows which one to total.
        e.Mesa = Mesa;
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::FechaConferenciaMesa(qint64 AcrescimoCentavos)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docConferenciaDeMesa) return recusa();
        qint64 total = 0;
        // Computed again at closing, because the table may have changed since the document opened.
        // The discount of a product's first record is applied once to its net quantity.
        for (const TRegistroDeMesa &r : d->liquido(e.Mesa))
            if (r.Milesimos > 0) total += d->totalDoItem(r.Milesimos, r.PrecoCentavos, r.ComDesconto ? r.DescontoCentavos : 0);
        QStringList l{QStringLiteral("SUBTOTAL %1").arg(centavos(total))};
        if (AcrescimoCentavos > 0) l << QStringLiteral("ACRESCIMO %1").arg(centavos(AcrescimoCentavos));
        if (AcrescimoCentavos < 0) l << QStringLiteral("DESCONTO %1").arg(centavos(-AcrescimoCentavos));
        // The adjustment is printed and not stored; the table's records stay, so it remains open
        // for its coupon.
        l << QStringLiteral("TOTAL %1").arg(centavos(total + AcrescimoCentavos))
          << QStringLiteral("FIM CONFERENCIA DE MESA %1").arg(mesa(e.Mesa));
        d->imprime(l);
        e.Documento = docNenhum;
        e.Mesa = -1;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::AbreCupomRestaurante(int Mesa, const QString &Consumidor)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        if (Mesa < 0 || Mesa > 9999) return recusa(0, St2TipoDeParametro);
        if (!d->movimentoPermitido()) return recusa();
        d->cabecalho(QStringLiteral("CUPOM FISCAL MESA %1").arg(mesa(Mesa)));
        if (!Consumidor.trimmed().isEmpty()) d->imprime(QStringLiteral("CONSUMIDOR: ") + Consumidor.trimmed());
        // Document, phase, table and the emptied lists must be in place before the loop:
        // registraItem numbers from the size of Itens, and old items would shift the numbers and
        // the total.
        e.Documento = docCupom;
        e.Fase = fcVendendo;
        e.Mesa = Mesa;
        e.Itens.clear();
        e.Pagamentos.clear();
        e.AcrescimoCentavos = 0;
        e.CooDoUltimoCupom = e.Coo;
        e.UltimoCupomCancelavel = false;
        // Turns the table's net products into coupon items. The table itself is kept until the
        // coupon is finished or cancelled, which removes it.
        for (const TRegistroDeMesa &r : d->liquido(Mesa))
            if (r.Milesimos > 0)
                d->registraItem(r.Codigo, r.Descricao, r.Aliquota, r.Milesimos, r.PrecoCentavos,
                                r.ComDesconto ? r.DescontoCentavos : 0);
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::RegistraVenda(int Mesa, const TRegistroDeMesa &Item)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (Mesa < 0 || Mesa > 9999) return recusa(0, St2TipoDeParametro);
        // Inside a document only for its own table (and a coupon still taking items).
        if (e.Documento == docCupom && (e.Mesa != Mesa || e.Fase != fcVendendo)) return recusa(St1CupomAberto);
        // Outside a coupon, a sale is accepted with no document open or during this table's own
        // conference.
        if (e.Documento == docConferenciaDeMesa && e.Mesa != Mesa) return recusa();
        if (e.Documento == docRelatorioGerencial || e.Documento == docComprovanteVinculado) return recusa();
        if (!d->aliquotaValida(Item.Aliquota)) return recusa(0, St2AliquotaNaoProgramada);
        if (Item.Milesimos <= 0 || Item.PrecoCentavos < 0 || Item.DescontoCentavos < 0 || Item.Codigo.isEmpty())
            return recusa(0, St2TipoDeParametro);
        if (!d->movimentoPermitido()) return recusa();
        TRegistroDeMesa r = Item;
        // Forces the mark of a registration whatever the caller sent, as the net quantities depend
        // on it.
        r.Estado = u'R';
        // operator[] creates the table's list when it does not exist yet, which is how a table
        // opens. The other checks are done by now, so a refused sale opens none.
        e.Mesas[Mesa] << r;
        // With the table's coupon open the sale must enter both places, or the coupon would miss
        // it; in a conference it is printed at once, and otherwise it is just recorded.
        if (d->cupomDaMesa(Mesa))
            d->registraItem(r.Codigo, r.Descricao, r.Aliquota, r.Milesimos, r.PrecoCentavos, r.ComDesconto ? r.DescontoCentavos : 0);
        else if (e.Documento == docConferenciaDeMesa)
            d->imprime(QStringLiteral("%1 %2 %3 x %4").arg(r.Codigo, r.Descricao, milesimos(r.Milesimos), centavos(r.PrecoCentavos)));
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::CancelaVenda(int Mesa, const TRegistroDeMesa &Item)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom && (e.Mesa != Mesa || e.Fase != fcVendendo)) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum && e.Documento != docCupom && !(e.Documento == docConferenciaDeMesa && e.Mesa == Mesa))
            return recusa();
        if (Item.Milesimos <= 0) return recusa(0, St2TipoDeParametro);
        // No more can be cancelled than is still on the table, so net quantities do not fall below
        // zero.
        if (d->saldo(Mesa, Item.Codigo) < Item.Milesimos) return recusa(0, St2CancelamentoNaoPermitido);
        TRegistroDeMesa r = Item;
        r.Estado = u'C';
        // The registration's own description and prices stay with the product.
        for (const TRegistroDeMesa &x : e.Mesas.value(Mesa))
            if (x.Codigo == Item.Codigo) {
                r.Descricao = x.Descricao;
                r.PrecoCentavos = x.PrecoCentavos;
                r.DescontoCentavos = x.DescontoCentavos;
                r.ComDesconto = x.ComDesconto;
                if (r.Aliquota.trimmed().isEmpty()) r.Aliquota = x.Aliquota;
                break;
            }
        // The cancellation is added as a record and the original stays, keeping the table's
        // history for RegistroVendaSerial.
        e.Mesas[Mesa] << r;
        if (d->cupomDaMesa(Mesa)) {
            qint64 resta = Item.Milesimos;
            // Cancels coupon items of that code from the last backwards. With items of 3000 and
            // 2000 and 2500 to cancel, the second goes whole, 500 remain, and the first is
            // cancelled and sold again as 2500. The new item lands at the end, behind the
            // descending index, so it is not visited.
            for (qsizetype i = e.Itens.size() - 1; i >= 0 && resta > 0; --i) {
                // A copy, because registraItem appends to Itens and a reference into the list
                // could then point to moved storage.
                TItem item = e.Itens[i];
                if (item.Cancelado || item.Codigo != Item.Codigo) continue;
                d->cancelaItem(e.Itens[i]);
                if (item.Milesimos > resta) {
                    d->registraItem(item.Codigo, item.Descricao, item.Aliquota, item.Milesimos - resta, item.PrecoCentavos, 0);
                    resta = 0;
                } else resta -= item.Milesimos;
            }
        } else {
            d->imprime(QStringLiteral("MESA %1 CANCELADO %2 %3 %4").arg(mesa(Mesa), r.Codigo, r.Descricao, milesimos(r.Milesimos)));
            // Applies when no coupon of the table is open; with one, the records stay until the
            // coupon ends.
            d->limpaSeVazia(Mesa);
        }
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::TransferenciaMesa(int Origem, int Destino)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docNenhum) return recusa(e.Documento == docCupom ? St1CupomAberto : 0);
        if (Origem < 0 || Origem > 9999 || Destino < 0 || Destino > 9999 || Origem == Destino) return recusa(0, St2TipoDeParametro);
        // The list is a copy of the net records, so it stays valid while the tables change below.
        const QList<TRegistroDeMesa> itens = d->liquido(Origem);
        bool algum = false;
        for (const TRegistroDeMesa &r : itens)
            if (r.Milesimos > 0) {
                // The products are added to what the destination already has. Their history is not
                // carried over: a product with 3000 registered and 1000 cancelled arrives as one
                // registration of 2000.
                e.Mesas[Destino] << r;
                algum = true;
            }
        // A table with nothing on it refuses the transfer; by then the destination has received
        // nothing.
        if (!algum) return recusa();
        e.Mesas.remove(Origem);
        d->imprime(QStringLiteral("TRANSFERENCIA DA MESA %1 PARA A MESA %2").arg(mesa(Origem), mesa(Destino)));
        return TResposta{};
    });
}

// Moves part of a product by writing a cancellation at the origin and a registration at the
// destination for the same quantity, which keeps the sum over both tables unchanged.
TResposta TImpressoraFiscalEmulada::TransferenciaItem(int Origem, const TRegistroDeMesa &Item, int Destino)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docNenhum) return recusa(e.Documento == docCupom ? St1CupomAberto : 0);
        if (Origem < 0 || Origem > 9999 || Destino < 0 || Destino > 9999 || Origem == Destino || Item.Milesimos <= 0)
            return recusa(0, St2TipoDeParametro);
        if (d->saldo(Origem, Item.Codigo) < Item.Milesimos) return recusa();
        TRegistroDeMesa sai = Item, entra = Item;
        // Description, price, rate and discount come from the origin's first record of the code,
        // so the caller needs to fill in no more than code and quantity.
        for (const TRegistroDeMesa &x : e.Mesas.value(Origem))
            if (x.Codigo == Item.Codigo) {
                sai = x;
                sai.Milesimos = Item.Milesimos;
                entra = sai;
                break;
            }
        sai.Estado = u'C';
        entra.Estado = u'R';
        e.Mesas[Origem] << sai;
        e.Mesas[Destino] << entra;
        // Runs after the cancellation is recorded, which is what can bring the origin to nothing.
        d->limpaSeVazia(Origem);
        d->imprime(QStringLiteral("TRANSFERENCIA %1 %2 %3 DA MESA %4 PARA A MESA %5")
                       .arg(entra.Codigo, entra.Descricao, milesimos(entra.Milesimos), mesa(Origem), mesa(Destino)));
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::RelatorioMesasAbertas()
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        d->cabecalho(QStringLiteral("RELATORIO DE MESAS ABERTAS"));
        QStringList l;
        for (auto it = e.Mesas.cbegin(); it != e.Mesas.cend(); ++it) {
            qint64 total = 0;
            // Same sum as in FechaConferenciaMesa before its adjustment, so the report and the
            // conference agree on a table's value.
            for (const TRegistroDeMesa &r : d->liquido(it.key()))
                if (r.Milesimos > 0) total += d->totalDoItem(r.Milesimos, r.PrecoCentavos, r.ComDesconto ? r.DescontoCentavos : 0);
            l << QStringLiteral("MESA %1 %2").arg(mesa(it.key()), centavos(total));
        }
        if (l.isEmpty()) l << QStringLiteral("NENHUMA MESA ABERTA");
        d->imprime(l);
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::ImprimeCardapio()
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        d->cabecalho(QStringLiteral("CARDAPIO"));
        // Prints the text lines of the programming. The products added by AdicionaProdutoCardapio
        // are another list, kept in the state and read out by CardapioSerial.
        if (!d->programacao.Cardapio.isEmpty()) d->imprime(d->programacao.Cardapio);
        e.UltimoCupomCancelavel = false;
        return TResposta{};
    });
}

// Lists a table's raw records, cancellations included, as fixed-width fields of 4, 8, 1, 8, 6, 14,
// 17, 2 and 1 characters, 61 in total. Records are joined by a comma and line break with none at
// the end; a table without records gives an empty text. The numeric widths are minimums.
QString TImpressoraFiscalEmulada::RegistroVendaSerial(int Mesa) const
{
    QStringList registros;
    for (const TRegistroDeMesa &r : d->estado.Mesas.value(Mesa)) {
        QString s;
        s += QStringLiteral("%1").arg(Mesa, 4, 10, QChar(u'0'));
        s += QStringLiteral("%1").arg(r.PrecoCentavos, 8, 10, QChar(u'0'));
        s += r.ComDesconto ? u'D' : u' ';
        s += QStringLiteral("%1").arg(r.DescontoCentavos, 8, 10, QChar(u'0'));
        s += QStringLiteral("%1").arg(r.Milesimos, 6, 10, QChar(u'0'));
        // Keeps the last 14 characters and fills with zeros on the left, so "123" becomes
        // "00000000000123".
        s += QStringLiteral("%1").arg(r.Codigo.right(14), 14, QChar(u'0'));
        s += r.Descricao.left(17).leftJustified(17, u' ');
        s += r.Aliquota.left(2).leftJustified(2, u' ');
        s += r.Estado;
        registros << s;
    }
    return registros.join(QStringLiteral(",\r\n"));
}

QString TImpressoraFiscalEmulada::RelatorioMesasAbertasSerial() const
{
    QStringList l{QStringLiteral("RELATORIO DE MESAS ABERTAS"), QStringLiteral("MESA  TOTAL")};
    for (auto it = d->estado.Mesas.cbegin(); it != d->estado.Mesas.cend(); ++it) {
        qint64 total = 0;
        for (const TRegistroDeMesa &r : d->liquido(it.key()))
            if (r.Milesimos > 0) total += d->totalDoItem(r.Milesimos, r.PrecoCentavos, r.ComDesconto ? r.DescontoCentavos : 0);
        // Totals go out as cents in 12 digits without a comma: table 7 with 12,50 gives "0007
        // 000000001250".
        l << QString(16, u'-') << QStringLiteral("%1 %2").arg(it.key(), 4, 10, QChar(u'0')).arg(total, 12, 10, QChar(u'0'));
    }
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// ---- Restaurant with the printer's menu -------------------------------------------------------

TResposta TImpressoraFiscalEmulada::ZeraCardapio()
{
    return executa(false, [&] {
        // Refused inside a document; the products already on tables are copies and keep their data
        // when the menu is emptied.
        if (d->estado.Documento != docNenhum) return recusa(d->estado.Documento == docCupom ? St1CupomAberto : 0);
        d->estado.Cardapio.clear();
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::AdicionaProdutoCardapio(int Codigo, qint64 PrecoCentavos, const QString &Aliquota,
                                                            const QString &Descricao)
{
    return executa(false, [&] {
        auto &e = d->estado;
        const QString descricao = Descricao.trimmed();
        if (Codigo < 1 || Codigo > 999 || PrecoCentavos <= 0 || descricao.isEmpty() || descricao.size() > 20)
            return recusa(0, St2TipoDeParametro);
        if (!d->aliquotaValida(Aliquota)) return recusa(0, St2AliquotaNaoProgramada);
        // A code may be in the menu once; to change a product the menu has to be emptied and
        // filled again.
        for (const TRegistroDeMesa &r : e.Cardapio)
            if (r.Codigo.toInt() == Codigo) return recusa();
        TRegistroDeMesa r;
        // Written without leading zeros, the same form CancelaVendaDoCardapio and
        // TransfereVendaDoCardapio use; table records are matched by this exact text.
        r.Codigo = QString::number(Codigo);
        r.Descricao = descricao;
        r.Aliquota = Aliquota;
        r.PrecoCentavos = PrecoCentavos;
        e.Cardapio << r;
        return TResposta{};
    });
}

// Builds a table record from a menu product, adding quantity and discount. It checks neither: the
// command that receives the record does. An unknown code gives nullopt.
std::optional<TImpressoraFiscalEmulada::TRegistroDeMesa>
TImpressoraFiscalEmulada::ProdutoDoCardapio(int Codigo, qint64 Milesimos, qint64 DescontoCentavos) const
{
    for (const TRegistroDeMesa &r : d->estado.Cardapio)
        if (r.Codigo.toInt() == Codigo) {
            TRegistroDeMesa item = r;
            item.Milesimos = Milesimos;
            item.DescontoCentavos = DescontoCentavos;
            item.ComDesconto = DescontoCentavos > 0;
            item.Estado = u'R';
            return item;
        }
    return std::nullopt;
}

TResposta TImpressoraFiscalEmulada::AbreCupomBalcao() { return AbreCupom(QString()); }

TResposta TImpressoraFiscalEmulada::VendeItemBalcao(int Codigo, qint64 Milesimos, qint64 DescontoCentavos)
{
    // The refusal below still goes through executa, so power, simulated faults and the last answer
    // behave as for other commands. With no coupon open at all, VendeItem makes the refusal.
    const auto produto = ProdutoDoCardapio(Codigo, Milesimos, DescontoCentavos);
    // Only a coupon of no table takes counter items.
    if (!produto || (d->estado.Documento == docCupom && d->estado.Mesa >= 0)) return executa(false, [] { return recusa(); });
    return VendeItem(produto->Codigo, produto->Descricao, produto->Aliquota, Milesimos, produto->PrecoCentavos,
                     DescontoCentavos);
}

// Looks the product up and leaves the rest to RegistraVenda, which copies price and rate into the
// table; a later change of the menu does not reach what was already sold.
TResposta TImpressoraFiscalEmulada::RegistraVendaDoCardapio(int Mesa, int Codigo, qint64 Milesimos, qint64 DescontoCentavos)
{
    const auto produto = ProdutoDoCardapio(Codigo, Milesimos, DescontoCentavos);
    if (!produto) return executa(false, [] { return recusa(); });
    return RegistraVenda(Mesa, *produto);
}

// Does not consult the menu: CancelaVenda takes description, prices and a blank rate from the
// table's first record of the code, so it works after the menu has been emptied.
TResposta TImpressoraFiscalEmulada::CancelaVendaDoCardapio(int Mesa, int Codigo, qint64 Milesimos, qint64 DescontoCentavos)
{
    TRegistroDeMesa item;
    item.Codigo = QString::number(Codigo);
    item.Milesimos = Milesimos;
    item.DescontoCentavos = DescontoCentavos;
    item.ComDesconto = DescontoCentavos > 0;
    return CancelaVenda(Mesa, item);
}

// Hands over just code, quantity and discount; TransferenciaItem replaces the rest, discount
// included, with the origin's record. Note that its parameters come in another order.
TResposta TImpressoraFiscalEmulada::TransfereVendaDoCardapio(int Origem, int Destino, int Codigo, qint64 Milesimos,
                                                             qint64 DescontoCentavos)
{
    TRegistroDeMesa item;
    item.Codigo = QString::number(Codigo);
    item.Milesimos = Milesimos;
    item.DescontoCentavos = DescontoCentavos;
    item.ComDesconto = DescontoCentavos > 0;
    return TransferenciaItem(Origem, item, Destino);
}

// Runs three commands in a row: open, print the caller's text, close without adjustment. Each goes
// through executa and can meet a fault of its own. The first that fails ends the sequence with its
// answer, and a conference already opened then stays open.
TResposta TImpressoraFiscalEmulada::ConferenciaMesa(int Mesa, const QString &Texto)
{
    TResposta r = AbreConferenciaMesa(Mesa);
    if (!r.ok()) return r;
    r = executa(true, [&] {
        QStringList linhas;
        for (const QString &l : Texto.split(u'\n'))
            if (!l.trimmed().isEmpty()) linhas << l;
        if (!linhas.isEmpty()) d->imprime(linhas);
        return TResposta{};
    });
    if (!r.ok()) return r;
    return FechaConferenciaMesa(0);
}

TResposta TImpressoraFiscalEmulada::LimpaMesa(int Mesa)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento == docCupom) return recusa(St1CupomAberto);
        if (e.Documento != docNenhum) return recusa();
        if (!e.Mesas.contains(Mesa)) return recusa();
        // Drops the table's records without a sale; no total changes, and one line on the journal
        // is what remains.
        e.Mesas.remove(Mesa);
        d->imprime(QStringLiteral("MESA %1 LIMPA").arg(mesa(Mesa)));
        return TResposta{};
    });
}

TResposta TImpressoraFiscalEmulada::DescontaItem(int Numero, qint64 DescontoCentavos)
{
    return executa(true, [&] {
        auto &e = d->estado;
        if (e.Documento != docCupom || e.Fase != fcVendendo) return recusa();
        if (Numero < 1 || Numero > e.Itens.size() || e.Itens[Numero - 1].Cancelado) return recusa();
        TItem &i = e.Itens[Numero - 1];
        // Something must be left of the item: with a total of 500, 499 is accepted and 500
        // refused. Repeated discounts add up, each measured against the total already reduced.
        if (DescontoCentavos <= 0 || DescontoCentavos >= i.TotalCentavos) return recusa(0, St2TipoDeParametro);
        i.DescontoCentavos += DescontoCentavos;
        i.TotalCentavos -= DescontoCentavos;
        d->imprime(QStringLiteral("DESCONTO ITEM %1 %2").arg(i.Numero, 3, 10, QChar(u'0')).arg(centavos(DescontoCentavos)));
        return TResposta{};
    });
}

// Sends the menu as a four-digit count followed by records of 44 characters: code 4, rate 2, price
// 8, ten blanks and description 20. The description goes in by the last arg call, so a place
// marker inside it is not replaced.
QString TImpressoraFiscalEmulada::CardapioSerial() const
{
    const auto &c = d->estado.Cardapio;
    QString t = QStringLiteral("%1").arg(c.size(), 4, 10, QChar(u'0'));
    for (const TRegistroDeMesa &r : c)
        t += QStringLiteral("%1%2%3%4%5")
                 .arg(r.Codigo.toInt(), 4, 10, QChar(u'0'))
                 .arg(r.Aliquota.left(2).leftJustified(2, u' '))
                 .arg(r.PrecoCentavos, 8, 10, QChar(u'0'))
                 .arg(QString(10, u' '))
                 .arg(r.Descricao.left(20).leftJustified(20, u' '));
    // A closing mark, so the blanks of the last description survive a reader's trimming.
    return t + QStringLiteral("FIM");
}

// Gives the table number and then one 19-character record per entry: code 4, quantity sold 5,
// quantity cancelled 5, discount mark 1 and discount 4. One of the two quantities is 0, according
// to the record's state.
QString TImpressoraFiscalEmulada::RegistroDaMesaSerial(int Mesa) const
{
    QString t = QStringLiteral("%1").arg(Mesa, 4, 10, QChar(u'0'));
    for (const TRegistroDeMesa &r : d->estado.Mesas.value(Mesa)) {
        // A quantity beyond the 5 digits goes in as many records as it takes.
        qint64 resta = r.Milesimos;
        while (resta > 0) {
            // 250000 thousandths go out as 99999, 99999 and 50002.
            const qint64 parte = qMin<qint64>(resta, 99999);
            resta -= parte;
            t += QStringLiteral("%1%2%3%4%5")
                     .arg(r.Codigo.toInt(), 4, 10, QChar(u'0'))
                     .arg(r.Estado == u'C' ? 0 : parte, 5, 10, QChar(u'0'))
                     .arg(r.Estado == u'C' ? parte : 0, 5, 10, QChar(u'0'))
                     .arg(QChar(r.ComDesconto ? u'D' : u' '))
                     .arg(qMin<qint64>(r.DescontoCentavos, 9999), 4, 10, QChar(u'0'));
        }
    }
    return t;
}

// Lists the open tables in three digits each after a four-digit count: 7 and 12, met in that
// order, give "0002007012". Tables outside 1 to 999 are left out of both the list and the count,
// so the count fits the groups.
QString TImpressoraFiscalEmulada::MesasAbertasEmGruposDeTres() const
{
    QString grupos;
    int n = 0;
    for (auto it = d->estado.Mesas.cbegin(); it != d->estado.Mesas.cend(); ++it)
        if (it.key() >= 1 && it.key() <= 999) {
            grupos += QStringLiteral("%1").arg(it.key(), 3, 10, QChar(u'0'));
            ++n;
        }
    return QStringLiteral("%1").arg(n, 4, 10, QChar(u'0')) + grupos;
}

// ---- Model 250 -------------------------------------------------------------------------------

TResposta TImpressoraFiscalEmulada::ReducaoZ(const QDate &DataDoMovimento)
{
    // An invalid date is refused through executa before the reduction starts, since the reduction
    // cannot be taken back.
    if (!DataDoMovimento.isValid()) return executa(false, [] { return recusa(0, St2TipoDeParametro); });
    const TResposta r = ReducaoZ();
    // Ack has to be tested too: an answer with Nak has Retorno Ok although nothing ran, and the
    // date line would then be printed without a reduction.
    if (r.Retorno == RetornoOk && r.Ack == Ack && !(r.St2 & St2ComandoNaoExecutado)) {
        // The given date is printed and no more; the stored date of the reduction comes from the
        // printer's clock.
        d->imprime(QStringLiteral("DATA DO MOVIMENTO %1").arg(DataDoMovimento.toString(u"dd/MM/yyyy")));
        // This line is printed after executa has saved, so the low-paper count it may have raised
        // needs a save of its own.
        d->gravaEstado();
    }
    return r;
}

} // namespace Plataforma
