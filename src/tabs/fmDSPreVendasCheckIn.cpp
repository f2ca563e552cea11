/*
 * Runs the door check-in as one memory row that is edited, checked, stored and emptied for the
 * next customer. Field events fill the row: the card number is validated, the chosen type copies
 * its ticket, prices and default sex in, and the customer text becomes a stored customer or a new
 * one. Posting the row runs the checks and then grava, which writes customer, tab and ticket in a
 * single transaction. The handlers share tipo_, the chosen type's record, and mudando_, which
 * keeps dadosChange quiet while code rather than the operator writes fields.
 */
#include "tabs/fmDSPreVendasCheckIn.h"
#include "tabs/fmDSPreVendasProdutos_TL.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/FuncoesCaixa.h"
#include "cash/TEFOperacoes.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using FuncoesGrava::TInfoLancamento;

namespace {

// The parameter row's fields.
const QString ciAtendimento = u"Atendimento"_s;
const QString ciCheckIn = u"CheckIn"_s;
const QString ciIngresso = u"Ingresso"_s;
const QString ciIngressoDescricao = u"Ingresso_Descrição"_s;
const QString ciIngressoPreco = u"Ingresso_Preço"_s;
const QString ciConsumacao = u"Consumação"_s;
const QString ciCredito = u"Crédito"_s;
const QString ciSexo2 = u"Sexo2"_s;
const QString ciCodigo = u"Código"_s;
const QString ciNome = u"Nome"_s;
const QString ciAtivo = u"Ativo"_s;
const QString ciTelefones = u"Telefones"_s;
const QString ciSexo = u"Sexo"_s;
const QString ciUsuario = u"Usuário"_s;
const QString ciSenha = u"Senha"_s;
const QString ciMotivo = u"Motivo"_s;

// The customer's columns the dialog reads and writes, in this order.
const QStringList &ciColunasDoCliente()
{
    // The position and spelling both matter. clienteSetText takes element 0 as the customer's code
    // and uses the other names to find the row's fields, so a column added here needs a field of
    // the same name in tbParametros.
    static const QStringList colunas{u"Código"_s, u"Nome"_s, u"Ativo"_s, u"Telefones"_s, u"Sexo"_s};
    return colunas;
}

// Bit 1 of a card's service number: the number is blocked.
constexpr int ciAtendimentoInativo = 1;
// Status of a line whose product pays the seller's commission.
constexpr quint8 ciComissionado = 0x40;
// Also the index into ATD_TIPOS and ATD_DESCRICOES that atendimentoValidate uses, to compare a
// number's kind and to name the expected kind in the message.
constexpr int ciCartao = 4;   // the service kind of consumption cards


// The card's tab inserted alone on its number: the unique index of the open tabs refuses a
// second one (or, the other door not committed yet where the engine does not wait for it, the
// count that follows finds two), and the other door's check-in is the one that stays.
void ciAbreComanda(TInfoLancamento &Comanda)
{
    // The guard lives inside the try block, so it covers the insert and is gone before the handler
    // or the count below runs.
    try {
        // Losing to another door is a conflict told in words, no fault to show.
        DataBase::TFalhaEsperada esperada;
        FuncoesGrava::SetLancamento(1, Comanda, false);
    } catch (const EDatabaseError &e) {
        // Other database errors go on unchanged; a duplicate alone is turned into the message
        // about another connection.
        if (e.kind() != EDatabaseError::UniqueViolation) throw;
        DataBase::ImpossivelGravar2(u"Lançamento modificado por outra conexão"_s);
    }
    // Runs after the insert and on the same unit and card, so the tab just stored is counted too:
    // 1 means it stands alone, 2 means another open tab exists.
    const int abertas = Funcoes::VarAsInteger(DataBase::ResultQuery(
        u"SELECT COUNT(*) FROM Lançamentos WHERE (DataDeEmissão IS NULL) AND (Unidade = :U) AND (Atendimento = :A)"_s,
        QVariantList{Comanda.Unidade, Comanda.Atendimento}));
    if (abertas != 1) DataBase::ImpossivelGravar2(u"Lançamento modificado por outra conexão"_s);
}

// Pads the card number with zeros to three digits for messages: 7 gives "007", 45 gives "045", and
// 1234 stays "1234".
QString ciNumero(qint32 numero) { return QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0')); }

// A customer code as the column takes it: a number where the code is one.
QVariant ciCodigoDoCliente(const QString &codigo)
{
    // "42" is bound as the number 42, while "A42" fails the conversion and is bound as text.
    bool numero = false;
    const qint64 n = codigo.toLongLong(&numero);
    return numero ? QVariant(n) : QVariant(codigo);
}

} // namespace

namespace fmDSPreVendasCheckIn {

// The dialog stays open over several check-ins, so the result is read once it closes. On false the
// caller's Lancamento is left as it was.
bool CheckIn(qint32 &Lancamento)
{
    T_fmDSPreVendasCheckIn dialogo(nullptr);
    dialogo.exec();
    // Both tests are needed for a true result: a confirmation, and a tab number that grava sets
    // after its commit.
    if (!dialogo.Confirmed || dialogo.Lancamento <= 0) return false;
    Lancamento = dialogo.Lancamento;
    return true;
}

void SubVerificaTelefone(QString &Texto)
{
    // The length is measured on the text as typed, blanks and hyphens included, before the steps
    // below change it. The lower bound of 7 also leaves characters in front of the hyphen that
    // goes before the last four.
    if (Texto.size() < 7 || Texto.size() > 12)
        Funcoes::MyExcept(u"Perdão, '"_s + Texto + u"' não é um número de telefone válido."_s);
    Texto.replace(u' ', u'-');
    // The short numbers the till's own rule writes; a longer one gets its hyphen the same way.
    FuncoesCaixa::VerificaTelefone(Texto);
    // Reached with no hyphen when neither a typed blank nor the till's rule supplied one:
    // "1133334444" would become "113333-4444".
    if (!Texto.contains(u'-')) Texto.insert(Texto.size() - 4, u'-');
}

} // namespace fmDSPreVendasCheckIn

// =============================================================================================

quint32 T_fmDSPreVendasCheckIn::GruposDoUsuario(const QString &Codigo)
{
    // Starts with no group, so a user without rows here gets 0 and matches no type.
    quint32 grupos = 0;
    const TSqlRows regras = TConnection::Default()->Select(
        u"SELECT Regra FROM Usuários_Regras WHERE (Usuário = :U) AND (Regra <= 30)"_s,
        QVariantList{FuncoesSeguranca::UserIDParam(Codigo)});
    for (const QVariantList &r : regras.rows) {
        const int regra = r.value(0).toInt();
        // The query bounds the group from above alone; a negative shift would be undefined, so the
        // lower bound is tested here. Groups 1 and 3 give 2 + 8 = 10.
        if (regra >= 0 && regra <= 30) grupos |= quint32(1) << regra;
    }
    return grupos;
}

// Builds the row's fields first, then their events, then the controls bound to them, and connects
// dataChanged last, so dadosChange does not run through that connection while the controls are
// still being created.
T_fmDSPreVendasCheckIn::T_fmDSPreVendasCheckIn(QWidget *parent)
    : T_fmDT(parent), atendimento_(std::make_unique<FuncoesInfo::TInfoAtendimento>()),
      tipo_(std::make_unique<FuncoesInfo::TInfoCheckIn>())
{
    setObjectName(u"fmDSPreVendasCheckIn"_s);
    setWindowTitle(u"Check In"_s);
    // The dialog receives one customer after the other until the operator closes it.
    CloseAfterOK = false;
    // Types saved at another workstation since this one last read them are offered as they are now.
    FuncoesInfo::TInfoCheckIn vazio;
    FuncoesInfo::GetInfoCheckIn(-1, vazio);

    qeCheckIns = new TQuery(this);
    qeCheckIns->setObjectName(u"qeCheckIns"_s);
    qeCheckIns->LockType = ltReadOnly;
    // The list offers active types, ordered by code. The query is just prepared here; FormShow
    // opens it.
    qeCheckIns->SetSQL(u"SELECT Código, Descrição, Regras, Ingresso_Preço\nFROM CheckIns\nWHERE (Ativo = "_s
                       + DataBase::SrvBool(true) + u")\nORDER BY Código"_s);
    auto *dsCheckIns = new TDataSource(this);
    dsCheckIns->SetDataSet(qeCheckIns);

    TMemTable *t = tbParametros;
    // Declares a column in the memory table and creates its field in one step. The size matters
    // for the text columns and stays 0 for the others.
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho = 0) {
        t->AddFieldDef(nome, tipo, tamanho);
        return t->AddField(nome, tipo, fkData, tamanho);
    };
    const auto dinheiro = [](TField *f, const QString &rotulo) {
        f->DisplayLabel = rotulo;
        f->DisplayFormat = u",0.00"_s;
        f->EditFormat = u"0.00"_s;
    };
    TField *atendimento = campo(ciAtendimento, TFieldType::Integer);
    atendimento->Required = true;
    atendimento->DisplayLabel = u"Atendimento"_s;
    atendimento->DisplayFormat = u"#000"_s;
    atendimento->EditFormat = u"#0"_s;
    TField *checkIn = campo(ciCheckIn, TFieldType::Smallint);
    checkIn->Required = true;
    checkIn->DisplayLabel = u"Check in"_s;
    checkIn->DisplayFormat = u"000"_s;
    checkIn->EditFormat = u"#0"_s;
    TField *ingresso = campo(ciIngresso, TFieldType::Integer);
    ingresso->DisplayLabel = u"Ingresso"_s;
    ingresso->DisplayFormat = Constantes::FormatoDoProduto;
    campo(ciIngressoDescricao, TFieldType::String, 60)->DisplayLabel = u"Descrição do ingresso"_s;
    dinheiro(campo(ciIngressoPreco, TFieldType::Currency), u"Preço do ingresso"_s);
    dinheiro(campo(ciConsumacao, TFieldType::Currency), u"Consumação"_s);
    dinheiro(campo(ciCredito, TFieldType::Currency), u"Crédito"_s);
    // Hidden copy of the type's default sex. Finding a customer overwrites Sexo, so clienteSetText
    // needs this second field to get the default back.
    campo(ciSexo2, TFieldType::Word)->Visible = false;
    // An empty code is a meaningful state: it marks a new customer, which grava inserts instead of
    // updating.
    TField *codigo = campo(ciCodigo, TFieldType::String, 20);
    codigo->DisplayLabel = u"Cliente"_s;
    codigo->Alignment = Qt::AlignRight;
    TField *nome = campo(ciNome, TFieldType::String, 60);
    nome->Required = true;
    nome->DisplayLabel = u"Nome"_s;
    campo(ciAtivo, TFieldType::Boolean)->DisplayLabel = u"Ativo"_s;
    TField *telefones = campo(ciTelefones, TFieldType::String, 25);
    telefones->Required = true;
    telefones->DisplayLabel = u"Telefones"_s;
    TField *sexo = campo(ciSexo, TFieldType::Word);
    sexo->Required = true;
    sexo->DisplayLabel = u"Sexo"_s;
    // These three are not marked required here, because they matter just for a type that needs
    // authorisation; dadosChange turns the requirement on and off.
    campo(ciUsuario, TFieldType::String, 60)->DisplayLabel = u"Usuário"_s;
    campo(ciSenha, TFieldType::String, 16)->DisplayLabel = u"Senha"_s;
    campo(ciMotivo, TFieldType::String, 120)->DisplayLabel = u"Motivo"_s;

    atendimento->OnValidate = [this](TField *f) { atendimentoValidate(f); };
    // The handler calls flChange itself and does so first, so checkInChange reads the field as
    // flChange leaves it.
    checkIn->OnChange = [this](TField *f) {
        dm::flChange(f);
        checkInChange(f);
    };
    codigo->OnSetText = [this](TField *f, const QString &texto) { clienteSetText(f, texto); };
    codigo->OnGetText = [](TField *f, QString &texto, bool exibicao) {
        // The display text and the edit text differ: an empty code shows "(Novo Cliente)" but
        // opens for editing as an empty text, so the caption is not taken for typed input.
        const QString valor = f->IsNull() ? QString() : f->AsString();
        if (valor.isEmpty()) texto = exibicao ? u"(Novo Cliente)"_s : QString();
        else texto = exibicao ? FuncoesGerais::MultID(valor.toDouble()) : valor;
    };
    // the row's own zero rule: a numeric field taking 0 is emptied
    dm::PrepareFields(t);

    // ---- controls
    QWidget *p = pnCampos;
    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    using ControlesDoCaixa::NovoEdit;
    edAtendimento = NovoEdit(p, dsDados, u"edAtendimento"_s, ciAtendimento, true);
    edCheckIn = NovoEdit(p, dsDados, u"edCheckIn"_s, ciCheckIn, true);
    lcCheckIn = ControlesDoCaixa::NovaLista(p, dsDados, u"lcCheckIn"_s, ciCheckIn, dsCheckIns);
    lcCheckIn->setToolTip(u"Selecione o check in."_s);
    edIngresso = NovoEdit(p, dsDados, u"edIngresso"_s, ciIngresso, true);
    edIngresso_Descricao = NovoEdit(p, dsDados, u"edIngresso_Descricao"_s, ciIngressoDescricao, false);
    edIngresso_Preco = NovoEdit(p, dsDados, u"edIngresso_Preco"_s, ciIngressoPreco, true);
    edConsumacao = NovoEdit(p, dsDados, u"edConsumacao"_s, ciConsumacao, true);
    edCredito = NovoEdit(p, dsDados, u"edCredito"_s, ciCredito, true);
    edCodigo = NovoEdit(p, dsDados, u"edCodigo"_s, ciCodigo, false);
    edNome = NovoEdit(p, dsDados, u"edNome"_s, ciNome, false);
    ckAtivo = new TDBCheckBox(p);
    ckAtivo->setObjectName(u"ckAtivo"_s);
    ckAtivo->setText(u"At&ivo"_s);
    ckAtivo->SetDataSource(dsDados);
    ckAtivo->SetDataField(ciAtivo);
    edTelefones = NovoEdit(p, dsDados, u"edTelefones"_s, ciTelefones, false);
    lcSexo = new TDBLookupComboBox(p);
    lcSexo->setObjectName(u"lcSexo"_s);
    // The list's keys are declared as Word, the same type as the Sexo field they are stored in.
    fmDBSimples::LigaLista(lcSexo, dsDados, ciSexo,
                           fmDBSimples::ListaFixa(this, {{1, u"Masculino"_s}, {2, u"Feminino"_s}}, TFieldType::Word));
    edUsuario = NovoEdit(p, dsDados, u"edUsuario"_s, ciUsuario, false);
    edSenha = NovoEdit(p, dsDados, u"edSenha"_s, ciSenha, false);
    edSenha->setEchoMode(QLineEdit::Password);
    edMotivo = NovoEdit(p, dsDados, u"edMotivo"_s, ciMotivo, false);
    // These five show what the chosen type dictates, so they refuse typing and keyboard focus;
    // checkInChange fills them through the row.
    for (TDBEdit *detalhe : {edIngresso, edIngresso_Descricao, edIngresso_Preco, edConsumacao, edCredito}) {
        detalhe->SetReadOnly(true);
        detalhe->setFocusPolicy(Qt::NoFocus);
        FuncoesForm::SetTag(detalhe, -1);
    }
    lbDetalhamento = rotulo(u"Detalhamento"_s, nullptr);
    lbDetalhamento->setObjectName(u"lbDetalhamento"_s);
    lbCliente = rotulo(u"Cliente"_s, nullptr);
    lbCliente->setObjectName(u"lbCliente"_s);
    FuncoesForm::Highlight(lbDetalhamento);
    FuncoesForm::Highlight(lbCliente);

    auto *grade = new QGridLayout;
    // linha is the current grid row. The last widget placed on a row advances it with linha++, so
    // a control added at the end of a row must take over that increment.
    int linha = 0;
    grade->addWidget(rotulo(u"&Atendimento:"_s, edAtendimento), linha, 0);
    grade->addWidget(edAtendimento, linha++, 1);
    grade->addWidget(rotulo(u"C&heck in:"_s, edCheckIn), linha, 0);
    grade->addWidget(edCheckIn, linha, 1);
    grade->addWidget(lcCheckIn, linha++, 2, 1, 3);
    grade->addWidget(lbDetalhamento, linha++, 0, 1, 5);
    grade->addWidget(rotulo(u"Ingresso:"_s, edIngresso), linha, 0);
    grade->addWidget(edIngresso, linha, 1);
    grade->addWidget(edIngresso_Descricao, linha++, 2, 1, 3);
    grade->addWidget(rotulo(u"Preço do ingresso:"_s, edIngresso_Preco), linha, 0);
    grade->addWidget(edIngresso_Preco, linha, 1);
    grade->addWidget(rotulo(u"Consumação:"_s, edConsumacao), linha, 2);
    grade->addWidget(edConsumacao, linha, 3);
    grade->addWidget(rotulo(u"Crédito:"_s, edCredito), linha, 4);
    grade->addWidget(edCredito, linha++, 5);
    grade->addWidget(lbCliente, linha++, 0, 1, 5);
    grade->addWidget(rotulo(u"&Código:"_s, edCodigo), linha, 0);
    grade->addWidget(edCodigo, linha, 1);
    grade->addWidget(ckAtivo, linha++, 2);
    grade->addWidget(rotulo(u"&Nome:"_s, edNome), linha, 0);
    grade->addWidget(edNome, linha++, 1, 1, 5);
    grade->addWidget(rotulo(u"&Telefones:"_s, edTelefones), linha, 0);
    grade->addWidget(edTelefones, linha, 1, 1, 2);
    grade->addWidget(rotulo(u"&Sexo:"_s, lcSexo), linha, 3);
    grade->addWidget(lcSexo, linha++, 4, 1, 2);
    grade->addWidget(rotulo(u"&Usuário:"_s, edUsuario), linha, 0);
    grade->addWidget(edUsuario, linha, 1, 1, 2);
    grade->addWidget(rotulo(u"S&enha:"_s, edSenha), linha, 3);
    grade->addWidget(edSenha, linha++, 4, 1, 2);
    grade->addWidget(rotulo(u"&Motivo:"_s, edMotivo), linha, 0);
    grade->addWidget(edMotivo, linha++, 1, 1, 5);
    // linha now points past the last used row, and this empty row takes the spare height, keeping
    // the fields together at the top.
    grade->setRowStretch(linha, 1);
    // Qt ignores setLayout on a widget that already has a layout, so the old one must go first.
    // Deleting a layout does not delete the widgets it arranged.
    delete p->layout();
    p->setLayout(grade);
    // The chain goes from the type straight to the customer, passing over the five detail fields,
    // and ends with the authorisation fields.
    setTabOrder(edAtendimento, edCheckIn);
    setTabOrder(edCheckIn, lcCheckIn);
    setTabOrder(lcCheckIn, edCodigo);
    setTabOrder(edCodigo, ckAtivo);
    setTabOrder(ckAtivo, edNome);
    setTabOrder(edNome, edTelefones);
    setTabOrder(edTelefones, lcSexo);
    setTabOrder(lcSexo, edUsuario);
    setTabOrder(edUsuario, edSenha);
    setTabOrder(edSenha, edMotivo);
    buOK->setDefault(true);

    // Leaving the row undoes the card payments of the current coupon, confirmed ones too.
    tbParametros->BeforeCancel = [](TDataSet *) { TEF::TEF_Cancelar(true); };
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) { dadosChange(f); });
}

// The handlers are detached before the members die. tipo_ is destroyed before the base class is,
// so a dataChanged signal arriving during the base's teardown would make dadosChange read a record
// that no longer exists.
T_fmDSPreVendasCheckIn::~T_fmDSPreVendasCheckIn()
{
    disconnect(dsDados, nullptr, this, nullptr);
    tbParametros->BeforeCancel = nullptr;
    if (qeCheckIns->Active()) qeCheckIns->Close();
}

void T_fmDSPreVendasCheckIn::FormShow()
{
    // The query is opened and the list refreshed before the base class shows the form, so the
    // types are there when it appears. The destructor closes the query.
    DataBase::AbreDataSet(qeCheckIns);
    lcCheckIn->RefreshList();
    T_fmDT::FormShow();
    // A null field stands for the whole row, so the authorisation fields get their first state
    // even though no type was chosen yet.
    dadosChange(nullptr);
}

void T_fmDSPreVendasCheckIn::tbParametrosNewRecord(TDataSet *d)
{
    // The base class prepares the row first; the defaults are set on top of it. The two cached
    // records are blanked with it, so a new row does not inherit the previous card or type.
    T_fmDT::tbParametrosNewRecord(d);
    d->FieldByName(ciAtivo)->SetAsBoolean(true);
    *atendimento_ = FuncoesInfo::TInfoAtendimento();
    *tipo_ = FuncoesInfo::TInfoCheckIn();
}

// ---------------------------------------------------------------------------------------------
// The card

void T_fmDSPreVendasCheckIn::atendimentoValidate(TField *Campo)
{
    // The cached card is blanked before the tests and set again after the last one, so a refused
    // number leaves no earlier card behind. Zero counts as no card and passes here; the field's
    // Required mark covers the missing number.
    const qint32 numero = Campo->AsInteger();
    *atendimento_ = FuncoesInfo::TInfoAtendimento();
    if (numero == 0) return;
    FuncoesInfo::TInfoAtendimento info;
    // A failed lookup is reported as a validation error of this field, like the refusals below.
    try {
        FuncoesInfo::GetInfoAtendimento(numero, true, info);
    } catch (const Exception &e) {
        FuncoesForm::FieldValidateError(Campo, e.message());
    }
    const QString atendimento = u"Desculpe, o atendimento "_s + ciNumero(numero);
    if (info.Tipo != Constantes::ATD_TIPOS.at(ciCartao))
        FuncoesForm::FieldValidateError(Campo, atendimento + u" não é "_s + Constantes::ATD_DESCRICOES.at(ciCartao) + u'.');
    // Tests the lowest bit alone: a status of 5 (binary 101) is blocked, a status of 4 (binary
    // 100) is not.
    if (info.Status & ciAtendimentoInativo) FuncoesForm::FieldValidateError(Campo, atendimento + u" está inativo."_s);
    // An early answer for the operator, while the number is being typed. Another door can still
    // open the card before OK, which is why ciAbreComanda checks again while storing.
    TInfoLancamento aberto;
    if (FuncoesGrava::GetLancamento(numero, aberto, false))
        FuncoesForm::FieldValidateError(Campo, atendimento + u" já fez o procedimento de check in."_s);
    *atendimento_ = info;
}

// ---------------------------------------------------------------------------------------------
// The type

void T_fmDSPreVendasCheckIn::checkInChange(TField *Campo)
{
    // The type's values are copied just while the row is being edited, since they are written into
    // the same row.
    if (!tbParametros->isEditing()) return;
    // Held for the whole method: the writes below would otherwise call dadosChange once per field.
    // The rollback restores the former value on an exception too.
    const QScopedValueRollback<bool> m(mudando_, true);
    FuncoesInfo::TInfoCheckIn tipo;
    // With the type emptied, tipo stays a blank record and replaces the cached one, so the
    // previous type's groups no longer count in pedeAutorizacao.
    if (!Campo->IsNull()) FuncoesInfo::GetInfoCheckIn(qint16(Campo->AsInteger()), tipo);
    *tipo_ = tipo;
    const auto define = [this](const QString &nome, const QVariant &valor) {
        TField *f = tbParametros->FieldByName(nome);
        if (Funcoes::VarIsNullOrEmpty(valor)) f->Clear();
        else f->SetValue(valor);
    };
    QString descricao;
    // The type holds just the ticket's product code; the description comes from the product's
    // record and is cut below to the field's 60 characters.
    if (tipo.Ingresso > 0) {
        FuncoesInfo::TInfoProduto produto;
        FuncoesInfo::GetInfoProduto(tipo.Ingresso, produto);
        descricao = produto.Descricao;
    }
    define(ciIngresso, tipo.Ingresso > 0 ? QVariant(tipo.Ingresso) : QVariant());
    define(ciIngressoDescricao, descricao.isEmpty() ? QVariant() : QVariant(descricao.left(60)));
    // The price, consumption and credit depend on having a type, not on having a ticket: a type
    // without a ticket product still shows its consumption and credit.
    define(ciIngressoPreco, tipo.Codigo > 0 ? QVariant::fromValue(tipo.Ingresso_Preco) : QVariant());
    define(ciConsumacao, tipo.Codigo > 0 ? QVariant::fromValue(tipo.Consumacao) : QVariant());
    define(ciCredito, tipo.Codigo > 0 ? QVariant::fromValue(tipo.Credito) : QVariant());
    // Sexo receives the default as the current value, and Sexo2 keeps it for customers looked up
    // afterwards.
    define(ciSexo, tipo.Sexo > 0 ? QVariant(int(tipo.Sexo)) : QVariant());
    define(ciSexo2, tipo.Sexo > 0 ? QVariant(int(tipo.Sexo)) : QVariant());
}

bool T_fmDSPreVendasCheckIn::pedeAutorizacao() const
{
    // One shared bit is enough. A user in groups 1 and 3 has 10 (binary 1010): a type for groups 2
    // and 3 has 12, and 10 & 12 = 8 lets him through; a type for group 2 has 4, and 10 & 4 = 0
    // asks for authorisation. A type with no group set shares a bit with nobody, so it asks too.
    return tipo_->Codigo > 0 && (Funcoes::InfoSessao().Direitos & quint32(tipo_->Regras)) == 0;
}

// ---------------------------------------------------------------------------------------------
// The customer

void T_fmDSPreVendasCheckIn::clienteSetText(TField *Campo, const QString &Texto)
{
    // Turns what was typed into a customer in three steps: choose the search, read its columns
    // into valores, then fill the row from them or prepare it for a new customer.
    QString texto = Texto.trimmed();
    bool numero = false;
    const qint32 valor = texto.toInt(&numero);
    // A whole number above 1 is read as a telephone and has to pass its rule: "33334444" goes on
    // as "3333-4444", while "12345" is refused for its length. Names, "0" and "1" skip this step.
    if (numero && valor > 1) fmDSPreVendasCheckIn::SubVerificaTelefone(texto);

    // Tested after the hyphen was put in, so a number typed without one is judged in its final
    // form.
    const bool telefone = fmDSPreVendasProdutos_TL::EhTelefone(texto);
    const QStringList &colunas = ciColunasDoCliente();

    QVariantList valores;
    bool novo = false;
    if (telefone) {
        valores = fmDSPreVendasProdutos_TL::ClientePeloTelefone(edCodigo, Campo, texto, colunas, novo);
    } else {
        QVariant resultado;
        // The columns are requested as one text joined by ";", and the result is read back by
        // position in the same order.
        FuncoesBusca::ClienteSetText(edCodigo, Campo, texto, false, {}, colunas.join(u';'), {}, u"Código"_s, resultado);
        valores = resultado.toList();
    }
    // value(0) on an empty list gives an invalid variant, so a search that returned no columns at
    // all is treated like one with an empty code.
    if (!novo && Funcoes::VarIsNullOrEmpty(valores.value(0))) {
        // "+", a code or a name that found nobody, or a choice given up: a new customer, with
        // what was typed as his telephone.
        novo = true;
    }

    // From here on the row is written by code, so dadosChange is held back. The searches above run
    // before this.
    const QScopedValueRollback<bool> m(mudando_, true);
    TField *sexo = tbParametros->FieldByName(ciSexo);
    if (novo) {
        // The cleared code is what tells grava to insert. The former customer's name and sex go
        // too, so they do not end up on the new one.
        Campo->Clear();
        tbParametros->FieldByName(ciNome)->Clear();
        tbParametros->FieldByName(ciAtivo)->SetAsBoolean(true);
        TField *telefones = tbParametros->FieldByName(ciTelefones);
        // The text is kept as a telephone just when it is one; a name that found nobody is
        // dropped.
        if (texto.isEmpty() || !telefone) telefones->Clear();
        else telefones->SetAsString(texto.left(telefones->Size()));
        sexo->Clear();
    } else {
        Campo->SetAsString(Funcoes::VarAsString(valores.value(0)));
        // Starts at 1 because column 0, the code, was written to Campo above. Texts are cut to the
        // field's size and empty values clear the field, so nothing of the previous customer
        // remains.
        for (int i = 1; i < colunas.size(); ++i) {
            TField *f = tbParametros->FieldByName(colunas.at(i));
            const QVariant v = valores.value(i);
            if (Funcoes::VarIsNullOrEmpty(v)) f->Clear();
            else if (f->DataType() == TFieldType::String) f->SetAsString(Funcoes::VarAsString(v).left(f->Size()));
            else f->SetValue(v);
        }
    }
    // Runs after both branches: a new customer, or a stored one whose sex is null or 0, takes the
    // type's default. With a default of 2 he gets 2; without a default the field stays empty and
    // the operator has to choose.
    if (sexo->IsNull() || sexo->AsInteger() == 0) {
        const TField *padrao = tbParametros->FieldByName(ciSexo2);
        if (padrao->IsNull() || padrao->AsInteger() == 0) sexo->Clear();
        else sexo->SetAsInteger(padrao->AsInteger());
    }
}

// ---------------------------------------------------------------------------------------------
// Enabling

void T_fmDSPreVendasCheckIn::dadosChange(TField *Campo)
{
    // The flag also stops re-entry: CtrlAccess below may touch the row's fields and bring the
    // signal back here.
    if (mudando_ || !tbParametros->Active()) return;
    const QScopedValueRollback<bool> m(mudando_, true);
    CtrlAccess({edIngresso, edIngresso_Descricao, edIngresso_Preco, edConsumacao, edCredito}, false,
               FuncoesForm::caKeepValues);
    // The authorisation fields depend on the type alone, so they are set again when the type
    // changes or when the whole row is refreshed (null field), and left alone while other fields
    // are typed.
    if (!Campo || Campo->FieldName() == ciCheckIn)
        CtrlAccess({edUsuario, edSenha, edMotivo}, pedeAutorizacao(), FuncoesForm::caRequired);
}

// ---------------------------------------------------------------------------------------------
// OK

// No open tab may carry this customer already: by his code, his name or his telephone. A new
// customer has no code yet, so only his name and telephone are compared (the open tabs without
// a customer carry code 0, which is nobody's name).
void T_fmDSPreVendasCheckIn::verificaClienteNasVendasPendentes(TDataSet *d)
{
    // Counts open tabs (no issue date) whose customer matches on one column. The column name
    // becomes part of the SQL text, so it must stay a constant of this method; the value travels
    // as a parameter.
    const auto existe = [](const QString &coluna, const QVariant &valor) {
        return Funcoes::VarAsInteger(DataBase::ResultQuery(
                   u"SELECT COUNT(*) FROM Clientes C INNER JOIN Lançamentos L ON C.Código = L.Cliente WHERE ("_s + coluna
                       + u" = :V) AND (L.DataDeEmissão IS NULL)"_s,
                   QVariantList{valor}))
               > 0;
    };
    // Compared from the most exact to the least: code, name, telephone. Each refusal points to the
    // control that holds the matching value.
    const QString codigo = d->FieldByName(ciCodigo)->AsString();
    if (!codigo.isEmpty() && existe(u"C.Código"_s, ciCodigoDoCliente(codigo)))
        FuncoesForm::MyFocusControl(edCodigo, u"Desculpe, você já tem um cliente com esse código nas vendas pendentes."_s);
    if (existe(u"C.Nome"_s, d->FieldByName(ciNome)->AsString()))
        FuncoesForm::MyFocusControl(edNome, u"Desculpe, você já tem um cliente com esse nome nas vendas pendentes."_s);
    if (existe(u"C.Telefones"_s, d->FieldByName(ciTelefones)->AsString()))
        FuncoesForm::MyFocusControl(edTelefones, u"Desculpe, você já tem um cliente com esse telefone nas vendas pendentes."_s);
}

// A type outside the logged-in user's groups is applied by a user of one of its groups, found
// by his name as the login finds him and proven by his password.
void T_fmDSPreVendasCheckIn::verificaAutorizacao(TDataSet *d)
{
    const QString usuario = d->FieldByName(ciUsuario)->AsString();
    try {
        // The user found here is the one whose groups count; the logged-in user's rights were
        // already found lacking by pedeAutorizacao.
        const FuncoesSeguranca::TUsuario u =
            FuncoesSeguranca::GrantAccess(QString(), usuario, d->FieldByName(ciSenha)->AsString());
        // Raised inside the try block, so a user outside the type's groups is reported at
        // edUsuario in the same way as a failed name or password.
        if ((GruposDoUsuario(u.Codigo) & quint32(tipo_->Regras)) == 0)
            Funcoes::MyExcept(u"Desculpe, acesso não permitido para o usuário \""_s + usuario + u"\" no check in: \""_s
                              + lcCheckIn->currentText() + u"\"."_s);
    } catch (const Exception &e) {
        FuncoesForm::MyFocusControl(edUsuario, e.message());
    }
}

// Neither check returns a result, so an exception is what keeps grava from running. The order
// matters for that reason: nothing is written until the base class, the open tabs and the
// authorisation have been gone through.
void T_fmDSPreVendasCheckIn::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    verificaClienteNasVendasPendentes(d);
    if (pedeAutorizacao()) verificaAutorizacao(d);
    grava(d);
}

// Works in two halves: the lookups and the ticket line are prepared first, and the transaction
// opens after them. The row's values go to the customer, and the tab then takes his code.
void T_fmDSPreVendasCheckIn::grava(TDataSet *d)
{
    // The customers and the type as they are now.
    FuncoesInfo::TInfoFavorecido cliente;
    FuncoesInfo::GetInfoCliente(u"@"_s, cliente);
    FuncoesInfo::TInfoCheckIn tipo;
    FuncoesInfo::GetInfoCheckIn(-1, tipo);
    FuncoesInfo::GetInfoCheckIn(qint16(d->FieldByName(ciCheckIn)->AsInteger()), tipo);
    *tipo_ = tipo;

    const qint32 numero = d->FieldByName(ciAtendimento)->AsInteger();
    TInfoLancamento comanda = FuncoesRestaurante::NovaComanda(numero);
    comanda.CheckIn = tipo.Codigo;
    comanda.Memorando = d->FieldByName(ciMotivo)->AsString().left(250);

    FuncoesGrava::TInfoPedido pedido;
    FuncoesGrava::TAInfoPedido_Produto itens;
    // Without a ticket product itens stays empty, and that emptiness later selects the plain
    // opening of the tab instead of a first round.
    if (tipo.Ingresso > 0) {
        pedido.Natureza = -1;
        pedido.Unidade = qint16(Funcoes::UnidadeLocal());
        const qint32 ambiente = FuncoesInfo::GetAmbiente(comanda.Tipo, numero);
        pedido.Ambiente = quint8(ambiente);
        // One question about the date serves both dates.
        pedido.DataDaRequisicao = FuncoesCaixa::DataDeEntregaAjustada(true);
        pedido.DataDaEntrega = pedido.DataDaRequisicao;
        FuncoesInfo::TInfoProduto produto;
        FuncoesInfo::GetInfoProduto(tipo.Ingresso, produto);
        FuncoesInfo::TInfoProduto_Ambiente local;
        // The ticket's sector depends on the product and on the place the card belongs to, so the
        // place is found first.
        FuncoesInfo::GetInfoProduto_Ambiente(tipo.Ingresso, ambiente, local);
        FuncoesGrava::TInfoPedido_Produto linha;
        linha.Item = 1;
        linha.SubItem = 0;
        linha.Produto = tipo.Ingresso;
        linha.Setor = local.SetorEfetivo;
        // One ticket with factor 1, so the line total equals the unit price: a ticket of 25.00
        // gives a total of 25.00.
        linha.Qde = 1;
        linha.Fator = 1;
        linha.Preco = tipo.Ingresso_Preco;
        linha.PrecoTotal = tipo.Ingresso_Preco;
        // at(0) is not allowed on an empty text, so a product without a type yields a null
        // character.
        linha.TipoDoProduto = produto.Tipo.isEmpty() ? QChar() : produto.Tipo.at(0);
        linha.Status = produto.Comissionado ? ciComissionado : 0;
        itens << linha;
    }

    DataBase::AssertTransaction();
    TConnection *c = TConnection::Default();
    QString codigo = d->FieldByName(ciCodigo)->AsString();
    // The order follows :Nome, :Ativo, :Telefones, :Sexo, which both statements below share. The
    // insert puts the code in front of these values and the update puts it behind them, as their
    // placeholders require.
    const QVariantList dados{d->FieldByName(ciNome)->AsString(), d->FieldByName(ciAtivo)->AsBoolean(),
                             d->FieldByName(ciTelefones)->AsString(), d->FieldByName(ciSexo)->AsInteger()};
    {
        DataBase::TTransacao transacao;
        // The customer first, so that the tab is stored with his code.
        if (codigo.isEmpty()) {
            // An empty code here would leave the customer without a key, so it ends the check-in
            // before the insert.
            const QVariant novo = FuncoesGerais::NovoFavorecido2(1);
            if (Funcoes::VarIsNullOrEmpty(novo))
                Funcoes::MyExcept_Sorry(u"não foi possível obter o código do novo cliente."_s);
            c->Execute(u"INSERT INTO Clientes (Código, Nome, Ativo, Telefones, Sexo) VALUES (:Codigo, :Nome, :Ativo, "
                       ":Telefones, :Sexo)"_s,
                       QVariantList{novo} + dados);
            codigo = Funcoes::VarAsString(novo);
        } else {
            // A stored customer takes the values on the screen, so a telephone or name corrected
            // at the door is saved with the check-in.
            c->Execute(u"UPDATE Clientes SET Nome = :Nome, Ativo = :Ativo, Telefones = :Telefones, Sexo = :Sexo "
                       "WHERE Código = :Codigo"_s,
                       dados + QVariantList{ciCodigoDoCliente(codigo)});
        }
        // Set after both branches, when codigo holds either the typed customer's code or the one
        // just created.
        comanda.Cliente = codigo;
        // The tab alone on its card (the unique index of the open tabs keeps it so: a door
        // that checked the card in meanwhile wins, and this one leaves nothing behind), with
        // the ticket as its first round.
        if (itens.isEmpty()) ciAbreComanda(comanda);
        else FuncoesGrava::GravaRodada(comanda, pedido, itens, FuncoesGrava::TOpcoesDaRodada{});
        transacao.Commit();
    }
    // Assigned after the commit, so a check-in that fails leaves the number of the last tab that
    // was really opened.
    Lancamento = comanda.Codigo;
    // Repeats the call made at the start, because the customer table has changed since then.
    FuncoesInfo::GetInfoCliente(u"@"_s, cliente);
}

// The next customer starts on an empty row.
void T_fmDSPreVendasCheckIn::tbParametrosAfterPost(TDataSet *d)
{
    {
        // The flag is held while the fields are emptied one by one; clearing the type also runs
        // checkInChange, which works on the same row.
        const QScopedValueRollback<bool> m(mudando_, true);
        // The posted row is opened again and emptied instead of adding another, so the memory
        // table keeps reusing one row and the password typed for this customer does not stay in
        // it.
        d->Edit();
        for (TField *f : d->Fields())
            if (f->FieldKind() == fkData && !f->IsNull()) f->Clear();
        // Set after the loop, which clears this field with the others; a new customer starts as
        // active.
        d->FieldByName(ciAtivo)->SetAsBoolean(true);
        *atendimento_ = FuncoesInfo::TInfoAtendimento();
        *tipo_ = FuncoesInfo::TInfoCheckIn();
    }
    // Must come after the block above: while mudando_ is true dadosChange returns at once. With
    // tipo_ blank again it switches the authorisation fields off.
    dadosChange(nullptr);
    edAtendimento->setFocus(Qt::OtherFocusReason);
}
