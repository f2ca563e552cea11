#include "customers/EscolhasDosRelatorios.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "shell/fm.h"
#include "shell/relatorios/DialogosDeVendas.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QTimeEdit>

using namespace Qt::StringLiterals;

namespace EscolhasDosRelatorios {

QComboBox *Lista(QWidget *Pai, const QString &Nome, const QString &Sql, const QString &Vazio)
{
    auto *c = new QComboBox(Pai);
    c->setObjectName(Nome);
    c->addItem(Vazio, QVariant());
    TQuery q;
    q.SetSQL(Sql);
    DataBase::AbreDataSet(&q);
    for (; !q.Eof(); q.Next()) c->addItem(q.Fields().at(1)->AsString(), q.Fields().at(0)->Value());
    return c;
}

QVariant Valor(const QComboBox *Lista) { return Lista->currentIndex() > 0 ? Lista->currentData() : QVariant(); }

void Escolhe(QComboBox *Lista, const QVariant &Valor)
{
    int i = 0;
    if (Valor.isValid() && !Valor.toString().isEmpty())
        for (int k = 1; k < Lista->count(); ++k)
            if (Lista->itemData(k).toString() == Valor.toString()) i = k;
    Lista->setCurrentIndex(i);
}

QString Texto(const QComboBox *Lista) { return Lista->currentIndex() > 0 ? Lista->currentText() : QString(); }

void Le(const T_fm *Form, QComboBox *Lista) { Escolhe(Lista, Form->ReadControlConfig(Lista, QString())); }

void Grava(const T_fm *Form, const QComboBox *Lista) { Form->WriteControlConfig(Lista, Valor(Lista).toString(), true); }

QDateEdit *Data(QWidget *Pai, const QString &Nome)
{
    auto *d = new QDateEdit(Pai);
    d->setObjectName(Nome);
    d->setDisplayFormat(u"dd/MM/yyyy"_s);
    d->setCalendarPopup(true);
    return d;
}

QTimeEdit *Hora(QWidget *Pai, const QString &Nome)
{
    auto *t = new QTimeEdit(Pai);
    t->setObjectName(Nome);
    t->setDisplayFormat(u"HH:mm:ss"_s);
    return t;
}

TDateTime Limite(const QDateEdit *Data, const QTimeEdit *Hora)
{
    QTime t = Hora->time();
    // a period's end keeps its last milliseconds: 23:59:59 reaches 23:59:59.997
    if (t.msec() == 0 && t == QTime(23, 59, 59)) t = DialogosDeVendas::FimDoDia();
    return DialogosDeVendas::Limite(TDateTime::fromQDateTime(Data->date().startOfDay()), t);
}

void LePeriodo(const T_fm *Form, QDateEdit *DataInicial, QTimeEdit *HoraInicial, QDateEdit *DataFinal, QTimeEdit *HoraFinal)
{
    const QDate hoje = QDate::currentDate();
    const QDate ini(hoje.year(), hoje.month(), 1);
    const QDate fim = ini.addMonths(1).addDays(-1);
    const auto data = [Form](QDateEdit *d, QDate padrao) {
        const QString s = Form->ReadControlConfig(d, QString());
        const QDate lida = QDate::fromString(s, Qt::ISODate);
        d->setDate(lida.isValid() ? lida : padrao);
    };
    const auto hora = [Form](QTimeEdit *t, QTime padrao) {
        const QString s = Form->ReadControlConfig(t, QString());
        const QTime lida = QTime::fromString(s, Qt::ISODateWithMs);
        t->setTime(lida.isValid() ? lida : padrao);
    };
    data(DataInicial, ini);
    data(DataFinal, fim);
    hora(HoraInicial, QTime(0, 0));
    hora(HoraFinal, QTime(23, 59, 59));
}

void GravaPeriodo(const T_fm *Form, const QDateEdit *DataInicial, const QTimeEdit *HoraInicial, const QDateEdit *DataFinal,
                  const QTimeEdit *HoraFinal)
{
    Form->WriteControlConfig(DataInicial, DataInicial->date().toString(Qt::ISODate), true);
    Form->WriteControlConfig(DataFinal, DataFinal->date().toString(Qt::ISODate), true);
    Form->WriteControlConfig(HoraInicial, HoraInicial->time().toString(Qt::ISODateWithMs), true);
    Form->WriteControlConfig(HoraFinal, HoraFinal->time().toString(Qt::ISODateWithMs), true);
}

} // namespace EscolhasDosRelatorios
