/*
 * Closes a range of months, for one product or all of them, by handing the first days of the first
 * and last month to EncerramentoDePeriodo::Encerra. Data decides the mode and has to be set before
 * the dialog is shown: zero leaves the choices free and remembers them between runs, while a month
 * fixes them. FormShow fills the pickers from Data or from the saved choices, habilita derives
 * from Data and the radio buttons what may be changed, and buOKClick reads the pickers back,
 * whether they were enabled or not.
 */
#include "stock/fmDLEncerrarPeriodo.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fmProgresso.h"
#include "stock/EncerramentoDePeriodo.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// The day is dropped: 17 March 2024 gives 1 March 2024. One day before the result is the last day
// of the previous month, which is how FormShow finds it.
QDate primeiroDia(QDate d) { return QDate(d.year(), d.month(), 1); }

} // namespace

T_fmDLEncerrarPeriodo::T_fmDLEncerrarPeriodo(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDLEncerrarPeriodo"_s);
    setWindowTitle(u"Encerrar Período"_s);
    tbParametros->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    tbParametros->AddFieldDef(u"Produtos_Descrição"_s, TFieldType::String, 40);
    TField *produto = tbParametros->AddField(u"Produto"_s, TFieldType::Integer, fkData);
    TField *descricao = tbParametros->AddField(u"Produtos_Descrição"_s, TFieldType::String, fkData, 40);
    produto->DisplayLabel = u"Produto"_s;
    auto *g = new QGridLayout(pnCampos);
    rbUmPeriodo = new QRadioButton(u"Um período"_s, pnCampos);
    rbUmPeriodo->setObjectName(u"rbUmPeriodo"_s);
    rbVariosPeriodos = new QRadioButton(u"Vários períodos"_s, pnCampos);
    rbVariosPeriodos->setObjectName(u"rbVariosPeriodos"_s);
    const auto picker = [this](const char *nome) {
        auto *d = new QDateEdit(pnCampos);
        d->setObjectName(QString::fromLatin1(nome));
        d->setDisplayFormat(u"MM/yyyy"_s);
        d->setCalendarPopup(true);
        return d;
    };
    dpPeriodo = picker("dpPeriodo");
    dpPeriodoInicial = picker("dpPeriodoInicial");
    dpPeriodoFinal = picker("dpPeriodoFinal");
    edProduto = ControlesLigados::Ligado<TDBEdit>(pnCampos, "edProduto", dsDados, u"Produto"_s);
    edProdutos_Descricao = ControlesLigados::Ligado<TDBEdit>(pnCampos, "edProdutos_Descricao", dsDados, u"Produtos_Descrição"_s);
    edProdutos_Descricao->setEnabled(false);
    FuncoesForm::SetTag(edProdutos_Descricao, -1);
    g->addWidget(rbUmPeriodo, 0, 0);
    g->addWidget(dpPeriodo, 0, 1);
    g->addWidget(rbVariosPeriodos, 1, 0);
    g->addWidget(FuncoesForm::Rotulo(u"de:"_s, dpPeriodoInicial, pnCampos), 1, 1);
    g->addWidget(dpPeriodoInicial, 1, 2);
    g->addWidget(FuncoesForm::Rotulo(u"até:"_s, dpPeriodoFinal, pnCampos), 1, 3);
    g->addWidget(dpPeriodoFinal, 1, 4);
    g->addWidget(FuncoesForm::Rotulo(u"&Produto:"_s, edProduto, pnCampos), 2, 0);
    g->addWidget(edProduto, 2, 1);
    g->addWidget(edProdutos_Descricao, 2, 2, 1, 3);
    // An emptied product takes its description with it, or the old name would stay beside an empty
    // code. Other text goes to the shared product search, which also receives the description
    // field and its edit.
    produto->OnSetText = [this, descricao](TField *f, const QString &t) {
        if (t.trimmed().isEmpty()) {
            f->Clear();
            descricao->Clear();
            return;
        }
        FuncoesBusca::ProdutoSetText(f, t, descricao, edProdutos_Descricao);
    };
    // Switching from one button to the other fires toggled on both. habilita only reads the
    // current state, so running it twice does no harm.
    for (QRadioButton *r : {rbUmPeriodo, rbVariosPeriodos}) connect(r, &QRadioButton::toggled, this, [this] { habilita(); });
    // Only the month counts: the initial picker at its month's last day, the others at the first.
    for (QDateEdit *d : {dpPeriodo, dpPeriodoInicial, dpPeriodoFinal})
        connect(d, &QDateEdit::dateChanged, this, [d](const QDate &v) {
            // With 10 February 2024 the initial picker moves to the 29th and the other two to the
            // 1st. The picker is recognised by its object name, so renaming dpPeriodoInicial would
            // change its day.
            const QDate alvo = d->objectName().contains(u"inicial"_s, Qt::CaseInsensitive)
                                   ? QDate(v.year(), v.month(), v.daysInMonth())
                                   : primeiroDia(v);
            // setDate fires dateChanged again. The second pass finds the day already in place and
            // stops, so the comparison is what ends the recursion.
            if (alvo != v) d->setDate(alvo);
        });
}

void T_fmDLEncerrarPeriodo::FormShow()
{
    // The month asked for is kept in UltimoMes before Data may be moved back. If no row of
    // Períodos has a lower code than that month, the run has to start in January 2001 and end at
    // UltimoMes.
    if (Data > TDateTime()) {
        UltimoMes = Data;
        if (!DataBase::KeyExists(u"Períodos"_s, u"Código < "_s + QString::number(EncerramentoDePeriodo::CodigoDoPeriodo(Data))))
            Data = TDateTime::encode(2001, 1, 1);
    }
    T_fmDT::FormShow();
    const QDate hoje = QDate::currentDate();
    // On 15 May 2024 this is 30 April 2024, the latest month that is already complete.
    const QDate fimDoMesAnterior = primeiroDia(hoje).addDays(-1);
    if (Data == TDateTime()) {
        const bool um = ReadControlConfig<bool>(rbUmPeriodo, true);
        rbUmPeriodo->setChecked(um);
        rbVariosPeriodos->setChecked(!um && ReadControlConfig<bool>(rbVariosPeriodos, false));
        // Saved settings can leave both buttons off, and then no picker would be enabled; one
        // month is the fallback.
        if (!rbUmPeriodo->isChecked() && !rbVariosPeriodos->isChecked()) rbUmPeriodo->setChecked(true);
        // The month is saved as ISO text. Text that does not parse gives an invalid date, and the
        // previous month is used instead.
        const QDate lembrada = QDate::fromString(ReadControlConfig<QString>(dpPeriodo, fimDoMesAnterior.toString(Qt::ISODate)), Qt::ISODate);
        dpPeriodo->setDate(lembrada.isValid() ? lembrada : fimDoMesAnterior);
        dpPeriodoInicial->setDate(QDate(2001, 1, 1));
        dpPeriodoFinal->setDate(fimDoMesAnterior);
    } else {
        // The two dates differ only when Data was moved back above. Asked for March 2024 with
        // nothing closed earlier, the dialog proposes January 2001 to March 2024; otherwise it
        // proposes March 2024 alone.
        const bool um = Data.date() == UltimoMes.date();
        rbUmPeriodo->setChecked(um);
        rbVariosPeriodos->setChecked(!um);
        dpPeriodo->setDate(Data.date());
        dpPeriodoInicial->setDate(Data.date());
        dpPeriodoFinal->setDate(UltimoMes.date());
    }
    // The toggled signals fire only on a change of state, so the enabling is applied once here
    // whatever was set above.
    habilita();
}

void T_fmDLEncerrarPeriodo::habilita()
{
    // With a month given, every control here is disabled and the operator can only confirm or
    // cancel. Otherwise only the pickers of the chosen radio button are open.
    const bool livre = Data == TDateTime();
    for (QWidget *w : {static_cast<QWidget *>(rbUmPeriodo), static_cast<QWidget *>(rbVariosPeriodos),
                       static_cast<QWidget *>(edProduto)})
        w->setEnabled(livre);
    dpPeriodo->setEnabled(livre && rbUmPeriodo->isChecked());
    dpPeriodoInicial->setEnabled(livre && rbVariosPeriodos->isChecked());
    dpPeriodoFinal->setEnabled(livre && rbVariosPeriodos->isChecked());
}

void T_fmDLEncerrarPeriodo::buOKClick()
{
    T_fmDT::buOKClick();
    if (!Confirmed) return;
    // Only free choices are remembered; a proposed month must not replace what the operator last
    // chose from the menu.
    if (Data == TDateTime()) {
        WriteControlConfig<bool>(rbUmPeriodo, rbUmPeriodo->isChecked());
        WriteControlConfig<bool>(rbVariosPeriodos, rbVariosPeriodos->isChecked());
        WriteControlConfig<QString>(dpPeriodo, dpPeriodo->date().toString(Qt::ISODate));
    }
    const bool um = rbUmPeriodo->isChecked();
    // Both ends are brought to the first of their month, so an initial picker standing at 31
    // January starts the run on 1 January. For a single month both ends are the same date.
    const QDate primeiro = primeiroDia(um ? dpPeriodo->date() : dpPeriodoInicial->date());
    const QDate ultimo = primeiroDia(um ? dpPeriodo->date() : dpPeriodoFinal->date());
    const qint32 produto = tbParametros->FieldByName(u"Produto"_s)->AsInteger();
    try {
        Resultado = EncerramentoDePeriodo::Encerra(
            TDateTime::fromDate(primeiro), TDateTime::fromDate(ultimo), produto,
            [](int i, int n, TDateTime mes, int linha, int linhas, const QString &texto) {
                const QString titulo = u"Encerrando: "_s + QLocale().toString(mes.date(), u"MMM/yyyy"_s);
                return linha == 0 ? fmProgresso::Progresso(i, n, titulo, 10, 100, texto)
                                  : fmProgresso::Progresso(i, n, titulo, linha, linhas, texto);
            });
    } catch (...) {
        // The call without arguments is made on the failing path as well as after success, and the
        // exception then goes on to the caller.
        fmProgresso::Progresso();
        throw;
    }
    fmProgresso::Progresso();
    // A cancelled run returns -1 and shows no message. Concorda receives 1 for a single month and
    // 2 otherwise, which selects the singular or plural wording.
    if (Resultado >= 0) {
        const int n = primeiro <= ultimo ? Resultado : 0;
        Funcoes::Mensagem(Funcoes::Concorda(u"Período*s encerrado*s com sucesso!"_s, u'*', n == 1 ? 1 : 2));
    }
}

bool T_fmDLEncerrarPeriodo::EncerrarPeriodo(TDateTime Mes)
{
    T_fmDLEncerrarPeriodo dialogo;
    // Data must be in place before exec, because FormShow reads it. The result tells whether the
    // operator confirmed; the number of months stays in Resultado.
    dialogo.Data = Mes;
    dialogo.exec();
    return dialogo.Confirmed;
}
