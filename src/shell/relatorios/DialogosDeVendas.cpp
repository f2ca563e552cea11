/*
 * Turns a dialog's choices into SQL condition lines with named parameters, and into a criteria
 * text. A caller gathers lines and values in a TCondicoes, gives the joined text to a query and
 * only then calls LigaEm, which copies the values over by parameter name. The period helpers build
 * the bounds that CondicaoDeVendas binds; the other functions fill or enable widgets and send a
 * finished layout to preview, print or export.
 */
#include "shell/relatorios/DialogosDeVendas.h"

#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/FuncoesForm.h"
#include "shell/relatorios/R_.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QWidget>

using namespace Qt::StringLiterals;

namespace DialogosDeVendas {

void TCriterios::Adiciona(const QString &Rotulo, const QString &Valor)
{
    // A value of blanks alone also counts as empty, and its label is dropped with it.
    if (Valor.trimmed().isEmpty()) return;
    Funcoes::AddStrSep(texto_, u"; "_s, Rotulo + Valor);
}

void TCriterios::AdicionaPeriodo(const QString &Palavra, TDateTime De, TDateTime Ate, int Modo)
{
    Adiciona(Palavra.isEmpty() ? QString() : Palavra + u' ', Funcoes::AmaciaPeriodo(quint8(Modo), false, De, Ate));
}

QString TCondicoes::Valor(const QString &Nome, const QVariant &Valor)
{
    // nomes_ and valores_ run in parallel. A name given twice keeps its one place and takes the
    // newer value, which then serves every line that uses that name.
    const qsizetype i = nomes_.indexOf(Nome);
    if (i >= 0) valores_[i] = Valor;
    else nomes_ << Nome, valores_ << Valor;
    return u':' + Nome;
}

QString TCondicoes::Liga(const QVariant &V)
{
    // The number comes from the count of all names bound so far, not just the numbered ones: after
    // Inicio and Fim the first call gives ":p3".
    return Valor(u"p"_s + QString::number(nomes_.size() + 1), V);
}

void TCondicoes::LigaEm(TQuery *Query) const
{
    for (int i = 0; i < Query->Parameters().Count(); ++i) {
        TParameter &p = Query->Parameters().Items(i);
        const qsizetype j = nomes_.indexOf(p.Name);
        // Names must match exactly, upper and lower case included; a parameter without a value
        // here keeps what it had.
        if (j >= 0) p.Value = valores_[j];
    }
}

QVariant TCondicoes::ValorDe(const QString &Nome) const
{
    const qsizetype i = nomes_.indexOf(Nome);
    return i >= 0 ? valores_[i] : QVariant();
}

TDateTime Limite(TDateTime Data, QTime Hora)
{
    return DataBase::SrvEncodeDate(Data, TDateTime::fromQDateTime(QDateTime(Data.date(), Hora)));
}

TDateTime Inicio(const QDateEdit *Data, const QTimeEdit *Hora)
{
    const QTime t = Hora->time();
    return Limite(TDateTime::fromDate(Data->date()), QTime(t.hour(), t.minute(), t.second()));
}

TDateTime Fim(const QDateEdit *Data, const QTimeEdit *Hora)
{
    const QTime t = Hora->time();
    // Only the milliseconds come from FimDoDia: a box showing 14:30:15 gives 14:30:15.997, not the
    // end of the day.
    return Limite(TDateTime::fromDate(Data->date()), QTime(t.hour(), t.minute(), t.second(), FimDoDia().msec()));
}

TDateTime InicioDoMes() { return Funcoes::BeginOfMonth(TDateTime::now()); }

TDateTime FimDoMes() { return Limite(Funcoes::EndOfMonth(TDateTime::now()), FimDoDia()); }

void CondicaoDeVendas(TCondicoes &C, int Partes, TDateTime Inicio, TDateTime Fim, const QString &ColunaDaData)
{
    // Partes adds up TPartesDaVenda bits: 5 (1 + 4) asks for the period and the sale types alone.
    // The bound names are fixed, so a second period added to the same C replaces the first one's
    // values.
    if (Partes & pvPeriodo)
        C.Adiciona(u"("_s + ColunaDaData + u" BETWEEN "_s + C.Valor(u"Inicio"_s, QVariant::fromValue(Inicio)) + u" AND "_s +
                   C.Valor(u"Fim"_s, QVariant::fromValue(Fim)) + u')');
    if (Partes & pvNaoCancelada) C.Adiciona(u"NOT ("_s + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false) + u')');
    if (Partes & pvTiposDeVenda) C.Adiciona(DataBase::SrvTiposDeVenda());
    if (Partes & pvRodadaDeVenda) C.Adiciona(u"(P.Natureza = -1)"_s);
    if (Partes & pvLinhaPrincipal) C.Adiciona(u"(R.SubItem = 0)"_s);
}

void PreencheAtendimentos(QComboBox *Combo)
{
    Combo->clear();
    Combo->addItem(u"(Todos)"_s, -1);
    // the kinds 1 to 7: counter, table, room, card, service, delivery, order
    for (int i = 1; i <= 7; ++i) {
        FuncoesInfo::TInfoTipoAtendimento info;
        FuncoesInfo::GetInfoTipoAtendimento(i, info);
        if (!info.Configurado) continue;
        Combo->addItem(Funcoes::PrimeiraLetraCaps(Constantes::ATD_PLURAIS[size_t(i)]), Constantes::ATD_TIPOS[size_t(i)]);
    }
}

QString CondicaoDeAtendimento(int Valor, const QString &ColunaDoTipo)
{
    if (Valor < 0) return {};
    return u"("_s + DataBase::SrvBwXor(ColunaDoTipo, u"16"_s) + u" = "_s + QString::number(Valor) + u')';
}

QString RotuloDoVendedor()
{
    // the mnemonic never on the first letter: Alt+V belongs to "Visualizar" in these dialogs
    QString palavra = Funcoes::Nomenclatura2(u"Vendedor"_s);
    // A word of one or two letters has no third letter and stays without a mnemonic.
    if (palavra.size() > 2) palavra.insert(2, u'&');
    return palavra + u':';
}

void HabilitaUnidadeESetor(QWidget *Unidade, QWidget *Setor)
{
    // Either widget may be null, for a dialog that lacks that choice.
    if (Unidade) Unidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
    if (Setor) Setor->setEnabled(FuncoesGerais::NumeroDeSetores() > 1);
}

std::function<void(T_R_ &, int)> Mostra = [](T_R_ &Relatorio, int Tag) {
    // Any Tag other than 1 or 2 previews, so a null button, which TagDoBotao turns into 0,
    // previews too.
    if (Tag == 2) Relatorio.ExportToExcel();
    else if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

int TagDoBotao(const QObject *Botao) { return Botao ? FuncoesForm::Tag(Botao) : 0; }

} // namespace DialogosDeVendas
