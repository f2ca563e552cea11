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

namespace {

const QString Todos = QStringLiteral("(Todos)");

void preencheLista(QComboBox *Combo, const QString &Sql, const QString &Salvo)
{
    Combo->clear();
    Combo->addItem(Todos);
    DataBase::TConsultaAvulsa consulta(Sql);
    for (consulta->First(); !consulta->Eof(); consulta->Next()) Combo->addItem(consulta->Fields().first()->AsString());
    const int i = Combo->findText(Salvo, Qt::MatchExactly);
    Combo->setCurrentIndex(i > 0 ? i : 0);
}

QLabel *rotulo(const QString &Texto, QWidget *Buddy)
{
    auto *l = new QLabel(Texto);
    l->setBuddy(Buddy);
    return l;
}

} // namespace

T_fmDLConexoes::T_fmDLConexoes(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("_fmDLConexoes"));
    setWindowTitle(QStringLiteral("Conexões"));
    CloseAfterOK = false;

    cxData = new QCheckBox(QStringLiteral("&Entre:"));
    cxData->setObjectName(QStringLiteral("cxData"));
    auto data = [](const char *nome) {
        auto *d = new QDateEdit;
        d->setObjectName(QString::fromLatin1(nome));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    auto hora = [](const char *nome) {
        auto *t = new QTimeEdit;
        t->setObjectName(QString::fromLatin1(nome));
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    dpDataInicial = data("dpDataInicial");
    dpHoraInicial = hora("dpHoraInicial");
    dpDataFinal = data("dpDataFinal");
    dpHoraFinal = hora("dpHoraFinal");
    cbUsuario = new QComboBox;
    cbUsuario->setObjectName(QStringLiteral("cbUsuario"));
    cbComputador = new QComboBox;
    cbComputador->setObjectName(QStringLiteral("cbComputador"));
    cbAgrupar = new QComboBox;
    cbAgrupar->setObjectName(QStringLiteral("cbAgrupar"));
    cbAgrupar->addItems({QStringLiteral("(Não agrupar)"), QStringLiteral("Data da entrada"), QStringLiteral("Usuário"),
                         QStringLiteral("Computador")});

    auto *grade = new QGridLayout(pnCampos);
    grade->addWidget(cxData, 0, 0);
    grade->addWidget(dpDataInicial, 0, 1);
    grade->addWidget(dpHoraInicial, 0, 2);
    grade->addWidget(rotulo(QStringLiteral("&e:"), dpDataFinal), 1, 0, Qt::AlignRight);
    grade->addWidget(dpDataFinal, 1, 1);
    grade->addWidget(dpHoraFinal, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("&Usuário:"), cbUsuario), 2, 0);
    grade->addWidget(cbUsuario, 2, 1, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("&Computador:"), cbComputador), 3, 0);
    grade->addWidget(cbComputador, 3, 1, 1, 2);
    grade->addWidget(rotulo(QStringLiteral("&Agrupar por:"), cbAgrupar), 4, 0);
    grade->addWidget(cbAgrupar, 4, 1, 1, 2);

    fm::Handle(cxData, &QCheckBox::toggled, this, [this] { cxDataClick(); });
}

void T_fmDLConexoes::FormCreate()
{
    T_dl::FormCreate();
    const TDateTime hoje = TDateTime::today();
    const auto lida = [this](QWidget *c) { return TDateTime(ReadControlConfig(c, 0.0)); };
    const TDateTime di = lida(dpDataInicial), hi = lida(dpHoraInicial), df = lida(dpDataFinal), hf = lida(dpHoraFinal);
    dpDataInicial->setDate(di.value() > 0 ? di.date() : QDate(hoje.date().year(), hoje.date().month(), 1));
    dpHoraInicial->setTime(hi.value() > 0 ? hi.time() : QTime(0, 0));
    dpDataFinal->setDate(df.value() > 0 ? df.date() : hoje.date());
    dpHoraFinal->setTime(hf.value() > 0 ? hf.time() : QTime(23, 59, 59, 997));
    cxData->setChecked(ReadControlConfig(cxData, true));
    cxDataClick();
    preencheLista(cbUsuario, QStringLiteral("SELECT Nome FROM Usuários ORDER BY Nome"), ReadControlConfig(cbUsuario, QString()));
    preencheLista(cbComputador, QStringLiteral("SELECT Computador FROM Computadores ORDER BY Computador"),
                  ReadControlConfig(cbComputador, QString()));
    const int agrupar = ReadControlConfig(cbAgrupar, int(agData));
    cbAgrupar->setCurrentIndex(agrupar >= 0 && agrupar < cbAgrupar->count() ? agrupar : int(agData));
}

void T_fmDLConexoes::cxDataClick()
{
    for (QWidget *w : {static_cast<QWidget *>(dpDataInicial), static_cast<QWidget *>(dpHoraInicial),
                       static_cast<QWidget *>(dpDataFinal), static_cast<QWidget *>(dpHoraFinal)})
        w->setEnabled(cxData->isChecked());
}

T_fmDLConexoes::TCriterios T_fmDLConexoes::Criterios() const
{
    TCriterios c;
    c.Periodo = cxData->isChecked();
    c.Inicio = DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataInicial->date()), TDateTime::fromTime(dpHoraInicial->time()));
    c.Fim = DataBase::SrvEncodeDate(TDateTime::fromDate(dpDataFinal->date()), TDateTime::fromTime(dpHoraFinal->time()));
    if (cbUsuario->currentIndex() > 0) c.Usuario = cbUsuario->currentText();
    if (cbComputador->currentIndex() > 0) c.Computador = cbComputador->currentText();
    c.Agrupar = cbAgrupar->currentIndex();
    return c;
}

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
    default: grupo = QStringLiteral("'.'"); break;
    }
    QStringList s;
    s << QStringLiteral("SELECT ") + grupo +
             QStringLiteral(" AS Grupo, X.Código, X.Aplicativo, U.Nome Usuário, C.Descrição Computador, X.DataDaInclusão, "
                            "X.DataDaSaída")
      << QStringLiteral("FROM Conexões X JOIN Computadores C ON X.Computador = C.Código JOIN Usuários U ON X.Usuário = U.Código")
      << QStringLiteral("WHERE");
    if (Criterios.Periodo) {
        s << QStringLiteral("(X.DataDaInclusão BETWEEN :Inicio AND :Fim) AND");
        Parametros[QStringLiteral("Inicio")] = QVariant::fromValue(Criterios.Inicio);
        Parametros[QStringLiteral("Fim")] = QVariant::fromValue(Criterios.Fim);
    }
    if (!Criterios.Usuario.isEmpty()) {
        s << QStringLiteral("(U.Nome = :Usuario) AND");
        Parametros[QStringLiteral("Usuario")] = Criterios.Usuario;
    }
    if (!Criterios.Computador.isEmpty()) {
        s << QStringLiteral("(C.Computador = :Computador) AND");
        Parametros[QStringLiteral("Computador")] = Criterios.Computador;
    }
    s << SrvEverCond() << QStringLiteral("ORDER BY") << ordem + QStringLiteral("X.Código");
    return s.join(u'\n');
}

QString T_fmDLConexoes::Descricao(const TCriterios &Criterios, const QString &Agrupamento)
{
    QStringList partes;
    if (Criterios.Periodo) partes << Funcoes::AmaciaPeriodo(0, false, Criterios.Inicio, Criterios.Fim);
    if (!Criterios.Usuario.isEmpty()) partes << QStringLiteral("Usuário: ") + Criterios.Usuario;
    if (!Criterios.Computador.isEmpty()) partes << QStringLiteral("Computador: ") + Criterios.Computador;
    if (Criterios.Agrupar > 0) partes << QStringLiteral("Agrupado por ") + Agrupamento;
    return partes.join(u';');
}

void T_fmDLConexoes::buOKClick()
{
    T_dl::buOKClick();
    WriteControlConfig(cxData, cxData->isChecked());
    WriteControlConfig(dpDataInicial, TDateTime::fromDate(dpDataInicial->date()).value());
    WriteControlConfig(dpHoraInicial, TDateTime::fromTime(dpHoraInicial->time()).value());
    WriteControlConfig(dpDataFinal, TDateTime::fromDate(dpDataFinal->date()).value());
    WriteControlConfig(dpHoraFinal, TDateTime::fromTime(dpHoraFinal->time()).value());
    WriteControlConfig(cbUsuario, cbUsuario->currentText());
    WriteControlConfig(cbComputador, cbComputador->currentText());
    WriteControlConfig(cbAgrupar, cbAgrupar->currentIndex());

    const TCriterios criterios = Criterios();
    QVariantMap parametros;
    T_fmDLConexoes_RL relatorio(criterios.Agrupar);
    relatorio.qeRelatorio->SetSQL(SQL(criterios, parametros));
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        relatorio.qeRelatorio->Parameters().ParamByName(it.key()).Value = it.value();
    relatorio.qrlbDescricao->Caption = Descricao(criterios, cbAgrupar->currentText());
    if (Mostra) Mostra(relatorio);
}
