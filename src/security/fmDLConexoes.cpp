/*
 * Collects the criteria of the connection report and runs it. Opening the dialog restores the last
 * choices; OK saves them, takes one snapshot of the controls as TCriterios, and derives from it
 * the query, its parameters and the criteria line. These go into a T_fmDLConexoes_RL, which is
 * handed to Mostra. SQL and Descricao work only on their arguments, so they can be used without a
 * dialog.
 */
#include "security/fmDLConexoes.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "security/fmDLConexoes_RL.h"
#include "shell/relatorios/R_.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>

std::function<void(T_R_ &)> T_fmDLConexoes::Mostra = [](T_R_ &Relatorio) { Relatorio.Preview(); };

T_fmDLConexoes::T_fmDLConexoes(QWidget *parent)
    : T_fmDLPeriodo(QStringLiteral("&Entre:"), QStringLiteral("&e:"), parent)
{
    setObjectName(QStringLiteral("_fmDLConexoes"));
    setWindowTitle(QStringLiteral("Conexões"));
    CloseAfterOK = false;

    cbAgrupar = new QComboBox;
    cbAgrupar->setObjectName(QStringLiteral("cbAgrupar"));
    // The positions must match TAgrupar: the index is what is stored, what SQL switches on and
    // what the report tests for being above 0.
    cbAgrupar->addItems({QStringLiteral("(Não agrupar)"), QStringLiteral("Data da entrada"), QStringLiteral("Usuário"),
                         QStringLiteral("Computador")});

    grade->addWidget(Rotulo(QStringLiteral("&Agrupar por:"), cbAgrupar), 4, 0);
    grade->addWidget(cbAgrupar, 4, 1, 1, 2);
}

void T_fmDLConexoes::FormCreate()
{
    T_dl::FormCreate();
    cxData->setChecked(ReadControlConfig(cxData, true));
    CarregaPeriodo(ReadControlConfig(cbUsuario, QString()), ReadControlConfig(cbComputador, QString()));
    cxDataClick();
    const int agrupar = ReadControlConfig(cbAgrupar, int(agData));
    // A stored index outside the list, such as -1 or 7, falls back to grouping by day instead of
    // leaving the box with no selection.
    cbAgrupar->setCurrentIndex(agrupar >= 0 && agrupar < cbAgrupar->count() ? agrupar : int(agData));
}

T_fmDLConexoes::TCriterios T_fmDLConexoes::Criterios() const
{
    TCriterios c;
    c.Periodo = cxData->isChecked();
    c.Inicio = Inicio();
    c.Fim = Fim();
    // The first entry of these two lists means no restriction; it and an absent selection (-1)
    // leave the criterion empty.
    if (cbUsuario->currentIndex() > 0) c.Usuario = cbUsuario->currentText();
    if (cbComputador->currentIndex() > 0) c.Computador = cbComputador->currentText();
    c.Agrupar = cbAgrupar->currentIndex();
    return c;
}

// Builds the text and fills Parametros along with it, so both must come from the same call. The
// sort starts with the grouping value because the report starts a group whenever Grupo changes:
// unsorted, one user's logins would be split over several groups. Each ordem ends in a comma so
// that the connection code can follow as the last sort key.
QString T_fmDLConexoes::SQL(const TCriterios &Criterios, QVariantMap &Parametros)
{
    using namespace DataBase;
    Parametros.clear();
    QString grupo;
    QString ordem;
    switch (Criterios.Agrupar) {
    case agData:
        // the day as text for the group; the order by a form that sorts in calendar order
        grupo = SrvDayText(QStringLiteral("X.DataDaInclusão"), false);
        ordem = SrvDayText(QStringLiteral("X.DataDaInclusão"), true) + QStringLiteral(", ");
        break;
    case agUsuario:
        grupo = QStringLiteral("U.Nome");
        ordem = QStringLiteral("U.Nome, ");
        break;
    case agComputador:
        grupo = QStringLiteral("C.Descrição");
        ordem = QStringLiteral("C.Descrição, ");
        break;
    // Without grouping, a constant still supplies the Grupo column, so the result has the same
    // columns in every case, and the rows are sorted by code alone.
    default: grupo = QStringLiteral("'.'"); break;
    }
    QStringList s;
    // These are inner joins: a connection whose workstation or user no longer exists is left out
    // of the report.
    s << QStringLiteral("SELECT ") + grupo +
             QStringLiteral(" AS Grupo, X.Código, X.Aplicativo, U.Nome Usuário, C.Descrição Computador, X.DataDaInclusão, "
                            "X.DataDaSaída")
      << QStringLiteral("FROM Conexões X JOIN Computadores C ON X.Computador = C.Código JOIN Usuários U ON X.Usuário = U.Código")
      << QStringLiteral("WHERE");
    Condicoes(s, Parametros, Criterios.Periodo, Criterios.Inicio, Criterios.Fim, Criterios.Usuario, Criterios.Computador,
              QStringLiteral("X.DataDaInclusão"), QStringLiteral("C.Computador"));
    // Added whatever the criteria are, so that WHERE is followed by a condition even when none was
    // chosen.
    s << SrvEverCond() << QStringLiteral("ORDER BY") << ordem + QStringLiteral("X.Código");
    return s.join(u'\n');
}

// Criteria that are not set leave no part behind. User Ana grouped by user, with the period off,
// gives "Usuário: Ana;Agrupado por Usuário".
QString T_fmDLConexoes::Descricao(const TCriterios &Criterios, const QString &Agrupamento)
{
    QStringList partes;
    if (Criterios.Periodo) partes << Funcoes::AmaciaPeriodo(0, false, Criterios.Inicio, Criterios.Fim);
    if (!Criterios.Usuario.isEmpty()) partes << QStringLiteral("Usuário: ") + Criterios.Usuario;
    if (!Criterios.Computador.isEmpty()) partes << QStringLiteral("Computador: ") + Criterios.Computador;
    if (Criterios.Agrupar > 0) partes << QStringLiteral("Agrupado por ") + Agrupamento;
    return partes.join(u';');
}

// The choices are saved before the report is built, so they are kept even if the query then fails.
void T_fmDLConexoes::buOKClick()
{
    T_dl::buOKClick();
    WriteControlConfig(cxData, cxData->isChecked());
    GravaPeriodo();
    WriteControlConfig(cbUsuario, cbUsuario->currentText());
    WriteControlConfig(cbComputador, cbComputador->currentText());
    WriteControlConfig(cbAgrupar, cbAgrupar->currentIndex());

    const TCriterios criterios = Criterios();
    QVariantMap parametros;
    T_fmDLConexoes_RL relatorio(criterios.Agrupar);
    // The text is set first: SQL() fills parametros here, and the loop below looks up by name the
    // parameters that this text declares.
    relatorio.qeRelatorio->SetSQL(SQL(criterios, parametros));
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        relatorio.qeRelatorio->Parameters().ParamByName(it.key()).Value = it.value();
    relatorio.qrlbDescricao->Caption = Descricao(criterios, cbAgrupar->currentText());
    // The report is a local object and is destroyed on return, so Mostra must be done with it when
    // it comes back. An empty Mostra shows nothing.
    if (Mostra) Mostra(relatorio);
}
