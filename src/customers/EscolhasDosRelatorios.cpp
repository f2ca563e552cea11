/*
 * Builds the widgets in which a report's criteria are chosen, turns them into values and keeps the
 * choices in the form's stored configuration. Lists reserve their first entry for "no choice", and
 * the functions that read or set a list rely on that. Code boxes run a lookup when editing ends
 * and remember the last code found in a property. A button is marked when a criterion changes and
 * stays so until Atualizado clears it; load stored values before MarcaMudancas, because date and
 * time boxes also signal changes made by code.
 */
#include "customers/EscolhasDosRelatorios.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "shell/fm.h"
#include "shell/relatorios/DialogosDeVendas.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTimeEdit>

using namespace Qt::StringLiterals;

namespace EscolhasDosRelatorios {

// The query must return the key in its first column and the text to show in its second. Pai owns
// the new box.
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

// Both the blank entry (index 0) and no selection (-1) give an invalid QVariant, so a caller can
// tell "no choice" from a real key.
QVariant Valor(const QComboBox *Lista) { return Lista->currentIndex() > 0 ? Lista->currentData() : QVariant(); }

// Keys are compared as text because the stored configuration is text: "12" selects an integer key
// 12. A value no longer in the list falls back to the blank entry, and with duplicate keys the
// last one wins.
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

// The blank entry is written as empty text, which Escolhe turns back into index 0 on reading.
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

// Only exactly 23:59:59 is stretched to the end of the day; 23:59:58 is passed on as it stands.
TDateTime Limite(const QDateEdit *Data, const QTimeEdit *Hora)
{
    QTime t = Hora->time();
    // a period's end keeps its last milliseconds: 23:59:59 reaches 23:59:59.997
    if (t.msec() == 0 && t == QTime(23, 59, 59)) t = DialogosDeVendas::FimDoDia();
    return DialogosDeVendas::Limite(TDateTime::fromQDateTime(Data->date().startOfDay()), t);
}

// Each of the four boxes falls back to its own default when its stored text is missing or
// unreadable, so one bad entry does not disturb the others.
void LePeriodo(const T_fm *Form, QDateEdit *DataInicial, QTimeEdit *HoraInicial, QDateEdit *DataFinal, QTimeEdit *HoraFinal)
{
    const QDate hoje = QDate::currentDate();
    const QDate ini(hoje.year(), hoje.month(), 1);
    // Going to the next month and back one day gives the right month end: from 01/02/2024 to
    // 01/03/2024 to 29/02/2024.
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
    // The ISO formats must match those LePeriodo parses; the display format dd/MM/yyyy would not
    // be read back.
    Form->WriteControlConfig(DataInicial, DataInicial->date().toString(Qt::ISODate), true);
    Form->WriteControlConfig(DataFinal, DataFinal->date().toString(Qt::ISODate), true);
    Form->WriteControlConfig(HoraInicial, HoraInicial->time().toString(Qt::ISODateWithMs), true);
    Form->WriteControlConfig(HoraFinal, HoraFinal->time().toString(Qt::ISODateWithMs), true);
}

// ---- Code boxes that search

namespace {

// The code and the name a text stands for, through the program's shared lookups; a list of
// Nulls when the box is emptied. The lookups raise their own message when nothing is found.
QPair<QString, QString> resolveBusca(QLineEdit *Codigo, TBusca Tipo, const QString &Texto, const QString &Filtro)
{
    QVariant r;
    if (Tipo == buCliente) {
        FuncoesBusca::ClienteSetText(Codigo, nullptr, Texto, false, Filtro, u"Código;Nome;Ativo"_s, u"Nome;Ativo;Código"_s,
                                     u"Código"_s, r);
    } else if (Tipo == buFornecedor) {
        FuncoesBusca::FornecedorSetText(Codigo, nullptr, Texto, Filtro, r);
    } else {
        // the product lookup writes a row: a private one of code and description
        TMemTable linha;
        linha.AddFieldDef(u"Produto"_s, TFieldType::Integer);
        linha.AddFieldDef(u"Produto_Descrição"_s, TFieldType::String, 120);
        linha.CreateDataSet();
        linha.Append();
        FuncoesBusca::ProdutoSetText(linha.FieldByName(u"Produto"_s), Texto, nullptr, Codigo, Filtro);
        if (linha.FieldByName(u"Produto"_s)->IsNull()) throw EAbort();
        return {linha.FieldByName(u"Produto"_s)->AsString(), linha.FieldByName(u"Produto_Descrição"_s)->AsString()};
    }
    const QVariantList l = r.toList();
    // An empty list or a blank code counts as nothing found; the exception makes Busca restore the
    // previous code.
    if (l.isEmpty() || Funcoes::VarIsNullOrEmpty(l.value(0))) throw EAbort();
    return {Funcoes::VarAsString(l.value(0)), Funcoes::VarAsString(l.value(1))};
}

} // namespace

void Busca(QLineEdit *Codigo, TBusca Tipo, QLineEdit *Nome, const QString &Vazio, const QString &Filtro)
{
    // the code the box stands for now: leaving it again unchanged asks nothing
    Codigo->setProperty("codigoAchado", Codigo->text().trimmed());
    if (Nome && Codigo->text().trimmed().isEmpty()) Nome->setText(Vazio);
    // Vazio and Filtro are captured by copy, so the filter stays as it was when Busca was called.
    // Nome is a bare pointer and must live as long as the box can still signal.
    fm::Handle(Codigo, &QLineEdit::editingFinished, Codigo, [Codigo, Tipo, Nome, Vazio, Filtro] {
        const QString texto = Codigo->text().trimmed();
        const QString anterior = Codigo->property("codigoAchado").toString();
        if (texto.isEmpty()) {
            Codigo->setProperty("codigoAchado", QString());
            if (Nome) Nome->setText(Vazio);
            return;
        }
        if (texto == anterior) return;
        try {
            const auto [codigo, nome] = resolveBusca(Codigo, Tipo, texto, Filtro);
            // The code found is remembered, not the text typed, so leaving the box again compares
            // equal and skips the lookup.
            Codigo->setProperty("codigoAchado", codigo);
            Codigo->setText(codigo);
            if (Nome) Nome->setText(nome);
        } catch (...) {
            // a text that found nothing never stands in the box as if it were a code
            Codigo->setText(anterior);
            // With an earlier code restored, Nome still shows that code's name and is left alone.
            if (Nome && anterior.isEmpty()) Nome->setText(Vazio);
            throw;
        }
    });
}

// ---- Criteria changed since the last run

void MarcaMudancas(QWidget *Painel, QPushButton *Botao)
{
    const auto marca = [Botao] {
        QPalette p = Botao->palette();
        p.setColor(QPalette::ButtonText, Qt::red);
        Botao->setPalette(p);
        Botao->setProperty("criteriosPendentes", true);
    };
    for (QLineEdit *e : Painel->findChildren<QLineEdit *>()) {
        // the text boxes inside spin and date boxes report through their owners
        if (qobject_cast<QAbstractSpinBox *>(e->parentWidget())) continue;
        QObject::connect(e, &QLineEdit::textEdited, Botao, marca);
    }
    for (QComboBox *c : Painel->findChildren<QComboBox *>()) QObject::connect(c, &QComboBox::activated, Botao, marca);
    for (QDateTimeEdit *d : Painel->findChildren<QDateTimeEdit *>()) QObject::connect(d, &QDateTimeEdit::dateTimeChanged, Botao, marca);
    for (QSpinBox *s : Painel->findChildren<QSpinBox *>()) QObject::connect(s, &QSpinBox::valueChanged, Botao, marca);
    // Plain push buttons are skipped, as pressing one changes no criterion.
    for (QAbstractButton *b : Painel->findChildren<QAbstractButton *>())
        if (b->isCheckable()) QObject::connect(b, &QAbstractButton::toggled, Botao, marca);
}

void Atualizado(QPushButton *Botao)
{
    // An empty palette drops the red set by MarcaMudancas and lets the button inherit its colours
    // again.
    Botao->setPalette(QPalette());
    Botao->setProperty("criteriosPendentes", false);
}

// A button never marked has no such property, which reads as false.
bool Pendente(const QPushButton *Botao) { return Botao->property("criteriosPendentes").toBool(); }

} // namespace EscolhasDosRelatorios
