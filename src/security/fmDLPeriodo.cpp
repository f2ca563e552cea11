/*
 * Base for dialogs that filter by period, user and workstation. The constructor lays out the
 * shared controls, CarregaPeriodo fills them from the saved settings and the database, and
 * GravaPeriodo saves the dates and times again. Inicio and Fim join each date with its time, and
 * Condicoes turns such values into SQL fragments with bound parameters. Condicoes is static and
 * reads no control, so the caller passes in what was chosen.
 */
#include "security/fmDLPeriodo.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>

namespace {

const QString Todos = QStringLiteral("(Todos)");

QDateEdit *criaData(const char *nome)
{
    auto *d = new QDateEdit;
    d->setObjectName(QString::fromLatin1(nome));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

QTimeEdit *criaHora(const char *nome)
{
    auto *t = new QTimeEdit;
    t->setObjectName(QString::fromLatin1(nome));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

QComboBox *criaCombo(const char *nome)
{
    auto *c = new QComboBox;
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

} // namespace

// The parameter Rotulo hides the method of the same name, which is why the method is called
// through this-> below.
T_fmDLPeriodo::T_fmDLPeriodo(const QString &Rotulo, const QString &RotuloFinal, QWidget *parent) : T_dl(parent)
{
    cxData = new QCheckBox(Rotulo);
    cxData->setObjectName(QStringLiteral("cxData"));
    dpDataInicial = criaData("dpDataInicial");
    dpHoraInicial = criaHora("dpHoraInicial");
    dpDataFinal = criaData("dpDataFinal");
    dpHoraFinal = criaHora("dpHoraFinal");
    cbUsuario = criaCombo("cbUsuario");
    cbComputador = criaCombo("cbComputador");

    grade = new QGridLayout(pnCampos);
    grade->addWidget(cxData, 0, 0);
    grade->addWidget(dpDataInicial, 0, 1);
    grade->addWidget(dpHoraInicial, 0, 2);
    // Only a caption with an accelerator needs a buddy to focus; "até:" has none and becomes a
    // plain label.
    grade->addWidget(RotuloFinal.contains(u'&') ? this->Rotulo(RotuloFinal, dpDataFinal) : new QLabel(RotuloFinal), 1, 0,
                     Qt::AlignRight);
    grade->addWidget(dpDataFinal, 1, 1);
    grade->addWidget(dpHoraFinal, 1, 2);
    grade->addWidget(this->Rotulo(QStringLiteral("&Usuário:"), cbUsuario), 2, 0);
    grade->addWidget(cbUsuario, 2, 1, 1, 2);
    grade->addWidget(this->Rotulo(QStringLiteral("&Computador:"), cbComputador), 3, 0);
    grade->addWidget(cbComputador, 3, 1, 1, 2);

    // toggled is emitted only when the state changes, so this connection alone does not bring the
    // date fields into line with the box's initial state; that takes a direct call to cxDataClick.
    fm::Handle(cxData, &QCheckBox::toggled, this, [this] { cxDataClick(); });
}

QLabel *T_fmDLPeriodo::Rotulo(const QString &Texto, QWidget *Buddy)
{
    auto *l = new QLabel(Texto);
    l->setBuddy(Buddy);
    return l;
}

void T_fmDLPeriodo::PreencheLista(QComboBox *Combo, const QString &Primeiro, const QString &Sql, const QString &Salvo)
{
    Combo->clear();
    Combo->addItem(Primeiro);
    DataBase::TConsultaAvulsa consulta(Sql);
    for (consulta->First(); !consulta->Eof(); consulta->Next()) Combo->addItem(consulta->Fields().first()->AsString());
    const int i = Salvo.isEmpty() ? 0 : Combo->findText(Salvo, Qt::MatchExactly);
    Combo->setCurrentIndex(i > 0 ? i : 0);
}

TDateTime T_fmDLPeriodo::Inicio() const
{
    return DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataInicial->date()), TDateTime::fromTime(dpHoraInicial->time()));
}

TDateTime T_fmDLPeriodo::Fim() const
{
    return DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataFinal->date()), TDateTime::fromTime(dpHoraFinal->time()));
}

// Appends to what the caller already has in Sql and Parametros. Each fragment ends in AND, so the
// caller must put another condition after the last one. With no period, user "ANA" and no
// workstation, only "(U.Nome = :Usuario) AND" and one parameter are added. The query must give the
// users table the alias U. The column names go into the text as they are, so they must come from
// code and not from input.
void T_fmDLPeriodo::Condicoes(QStringList &Sql, QVariantMap &Parametros, bool Periodo, const TDateTime &Inicio,
                              const TDateTime &Fim, const QString &Usuario, const QString &Computador,
                              const QString &ColunaDaData, const QString &ColunaDoComputador)
{
    if (Periodo) {
        // BETWEEN includes both ends, so a row dated exactly at Fim is still selected.
        Sql << QStringLiteral("(%1 BETWEEN :Inicio AND :Fim) AND").arg(ColunaDaData);
        Parametros[QStringLiteral("Inicio")] = QVariant::fromValue(Inicio);
        Parametros[QStringLiteral("Fim")] = QVariant::fromValue(Fim);
    }
    if (!Usuario.isEmpty()) {
        Sql << QStringLiteral("(U.Nome = :Usuario) AND");
        Parametros[QStringLiteral("Usuario")] = Usuario;
    }
    if (!Computador.isEmpty()) {
        Sql << QStringLiteral("(%1 = :Computador) AND").arg(ColunaDoComputador);
        Parametros[QStringLiteral("Computador")] = Computador;
    }
}

void T_fmDLPeriodo::CarregaPeriodo(const QString &UsuarioSalvo, const QString &ComputadorSalvo)
{
    const TDateTime hoje = TDateTime::today();
    // The default 0.0 doubles as the mark for nothing saved, which is why the values are tested
    // with > 0 below.
    const auto lida = [this](QWidget *c) { return TDateTime(ReadControlConfig(c, 0.0)); };
    const TDateTime di = lida(dpDataInicial), hi = lida(dpHoraInicial), df = lida(dpDataFinal), hf = lida(dpHoraFinal);
    // Without a saved date the period starts on the first of the current month: opened on 20 May,
    // it runs from 1 May to 20 May. A start time saved as midnight is also 0, and the fallback
    // gives the same 0:00.
    dpDataInicial->setDate(di.value() > 0 ? di.date() : QDate(hoje.date().year(), hoje.date().month(), 1));
    dpHoraInicial->setTime(hi.value() > 0 ? hi.time() : QTime(0, 0));
    dpDataFinal->setDate(df.value() > 0 ? df.date() : hoje.date());
    // The default end lies at the close of the day, because an end at 0:00 would leave out nearly
    // all of the last day.
    dpHoraFinal->setTime(hf.value() > 0 ? hf.time() : QTime(23, 59, 59, 997));
    PreencheLista(cbUsuario, Todos, QStringLiteral("SELECT Nome FROM Usuários ORDER BY Nome"), UsuarioSalvo);
    PreencheLista(cbComputador, Todos, QStringLiteral("SELECT Computador FROM Computadores ORDER BY Computador"),
                  ComputadorSalvo);
}

// Stores dates and times as the numbers that CarregaPeriodo reads back through the same controls.
// The chosen user and workstation are not saved here; CarregaPeriodo takes them as arguments.
void T_fmDLPeriodo::GravaPeriodo()
{
    WriteControlConfig(dpDataInicial, TDateTime::fromDate(dpDataInicial->date()).value());
    WriteControlConfig(dpHoraInicial, TDateTime::fromTime(dpHoraInicial->time()).value());
    WriteControlConfig(dpDataFinal, TDateTime::fromDate(dpDataFinal->date()).value());
    WriteControlConfig(dpHoraFinal, TDateTime::fromTime(dpHoraFinal->time()).value());
}

void T_fmDLPeriodo::cxDataClick()
{
    // The casts give the list one element type, since the date and time editors are different
    // classes.
    for (QWidget *w : {static_cast<QWidget *>(dpDataInicial), static_cast<QWidget *>(dpHoraInicial),
                       static_cast<QWidget *>(dpDataFinal), static_cast<QWidget *>(dpHoraFinal)})
        w->setEnabled(cxData->isChecked());
}
