/*
 * Builds and runs the order entry for deliveries paid at the door and for pre-orders booked for a
 * day. The constructor adds the order row's fields and boxes, and FormCreate hooks their handlers.
 * Choosing a customer fills the row, sets the price level, proposes a delivery fee and loads the
 * previous sales. A change in the amounts runs through totais into abreCaixas, which decides which
 * boxes are open. On posting, tbPedidosBeforePost checks the payment and writes the customer
 * first, because Gravar reads the customer's code from the row when it builds the records for
 * GravaRodada. After the post the bill is printed or the pre-order's quote is generated.
 */
#include "tabs/fmDSPreVendasProdutos_TL.h"

#include "cash/FuncoesCaixa.h"
#include "cash/TEFOperacoes.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/DocumentoDeModelo.h"
#include "shell/dmDefault.h"
#include "tabs/DialogosDoAtendimento.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Lançamentos.Tipo: a sale has this bit over its kind's base type.
constexpr int tlBitDeVenda = 16;
// FormasDePagamento.Espécie of cards.
constexpr int tlEspecieCartao = 3;

// The customer's columns the form reads and writes, in this order; the first is the code.
const QStringList &tlColunasDoCliente()
{
    // Positions matter: clienteSetText reads index 0 as the code and index 2 as Ativo, so a new
    // column belongs at the end. Every name after the first must also be a field of tbPedidos,
    // since preencheCliente and gravaCliente look them up by the same name.
    static const QStringList colunas = u"Código;Nome;Ativo;CEP;Endereço;Número;Complemento;Bairro;Cidade;UF;"
                                       "Referência;Telefones;EMail;Contato;DataDeNascimento"_s.split(u';');
    return colunas;
}

// " AND Telefones >= '…' AND Telefones < '…'" for a typed number, so the look-up of several
// customers with it reads only their range of the index; empty for any other text.
QString tlFaixaDoTelefone(const QString &Telefone)
{
    // The bounds form a half-open range, from de up to but not including ate. An empty ate means
    // there is no upper limit, so that condition is left out.
    QString de, ate;
    if (!DataBase::SrvNumberPrefixBounds(Telefone, de, ate)) return {};
    QString faixa = u" AND Telefones >= "_s + DataBase::SrvQuotedStr(de);
    if (!ate.isEmpty()) faixa += u" AND Telefones < "_s + DataBase::SrvQuotedStr(ate);
    return faixa;
}

// Items of both state combos, in the order they are listed. Two letters each, which is the size of
// the UF and Entrega_UF fields.
const QStringList &tlUFs()
{
    static const QStringList ufs = u"AC AL AM AP BA CE DF ES FN GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO"_s
                                       .split(u' ');
    return ufs;
}

// Used when the form has to keep its own fee list. It holds active fees only, so with this list
// taxaChange refuses the code of an inactive one.
QString tlSqlDasTaxas()
{
    return u"SELECT Código, Descrição, Preço FROM TaxasDeEntrega WHERE Ativo = "_s + DataBase::SrvTrue()
           + u" ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s);
}

// Prepares a read-only query owned by dono without opening it; FormCreate opens the lists at its
// end.
TQuery *tlLista(QObject *dono, const QString &nome, const QString &sql)
{
    auto *q = new TQuery(dono);
    q->setObjectName(nome);
    q->LockType = ltReadOnly;
    q->SetSQL(sql);
    return q;
}

// Keeps just the first row, so the ORDER BY in the caller's statement decides which one is
// returned. No rows and no connection both give an empty list, which callers must test before
// reading a position.
QVariantList tlLinha(const QString &sql, const QVariantList &params)
{
    TConnection *c = TConnection::Default();
    if (!c) return {};
    const auto linhas = c->Select(sql, params).rows;
    return linhas.isEmpty() ? QVariantList() : QVariantList(linhas.first().cbegin(), linhas.first().cend());
}

// A value for a column of Clientes: blanks and zeros of optional columns are Null.
QVariant tlValor(TField *f)
{
    if (f->IsNull()) return {};
    // The row holds the postal code as a number, which loses its leading zeros, while the table
    // takes eight characters: 1310100 is written as 01310100. Zero or less counts as not informed.
    if (f->FieldName() == u"CEP") {
        const int cep = f->AsInteger();
        return cep > 0 ? QVariant(QString::number(cep).rightJustified(8, u'0')) : QVariant();
    }
    // A cleared text box must reach the table as Null, not as an empty string.
    if (f->DataType() == TFieldType::String && f->AsString().isEmpty()) return {};
    if (f->DataType() == TFieldType::Date) return QVariant::fromValue(f->AsDateTime());
    return f->Value();
}

} // namespace

namespace fmDSPreVendasProdutos_TL {

// Normalises the text in place. The length of 7 to 12 is measured on what was typed, before a
// hyphen is added. 33334444 has no separator and becomes 3333-4444; in 11 33334444 the space turns
// into a hyphen, so no second one is inserted.
void SubVerificaTelefone(QString &Texto)
{
    if (Texto.size() < 7 || Texto.size() > 12)
        Funcoes::MyExcept(u"Perdão, '"_s + Texto + u"' não é um número de telefone válido."_s);
    Texto.replace(u' ', u'-');
    if (!Texto.contains(u'-')) Texto.insert(Texto.size() - 4, u'-');
}

// Uses the form's own column list, so positions in the rows match tlColunasDoCliente.
QList<QList<QVariant>> ClientesPeloTelefone(const QString &Telefone) { return ClientesPeloTelefone(Telefone, tlColunasDoCliente()); }

// Finds the customers whose Telefones begins with the given text. The values are bound by their
// order in the list, so each one has to be appended at the moment its condition joins the
// statement.
QList<QList<QVariant>> ClientesPeloTelefone(const QString &Telefone, const QStringList &Colunas)
{
    QString sql = u"SELECT "_s + Colunas.join(u", "_s) + u" FROM Clientes WHERE "_s
                  + DataBase::SrvLikeParam(u"Telefones"_s, u"T"_s);
    // The asterisk makes this a prefix search: 3333-4444 also finds a column that holds that
    // number followed by others.
    QVariantList parametros{DataBase::SrvLikeText(Telefone + u'*')};
    // A number typed reads only its range of the telephones' index, not every customer.
    QString de, ate;
    if (DataBase::SrvNumberPrefixBounds(Telefone, de, ate)) {
        sql += u" AND Telefones >= :De"_s;
        parametros << de;
        if (!ate.isEmpty()) {
            sql += u" AND Telefones < :Ate"_s;
            parametros << ate;
        }
    }
    return TConnection::Default()->Select(sql, parametros).rows;
}

// Tells a telephone from the other things the customer box takes. 3333-4444 loses its hyphen and
// reads as 33334444, so it is one; zero, names and texts with a leading slash are not. The slash
// is how tbPedidosNewRecord hands over a known customer's code.
bool EhTelefone(const QString &Texto)
{
    QString semHifen = Texto;
    semHifen.remove(u'-');
    bool numero = false;
    const qint32 digitos = semHifen.toInt(&numero);
    return numero && digitos != 0 && Texto != u"+" && !Texto.startsWith(u'/');
}

// Resolves a telephone to one customer's columns. One match is returned directly, no match sets
// Nenhum, and several open the look-up. Nenhum is needed because an empty list alone would not
// tell an unknown number from a look-up that returned nothing.
QVariantList ClientePeloTelefone(QWidget *Controle, TField *Campo, const QString &Telefone,
                                 const QStringList &Colunas, bool &Nenhum)
{
    Nenhum = false;
    const auto linhas = ClientesPeloTelefone(Telefone, Colunas);
    if (linhas.size() == 1) return QVariantList(linhas.first().cbegin(), linhas.first().cend());
    if (linhas.isEmpty()) {
        Nenhum = true;
        return {};
    }
    // The look-up, limited to those numbers, for the operator to pick one.
    const QString curinga(DataBase::SrvWildCard(u'*'));
    QVariant escolhido;
    // The search text is a bare asterisk because the filter does the limiting. The filter travels
    // as SQL text, not as a bound parameter, so the number and its bounds are quoted into it.
    FuncoesBusca::ClienteSetText(Controle, Campo, u"*"_s, false,
                                 u"(Telefones LIKE "_s + DataBase::SrvQuotedStr(Telefone + curinga)
                                     + tlFaixaDoTelefone(Telefone) + u')',
                                 Colunas.join(u';'), {}, u"Código"_s, escolhido);
    return escolhido.toList();
}

// Returns one row per product line, not per sale, so the limit of 1000 counts lines and cuts a
// long history at its oldest end. The sort brings the newest sale first, and P.Lançamento in it
// keeps a sale's rows together when two sales share an emission time; the grouping in
// atualizaAnteriores and the repeat button depend on both.
QList<QList<QVariant>> VendasAnteriores(qint32 Cliente)
{
    return TConnection::Default()
        ->Select(u"SELECT P.Lançamento, L.DataDeEmissão, R.Item, R.Produto, R.Preço, R.Observações, R.QDE, "
                 "R.PreçoTotal\n"
                 "FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                 "Pedidos_Produtos R ON P.Código = R.Pedido\n"
                 "WHERE (L.Cliente = :C) AND (L.DataDeEmissão IS NOT NULL) AND (P.Natureza = -1) AND "
                 "(R.SubItem = 0)\n"
                 "ORDER BY L.DataDeEmissão DESC, P.Lançamento DESC, R.Item\n"
                 "LIMIT 1000"_s,
                 QVariantList{Cliente})
        .rows;
}

} // namespace fmDSPreVendasProdutos_TL

// =============================================================================================
// Creating and showing

T_fmDSPreVendasProdutos_TL::T_fmDSPreVendasProdutos_TL(QWidget *parent) : T_fmDSPreVendasProdutos(parent)
{
    // One entry per field: name, type, size and caption. The size of a text field is also the
    // length to which preencheCliente and gravaCliente cut their values. A null caption leaves the
    // field's label as it is.
    const struct {
        const char *nome;
        TFieldType tipo;
        int tamanho;
        const char *rotulo;
    } campos[] = {
        {"Cliente", TFieldType::String, 20, "Cliente"},
        {"Nome", TFieldType::String, 60, "Nome"},
        {"Ativo", TFieldType::Boolean, 0, nullptr},
        {"SubTotal3", TFieldType::Currency, 0, "Total"},
        {"TaxaDeEntrega", TFieldType::Integer, 0, "Taxa de Entrega"},
        {"ValorDaTaxaDeEntrega", TFieldType::Currency, 0, "Valor da taxa de entrega"},
        {"Descontos", TFieldType::Currency, 0, "Descontos"},
        {"Pessoas", TFieldType::Integer, 0, "Pessoas"},
        {"RequisiçãoData", TFieldType::Date, 0, "Data da Requisição"},
        {"RequisiçãoHora", TFieldType::Time, 0, "Hora da Requisição"},
        {"Dinheiro", TFieldType::Currency, 0, "Dinheiro"},
        {"Cheque", TFieldType::Currency, 0, "Cheque"},
        {"Cartão", TFieldType::Smallint, 0, "Cartão"},
        {"Cartão_Número", TFieldType::String, 20, "Número do cartão"},
        {"Cartão_Validade", TFieldType::Integer, 0, "Validade"},
        {"Cartão_CS", TFieldType::Smallint, 0, "Código de segurança"},
        {"CEP", TFieldType::Integer, 0, "CEP"},
        {"Endereço", TFieldType::String, 30, "Endereço"},
        {"Número", TFieldType::Smallint, 0, "Número"},
        {"Complemento", TFieldType::String, 20, "Complemento"},
        {"Bairro", TFieldType::String, 20, "Bairro"},
        {"Cidade", TFieldType::String, 20, "Cidade"},
        {"UF", TFieldType::String, 2, "UF"},
        {"Referência", TFieldType::String, 120, "Referência"},
        {"Telefones", TFieldType::String, 25, "Telefones"},
        {"EMail", TFieldType::String, 40, "EMail"},
        {"Contato", TFieldType::String, 40, "Contato"},
        {"DataDeNascimento", TFieldType::Date, 0, "Aniversário"},
        {"Entrega_Nome", TFieldType::String, 30, "Nome"},
        {"Entrega_CEP", TFieldType::Integer, 0, "CEP"},
        {"Entrega_Endereço", TFieldType::String, 30, "Endereço"},
        {"Entrega_Número", TFieldType::Smallint, 0, "Número"},
        {"Entrega_Complemento", TFieldType::String, 20, "Complemento"},
        {"Entrega_Bairro", TFieldType::String, 20, "Bairro"},
        {"Entrega_Cidade", TFieldType::String, 20, "Cidade"},
        {"Entrega_UF", TFieldType::String, 2, "UF"},
        {"Entrega_Referência", TFieldType::String, 120, "Referência"},
        {"Entrega_Telefones", TFieldType::String, 25, "Telefones"},
        {"Memorando", TFieldType::String, 250, "Memorando"},
    };
    for (const auto &c : campos) {
        const QString nome = QString::fromUtf8(c.nome);
        tbPedidos->AddFieldDef(nome, c.tipo, c.tamanho);
        TField *f = tbPedidos->AddField(nome, c.tipo, fkData, c.tamanho);
        if (c.rotulo) f->DisplayLabel = QString::fromUtf8(c.rotulo);
        if (c.tipo == TFieldType::Currency) f->DisplayFormat = u",0.00"_s;
    }
    // CheckRequiredFields runs before the customer is written, so no customer row is created or
    // updated from an order without a name.
    campo("Nome")->Required = true;
    campo("Número")->DisplayFormat = u"#0000"_s;
    campo("Cartão")->DisplayFormat = u"000"_s;
    campo("Cartão_CS")->DisplayFormat = u"000"_s;
    // The limits apply to the coded value, month × 10000 + year: 12001 is 01/2001 and 122050 is
    // 12/2050. Impossible months fall outside them, as 00/2030 codes to 2030 and 13/2030 to
    // 132030.
    campo("Cartão_Validade")->MinValue = 12001;
    campo("Cartão_Validade")->MaxValue = 122050;
    // The padding restores the zero that the number drops: 52030 gives month 5 and year 2030,
    // shown as 05/2030.
    campo("Cartão_Validade")->OnGetText = [](TField *f, QString &texto, bool) {
        // month × 10000 + year, shown "mm/yyyy"
        texto = f->IsNull() ? QString()
                            : QString::number(f->AsInteger() / 10000).rightJustified(2, u'0') + u'/'
                                  + QString::number(f->AsInteger() % 10000).rightJustified(4, u'0');
    };
    // Keeps the digits, takes the first two as the month and the rest as the year. 05/2030 becomes
    // 052030, then 5 × 10000 + 2030 = 52030. A text without digits clears the field.
    campo("Cartão_Validade")->OnSetText = [](TField *f, const QString &texto) {
        QString digitos = texto;
        digitos.removeIf([](QChar c) { return !c.isDigit(); });
        if (digitos.isEmpty()) {
            f->Clear();
            return;
        }
        if (digitos.size() < 5) Funcoes::MyExcept_Please(u"informe a validade como mês/ano (12/2030)."_s);
        f->SetAsInteger(digitos.left(2).toInt() * 10000 + digitos.mid(2).toInt());
    };
    campo("RequisiçãoData")->DisplayFormat = u"dd/mm/yyyy"_s;
    campo("RequisiçãoHora")->DisplayFormat = u"hh:nn"_s;
    for (const char *cep : {"CEP", "Entrega_CEP"})
        campo(cep)->OnGetText = [](TField *f, QString &texto, bool exibicao) {
            FuncoesBusca::CEPGetText(f, texto, exibicao);
        };

    // ---- The header over the lines
    auto *cabecalho = new QGridLayout;
    cabecalho->setContentsMargins(0, 0, 0, 4);
    cabecalho->setHorizontalSpacing(6);
    // Boxes are created under pnCampos and bound to the order row. Those that go into a sheet move
    // to it when the sheet's layout takes them, yet they stay descendants of pnCampos, which is
    // how FormShow finds them.
    const auto caixa = [this](const QString &nome, const char *campoDoBox) {
        return Caixa<TDBEdit>(pnCampos, nome, dsPedidos, QString::fromUtf8(campoDoBox));
    };
    // The buddy makes the ampersand in a caption work: its Alt shortcut moves the focus to that
    // box.
    const auto rotulo = [this](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, pnCampos);
        l->setBuddy(buddy);
        return l;
    };
    // Only the bound field is set here; the list, key and description come in FormCreate, once the
    // queries exist.
    const auto lookup = [this](const QString &nome, const char *campoDoBox) {
        auto *lc = new TDBLookupComboBox(pnCampos);
        lc->setObjectName(nome);
        lc->SetDataSource(dsPedidos);
        lc->SetDataField(QString::fromUtf8(campoDoBox));
        return lc;
    };
    const auto uf = [this](const QString &nome, const char *campoDoBox) {
        auto *cb = new TDBComboBox(pnCampos);
        cb->setObjectName(nome);
        cb->SetDataSource(dsPedidos);
        cb->SetDataField(QString::fromUtf8(campoDoBox));
        cb->addItems(tlUFs());
        return cb;
    };

    edCliente = caixa(u"edCliente"_s, "Cliente");
    edClienteNome = caixa(u"edClienteNome"_s, "Nome");
    edTaxaDeEntrega = caixa(u"edTaxaDeEntrega"_s, "TaxaDeEntrega");
    // Shares its field with edTaxaDeEntrega, so the fee can be typed as a code or picked by
    // description, and both show the same choice. The card's edCR and lcCR work the same way.
    lcTaxaDeEntrega = lookup(u"lcTaxaDeEntrega"_s, "TaxaDeEntrega");
    lcTaxaDeEntrega->setPlaceholderText(u"(Nenhuma)"_s);
    edValorDaTaxaDeEntrega = caixa(u"edValorDaTaxaDeEntrega"_s, "ValorDaTaxaDeEntrega");
    // The value comes from taxaChange, not from typing. Click focus keeps the box out of the Tab
    // path while its content can still be selected.
    edValorDaTaxaDeEntrega->SetReadOnly(true);
    edValorDaTaxaDeEntrega->setFocusPolicy(Qt::ClickFocus);
    edDescontos = caixa(u"edDescontos"_s, "Descontos");
    edMemorando = caixa(u"edMemorando"_s, "Memorando");
    edDinheiro = caixa(u"edDinheiro"_s, "Dinheiro");
    edCheque = caixa(u"edCheque"_s, "Cheque");
    edCR = caixa(u"edCR"_s, "Cartão");
    lcCR = lookup(u"lcCR"_s, "Cartão");
    lcCR->setPlaceholderText(u"(Nenhum)"_s);
    edCRNumero = caixa(u"edCRNumero"_s, "Cartão_Número");
    edCRValidade = caixa(u"edCRValidade"_s, "Cartão_Validade");
    edCRCS = caixa(u"edCRCS"_s, "Cartão_CS");
    edCRCS->hide();
    edCRCS->setEnabled(false);
    edContato = caixa(u"edContato"_s, "Contato");
    edPessoas = caixa(u"edPessoas"_s, "Pessoas");
    edRequisicaoD = caixa(u"edRequisicaoD"_s, "RequisiçãoData");
    edRequisicaoH = caixa(u"edRequisicaoH"_s, "RequisiçãoHora");

    cabecalho->addWidget(rotulo(u"&Cód. ou telefone:"_s, edCliente), 0, 0);
    cabecalho->addWidget(edCliente, 0, 1);
    cabecalho->addWidget(rotulo(u"&Nome:"_s, edClienteNome), 0, 2);
    cabecalho->addWidget(edClienteNome, 0, 3, 1, 5);
    cabecalho->addWidget(rotulo(u"Ta&xa de entrega:"_s, edTaxaDeEntrega), 1, 0);
    cabecalho->addWidget(edTaxaDeEntrega, 1, 1);
    cabecalho->addWidget(lcTaxaDeEntrega, 1, 2, 1, 2);
    cabecalho->addWidget(rotulo(u"Valor Tx:"_s, edValorDaTaxaDeEntrega), 1, 4);
    cabecalho->addWidget(edValorDaTaxaDeEntrega, 1, 5);
    cabecalho->addWidget(rotulo(u"&Descontos:"_s, edDescontos), 1, 6);
    cabecalho->addWidget(edDescontos, 1, 7);
    for (QWidget *w : {static_cast<QWidget *>(edCliente), static_cast<QWidget *>(edTaxaDeEntrega),
                       static_cast<QWidget *>(edValorDaTaxaDeEntrega), static_cast<QWidget *>(edDescontos)})
        w->setFixedWidth(100);

    // The kind's sheet: paid at the door, or the pre-order's day.
    pcAtendimento = new QTabWidget(pnCampos);
    pcAtendimento->setObjectName(u"pcAtendimento"_s);
    auto *tsDelivery = new QWidget;
    auto *gd = new QGridLayout(tsDelivery);
    gd->addWidget(rotulo(u"Din&heiro:"_s, edDinheiro), 0, 0);
    gd->addWidget(edDinheiro, 0, 1);
    gd->addWidget(rotulo(u"Che&que:"_s, edCheque), 0, 2);
    gd->addWidget(edCheque, 0, 3);
    gd->addWidget(rotulo(u"Car&tão:"_s, edCR), 0, 4);
    gd->addWidget(edCR, 0, 5);
    gd->addWidget(lcCR, 0, 6);
    gd->addWidget(rotulo(u"Nú&mero:"_s, edCRNumero), 1, 0);
    gd->addWidget(edCRNumero, 1, 1, 1, 3);
    gd->addWidget(rotulo(u"&Validade:"_s, edCRValidade), 1, 4);
    gd->addWidget(edCRValidade, 1, 5);
    gd->addWidget(edCRCS, 1, 6);
    // This sheet must be added first: FormShow addresses the sheets by position, 0 for the
    // delivery and 1 for the pre-order.
    pcAtendimento->addTab(tsDelivery, u"Delivery"_s);
    auto *tsEncomenda = new QWidget;
    auto *ge = new QGridLayout(tsEncomenda);
    ge->addWidget(rotulo(u"C&ontato:"_s, edContato), 0, 0);
    ge->addWidget(edContato, 0, 1, 1, 3);
    ge->addWidget(rotulo(u"&Pessoas:"_s, edPessoas), 0, 4);
    ge->addWidget(edPessoas, 0, 5);
    ge->addWidget(rotulo(u"&Requisição:"_s, edRequisicaoD), 1, 0);
    ge->addWidget(edRequisicaoD, 1, 1);
    ge->addWidget(rotulo(u"às"_s, edRequisicaoH), 1, 2);
    ge->addWidget(edRequisicaoH, 1, 3);
    pcAtendimento->addTab(tsEncomenda, u"Encomenda"_s);
    cabecalho->addWidget(pcAtendimento, 2, 0, 1, 8);

    // The additional data: the customer, the destination, the previous sales.
    pcDados = new QTabWidget(pnCampos);
    pcDados->setObjectName(u"pcDados"_s);
    auto *tsCliente = new QWidget;
    auto *gc = new QGridLayout(tsCliente);
    edCEP = caixa(u"edCEP"_s, "CEP");
    edEndereco = caixa(u"edEndereco"_s, "Endereço");
    edNumero = caixa(u"edNumero"_s, "Número");
    edComplemento = caixa(u"edComplemento"_s, "Complemento");
    edBairro = caixa(u"edBairro"_s, "Bairro");
    edCidade = caixa(u"edCidade"_s, "Cidade");
    cbUF = uf(u"cbUF"_s, "UF");
    edReferencia = caixa(u"edReferencia"_s, "Referência");
    edTelefones = caixa(u"edTelefones"_s, "Telefones");
    edEMail = caixa(u"edEMail"_s, "EMail");
    edDataDeNascimento = caixa(u"edDataDeNascimento"_s, "DataDeNascimento");
    const struct {
        const char *texto;
        QWidget *box;
    } dadosDoCliente[] = {{"CEP:", edCEP},           {"&Endereço:", edEndereco},   {"Nº:", edNumero},
                          {"Compl.:", edComplemento}, {"&Bairro:", edBairro},       {"Cidade:", edCidade},
                          {"UF:", cbUF},              {"Referência:", edReferencia}, {"Telefones:", edTelefones},
                          {"E-mail:", edEMail},       {"Aniversário:", edDataDeNascimento}};
    int n = 0;
    for (const auto &d : dadosDoCliente) {
        // Three pairs of caption and box per row, each pair taking two columns. Item 4, the
        // district, lands in row 4 / 3 = 1 with its caption in column (4 % 3) × 2 = 2 and its box
        // in column 3.
        gc->addWidget(rotulo(QString::fromUtf8(d.texto), d.box), n / 3, (n % 3) * 2);
        gc->addWidget(d.box, n / 3, (n % 3) * 2 + 1);
        ++n;
    }
    pcDados->addTab(tsCliente, u"&1. Dados do Cliente"_s);

    auto *tsDestino = new QWidget;
    auto *gt = new QGridLayout(tsDestino);
    edEntrega_Nome = caixa(u"edEntrega_Nome"_s, "Entrega_Nome");
    edEntrega_CEP = caixa(u"edEntrega_CEP"_s, "Entrega_CEP");
    edEntrega_Endereco = caixa(u"edEntrega_Endereco"_s, "Entrega_Endereço");
    edEntrega_Numero = caixa(u"edEntrega_Numero"_s, "Entrega_Número");
    edEntrega_Complemento = caixa(u"edEntrega_Complemento"_s, "Entrega_Complemento");
    edEntrega_Bairro = caixa(u"edEntrega_Bairro"_s, "Entrega_Bairro");
    edEntrega_Cidade = caixa(u"edEntrega_Cidade"_s, "Entrega_Cidade");
    cbEntrega_UF = uf(u"cbEntrega_UF"_s, "Entrega_UF");
    edEntrega_Referencia = caixa(u"edEntrega_Referencia"_s, "Entrega_Referência");
    edEntrega_Telefones = caixa(u"edEntrega_Telefones"_s, "Entrega_Telefones");
    const struct {
        const char *texto;
        QWidget *box;
    } dadosDoDestino[] = {{"Nome:", edEntrega_Nome},         {"CEP:", edEntrega_CEP},
                          {"Endereço:", edEntrega_Endereco}, {"Nº:", edEntrega_Numero},
                          {"Compl.:", edEntrega_Complemento}, {"Bairro:", edEntrega_Bairro},
                          {"Cidade:", edEntrega_Cidade},     {"UF:", cbEntrega_UF},
                          {"Referência:", edEntrega_Referencia}, {"Telefones:", edEntrega_Telefones}};
    // The counter starts again so that the second sheet fills from its own top row.
    n = 0;
    for (const auto &d : dadosDoDestino) {
        gt->addWidget(rotulo(QString::fromUtf8(d.texto), d.box), n / 3, (n % 3) * 2);
        gt->addWidget(d.box, n / 3, (n % 3) * 2 + 1);
        ++n;
    }
    pcDados->addTab(tsDestino, u"&2. Dados do Destinatário"_s);

    auto *tsAnteriores = new QWidget;
    auto *va = new QVBoxLayout(tsAnteriores);
    tvPedidosAnteriores = new QTreeWidget(tsAnteriores);
    tvPedidosAnteriores->setObjectName(u"tvPedidosAnteriores"_s);
    tvPedidosAnteriores->setHeaderLabels({u"Emissão / Produto"_s, u"Preço"_s, u"QDE"_s, u"Prç total"_s});
    tvPedidosAnteriores->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvPedidosAnteriores->setDragEnabled(true);
    // Rows can leave this tree but nothing can be dropped on it. A drop on the product lines is
    // handled in eventFilter, which repeats the whole sale.
    tvPedidosAnteriores->setDragDropMode(QAbstractItemView::DragOnly);
    tvPedidosAnteriores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbSomaAnteriores = new QLabel(tsAnteriores);
    lbSomaAnteriores->setObjectName(u"lbSomaAnteriores"_s);
    lbSomaAnteriores->setAlignment(Qt::AlignRight);
    va->addWidget(tvPedidosAnteriores, 1);
    va->addWidget(lbSomaAnteriores);
    pcDados->addTab(tsAnteriores, u"&3. Pedidos Anteriores"_s);
    // The destination and previous-sales sheets stay out of sight; their fields still work.
    for (int i : {1, 2}) {
        pcDados->setTabVisible(i, false);
        pcDados->setTabEnabled(i, false);
    }
    cabecalho->addWidget(pcDados, 3, 0, 1, 8);
    buUltimoPedido = new QPushButton(u"Repetir (F4) >>"_s, pnCampos);
    buUltimoPedido->setObjectName(u"buUltimoPedido"_s);
    // Stays disabled until atualizaAnteriores finds a previous sale for the customer.
    buUltimoPedido->setEnabled(false);
    connect(buUltimoPedido, &QPushButton::clicked, this, [this] {
        // The first entry belongs to the latest sale because VendasAnteriores sorts the newest
        // first.
        if (!anteriores_.isEmpty()) RepetirPedido(anteriores_.first().Lancamento);
    });
    cabecalho->addWidget(rotulo(u"Memora&ndo:"_s, edMemorando), 4, 0);
    cabecalho->addWidget(edMemorando, 4, 1, 1, 6);
    cabecalho->addWidget(buUltimoPedido, 4, 7);
    // Column 3, under the customer's name, takes the spare width, since the boxes for codes and
    // amounts have a fixed one.
    cabecalho->setColumnStretch(3, 1);
    // Position 0 puts the header above what the base class laid out in the panel. It is inserted
    // only if that layout is a box layout.
    if (auto *raiz = qobject_cast<QBoxLayout *>(pnCampos->layout())) raiz->insertLayout(0, cabecalho);

    // The total box shows the lines with the fee, less the discount.
    edSubTotal->SetDataField(u"SubTotal3"_s);
    cgProdutos->setAcceptDrops(true);
    // Drag and drop events meant for the product lines pass through this form's eventFilter before
    // the grid sees them.
    cgProdutos->installEventFilter(this);

    cgProdutos->SetRowCount(5);
    cgProdutos->SetPanelHeight(25);
    resize(900, 640);
}

// The handlers are lambdas that capture this form. Once this body ends the base destructors run,
// and a handler fired by the dataset from then on would act on a form already partly destroyed, so
// they are detached here.
T_fmDSPreVendasProdutos_TL::~T_fmDSPreVendasProdutos_TL()
{
    tbPedidos->AfterPost = nullptr;
    for (TField *f : tbPedidos->Fields()) {
        f->OnSetText = nullptr;
        f->OnValidate = f->OnChange = nullptr;
        f->OnGetText = nullptr;
    }
}

// The names are UTF-8 literals; converting them here lets accented ones such as RequisiçãoData
// match the field names.
TField *T_fmDSPreVendasProdutos_TL::campo(const char *nome) const { return tbPedidos->FieldByName(QString::fromUtf8(nome)); }

void T_fmDSPreVendasProdutos_TL::FormCreate()
{
    TField *cliente = campo("Cliente");
    // Typed text does not go straight into the field: it may be a telephone, a code after a slash
    // or a search text, and clienteSetText decides which.
    cliente->OnSetText = [this](TField *f, const QString &t) { clienteSetText(f, t); };
    FuncoesBusca::SetFieldCliente(cliente);
    campo("Nome")->OnSetText = [this](TField *f, const QString &t) { nomeSetText(f, t); };
    // The list names the seven address fields handed to CEPEndereco. The destination's handler
    // below passes the same seven with their Entrega_ prefix, so that one address does not
    // overwrite the other.
    campo("Endereço")->OnSetText = [this](TField *f, const QString &t) {
        FuncoesBusca::CEPEndereco(f, t, edEndereco, u"CEP;Endereço;Número;Complemento;Bairro;Cidade;UF"_s);
    };
    campo("Entrega_Endereço")->OnSetText = [this](TField *f, const QString &t) {
        FuncoesBusca::CEPEndereco(f, t, edEntrega_Endereco,
                                  u"Entrega_CEP;Entrega_Endereço;Entrega_Número;Entrega_Complemento;Entrega_Bairro;"
                                  "Entrega_Cidade;Entrega_UF"_s);
    };
    campo("EMail")->OnSetText = [](TField *f, const QString &t) { dm::flSetText(f, t.toLower()); };
    campo("RequisiçãoData")->EditMask = Funcoes::DateEditMask();
    campo("RequisiçãoHora")->EditMask = u"!90:00;1;_"_s;
    campo("TaxaDeEntrega")->DisplayFormat = Constantes::FormatoDoProduto;
    campo("TaxaDeEntrega")->EditFormat = u"0"_s;
    // Start of a chain: the fee's code sets the fee's value, the value's own handler recalculates
    // the total, and the total's calculation reopens or closes the boxes.
    campo("TaxaDeEntrega")->OnChange = [this](TField *) { taxaChange(); };
    campo("Descontos")->OnValidate = [this](TField *f) { descontosValidate(f); };
    // SubTotal3 is the field totais writes. It is kept off this list, as otherwise each
    // recalculation would start another.
    for (const char *nome : {"SubTotal", "ValorDaTaxaDeEntrega", "Descontos"})
        campo(nome)->OnChange = [this](TField *) { totais(); };
    // These three decide whether other boxes are open: cash and cheque for the next means of
    // payment, the recipient's name for the rest of the destination.
    for (const char *nome : {"Dinheiro", "Cheque", "Entrega_Nome"})
        campo(nome)->OnChange = [this](TField *) { abreCaixas(); };
    campo("Cartão")->OnChange = [this](TField *) { cartaoChange(); };
    campo("SubTotal3")->Tag |= ZeroEhValor | ComSinal;

    // The cast gives null both when there is no sales data module and when it is of another class,
    // so either case falls to the form's own list.
    if (auto *dados = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) {
        qeTaxas_ = dados->qeTaxasDeEntrega;
        lcTaxaDeEntrega->SetListSource(dados->dsTaxasDeEntrega);
    } else {
        // Without the sales data module (a window opened on its own): the same list, kept here.
        qeTaxas_ = tlLista(this, u"qeTaxasDeEntrega"_s, tlSqlDasTaxas());
        auto *fonte = new TDataSource(this);
        fonte->SetDataSet(qeTaxas_);
        lcTaxaDeEntrega->SetListSource(fonte);
    }
    lcTaxaDeEntrega->SetKeyField(u"Código"_s);
    lcTaxaDeEntrega->SetListField(u"Descrição"_s);
    // Lists the active card methods that the logged-in user's Direitos allow according to the
    // Regras column. The list is read once, when the form is created.
    qeCartoes_ = tlLista(this, u"qeCartoes"_s,
                         u"SELECT Código, Descrição, Ativo FROM FormasDePagamento WHERE "_s
                             + DataBase::SrvByteInByteSet(int(Funcoes::InfoSessao().Direitos), u"Regras"_s, false)
                             + u" AND (Espécie = "_s + QString::number(tlEspecieCartao) + u") AND (Ativo = "_s
                             + DataBase::SrvTrue() + u") ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    auto *cartoes = new TDataSource(this);
    cartoes->SetDataSet(qeCartoes_);
    lcCR->SetListSource(cartoes);
    lcCR->SetKeyField(u"Código"_s);
    lcCR->SetListField(u"Descrição"_s);
    tbPedidos->AfterPost = [this](TDataSet *) { depoisDeGravar(); };

    // The handlers and list sources are already in place at this point, so whatever the base class
    // does to the order row here goes through them.
    T_fmDSPreVendasProdutos::FormCreate();
    // The order follows the screen from top to bottom. The calculated fee value, the hidden
    // security code and the boxes of the hidden destination sheet are left out.
    OrdenaTabulacao({edCliente, edClienteNome, edTaxaDeEntrega, lcTaxaDeEntrega, edDescontos, edDinheiro, edCheque, edCR,
                     lcCR, edCRNumero, edCRValidade, edContato, edPessoas, edRequisicaoD, edRequisicaoH, edCEP,
                     edEndereco, edNumero, edComplemento, edBairro, edCidade, cbUF, edReferencia, edTelefones, edEMail,
                     edDataDeNascimento, edMemorando});
    ExigirProdutos = 1;
    DataBase::AbreDataSet(qeTaxas_);
    DataBase::AbreDataSet(qeCartoes_);
}

void T_fmDSPreVendasProdutos_TL::FormShow()
{
    T_fmDSPreVendasProdutos::FormShow();
    // The sheet of the other kind is hidden, not removed, so its boxes and their fields remain for
    // the code that reads them.
    pcAtendimento->setTabVisible(0, delivery());
    pcAtendimento->setTabVisible(1, encomenda());
    pcAtendimento->setCurrentIndex(delivery() ? 0 : 1);
    // Mode 4 shows an order without letting it be changed. The loop closes edit boxes and combos,
    // at whatever depth of the panel they sit; the buttons are dealt with one by one after it.
    if (Modo == 4) {
        for (QWidget *w : pnCampos->findChildren<QWidget *>()) {
            if (qobject_cast<TDBEdit *>(w) || qobject_cast<QComboBox *>(w)) {
                // The line boxes were handled by the order entry.
                if (w->parentWidget() && w->parentWidget()->parentWidget() == cgProdutos) continue;
                // The total and the item count stay enabled in this mode too.
                if (w != edSubTotal && w != edItens) w->setEnabled(false);
            }
        }
        buUltimoPedido->setEnabled(false);
        buOK->setEnabled(false);
        buCancelar->setText(u"Fechar"_s);
        buCancelar->setFocus(Qt::OtherFocusReason);
        return;
    }
    abreCaixas();
    // A new order starts at the customer, on whom the price level and the fee depend. The other
    // modes go straight to the product box.
    if (Modo == 1) edCliente->setFocus(Qt::OtherFocusReason);
    else edProduto->setFocus(Qt::OtherFocusReason);
}

// F4 without Shift, Ctrl or Alt repeats the last sale. Zeroing Key marks it as used and the base
// class is not called. With the button disabled, or with a modifier as in Alt+F4, the key follows
// the normal path.
void T_fmDSPreVendasProdutos_TL::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F4 && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (buUltimoPedido->isEnabled()) {
            buUltimoPedido->click();
            Key = 0;
            return;
        }
    }
    T_fmDSPreVendasProdutos::FormKeyDown(Key, Shift);
}

// =============================================================================================
// The order row

void T_fmDSPreVendasProdutos_TL::tbPedidosNewRecord(TDataSet *DataSet)
{
    T_fmDSPreVendasProdutos::tbPedidosNewRecord(DataSet);
    pcDados->setCurrentIndex(0);
    NivelDePreco = InfoTipo.Preco;
    // A value that equals neither a customer's code nor the empty text, so the call to
    // atualizaAnteriores at the end refreshes the list even for a row without a customer.
    clienteDosAnteriores_ = QStringLiteral("\x01");
    if (Modo == 2 || Modo == 4) {
        // While this flag is up, the handlers accept saved data as it is: an inactive customer is
        // not refused, no fee is proposed, the discount is not checked and no question is asked
        // about a new customer. The rollback restores the flag even if a field raises an
        // exception.
        const QScopedValueRollback carregando(Carregando, true);
        const FuncoesGrava::TInfoLancamento &l = InfoLancamento;
        // The slash marks the text as a code. Without it, clienteSetText would take the number for
        // a telephone.
        if (!l.Cliente.isEmpty()) campo("Cliente")->SetText(u'/' + l.Cliente);
        if (encomenda()) {
            if (!l.DataDeRequisicao.isNull()) {
                // One stored moment is split over two fields, and Gravar adds them together again.
                campo("RequisiçãoData")->SetAsDateTime(l.DataDeRequisicao.datePart());
                campo("RequisiçãoHora")->SetAsDateTime(l.DataDeRequisicao.timePart());
            }
            campo("Pessoas")->SetAsInteger(l.Homens);
        }
        if (l.Frete > 0 && !Funcoes::FreteEServico()) campo("TaxaDeEntrega")->SetAsInteger(l.Frete);
        if (l.Abatimento > Currency()) campo("Descontos")->SetAsCurrency(l.Abatimento);
        if (!l.Memorando.isEmpty()) campo("Memorando")->SetAsString(l.Memorando);
        campo("Dinheiro")->SetAsCurrency(l.Dinheiro);
        if (l.Dinheiro == Currency()) {
            campo("Cheque")->SetAsCurrency(l.Cheque);
            if (l.Cheque == Currency() && l.Cartao > 0) {
                campo("Cartão")->SetAsInteger(l.Cartao);
                // Kept as it was stored: masked.
                if (!l.Cartao_Numero.isEmpty()) campo("Cartão_Número")->SetAsString(l.Cartao_Numero);
                if (l.Cartao_Validade > 0) campo("Cartão_Validade")->SetAsInteger(l.Cartao_Validade);
            }
        }
        if (!l.Entrega_Nome.isEmpty()) {
            // The name goes first: while it is empty abreCaixas keeps the other destination fields
            // closed and clears them.
            campo("Entrega_Nome")->SetAsString(l.Entrega_Nome);
            if (l.Entrega_CEP > 0) campo("Entrega_CEP")->SetAsInteger(l.Entrega_CEP);
            // Leaves the field Null for an empty text, the same state abreCaixas produces for a
            // closed box.
            const auto texto = [this](const char *nome, const QString &v) {
                if (!v.isEmpty()) campo(nome)->SetAsString(v);
            };
            texto("Entrega_Endereço", l.Entrega_Endereco);
            if (l.Entrega_Numero > 0) campo("Entrega_Número")->SetAsInteger(l.Entrega_Numero);
            texto("Entrega_Complemento", l.Entrega_Complemento);
            texto("Entrega_Bairro", l.Entrega_Bairro);
            texto("Entrega_Cidade", l.Entrega_Cidade);
            texto("Entrega_UF", l.Entrega_UF);
            texto("Entrega_Telefones", l.Entrega_Telefones);
            texto("Entrega_Referência", l.Entrega_Referencia);
        }
    }
    // Runs for a blank order too, which starts with a total of 0 + 0 - 0 and with its boxes
    // already opened or closed to match.
    totais();
    abreCaixas();
    atualizaAnteriores();
}

// Recomputes which boxes are open from the current values, so it can be called after any change.
// Clearing a field fires the handler that calls this method again; abrindo_ turns that inner call
// into a no-op. The order of the steps matters, since each means of payment depends on the ones
// before it.
void T_fmDSPreVendasProdutos_TL::abreCaixas()
{
    if (Modo == 4 || abrindo_ || !tbPedidos->Active()) return;
    const QScopedValueRollback guarda(abrindo_, true);
    const bool editando = tbPedidos->isEditing();
    // A closed box also loses its value unless limpa is false, so what Gravar reads matches what
    // the operator could see. exigida counts only while the box is open; a required field behind a
    // closed box could not be filled in and would block the post.
    const auto abre = [&](std::initializer_list<QWidget *> caixas, std::initializer_list<const char *> campos,
                          bool aberta, bool limpa = true, bool exigida = false) {
        for (QWidget *w : caixas) w->setEnabled(aberta);
        for (const char *nome : campos) {
            TField *f = campo(nome);
            f->Required = aberta && exigida;
            // Clearing needs the row in edit mode, and skipping Null fields avoids change events
            // that change nothing.
            if (!aberta && limpa && editando && !f->IsNull()) f->Clear();
        }
    };
    abre({edDescontos}, {"Descontos"}, Funcoes::PermiteDescontos());
    abre({edRequisicaoD, edRequisicaoH}, {"RequisiçãoData", "RequisiçãoHora"}, encomenda(), true, true);
    abre({edContato, edPessoas}, {"Pessoas"}, encomenda());
    abre({edDinheiro}, {"Dinheiro"}, delivery());
    // No field is named here, so with the fee charged as a service line these boxes close but
    // TaxaDeEntrega keeps its value.
    abre({edTaxaDeEntrega, lcTaxaDeEntrega}, {}, !Funcoes::FreteEServico(), false);
    const Currency subTotal = campo("SubTotal")->AsCurrency();
    const Currency dinheiro = campo("Dinheiro")->AsCurrency();
    // Each means of payment opens only while the earlier ones leave something to pay. With a
    // subtotal of 50 and 30 in cash the cheque opens; a cheque of 20 then keeps the card closed,
    // because 50 is not greater than 50.
    abre({edCheque}, {"Cheque"}, delivery() && subTotal > dinheiro);
    // Read after the step above, not together with the cash: closing the cheque box may just have
    // cleared it, and an old amount would wrongly keep the card closed.
    const Currency cheque = campo("Cheque")->AsCurrency();
    abre({edCR, lcCR}, {"Cartão"}, delivery() && subTotal > dinheiro + cheque);
    // Number and expiry are asked for, and then required, only with a card chosen and with the
    // payment settings requesting the details of card payments.
    const bool detalhes = delivery() && Funcoes::InformacoesDaFormaDePagamento(tlEspecieCartao)
                          && campo("Cartão")->AsInteger() > 0;
    abre({edCRNumero, edCRValidade}, {"Cartão_Número", "Cartão_Validade"}, detalhes, true, true);
    // The security code is never asked for.
    abre({edCRCS}, {"Cartão_CS"}, false);
    abre({edEntrega_CEP, edEntrega_Endereco, edEntrega_Numero, edEntrega_Complemento, edEntrega_Bairro,
          edEntrega_Cidade, cbEntrega_UF, edEntrega_Referencia, edEntrega_Telefones},
         {"Entrega_CEP", "Entrega_Endereço", "Entrega_Número", "Entrega_Complemento", "Entrega_Bairro", "Entrega_Cidade",
          "Entrega_UF", "Entrega_Referência", "Entrega_Telefones"},
         !campo("Entrega_Nome")->AsString().isEmpty());
}

// Fills an empty box with a likely value when the focus enters it. The base class goes first, and
// nothing is proposed in mode 4 or while the row is not being edited.
void T_fmDSPreVendasProdutos_TL::ControlEnter(QWidget *Sender)
{
    T_fmDSPreVendasProdutos::ControlEnter(Sender);
    if (!tbPedidos->isEditing() || Modo == 4) return;
    // Acts only for the box that received the focus and only if its field is still Null, so a
    // typed value is not replaced. Selecting the text lets the operator type over the proposal.
    const auto proposta = [&](TDBEdit *caixa, const char *nome, const std::function<void(TField *)> &preenche) {
        TField *f = campo(nome);
        if (Sender != caixa || !f->IsNull() || f->ReadOnly || !caixa->isEnabled()) return;
        preenche(f);
        caixa->selectAll();
    };
    proposta(edCidade, "Cidade", [](TField *f) {
        const QString cidade = Funcoes::DadosDaEmpresa().Cidade;
        if (!cidade.isEmpty()) f->SetAsString(cidade);
    });
    // Proposes the rest of the total: with 80 to pay and 30 in cash, the cheque gets 50. When the
    // cash covers the total the box stays empty.
    proposta(edCheque, "Cheque", [this](TField *f) {
        const Currency total = campo("SubTotal3")->AsCurrency();
        const Currency dinheiro = campo("Dinheiro")->AsCurrency();
        if (dinheiro < total) f->SetAsCurrency(total - dinheiro);
    });
    proposta(edRequisicaoD, "RequisiçãoData", [](TField *f) { f->SetAsDateTime(TDateTime::today()); });
    proposta(edRequisicaoH, "RequisiçãoHora", [](TField *f) { f->SetAsDateTime(TDateTime::now().timePart()); });
    // The combo is not a TDBEdit, so it cannot go through the helper above and repeats its Null
    // test here.
    if (Sender == cbUF && campo("UF")->IsNull() && !Funcoes::DadosDaEmpresa().UF.isEmpty())
        campo("UF")->SetAsString(Funcoes::DadosDaEmpresa().UF);
}

// =============================================================================================
// The customer

void T_fmDSPreVendasProdutos_TL::clienteSetText(TField *Sender, const QString &Text)
{
    // Ends the edit of a product line before the customer changes, because the price level may
    // change with the customer.
    if (tbProdutos->isEditing()) DBControls::CheckBrowseMode(tbProdutos);
    QString texto = Text.trimmed();
    bool numero = false;
    const qint32 valor = texto.toInt(&numero);
    // A plain number above 1 is read as a telephone and must have the form of one: 33334444
    // becomes 3333-4444 and 12345 is refused. A number typed with its hyphen does not convert to
    // an integer, so it skips this check and is recognised by EhTelefone below.
    if (numero && valor > 1) fmDSPreVendasProdutos_TL::SubVerificaTelefone(texto);

    const bool telefone = fmDSPreVendasProdutos_TL::EhTelefone(texto);
    const QStringList &colunas = tlColunasDoCliente();

    QVariantList valores;
    if (telefone) {
        bool nenhum = false;
        valores = fmDSPreVendasProdutos_TL::ClientePeloTelefone(edCliente, Sender, texto, colunas, nenhum);
        if (nenhum) {
            // Nobody has this number yet: a new customer.
            for (int i = 0; i < colunas.size(); ++i) valores.append(QVariant());
            // The code stays Null, so the Cliente field ends up empty and gravaCliente will insert
            // a new customer with this number.
            valores[colunas.indexOf(u"Telefones"_s)] = texto;
        }
    } else {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(edCliente, Sender, texto, false, {}, colunas.join(u';'), {}, u"Código"_s,
                                     resultado);
        valores = resultado.toList();
    }
    while (valores.size() < colunas.size()) valores.append(QVariant());

    // Position 0 is the code and -1 stands for no customer chosen. An inactive customer is refused
    // before any field is filled, except while a saved order is loading.
    const qint64 codigo = Funcoes::VarIsNullOrEmpty(valores.value(0)) ? -1 : valores.value(0).toLongLong();
    if (!Carregando && codigo > 0 && !Funcoes::VarAsBoolean(valores.value(2)))
        Funcoes::MyExcept(u"Desculpe, este cliente está desativado."_s);
    preencheCliente(valores);

    const QString cliente = Sender->AsString();
    // Starts again from the order type's level, so the level of a customer chosen earlier does not
    // remain.
    NivelDePreco = InfoTipo.Preco;
    // The customer's own level matters only when more than one sale price is in use. It comes from
    // the type of customer; a type without a price level leaves the order type's level in force.
    if (Funcoes::PrecosDeVenda() > 1 && !cliente.isEmpty() && cliente != u"0") {
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoCliente(cliente, info);
        FuncoesInfo::TInfoTipoDeCliente tipo;
        if (info.TipoDeCliente > 0) FuncoesInfo::GetInfoTipoDeCliente(info.TipoDeCliente, tipo);
        if (tipo.Preco > 0) NivelDePreco = tipo.Preco;
    }
    // A saved order shows the fee it was saved with, not the customer's latest one.
    if (!Carregando) propoeTaxa();
    atualizaAnteriores();
}

// Writes one value per column of tlColunasDoCliente into the row. An empty value clears its field,
// so nothing of a customer chosen before is left behind.
void T_fmDSPreVendasProdutos_TL::preencheCliente(const QVariantList &Valores)
{
    const QStringList &colunas = tlColunasDoCliente();
    for (int i = 0; i < colunas.size(); ++i) {
        // The first column is called Código in the table but Cliente in the order row; the others
        // have the same name in both.
        TField *f = tbPedidos->FieldByName(i == 0 ? u"Cliente"_s : colunas.at(i));
        const QVariant v = Valores.value(i);
        if (Funcoes::VarIsNullOrEmpty(v)) {
            f->Clear();
        } else if (i == 0) {
            f->SetAsString(QString::number(v.toLongLong()));
        } else if (f->DataType() == TFieldType::Integer || f->DataType() == TFieldType::Smallint) {
            // The table may hold separators that a numeric field cannot take: 01310-100 is reduced
            // to 01310100 and stored as 1310100. A text without digits leaves the field empty.
            QString d = v.toString();
            d.removeIf([](QChar c) { return !c.isDigit(); });
            if (d.isEmpty()) f->Clear();
            else f->SetAsInteger(d.toInt());
        } else if (f->DataType() == TFieldType::String) {
            // The table's column may be longer than the form's field, so the text is cut to the
            // field's size.
            f->SetAsString(v.toString().left(f->Size()));
        } else {
            f->SetValue(v);
        }
    }
}

// Changing the name of a chosen customer may mean a correction or another person. If the operator
// confirms a new customer, the code is cleared so that gravaCliente inserts a row instead of
// renaming the existing one; the address and telephone stay as a start for the new row.
void T_fmDSPreVendasProdutos_TL::nomeSetText(TField *Sender, const QString &Text)
{
    dm::flSetText(Sender, Text);
    if (Carregando || Text.trimmed().isEmpty() || campo("Cliente")->AsString().isEmpty()) return;
    if (Funcoes::Confirma(u"Trata-se de um novo cliente?"_s, false)) {
        for (const char *nome : {"Cliente", "EMail", "DataDeNascimento"}) campo(nome)->Clear();
    }
}

// =============================================================================================
// The delivery fee and the totals

void T_fmDSPreVendasProdutos_TL::propoeTaxa()
{
    // With the fee charged as a service, it is a product line and SubDelivery proposes it.
    if (Funcoes::FreteEServico()) return;
    bool numero = false;
    const qint32 cliente = campo("Cliente")->AsString().toInt(&numero);
    if (!numero || cliente <= 0) {
        campo("TaxaDeEntrega")->Clear();
        return;
    }
    TConnection *c = TConnection::Default();
    // Looks for the customer's latest sale with a fee. Combining Tipo with 16 by exclusive or
    // removes the sale bit: 22 gives 6 and 23 gives 7, so both match, while a plain 6 gives 22 and
    // does not. The fee must also still exist as a product of type G.
    const auto linhas =
        c->Select(u"SELECT DataDaInclusão, Frete FROM Lançamentos WHERE (Cliente = :C) AND ("_s
                      + DataBase::SrvBwXor(u"Tipo"_s, u"16"_s) + u" IN (6, 7)) AND (ValorDoFrete IS NOT NULL) AND "
                                                                  "(Frete IN (SELECT Código FROM Produtos WHERE Tipo = "_s
                      + DataBase::SrvQuotedStr(u"G"_s) + u")) ORDER BY DataDaInclusão DESC, Código DESC"_s,
                  QVariantList{cliente})
            .rows;
    if (linhas.isEmpty()) return;
    // Position 1 is Frete; the date in position 0 serves the sort.
    const qint32 frete = Funcoes::VarAsInteger(linhas.first().value(1));
    if (frete >= 1) campo("TaxaDeEntrega")->SetAsInteger(frete);
}

// Copies the price of the chosen fee into the order row. Zero counts as no fee. Writing or
// clearing the value fires its own handler, which brings the total up to date.
void T_fmDSPreVendasProdutos_TL::taxaChange()
{
    TField *taxa = campo("TaxaDeEntrega");
    TField *valor = campo("ValorDaTaxaDeEntrega");
    if (taxa->IsNull() || taxa->AsInteger() == 0) {
        valor->Clear();
        return;
    }
    // Opened on demand, so a fee set while the list is closed can still be found.
    if (!qeTaxas_->Active()) DataBase::AbreDataSet(qeTaxas_);
    if (!qeTaxas_->Locate(u"Código"_s, taxa->AsInteger()))
        throw EAssertionFailed(u"Desculpe, taxa de entrega não encontrada."_s);
    valor->SetAsCurrency(qeTaxas_->FieldByName(u"Preço"_s)->AsCurrency());
}

// Lines plus fee less discount: 50 + 8 - 5 = 53. The boxes are checked afterwards because a new
// subtotal may open or close the cheque and the card.
void T_fmDSPreVendasProdutos_TL::totais()
{
    campo("SubTotal3")->SetAsCurrency(campo("SubTotal")->AsCurrency() + campo("ValorDaTaxaDeEntrega")->AsCurrency()
                                      - campo("Descontos")->AsCurrency());
    abreCaixas();
}

void T_fmDSPreVendasProdutos_TL::descontosValidate(TField *Sender)
{
    dm::flValidate(Sender);
    if (Carregando) return;
    // The discount may reach the whole account but not pass it: with 50 in lines and a fee of 8,
    // 58 is accepted and 58.01 is refused.
    if (Sender->AsCurrency() > campo("SubTotal")->AsCurrency() + campo("ValorDaTaxaDeEntrega")->AsCurrency())
        Funcoes::MyExcept(u"Desculpe, o desconto é superior ao valor da conta."_s);
}

// The number's edit mask belongs to the chosen card method. With no card the mask is emptied, so
// that of an earlier choice does not remain.
void T_fmDSPreVendasProdutos_TL::cartaoChange()
{
    QString mascara;
    if (campo("Cartão")->AsInteger() > 0) {
        FuncoesInfo::TInfoFormaDePagamento info;
        FuncoesInfo::GetInfoFormaDePagamento(qint16(campo("Cartão")->AsInteger()), info);
        mascara = info.MascaraDeEdicao;
    }
    edCRNumero->SetEditMask(mascara);
    abreCaixas();
}

// Adds the delivery fee as a product line when the fee is charged as a service. It takes the fee
// product of the customer's latest order that had one, with quantity 1, and does nothing for a new
// customer.
void T_fmDSPreVendasProdutos_TL::SubDelivery()
{
    TField *tipo = tbProdutos->FieldByName(u"Tipo"_s);
    // One line of type G is enough, so entering the grid again does not add a second fee.
    for (int r = 0; r < tbProdutos->RecordCount(); ++r)
        if (Funcoes::VarAsString(tbProdutos->RowValue(r, tipo)) == u"G") return;
    bool numero = false;
    const qint32 cliente = campo("Cliente")->AsString().toInt(&numero);
    if (!numero || cliente <= 0) return;
    const QVariantList ultima = tlLinha(
        u"SELECT P.DataDaInclusão, R.Produto FROM ((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) "
        "INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos D ON R.Produto = D.Código "
        "WHERE (L.Cliente = :P) AND (D.Tipo = "_s
            + DataBase::SrvQuotedStr(u"G"_s) + u") ORDER BY P.DataDaInclusão DESC, P.Código DESC"_s,
        {cliente});
    if (ultima.isEmpty() || Funcoes::VarAsInteger(ultima.value(1)) <= 0) return;
    {
        // Continuous insertion is off only while this line is written. The block ends before the
        // grid is asked for a new line below, so by then the earlier setting is back.
        const QScopedValueRollback continua(InsercaoContinua, false);
        tbProdutos->Append();
        tbProdutos->FieldByName(u"Produto"_s)->SetText(u'/' + QString::number(Funcoes::VarAsInteger(ultima.value(1))));
        tbProdutos->FieldByName(u"QDE"_s)->SetAsFloat(1);
        tbProdutos->Post();
    }
    cgProdutos->DoKey(gkInsert);
}

void T_fmDSPreVendasProdutos_TL::cgProdutosEnter()
{
    // Runs before the base class, so the fee line exists by the time normal entry begins. A line
    // being edited is left undisturbed.
    if (delivery() && Funcoes::FreteEServico() && !tbProdutos->isEditing() && Modo != 4) SubDelivery();
    T_fmDSPreVendasProdutos::cgProdutosEnter();
}

// =============================================================================================
// Previous sales

void T_fmDSPreVendasProdutos_TL::atualizaAnteriores()
{
    const QString cliente = campo("Cliente")->AsString();
    // The list is read again only when the customer has changed, because both clienteSetText and
    // tbPedidosNewRecord end with this call.
    if (cliente == clienteDosAnteriores_) return;
    clienteDosAnteriores_ = cliente;
    anteriores_.clear();
    tvPedidosAnteriores->clear();
    bool numero = false;
    const qint32 codigo = cliente.toInt(&numero);
    if (numero && codigo > 0) {
        const auto linhas = fmDSPreVendasProdutos_TL::VendasAnteriores(codigo);
        for (const auto &r : linhas) {
            TVendaAnterior v;
            v.Lancamento = Funcoes::VarAsInteger(r.value(0));
            v.Emissao = Funcoes::VarAsDateTime(r.value(1));
            v.Item = qint16(Funcoes::VarAsInteger(r.value(2)));
            v.Produto = Funcoes::VarAsInteger(r.value(3));
            v.Preco = Funcoes::VarAsCurrency(r.value(4));
            v.Observacoes = Funcoes::VarAsString(r.value(5));
            v.Qde = Funcoes::VarAsFloat(r.value(6));
            v.PrecoTotal = Funcoes::VarAsCurrency(r.value(7));
            anteriores_.append(v);
        }
    }
    // Grouped by the sale's emission time, newest first; the footer sums every row.
    const QString preco = u",0.00;-,0.00"_s;
    Currency soma;
    QTreeWidgetItem *grupo = nullptr;
    qint32 lancamentoDoGrupo = 0;
    for (const TVendaAnterior &v : std::as_const(anteriores_)) {
        // Comparing with the previous row alone is enough, since the query returns the lines of a
        // sale next to each other.
        if (!grupo || v.Lancamento != lancamentoDoGrupo) {
            grupo = new QTreeWidgetItem(tvPedidosAnteriores);
            grupo->setText(0, Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, v.Emissao) + u"  "_s
                                  + FuncoesGerais::MultID(v.Lancamento));
            // The sale's number is stored here and on each product row below, so dragging either
            // one repeats the same sale.
            grupo->setData(0, Qt::UserRole, v.Lancamento);
            lancamentoDoGrupo = v.Lancamento;
        }
        FuncoesInfo::TInfoProduto produto;
        FuncoesInfo::GetInfoProduto(v.Produto, produto);
        QString descricao = FuncoesGerais::CodigoDoProduto(v.Produto) + u' ' + produto.Descricao;
        if (!v.Observacoes.isEmpty()) descricao += u" ("_s + v.Observacoes + u')';
        auto *item = new QTreeWidgetItem(grupo);
        item->setText(0, descricao);
        item->setText(1, Funcoes::FormatFloat(preco, v.Preco.toDouble()));
        item->setText(2, FuncoesGerais::FormatQde(produto.UNE, true, v.Qde));
        item->setText(3, Funcoes::FormatFloat(preco, v.PrecoTotal.toDouble()));
        item->setData(0, Qt::UserRole, v.Lancamento);
        for (int c : {1, 2, 3}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        soma += v.PrecoTotal;
    }
    tvPedidosAnteriores->expandAll();
    lbSomaAnteriores->setText(Funcoes::FormatFloat(preco, soma.toDouble()));
    // Enables the repeat button only if there is something to repeat and the order is not open
    // just for viewing.
    buUltimoPedido->setEnabled(!anteriores_.isEmpty() && Modo != 4);
}

// Appends the lines of one previous sale to the current order. Product, quantity and remarks are
// copied; the old price is not, so it is the product's entry and CalculaTotal that determine the
// amounts.
void T_fmDSPreVendasProdutos_TL::RepetirPedido(qint32 Lancamento)
{
    if (!tbPedidos->isEditing()) return;
    if (tbProdutos->isEditing()) DBControls::CheckBrowseMode(tbProdutos);
    qint32 primeiro = 0;
    {
        const QScopedValueRollback carregando(Carregando, true);
        const TLinhasSuspensas suspensas(tbProdutos, false);
        TField *seq = tbProdutos->FieldByName(u"Seqüencial"_s);
        int maior = 0;
        for (int r = 0; r < tbProdutos->RecordCount(); ++r)
            maior = std::max(maior, Funcoes::VarAsInteger(tbProdutos->RowValue(r, seq)));
        for (const TVendaAnterior &v : std::as_const(anteriores_)) {
            if (v.Lancamento != Lancamento) continue;
            tbProdutos->Append();
            seq->SetAsInteger(++maior);
            // Remembers the first added line, to which the cursor returns after the sort. It stays
            // 0 when the sale has no lines in the list.
            if (primeiro == 0) primeiro = maior;
            // Setting the text instead of the value sends the product through the same handling as
            // a typed one, with the slash marking a code. The quantity follows because it belongs
            // to the product just set.
            tbProdutos->FieldByName(u"Produto"_s)->SetText(u'/' + QString::number(v.Produto));
            tbProdutos->FieldByName(u"QDE"_s)->SetAsFloat(v.Qde);
            CalculaTotal();
            if (!v.Observacoes.isEmpty()) tbProdutos->FieldByName(u"Observações"_s)->SetAsString(v.Observacoes);
            tbProdutos->Post();
        }
        UltimoItem = qint16(maior);
        tbProdutos->SortOnFields(u"Pedido;Seqüencial"_s, true, true);
    }
    if (primeiro > 0) tbProdutos->Locate(u"Seqüencial"_s, primeiro);
    // The totals are brought up to date once, after the block has released the suspended lines and
    // the loading flag.
    AtualizarTotais();
}

bool T_fmDSPreVendasProdutos_TL::eventFilter(QObject *watched, QEvent *event)
{
    // The lines take a sale dragged from the previous-sales list, and only that.
    if (watched == cgProdutos && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // A drag-enter event derives from the drag-move event, so one cast serves both types.
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (e->source() == tvPedidosAnteriores && Modo != 4) e->acceptProposedAction();
        else e->ignore();
        return true;
    }
    if (watched == cgProdutos && event->type() == QEvent::Drop) {
        auto *e = static_cast<QDropEvent *>(event);
        // A drop from any other source is passed on to the grid.
        if (e->source() != tvPedidosAnteriores || Modo == 4) return false;
        if (QTreeWidgetItem *item = tvPedidosAnteriores->currentItem()) {
            e->acceptProposedAction();
            // Group rows and product rows carry the same sale number, so the whole sale is
            // repeated even when a single product was dragged.
            RepetirPedido(item->data(0, Qt::UserRole).toInt());
        }
        return true;
    }
    return T_fmDSPreVendasProdutos::eventFilter(watched, event);
}

// =============================================================================================
// Confirming and writing

void T_fmDSPreVendasProdutos_TL::tbPedidosBeforePost(TDataSet *DataSet)
{
    const Currency total = campo("SubTotal3")->AsCurrency();
    // A delivery without a card must be covered by cash and cheque: a total of 58 with 50 in cash
    // is refused. More cash than the total is accepted, and with a card chosen the sum is not
    // checked.
    if (delivery() && campo("Cartão")->AsInteger() <= 0
        && total > campo("Dinheiro")->AsCurrency() + campo("Cheque")->AsCurrency()) {
        // The focus moves before the message because MyExcept ends the method.
        edDinheiro->setFocus(Qt::OtherFocusReason);
        Funcoes::MyExcept(u"Desculpe, o valor em dinheiro/cheque é inferior ao total da conta."_s);
    }
    // The customer's row is written before the tab and stays when the tab's save fails: the
    // boxes must hold what it needs first.
    DataBase::CheckRequiredFields(tbPedidos);
    // Goes before the base class's step: a new customer gets a code here, and Gravar takes it from
    // the Cliente field.
    gravaCliente();
    T_fmDSPreVendasProdutos::tbPedidosBeforePost(DataSet);
}

// Inserts the customer when the row has no code, otherwise updates the existing one with what the
// boxes hold.
void T_fmDSPreVendasProdutos_TL::gravaCliente()
{
    QStringList colunas = tlColunasDoCliente();
    // The code is dropped because it is handled apart. From here on colunas and valores run in
    // parallel, and positions are one lower than in tlColunasDoCliente.
    colunas.removeFirst();
    TField *cliente = campo("Cliente");
    TField *telefones = campo("Telefones");
    if (!telefones->AsString().isEmpty()) {
        QString t = telefones->AsString();
        FuncoesCaixa::VerificaTelefone(t);
        telefones->SetAsString(t.left(telefones->Size()));
    }
    QVariantList valores;
    // A blank box becomes Null through tlValor, so emptying a box also empties the column on an
    // update.
    for (const QString &c : std::as_const(colunas)) valores.append(tlValor(tbPedidos->FieldByName(c)));
    TConnection *c = TConnection::Default();

    if (cliente->AsString().isEmpty()) {
        // Our register numbers its customers through the proposed code, never by identity.
        const QVariant codigo = FuncoesGerais::NovoFavorecido2(1);
        if (Funcoes::VarIsNullOrEmpty(codigo))
            Funcoes::MyExcept_Sorry(u"não foi possível obter o código do novo cliente."_s);
        // The field and the collected value are both set, as valores was filled before this point.
        campo("Ativo")->SetAsBoolean(true);
        valores[colunas.indexOf(u"Ativo"_s)] = true;
        // Default for a mandatory link: the favourite row first, then the lowest code. An empty
        // table gives Null.
        const auto primeiro = [c](const QString &tabela) {
            const auto r = c->Select(u"SELECT Código FROM "_s + tabela + u" ORDER BY Favorito DESC, Código"_s, {}).rows;
            return r.isEmpty() ? QVariant() : r.first().value(0);
        };
        QStringList nomes = {u"Código"_s};
        nomes += colunas;
        QStringList params;
        for (int i = 0; i < nomes.size(); ++i) params.append(u":P"_s + QString::number(i));
        QVariantList todos = {codigo};
        todos += valores;
        todos << Funcoes::UnidadeLocal() << primeiro(u"Grupos"_s) << primeiro(u"TiposDeCliente"_s)
              << primeiro(u"AgentesCobradores"_s);
        const qsizetype base = nomes.size();
        for (int i = 0; i < 4; ++i) params.append(u":P"_s + QString::number(base + i));
        const QString sql = u"INSERT INTO Clientes\n  (\n  "_s + nomes.join(u", "_s)
                            + u", DataDaInclusão, DataDeEdição, Status, Unidade, Grupo, TipoDeCliente, AgenteCobrador\n"
                              "  )\nVALUES\n  (\n  "_s
                            + params.mid(0, base).join(u", "_s) + u", "_s + DataBase::SrvNow() + u", "_s
                            + DataBase::SrvNow() + u", 0, "_s + params.mid(base).join(u", "_s) + u"\n  )"_s;
        c->Execute(sql, todos);
        // The new code enters the row after the insert, so the order refers to a customer that
        // already exists.
        cliente->SetAsString(QString::number(codigo.toLongLong()));
    } else {
        QStringList sets;
        for (int i = 0; i < colunas.size(); ++i) sets.append(colunas.at(i) + u" = :P"_s + QString::number(i));
        // The code is appended last and becomes P14, the parameter of the WHERE clause, after the
        // 14 columns P0 to P13.
        valores.append(cliente->AsString().toLongLong());
        c->Execute(u"UPDATE Clientes SET "_s + sets.join(u", "_s) + u" WHERE Código = :P"_s
                       + QString::number(colunas.size()),
                   valores);
        FuncoesInfo::TInfoFavorecido vazio;
        FuncoesInfo::GetInfoCliente(u"@"_s, vazio);
    }
}

void T_fmDSPreVendasProdutos_TL::Gravar()
{
    // The save works on copies. InfoLancamento and InfoPedido receive them only after GravaRodada
    // returns, so an exception leaves the form's state as it was.
    FuncoesGrava::TInfoLancamento comanda = InfoLancamento;
    comanda.Unidade = qint16(Funcoes::UnidadeLocal());
    // The sale bit is added to the kind's base type: a base of 6 is stored as 22, the form
    // propoeTaxa searches for.
    comanda.Tipo = quint8(TipoBase() + tlBitDeVenda);
    FuncoesGerais::TipoToHistorico(tlBitDeVenda, true, comanda.Historico);
    comanda.Cliente = campo("Cliente")->AsString();
    comanda.Memorando = campo("Memorando")->AsString();
    if (Modo == 1) comanda.Natureza = 1;
    if (encomenda()) {
        // The day and the time of day come from two fields and are added into a single moment.
        comanda.DataDeRequisicao = TDateTime(campo("RequisiçãoData")->AsDateTime().datePart().value()
                                             + campo("RequisiçãoHora")->AsDateTime().timePart().value());
        // The value goes into an 8-bit number; without the clamp, 300 people would wrap around to
        // 44 instead of stopping at 255.
        comanda.Homens = quint8(std::clamp(campo("Pessoas")->AsInteger(), 0, 255));
        comanda.Mulheres = 0;
        comanda.Criancas = 0;
    }
    comanda.Abatimento = campo("Descontos")->AsCurrency();
    comanda.Dinheiro = campo("Dinheiro")->AsCurrency();
    comanda.Cheque = campo("Cheque")->AsCurrency();
    // The copy may bring a card from the saved order, so the card is reset first and filled in
    // again only if cash and cheque leave part of the total unpaid.
    comanda.Cartao = 0;
    comanda.Cartao_Numero.clear();
    comanda.Cartao_Validade = 0;
    comanda.Cartao_CS = 0;
    if (campo("SubTotal3")->AsCurrency() > comanda.Dinheiro + comanda.Cheque) {
        comanda.Cartao = qint16(campo("Cartão")->AsInteger());
        // Only the last digits of a card go anywhere; its security code goes nowhere.
        comanda.Cartao_Numero = TEF::MascaraCartoes(campo("Cartão_Número")->AsString());
        comanda.Cartao_Validade = campo("Cartão_Validade")->AsInteger();
    }
    if (!Funcoes::FreteEServico()) {
        comanda.Frete = campo("TaxaDeEntrega")->AsInteger();
        // An order without a fee is stored with a zero value, whatever the box shows.
        comanda.ValorDoFrete = comanda.Frete < 1 ? Currency() : campo("ValorDaTaxaDeEntrega")->AsCurrency();
    }
    comanda.Entrega_Nome = campo("Entrega_Nome")->AsString();
    comanda.Entrega_CEP = campo("Entrega_CEP")->AsInteger();
    comanda.Entrega_Endereco = campo("Entrega_Endereço")->AsString();
    comanda.Entrega_Numero = qint16(campo("Entrega_Número")->AsInteger());
    comanda.Entrega_Complemento = campo("Entrega_Complemento")->AsString();
    comanda.Entrega_Bairro = campo("Entrega_Bairro")->AsString();
    comanda.Entrega_Cidade = campo("Entrega_Cidade")->AsString();
    comanda.Entrega_UF = campo("Entrega_UF")->AsString();
    comanda.Entrega_Telefones = campo("Entrega_Telefones")->AsString();
    comanda.Entrega_Referencia = campo("Entrega_Referência")->AsString();

    FuncoesGrava::TInfoPedido pedido = InfoPedido;
    // Chooses the moment for production. A pre-order for another day gets an empty date, one for
    // today gets its requested time, and an order with neither a requested time nor a date of its
    // own gets the adjusted delivery time.
    if (encomenda() && comanda.DataDeRequisicao.datePart() != TDateTime::today()) {
        // Another day's pre-order goes to production on its day, not now.
        pedido.DataDaEntrega = TDateTime();
    } else if (!comanda.DataDeRequisicao.isNull()) {
        pedido.DataDaEntrega = comanda.DataDeRequisicao;
    } else if (pedido.DataDaEntrega.isNull()) {
        pedido.DataDaEntrega = FuncoesCaixa::DataDeEntregaAjustada(true);
    }
    // This form has no box for the seller: the logged-in user is recorded.
    pedido.Vendedor = Funcoes::InfoSessao().CodigoDoUsuario.toInt();

    FuncoesGrava::TAInfoPedido_Produto itens;
    Currency total;
    GetItensDoPedido(itens, -1, 0, total, Ambiente(0));

    FuncoesGrava::TOpcoesDaRodada opcoes;
    opcoes.ProcedimentoDoPedido = Modo == 2 ? 2 : 1;
    // The changes authorised during the edit are passed along with the round only when an existing
    // order is being changed.
    if (Modo == 2) opcoes.Auditorias = Autorizadas;
    FuncoesGrava::GravaRodada(comanda, pedido, itens, opcoes);

    InfoLancamento = comanda;
    InfoPedido = pedido;
    // The numbers are read back from the records after the write; depoisDeGravar needs Lancamento
    // for the bill and the quote.
    Lancamento = comanda.Codigo;
    Pedido = pedido.Codigo;
    Confirmed = true;
    // An empty delivery date means that nothing goes to production now, so the list of tickets to
    // reprint is dropped as well.
    if (!pedido.DataDaEntrega.isNull()) ImprimeProducao(comanda);
    else ProducaoAReimprimir.clear();
}

// Runs after the row is posted, with the order already written; nothing here can stop the save.
void T_fmDSPreVendasProdutos_TL::depoisDeGravar()
{
    const qint32 cep = campo("CEP")->AsInteger();
    // Hands the address to the postal code register, but only when a code was informed.
    if (cep > 0)
        FuncoesBusca::CEPCadastrado(cep, campo("Endereço")->AsString(), campo("Bairro")->AsString(),
                                    campo("Cidade")->AsString(), campo("UF")->AsString());
    if (delivery() && Lancamento > 0 && DialogosDoAtendimento::Disponivel(DialogosDoAtendimento::ImprimirConta)) {
        // A copy is passed, so the dialog cannot alter the form's own number.
        qint32 numero = Lancamento;
        DialogosDoAtendimento::ImprimirConta(numero, true);
    }
    if (encomenda() && Lancamento > 0) {
        // The order is already stored, so a failure in the quote must not look like a failed save.
        // A cancelled operation passes in silence; any other error becomes a warning saying that
        // the order was kept.
        try {
            geraOrcamento();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            Funcoes::Alerta(u"A encomenda foi gravada, mas o orçamento não pôde ser gerado.\r\n\r\n"_s + e.message());
        }
    }
}

void T_fmDSPreVendasProdutos_TL::geraOrcamento()
{
    const QString modelo = Funcoes::InfoSessao().PastaDeTrabalho + u"Orçamento de Encomenda.html"_s;
    // The quote is offered only where the installation keeps a template for it.
    if (!QFileInfo(modelo).isFile()) return;
    // Adds up the quantities per product, so a product entered on two lines appears once in the
    // quote. The sort by category and product is what lets the loop below write each category
    // heading once.
    const auto linhas =
        TConnection::Default()
            ->Select(u"SELECT G.Descrição AS Categoria, Pr.Descrição AS Produto, Pr.UNE AS UN, SUM(R.QDE) AS Qde "
                     "FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                     "Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos Pr ON R.Produto = Pr.Código) "
                     "INNER JOIN Categorias G ON Pr.Categoria = G.Código "
                     "WHERE (L.Código = :L) AND (P.Natureza = -1) AND (R.SubItem = 0) "
                     "GROUP BY G.Descrição, Pr.Descrição, Pr.UNE ORDER BY 1, 2"_s,
                     QVariantList{Lancamento})
            .rows;
    QStringList produtos;
    QString categoria;
    for (const auto &r : linhas) {
        const QString c = Funcoes::VarAsString(r.value(0));
        // A heading is written whenever the category changes. The test for an empty list covers
        // the first row, whose category could equal the initial empty text.
        if (produtos.isEmpty() || c != categoria) produtos.append(c);
        categoria = c;
        // The name is set 40 wide and the quantity 12 wide, so that the quantities line up in a
        // column.
        produtos.append(u'\t' + Funcoes::PadR(Funcoes::VarAsString(r.value(1)), 40) + u' '
                        + Funcoes::PadL(FuncoesGerais::FormatQde(Funcoes::VarAsString(r.value(2)), false,
                                                                 Funcoes::VarAsFloat(r.value(3))),
                                        12));
    }
    // The date is written out in Brazilian Portuguese, as in 5 de março de 2030. An invalid date
    // gives an empty text instead of a wrong day.
    const QDate dia = campo("RequisiçãoData")->AsDateTime().date();
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    const QString data = dia.isValid() ? QString::number(dia.day()) + u" de "_s
                                             + brasil.monthName(dia.month(), QLocale::LongFormat) + u" de "_s
                                             + QString::number(dia.year())
                                       : QString();
    const QList<QPair<QString, QString>> valores = {
        {u"Lançamento"_s, FuncoesGerais::MultID(Lancamento)},
        {u"Código"_s, campo("Cliente")->AsString()},
        {u"Nome"_s, campo("Nome")->AsString()},
        {u"Contato"_s, campo("Contato")->AsString()},
        {u"Telefones"_s, campo("Telefones")->AsString()},
        {u"Data"_s, data},
        {u"Valor"_s, Funcoes::MyFormatFloat(true, 2, campo("SubTotal3")->AsCurrency())},
        {u"EMail"_s, campo("EMail")->AsString()},
        {u"Pessoas"_s, Funcoes::FormatFloat(u",0"_s, campo("Pessoas")->AsInteger())},
        {u"Produtos"_s, produtos.join(u"\r\n"_s)},
    };
    const QString arquivo =
        DocumentoDeModelo::Mescla(modelo, valores, u"Orçamento da encomenda "_s + QString::number(Lancamento));
    // An empty file name means that no document was produced, and no warning is shown. If the
    // document exists but cannot be opened, the operator is told where it was saved.
    if (!arquivo.isEmpty() && !DocumentoDeModelo::AbreDocumento(arquivo))
        Funcoes::Alerta(u"O orçamento foi gravado em \""_s + arquivo + u"\", mas não pôde ser aberto."_s);
}
