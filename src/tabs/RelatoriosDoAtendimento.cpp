/*
 * Builds the shared parts of the report option dialogs and turns what was chosen there into the
 * opening lines of a report. A dialog collects its list sources through TListas::Lista, binds
 * boxes to them with Caixa and opens them with one Abre; the destructor closes what Abre opened.
 * On the printing side, Criterios writes the period and the choices, which Momento and Escolha can
 * read from the boxes, and TextoDaMemoria takes the finished text out of the printer.
 */
#include "tabs/RelatoriosDoAtendimento.h"
#include "shell/FuncoesForm.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "printing/TextPrinter.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTimeEdit>

using namespace Qt::StringLiterals;

namespace RelatoriosDoAtendimento {

// abertas_ holds bare pointers, so this must run before the owner deletes its children. As a
// member of the dialog it does, since members are destroyed before the QObject base.
TListas::~TListas()
{
    // The try sits inside the loop: one failed close does not keep the remaining lists open, and
    // no exception leaves the destructor.
    for (TDataSet *d : abertas_) try {
            DataBase::FechaDataSet(d);
        } catch (...) {
            // a list that cannot close leaves nothing to undo
        }
}

TDataSource *TListas::Lista(const QString &Nome, TDataSource *DoModulo, const QString &Sql)
{
    TDataSource *fonte = DoModulo;
    if (!fonte) {
        auto *q = new TQuery(dono_);
        q->setObjectName(Nome);
        q->LockType = ltReadOnly;
        q->SetSQL(Sql);
        fonte = new TDataSource(dono_);
        fonte->SetDataSet(q);
    }
    fontes_ << fonte;
    return fonte;
}

void TListas::Abre()
{
    // Two boxes may share one data set. The contains test opens it once, to match the single close
    // in the destructor, and makes a second Abre harmless. A data set is noted after its opening,
    // so one that failed to open is not closed later.
    for (TDataSource *f : fontes_)
        if (TDataSet *d = f->DataSet(); d && !abertas_.contains(d)) {
            DataBase::AbreDataSet(d);
            abertas_ << d;
        }
}

TDBLookupComboBox *Caixa(QWidget *Pai, TDataSource *Dados, const QString &Nome, const QString &Campo,
                         TDataSource *Fonte, const QString &Mostra, const QString &Vazio, int Icone)
{
    auto *lc = new TDBLookupComboBox(Pai);
    lc->setObjectName(Nome);
    lc->SetDataSource(Dados);
    lc->SetDataField(Campo);
    lc->SetListSource(Fonte);
    lc->SetKeyField(QStringLiteral("Código"));
    lc->SetListField(Mostra);
    lc->setPlaceholderText(Vazio);
    if (Icone >= 0) fmDBSimples::IconesDaLista(lc, Fonte, Icone);
    return lc;
}

TPeriodo Periodo(QWidget *Pai, QFormLayout *Formulario, const QString &Ate)
{
    // The initialisers follow the member order of TPeriodo: both dates first, then both times.
    TPeriodo p{new QDateEdit(Pai), new QDateEdit(Pai), new QTimeEdit(Pai), new QTimeEdit(Pai)};
    p.DataInicial->setObjectName(QStringLiteral("dpDataInicial"));
    p.HoraInicial->setObjectName(QStringLiteral("dpHoraInicial"));
    p.DataFinal->setObjectName(QStringLiteral("dpDataFinal"));
    p.HoraFinal->setObjectName(QStringLiteral("dpHoraFinal"));
    for (QDateEdit *e : {p.DataInicial, p.DataFinal}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    for (QTimeEdit *e : {p.HoraInicial, p.HoraFinal}) e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *de = new QHBoxLayout;
    de->addWidget(p.DataInicial);
    de->addWidget(p.HoraInicial);
    auto *ate = new QHBoxLayout;
    ate->addWidget(p.DataFinal);
    ate->addWidget(p.HoraFinal);
    Formulario->addRow(FuncoesForm::Rotulo(QStringLiteral("&Requisição de:"), p.DataInicial), de);
    Formulario->addRow(FuncoesForm::Rotulo(Ate, p.DataFinal), ate);
    return p;
}

TDateTime Momento(const QDateEdit *Data, const QTimeEdit *Hora)
{
    // Subtracting the empty TDateTime leaves the time of day as a span that can be added to the
    // date: 05/03 and 14:30:00 give 05/03 at 14:30:00.
    return TDateTime::fromDate(Data->date()) + (TDateTime::fromTime(Hora->time()) - TDateTime());
}

QString Escolha(const TDBLookupComboBox *Lista)
{
    return Lista->KeyValue().isNull() ? QString() : Lista->currentText();
}

std::unique_ptr<TTextPrinter> ImpressoraDeMemoria(int Colunas)
{
    // code page 850 keeps the accented letters on screen
    return std::make_unique<TTextPrinter>(u"MEM:;COLUNAS="_s + QString::number(Colunas) + u";CODEPAGE=850"_s);
}

void TituloExpandido(TTextPrinter &Impressora, const QString &Titulo)
{
    Impressora.SetStyle(1);
    Impressora.SetItalic(true);
    Impressora.WriteLn(Titulo);
    Impressora.SetItalic(false);
    Impressora.SetStyle(0);
}

void Criterios(TTextPrinter &Impressora, TDateTime Inicio, TDateTime Fim, const QStringList &Outros)
{
    TituloExpandido(Impressora, u"C R I T É R I O S"_s);
    // The period comes first and empty choices are dropped, so no stray ";" appears.
    QStringList partes{Funcoes::AmaciaPeriodo(1, true, Inicio, Fim)};
    for (const QString &p : Outros)
        if (!p.isEmpty()) partes << p;
    const QString texto = Funcoes::MyWrapText(partes.join(u';'), Impressora.EffectiveColumns());
    for (const QString &linha : texto.split(u'\n')) Impressora.WriteLn(linha);
    Impressora.WriteLn();
}

QString TextoDaMemoria(const TTextPrinter &Impressora)
{
    QString texto = Impressora.GetText();
    // Line ends become single characters first, so that each chop removes one whole line end:
    // "a\r\n\r\n" turns into "a\n\n" and then "a".
    texto.replace(u"\r\n"_s, u"\n"_s);
    while (texto.endsWith(u'\n')) texto.chop(1);
    return texto;
}

} // namespace RelatoriosDoAtendimento
