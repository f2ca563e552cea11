/*
 * Lists the occurrences of customers and suppliers by filters, and edits one of them together with
 * its appointment in Agendas. The browser turns its filter controls into a TFiltro, and
 * SQLDasOcorrencias turns that into the statement of its query. The dialog works through the
 * events of its data set: field changes go to aplicaRegras, and saving passes through
 * antesDeGravar and depoisDeGravar. The member transacao_ links these events: it is opened before
 * a row is saved or deleted and committed afterwards, so that the occurrence and its appointment
 * change together.
 */
#include "customers/grOcorrencias.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/FuncoesForm.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace ocorrencias_form {

// The type for which aplicaRegras fills in the start by itself.
const int kTelefonema = 30;

// The data source must be the dialog's own, as campo is looked up by name in its data set. The
// choice of class depends on that name too, so a renamed date field would turn into a plain edit.
TDBEdit *editO(QWidget *pai, const char *nome, TDataSource *fonte, const QString &campo)
{
    // "Conclusão" takes a bare "hh:nn" too: a plain edit hands the typed text to its field.
    auto *e = campo == u"Requisição" || campo == u"Início" ? new TDBDateEdit(pai) : new TDBEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->SetDataSource(fonte);
    e->SetDataField(campo);
    return e;
}

} // namespace ocorrencias_form

using namespace ocorrencias_form;

// =============================================================================================
// The browser

T_grOcorrencias::T_grOcorrencias(QWidget *parent) : T_gr(parent)
{
    setObjectName(u"grOcorrencias"_s);
    setWindowTitle(u"Ocorrências"_s);
    SetEditFormClass<T_grOcorrencias_DL>();
    GridKeyFieldNames = u"Código"_s;
    // A first statement with no filter and no master field. CarregaFiltros replaces it with the
    // saved filter before the form is shown.
    qeDados->SetSQL(SQLDasOcorrencias({}, QString()));

    // The cast is not checked: a layout already on pnFiltro has to be a box layout.
    auto *l = pnFiltro->layout() ? static_cast<QBoxLayout *>(pnFiltro->layout()) : new QHBoxLayout(pnFiltro);
    cbData = new QComboBox;
    cbData->setObjectName(u"cbData"_s);
    // The position of each entry is used as TFiltro::Data, so the order must match the dt
    // constants and the column table in SQLDasOcorrencias.
    cbData->addItems({u"(Todas)"_s, u"Inclusão"_s, u"Edição"_s, u"Requisição"_s, u"Início"_s, u"Conclusão"_s,
                      u"Não iniciados"_s, u"Não concluídos"_s});
    edDe = new QDateEdit;
    edDe->setObjectName(u"edDe"_s);
    edDe->setCalendarPopup(true);
    edAte = new QDateEdit;
    edAte->setObjectName(u"edAte"_s);
    edAte->setCalendarPopup(true);
    cbTipo = new QComboBox;
    cbTipo->setObjectName(u"cbTipo"_s);
    cbFuncionario = new QComboBox;
    cbFuncionario->setObjectName(u"cbFuncionario"_s);
    buBuscar = new QPushButton(u"Buscar"_s);
    buBuscar->setObjectName(u"buBuscar"_s);
    const auto rotulo = [&](const QString &t, QWidget *w) {
        auto *r = new QLabel(t);
        r->setBuddy(w);
        l->addWidget(r);
        l->addWidget(w);
    };
    rotulo(u"Data:"_s, cbData);
    rotulo(u"de:"_s, edDe);
    rotulo(u"até:"_s, edAte);
    rotulo(u"Tipo de ocorrência:"_s, cbTipo);
    rotulo(u"Funcionário/Usuário:"_s, cbFuncionario);
    l->addWidget(buBuscar);
    fm::Handle(cbData, &QComboBox::currentIndexChanged, this, [this](int i) {
        edDe->setEnabled(i != dtTodas);
        edAte->setEnabled(i != dtTodas);
    });
    fm::Handle(buBuscar, &QPushButton::clicked, this, [this] { Buscar(); });
}

// The filter goes into the query before the base class shows the form, so that whatever it opens
// there already obeys the saved choices.
void T_grOcorrencias::FormShow()
{
    CarregaFiltros();
    T_gr::FormShow();
}

// Clears the lists before filling them, so showing the form again does not double the entries. The
// type of occurrence is not saved: it starts at "(Todas)" each time, and the filter below leaves
// it out.
void T_grOcorrencias::CarregaFiltros()
{
    cbTipo->clear();
    cbTipo->addItem(u"(Todas)"_s, 0);
    for (const auto &r : TConnection::Default()->Select(u"SELECT Código, Descrição FROM TiposDeOcorrência ORDER BY Descrição"_s).rows)
        cbTipo->addItem(r.value(1).toString(), r.value(0));
    cbFuncionario->clear();
    cbFuncionario->addItem(u"(Todos)"_s, 0);
    // People marked as employee or as user both count. The two values are given by position, for
    // :F and :U.
    for (const auto &r : TConnection::Default()
                             ->Select(u"SELECT Código, Nome FROM Fornecedores WHERE (Funcionário = :F) OR (Usuário = :U) ORDER BY Nome"_s,
                                      {true, true})
                             .rows)
        cbFuncionario->addItem(r.value(1).toString(), r.value(0));
    // With nothing saved, the form starts with the occurrences entered today: this default
    // together with today's date in both date edits.
    cbData->setCurrentIndex(ReadControlConfig(cbData, int(dtInclusao)));
    const QDate hoje = QDate::currentDate();
    // The dates are kept as ISO text, so they read back the same whatever date format the system
    // uses.
    edDe->setDate(QDate::fromString(ReadControlConfig(edDe, hoje.toString(Qt::ISODate)), Qt::ISODate));
    edAte->setDate(QDate::fromString(ReadControlConfig(edAte, hoje.toString(Qt::ISODate)), Qt::ISODate));
    cbFuncionario->setCurrentIndex(qMax(0, cbFuncionario->findData(ReadControlConfig(cbFuncionario, 0))));
    TFiltro filtro;
    filtro.Data = cbData->currentIndex();
    filtro.De = edDe->date();
    filtro.Ate = edAte->date();
    // Read from the list and not from the configuration, so the filter agrees with what the
    // control shows even after that fallback.
    filtro.Funcionario = cbFuncionario->currentData().toInt();
    qeDados->SetSQL(SQLDasOcorrencias(filtro, MasterField()));
}

// A pure function of the filter and the master field: it reads no control. With neither of them
// set it returns every occurrence that has its branch, type, connection and user.
QString T_grOcorrencias::SQLDasOcorrencias(const TFiltro &Filtro, const QString &MasterField)
{
    // Branch, type, connection and user are inner joins, so an occurrence lacking one of them is
    // not listed. Customer, supplier and employee may be missing, hence the LEFT JOINs; the
    // payee's name is the customer's, or else the supplier's.
    QStringList sql = {
        u"SELECT O.Código, Us.Nome Usuário, O.Stress, "_s + DataBase::SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s) + u" Unidade, "_s
            + DataBase::SrvIsNull(u"Cl.Nome"_s, u"Fr.Nome"_s)
            + u" Favorecido, T.Descrição TipoDeOcorrência, O.Memorando, Fn.Nome Funcionário, O.Requisição, O.Início, "
              "O.Conclusão, O.Valor, O.Qde"_s,
        u"FROM Ocorrências O"_s,
        u"  JOIN Unidades U ON O.Unidade = U.Código"_s,
        u"  JOIN TiposDeOcorrência T ON O.TipoDeOcorrência = T.Código"_s,
        u"  JOIN Conexões X ON O.Conexão = X.Código"_s,
        u"  JOIN Usuários Us ON X.Usuário = Us.Código"_s,
        u"  LEFT JOIN Clientes Cl ON O.Cliente = Cl.Código"_s,
        u"  LEFT JOIN Fornecedores Fr ON O.Fornecedor = Fr.Código"_s,
        u"  LEFT JOIN Fornecedores Fn ON O.Funcionário = Fn.Código"_s,
    };
    QStringList condicoes;
    // The name goes into the SQL as text, so only these two are accepted. It also becomes the name
    // of a parameter, which is still to be given its value when the query opens.
    if (MasterField == u"Cliente" || MasterField == u"Fornecedor")
        condicoes << u"(O."_s + MasterField + u" = :"_s + MasterField + u")"_s;
    // Indexed by Filtro.Data, with an empty place for "(Todas)". A new date option needs its
    // column at the same position.
    static const char *const colunas[] = {"", "O.DataDaInclusão", "O.DataDeEdição", "O.Requisição", "O.Início", "O.Conclusão"};
    // The last day counts whole: 86399500 ms after midnight is 23:59:59.5, so 10 to 12 March runs
    // from the 10th at 00:00:00 to the 12th at 23:59:59.5. If either date is invalid, no date
    // condition is added.
    if (Filtro.Data >= dtInclusao && Filtro.Data <= dtConclusao && Filtro.De.isValid() && Filtro.Ate.isValid())
        condicoes << u"("_s + QString::fromUtf8(colunas[Filtro.Data]) + u" BETWEEN "_s
                         + DataBase::SrvFDateTime(TDateTime::fromQDateTime(Filtro.De.startOfDay())) + u" AND "_s
                         + DataBase::SrvFDateTime(TDateTime::fromQDateTime(Filtro.Ate.startOfDay().addMSecs(86399500))) + u")"_s;
    else if (Filtro.Data == dtNaoIniciados)
        condicoes << u"(O.Início IS NULL)"_s;
    else if (Filtro.Data == dtNaoConcluidos)
        condicoes << u"(O.Conclusão IS NULL)"_s;
    // Here and for the employee, 0 is the data of the "all" entry and adds no condition.
    if (Filtro.Tipo > 0) condicoes << u"(O.TipoDeOcorrência = "_s + QString::number(Filtro.Tipo) + u")"_s;
    if (Filtro.Funcionario > 0) condicoes << u"(O.Funcionário = "_s + QString::number(Filtro.Funcionario) + u")"_s;
    // Without conditions the WHERE has to be left out too, or the statement would end in an empty
    // clause.
    if (!condicoes.isEmpty()) sql << u"WHERE "_s + condicoes.join(u" AND "_s);
    return sql.join(u'\n');
}

// Saves the choices for the next time the form is shown, all but the type, and then runs the query
// with them. Unlike CarregaFiltros it does include the type in the filter.
void T_grOcorrencias::Buscar()
{
    WriteControlConfig(cbData, cbData->currentIndex(), false);
    WriteControlConfig(edDe, edDe->date().toString(Qt::ISODate));
    WriteControlConfig(edAte, edAte->date().toString(Qt::ISODate));
    WriteControlConfig(cbFuncionario, cbFuncionario->currentData().toInt(), true);
    TFiltro filtro;
    filtro.Data = cbData->currentIndex();
    filtro.De = edDe->date();
    filtro.Ate = edAte->date();
    filtro.Tipo = cbTipo->currentData().toInt();
    filtro.Funcionario = cbFuncionario->currentData().toInt();
    // The open result belongs to the old statement, so it is closed before the SQL is replaced and
    // opened again at the end.
    qeDados->Close();
    qeDados->SetSQL(SQLDasOcorrencias(filtro, MasterField()));
    Reopen();
}

// =============================================================================================
// The dialog

T_grOcorrencias_DL::T_grOcorrencias_DL(QWidget *parent) : T_dg(parent)
{
    setObjectName(u"grOcorrencias_DL"_s);
    setWindowTitle(u"Ocorrências"_s);
    qeDados = new TQuery(this);
    qeDados->setObjectName(u"qeOcorrencia"_s);
    qeDados->SetSQL(u"SELECT *\nFROM Ocorrências\nWHERE Código = :C"_s);
    // Code 0 until the code of a real occurrence is put in.
    qeDados->Parameters().Items(0).Value = 0;
    // Declares a field ahead of the query's opening, so that its label, its rules and its handlers
    // can be set here.
    const auto campo = [this](const char *nome, TFieldType tipo, const char *rotulo) {
        TField *f = qeDados->AddField(QString::fromUtf8(nome), tipo, fkData);
        f->DisplayLabel = QString::fromUtf8(rotulo);
        return f;
    };
    campo("TipoDeOcorrência", TFieldType::Integer, "Tipo de ocorrência")->Required = true;
    TField *cliente = campo("Cliente", TFieldType::Integer, "Cliente");
    // What is typed is searched for as a customer, and the first item of the answer is taken as
    // the code. An empty answer gives no code, and the field is then cleared instead of keeping
    // the former customer.
    cliente->OnSetText = [this](TField *f, const QString &t) {
        QVariant r;
        FuncoesBusca::ClienteSetText(edCliente, f, t, false, {}, {}, {}, {}, r);
        const QVariant codigo = r.toList().value(0);
        if (Funcoes::VarIsNullOrEmpty(codigo)) f->Clear();
        else f->SetValue(codigo);
    };
    TField *fornecedor = campo("Fornecedor", TFieldType::Integer, "Fornecedor");
    fornecedor->OnSetText = [this](TField *f, const QString &t) {
        QVariant r;
        FuncoesBusca::FornecedorSetText(edFornecedor, f, t, {}, r);
    };
    campo("Unidade", TFieldType::Integer, "Unidade")->Required = true;
    TField *funcionario = campo("Funcionário", TFieldType::Integer, "Funcionário/Usuário");
    // The search is limited to suppliers marked as employee or user, the same people the browser
    // offers in its filter.
    funcionario->OnSetText = [this](TField *f, const QString &t) {
        QVariant r;
        FuncoesBusca::FornecedorSetText(edFuncionario, f, t, u"((Funcionário = 1) OR (Usuário = 1))"_s, r);
    };
    for (const char *n : {"Requisição", "Início", "Conclusão"}) {
        TField *f = campo(n, TFieldType::DateTime, n);
        f->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
    }
    // Takes the place of the usual conversion of typed text for this field, so that a bare time
    // can be completed with the start's day.
    qeDados->FieldByName(u"Conclusão"_s)->OnSetText = [this](TField *f, const QString &t) { conclusaoSetText(f, t); };
    campo("Stress", TFieldType::Integer, "Stress")->Tag |= 1;
    campo("Status", TFieldType::Smallint, "Status")->Tag |= 1;
    dsDados->SetDataSet(qeDados);
    SetFormDataSet(qeDados);

    auto *f = new QFormLayout(pnCampos);
    const auto linha = [&](const char *nome, const char *c, const QString &rotulo) {
        TDBEdit *e = editO(pnCampos, nome, dsDados, QString::fromUtf8(c));
        auto *l = new QLabel(rotulo, pnCampos);
        l->setBuddy(e);
        f->addRow(l, e);
        return e;
    };
    edCodigo = linha("edCodigo", "Código", u"Código:"_s);
    edTipoDeOcorrencia = linha("edTipoDeOcorrencia", "TipoDeOcorrência", u"Tipo de ocorrência:"_s);
    edCliente = linha("edCliente", "Cliente", u"Cliente:"_s);
    edFornecedor = linha("edFornecedor", "Fornecedor", u"Fornecedor:"_s);
    edUnidade = linha("edUnidade", "Unidade", u"Unidade:"_s);
    edMemorando = linha("edMemorando", "Memorando", u"Memorando:"_s);
    edFuncionario = linha("edFuncionario", "Funcionário", u"Funcionário/Usuário:"_s);
    edRequisicao = linha("edRequisicao", "Requisição", u"Requisição:"_s);
    edInicio = linha("edInicio", "Início", u"Início:"_s);
    edConclusao = linha("edConclusao", "Conclusão", u"Conclusão:"_s);
    edStress = linha("edStress", "Stress", u"Nível de stress:"_s);
    // The code is the database's: shown, never typed.
    edCodigo->setEnabled(false);
    FuncoesForm::SetTag(edCodigo, -1);
    // The Tab key passes over the branch, which is filled in for a new record and again when the
    // customer or supplier changes. A click still reaches it.
    edUnidade->setFocusPolicy(Qt::ClickFocus);

    // These are starting values only and the operator can change the type and the branch. The type
    // is the one last saved, as noted at the end of depoisDeGravar.
    qeDados->OnNewRecord = [](TDataSet *d) {
        d->FieldByName(u"Status"_s)->SetAsInteger(0);
        const int sessao = Funcoes::InfoSessao().Sessao;
        // The browser joins the connection, and the user through it, so an occurrence without one
        // would not appear in its list.
        if (sessao > 0) d->FieldByName(u"Conexão"_s)->SetAsInteger(sessao);
        d->FieldByName(u"Unidade"_s)->SetAsInteger(Funcoes::UnidadeLocal());
        const int tipo = Funcoes::ReadLocalConfig(u"grOcorrencias_DL"_s, u"TipoDeOcorrência"_s, 0);
        if (tipo > 0) d->FieldByName(u"TipoDeOcorrência"_s)->SetAsInteger(tipo);
    };
    qeDados->BeforePost = [this](TDataSet *d) { antesDeGravar(d); };
    qeDados->AfterPost = [this](TDataSet *d) { depoisDeGravar(d); };
    // A failed save never reaches depoisDeGravar, where the commit is, so the transaction opened
    // in antesDeGravar is dropped here without one.
    qeDados->OnPostError = [this](TDataSet *, const Exception &, TDataAction &) { transacao_.reset(); };
    // A null field means that the record as a whole changed; aplicaRegras tells the two cases
    // apart.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) { aplicaRegras(f); });
}

void T_grOcorrencias_DL::FormShow()
{
    T_dg::FormShow();
    // The occurrence's appointment goes with it, whatever the database does with the key.
    if (!property("exclusaoEmbrulhada").toBool()) {
        setProperty("exclusaoEmbrulhada", true);
        // Taken after T_dg::FormShow, so a handler set up to that point is kept and still runs,
        // inside the transaction.
        auto anterior = qeDados->BeforeDelete;
        // In one transaction with the occurrence's own row: a refused deletion keeps both.
        qeDados->BeforeDelete = [this, anterior](TDataSet *d) {
            DataBase::AssertTransaction();
            transacao_ = std::make_unique<DataBase::TTransacao>();
            try {
                TConnection::Default()->Execute(u"DELETE FROM Agendas WHERE Ocorrência = :O"_s,
                                                {d->FieldByName(u"Código"_s)->AsInteger()});
                if (anterior) anterior(d);
            } catch (...) {
                // The transaction is a member and would outlive the exception, staying open with
                // the appointment already deleted. It is dropped before the error goes on to the
                // caller.
                transacao_.reset();
                throw;
            }
        };
        // The commit waits until the occurrence's own row is gone, so neither deletion is kept
        // without the other.
        qeDados->AfterDelete = [this](TDataSet *) {
            if (transacao_) {
                transacao_->Commit();
                transacao_.reset();
            }
        };
    }
}

T_grOcorrencias_DL::~T_grOcorrencias_DL()
{
    // An unfinished transaction is let go first, while the rest of the dialog still exists.
    transacao_.reset();
    // The query is a child object and is destroyed after this destructor and the dialog's members.
    // The handlers that use the dialog are emptied so that none can run on it by then.
    qeDados->OnNewRecord = {};
    qeDados->BeforePost = {};
    qeDados->AfterPost = {};
    qeDados->OnPostError = {};
    qeDados->BeforeDelete = {};
    qeDados->AfterDelete = {};
}

// Rounds to the nearest ten, halves up, within 0 to 100: 44 gives 40, 45 gives 50, 97 gives 100,
// and 130 is brought down to 100.
int T_grOcorrencias_DL::StressArredondado(int Stress) { return qBound(0, (Stress + 5) / 10 * 10, 100); }

// Runs for a whole record (null Field) and for each changed field, and keeps the edits in line
// with the type and the payee. It changes fields itself, so it can be entered again for those.
void T_grOcorrencias_DL::aplicaRegras(TField *Field)
{
    // A record that is only being looked at must not be changed, and the rules below do write to
    // fields.
    if (!qeDados->Active() || !qeDados->isEditing()) return;
    const QString nome = Field ? Field->FieldName() : QString();
    // True when the dialog was opened for a given customer or supplier: both edits are then
    // locked, so the occurrence stays with that payee.
    const bool fixo = DefaultFieldNames == u"Cliente" || DefaultFieldNames == u"Fornecedor";
    if (!Field) {
        edCliente->setEnabled(!fixo);
        edFornecedor->setEnabled(!fixo);
    }
    // Runs on loading too, so a record opened for editing loses the dates its type does not use.
    // The automatic start further down needs a change of the type field itself, and so does not
    // touch a record being loaded.
    if (!Field || nome == u"TipoDeOcorrência") {
        const int tipo = qeDados->FieldByName(u"TipoDeOcorrência"_s)->AsInteger();
        FuncoesInfo::TInfoTipoDeOcorrencia info;
        if (tipo > 0) FuncoesInfo::GetInfoTipoDeOcorrencia(qint16(tipo), info);
        // Each bit of the type's Status allows one date. A Status of 96 is 32 + 64: request and
        // start can be edited, while the conclusion is disabled and emptied.
        const std::pair<TDBEdit *, int> momentos[] = {{edRequisicao, 32}, {edInicio, 64}, {edConclusao, 128}};
        for (const auto &[edit, bit] : momentos) {
            const bool usa = (info.Status & bit) != 0;
            edit->setEnabled(usa);
            if (!usa && !edit->Field()->IsNull()) edit->Field()->Clear();
        }
        // A phone call starts when it is entered.
        if (Field && info.Tipo == kTelefonema && (info.Status & 64) && qeDados->FieldByName(u"Início"_s)->IsNull())
            qeDados->FieldByName(u"Início"_s)->SetAsDateTime(TDateTime::now());
    }
    // The branch follows the payee and overwrites one chosen earlier. A payee without a branch of
    // its own gives the local one.
    if (Field && (nome == u"Cliente" || nome == u"Fornecedor")) {
        FuncoesInfo::TInfoFavorecido info;
        if (!Field->IsNull()) {
            if (nome == u"Cliente") FuncoesInfo::GetInfoCliente(Field->AsString(), info);
            else FuncoesInfo::GetInfoFornecedor(Field->AsString(), info);
        }
        qeDados->FieldByName(u"Unidade"_s)->SetAsInteger(info.Unidade > 0 ? info.Unidade : Funcoes::UnidadeLocal());
    }
}

// Entering an empty edit proposes a value: the current time for the three dates, the logged-in
// user for the employee. Dates the type does not use are disabled and cannot be entered, so they
// stay empty.
void T_grOcorrencias_DL::ControlEnter(QWidget *Sender)
{
    T_dg::ControlEnter(Sender);
    if (!qeDados->isEditing()) return;
    auto *edit = qobject_cast<TDBEdit *>(Sender);
    if (!edit) return;
    if ((edit == edRequisicao || edit == edInicio || edit == edConclusao) && edit->Field()->IsNull()) {
        edit->Field()->SetAsDateTime(TDateTime::now());
        // With the proposal selected, the first key typed replaces it.
        edit->selectAll();
    } else if (edit == edFuncionario && edit->Field()->IsNull()) {
        const QString usuario = Funcoes::InfoSessao().CodigoDoUsuario;
        // The session keeps the user's code as text while the field takes a number. Without a user
        // the field stays empty.
        if (!usuario.isEmpty()) edit->Field()->SetValue(usuario.toInt());
        edit->selectAll();
    }
}

void T_grOcorrencias_DL::conclusaoSetText(TField *Sender, const QString &Text)
{
    // "hh:nn " typed alone: that time of the start's day.
    if (Text.indexOf(u' ') == 6 || (Text.size() == 5 && Text.at(2) == u':')) {
        // With a start on 10 March at 08:00, typing "14:30" gives 10 March at 14:30.
        const int hora = Text.left(2).toInt();
        const int minuto = Text.mid(3, 2).toInt();
        TField *inicio = Sender->DataSet()->FieldByName(u"Início"_s);
        // An hour such as 25, or a record without a start to take the day from, falls through to
        // the general conversion below.
        if (Text.at(2) == u':' && hora < 24 && minuto < 60 && !inicio->IsNull()) {
            const QDate dia = inicio->AsDateTime().date();
            Sender->SetAsDateTime(TDateTime::fromQDateTime(QDateTime(dia, QTime(hora, minuto))));
            return;
        }
    }
    if (Text.trimmed().isEmpty()) Sender->Clear();
    else Sender->SetValue(Sender->Convert(Text));
}

// Stamps the dates, rounds the stress and checks the payee, and only then opens the transaction
// that covers the row and its appointment.
void T_grOcorrencias_DL::antesDeGravar(TDataSet *d)
{
    DataBase::AssertDateTime();
    // Read once, so a new record gets exactly the same moment for inclusion and edition.
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    if (d->State() == dsInsert) d->FieldByName(u"DataDaInclusão"_s)->SetValue(agora);
    d->FieldByName(u"DataDeEdição"_s)->SetValue(agora);
    d->FieldByName(u"Stress"_s)->SetAsInteger(StressArredondado(d->FieldByName(u"Stress"_s)->AsInteger()));
    // The two tests are equal when both fields are empty and also when both are filled: an
    // occurrence has exactly one payee.
    if (d->FieldByName(u"Cliente"_s)->IsNull() == d->FieldByName(u"Fornecedor"_s)->IsNull()) {
        // The edit is disabled when the payee is fixed, and a disabled edit cannot take the focus.
        if (edCliente->isEnabled()) edCliente->setFocus();
        Funcoes::MyExcept_Please(u"preencha o campo \"Cliente\" ou o campo \"Fornecedor\"."_s);
    }
    DataBase::AssertTransaction();
    // Ends in depoisDeGravar with a commit, or in OnPostError without one.
    transacao_ = std::make_unique<DataBase::TTransacao>();
}

void T_grOcorrencias_DL::depoisDeGravar(TDataSet *d)
{
    // The occurrence's appointment on the agenda follows it: an employee and a start put it
    // there, their absence takes it off.
    const qint32 codigo = d->FieldByName(u"Código"_s)->AsInteger();
    TConnection *c = TConnection::Default();
    TField *funcionario = d->FieldByName(u"Funcionário"_s);
    TField *inicio = d->FieldByName(u"Início"_s);
    // The appointment is tied to the occurrence by this code, so without a valid one there is
    // nothing to write.
    if (codigo > 0) {
        if (funcionario->IsNull() || inicio->IsNull()) {
            c->Execute(u"DELETE FROM Agendas WHERE Ocorrência = :O"_s, {codigo});
        } else {
            const TDateTime comeco = inicio->AsDateTime();
            // An occurrence not yet concluded takes up one hour of the agenda: a start at 14:30
            // ends at 15:30.
            const QVariant fim = d->FieldByName(u"Conclusão"_s)->IsNull()
                                     ? QVariant::fromValue(TDateTime::fromQDateTime(comeco.toQDateTime().addSecs(3600)))
                                     : d->FieldByName(u"Conclusão"_s)->Value();
            // One list serves both statements below, so the order of their parameters must be the
            // same: start, end, description, employee, occurrence. The description is cut to 255
            // characters.
            const QVariantList valores{QVariant::fromValue(comeco), fim, d->FieldByName(u"Memorando"_s)->AsString().left(255),
                                       funcionario->Value(), codigo};
            // The update is tried first and its count of rows tells whether an appointment exists,
            // so saving again does not add a second one. An existing appointment keeps its Tipo
            // and Status.
            const int feitas = c->Execute(u"UPDATE Agendas SET DataDeEdição = "_s + DataBase::SrvNow()
                                              + u", Início = :I, Fim = :F, Descrição = :D, Funcionário = :Fn WHERE Ocorrência = :O"_s,
                                          valores);
            if (feitas == 0)
                c->Execute(u"INSERT INTO Agendas (DataDeEdição, Tipo, Status, Início, Fim, Descrição, Funcionário, Ocorrência) "
                           "VALUES ("_s + DataBase::SrvNow() + u", 0, 0, :I, :F, :D, :Fn, :O)"_s,
                           valores);
        }
    }
    // Comes after the agenda's statements: if one of them fails, the commit is not reached.
    if (transacao_) {
        transacao_->Commit();
        transacao_.reset();
    }
    // Remembered only after the save has been committed; OnNewRecord offers this type for the next
    // occurrence.
    Funcoes::WriteLocalConfig(u"grOcorrencias_DL"_s, u"TipoDeOcorrência"_s, d->FieldByName(u"TipoDeOcorrência"_s)->AsInteger());
}
