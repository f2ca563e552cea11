/*
 * Shows the appointments of several employees over a few days as a grid and lets the user create,
 * edit and delete them. The window loads employees and appointments from the database into two
 * lists, and the day view draws from them and turns mouse positions back into a day, a column and
 * a time. Columns are positions among the visible employees, while the selection is an index into
 * the appointments, so reloading resets it. Appointments linked to an occurrence are changed
 * through the occurrence dialog; the others directly in their table. After a change the window
 * reads the period again instead of patching its lists.
 */
#include "customers/fmAgenda.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/grOcorrencias.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Pixels kept free above the grid, split into a row for the date and a row for the employee's
// name, and to its left for the hours.
constexpr int kCabecalho = 40;
constexpr int kRegua = 50;

// For example, 8 to 18 hours in lines of 30 minutes give 10 * 60 / 30 = 20 lines.
int linhasPorDia() { return (TAgendaDia::UltimaHora - TAgendaDia::PrimeiraHora) * 60 / TAgendaDia::MinutosPorLinha; }

// Refreshes an open occurrences browser after a change made here.
void atualizaNavegador()
{
    // An inactive browser has nothing to refresh. The change is already stored by now, so a
    // browser that fails to refresh is passed over and the search goes on.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *g = qobject_cast<T_grOcorrencias *>(w); g && g->qeDados->Active()) {
            try {
                g->qeDados->Refresh();
            } catch (...) {
            }
        }
}

} // namespace

// =============================================================================================
// The day view

TAgendaDia::TAgendaDia(T_fmAgenda *agenda) : agenda_(agenda)
{
    setObjectName(u"agDia"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Reserves 20 pixels for a line; in a taller view the lines grow, because their height is
    // computed from the widget's.
    setMinimumSize(600, kCabecalho + linhasPorDia() * 20);
}

// The cell's rectangle in pixels. Sizes stay fractional until the end, so rounding does not add up
// across columns. With a width of 650, 3 days and 2 visible employees, a day takes 200 and a
// column 100, so day 1, column 1 starts at 50 + 200 + 100 = 350.
QRect TAgendaDia::Retangulo(int Dia, int Coluna, int Linha) const
{
    // The grid is drawn even when no employee is visible, so the divisor must not be zero.
    const int colunas = qMax(1, int(agenda_->Visiveis().size()));
    const double larguraDoDia = double(width() - kRegua) / Dias;
    const double largura = larguraDoDia / colunas;
    const double altura = double(height() - kCabecalho) / linhasPorDia();
    return QRect(int(kRegua + Dia * larguraDoDia + Coluna * largura), int(kCabecalho + Linha * altura), int(largura),
                 int(altura));
}

// The inverse of Retangulo. On the same 650 pixels, x = 475 lies 425 past the ruler: day 2, with
// 25 left over, so column 0. Use the three results only when it returns true; on an early exit
// they are not set.
bool TAgendaDia::posicao(const QPoint &p, int &dia, int &coluna, int &linha) const
{
    const int colunas = int(agenda_->Visiveis().size());
    if (colunas == 0 || p.x() < kRegua || p.y() < kCabecalho) return false;
    const double larguraDoDia = double(width() - kRegua) / Dias;
    dia = int((p.x() - kRegua) / larguraDoDia);
    coluna = int((p.x() - kRegua - dia * larguraDoDia) / (larguraDoDia / colunas));
    linha = int((p.y() - kCabecalho) / (double(height() - kCabecalho) / linhasPorDia()));
    return dia >= 0 && dia < Dias && coluna >= 0 && coluna < colunas && linha >= 0 && linha < linhasPorDia();
}

// Paints back to front: lines and hours, then headings and column borders, then appointments, so
// the boxes cover the grid.
void TAgendaDia::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QList<int> visiveis = agenda_->Visiveis();
    const QLocale local;
    for (int l = 0; l < linhasPorDia(); ++l) {
        const QRect r = Retangulo(0, 0, l);
        p.setPen(QColor(220, 220, 220));
        p.drawLine(kRegua, r.top(), width(), r.top());
        // The hour labels count two lines to an hour, so MinutosPorLinha has to be 30 for them to
        // agree with the times used elsewhere.
        if (l % 2 == 0) {
            p.setPen(palette().color(QPalette::Text));
            p.drawText(QRect(0, r.top(), kRegua - 4, r.height() * 2), Qt::AlignRight | Qt::AlignTop,
                       QString::asprintf("%02d:00", PrimeiraHora + l / 2));
        }
    }
    for (int d = 0; d < Dias; ++d) {
        const QDate dia = agenda_->PrimeiroDia.addDays(d);
        for (int c = 0; c < visiveis.size(); ++c) {
            const QRect topo = Retangulo(d, c, 0);
            p.setPen(palette().color(QPalette::Text));
            // The date is written once for a day, over its first column; the names fill the row
            // below.
            p.drawText(QRect(topo.left(), 0, topo.width(), kCabecalho / 2), Qt::AlignCenter,
                       c == 0 ? local.toString(dia, QLocale::ShortFormat) : QString());
            p.drawText(QRect(topo.left(), kCabecalho / 2, topo.width(), kCabecalho / 2), Qt::AlignCenter,
                       agenda_->Funcionarios[visiveis[c]].Nome);
            p.setPen(QColor(160, 160, 160));
            p.drawLine(topo.left(), 0, topo.left(), height());
        }
    }
    // The appointments of the visible columns.
    for (int i = 0; i < agenda_->Compromissos.size(); ++i) {
        const T_fmAgenda::TCompromisso &a = agenda_->Compromissos[i];
        // Appointments store the employee's code, so the column is looked up. It stays -1 for a
        // hidden employee, whose appointments are loaded but not drawn.
        int coluna = -1;
        for (int c = 0; c < visiveis.size(); ++c)
            if (agenda_->Funcionarios[visiveis[c]].Codigo == a.Funcionario) coluna = c;
        const int dia = int(agenda_->PrimeiroDia.daysTo(a.Inicio.date()));
        if (coluna < 0 || dia < 0 || dia >= Dias) continue;
        const auto linhaDe = [](const QTime &t) {
            return qBound(0, ((t.hour() - PrimeiraHora) * 60 + t.minute()) / MinutosPorLinha, linhasPorDia() - 1);
        };
        const int de = linhaDe(a.Inicio.time());
        // One second is taken off so that an end on a line's boundary does not fill the next line:
        // 9:00 to 10:00 covers the lines of 9:00 and 9:30. An end that falls above the start still
        // leaves one line.
        const int ate = qMax(de, linhaDe(a.Fim.addSecs(-1).time()));
        const QRect r = Retangulo(dia, coluna, de).united(Retangulo(dia, coluna, ate)).adjusted(2, 1, -2, -1);
        p.fillRect(r, i == agenda_->Selecionado ? QColor(255, 231, 162) : QColor(200, 220, 255));
        p.setPen(palette().color(QPalette::Text));
        p.drawRect(r);
        p.drawText(r.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, a.Descricao);
    }
}

void TAgendaDia::mousePressEvent(QMouseEvent *event)
{
    int dia, coluna, linha;
    // Cleared first, so a click on a free slot or outside the grid removes the selection.
    agenda_->Selecionado = -1;
    if (posicao(event->position().toPoint(), dia, coluna, linha)) {
        const int funcionario = agenda_->Funcionarios[agenda_->Visiveis()[coluna]].Codigo;
        // The moment tested is the start of the line clicked, not the exact height of the pointer
        // within it.
        const QDateTime momento(agenda_->PrimeiroDia.addDays(dia),
                                QTime(PrimeiraHora, 0).addSecs(linha * MinutosPorLinha * 60));
        for (int i = 0; i < agenda_->Compromissos.size(); ++i) {
            const auto &a = agenda_->Compromissos[i];
            // The start is included and the end is not, so of two appointments that meet at 10:00
            // the later one owns that slot. One with no duration counts as a minute long, or it
            // could not be selected.
            if (a.Funcionario == funcionario && a.Inicio <= momento && momento < qMax(a.Fim, a.Inicio.addSecs(60)))
                agenda_->Selecionado = i;
        }
    }
    update();
    QWidget::mousePressEvent(event);
}

void TAgendaDia::mouseDoubleClickEvent(QMouseEvent *event)
{
    int dia, coluna, linha;
    if (!posicao(event->position().toPoint(), dia, coluna, linha)) return;
    // A free slot becomes a proposal one line long, starting where the clicked line starts.
    const QDateTime inicio(agenda_->PrimeiroDia.addDays(dia), QTime(PrimeiraHora, 0).addSecs(linha * MinutosPorLinha * 60));
    try {
        agenda_->AbreHorario(agenda_->Funcionarios[agenda_->Visiveis()[coluna]].Codigo, inicio,
                             inicio.addSecs(MinutosPorLinha * 60));
    } catch (...) {
        fm::HandleException();
    }
}

void TAgendaDia::keyPressEvent(QKeyEvent *event)
{
    // Delete is consumed here; other keys go on to the base class.
    if (event->key() == Qt::Key_Delete) {
        try {
            agenda_->ExcluiSelecionado();
        } catch (...) {
            fm::HandleException();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// =============================================================================================
// The window

T_fmAgenda::T_fmAgenda(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmAgenda"_s);
    setWindowTitle(u"Agenda"_s);
    auto *l = new QVBoxLayout(this);
    auto *meio = new QHBoxLayout;
    l->addLayout(meio, 1);
    agDia = new TAgendaDia(this);
    meio->addWidget(agDia, 1);
    auto *lado = new QVBoxLayout;
    meio->addLayout(lado);
    lbFuncionarios = new QListWidget;
    lbFuncionarios->setObjectName(u"lbFuncionarios"_s);
    lbFuncionarios->setMaximumWidth(200);
    lado->addWidget(lbFuncionarios, 1);
    buConfigurar = new QPushButton(u"Configurar itens..."_s);
    buConfigurar->setObjectName(u"buConfigurar"_s);
    lado->addWidget(buConfigurar);
    laStatus = new QLabel;
    laStatus->setObjectName(u"laStatus"_s);
    l->addWidget(laStatus);
    PrimeiroDia = QDate::currentDate();

    // A row of the list and an index of Funcionarios mean the same employee, so both must be kept
    // in the same order. preencheLista rebuilds the list whenever the other is replaced.
    fm::Handle(lbFuncionarios, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int i = lbFuncionarios->row(item);
        if (i >= 0 && i < Funcionarios.size()) Funcionarios[i].Visivel = item->checkState() == Qt::Checked;
        agDia->update();
    });
    fm::Handle(buConfigurar, &QPushButton::clicked, this, [this] { configurar(); });
    relogio_ = new QTimer(this);
    relogio_->setInterval(100);
    // The status depends on the number of appointments alone, so the tick compares the count and
    // writes the label only when it differs. Code that changes the list need not update the label
    // itself.
    connect(relogio_, &QTimer::timeout, this, [this] {
        if (Compromissos.size() == ultimoTotal_) return;
        ultimoTotal_ = int(Compromissos.size());
        laStatus->setText(TextoDoStatus());
    });
}

T_fmAgenda::~T_fmAgenda() { relogio_->stop(); }

QString T_fmAgenda::TextoDoStatus() const
{
    if (Compromissos.isEmpty()) return u"Crie um compromisso"_s;
    return Funcoes::Concorda(u"Contém %c compromisso*s"_s, QChar(), Compromissos.size());
}

void T_fmAgenda::FormShow()
{
    T_fm::FormShow();
    // Employees and appointments are read again when the form is shown, and the timer starts after
    // both are in place.
    carregaFuncionarios();
    Reabre();
    relogio_->start();
}

void T_fmAgenda::carregaFuncionarios()
{
    const QString usuario = Funcoes::InfoSessao().CodigoDoUsuario;
    // The second half of the UNION brings in the current user even when not marked as an active
    // employee, and UNION drops the duplicate when both halves find the same row. The order is by
    // name.
    const TSqlRows linhas = TConnection::Default()->Select(
        u"SELECT Código, Nome FROM Fornecedores WHERE (Funcionário = :F) AND (Ativo = :A) UNION SELECT Código, Nome FROM "
        "Fornecedores WHERE Código = :U ORDER BY 2"_s,
        {true, true, usuario.toInt()});
    QList<TFuncionario> todos;
    for (const auto &r : linhas.rows) todos.append({r.value(0).toInt(), r.value(1).toString(), false});
    // The remembered employees first, in their order and visible; the others after, hidden.
    QString lembrados = ReadControlConfig(lbFuncionarios, QString());
    // With nothing remembered, the user's own column is the one shown.
    if (lembrados.isEmpty()) lembrados = usuario;
    Funcionarios.clear();
    for (const QString &c : lembrados.split(u',', Qt::SkipEmptyParts))
        for (int i = 0; i < todos.size(); ++i)
            if (todos[i].Codigo == c.trimmed().toInt()) {
                todos[i].Visivel = true;
                Funcionarios.append(todos.takeAt(i));
                break;
            }
    Funcionarios.append(todos);
    preencheLista();
}

void T_fmAgenda::preencheLista()
{
    // The signals must be blocked while filling. Setting an item's flags reports a change while it
    // is still unchecked, and the itemChanged handler would then write false into Visivel before
    // the next line reads it.
    const QSignalBlocker bloqueio(lbFuncionarios);
    lbFuncionarios->clear();
    for (const TFuncionario &f : std::as_const(Funcionarios)) {
        auto *item = new QListWidgetItem(f.Nome, lbFuncionarios);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.Visivel ? Qt::Checked : Qt::Unchecked);
    }
    agDia->update();
}

// Returns indexes into Funcionarios, not codes. The position in the result is the column on
// screen, so column c belongs to Funcionarios[v[c]].
QList<int> T_fmAgenda::Visiveis() const
{
    QList<int> v;
    for (int i = 0; i < Funcionarios.size(); ++i)
        if (Funcionarios[i].Visivel) v << i;
    return v;
}

void T_fmAgenda::Reabre()
{
    // The period includes its first midnight and excludes the last. With 3 days from the 10th, an
    // appointment at 0:00 on the 13th is left out. What counts is the start, so one that began
    // before the first day is not loaded.
    const TSqlRows linhas = TConnection::Default()->Select(
        u"SELECT Código, Funcionário, Início, Fim, Descrição, Ocorrência FROM Agendas WHERE (Início >= :De) AND (Início < :Ate) "
        "ORDER BY Início"_s,
        {QVariant::fromValue(TDateTime::fromDate(PrimeiroDia)), QVariant::fromValue(TDateTime::fromDate(PrimeiroDia.addDays(TAgendaDia::Dias)))});
    Compromissos.clear();
    // The old index could point to a different appointment in the new list.
    Selecionado = -1;
    // A Null Ocorrência becomes 0 here, which the methods below take as an appointment without an
    // occurrence.
    for (const auto &r : linhas.rows)
        Compromissos.append({r.value(0).toInt(), r.value(1).toInt(), Funcoes::VarAsDateTime(r.value(2)).toQDateTime(),
                             Funcoes::VarAsDateTime(r.value(3)).toQDateTime(), r.value(4).toString(), r.value(5).toInt()});
    agDia->update();
}

// Opens whatever occupies Inicio for that employee, or proposes a new occurrence when the time is
// free. The first appointment found decides, and the lists are reloaded only after the dialog
// reports success.
void T_fmAgenda::AbreHorario(int Funcionario, const QDateTime &Inicio, const QDateTime &Fim)
{
    for (int i = 0; i < Compromissos.size(); ++i) {
        const TCompromisso &a = Compromissos[i];
        if (a.Funcionario != Funcionario || !(a.Inicio <= Inicio && Inicio < qMax(a.Fim, a.Inicio.addSecs(60)))) continue;
        if (a.Ocorrencia > 0) {
            T_grOcorrencias_DL d;
            if (d.ExecuteEdit(u"Código"_s, a.Ocorrencia)) {
                Reabre();
                atualizaNavegador();
            }
        } else {
            editaSimples(i);
        }
        return;
    }
    // A free slot: a new occurrence of that employee at that time.
    T_grOcorrencias_DL d;
    // The values follow the order of the field names in the first argument, so a field added there
    // needs its value at the same position.
    if (d.ExecuteInsert(u"Funcionário;Início;Conclusão"_s,
                        QVariantList{Funcionario, QVariant::fromValue(TDateTime::fromQDateTime(Inicio)),
                                     QVariant::fromValue(TDateTime::fromQDateTime(Fim))},
                        true)) {
        Reabre();
        atualizaNavegador();
    }
}

void T_fmAgenda::editaSimples(int Indice)
{
    // A copy, not a reference: the dialog runs its own event loop, and Reabre empties the list
    // this came from.
    const TCompromisso a = Compromissos[Indice];
    QDialog d;
    d.setObjectName(u"dlCompromisso"_s);
    d.setWindowTitle(u"Compromisso"_s);
    auto *f = new QFormLayout(&d);
    auto *descricao = new QLineEdit(a.Descricao);
    descricao->setObjectName(u"edDescricao"_s);
    descricao->setMaxLength(255);
    f->addRow(u"&Descrição:"_s, descricao);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    f->addRow(botoes);
    connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    // SrvNow() is SQL text and becomes part of the statement, while the description travels as a
    // parameter, so quotes in it do no harm. No occurrence is involved, so the occurrence browsers
    // are not refreshed.
    TConnection::Default()->Execute(u"UPDATE Agendas SET DataDeEdição = "_s + DataBase::SrvNow()
                                        + u", Descrição = :D WHERE Código = :C"_s,
                                    {descricao->text(), a.Codigo});
    Reabre();
}

void T_fmAgenda::ExcluiSelecionado()
{
    // -1 means nothing is selected, and then the Delete key does nothing.
    if (Selecionado < 0 || Selecionado >= Compromissos.size()) return;
    const TCompromisso a = Compromissos[Selecionado];
    // A linked appointment is deleted by way of its occurrence, and the dialog's answer decides
    // whether open browsers need refreshing. Only an unlinked one is confirmed and removed
    // directly from Agendas.
    if (a.Ocorrencia > 0) {
        T_grOcorrencias_DL d;
        if (d.ExecuteDelete(u"Código"_s, a.Ocorrencia)) atualizaNavegador();
    } else if (Funcoes::Confirma(u"Excluir o compromisso selecionado?"_s, false, true)) {
        TConnection::Default()->Execute(u"DELETE FROM Agendas WHERE Código = :C"_s, {a.Codigo});
    }
    // Runs after a refusal too, which also clears the selection.
    Reabre();
}

// The dialog works on its own list, so cancelling changes nothing. Accepting changes the columns
// at once, but they are stored in the settings when the window closes.
void T_fmAgenda::configurar()
{
    // The order and the visibility of the employees' columns.
    QDialog d(this);
    d.setObjectName(u"dlConfigurarItens"_s);
    d.setWindowTitle(u"Configurar itens"_s);
    auto *l = new QVBoxLayout(&d);
    auto *lista = new QListWidget;
    lista->setObjectName(u"lbItens"_s);
    lista->setDragDropMode(QAbstractItemView::InternalMove);
    for (const TFuncionario &f : std::as_const(Funcionarios)) {
        auto *item = new QListWidgetItem(f.Nome, lista);
        // The code travels with the item, because after a move its row no longer matches the index
        // in Funcionarios.
        item->setData(Qt::UserRole, f.Codigo);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.Visivel ? Qt::Checked : Qt::Unchecked);
    }
    l->addWidget(lista);
    auto *setas = new QHBoxLayout;
    auto *acima = new QPushButton(u"A&cima"_s);
    auto *abaixo = new QPushButton(u"A&baixo"_s);
    setas->addWidget(acima);
    setas->addWidget(abaixo);
    l->addLayout(setas);
    // Moves the current item by one row. takeItem hands the item over to this code and insertItem
    // gives it back to the list, so it must be reinserted. Selecting it again lets repeated clicks
    // carry the same employee further. No current row, or a move past either end, is ignored.
    const auto move = [lista](int passo) {
        const int i = lista->currentRow();
        const int j = i + passo;
        if (i < 0 || j < 0 || j >= lista->count()) return;
        QListWidgetItem *item = lista->takeItem(i);
        lista->insertItem(j, item);
        lista->setCurrentRow(j);
    };
    connect(acima, &QPushButton::clicked, &d, [move] { move(-1); });
    connect(abaixo, &QPushButton::clicked, &d, [move] { move(1); });
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    l->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    QList<TFuncionario> novos;
    // Rebuilds the employees in the order of the dialog's rows, matching by code and taking the
    // visibility from the check boxes.
    for (int i = 0; i < lista->count(); ++i)
        for (const TFuncionario &f : std::as_const(Funcionarios))
            if (f.Codigo == lista->item(i)->data(Qt::UserRole).toInt())
                novos.append({f.Codigo, f.Nome, lista->item(i)->checkState() == Qt::Checked});
    Funcionarios = novos;
    preencheLista();
}

// Writes the visible codes in column order, the form carregaFuncionarios reads back, such as
// "3,1". Hidden employees are not stored, so next time they follow the visible ones by name. With
// none marked the text is empty, which reads as nothing remembered and brings back the user's own
// column.
void T_fmAgenda::guardaMarcados()
{
    QStringList codigos;
    for (const TFuncionario &f : std::as_const(Funcionarios))
        if (f.Visivel) codigos << QString::number(f.Codigo);
    WriteControlConfig(lbFuncionarios, codigos.join(u','));
}

void T_fmAgenda::closeEvent(QCloseEvent *event)
{
    guardaMarcados();
    T_fm::closeEvent(event);
}
