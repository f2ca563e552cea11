/*
 * Records which delivery man takes an open delivery or pre-order tab, and when. Entering the tab
 * number loads and checks the launch into comanda_, and posting the parameter record works from
 * that loaded copy, not from the number in the field. The post handler refuses bad input first,
 * then prints the bill if needed, composes the note, stores the dispatch in a guarded transaction
 * and at last prints the note. That order matters because paper cannot be taken back, and the note
 * must not announce a dispatch that was not stored. EnviarLancamento wraps the dialog and hands
 * the launch code back to its caller.
 */
#include "tabs/fmDSPreVendasEntrega.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmDefault.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using FuncoesGrava::TInfoLancamento;
using namespace Qt::StringLiterals;

namespace {

// These names serve both as the fields of tbParametros and as the data fields of the controls, so
// the two sides stay bound to each other.
const QString enAtendimento = u"Atendimento"_s;
const QString enEntregador = u"Entregador"_s;

// Service kinds that leave the house.
constexpr int enFormaDelivery = 6, enFormaEncomenda = 7;
// Status bit of a tab whose bill was printed.
constexpr int enContaImpressa = 32;

// The delivery men and the fees, as the data module lists them.
QString enSqlDosEntregadores()
{
    // tbParametrosBeforePost looks the chosen code up in the list behind the combo box. With this
    // query, a seller who is inactive or not marked as a delivery man is therefore refused, even
    // when his code is typed by hand.
    return u8("SELECT Código, Nome, Ativo, Comissão, Desconto FROM Vendedores WHERE (Ativo = ") + DataBase::SrvTrue()
           + u8(") AND (Entregador = ") + DataBase::SrvTrue() + u8(") ORDER BY ") + DataBase::SrvOrderText(u"Nome"_s);
}
QString enSqlDasTaxas()
{
    // Only active fees are listed, so with this query descricaoDaTaxa finds no description for a
    // fee that was deactivated after the tab received it.
    return u8("SELECT Código, Descrição, Preço FROM TaxasDeEntrega WHERE Ativo = ") + DataBase::SrvTrue()
           + u8(" ORDER BY ") + DataBase::SrvOrderText(u8("Descrição"));
}

TQuery *enListaPropria(QObject *dono, const char *nome, const QString &sql)
{
    // The query belongs to dono and is deleted with it. It only receives its SQL here and is not
    // opened; the constructor opens the fee list itself.
    auto *q = new TQuery(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->LockType = ltReadOnly;
    q->SetSQL(sql);
    return q;
}

} // namespace

namespace fmDSPreVendasEntrega {

bool EnviarLancamento(qint32 &Lancamento)
{
    // Confirmed decides the outcome, not the result of exec. On a cancelled dialog the caller's
    // Lancamento keeps its value.
    T_fmDSPreVendasEntrega dialogo(nullptr);
    dialogo.Lancamento = Lancamento;
    dialogo.exec();
    if (!dialogo.Confirmed) return false;
    Lancamento = dialogo.Lancamento;
    return true;
}

} // namespace fmDSPreVendasEntrega

T_fmDSPreVendasEntrega::T_fmDSPreVendasEntrega(QWidget *parent)
    : T_fmDT(parent), comanda_(std::make_unique<TInfoLancamento>())
{
    setObjectName(u"fmDSPreVendasEntrega"_s);
    setWindowTitle(u"Entrega"_s);
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    // Each field is declared twice: AddFieldDef gives the table its structure, AddField creates
    // the field object that carries the label and the format. Name, type and the required mark
    // must agree in both.
    auto campo = [t](const QString &nome, bool obrigatorio, const QString &rotulo) {
        t->AddFieldDef(nome, TFieldType::Integer, 0, obrigatorio);
        TField *f = t->AddField(nome, TFieldType::Integer, fkData);
        f->Required = obrigatorio;
        f->DisplayLabel = rotulo;
        f->EditFormat = u"#0"_s;
        return f;
    };
    // Not marked as required, because tbParametrosBeforePost refuses a missing tab itself with a
    // message of its own.
    TField *atendimento = campo(enAtendimento, false, u"Atendimento"_s);
    atendimento->ValidChars = u"0123456789*"_s;   // "*" lists the open tabs
    // With a handler of its own the field does not store the typed text by itself:
    // carregaAtendimento has to set or clear the value on each path that accepts the input.
    atendimento->OnSetText = [this](TField *f, const QString &texto) { carregaAtendimento(f, texto); };
    TField *entregador = campo(enEntregador, true, u"Entregador"_s);
    entregador->DisplayFormat = u"#0000"_s;

    TDataSource *entregadores = nullptr;
    // The cast gives null both when there is no data module and when it is of another type. In
    // either case the dialog builds its own lists, so the code below may rely on entregadores and
    // qeTaxas_ being set.
    if (auto *dados = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) {
        entregadores = dados->dsEntregadores;
        qeTaxas_ = dados->qeTaxasDeEntrega;
    } else {
        qeEntregadores_ = enListaPropria(this, "qeEntregadores", enSqlDosEntregadores());
        entregadores = new TDataSource(this);
        entregadores->SetDataSet(qeEntregadores_);
        qeTaxas_ = enListaPropria(this, "qeTaxasDeEntrega", enSqlDasTaxas());
    }
    // The fees are read for the note's description while the dialog is open.
    DataBase::AbreDataSet(qeTaxas_);

    QWidget *p = pnCampos;
    // Shows the time the dialog was opened. The dispatch time is taken anew when the record is
    // posted, so the stored one may be later.
    lbDataHora = new QLabel(Funcoes::MyFormatDateTime(TDateTime::now()), p);
    lbDataHora->setObjectName(u"lbDataHora"_s);
    auto edit = [this, p](const char *nome, const QString &campo) {
        auto *ed = new TDBNumericEdit(p);
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        return ed;
    };
    edAtendimento = edit("edAtendimento", enAtendimento);
    edEntregador = edit("edEntregador", enEntregador);
    // Bound to the same field as edEntregador: the code can be typed in one or the name picked in
    // the other, and both show the same choice.
    lcEntregador = new TDBLookupComboBox(p);
    lcEntregador->setObjectName(u"lcEntregador"_s);
    lcEntregador->setToolTip(u"Selecione o entregador"_s);
    lcEntregador->setMaxVisibleItems(12);
    lcEntregador->SetDataSource(dsDados);
    lcEntregador->SetDataField(enEntregador);
    lcEntregador->SetListSource(entregadores);
    lcEntregador->SetKeyField(u8("Código"));
    lcEntregador->SetListField(u"Nome"_s);
    fmDBSimples::IconesDaLista(lcEntregador, entregadores, dmVendas::icFavorecido);

    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    auto *grade = new QGridLayout;
    grade->addWidget(lbDataHora, 0, 0, 1, 3);
    grade->addWidget(rotulo(u"&Atendimento:"_s, edAtendimento), 1, 0);
    grade->addWidget(edAtendimento, 1, 1);
    grade->addWidget(rotulo(u"&Entregador:"_s, edEntregador), 2, 0);
    grade->addWidget(edEntregador, 2, 1);
    grade->addWidget(lcEntregador, 2, 2);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(3, 1);
    // Qt does not replace a layout a widget already has, so the one set up before must be deleted
    // for setLayout to take effect.
    delete p->layout();
    p->setLayout(grade);
    setTabOrder(edAtendimento, edEntregador);
    setTabOrder(edEntregador, lcEntregador);
    buOK->setDefault(true);
}

T_fmDSPreVendasEntrega::~T_fmDSPreVendasEntrega()
{
    // An exception that leaves a destructor ends the program, so a failing close is swallowed
    // here.
    try {
        DataBase::FechaDataSet(qeTaxas_);
    } catch (...) {
        // a list that cannot close leaves nothing to undo
    }
}

// A new record starts without a loaded tab. Otherwise comanda_ could still hold the launch of the
// previous record while the field is empty, and the post would dispatch that one.
void T_fmDSPreVendasEntrega::tbParametrosNewRecord(TDataSet *d)
{
    T_fmDT::tbParametrosNewRecord(d);
    *comanda_ = TInfoLancamento();
}

// The tab box entered empty while editing proposes the code the dialog was opened with.
void T_fmDSPreVendasEntrega::ControlEnter(QWidget *Sender)
{
    T_fmDT::ControlEnter(Sender);
    if (Sender != edAtendimento || Lancamento <= 0 || !tbParametros->isEditing()) return;
    TField *f = tbParametros->FieldByName(enAtendimento);
    // The proposal is made only when both the field and the box are empty, so neither a stored
    // value nor half-typed text is overwritten. It is then selected, so that typing replaces it.
    if (!f->IsNull() || !edAtendimento->text().isEmpty()) return;
    f->SetText(QString::number(Lancamento));
    edAtendimento->selectAll();
}

// The tab typed: it must exist, take changes and leave the house.
void T_fmDSPreVendasEntrega::carregaAtendimento(TField *Campo, const QString &Texto)
{
    *comanda_ = TInfoLancamento();
    if (Texto.trimmed().isEmpty()) {
        Campo->Clear();
        return;
    }
    // The tab is read into a local and reaches comanda_ only after the last check. A refused
    // number thus leaves comanda_ blank, with code 0, and the post cannot go on with the tab
    // loaded before it.
    TInfoLancamento comanda;
    const qint32 numero = FuncoesRestaurante::ComandaDigitada(edAtendimento, Campo, Texto, comanda);
    // The kind of the tab is mapped to a service kind, and only 6 and 7 go on. A tab that maps to
    // 5, for example, is refused with its description in the message.
    const int forma = Constantes::TipoToFormaDeAtendimento(comanda.Tipo);
    if (forma != enFormaDelivery && forma != enFormaEncomenda)
        FuncoesForm::FieldValidateError(Campo, u8("Desculpe, ") + FuncoesGerais::DescricaoDoLancamento(comanda)
                                                   + u8(" não possui envio."));
    *comanda_ = comanda;
    // The number returned by ComandaDigitada is stored, not the text, since the text may be just
    // "*".
    Campo->SetValue(numero);
}

QString T_fmDSPreVendasEntrega::descricaoDaTaxa(qint32 Codigo) const
{
    // Searches the rows of the fee list, which is why the constructor opens it before any tab is
    // entered.
    return Funcoes::VarAsString(qeTaxas_->Lookup(u8("Código"), Codigo, u8("Descrição")));
}

// Only the line of the previous delivery man is cut to the paper width. With 40 columns its label
// takes 21, which leaves 19 characters of the name, and the rule below it has 40 dashes. The width
// is raised to at least 1, because a negative length would make left return the whole text.
QString T_fmDSPreVendasEntrega::Nota(const QString &Anterior, const QString &Entregador, const QString &Cliente,
                                      const QString &Telefones, const QString &Taxa, int Colunas)
{
    QStringList linhas;
    if (!Anterior.isEmpty()) {
        linhas << (u"Entregador anterior: "_s + Anterior.toUpper()).left(std::max(Colunas, 1));
        linhas << QString(std::max(Colunas, 1), u'-');
    }
    linhas << u"Entregador: "_s + Entregador.toUpper();
    // Tests for null and not for empty: a customer who was found but has no name still gets both
    // lines, while a tab without a customer gets neither.
    if (!Cliente.isNull()) {
        linhas << u"Cliente...: "_s + Cliente;
        linhas << u"Telefone..: "_s + Telefones;
    }
    linhas << u"Tx Entrega: "_s + Taxa;
    return linhas.join(u'\n');
}

// The checks on the tab, the delivery man and the fee all come before the first print, so wrong
// input costs no paper. After the bill, the guarded update can still refuse the dispatch.
void T_fmDSPreVendasEntrega::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    TField *campoAtendimento = d->FieldByName(enAtendimento);
    // Code 0 is the state left by a new record, an emptied box or a refused number.
    if (comanda_->Codigo == 0)
        FuncoesForm::FieldValidateError(campoAtendimento, u8("Por favor, informe o atendimento a ser entregue."));
    TInfoLancamento &comanda = *comanda_;
    TField *campoEntregador = d->FieldByName(enEntregador);
    const qint32 entregador = campoEntregador->AsInteger();
    // The box for the code accepts any number, so it is checked against the list the combo box
    // shows. Without a list the name stays null and the post is refused as for an unknown code.
    TDataSet *lista = lcEntregador->ListSource() ? lcEntregador->ListSource()->DataSet() : nullptr;
    const QVariant nome = lista ? lista->Lookup(u8("Código"), entregador, u"Nome"_s) : QVariant();
    if (Funcoes::VarIsNullOrEmpty(nome))
        FuncoesForm::FieldValidateError(campoEntregador, u8("Desculpe, o entregador informado não está cadastrado "
                                                             "como entregador ativo. Escolha um da lista."));

    // 1. The fee: the tab's fee line when it is charged as a service, else the tab's own.
    qint32 taxa = 0;
    Currency valor;
    if (Funcoes::FreteEServico()) {
        const auto linhas =
            TConnection::Default()
                ->Select(u8("SELECT R.Produto, R.Preço FROM ((Lançamentos L INNER JOIN Pedidos P ON L.Código = "
                            "P.Lançamento) INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos D "
                            "ON R.Produto = D.Código WHERE (L.Código = :L) AND (D.Tipo = :G) ORDER BY P.Código, R.Item"),
                         {comanda.Codigo, u"G"_s})
                .rows;
        // Only the first fee line counts. If orders 10 and 12 both hold one, the sort by order and
        // item takes the fee and the price from order 10.
        if (!linhas.isEmpty()) {
            taxa = linhas.first().value(0).toInt();
            valor = Currency::fromDouble(Funcoes::VarAsFloat(linhas.first().value(1)));
        }
    } else {
        taxa = comanda.Frete;
        valor = comanda.ValorDoFrete;
    }
    // Tests the code and not the value: a registered fee with a price of zero passes, a tab with
    // no fee does not.
    if (taxa <= 0) Funcoes::MyException(u8("Taxa de entrega não informada."));

    // 2. The bill goes with the delivery: printed now when it was not. It stays printed
    // whatever happens next.
    if ((comanda.Status & enContaImpressa) == 0) {
        // The bit is tested alone, whatever else is set: Status 40 (32 + 8) skips the bill, Status
        // 8 prints it.
        DialogosDoAtendimento::TConta conta;
        conta.Lancamento = comanda.Codigo;
        conta.Mensagem = Funcoes::MensagemPromocional2();
        conta.Final = true;
        conta.ComTaxaDeServico = true;
        conta.PercentualDeDesconto = -1;
        DialogosDoAtendimento::ImprimaConta(conta);
    }

    // 3. The note.
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const int colunas = FuncoesRestaurante::ColunasDoCaixa();
    QString anterior;
    // The carrier is kept as text. An empty one converts to 0, which stands for no previous
    // delivery man both in the note and in the guard of the update.
    const qint32 transportadorLido = comanda.Transportador.trimmed().toInt();
    if (transportadorLido > 0) {
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoFornecedor(transportadorLido, info);
        // Falls back to the code when no name is found, so the note still tells that the tab
        // changes hands.
        anterior = info.Nome.isEmpty() ? QString::number(transportadorLido) : info.Nome;
    }
    QString cliente, telefones;
    {
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoCliente(comanda.Cliente, info);
        // Without a customer record cliente stays null, and Nota then leaves out his two lines. A
        // null name is replaced below by a non-null one, to keep that case apart.
        if (!info.Codigo.isEmpty()) {
            cliente = info.Nome.isNull() ? u""_s : info.Nome;
            telefones = info.Telefones;
        }
    }
    // The note is composed before anything is stored, so a lookup that fails here leaves no
    // dispatch recorded, and after the commit only the printing remains.
    const QString nota = Nota(anterior, Funcoes::VarAsString(nome), cliente, telefones,
                              Funcoes::MyFormatFloat(true, 2, valor) + u" ("_s + descricaoDaTaxa(taxa) + u')', colunas);

    // 4-6. The dispatch, under the guard of the delivery man read here.
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        // The values follow the order in which the parameters appear in the statement: delivery
        // man, dispatch time, launch. The previous delivery man comes last because his condition
        // closes the WHERE clause.
        QVariantList valores{entregador, TDateTime::now().toQDateTime(), comanda.Codigo};
        // NULL needs a condition of its own, since in SQL a comparison with NULL matches no row.
        // If the tab was read with carrier 7 and another station has stored 9 since,
        // "Transportador = 7" finds no row and the dispatch is refused.
        QString anteriorSql = u"(Transportador IS NULL)"_s;
        if (transportadorLido > 0) {
            anteriorSql = u"(Transportador = :Anterior)"_s;
            valores << transportadorLido;
        }
        // The edit date comes from the server's clock, the dispatch time from the workstation's.
        DataBase::SQLExec(QStringList{u8("UPDATE Lançamentos SET"), u8("DataDeEdição = ") + DataBase::SrvNow() + u',',
                                      u8("Transportador = :Entregador,"), u8("DataDeEnvio = :Envio"), u8("WHERE"),
                                      u8("(Código = :Codigo) AND"), u8("(DataDeEmissão IS NULL) AND"),
                                      u8("(ConexãoDaEmissão IS NULL) AND"), anteriorSql}
                              .join(u'\n'),
                          valores);
        // Any count but 1 means that the tab was closed, taken for closing or given to another
        // delivery man since it was read. The check stands before Commit, so nothing is kept in
        // that case.
        if (DataBase::MyRowsAffected() != 1) DataBase::ImpossivelGravar2(u8("Lançamento modificado por outra conexão"));
        transacao.Commit();
    }
    // Set only after the commit and before the early return below, so the caller gets the code
    // even when there is no cash printer.
    Lancamento = comanda.Codigo;

    // 7. The note, once the dispatch is stored: a printer that fails is told, the dispatch stays.
    if (!caixa) return;
    // An abort is passed on without a message. Other failures end in a warning and are not raised
    // again, because an exception from here would make a stored dispatch look refused.
    try {
        caixa->ImprimeDocumento(FuncoesGerais::DescricaoDoLancamento(comanda), nota, 0, true, 0);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        Funcoes::Alerta(u8("A entrega foi registrada, mas a nota de entrega não foi impressa:\r\n\r\n")
                        + QString::fromUtf8(e.what()) + u8("\r\n\r\nConfira a impressora do caixa."));
    }
}
