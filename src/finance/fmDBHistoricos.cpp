/*
 * Maintains the histories as a tree whose position is given by a level code, with each parent's
 * code being the beginning of its children's. Free functions hold the rules and query the
 * database, and the form calls them from its field and record events. A typed level goes through
 * nivelSetText to EntraNivel, which may propose the next child; posting then checks the
 * abbreviation and the level again, and deleting checks for subordinates. Levels are stored as
 * bare digits and get their dots only for display. A refusal is an exception, so each check runs
 * before the base class does its part.
 */
#include "finance/fmDBHistoricos.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/fmDLLookup.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace fmDBHistoricos {

namespace {

// Empty text also matches, so clearing the level is not taken for a description to look up.
bool soDigitosEPontos(const QString &t)
{
    static const QRegularExpression re(u"^[0-9.]*$"_s);
    return re.match(t).hasMatch();
}

QString recusaNivel(const QString &Nivel)
{
    return u"'"_s + NivelFormatado(Nivel) + u"' não é um nível válido."_s;
}

} // namespace

const QList<std::pair<int, QString>> &Tipos()
{
    // The order is the one offered to the user, not the numeric one. The number is what gets
    // stored in Tipo, so an existing one cannot change without affecting saved records.
    static const QList<std::pair<int, QString>> tipos = {
        {0, u"(Nenhum)"_s},       {70, u"Contrato"_s},     {110, u"Saque"_s},         {111, u"Depósito"_s},
        {115, u"Negociação"_s},   {150, u"Adiantamento"_s}, {151, u"Permuta"_s},      {201, u"Compra"_s},
        {200, u"Cotação"_s},      {16, u"Venda"_s},        {205, u"Entrada"_s},       {209, u"Bônus/Doação"_s},
        {206, u"Saída"_s},        {210, u"Transferência"_s}, {221, u"Fabricação"_s},  {223, u"Beneficiamento"_s},
        {215, u"Inventário"_s}};
    return tipos;
}

// Niveis() gives the total length of a code at each depth, and a dot goes in wherever such a
// length has been completed. With lengths 1, 3 and 6, the code 101001 gets dots before positions 1
// and 3 and becomes 1.01.001. No dot is left at the end, because one is added only before a
// further digit.
QString NivelFormatado(const QString &Nivel)
{
    const QList<int> niveis = FuncoesGerais::Niveis();
    QString r;
    for (int i = 0; i < Nivel.size(); ++i) {
        if (i > 0 && niveis.contains(i)) r += u'.';
        r += Nivel.at(i);
    }
    return r;
}

// Proposes the highest numeric code plus one, padded to four digits: 41 gives 0042, an empty table
// 0001. The maximum is taken over numbers because as text 9 would rank above 10.
QString ProximoCodigo()
{
    qint64 maior = 0;
    const TSqlRows r = TConnection::Default()->Select(u"SELECT Código FROM Históricos"_s);
    for (const auto &l : r.rows) {
        bool ok = false;
        const qint64 n = Funcoes::VarAsString(l.value(0)).trimmed().toLongLong(&ok);
        // Codes that are not plain numbers take no part in the numbering.
        if (ok) maior = std::max(maior, n);
    }
    return QString::number(maior + 1).rightJustified(4, u'0').right(4);
}

// Counts the histories below a level at any depth. The pattern also matches the level itself,
// which the second condition removes: for 101, the codes 101001 and 101002 give 2.
int Subordinados(const QString &Nivel)
{
    return Funcoes::VarAsInteger(DataBase::ResultQuery(
        u"SELECT COUNT(*) FROM Históricos WHERE "_s + DataBase::SrvLikeParam(u"Nível"_s, u"Padrao"_s) +
            u" AND Nível <> :Nivel"_s,
        QVariantList{DataBase::SrvLikeText(Nivel + u'*'), Nivel}));
}

// Entries refer to a history by its code, not by its level, so this count does not depend on where
// it stands in the tree.
int Lancamentos(const QString &Codigo)
{
    return Funcoes::VarAsInteger(
        DataBase::ResultQuery(u"SELECT COUNT(*) FROM Lançamentos WHERE Histórico = :Historico"_s, Codigo));
}

// Turns typed text into the level to store. For a new record, an empty text or the level of an
// existing group is answered with the next child; anything else is kept as typed. Either way the
// result must have a valid length and an existing parent.
QString EntraNivel(const QString &Texto, bool Novo)
{
    QString nivel = Texto.trimmed();
    const QList<int> niveis = FuncoesGerais::Niveis();
    nivel.remove(u'.');
    if (Novo && !niveis.isEmpty()) {
        // Empty text counts as depth -1, so that atual + 1 below selects the first level.
        const int atual = nivel.isEmpty() ? -1 : FuncoesGerais::NivelDaConta(nivel);
        const bool ultimo = atual == niveis.size() - 1;
        const bool existe = !nivel.isEmpty() &&
                            !Funcoes::VarIsNullOrEmpty(DataBase::ResultQuery(
                                u"SELECT Código FROM Históricos WHERE Nível = :Nivel"_s, nivel));
        // A code at the last depth cannot have children, and a code not yet in use is taken as the
        // user's own choice.
        if (!ultimo && (nivel.isEmpty() || (atual >= 0 && existe))) {
            const int comprimento = niveis.at(atual + 1);
            const QString largura = QString::number(comprimento);
            // the children of the group: codes of the next level's length beginning with it
            const TSqlRows filhos = TConnection::Default()->Select(
                u"SELECT Nível FROM Históricos WHERE "_s + DataBase::SrvLikeParam(u"Nível"_s, u"Padrao"_s),
                {DataBase::SrvLikeText(nivel + u'*')});
            QString maior;
            for (const auto &l : filhos.rows) {
                const QString n = Funcoes::VarAsString(l.value(0));
                // The query also returns the group itself and deeper descendants; the length keeps
                // only direct children. Codes of equal length compare correctly as text.
                if (n.size() == comprimento && n > maior) maior = n;
            }
            if (maior.isEmpty()) {
                // First child: under 1 with length 3, one zero and a 1 are added, giving 101. At
                // the root with length 1 the result is 1.
                nivel += QString(comprimento - int(nivel.size()) - 1, u'0') + u'1';
            } else {
                const QString grupo = maior.mid(nivel.size());
                // With 199 under 1 the child's part is 99, and adding one would give 200, which
                // belongs to another parent. From 109 the next is simply 110.
                if (grupo.count(u'9') == grupo.size())
                    Funcoes::MyExcept_Sorry(u"Não é possível adicionar mais nenhuma conta dependente a este nível."_s);
                // the next code keeps the child's length: a group beginning with "0" keeps it
                nivel = QString::number(maior.toLongLong() + 1).rightJustified(comprimento, u'0');
            }
        }
    }
    if (nivel.contains(u' ') || FuncoesGerais::NivelDaConta(nivel) < 0)
        Funcoes::MyExcept_Sorry(recusaNivel(nivel));
    const int n = FuncoesGerais::NivelDaConta(nivel);
    // The top level needs no parent. With lengths 1, 3 and 6, the code 101001 has depth 2 and
    // requires 101.
    if (n > 0) {
        const QString pai = FuncoesGerais::ExtraiNivel(nivel, n - 1);
        if (Funcoes::VarIsNullOrEmpty(
                DataBase::ResultQuery(u"SELECT Código FROM Históricos WHERE Nível = :Nivel"_s, pai)))
            Funcoes::MyExcept_Sorry(recusaNivel(nivel) + u"\r\nNão há um histórico sintético correspondente para ele."_s);
    }
    return nivel;
}

// Checks at posting what EntraNivel cannot know when the level is typed: whether the parent may
// have children, and whether the Analítico flag suits the record's own children and entries.
void ValidaNivel(const QString &Codigo, const QString &Nivel, bool Analitico)
{
    const int n = FuncoesGerais::NivelDaConta(Nivel);
    if (n < 0) Funcoes::MyExcept_Sorry(recusaNivel(Nivel));
    if (n > 0) {
        const QString pai = FuncoesGerais::ExtraiNivel(Nivel, n - 1);
        const TSqlRows r = TConnection::Default()->Select(
            u"SELECT Código, Descrição, Analítico FROM Históricos WHERE Nível = :Nivel"_s, {pai});
        if (r.rows.isEmpty())
            Funcoes::MyExcept_Sorry(u"histórico proprietário '"_s + NivelFormatado(pai) + u"' não encontrado."_s);
        // An analytic history takes entries and therefore cannot be the parent of another.
        if (Funcoes::VarAsInteger(r.rows.first().value(2)) != 0)
            Funcoes::MyExcept_Sorry(u"o histórico proprietário '"_s + Funcoes::VarAsString(r.rows.first().value(0)) +
                                    u' ' + Funcoes::VarAsString(r.rows.first().value(1)) + u"' é analítico."_s);
    }
    // The two kinds exclude each other: an analytic history has no subordinates and a synthetic
    // one has no entries, so a change of kind is refused while the wrong sort of dependents
    // exists.
    if (Analitico) {
        const int subordinados = Subordinados(Nivel);
        if (subordinados > 0)
            Funcoes::MyExcept_Sorry(Funcoes::Concorda(
                u"este histórico não pode ser analítico.\r\n\r\nExiste*m %c histórico*s subordinado*s a ele."_s, QChar(),
                subordinados));
    } else {
        const int lancamentos = Lancamentos(Codigo);
        if (lancamentos > 0)
            Funcoes::MyExcept_Sorry(Funcoes::Concorda(
                u"este histórico não pode ser sintético.\r\n\r\nExiste*m %c lançamento*s relacionado*s a ele."_s, QChar(),
                lancamentos));
    }
}

// The abbreviation is optional, so several histories may leave it blank. The record's own code is
// left out of the search, or saving it again would collide with itself.
void ValidaSigla(const QString &Codigo, const QString &Sigla)
{
    if (Sigla.trimmed().isEmpty()) return;
    const QVariant outro = DataBase::ResultQuery(
        u"SELECT Código FROM Históricos WHERE Sigla = :Sigla AND Código <> :Codigo"_s, QVariantList{Sigla, Codigo});
    if (!Funcoes::VarIsNullOrEmpty(outro))
        Funcoes::MyExcept(u"Desculpe, você já tem um histórico com a sigla '"_s + Sigla + u"'."_s);
}

// Deleting a group would leave its children without the parent that the level rules demand.
void ValidaExclusao(const QString &Nivel)
{
    const int subordinados = Subordinados(Nivel);
    if (subordinados > 0)
        Funcoes::MyExcept_Sorry(Funcoes::Concorda(
            u"não é possível exluir este histórico.\r\n\r\nExiste*m %c histórico*s subordinado*s a ele."_s, QChar(),
            subordinados));
}

} // namespace fmDBHistoricos

using namespace fmDBHistoricos;

T_fmDBHistoricos::T_fmDBHistoricos(QWidget *parent) : T_fmDBSimples(parent, u"Históricos"_s, u"Históricos"_s, 109)
{
    TField *codigo = Campo("Código", TFieldType::String, 10);
    codigo->Required = true;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    TField *nivel = Campo("Nível", TFieldType::String, 20);
    nivel->Required = true;
    // The pair converts in both directions: 1.01 typed is stored as 101 and shown again as 1.01.
    nivel->OnSetText = [this](TField *f, const QString &t) { nivelSetText(f, t); };
    nivel->OnGetText = [](TField *f, QString &t, bool) { t = NivelFormatado(f->AsString()); };
    Campo("Analítico", TFieldType::Boolean)->Required = true;
    TField *natureza = Campo("Natureza", TFieldType::Smallint);
    natureza->Required = true;
    natureza->Tag |= 1;   // "Indiferente" is a real 0
    TField *tipo = Campo("Tipo", TFieldType::Integer);
    tipo->Required = true;
    tipo->Tag |= 1;
    Campo("Sigla", TFieldType::String, 5);
    Campo("Qde_Mensal", TFieldType::Integer);
    // Regras and Status have no control on the form; tbDadosBeforePost and tbDadosNewRecord give
    // them their values.
    Campo("Regras", TFieldType::Integer)->Visible = false;
    Campo("Status", TFieldType::Integer)->Visible = false;

    edCodigo = Ligado(u"&Código:"_s, new TDBEdit, "edCodigo", "Código");
    edNivel = Ligado(u"&Nível:"_s, new TDBEdit, "edNivel", "Nível");
    edDescricao = Ligado(u"&Descrição:"_s, new TDBEdit, "edDescricao", "Descrição");
    ckAnalitico = Caixa(u"&Analítico"_s, "ckAnalitico", "Analítico");
    lcNatureza = Lista(u"N&atureza:"_s, "lcNatureza", "Natureza",
                       fmDBSimples::ListaFixa(this, {{1, u"Crédito"_s}, {0, u"Indiferente"_s}, {-1, u"Débito"_s}}));
    QList<std::pair<QVariant, QString>> tipos;
    for (const auto &t : Tipos()) tipos << std::pair<QVariant, QString>{t.first, t.second};
    lcTipo = Lista(u"&Tipo:"_s, "lcTipo", "Tipo", fmDBSimples::ListaFixa(this, tipos));
    edSigla = Ligado(u"&Sigla:"_s, new TDBEdit, "edSigla", "Sigla");
    edQde_Mensal = Ligado(u"&Qtd. Mensal:"_s, new TDBEdit, "edQde_Mensal", "Qde_Mensal");
}

void T_fmDBHistoricos::ControlEnter(QWidget *Sender)
{
    T_fmDBSimples::ControlEnter(Sender);
    // The code is proposed only on entering an empty field, so one already typed is kept; the
    // selection lets the user type over the proposal.
    if (Sender == edCodigo && Editando() && Field("Código")->AsString().isEmpty()) {
        Field("Código")->SetAsString(ProximoCodigo());
        edCodigo->selectAll();
    }
}

void T_fmDBHistoricos::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // In search mode the new record holds criteria, and defaults would silently narrow the search.
    if (SearchMode()) return;
    Field("Analítico")->SetAsBoolean(false);
    Field("Tipo")->SetAsInteger(0);
    Field("Status")->SetAsInteger(0);
}

void T_fmDBHistoricos::nivelSetText(TField *Campo, const QString &Texto)
{
    QString t = Texto.trimmed();
    if (SearchMode()) {
        // A search takes the level as typed, without dots and without any check of length or
        // parent; empty text becomes null.
        Campo->SetValue(t.isEmpty() ? QVariant() : QVariant(t.remove(u'.')));
        return;
    }
    bool buscou = false;
    if (!soDigitosEPontos(t)) {
        // a description: the operator picks the history among those beginning with it
        const QVariant r = fmDLLookup::LookupResult(edNivel, u"Históricos"_s, u"Descrição"_s, t, u"Nível"_s,
                                                    u"Nível;Descrição"_s);
        // Nothing chosen means no level, which empties the field without an error.
        if (Funcoes::VarIsNullOrEmpty(r)) {
            Campo->Clear();
            return;
        }
        t = Funcoes::VarAsString(r);
        buscou = true;
    }
    // Only an insert may get a child proposed; when editing, entering 101 again must leave 101 and
    // not move the record below itself.
    const bool novo = tbDados->State() == dsInsert;
    try {
        Campo->SetValue(EntraNivel(t, novo));
    } catch (...) {
        // A refused level must not stay in the field; the exception goes on so that the user sees
        // the message.
        Campo->Clear();
        throw;
    }
    if (buscou) edNivel->setFocus();
}

void T_fmDBHistoricos::tbDadosBeforePost(TDataSet *DataSet)
{
    if (!SearchMode()) {
        const QString codigo = Field("Código")->AsString();
        try {
            ValidaSigla(codigo, Field("Sigla")->AsString());
        } catch (...) {
            // The cursor is put on the abbreviation before the error goes on, and the post stops
            // there.
            Field("Sigla")->FocusControl();
            throw;
        }
        ValidaNivel(codigo, Field("Nível")->AsString(), Field("Analítico")->AsBoolean());
        // Null and 0 are both stored as 2147483647, the largest signed 32-bit integer.
        if (Field("Regras")->IsNull() || Field("Regras")->AsInteger() == 0) Field("Regras")->SetAsInteger(2147483647);
    }
    T_fmDBSimples::tbDadosBeforePost(DataSet);
}

void T_fmDBHistoricos::acExcluirExecute()
{
    // The check comes before the base action, so its exception prevents the deletion; with no
    // record there is no level to check.
    if (tbDados->Active() && !tbDados->IsEmpty()) ValidaExclusao(Field("Nível")->AsString());
    T_fmDBSimples::acExcluirExecute();
}
