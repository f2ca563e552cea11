/*
 * Proposes new sale prices for a filtered set of products and writes those that are ticked.
 * Preenche queries the products, works out each price with PrecoFuturo and puts the result in
 * lvProdutos. From then on the list is the working state: marca changes its ticks, EditaPreco its
 * price text, and gravaPrecos writes what the rows show without calculating again. Posting the
 * parameter row triggers the saving, through tbParametrosBeforePost, so an error there stops the
 * post. The filters and options are kept per control and return with the next parameter row.
 */
#include "stock/fmDLReajusteDePrecos.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"
#include "shell/fmDLMyInputBox.h"

#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Column numbers of lvProdutos, in the order of the header labels and of the texts Preenche gives
// each row. The loops from rpIdeal to rpFuturo rely on the money columns being adjacent. rpProduto
// also carries the tick and, under Qt::UserRole, the product code.
enum TColunaDoReajuste { rpProduto, rpIdeal, rpAtual, rpDiferenca, rpFuturo };

// Money as the list shows it: two decimals with thousands separators, no symbol.
QString rpValor(Currency Valor) { return Funcoes::MyFormatFloat(false, 2, Valor); }

// The percentage: up to two decimals and the percent sign; typed as a plain number.
void rpReajusteGetText(TField *Sender, QString &Texto, bool Exibicao)
{
    if (Sender->IsNull()) {
        Texto.clear();
        return;
    }
    Texto = Funcoes::FormatFloat(u",0.##"_s, Sender->AsFloat());
    if (Exibicao) Texto += u'%';
}

// Zero is no readjustment: the field is emptied.
void rpReajusteSetText(TField *Sender, const QString &Texto)
{
    QString limpo = Texto;
    // The displayed form ends in a percent sign, so text such as "7,5%" is accepted as well as
    // "7,5". The number is read with the default locale, whose decimal separator applies.
    limpo.remove(u'%');
    limpo = limpo.trimmed();
    if (limpo.isEmpty()) {
        Sender->Clear();
        return;
    }
    bool ok = false;
    const double valor = QLocale().toDouble(limpo, &ok);
    if (!ok) throw EConvertError(u"'%1' não é um percentual válido. Por favor, digite o reajuste em números, como 7,5."_s.arg(Texto));
    if (valor == 0) Sender->Clear();
    else Sender->SetAsFloat(valor);
}

QComboBox *rpCombo(QWidget *Pai, const char *Nome, const QStringList &Itens)
{
    auto *c = new QComboBox(Pai);
    c->setObjectName(QString::fromUtf8(Nome));
    c->addItems(Itens);
    // Adding items to an empty combo box selects the first one, so the selection is removed
    // afterwards. Here -1 means that nothing was chosen, and Preenche gives it a meaning for each
    // combo.
    c->setCurrentIndex(-1);
    return c;
}

} // namespace

namespace fmDLReajusteDePrecos {

// The percentage is applied first, rounded to cents in the mode given by Arredondar2, and only
// then is the amount taken to whole units. A base of 10.00 with 7.5 gives 10.75, which becomes 11
// upward and 10 downward. With a percentage of zero the base goes on unchanged.
Currency PrecoFuturo(Currency Base, double Reajuste, TArredondamento Arredondamento)
{
    Currency futuro = Base;
    if (Reajuste != 0) futuro = Funcoes::Rounded(Funcoes::Arredondar2(), 2, Base * (1 + Reajuste / 100));
    if (Arredondamento == arNenhum) return futuro;
    // Whole units of money: floor or ceiling of the amount.
    const std::int64_t raw = futuro.raw();
    // Integer division cuts toward zero, so a negative amount with a fraction needs one unit less
    // to reach its floor: -10.75 gives -10, then -11 downward, and back to -10 upward. An exact
    // 12.00 has no fraction and stays 12 in both directions.
    std::int64_t unidades = raw / Currency::Scale;
    const bool fracao = raw % Currency::Scale != 0;
    if (fracao && raw < 0) --unidades;   // toward minus infinity
    if (fracao && Arredondamento == arParaCima) ++unidades;
    return Currency::fromUnits(unidades);
}

} // namespace fmDLReajusteDePrecos

T_fmDLReajusteDePrecos::T_fmDLReajusteDePrecos(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDLReajusteDePrecos"_s);
    setWindowTitle(u"Reajuste de preços"_s);
    CloseAfterOK = false;

    TMemTable *t = tbParametros;
    // Creates the definition and its field from the same name and type, so the two cannot drift
    // apart.
    auto campo = [t](const QString &nome, TFieldType tipo, const QString &rotulo) {
        t->AddFieldDef(nome, tipo);
        TField *f = t->AddField(nome, tipo, fkData);
        f->DisplayLabel = rotulo;
        return f;
    };
    campo(u"Categoria"_s, TFieldType::Smallint, u"Categoria"_s);
    campo(u"Fornecedor"_s, TFieldType::Integer, u"Fornecedor"_s);
    TField *reajuste = campo(u"Reajuste"_s, TFieldType::Float, u"Reajuste"_s);
    // The limits keep the multiplier above zero: at -95 a price of 100.00 becomes 5.00, and at 950
    // it becomes 1,050.00.
    reajuste->MinValue = -95;
    reajuste->MaxValue = 950;
    reajuste->Alignment = Qt::AlignRight;
    reajuste->OnGetText = rpReajusteGetText;
    reajuste->OnSetText = rpReajusteSetText;

    qeCategorias_ = new TQuery(this);
    qeCategorias_->setObjectName(u"qeCategorias"_s);
    qeCategorias_->LockType = ltReadOnly;
    qeCategorias_->SetSQL(u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s);
    // The suppliers that are some product's main supplier: the filter's column.
    qeFornecedores_ = new TQuery(this);
    qeFornecedores_->setObjectName(u"qeFornecedores"_s);
    qeFornecedores_->LockType = ltReadOnly;
    qeFornecedores_->SetSQL(u"SELECT F.Código, F.Nome FROM Fornecedores F "
                            "WHERE EXISTS (SELECT 1 FROM Produtos P WHERE P.Fornecedor = F.Código) ORDER BY F.Nome"_s);

    QWidget *p = pnCampos;
    // Each list shows a name but stores the row's Código in the parameter field. A null field
    // shows the placeholder, and Preenche then applies no filter for it.
    auto lista = [this, p](const char *nome, const QString &campo, TQuery *q, const QString &mostrado, const QString &vazio) {
        auto *fonte = new TDataSource(this);
        fonte->SetDataSet(q);
        auto *l = new TDBLookupComboBox(p);
        l->setObjectName(QString::fromUtf8(nome));
        l->SetDataSource(dsDados);
        l->SetDataField(campo);
        l->SetListSource(fonte);
        l->SetKeyField(u"Código"_s);
        l->SetListField(mostrado);
        l->setPlaceholderText(vazio);
        return l;
    };
    lcCategoria = lista("lcCategoria", u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todas)"_s);
    lcFornecedor = lista("lcFornecedor", u"Fornecedor"_s, qeFornecedores_, u"Nome"_s, u"(Todos)"_s);
    edReajuste = new TDBEdit(p);
    edReajuste->setObjectName(u"edReajuste"_s);
    edReajuste->SetDataSource(dsDados);
    edReajuste->SetDataField(u"Reajuste"_s);
    chPreco = new QCheckBox(u"Preço"_s, p);
    chPreco->setObjectName(u"chPreco"_s);
    cbPreco = rpCombo(p, "cbPreco", {u"Abaixo do ideal"_s, u"Acima do ideal"_s});
    cbPrecoFuturo = rpCombo(p, "cbPrecoFuturo", {u"Preço atual"_s, u"Preço ideal"_s});
    chArredondar = new QCheckBox(u"Arredondar"_s, p);
    chArredondar->setObjectName(u"chArredondar"_s);
    cbArredondar = rpCombo(p, "cbArredondar", {u"Para cima"_s, u"Para baixo"_s});
    buPreencher = new QPushButton(u"->"_s, p);
    buPreencher->setObjectName(u"buPreencher"_s);
    // Push buttons in a dialog are auto-default, and Enter in a field could press one. Turning
    // this off on the three list buttons prevents a refill or a change of ticks by accident.
    buPreencher->setAutoDefault(false);
    buTodos = new QPushButton(u"Todos"_s, p);
    buTodos->setObjectName(u"buTodos"_s);
    buTodos->setAutoDefault(false);
    buNenhum = new QPushButton(u"Nenhum"_s, p);
    buNenhum->setObjectName(u"buNenhum"_s);
    buNenhum->setAutoDefault(false);
    lvProdutos = new QTreeWidget(p);
    lvProdutos->setObjectName(u"lvProdutos"_s);
    lvProdutos->setRootIsDecorated(false);
    lvProdutos->setColumnCount(5);
    lvProdutos->setHeaderLabels({u"Produto"_s, u"Prç Ideal"_s, u"Prç Atual"_s, u"Diferença"_s, u"Prç Futuro"_s});
    lvProdutos->header()->setSectionResizeMode(rpProduto, QHeaderView::Stretch);
    // The product column takes the spare width; without this the last column would stretch as
    // well.
    lvProdutos->header()->setStretchLastSection(false);
    for (int c = rpIdeal; c <= rpFuturo; ++c) lvProdutos->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    auto *grade = new QGridLayout;
    grade->addWidget(rotulo(u"&Categoria:"_s, lcCategoria), 0, 0);
    grade->addWidget(lcCategoria, 0, 1);
    grade->addWidget(rotulo(u"&Fornecedor:"_s, lcFornecedor), 1, 0);
    grade->addWidget(lcFornecedor, 1, 1);
    grade->addWidget(chPreco, 2, 0);
    grade->addWidget(cbPreco, 2, 1);
    grade->addWidget(rotulo(u"Preço futuro:"_s, cbPrecoFuturo), 3, 0);
    grade->addWidget(cbPrecoFuturo, 3, 1);
    grade->addWidget(rotulo(u"+ &reajuste de %:"_s, edReajuste), 4, 0);
    grade->addWidget(edReajuste, 4, 1);
    grade->addWidget(chArredondar, 5, 0);
    grade->addWidget(cbArredondar, 5, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(buPreencher);
    botoes->addStretch(1);
    botoes->addWidget(buTodos);
    botoes->addWidget(buNenhum);
    grade->addLayout(botoes, 6, 0, 1, 2);
    auto *coluna = new QVBoxLayout;
    coluna->addLayout(grade);
    coluna->addWidget(lvProdutos, 1);
    // The inherited layout must be deleted before the new one can be set.
    delete p->layout();
    p->setLayout(coluna);
    // The order is set explicitly because, by creation, buTodos and buNenhum would come before the
    // list they act on.
    setTabOrder(lcCategoria, lcFornecedor);
    setTabOrder(lcFornecedor, chPreco);
    setTabOrder(chPreco, cbPreco);
    setTabOrder(cbPreco, cbPrecoFuturo);
    setTabOrder(cbPrecoFuturo, edReajuste);
    setTabOrder(edReajuste, chArredondar);
    setTabOrder(chArredondar, cbArredondar);
    setTabOrder(cbArredondar, buPreencher);
    setTabOrder(buPreencher, lvProdutos);
    setTabOrder(lvProdutos, buTodos);
    setTabOrder(buTodos, buNenhum);

    fm::Handle(chPreco, &QCheckBox::toggled, this, [this] { habilita(); });
    fm::Handle(chArredondar, &QCheckBox::toggled, this, [this] { habilita(); });
    fm::Handle(buPreencher, &QPushButton::clicked, this, [this] { Preenche(); });
    fm::Handle(buTodos, &QPushButton::clicked, this, [this] { marca(true); });
    fm::Handle(buNenhum, &QPushButton::clicked, this, [this] { marca(false); });
    fm::Handle(lvProdutos, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) { EditaPreco(item); });

    // The condition and the rounding are chosen only while their boxes are ticked, also when
    // the form enables its fields.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        if (base) base(c, f, decidiu);
        if (c == cbPreco || c == cbArredondar) {
            c->setEnabled((c == cbPreco ? chPreco : chArredondar)->isChecked());
            decidiu = true;
        }
    };

    DataBase::OpenDataSets({qeCategorias_, qeFornecedores_});
    // No toggled signal has fired yet, so the combos of the two unticked boxes are disabled here.
    habilita();
}

void T_fmDLReajusteDePrecos::FormShow()
{
    T_fmDT::FormShow();
    habilita();
}

void T_fmDLReajusteDePrecos::habilita()
{
    cbPreco->setEnabled(chPreco->isChecked());
    cbArredondar->setEnabled(chArredondar->isChecked());
}

void T_fmDLReajusteDePrecos::marca(bool Marcado)
{
    // Only ticks change, not prices. Marking everything also ticks the rows that Preenche left
    // unticked for lack of a cost.
    for (int i = 0; i < lvProdutos->topLevelItemCount(); ++i)
        lvProdutos->topLevelItem(i)->setCheckState(rpProduto, Marcado ? Qt::Checked : Qt::Unchecked);
}

// The last choices of this station come back with the new parameter row.
void T_fmDLReajusteDePrecos::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_fmDT::tbParametrosNewRecord(DataSet);
    const QString categoria = ReadControlConfig(lcCategoria, QString());
    const QString fornecedor = ReadControlConfig(lcFornecedor, QString());
    // The codes are saved as text, so an empty string can stand for no filter. The field is then
    // left null, not set to zero.
    if (!categoria.isEmpty()) DataSet->FieldByName(u"Categoria"_s)->SetAsInteger(categoria.toInt());
    if (!fornecedor.isEmpty()) DataSet->FieldByName(u"Fornecedor"_s)->SetAsInteger(fornecedor.toInt());
    const double reajuste = ReadControlConfig(edReajuste, 0.0);
    if (reajuste != 0) DataSet->FieldByName(u"Reajuste"_s)->SetAsFloat(reajuste);
    chPreco->setChecked(ReadControlConfig(chPreco, false));
    chArredondar->setChecked(ReadControlConfig(chArredondar, false));
    for (QComboBox *c : {cbPreco, cbPrecoFuturo, cbArredondar}) {
        const int indice = ReadControlConfig(c, -1);
        // A saved index is used only if the combo still has that many items; anything else becomes
        // no choice.
        c->setCurrentIndex(indice >= 0 && indice < c->count() ? indice : -1);
    }
    habilita();
}

// Writes what tbParametrosNewRecord reads back, so the two must agree on control, type and meaning
// of empty. A null category or supplier is saved as an empty string.
void T_fmDLReajusteDePrecos::gravaEscolhas()
{
    const TField *categoria = tbParametros->FieldByName(u"Categoria"_s);
    const TField *fornecedor = tbParametros->FieldByName(u"Fornecedor"_s);
    WriteControlConfig(lcCategoria, categoria->IsNull() ? QString() : QString::number(categoria->AsInteger()), true);
    WriteControlConfig(lcFornecedor, fornecedor->IsNull() ? QString() : QString::number(fornecedor->AsInteger()), true);
    WriteControlConfig(chPreco, chPreco->isChecked());
    WriteControlConfig(chArredondar, chArredondar->isChecked());
    for (QComboBox *c : {cbPreco, cbPrecoFuturo, cbArredondar}) WriteControlConfig(c, c->currentIndex());
    WriteControlConfig(edReajuste, tbParametros->FieldByName(u"Reajuste"_s)->AsFloat());
}

void T_fmDLReajusteDePrecos::Preenche()
{
    const TField *categoria = tbParametros->FieldByName(u"Categoria"_s);
    const TField *fornecedor = tbParametros->FieldByName(u"Fornecedor"_s);
    QStringList sql{u"SELECT Código, Descrição, PreçoDeVenda, PercentualDeLucro"_s, u"FROM Produtos"_s,
                    u"WHERE (Ativo = "_s + DataBase::SrvTrue() + u") AND (Disponível = "_s + DataBase::SrvTrue() + u')'};
    QVariantList valores;
    // Each filter adds its condition and its value together, keeping the values in the order of
    // the parameters in the text.
    if (!categoria->IsNull()) {
        sql << u"AND (Categoria = :Categoria)"_s;
        valores << categoria->AsInteger();
    }
    if (!fornecedor->IsNull()) {
        sql << u"AND (Fornecedor = :Fornecedor)"_s;
        valores << fornecedor->AsInteger();
    }
    sql << u"ORDER BY Descrição"_s;

    const double reajuste = tbParametros->FieldByName(u"Reajuste"_s)->AsFloat();
    // A ticked box with nothing chosen in its combo sets no condition, and all the filtered
    // products are listed.
    const bool pelaCondicao = chPreco->isChecked() && cbPreco->currentIndex() >= 0;
    const bool abaixo = cbPreco->currentIndex() == 0;
    // Only the first item starts from the current price; with nothing chosen the ideal price is
    // the base.
    const bool doAtual = cbPrecoFuturo->currentIndex() == 0;
    using namespace fmDLReajusteDePrecos;
    // A ticked box without a choice rounds up, since only the second item rounds down.
    const TArredondamento arredonda =
        !chArredondar->isChecked() ? arNenhum : (cbArredondar->currentIndex() == 1 ? arParaBaixo : arParaCima);

    // The list is rebuilt from nothing, so earlier ticks and hand-typed prices are lost. It is
    // emptied before the query, and a failed query therefore leaves no old rows to be saved.
    lvProdutos->clear();
    QList<QTreeWidgetItem *> linhas;
    DataBase::TConsultaAvulsa q(sql.join(u'\n'), valores);
    // Fields are taken by position and must follow the SELECT list. They are fetched once and give
    // the values of the current row as the loop advances.
    const TField *codigo = q->Fields().at(0);
    const TField *descricao = q->Fields().at(1);
    const TField *precoDeVenda = q->Fields().at(2);
    const TField *lucro = q->Fields().at(3);
    for (q->First(); !q->Eof(); q->Next()) {
        const qint32 produto = codigo->AsInteger();
        // The cost is not a column of this query: it is asked for product by product, one call for
        // each row. The ideal price is then derived from it and the product's profit percentage.
        const Currency custo = FuncoesGerais::PrecoDeCusto(produto);
        const Currency ideal = FuncoesGerais::PrecoIdeal(custo, lucro->AsFloat());
        const Currency atual = precoDeVenda->AsCurrency();
        // The comparison is strict, so a price equal to the ideal is left out under either
        // condition. With an ideal of 12.00 and a current price of 10.00 the row stays for "Abaixo
        // do ideal" and is skipped for "Acima do ideal".
        if (pelaCondicao && (abaixo ? !(ideal > atual) : !(ideal < atual))) continue;
        const Currency futuro = PrecoFuturo(doAtual ? atual : ideal, reajuste, arredonda);
        // The difference is current minus ideal, so it is negative for a price below the ideal:
        // 10.00 against 12.00 shows -2.00.
        auto *item = new QTreeWidgetItem(QStringList{descricao->AsString(), rpValor(ideal), rpValor(atual),
                                                     rpValor(atual - ideal), rpValor(futuro)});
        // gravaPrecos identifies the product by this code; the description is only for display.
        item->setData(rpProduto, Qt::UserRole, produto);
        for (int c = rpIdeal; c <= rpFuturo; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // Without a cost there is no ideal price to start from: such a row waits to be ticked.
        const bool semBase = !doAtual && custo.isZero();
        item->setCheckState(rpProduto, semBase ? Qt::Unchecked : Qt::Checked);
        linhas << item;
    }
    lvProdutos->addTopLevelItems(linhas);
    if (linhas.size() > 1) {
        lvProdutos->setCurrentItem(linhas.first());
        lvProdutos->setFocus(Qt::OtherFocusReason);
    }
}

// Changes the future price of one row in the list, not in the database. Cancelling, an emptied
// answer or an invalid one leaves the row as it was, and the tick is not touched.
void T_fmDLReajusteDePrecos::EditaPreco(QTreeWidgetItem *Item)
{
    if (!Item) return;
    const QString atual = Item->text(rpFuturo);
    const Currency futuro = Currency::fromString(atual);
    QString resposta = atual;
    if (!fmDLMyInputBox::MyInputBox(u"Reajuste de preços"_s, u"Novo preço:"_s,
                                    u"O preço fututo é de "_s + Funcoes::MyFormatFloat(true, 2, futuro), resposta))
        return;
    resposta = resposta.trimmed();
    if (resposta.isEmpty()) return;
    bool ok = false;
    const Currency novo = Currency::fromString(resposta, &ok);
    // Zero is accepted as a price; negative amounts and text that is not a number are refused.
    if (!ok || novo < Currency())
        throw EConvertError(u"'%1' não é um preço válido. Por favor, digite o novo preço em números, como 12,50."_s.arg(resposta));
    // Rounded to cents and formatted like the calculated prices, because gravaPrecos parses this
    // text again.
    Item->setText(rpFuturo, rpValor(Funcoes::MyRound(2, novo)));
}

void T_fmDLReajusteDePrecos::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    // The choices are saved before the price transaction begins, so they are kept even when
    // gravaPrecos fails and stops the post.
    gravaEscolhas();
    gravaPrecos();
}

// The ticked rows, in list order, in one transaction: a product that is gone stops it all.
void T_fmDLReajusteDePrecos::gravaPrecos()
{
    DataBase::AssertTransaction();
    try {
        DataBase::TTransacao transacao;
        const QString sql = u"UPDATE Produtos SET DataDeEdição = "_s + DataBase::SrvNow()
                            + u", PreçoDeVenda = :Preco WHERE Código = :Codigo"_s;
        for (int i = 0; i < lvProdutos->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lvProdutos->topLevelItem(i);
            if (item->checkState(rpProduto) != Qt::Checked) continue;
            const qint32 produto = item->data(rpProduto, Qt::UserRole).toInt();
            // The price comes from the row's text, so what the operator sees is what is written,
            // hand edits included. Saving the same list twice repeats the same prices, but filling
            // again from the current price compounds: 10.00 plus 10 percent is saved as 11.00, and
            // a refill proposes 12.10.
            const Currency preco = Currency::fromDouble(Funcoes::MyStrToFloat(item->text(rpFuturo)));
            DataBase::SQLExec(sql, QVariantList{QVariant::fromValue(preco), produto});
            // The code should match exactly one row. Any other count throws before Commit, which
            // is what lets the message say that no price was saved.
            if (DataBase::MyRowsAffected() != 1)
                Funcoes::MyExcept(u"Desculpe, o produto '%1' (%2) não existe mais: foi excluído por outra conexão. "
                                  "Nenhum preço foi gravado; por favor, preencha a lista de novo (->)."_s
                                      .arg(item->text(rpProduto))
                                      .arg(produto));
        }
        // Reached only when every ticked row was updated. With no row ticked the loop writes
        // nothing and this still runs.
        transacao.Commit();
    } catch (...) {
        DataBase::AssertTransaction();
        throw;
    }
}
