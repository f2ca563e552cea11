/*
 * Gives the financial reports their date and time fields, reads the choice made in a look-up list
 * and turns a history into an SQL condition. CondicaoDeHistorico puts only a parameter's name in
 * the text and stores the value under it in Condicoes; AplicaValores matches values to the query
 * by name.
 */
#include "finance/RelatoriosFinanceiros.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "finance/diContas_RL.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QTimeEdit>

using namespace Qt::StringLiterals;

namespace RelatoriosFinanceiros {

TEscolha Escolha(const TDBLookupComboBox *Lista)
{
    TEscolha e;
    const QVariant v = Lista->KeyValue();
    // With no key chosen, the result keeps its default values.
    if (v.isNull() || !v.isValid() || v.toString().isEmpty()) return e;
    e.Codigo = v;
    e.Nome = Lista->currentText();
    return e;
}

QString CondicaoDeHistorico(const QString &Coluna, const QString &Historico, const QString &Parametro,
                            TCondicoes &Condicoes)
{
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(Historico, h);
    // An analytic history, or one whose Nivel is not found, is compared by its code.
    if (h.Analitico || h.Nivel.isEmpty()) {
        Condicoes.Valor(Parametro, Historico);
        return u'(' + Coluna + u" = :"_s + Parametro + u')';
    }
    // Any other history takes in its whole branch by prefix: Nivel 102 gives the pattern 102*.
    Condicoes.Valor(Parametro, DataBase::SrvLikeText(h.Nivel + u'*'));
    return u'(' + Coluna + u" IN (SELECT Código FROM Históricos WHERE "_s + DataBase::SrvLikeParam(u"Nível"_s, Parametro) +
           u"))"_s;
}

QString NomeDoHistorico(const QString &Historico)
{
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(Historico, h);
    return h.Descricao;
}

void AplicaValores(TQuery *Query, const QVariantMap &Valores)
{
    TParameters &p = Query->Parameters();
    // A parameter without an entry gets an invalid QVariant, which clears what an earlier run
    // left.
    for (int i = 0; i < p.Count(); ++i) p.Items(i).Value = Valores.value(p.Items(i).Name);
}

TDateTime InicioDoDia(const QDateEdit *Data) { return TDateTime::fromDate(Data->date()); }

TDataHora DataHora(QWidget *Pai, const QString &NomeData, const QString &NomeHora)
{
    TDataHora r{Data(Pai, NomeData), new QTimeEdit(Pai)};
    r.Hora->setObjectName(NomeHora);
    r.Hora->setDisplayFormat(u"HH:mm:ss"_s);
    return r;
}

QDateEdit *Data(QWidget *Pai, const QString &Nome)
{
    auto *d = new QDateEdit(Pai);
    d->setObjectName(Nome);
    d->setDisplayFormat(u"dd/MM/yyyy"_s);
    d->setCalendarPopup(true);
    return d;
}

void Mostra(T_R_ &Relatorio, int Tag) { diContas::Mostra(Relatorio, Tag); }

} // namespace RelatoriosFinanceiros
