/*
 * Collects the filters for a report on the table Auditoria and runs it. FormCreate restores the
 * period and fills the table and operation lists with the distinct values found in Auditoria;
 * buOKClick saves the choices, takes a snapshot of the widgets with Criterios, turns it into a
 * parameterised query and a description line, and hands the report to Mostra. SQL and Descricao
 * are static and work only on the criteria they are given, so they need no dialog. Row 0 of the
 * operation list stands for all the rows under it and has to be kept in step with them.
 */
#include "security/fmDLAuditoria.h"

#include "core/db/DataBase.h"
#include "core/db/DataBaseOrdem.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "security/fmDLAuditoria_RL.h"
#include "shell/relatorios/R_.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTimeEdit>

// The report lives on the stack of buOKClick, so a replacement must be done with it before
// returning. An empty function is allowed: buOKClick then shows nothing.
std::function<void(T_R_ &)> T_fmDLAuditoria::Mostra = [](T_R_ &Relatorio) { Relatorio.Preview(); };

namespace {

// Caption of row 0 in the operation list; the code recognises that row by its position, not by
// this text.
const QString Todos = QStringLiteral("(Todos)");

} // namespace

T_fmDLAuditoria::T_fmDLAuditoria(QWidget *parent)
    : T_fmDLPeriodo(QStringLiteral("&De:"), QStringLiteral("até:"), parent)
{
    setObjectName(QStringLiteral("_fmDLAuditoria"));
    setWindowTitle(QStringLiteral("Auditoria"));
    CloseAfterOK = false;

    cbTabela = new QComboBox;
    cbTabela->setObjectName(QStringLiteral("cbTabela"));
    clProcedimento = new QListWidget;
    clProcedimento->setObjectName(QStringLiteral("clProcedimento"));
    edContendoTexto = new QLineEdit;
    edContendoTexto->setObjectName(QStringLiteral("edContendoTexto"));

    grade->addWidget(Rotulo(QStringLiteral("&Tabela:"), cbTabela), 4, 0);
    grade->addWidget(cbTabela, 4, 1, 1, 2);
    grade->addWidget(Rotulo(QStringLiteral("&Procedimentos:"), clProcedimento), 5, 0, Qt::AlignTop);
    grade->addWidget(clProcedimento, 5, 1, 1, 2);
    grade->addWidget(Rotulo(QStringLiteral("&Contendo o texto:"), edContendoTexto), 6, 0);
    grade->addWidget(edContendoTexto, 6, 1, 1, 2);

    // itemChanged also fires when the code itself sets a check state, which is why marcando_
    // exists.
    fm::Handle(clProcedimento, &QListWidget::itemChanged, this,
               [this](QListWidgetItem *item) { clProcedimentoClickCheck(clProcedimento->row(item)); });
}

void T_fmDLAuditoria::FormCreate()
{
    T_dl::FormCreate();
    cxData->setChecked(true);
    CarregaPeriodo();
    cxDataClick();
    PreencheLista(cbTabela, QStringLiteral("(Todas)"), DataBase::SrvDistinctInOrder(QStringLiteral("SELECT DISTINCT Local2 FROM Auditoria"),
                                                                         DataBase::SrvOrderText(QStringLiteral("Local2"))));

    // The operations left unchecked last time start unchecked; every other one checked.
    const QStringList desmarcados = ReadControlConfig(clProcedimento, QString()).split(u',', Qt::SkipEmptyParts);
    // Filling the list emits itemChanged for rows being set up; without the flag the handler would
    // work on a half-filled list.
    marcando_ = true;
    clProcedimento->clear();
    clProcedimento->addItem(Todos);
    // Only operations that occur in Auditoria are offered, so the list can grow from one opening
    // to the next.
    DataBase::TConsultaAvulsa consulta(DataBase::SrvDistinctInOrder(
        QStringLiteral("SELECT DISTINCT Procedimento2 FROM Auditoria"), DataBase::SrvOrderText(QStringLiteral("Procedimento2"))));
    for (consulta->First(); !consulta->Eof(); consulta->Next()) clProcedimento->addItem(consulta->Fields().first()->AsString());
    bool todos = true;
    for (int i = 0; i < clProcedimento->count(); ++i) {
        QListWidgetItem *item = clProcedimento->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool marcado = i == 0 || !desmarcados.contains(item->text());
        item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
        if (i > 0) todos = todos && marcado;
    }
    clProcedimento->item(0)->setCheckState(todos ? Qt::Checked : Qt::Unchecked);
    clProcedimento->setCurrentRow(0);
    marcando_ = false;
}

// Keeps row 0 checked exactly when all the rows under it are. A change of row 0 is copied to the
// others; a change of another row recomputes row 0, so unchecking one of four operations clears
// row 0 and checking it again restores it.
void T_fmDLAuditoria::clProcedimentoClickCheck(int Linha)
{
    // setCheckState below re-enters this method through itemChanged. Without the flag, clearing
    // row 0 after one operation was unchecked would go on to uncheck all the others.
    if (marcando_ || Linha < 0) return;
    marcando_ = true;
    if (Linha == 0) {
        const Qt::CheckState estado = clProcedimento->item(0)->checkState();
        for (int i = 1; i < clProcedimento->count(); ++i) clProcedimento->item(i)->setCheckState(estado);
    } else {
        bool todos = true;
        for (int i = 1; i < clProcedimento->count(); ++i) todos = todos && clProcedimento->item(i)->checkState() == Qt::Checked;
        clProcedimento->item(0)->setCheckState(todos ? Qt::Checked : Qt::Unchecked);
    }
    marcando_ = false;
}

T_fmDLAuditoria::TCriterios T_fmDLAuditoria::Criterios() const
{
    TCriterios c;
    c.Periodo = cxData->isChecked();
    c.Inicio = Inicio();
    c.Fim = Fim();
    // Index 0 is the entry for no restriction and -1 is no selection; both leave the text empty,
    // which adds no condition.
    if (cbUsuario->currentIndex() > 0) c.Usuario = cbUsuario->currentText();
    if (cbComputador->currentIndex() > 0) c.Computador = cbComputador->currentText();
    if (cbTabela->currentIndex() > 0) c.Tabela = cbTabela->currentText();
    // The count is tested first because item(0) is null in an empty list; such a list counts as
    // all operations.
    c.Todos = clProcedimento->count() == 0 || clProcedimento->item(0)->checkState() == Qt::Checked;
    for (int i = 1; i < clProcedimento->count(); ++i)
        if (clProcedimento->item(i)->checkState() == Qt::Checked) c.Procedimentos << clProcedimento->item(i)->text();
    c.Texto = edContendoTexto->text();
    return c;
}

QString T_fmDLAuditoria::SQL(const TCriterios &Criterios, QVariantMap &Parametros)
{
    using namespace DataBase;
    // The keys must equal the parameter names in the text without the colon, since buOKClick binds
    // each entry by its key.
    Parametros.clear();
    QStringList s;
    // The user is the one on the audit row or, when that is null, the one of its connection. The
    // joins are inner, so a row whose connection, user or computer is not found does not appear in
    // the report.
    s << QStringLiteral("SELECT A.Código, A.DataDaInclusão, U.Nome AS Usuário, Cm.Descrição AS Computador, A.Local2, "
                        "A.Procedimento2, A.Mensagem")
      << QStringLiteral("FROM ((Auditoria A INNER JOIN Conexões C ON A.Conexão = C.Código) INNER JOIN Usuários U ON ") +
             SrvIsNull(QStringLiteral("A.Usuário"), QStringLiteral("C.Usuário")) +
             QStringLiteral(" = U.Código) INNER JOIN Computadores Cm ON C.Computador = Cm.Código")
      << QStringLiteral("WHERE");
    // The workstation is matched on Cm.Computador, although the result column called Computador
    // shows Cm.Descrição.
    Condicoes(s, Parametros, Criterios.Periodo, Criterios.Inicio, Criterios.Fim, Criterios.Usuario, Criterios.Computador,
              QStringLiteral("A.DataDaInclusão"), QStringLiteral("Cm.Computador"));
    if (!Criterios.Tabela.isEmpty()) {
        s << QStringLiteral("(A.Local2 = :Tabela) AND");
        Parametros[QStringLiteral("Tabela")] = Criterios.Tabela;
    }
    if (!Criterios.Todos) {
        // none checked: no operation matches
        if (Criterios.Procedimentos.isEmpty()) {
            // IN with an empty list is not standard SQL, so a condition that never holds takes its
            // place.
            s << u'(' + SrvNeverCond() + QStringLiteral(") AND");
        } else {
            QStringList nomes;
            for (int i = 0; i < Criterios.Procedimentos.size(); ++i) {
                // Two checked operations give :Procedimento1, :Procedimento2; mid(1) drops the
                // colon to make the key.
                nomes << QStringLiteral(":Procedimento%1").arg(i + 1);
                Parametros[nomes.last().mid(1)] = Criterios.Procedimentos[i];
            }
            s << QStringLiteral("(A.Procedimento2 IN (") + nomes.join(QStringLiteral(", ")) + QStringLiteral(")) AND");
        }
    }
    if (!Criterios.Texto.isEmpty()) {
        s << u'(' + SrvLikeParam(QStringLiteral("A.Mensagem"), QStringLiteral("Texto")) + QStringLiteral(") AND");
        // The percent signs let the text match anywhere in the message.
        Parametros[QStringLiteral("Texto")] = u'%' + SrvLikeText(Criterios.Texto) + u'%';
    }
    // Each condition above ends in AND, so this always-true one closes the chain and also keeps
    // WHERE valid when no filter was chosen.
    s << SrvEverCond() << QStringLiteral("ORDER BY A.DataDaInclusão, A.Código");
    return s.join(u'\n');
}

// Tests the same fields as SQL, so the printed line names the filters that were applied. A table
// and a text alone give "Tabela: X; Contendo: Y".
QString T_fmDLAuditoria::Descricao(const TCriterios &Criterios)
{
    QStringList partes;
    if (Criterios.Periodo) partes << Funcoes::AmaciaPeriodo(1, false, Criterios.Inicio, Criterios.Fim);
    if (!Criterios.Usuario.isEmpty()) partes << QStringLiteral("Usuário: ") + Criterios.Usuario;
    if (!Criterios.Computador.isEmpty()) partes << QStringLiteral("Computador: ") + Criterios.Computador;
    if (!Criterios.Tabela.isEmpty()) partes << QStringLiteral("Tabela: ") + Criterios.Tabela;
    if (!Criterios.Todos)
        partes << QStringLiteral("Procedimentos: ") +
                      (Criterios.Procedimentos.isEmpty() ? QStringLiteral("(nenhum)") : Criterios.Procedimentos.join(QStringLiteral(", ")));
    if (!Criterios.Texto.isEmpty()) partes << QStringLiteral("Contendo: ") + Criterios.Texto;
    return partes.join(QStringLiteral("; "));
}

void T_fmDLAuditoria::buOKClick()
{
    T_dl::buOKClick();
    GravaPeriodo();
    QStringList desmarcados;
    // The unchecked names are saved, so an operation first recorded later starts checked. Row 0 is
    // left out because FormCreate derives it from the others.
    for (int i = 1; i < clProcedimento->count(); ++i)
        if (clProcedimento->item(i)->checkState() != Qt::Checked) desmarcados << clProcedimento->item(i)->text();
    WriteControlConfig(clProcedimento, desmarcados.join(u','), true);

    const TCriterios criterios = Criterios();
    QVariantMap parametros;
    T_fmDLAuditoria_RL relatorio;
    // SQL fills parametros while it builds the text, so it has to run before the loop that binds
    // them.
    relatorio.qeRelatorio->SetSQL(SQL(criterios, parametros));
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        relatorio.qeRelatorio->Parameters().ParamByName(it.key()).Value = it.value();
    relatorio.qrlbDescricao->Caption = Descricao(criterios);
    if (Mostra) Mostra(relatorio);
}
