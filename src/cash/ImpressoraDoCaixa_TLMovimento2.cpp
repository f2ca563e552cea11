/*
 * Asks for the figures of a till opening (Modo 0) or closing (Modo 1): an account to move money
 * from or to, up to thirteen payment forms with amounts, and the print and restart choices.
 * MovimentaCaixa2 fills the inputs, runs the dialog and copies the results out after an accept.
 * The entries live in one in-memory row, tbParametros, whose changes drive aplicaRegras, which
 * opens or empties payment rows and refreshes the total. Posting checks the row, stores the
 * results and the defaults for next time, and then asks for confirmation. Modo and Sessao must be
 * set before exec, because FormShow reads them.
 */
#include "cash/ImpressoraDoCaixa_TLMovimento2.h"

#include "cash/ControlesDoCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <memory>

namespace {

// Rows count from 1 in field names, so row 3 gives "FormaDePagamento3". aplicaRegras reads the
// number back from that name, so the prefix here and the cut made there must change together.
QString nomeDaForma(int linha) { return QStringLiteral("FormaDePagamento") + QString::number(linha); }
QString nomeDoValor(int linha) { return QStringLiteral("Valor") + QString::number(linha); }
// Station message that asks another program holding the same session to end itself.
constexpr qint32 EncerrarSessao = 201;
// The rows from which a disabled payment form is also hidden.
constexpr int PrimeiraLinhaOculta = 6;
// Payment kind "A Definir", which row 13 always carries and which may be inactive.
constexpr quint8 EspecieADefinir = 9;

} // namespace

// Defines the row's fields, binds the controls to them, and wires the clock and the rules. The
// rules stay idle until preparaCampos has run, so the signals connected here have no effect on the
// row before the dialog is shown.
T_ImpressoraDoCaixa_TLMovimento2::T_ImpressoraDoCaixa_TLMovimento2(QWidget *parent) : T_dt(parent)
{
    setWindowTitle(QStringLiteral("Movimento do Caixa"));

    qeFormasDePagamento = new TQuery(this);
    qeFormasDePagamento->setObjectName(QStringLiteral("qeFormasDePagamento"));
    qeFormasDePagamento->SetSQL(u8("SELECT Código, Descrição, Ativo, Espécie FROM FormasDePagamento ORDER BY Código"));
    dsFormasDePagamento = new TDataSource(this);
    dsFormasDePagamento->SetDataSet(qeFormasDePagamento);
    qeContasCorrentes = new TQuery(this);
    qeContasCorrentes->setObjectName(QStringLiteral("qeContasCorrentes"));
    qeContasCorrentes->SetSQL(u8("SELECT Código, Descrição, Ativo FROM ContasCorrentes ORDER BY Código"));
    dsContasCorrentes = new TDataSource(this);
    dsContasCorrentes->SetDataSet(qeContasCorrentes);

    tbParametros->AddFieldDef(QStringLiteral("Computador"), TFieldType::Integer);
    tbParametros->AddFieldDef(QStringLiteral("ContaCorrente"), TFieldType::Smallint);
    tbParametros->AddFieldDef(QStringLiteral("Data"), TFieldType::DateTime);
    tbParametros->AddFieldDef(u8("Usuário"), TFieldType::String, 60);
    tbParametros->AddFieldDef(QStringLiteral("ContaCorrente_Movimento"), TFieldType::Smallint);
    // Form and amount fields are defined for all thirteen rows, though the last row gets no form
    // control: its form is set by code and the operator sees just its amount.
    for (int i = 1; i <= Linhas; ++i) tbParametros->AddFieldDef(nomeDaForma(i), TFieldType::Smallint);
    for (int i = 1; i <= Linhas; ++i) tbParametros->AddFieldDef(nomeDoValor(i), TFieldType::Currency);
    tbParametros->AddFieldDef(u8("EmitirRelatório"), TFieldType::Boolean);
    tbParametros->AddFieldDef(QStringLiteral("ReiniciarSistema"), TFieldType::Boolean);
    tbParametros->AddFieldDef(QStringLiteral("Total"), TFieldType::Currency);

    auto *grade = new QGridLayout;
    auto *topo = new QGridLayout;
    auto *lbComputador = new QLabel(QStringLiteral("Computador:"), pnCampos);
    auto *lcComputador = ControlesDoCaixa::NovoEdit(pnCampos, dsDados, QStringLiteral("lcComputador"), QStringLiteral("Computador"), true);
    // The computer number stays bound to the row but is not shown to the operator.
    lbComputador->hide();
    lcComputador->hide();
    topo->addWidget(new QLabel(QStringLiteral("Conta corrente:"), pnCampos), 0, 0);
    topo->addWidget(ControlesDoCaixa::NovoEdit(pnCampos, dsDados, QStringLiteral("lcContaCorrente"), QStringLiteral("ContaCorrente"), true), 0, 1);
    topo->addWidget(new QLabel(u8("Usuário:"), pnCampos), 1, 0);
    topo->addWidget(ControlesDoCaixa::NovoEdit(pnCampos, dsDados, QStringLiteral("edUsuario"), u8("Usuário"), false), 1, 1);
    topo->addWidget(new QLabel(QStringLiteral("Data/Hora:"), pnCampos), 2, 0);
    topo->addWidget(ControlesDoCaixa::NovoEdit(pnCampos, dsDados, QStringLiteral("edData"), QStringLiteral("Data"), false), 2, 1);
    lbContaCorrente_Movimento = new QLabel(QStringLiteral("Conta corrente:"), pnCampos);
    lcContaCorrente_Movimento = ControlesDoCaixa::NovaLista(pnCampos, dsDados, QStringLiteral("lcContaCorrente_Movimento"),
                                          QStringLiteral("ContaCorrente_Movimento"), dsContasCorrentes);
    topo->addWidget(lbContaCorrente_Movimento, 3, 0);
    topo->addWidget(lcContaCorrente_Movimento, 3, 1);

    auto *gbFormas = new QGroupBox(QStringLiteral("Formas de pagamentos / Valores"), pnCampos);
    auto *sbFormas = new QScrollArea(gbFormas);
    sbFormas->setObjectName(QStringLiteral("sbFormas"));
    sbFormas->setWidgetResizable(true);
    auto *linhas = new QWidget;
    auto *gradeLinhas = new QGridLayout(linhas);
    // Stops one short of Linhas, so rows 1 to 12 are built here. Rows count from 1 and the control
    // arrays from 0: row 6 uses index 5. The form arrays get nothing at the last index, so code
    // that loops over forms must also stop at row 12.
    for (int i = 1; i < Linhas; ++i) {
        const int k = i - 1;
        edFormaDePagamento[k] = ControlesDoCaixa::NovoEdit(linhas, dsDados, QStringLiteral("edFormaDePagamento") + QString::number(i),
                                         nomeDaForma(i), true);
        lcFormaDePagamento[k] = ControlesDoCaixa::NovaLista(linhas, dsDados, QStringLiteral("lcFormaDePagamento") + QString::number(i),
                                          nomeDaForma(i), dsFormasDePagamento);
        edValor[k] = ControlesDoCaixa::NovoEdit(linhas, dsDados, QStringLiteral("edValor") + QString::number(i), nomeDoValor(i), true);
        gradeLinhas->addWidget(edFormaDePagamento[k], k, 0);
        gradeLinhas->addWidget(lcFormaDePagamento[k], k, 1);
        gradeLinhas->addWidget(edValor[k], k, 2);
    }
    // The rows' widget was created without a parent; setWidget gives it to the scroll area, which
    // then deletes it.
    sbFormas->setWidget(linhas);
    auto *caixaFormas = new QVBoxLayout(gbFormas);
    caixaFormas->addWidget(sbFormas);
    // Row 13 sits outside the scroll area, with a label in place of the form controls.
    lbLinha[Linhas - 1] = new QLabel(QStringLiteral("Outros valores:"), pnCampos);
    edValor[Linhas - 1] = ControlesDoCaixa::NovoEdit(pnCampos, dsDados, QStringLiteral("edValor13"), nomeDoValor(Linhas), true);
    edTotal = ControlesDoCaixa::NovoEdit(pnCampos, dsDados, QStringLiteral("edTotal"), QStringLiteral("Total"), true);
    QFont negrito = edTotal->font();
    negrito.setBold(true);
    edTotal->setFont(negrito);
    chEmitirRelatorio = new TDBCheckBox(pnCampos);
    chEmitirRelatorio->setObjectName(QStringLiteral("chEmitirRelatorio"));
    chEmitirRelatorio->setText(u8("Imprimir relátorio"));
    chEmitirRelatorio->SetDataSource(dsDados);
    chEmitirRelatorio->SetDataField(u8("EmitirRelatório"));
    chReiniciarSistema = new TDBCheckBox(pnCampos);
    chReiniciarSistema->setObjectName(QStringLiteral("chReiniciarSistema"));
    chReiniciarSistema->setText(QStringLiteral("Reiniciar o sistema"));
    chReiniciarSistema->SetDataSource(dsDados);
    chReiniciarSistema->SetDataField(QStringLiteral("ReiniciarSistema"));

    grade->addLayout(topo, 0, 0, 1, 2);
    grade->addWidget(gbFormas, 1, 0, 1, 2);
    grade->addWidget(lbLinha[Linhas - 1], 2, 0);
    grade->addWidget(edValor[Linhas - 1], 2, 1);
    grade->addWidget(new QLabel(QStringLiteral("Total:"), pnCampos), 3, 0);
    grade->addWidget(edTotal, 3, 1);
    grade->addWidget(chEmitirRelatorio, 4, 0, 1, 2);
    grade->addWidget(chReiniciarSistema, 5, 0, 1, 2);
    // Qt refuses a second layout on a widget that already has one, so the inherited layout goes
    // first. Deleting a layout does not delete the widgets it arranged.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);

    // The timer is set up here but started by FormShow.
    tmData = new QTimer(this);
    tmData->setInterval(1000);
    // The clock shown: the field is the operator's to read, not to type, so it is unlocked for
    // the tick. Nothing of a tick may escape the timer (it would end the program).
    connect(tmData, &QTimer::timeout, this, [this] {
        try {
            // Outside an edit there is no row to write to, so the tick is skipped and the clock
            // carries on.
            if (!tbParametros->isEditing()) return;
            TField *data = tbParametros->FieldByName(QStringLiteral("Data"));
            // The earlier mark is put back rather than a fixed true, so the tick leaves the field
            // as it found it.
            const bool travado = data->ReadOnly;
            data->ReadOnly = false;
            data->SetAsDateTime(TDateTime::now());
            data->ReadOnly = travado;
        } catch (...) {
            // After one failure the clock stops, instead of failing again every second.
            tmData->stop();
        }
    });
    // the rules follow every change of the row, after the record dialog's own enabling
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) { aplicaRegras(f); });

    // payment form 1 (cash) must exist before the dialog can be shown
    DataBase::AbreDataSet(qeFormasDePagamento);
    // Set after the open succeeds, so the destructor closes the query just when it was really
    // opened.
    formasAbertas_ = true;
    if (!qeFormasDePagamento->Locate(u8("Código"), 1, 0))
        Funcoes::MyExcept_Sorry(u8("forma de pagamento dinheiro não cadastrada."));
}

T_ImpressoraDoCaixa_TLMovimento2::~T_ImpressoraDoCaixa_TLMovimento2()
{
    if (formasAbertas_) DataBase::FechaDataSet(qeFormasDePagamento);
}

// Suffix that keeps separate saved defaults for opening and closing: row 2's form is stored under
// "edFormaDePagamento2A" or "edFormaDePagamento2F". Any Modo other than 0 gives F.
QString T_ImpressoraDoCaixa_TLMovimento2::letra() const { return Modo == 0 ? QStringLiteral("A") : QStringLiteral("F"); }

// Only a closing has a session that another program may still hold open: at an opening the
// code is 0, which would reach every program that has no session yet.
void T_ImpressoraDoCaixa_TLMovimento2::enviaEncerramento()
{
    if (Modo != 1 || Sessao <= 0) return;
    Funcoes::SendBroadcastMessage(this, EncerrarSessao, Sessao, {}, 0, Funcoes::InfoSessao().CaminhoDoBanco);
}

// Prepares the fields once, however often the dialog is shown. It sets camposProntos_, without
// which aplicaRegras does nothing, so FormShow calls it before applying the rules.
void T_ImpressoraDoCaixa_TLMovimento2::preparaCampos()
{
    if (camposProntos_) return;
    camposProntos_ = true;
    if (!tbParametros->Active()) tbParametros->Open();
    TMemTable *t = tbParametros;
    for (int i = 0; i < t->FieldCount(); ++i) {
        TField *f = t->Fields()[i];
        f->OnSetText = dm::flSetText;
        f->OnChange = dm::flChange;
    }
    t->FieldByName(QStringLiteral("Data"))->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    t->FieldByName(QStringLiteral("ContaCorrente"))->DisplayLabel = u8("Conta Corrente de Depósito");
    t->FieldByName(u8("EmitirRelatório"))->DisplayLabel = u8("Emitir Relatório");
    t->FieldByName(QStringLiteral("ReiniciarSistema"))->DisplayLabel = QStringLiteral("Reiniciar o sistema");
    for (int i = 1; i <= Linhas; ++i) {
        TField *forma = t->FieldByName(nomeDaForma(i));
        // A form code is padded when displayed and plain while edited: 7 reads 007, then 7.
        forma->DisplayFormat = QStringLiteral("000");
        forma->EditFormat = QStringLiteral("#0");
        TField *valor = t->FieldByName(nomeDoValor(i));
        valor->Tag |= 1;   // keeps a zero
        valor->DisplayFormat = QStringLiteral(",0.00");
    }
    // Row 1 is cash and needs an amount. For rows 2 to 12 regraDaLinha decides whether the amount
    // is required; row 13's is left optional.
    t->FieldByName(nomeDoValor(1))->Required = true;
    TField *total = t->FieldByName(QStringLiteral("Total"));
    total->Tag |= 1;
    total->DisplayFormat = QStringLiteral(",0.00");
    // These marks stop typing, not the program: the new record, the clock and somaTotal each lift
    // the mark before they write, and new code that writes these fields must do the same.
    for (const char *nome : {"Computador", "ContaCorrente", "Data", "Usuário", "FormaDePagamento1", "Total"})
        t->FieldByName(u8(nome))->ReadOnly = true;
    t->FieldByName(nomeDaForma(Linhas))->ReadOnly = true;
}

void T_ImpressoraDoCaixa_TLMovimento2::FormShow()
{
    // Sent on showing and again on OK, so a program that took up the session while the dialog
    // stood open is reached too.
    enviaEncerramento();
    if (Modo == 0) {
        setWindowTitle(QStringLiteral("Abertura do Caixa"));
        lbContaCorrente_Movimento->setText(QStringLiteral("C/C origem:"));
        chReiniciarSistema->hide();
    } else if (Modo == 1) {
        lbContaCorrente_Movimento->setText(QStringLiteral("C/C destino:"));
        setWindowTitle(u8("Fechamento do Caixa, Sessão: ") + FuncoesGerais::MultID(Sessao));
    } else {
        // Modo has two valid values, 0 and 1; anything else ends up here.
        Funcoes::Nunca(u8("Condição inválida."));
    }
    DataBase::AbreDataSet(qeContasCorrentes);
    preparaCampos();
    T_dt::FormShow();
    // A full pass is needed here, because changes made while a new row was being filled were
    // ignored by aplicaRegras.
    aplicaRegras(nullptr);
    tmData->start();
}

// Fills the starting row from the caller's values, the session and the choices saved at the last
// posting of the same kind. The saved keys must match those written in tbParametrosBeforePost.
void T_ImpressoraDoCaixa_TLMovimento2::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    // the defaults are assigned past the read-only marks of the row
    QList<TField *> travados;
    // Remembers just the fields that were locked, so the ones open to the operator are not locked
    // by the restore.
    for (int i = 0; i < d->FieldCount(); ++i)
        if (d->Fields()[i]->ReadOnly) {
            travados << d->Fields()[i];
            d->Fields()[i]->ReadOnly = false;
        }
    // the rules run once the whole row is there
    struct Destrava {
        QList<TField *> &campos;
        bool &novaLinha;
        // Runs on every way out, exceptions included, so a failed default leaves neither unlocked
        // fields nor rules switched off.
        ~Destrava()
        {
            for (TField *f : campos) f->ReadOnly = true;
            novaLinha = false;
        }
    } destrava{travados, novaLinha_};
    // While this is true aplicaRegras returns at once.
    novaLinha_ = true;

    // A computer or account of zero or less counts as not given, and its field is left unset.
    if (Computador > 0) d->FieldByName(QStringLiteral("Computador"))->SetAsInteger(Computador);
    if (ContaCorrente > 0) d->FieldByName(QStringLiteral("ContaCorrente"))->SetAsInteger(ContaCorrente);
    d->FieldByName(u8("Usuário"))->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
    d->FieldByName(QStringLiteral("Data"))->SetAsDateTime(TDateTime::now());
    d->FieldByName(QStringLiteral("ContaCorrente_Movimento"))
        ->SetAsInteger(ReadFormConfig(QStringLiteral("lcContaCorrente_Movimento") + letra(), 0));
    d->FieldByName(nomeDaForma(1))->SetAsInteger(1);
    // Covers rows 2 to 12; row 1 is fixed to cash and row 13 is looked up below. With nothing
    // saved the default is 0, which the posting skips as no form.
    for (int i = 2; i < Linhas; ++i)
        d->FieldByName(nomeDaForma(i))
            ->SetAsInteger(ReadFormConfig(QStringLiteral("edFormaDePagamento") + QString::number(i) + letra(), 0));
    // The last row's form is found by its payment kind, not by a fixed code.
    d->FieldByName(nomeDaForma(Linhas))->SetAsInteger(FuncoesGerais::EspecieToFormaDePagamento(EspecieADefinir, true));
    // A restart can be proposed at a closing alone, where it defaults to true; at an opening the
    // value is false whatever was saved.
    d->FieldByName(QStringLiteral("ReiniciarSistema"))
        ->SetAsBoolean(Modo == 1 && ReadFormConfig(QStringLiteral("chReiniciarSistemaF"), true));
    d->FieldByName(u8("EmitirRelatório"))->SetAsBoolean(ReadFormConfig(QStringLiteral("chEmitirRelatorio") + letra(), true));
    d->FieldByName(QStringLiteral("Total"))->SetAsCurrency(Currency());
}

// With no field given it sets the whole dialog; with a field it does just the work that this
// change calls for. The null case is also what the data source passes on when it names no field.
void T_ImpressoraDoCaixa_TLMovimento2::aplicaRegras(TField *Field)
{
    if (!camposProntos_ || novaLinha_ || !tbParametros->Active()) return;
    if (!Field) {
        chReiniciarSistema->setEnabled(Modo == 1);
        tbParametros->FieldByName(QStringLiteral("ReiniciarSistema"))->Required = Modo == 1;
        // The last three controls were not kept as members, so they are found by object name, and
        // the null test covers a name that is not found.
        for (QWidget *w : std::initializer_list<QWidget *>{edFormaDePagamento[0], lcFormaDePagamento[0], edTotal,
                                                           findChild<QWidget *>(QStringLiteral("lcContaCorrente")),
                                                           findChild<QWidget *>(QStringLiteral("edUsuario")),
                                                           findChild<QWidget *>(QStringLiteral("edData"))})
            if (w) w->setEnabled(false);
        edValor[0]->setEnabled(true);
        edValor[Linhas - 1]->setEnabled(true);
        // Goes from top to bottom, since each row depends on the form of the row above, which must
        // already be settled.
        for (int i = 2; i < Linhas; ++i) regraDaLinha(i);
        somaTotal();
        return;
    }
    const QString nome = Field->FieldName();
    if (nome.startsWith(QStringLiteral("FormaDePagamento"))) {
        // Skips the 16 letters of "FormaDePagamento": field "FormaDePagamento4" gives 4, and rows
        // 5 and 4 are checked. Row 1 affects row 2 alone, row 12 itself alone, and row 13 nothing.
        const int i = nome.mid(16).toInt();
        if (i >= 1 && i < Linhas - 1) regraDaLinha(i + 1);
        if (i >= 2 && i < Linhas) regraDaLinha(i);
    } else if (nome.startsWith(QStringLiteral("Valor"))) {
        somaTotal();
    }
}

// Row i's payment form is open while row i-1 has one; row i's amount while row i has one.
void T_ImpressoraDoCaixa_TLMovimento2::regraDaLinha(int i)
{
    // Valid for rows 2 to 12: it reads the row above and uses form controls that row 13 lacks. If
    // form 3 is cleared while form 4 is set, row 4 is closed and its form cleared; that change
    // comes back through aplicaRegras and closes row 5, and so on downwards.
    const int k = i - 1;
    TField *anterior = tbParametros->FieldByName(nomeDaForma(i - 1));
    TField *forma = tbParametros->FieldByName(nomeDaForma(i));
    TField *valor = tbParametros->FieldByName(nomeDoValor(i));
    const bool formaAberta = !anterior->IsNull();
    const bool editando = tbParametros->isEditing();
    // a closed row is emptied first: the emptying runs the rule of the row below
    if (!formaAberta && !forma->IsNull() && editando) {
        // The mark is lifted so that Clear can work; it gets its final value just after this
        // block.
        forma->ReadOnly = false;
        forma->Clear();
    }
    forma->ReadOnly = !formaAberta;
    // Read after the possible clearing above, so a row that has just lost its form closes its
    // amount in the same pass.
    const bool valorAberto = !forma->IsNull();
    if (!valorAberto && !valor->IsNull() && editando) {
        valor->ReadOnly = false;
        // Clearing an amount is a change too, so it leads to somaTotal and the total drops the
        // closed row.
        valor->Clear();
    }
    valor->ReadOnly = !valorAberto;
    valor->Required = valorAberto;
    // the edits take their read-only look from the fields' marks just changed
    for (TDBEdit *ed : {edFormaDePagamento[k], edValor[k]})
        if (ed->DataLink()->OnStateChange) ed->DataLink()->OnStateChange();
    // Rows 2 to 5 stay visible but greyed when closed; rows 6 to 12 disappear until the row above
    // has a form.
    const bool oculta = i >= PrimeiraLinhaOculta;
    edFormaDePagamento[k]->setEnabled(formaAberta);
    lcFormaDePagamento[k]->setEnabled(formaAberta);
    edValor[k]->setEnabled(valorAberto);
    if (oculta) {
        edFormaDePagamento[k]->setVisible(formaAberta);
        lcFormaDePagamento[k]->setVisible(formaAberta);
        edValor[k]->setVisible(valorAberto);
    }
}

// Adds the amounts of all thirteen rows: 100.00 in row 1, 50.00 in row 2 and 20.00 in row 13 give
// 170.00. Writing Total does not start another sum, because its name matches neither prefix in
// aplicaRegras.
void T_ImpressoraDoCaixa_TLMovimento2::somaTotal()
{
    if (!tbParametros->isEditing()) return;
    Currency soma;
    for (int i = 1; i <= Linhas; ++i) soma = soma + tbParametros->FieldByName(nomeDoValor(i))->AsCurrency();
    TField *total = tbParametros->FieldByName(QStringLiteral("Total"));
    // An unchanged total is not written again. A null total is still written, even when the sum is
    // zero.
    if (!total->IsNull() && total->AsCurrency() == soma) return;
    total->ReadOnly = false;
    total->SetAsCurrency(soma);
    total->ReadOnly = true;
}

void T_ImpressoraDoCaixa_TLMovimento2::buOKClick()
{
    enviaEncerramento();
    T_dt::buOKClick();
}

// Runs the inherited checks, then its own, and builds the results the caller will read. The
// confirmation comes last, so the operator is not asked about a row that fails a check.
void T_ImpressoraDoCaixa_TLMovimento2::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    TField *conta = d->FieldByName(QStringLiteral("ContaCorrente"));
    TField *movimento = d->FieldByName(QStringLiteral("ContaCorrente_Movimento"));
    if (conta->AsInteger() == movimento->AsInteger()) {
        // The focus moves first, because the next call ends the posting with the message.
        FuncoesForm::MyFocusControl(lcContaCorrente_Movimento);
        Funcoes::MyExcept_Sorry(u8("as Contas Correntes de origem e destino devem ser diferentes."));
    }

    TAImpPagamento pagamentos;
    for (int i = 1; i <= Linhas; ++i) {
        TField *forma = d->FieldByName(nomeDaForma(i));
        const int codigo = forma->AsInteger();
        // A row without a form is left out together with its amount, so the list can hold fewer
        // than thirteen entries.
        if (codigo <= 0) continue;
        FuncoesInfo::TInfoFormaDePagamento info;
        FuncoesInfo::GetInfoFormaDePagamento(qint16(codigo), info);
        if (!info.Ativo && info.Especie != EspecieADefinir)
            FuncoesForm::FieldValidateError(forma, u8("Por favor, informe uma forma de pagamento ativa."));
        // Compares with the rows already taken: code 3 in rows 2 and 5 is reported on row 5. Code
        // 1 in any later row is refused as well, as row 1 holds it.
        for (const TImpPagamento &p : pagamentos)
            if (p.FormaDePagamento == codigo)
                FuncoesForm::FieldValidateError(forma, u8("Perdão, você já informou esta forma de pagamento."));
        TImpPagamento linha;
        linha.FormaDePagamento = qint16(codigo);
        linha.Valor = d->FieldByName(nomeDoValor(i))->AsCurrency();
        pagamentos << linha;
    }
    // Stored before the confirmation, but MovimentaCaixa2 reads the results only after an accept,
    // so a refusal does not pass them on.
    ResultadoPagamentos = pagamentos;

    const QString l = letra();
    // The defaults are written before the question is asked, so they are kept even if the operator
    // answers no.
    WriteFormConfig(QStringLiteral("lcContaCorrente_Movimento") + l, movimento->AsInteger(), true);
    // Rows 1 and 13 are not saved, since tbParametrosNewRecord sets their forms itself.
    for (int i = 2; i < Linhas; ++i)
        WriteFormConfig(QStringLiteral("edFormaDePagamento") + QString::number(i) + l,
                        d->FieldByName(nomeDaForma(i))->AsInteger(), true);
    WriteFormConfig(QStringLiteral("chEmitirRelatorio") + l, d->FieldByName(u8("EmitirRelatório"))->AsBoolean());
    if (Modo == 1)
        WriteFormConfig(QStringLiteral("chReiniciarSistemaF"), d->FieldByName(QStringLiteral("ReiniciarSistema"))->AsBoolean());

    ResultadoConta = movimento->AsInteger();
    ResultadoEmitirRelatorio = d->FieldByName(u8("EmitirRelatório"))->AsBoolean();
    if (Modo == 1) {
        if (!Funcoes::Confirma(u8("Você realmente quer encerrar o caixa com as informações dadas?"), false))
            throw EAbort();
        ResultadoReiniciarSistema = d->FieldByName(QStringLiteral("ReiniciarSistema"))->AsBoolean();
    } else {
        if (!Funcoes::Confirma(u8("Você realmente quer iniciar o caixa com as informações dadas?"), true))
            throw EAbort();
    }
}

namespace ImpressoraDoCaixa_TLMovimento2 {

// Returns true when the operator accepted. The outputs are cleared first, so after a cancel the
// caller gets account 0, no payments and both flags false, not its own earlier values.
bool MovimentaCaixa2(quint8 Modo, qint32 Sessao, qint32 Computador, qint32 ContaCorrente,
                     qint32 &ContaCorrente_Movimento, TAImpPagamento &Pagamentos, bool &EmitirRelatorio,
                     bool &ReiniciarSistema)
{
    ContaCorrente_Movimento = 0;
    Pagamentos.clear();
    EmitirRelatorio = false;
    ReiniciarSistema = false;
    // The owner pointer releases the dialog on a cancel and on an exception as well.
    auto dialogo = std::make_unique<T_ImpressoraDoCaixa_TLMovimento2>();
    dialogo->Modo = Modo;
    dialogo->Sessao = Sessao;
    dialogo->Computador = Computador;
    dialogo->ContaCorrente = ContaCorrente;
    if (dialogo->exec() != QDialog::Accepted) return false;
    ContaCorrente_Movimento = dialogo->ResultadoConta;
    Pagamentos = dialogo->ResultadoPagamentos;
    EmitirRelatorio = dialogo->ResultadoEmitirRelatorio;
    // ResultadoReiniciarSistema is assigned during a closing alone, so Modo is tested first and an
    // opening reports false.
    ReiniciarSistema = dialogo->Modo == 1 && dialogo->ResultadoReiniciarSistema;
    return true;
}

} // namespace ImpressoraDoCaixa_TLMovimento2
