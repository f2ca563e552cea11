/*
 * Prints address labels for customers chosen in a dialog. The dialog keeps part of its choices in
 * the record of tbListagem and the rest in plain controls; Criterios gathers both, Sql turns them
 * into a statement and its values, and the report prints one label for a row. The values travel by
 * position, so conditions and values must keep the same order from Sql to SetSql. State, city and
 * district form a chain in which a change refills what hangs on it, and habilita then disables the
 * filters that do not apply.
 */
#include "stock/fmDIClientesEtiquetas.h"

#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDIClientesEtiquetas {

// Each optional condition carries its own trailing AND, so the text can end in two fixed
// conditions and needs no test for an empty filter list. Criteria left at their defaults add
// nothing.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    Valores.clear();
    QStringList s{u"SELECT Cl.Código, Cl.Nome, Cl.CEP, Cl.Endereço, Cl.Número, Cl.Complemento, Cl.Bairro, Cl.Cidade, Cl.UF"_s,
                  u"FROM Clientes Cl"_s, u"WHERE"_s};
    // Text and value are added in one step, so the nth placeholder gets the nth value: state SP
    // and city Santos give the list SP, Santos, in the order of :UF and :Cidade.
    const auto liga = [&](const QString &condicao, const QVariant &valor) {
        s << condicao;
        Valores << valor;
    };
    if (c.Cliente > 0) {
        // one customer: the code is bound, whatever it looks like
        liga(u"(Cl.Código = :Cliente) AND"_s, c.Cliente);
    } else {
        if (c.Situacao >= 0) s << u"(Cl.Ativo = "_s + SrvBool(c.Situacao == 1) + u") AND"_s;
        if (c.Unidade > 0) liga(u"(Cl.Unidade = :Unidade) AND"_s, c.Unidade);
        if (!c.Grupo.trimmed().isEmpty()) liga(u"(Cl.Grupo = :Grupo) AND"_s, c.Grupo.trimmed());
        if (c.TipoDeCliente > 0) liga(u"(Cl.TipoDeCliente = :TipoDeCliente) AND"_s, c.TipoDeCliente);
        if (c.AgenteCobrador > 0) liga(u"(Cl.AgenteCobrador = :AgenteCobrador) AND"_s, c.AgenteCobrador);
        if (c.Convenio > 0) liga(u"(Cl.Convênio = :Convenio) AND"_s, c.Convenio);
        // City counts only under a state and district only under a city, because the same name can
        // occur in more than one place.
        if (!c.UF.isEmpty()) {
            liga(u"(Cl.UF = :UF) AND"_s, c.UF);
            if (!c.Cidade.isEmpty()) {
                liga(u"(Cl.Cidade = :Cidade) AND"_s, c.Cidade);
                if (!c.Bairro.isEmpty()) liga(u"(Cl.Bairro = :Bairro) AND"_s, c.Bairro);
            }
        }
        if (c.Aniversariantes) {
            // Month and day become one number, month * 100 + day, so a plain comparison follows
            // the calendar whatever the year of birth: 7 March is 307.
            const QString dia = u"("_s + SrvDatePart(u"month"_s, u"Cl.DataDeNascimento"_s) + u" * 100 + "_s +
                                SrvDatePart(u"day"_s, u"Cl.DataDeNascimento"_s) + u')';
            // From 15/12 to 15/01 gives 1215 and 115. As the first is larger the OR form is taken:
            // 20/12 (1220) passes its first half and 10/01 (110) its second, while BETWEEN would
            // match nothing.
            const int de = c.MesInicial * 100 + c.DiaInicial, ate = c.MesFinal * 100 + c.DiaFinal;
            // a range over the new year (15/12 to 15/01) is its two ends
            if (de <= ate) s << u"(%1 BETWEEN %2 AND %3) AND"_s.arg(dia).arg(de).arg(ate);
            else s << u"((%1 >= %2) OR (%1 <= %3)) AND"_s.arg(dia).arg(de).arg(ate);
        }
    }
    // These conditions close the WHERE after the trailing ANDs. The code settles the order of
    // customers who share a name.
    s << u"(Cl.CEP IS NOT NULL) AND (Cl.Endereço IS NOT NULL)"_s << u"ORDER BY "_s + SrvOrderText(u"Cl.Nome"_s) + u", Cl.Código"_s;
    return s.join(u'\n');
}

// The year 2000 is a leap year, so month 2 gives 29. A month outside 1 to 12 is pulled to the
// nearest end, so 0 gives January's 31.
int UltimoDia(int Mes) { return QDate(2000, std::clamp(Mes, 1, 12), 1).daysInMonth(); }

} // namespace fmDIClientesEtiquetas

T_fmDIClientesEtiquetas_RL::T_fmDIClientesEtiquetas_RL(QObject *parent) : T_R_(parent)
{
    setObjectName(u"fmDIClientesEtiquetas_RL"_s);
    qrRelatorio->ReportTitle = u"Etiquetas dos Clientes"_s;
    // The measures depend on each other: 279.4 less two margins of 12.7 leaves 254, ten labels of
    // 25.4, and three columns of 66.9 with two gaps of 3.18 take 207.06 of the 207.5 between the
    // side margins. Change one and the rest must be worked out again.
    qrRelatorio->PageSize = QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter, u"Letter"_s, QPageSize::FuzzyOrientationMatch);
    qrRelatorio->TopMargin = qrRelatorio->BottomMargin = 12.7;
    qrRelatorio->LeftMargin = qrRelatorio->RightMargin = 4.2;
    qrRelatorio->Columns = 3;
    qrRelatorio->ColumnWidth = 66.9;
    qrRelatorio->ColumnSpace = 3.18;
    qrbnDetalhe->Height = 25.4;
    const auto linha = [this](const QString &nome, double topo, double pontos) {
        auto *l = qrbnDetalhe->Add<TQRLabel>(nome);
        l->Left = 2.1, l->Top = topo, l->Width = 61.9, l->Height = 4;
        l->Font = Relatorio::ReportFont(pontos);
        l->WordWrap = true;
        return l;
    };
    qrlbNome = linha(u"qrlbNome"_s, 2.1, 9);
    qrlbEndereco = linha(u"qrlbEndereco"_s, 6.35, 8);
    qrlbBairro = linha(u"qrlbBairro"_s, 10.6, 8);
    qrlbCidade = linha(u"qrlbCidade"_s, 14.8, 8);
    qrlbCodigo = linha(u"qrlbCodigo"_s, 19.05, 9);
    qrlbCodigo->Width = 57.4;
    qrlbCodigo->Alignment = Qt::AlignRight;
    qrbnDetalhe->BeforePrint = [this](TQRBand *, bool &) {
        const auto f = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
        qrlbNome->Caption = f(u"Nome"_s)->AsString();
        qrlbEndereco->Caption =
            Funcoes::MyEndereco2(f(u"Endereço"_s)->AsString(), f(u"Número"_s)->AsInteger(), f(u"Complemento"_s)->AsString());
        qrlbBairro->Caption = f(u"Bairro"_s)->AsString();
        qrlbCidade->Caption = Funcoes::MyCEP(f(u"CEP"_s)->Value()) + u"   "_s + f(u"Cidade"_s)->AsString() + u'-' + f(u"UF"_s)->AsString();
        qrlbCodigo->Caption = u'(' + FuncoesGerais::NumeroDoCliente(f(u"Código"_s)->AsString()) + u')';
    };
}

void T_fmDIClientesEtiquetas_RL::SetSql(const QString &Sql, const QVariantList &Valores)
{
    // The text goes in first because the parameter list belongs to the statement. The loop stops
    // at the shorter of the two lists.
    qeRelatorio->SetSQL(Sql);
    for (int i = 0; i < Valores.size() && i < qeRelatorio->Parameters().Count(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

// Tag 1 prints, any other value previews. The function can be replaced, but it receives a report
// that lives on buOKClick's stack, so a replacement must not keep the reference after it returns.
std::function<void(T_R_ &, int)> T_fmDIClientesEtiquetas::Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

T_fmDIClientesEtiquetas::T_fmDIClientesEtiquetas(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(u"fmDIClientesEtiquetas"_s);
    setWindowTitle(u"Clientes Etiquetas"_s);
    // These names return in novosParametros and tbListagemBeforePost, prefixed with lc, as the
    // keys of the remembered choices; a renaming here must be made there too.
    for (const char *nome : {"Unidade", "TipoDeCliente", "AgenteCobrador", "Convênio"}) {
        tbListagem->AddFieldDef(QString::fromUtf8(nome), TFieldType::Smallint);
        tbListagem->AddField(QString::fromUtf8(nome), TFieldType::Smallint, fkData);
    }
    tbListagem->AddFieldDef(u"Grupo"_s, TFieldType::String, 10);
    tbListagem->AddField(u"Grupo"_s, TFieldType::String, fkData, 10);
    tbListagem->AddFieldDef(u"Cliente"_s, TFieldType::Integer);
    TField *cliente = tbListagem->AddField(u"Cliente"_s, TFieldType::Integer, fkData);
    tbListagem->AddFieldDef(u"ClienteNome"_s, TFieldType::String, 40);
    TField *nome = tbListagem->AddField(u"ClienteNome"_s, TFieldType::String, fkData, 40);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    QWidget *p = pnCampos;
    edCliente = Ligado<TDBEdit>(p, "edCliente", dsDados, u"Cliente"_s);
    edClienteNome = Ligado<TDBEdit>(p, "edClienteNome", dsDados, u"ClienteNome"_s);
    edClienteNome->setReadOnly(true);
    edClienteNome->setFocusPolicy(Qt::NoFocus);
    cliente->OnSetText = [this, nome](TField *f, const QString &texto) {
        if (texto.trimmed().isEmpty()) {
            f->Clear();
        } else {
            QVariant resultado;
            FuncoesBusca::ClienteSetText(edCliente, nullptr, texto.trimmed(), false, {}, u"Código;Nome"_s, {}, u"Código"_s,
                                         resultado);
            const QVariantList v = resultado.toList();
            if (v.isEmpty() || Funcoes::VarIsNullOrEmpty(v.value(0))) f->Clear();
            else f->SetValue(v.value(0));
            nome->SetValue(v.value(1));
        }
        if (f->IsNull()) nome->SetAsString(u"(Todos)"_s);
        habilita();
    };
    // The queries are collected in listas_ so that FormShow can open them together.
    const auto lista = [this](const char *n, const QString &sql) {
        TQuery *q = Lista(this, n, sql);
        listas_ << q;
        return q;
    };
    lcSituacao = new QComboBox(p);
    lcSituacao->setObjectName(u"lcSituacao"_s);
    lcSituacao->addItem(u"(Todas)"_s, -1);
    lcSituacao->addItem(u"Ativos"_s, 1);
    lcSituacao->addItem(u"Inativos"_s, 0);
    const auto ordem = [](const char *coluna) { return u" ORDER BY "_s + DataBase::SrvOrderText(QString::fromUtf8(coluna)); };
    lcUnidade = Consulta(p, "lcUnidade", dsDados, u"Unidade"_s, lista("qeUnidades", u"SELECT Código, Nome FROM Unidades"_s + ordem("Nome")),
                         u"Nome"_s, u"(Todas)"_s);
    lcGrupo = Consulta(p, "lcGrupo", dsDados, u"Grupo"_s,
                       lista("qeGrupos", u"SELECT Código, Descrição FROM Grupos"_s + ordem("Descrição")), u"Descrição"_s, u"(Todos)"_s);
    lcTipoDeCliente = Consulta(p, "lcTipoDeCliente", dsDados, u"TipoDeCliente"_s,
                               lista("qeTiposDeCliente", u"SELECT Código, Descrição FROM TiposDeCliente"_s + ordem("Descrição")),
                               u"Descrição"_s, u"(Todos)"_s);
    lcAgenteCobrador = Consulta(p, "lcAgenteCobrador", dsDados, u"AgenteCobrador"_s,
                                lista("qeAgentes", u"SELECT Código, Descrição FROM AgentesCobradores"_s + ordem("Descrição")),
                                u"Descrição"_s, u"(Todos)"_s);
    lcConvenio = Consulta(p, "lcConvenio", dsDados, u"Convênio"_s,
                          lista("qeConvenios", u"SELECT Código, Nome FROM Convênios"_s + ordem("Nome")), u"Nome"_s, u"(Todos)"_s);
    cbUF = new QComboBox(p);
    cbUF->setObjectName(u"cbUF"_s);
    cbUF->addItem(QString());
    cbUF->addItems(u"AC AL AM AP BA CE DF ES FN GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO"_s.split(u' '));
    cbCidade = new QComboBox(p);
    cbCidade->setObjectName(u"cbCidade"_s);
    cbBairro = new QComboBox(p);
    cbBairro->setObjectName(u"cbBairro"_s);
    chAniversariantes = new QCheckBox(u"A&niversariantes"_s, p);
    chAniversariantes->setObjectName(u"chAniversariantes"_s);
    edDiaInicial = new QSpinBox(p);
    edDiaInicial->setObjectName(u"edDiaInicial"_s);
    edDiaFinal = new QSpinBox(p);
    edDiaFinal->setObjectName(u"edDiaFinal"_s);
    // The day may go to 31 in any month: the days are compared as numbers, so 31 February (231)
    // simply falls before 1 March (301).
    for (QSpinBox *e : {edDiaInicial, edDiaFinal}) e->setRange(1, 31);
    cbMesInicial = new QComboBox(p);
    cbMesInicial->setObjectName(u"cbMesInicial"_s);
    cbMesFinal = new QComboBox(p);
    cbMesFinal->setObjectName(u"cbMesFinal"_s);
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    for (int m = 1; m <= 12; ++m)
        for (QComboBox *c : {cbMesInicial, cbMesFinal}) c->addItem(brasil.monthName(m, QLocale::ShortFormat), m);

    auto *formulario = new QFormLayout;
    auto *linhaDoCliente = new QHBoxLayout;
    linhaDoCliente->addWidget(edCliente);
    linhaDoCliente->addWidget(edClienteNome, 1);
    edCliente->setMaximumWidth(90);
    formulario->addRow(FuncoesForm::Rotulo(u"C&liente:"_s, edCliente), linhaDoCliente);
    formulario->addRow(u"&Situação:"_s, lcSituacao);
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"G&rupo:"_s, lcGrupo);
    formulario->addRow(u"&Tipo de cliente:"_s, lcTipoDeCliente);
    formulario->addRow(u"Agente &cobrador:"_s, lcAgenteCobrador);
    formulario->addRow(u"C&onvênio:"_s, lcConvenio);
    formulario->addRow(u"U&F:"_s, cbUF);
    formulario->addRow(u"C&idade:"_s, cbCidade);
    formulario->addRow(u"&Bairro:"_s, cbBairro);
    formulario->addRow(QString(), chAniversariantes);
    auto *de = new QHBoxLayout;
    de->addWidget(edDiaInicial);
    de->addWidget(new QLabel(u"/"_s, p));
    de->addWidget(cbMesInicial);
    auto *ate = new QHBoxLayout;
    ate->addWidget(edDiaFinal);
    ate->addWidget(new QLabel(u"/"_s, p));
    ate->addWidget(cbMesFinal);
    formulario->addRow(FuncoesForm::Rotulo(u"&de:"_s, edDiaInicial), de);
    formulario->addRow(FuncoesForm::Rotulo(u"&a:"_s, edDiaFinal), ate);
    // Qt refuses a second layout on a widget, so one already on the panel is deleted before the
    // new one is set. The controls belong to the panel and survive this.
    delete p->layout();
    auto *campos = new QVBoxLayout(p);
    campos->addLayout(formulario);
    campos->addStretch(1);

    // Connected after the combos are filled, so filling them runs no handler. A new state clears
    // cbCidade, which fires the next handler and empties the districts, so no district stays
    // behind under another state.
    fm::Handle(cbUF, &QComboBox::currentIndexChanged, this, [this] { listaCidades(); });
    fm::Handle(cbCidade, &QComboBox::currentIndexChanged, this, [this] { listaBairros(); });
    fm::Handle(chAniversariantes, &QCheckBox::toggled, this, [this] { habilita(); });
    // the final day proposed: the last the month can have
    fm::Handle(cbMesInicial, &QComboBox::currentIndexChanged, this, [this] {
        // A month put back by novosParametros is no choice by the user, so no final date is
        // proposed for it. When the user picks February, the proposal is 29 February.
        if (carregando_) return;
        const int mes = cbMesInicial->currentData().toInt();
        cbMesFinal->setCurrentIndex(cbMesFinal->findData(mes));
        edDiaFinal->setValue(fmDIClientesEtiquetas::UltimoDia(mes));
    });
}

void T_fmDIClientesEtiquetas::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
}

void T_fmDIClientesEtiquetas::FormShow()
{
    // The lists are opened once, before the base's FormShow, so the lookups have their rows when
    // it runs; showing the form again does not read them anew.
    if (!abertas_) {
        abertas_ = true;
        for (TQuery *q : std::as_const(listas_)) q->Open();
        FuncoesGerais::NumeroDeUnidades(true);
    }
    T_fmDI::FormShow();
    habilita();
}

void T_fmDIClientesEtiquetas::listaCidades()
{
    // Clearing happens even with no state, so cities of the former one cannot remain. The blank
    // entry added next means all cities and becomes the current one, as Qt selects the first item
    // put into an empty combo.
    cbCidade->clear();
    const QString uf = cbUF->currentText();
    if (!uf.isEmpty()) {
        cbCidade->addItem(QString());
        const TSqlRows linhas = TConnection::Default()->Select(
            DataBase::SelectStr(u"DISTINCT Cidade"_s, u"Clientes"_s, u"(UF = :UF) AND (Cidade IS NOT NULL)"_s, u"Cidade"_s),
            QVariantList{uf});
        for (const auto &l : linhas.rows) cbCidade->addItem(l.at(0).toString());
    }
    habilita();
}

void T_fmDIClientesEtiquetas::listaBairros()
{
    cbBairro->clear();
    const QString cidade = cbCidade->currentText();
    if (!cidade.isEmpty()) {
        cbBairro->addItem(QString());
        // The state is bound as well as the city, or the districts of a namesake in another state
        // would be listed too.
        const TSqlRows linhas = TConnection::Default()->Select(
            DataBase::SelectStr(u"DISTINCT Bairro"_s, u"Clientes"_s, u"(UF = :UF) AND (Cidade = :Cidade) AND (Bairro IS NOT NULL)"_s,
                                u"Bairro"_s),
            QVariantList{cbUF->currentText(), cidade});
        for (const auto &l : linhas.rows) cbBairro->addItem(l.at(0).toString());
    }
    habilita();
}

void T_fmDIClientesEtiquetas::habilita()
{
    // Without an active table there is no record to ask, and the form acts as if no customer were
    // chosen. Once one is chosen the other filters are disabled, as Sql skips them.
    const bool todos = !tbListagem->Active() || tbListagem->FieldByName(u"Cliente"_s)->IsNull();
    for (QWidget *w : std::initializer_list<QWidget *>{lcSituacao, lcGrupo, lcTipoDeCliente, lcAgenteCobrador, lcConvenio, cbUF,
                                                       chAniversariantes})
        w->setEnabled(todos);
    // With a single branch there is nothing to choose; the disabled state also tells Criterios to
    // leave Unidade at 0.
    lcUnidade->setEnabled(todos && FuncoesGerais::NumeroDeUnidades() > 1);
    cbCidade->setEnabled(todos && !cbUF->currentText().isEmpty());
    cbBairro->setEnabled(todos && !cbCidade->currentText().isEmpty());
    const bool datas = todos && chAniversariantes->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edDiaInicial, cbMesInicial, edDiaFinal, cbMesFinal}) w->setEnabled(datas);
}

void T_fmDIClientesEtiquetas::novosParametros()
{
    carregando_ = true;
    // The destructor lowers the flag however the method ends, an exception included; a flag left
    // raised would stop the final date from being proposed.
    struct TFim {
        bool &b;
        ~TFim() { b = false; }
    } fim{carregando_};
    for (const char *campo : {"Unidade", "TipoDeCliente", "AgenteCobrador", "Convênio"}) {
        // Zero stands for a key not yet written, and the field is then left null, meaning no
        // filter.
        const int valor = ReadFormConfig(u"lc"_s + QString::fromUtf8(campo), 0);
        if (valor > 0) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsInteger(valor);
    }
    if (const QString grupo = ReadFormConfig(u"lcGrupo"_s, QString()); !grupo.isEmpty())
        tbListagem->FieldByName(u"Grupo"_s)->SetAsString(grupo);
    // findData gives -1 for a value not in the list, and max turns that into the first entry,
    // (Todas).
    lcSituacao->setCurrentIndex(std::max(0, lcSituacao->findData(ReadFormConfig(u"lcSituacao"_s, -1))));
    chAniversariantes->setChecked(ReadFormConfig(u"chAniversariantes"_s, false));
    edDiaInicial->setValue(ReadFormConfig(u"edDiaInicial"_s, 1));
    cbMesInicial->setCurrentIndex(std::max(0, cbMesInicial->findData(ReadFormConfig(u"cbMesInicial"_s, 1))));
    edDiaFinal->setValue(ReadFormConfig(u"edDiaFinal"_s, 31));
    cbMesFinal->setCurrentIndex(std::max(0, cbMesFinal->findData(ReadFormConfig(u"cbMesFinal"_s, 12))));
    // Customer and state are not remembered. Going back to the blank state empties city and
    // district through the handlers.
    tbListagem->FieldByName(u"Cliente"_s)->Clear();
    tbListagem->FieldByName(u"ClienteNome"_s)->SetAsString(u"(Todos)"_s);
    cbUF->setCurrentIndex(0);
}

void T_fmDIClientesEtiquetas::tbListagemBeforePost(TDataSet *d)
{
    // The choices are stored under the keys and in the forms that novosParametros reads, so the
    // two methods must change together.
    T_fmDI::tbListagemBeforePost(d);
    for (const char *campo : {"Unidade", "TipoDeCliente", "AgenteCobrador", "Convênio"})
        WriteFormConfig(u"lc"_s + QString::fromUtf8(campo), d->FieldByName(QString::fromUtf8(campo))->AsInteger());
    WriteFormConfig(u"lcGrupo"_s, d->FieldByName(u"Grupo"_s)->AsString(), true);
    WriteFormConfig(u"lcSituacao"_s, lcSituacao->currentData().toInt());
    WriteFormConfig(u"chAniversariantes"_s, chAniversariantes->isChecked());
    WriteFormConfig(u"edDiaInicial"_s, edDiaInicial->value());
    WriteFormConfig(u"cbMesInicial"_s, cbMesInicial->currentData().toInt());
    WriteFormConfig(u"edDiaFinal"_s, edDiaFinal->value());
    WriteFormConfig(u"cbMesFinal"_s, cbMesFinal->currentData().toInt());
}

fmDIClientesEtiquetas::TCriterios T_fmDIClientesEtiquetas::Criterios() const
{
    fmDIClientesEtiquetas::TCriterios c;
    const auto inteiro = [this](const char *campo) { return tbListagem->FieldByName(QString::fromUtf8(campo))->AsInteger(); };
    // A Cliente above 0 makes Sql skip the other criteria, so the values of disabled filters can
    // be read below without effect.
    c.Cliente = inteiro("Cliente");
    c.Situacao = lcSituacao->currentData().toInt();
    // A remembered branch may still sit in the field while the combo is disabled; the test keeps
    // it from filtering by a choice the user cannot change.
    if (lcUnidade->isEnabled()) c.Unidade = qint16(inteiro("Unidade"));
    c.TipoDeCliente = qint16(inteiro("TipoDeCliente"));
    c.AgenteCobrador = qint16(inteiro("AgenteCobrador"));
    c.Convenio = qint16(inteiro("Convênio"));
    c.Grupo = tbListagem->FieldByName(u"Grupo"_s)->AsString();
    c.UF = cbUF->currentText();
    c.Cidade = cbCidade->currentText();
    c.Bairro = cbBairro->currentText();
    c.Aniversariantes = chAniversariantes->isChecked();
    c.DiaInicial = edDiaInicial->value();
    c.MesInicial = cbMesInicial->currentData().toInt();
    c.DiaFinal = edDiaFinal->value();
    c.MesFinal = cbMesFinal->currentData().toInt();
    return c;
}

void T_fmDIClientesEtiquetas::buOKClick()
{
    T_fmDI::buOKClick();
    T_fmDIClientesEtiquetas_RL relatorio;
    QVariantList valores;
    // Sql fills valores while the first argument is worked out. SetSql takes the list by
    // reference, so it sees the filled list whatever the order in which the arguments are
    // evaluated.
    relatorio.SetSql(fmDIClientesEtiquetas::Sql(Criterios(), valores), valores);
    Mostra(relatorio, Preview ? 0 : 1);
}
