/*
 * Writes one message and sends it to many customers or suppliers, with each recipient's data
 * merged into the text. The picker turns its filters into a bound query and puts the rows found
 * straight into the composition dialog's list. Sending walks the checked rows, reads each record
 * again from its table, replaces the marks in the text and sends one e-mail per record. The check
 * box carries the state between attempts: a sent row loses its check, so pressing send again takes
 * up those left. Subject, message and part of the filters are stored in the configuration and come
 * back next time.
 */
#include "customers/fmDLEMail.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesEmail.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/config/FuncoesConfigCache.h"
#include "customers/fmCNFavorecidosClientes.h"
#include "records/FuncoesGerais.h"
#include "shell/FuncoesForm.h"
#include "shell/fmProgresso.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QStyle>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each row keeps under these roles the table, -1 for Fornecedores and 1 for Clientes, and the
// record's code; Envia needs both to find the record again.
constexpr int kTabela = Qt::UserRole;
constexpr int kCodigo = Qt::UserRole + 1;
const QString kMensagemPadrao = u"Oi «Nome». É um prazer tê-lo entre os nossos clientes."_s;

} // namespace

namespace fmDLEMail {

// The same list feeds the combo box and the replacement in Mescla, so a mark added here is offered
// and replaced at once. Without the quotes and blanks it has to spell a column name, or it is
// replaced by nothing.
const QStringList &Campos()
{
    static const QStringList campos = {u"«Nome»"_s,     u"«CEP»"_s,      u"«Endereço»"_s, u"«Bairro»"_s,
                                       u"«Cidade»"_s,   u"«UF»"_s,       u"«Referência»"_s, u"«Telefones»"_s,
                                       u"«FAX»"_s,      u"«Email»"_s,    u"«CNPJ»"_s,     u"«IE»"_s,
                                       u"«Razão Social»"_s, u"«Contato»"_s, u"«Cargo»"_s, u"«RG»"_s,
                                       u"«CPF»"_s};
    return campos;
}

// Accepts a single address: separators and line breaks are refused because the text goes out as
// one recipient, and exactly one @ must stand with something before and after it. Blanks at the
// ends are ignored in the test, so the caller has to trim what it sends. Whether the domain exists
// is not checked.
bool EnderecoValido(const QString &EMail)
{
    const QString e = EMail.trimmed();
    if (e.isEmpty() || e.contains(u'\r') || e.contains(u'\n') || e.contains(u',') || e.contains(u';') || e.contains(u' '))
        return false;
    return e.count(u'@') == 1 && !e.startsWith(u'@') && !e.endsWith(u'@');
}

// Goes through the known marks and replaces each occurrence with the record's value, formatted by
// column. A null or empty field, or a column the table does not have, leaves an empty text instead
// of the mark.
QString Mescla(const QString &Texto, TDataSet *Registro)
{
    QString texto = Texto;
    for (const QString &marca : Campos()) {
        if (!texto.contains(marca)) continue;
        // Drops the two quotes and then the blanks: «Razão Social» becomes Razão Social and then
        // RazãoSocial, the name of the column.
        QString coluna = marca.mid(1, marca.size() - 2);
        coluna.remove(u' ');
        TField *f = Registro->FindField(coluna);
        QString valor;
        if (f && !f->IsNull() && !f->AsString().isEmpty()) {
            // CNPJ, CPF, IE and RG are read as numbers, so they pass through qint64 to lose any
            // fraction. The masks of CNPJ and CPF have 14 and 11 digit places, and their zeros put
            // back the leading zeros a number cannot keep.
            if (coluna == u"CEP") valor = Funcoes::MyCEP(f->Value());
            else if (coluna == u"Endereço") {
                // The mark for the street brings number and complement along. Either column may be
                // missing, and then 0 or an empty text takes its place.
                TField *numero = Registro->FindField(u"Número"_s);
                TField *complemento = Registro->FindField(u"Complemento"_s);
                valor = Funcoes::MyEndereco2(f->AsString(), numero ? numero->AsInteger() : 0,
                                             complemento ? complemento->AsString() : QString());
            } else if (coluna == u"CNPJ")
                valor = Funcoes::FormatFloat(u"00\".\"000\".\"000\"/\"0000\"-\"00"_s, double(qint64(f->AsFloat())));
            else if (coluna == u"CPF")
                valor = Funcoes::FormatFloat(u"000\".\"000\".\"000\"-\"00"_s, double(qint64(f->AsFloat())));
            else if (coluna == u"IE" || coluna == u"RG")
                valor = QString::number(qint64(f->AsFloat()));
            else
                valor = f->AsString();
        }
        // The value is escaped because the body is sent as HTML: a name with & or < would
        // otherwise be read as markup. The text typed round the marks stays as it is.
        texto.replace(marca, FuncoesEmail::HtmlEscape(valor));
    }
    return texto;
}

// Shortcut for a single recipient: the dialog opens with that row already checked, and the call
// returns when it closes.
void SendMail(int Tabela, const QVariant &Codigo, const QString &Nome, const QString &EMail)
{
    T_fmDLEMail dialogo;
    dialogo.Adiciona(Tabela, Codigo, Nome, EMail);
    dialogo.exec();
}

} // namespace fmDLEMail

// =============================================================================================
// The composition dialog

T_fmDLEMail::T_fmDLEMail(QWidget *parent) : T_fm(parent)
{
    setObjectName(u"fmDLEMail"_s);
    setWindowTitle(u"Enviar e-mail"_s);
    // The message keeps the case and the accents as typed while the dialog exists.
    caixaAlta_ = Funcoes::InfoSessao().CaixaAlta;
    semAcentuacao_ = Funcoes::InfoSessao().SemAcentuacao;
    // These flags belong to the session, not to this window, so other code that reads them sees
    // the change too; the destructor puts back the values saved above.
    Funcoes::InfoSessao().CaixaAlta = false;
    Funcoes::InfoSessao().SemAcentuacao = false;

    auto *l = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    l->addLayout(topo);
    lvDestinatarios = new QTreeWidget;
    lvDestinatarios->setObjectName(u"lvDestinatarios"_s);
    lvDestinatarios->setColumnCount(2);
    lvDestinatarios->setHeaderHidden(true);
    lvDestinatarios->setRootIsDecorated(false);
    lvDestinatarios->setColumnWidth(0, 240);
    lvDestinatarios->setColumnWidth(1, 175);
    // both columns in sight: the name and the address it goes to
    lvDestinatarios->setMinimumWidth(240 + 175 + 2 * lvDestinatarios->frameWidth()
                                     + lvDestinatarios->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    lvDestinatarios->setSelectionBehavior(QAbstractItemView::SelectRows);
    topo->addWidget(lvDestinatarios, 1);
    auto *botoes = new QVBoxLayout;
    topo->addLayout(botoes);
    const auto botao = [this](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        // Push buttons in a dialog answer Enter by default; without this, Enter in the subject
        // line could press one of them.
        b->setAutoDefault(false);
        return b;
    };
    buPara = botao("buPara", u"Para..."_s);
    buRemover = botao("buRemover", u"Remover"_s);
    buAnteriores = botao("buAnteriores", u"<< Anteriores"_s);
    for (QPushButton *b : {buPara, buRemover, buAnteriores}) botoes->addWidget(b);
    botoes->addStretch(1);

    auto *f = new QFormLayout;
    l->addLayout(f);
    edAssunto = new QLineEdit;
    edAssunto->setObjectName(u"edAssunto"_s);
    f->addRow(u"&Assunto:"_s, edAssunto);
    auto *campos = new QHBoxLayout;
    cbCampos = new QComboBox;
    cbCampos->setObjectName(u"cbCampos"_s);
    cbCampos->addItems(fmDLEMail::Campos());
    cbCampos->setCurrentIndex(0);
    buInserir = botao("buInserir", u">>"_s);
    campos->addWidget(cbCampos, 1);
    campos->addWidget(buInserir);
    f->addRow(FuncoesForm::Rotulo(u"&Campos:"_s, cbCampos), campos);
    meMensagem = new QPlainTextEdit;
    meMensagem->setObjectName(u"meMensagem"_s);
    l->addWidget(meMensagem, 1);
    auto *rodape = new QHBoxLayout;
    l->addLayout(rodape);
    rodape->addStretch(1);
    buEnviar = botao("buEnviar", u"Enviar >>"_s);
    buFechar = botao("buFechar", u"Fechar"_s);
    rodape->addWidget(buEnviar);
    rodape->addWidget(buFechar);

    edAssunto->setText(ReadFormConfig(u"Assunto"_s, QString()));
    const QString guardada = ReadFormConfig(u"Mensagem"_s, QString());
    // A message stored empty counts as none, so the standard greeting comes back instead of a
    // blank box.
    meMensagem->setPlainText(guardada.isEmpty() ? kMensagemPadrao : guardada);

    fm::Handle(buPara, &QPushButton::clicked, this, [this] {
        // A new picker for each click, with this dialog as its target: it adds the rows itself, so
        // the result of exec is not needed.
        T_fmDLEMail_Favorecidos picker(this, nullptr);
        // It opens over the list it fills.
        picker.move(lvDestinatarios->mapToGlobal(QPoint(0, 0)));
        picker.exec();
    });
    // Empties the whole list, whichever row is current. To leave out single recipients, their
    // check is removed instead.
    fm::Handle(buRemover, &QPushButton::clicked, this, [this] { lvDestinatarios->clear(); });
    fm::Handle(buAnteriores, &QPushButton::clicked, this, [this] {
        // Unchecks the rows above the current one, which keeps its own check: with the fourth row
        // current, the first three are cleared. Envia makes each row current as it reaches it, so
        // after an interruption this drops what came before the stopping point, failed rows
        // included.
        QTreeWidgetItem *atual = lvDestinatarios->currentItem();
        if (!atual) return;
        for (int i = 0; i < lvDestinatarios->indexOfTopLevelItem(atual); ++i)
            lvDestinatarios->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    });
    fm::Handle(buInserir, &QPushButton::clicked, this, [this] {
        // The mark goes in at the cursor, over any selected text. It has to stay exactly as
        // inserted, since Mescla looks for the literal text.
        meMensagem->insertPlainText(cbCampos->currentText());
        meMensagem->setFocus();
    });
    fm::Handle(buEnviar, &QPushButton::clicked, this, [this] { Envia(); });
    fm::Handle(buFechar, &QPushButton::clicked, this, [this] { reject(); });
}

// Gives the session back the flags found by the constructor, however the dialog was closed.
T_fmDLEMail::~T_fmDLEMail()
{
    Funcoes::InfoSessao().CaixaAlta = caixaAlta_;
    Funcoes::InfoSessao().SemAcentuacao = semAcentuacao_;
}

// Appends a checked row and makes it current. Existing rows are not searched, so the same record
// added twice gives two rows. Any table other than -1 is kept as 1, Clientes.
QTreeWidgetItem *T_fmDLEMail::Adiciona(int Tabela, const QVariant &Codigo, const QString &Nome, const QString &EMail)
{
    auto *item = new QTreeWidgetItem(lvDestinatarios);
    item->setText(0, (Tabela == -1 ? u"f:"_s : u"c:"_s) + Funcoes::VarAsString(Codigo) + u' ' + Nome);
    // The lower-case address is for display: Envia takes the address from the record, not from
    // this column.
    item->setText(1, EMail.toLower());
    item->setData(0, kTabela, Tabela == -1 ? -1 : 1);
    item->setData(0, kCodigo, Codigo);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    lvDestinatarios->setCurrentItem(item);
    lvDestinatarios->scrollToItem(item);
    return item;
}

// Returns how many messages went out. Rows that fail, have no record or have no address keep their
// check and are tried again next time; those sent are unchecked.
int T_fmDLEMail::Envia()
{
    QList<QTreeWidgetItem *> marcados;
    for (int i = 0; i < lvDestinatarios->topLevelItemCount(); ++i)
        if (lvDestinatarios->topLevelItem(i)->checkState(0) == Qt::Checked) marcados << lvDestinatarios->topLevelItem(i);
    // The focus is moved before the message, so the operator lands on the control that needs
    // attention. The code below relies on this call not returning.
    if (marcados.isEmpty()) {
        buPara->setFocus();
        Funcoes::MyExcept_Please(u"informe pelo menos um destinatário."_s);
    }
    if (edAssunto->text().trimmed().isEmpty()) {
        edAssunto->setFocus();
        Funcoes::MyExcept_Please(u"preencha o campo 'Assunto'."_s);
    }
    Funcoes::TEMail_Sender remetente;
    Funcoes::Default_Email(remetente);
    // Subject and text are stored before the first message goes, so a failure or a cancelled run
    // does not lose what was typed.
    WriteFormConfig(u"Assunto"_s, edAssunto->text());
    WriteFormConfig(u"Mensagem"_s, meMensagem->toPlainText());
    // One audit entry holds the text with its marks, written once per run and before anything is
    // sent; it does not tell how many messages went out.
    dm::NovaAuditagem(u"EMails"_s, u"Inclusão"_s, meMensagem->toPlainText());

    int enviados = 0;
    // Counts unchecked rows too, as the progress follows the position in the list: with rows 2 and
    // 5 of 5 checked it shows 2 and then 5.
    const int total = lvDestinatarios->topLevelItemCount();
    fmProgresso::Progresso(1, total, u"Enviando e-mail ao remetente..."_s);
    // Closes the progress also when an exception leaves the method. On the normal way out it runs
    // a second time, after the explicit call before the result.
    const auto fecha = qScopeGuard([] { fmProgresso::Progresso(); });
    try {
        for (int i = 0; i < total; ++i) {
            QTreeWidgetItem *item = lvDestinatarios->topLevelItem(i);
            if (item->checkState(0) != Qt::Checked) continue;
            lvDestinatarios->setCurrentItem(item);
            lvDestinatarios->scrollToItem(item);
            // A false answer ends the run here. The messages already sent stay counted and their
            // rows unchecked, so the next run begins with the rest.
            if (!fmProgresso::Progresso(i + 1, total, item->text(0) + u' ' + item->text(1))) break;
            const QString tabela = item->data(0, kTabela).toInt() == -1 ? u"Fornecedores"_s : u"Clientes"_s;
            std::unique_ptr<TQuery> registro(new TQuery);
            registro->LockType = ltReadOnly;
            // All columns are read because the message may use any of the marks. Reading at this
            // moment also picks up an address or a name changed since the row was added.
            registro->SetSQL(u"SELECT * FROM "_s + tabela + u" WHERE Código = :C"_s);
            registro->Parameters().Items(0).Value = item->data(0, kCodigo);
            registro->Open();
            // The record may have been deleted, or its address cleared, after the row entered the
            // list; such a row is passed over with its check kept.
            if (registro->IsEmpty()) continue;
            const QString endereco = registro->FieldByName(u"EMail"_s)->AsString().trimmed();
            if (endereco.isEmpty()) continue;
            if (!fmDLEMail::EnderecoValido(endereco)) {
                // columnCount() is one past the row's last column: a new row has texts in 0 and 1,
                // so the first message goes to column 2 and the address stays readable.
                item->setText(item->columnCount(), u"Endereço inválido: "_s + endereco.simplified());
                continue;
            }
            const QString corpo = fmDLEMail::Mescla(meMensagem->toPlainText(), registro.get());
            QString resposta;
            bool ok = false;
            // A failure with one recipient becomes that row's error text, and the loop goes on
            // with the next. The outer catch is for an Exception raised elsewhere in the loop,
            // such as by the query, and that one ends the run.
            try {
                ok = FuncoesEmail::Send_Mail(remetente, endereco, edAssunto->text(), QString(), corpo, resposta);
            } catch (const std::exception &e) {
                resposta = QString::fromUtf8(e.what());
            }
            if (ok) {
                // Unchecking right after each success, not at the end of the loop, keeps the list
                // true if a later row stops the run.
                item->setCheckState(0, Qt::Unchecked);
                ++enviados;
            } else {
                item->setText(item->columnCount(), u"Erro ao enviar "_s + resposta);
                item->setToolTip(0, u"Erro ao enviar "_s + resposta);
            }
        }
    } catch (const Exception &e) {
        Funcoes::MyException(u"Foi verificado um erro ao enviar a mensagem.\nPor favor, verifique se o computador está "
                             "conectado à internet e se os parâmetros de envio estão corretos.\n\nMensagem: \n"_s
                             + e.message());
    }
    // The progress goes before the word of the result: nothing is left to cancel.
    fmProgresso::Progresso();
    if (enviados > 0)
        Funcoes::Mensagem(u"Sucesso!\n"_s + Funcoes::Concorda(u"Fo+i*ram enviado*s %c e-mail*s."_s, QChar(), enviados));
    return enviados;
}

// =============================================================================================
// The picker

T_fmDLEMail_Favorecidos::T_fmDLEMail_Favorecidos(T_fmDLEMail *Destino, QWidget *parent) : T_dl(parent), destino_(Destino)
{
    setObjectName(u"fmDLEMail_Favorecidos"_s);
    setWindowTitle(u"Enviar para:"_s);
    auto *f = new QFormLayout(pnCampos);
    cbTabela = new QComboBox;
    cbTabela->setObjectName(u"cbTabela"_s);
    // The data, 1 or -1, is the table code that SQLDaSelecao, Lugares and Adiciona expect.
    cbTabela->addItem(u"Clientes"_s, 1);
    cbTabela->addItem(u"Fornecedores"_s, -1);
    f->addRow(u"&Tabela:"_s, cbTabela);
    cbSituacao = new QComboBox;
    cbSituacao->setObjectName(u"cbSituacao"_s);
    // Only 0 and 1 become a condition in SQLDaSelecao; -1 leaves the situation open.
    cbSituacao->addItem(u"(Todas)"_s, -1);
    cbSituacao->addItem(u"Ativos"_s, 1);
    cbSituacao->addItem(u"Inativos"_s, 0);
    f->addRow(u"&Situação:"_s, cbSituacao);
    // A list of codes read once: its first item, with no code, stands for all.
    const auto lista = [f](const char *nome, const QString &todos, const QString &sql, const QString &rotulo) {
        auto *cb = new QComboBox;
        cb->setObjectName(QString::fromLatin1(nome));
        // The empty variant reads back as 0 or as an empty text, and SQLDaSelecao makes no
        // condition of either.
        cb->addItem(todos, QVariant());
        // Lists given without a query get their items elsewhere: the states just below, cities and
        // districts in aplicaRegras.
        if (!sql.isEmpty())
            for (const auto &r : TConnection::Default()->Select(sql).rows) cb->addItem(r.value(1).toString(), r.value(0));
        f->addRow(rotulo, cb);
        return cb;
    };
    cbUnidade = lista("cbUnidade", u"(Todas)"_s, u"SELECT Código, Nome FROM Unidades ORDER BY Código"_s, u"&Unidade:"_s);
    cbGrupo = lista("cbGrupo", u"(Todos)"_s, u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s, u"&Grupo:"_s);
    cbTipoDeCliente = lista("cbTipoDeCliente", u"(Todos)"_s, u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s,
                            u"Tipo de &cliente:"_s);
    cbAgenteCobrador = lista("cbAgenteCobrador", u"(Todos)"_s,
                             u"SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"_s, u"Ag. c&obrador:"_s);
    cbUF = lista("cbUF", u"(T)"_s, QString(), u"U&F:"_s);
    for (const QString &uf : T_fmCNFavorecidosClientes_DL::UFs()) cbUF->addItem(uf, uf);
    cbCidade = lista("cbCidade", u"(Todas)"_s, QString(), u"C&idade:"_s);
    cbBairro = lista("cbBairro", u"(Todos)"_s, QString(), u"&Bairro:"_s);
    chAniversariantes = new QCheckBox(u"&Aniversariantes"_s);
    chAniversariantes->setObjectName(u"chAniversariantes"_s);
    f->addRow(chAniversariantes);
    const auto spin = [](const char *nome, int maximo) {
        auto *s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(nome));
        s->setRange(0, maximo);
        // The special text replaces the minimum, so 0 is shown as blank and means not informed. It
        // has to be a space, because an empty text turns this feature off in Qt.
        s->setSpecialValueText(u" "_s);
        return s;
    };
    edDiaInicial = spin("edDiaInicial", 31);
    edMesInicial = spin("edMesInicial", 12);
    edDiaFinal = spin("edDiaFinal", 31);
    edMesFinal = spin("edMesFinal", 12);
    auto *de = new QHBoxLayout;
    de->addWidget(edDiaInicial);
    de->addWidget(edMesInicial);
    f->addRow(u"De (dia/mês):"_s, de);
    auto *ate = new QHBoxLayout;
    ate->addWidget(edDiaFinal);
    ate->addWidget(edMesFinal);
    f->addRow(u"Até (dia/mês):"_s, ate);
    chHomens = new QCheckBox(u"Homens"_s);
    chHomens->setObjectName(u"chHomens"_s);
    chHomens->setChecked(true);
    chMulheres = new QCheckBox(u"Mulheres"_s);
    chMulheres->setObjectName(u"chMulheres"_s);
    chMulheres->setChecked(true);
    auto *sexos = new QHBoxLayout;
    sexos->addWidget(chHomens);
    sexos->addWidget(chMulheres);
    f->addRow(sexos);

    // What the operator confirmed last comes back.
    cbTabela->setCurrentIndex(qMax(0, cbTabela->findData(ReadFormConfig(u"Tabela"_s, 1))));
    // findData gives -1 for a stored value that is no longer in the list; qMax turns that into the
    // first item.
    cbSituacao->setCurrentIndex(qMax(0, cbSituacao->findData(ReadFormConfig(u"Situacao"_s, 1))));
    chAniversariantes->setChecked(ReadFormConfig(u"Aniversariantes"_s, false));
    for (QSpinBox *s : {edDiaInicial, edMesInicial, edDiaFinal, edMesFinal}) s->setValue(ReadControlConfig(s, 0));
    const auto lembrado = [](QComboBox *cb, const QVariant &valor) { cb->setCurrentIndex(qMax(0, cb->findData(valor))); };
    // With nothing stored yet the local unit is proposed, while the other lists fall back to their
    // first item.
    lembrado(cbUnidade, ReadControlConfig(cbUnidade, int(Funcoes::UnidadeLocal())));
    lembrado(cbGrupo, ReadControlConfig(cbGrupo, QString()));
    lembrado(cbTipoDeCliente, ReadControlConfig(cbTipoDeCliente, 0));
    lembrado(cbAgenteCobrador, ReadControlConfig(cbAgenteCobrador, 0));

    // The handlers are connected after the stored values are in place, so aplicaRegras runs once
    // at the end over the complete state instead of after each change.
    fm::Handle(chAniversariantes, &QCheckBox::toggled, this, [this] { aplicaRegras(); });
    for (QComboBox *cb : {cbTabela, cbUF, cbCidade})
        fm::Handle(cb, &QComboBox::currentIndexChanged, this, [this] { aplicaRegras(); });
    fm::Handle(edMesInicial, &QSpinBox::valueChanged, this, [this](int mes) {
        // The last month follows the first, its last day the month's (February 29).
        if (mes <= 0) return;
        // Month 4 gives 30/4 and month 2 gives 29/2, as 2000 is a leap year. Month 0, which
        // aplicaRegras sets when the birthday box is off, has already returned above.
        edMesFinal->setValue(mes);
        edDiaFinal->setValue(QDate(2000, mes, 1).daysInMonth());
    });
    aplicaRegras();
}

// Brings the controls in line with each other, from the table and the state down to the district.
// The order matters, since each list depends on the choice before it.
void T_fmDLEMail_Favorecidos::aplicaRegras()
{
    // Resetting a list below fires its change signal, which calls this method again; the flag
    // makes that inner call return, and the running pass finishes the work.
    if (aplicando_) return;
    aplicando_ = true;
    const auto fim = qScopeGuard([this] { aplicando_ = false; });
    // A filter that becomes disabled loses its value.
    const auto habilita = [](QComboBox *cb, bool habilitado) {
        cb->setEnabled(habilitado);
        if (!habilitado) cb->setCurrentIndex(0);
    };
    // With a single unit there is nothing to choose, and the reset to the first item leaves the
    // unit out of the query.
    habilita(cbUnidade, FuncoesGerais::NumeroDeUnidades() != 1);
    const int tabela = cbTabela->currentData().toInt();
    // These filters apply to customers; SQLDaSelecao also leaves them out for suppliers.
    for (QComboBox *cb : {cbGrupo, cbTipoDeCliente, cbAgenteCobrador}) habilita(cb, tabela == 1);

    // The city list follows the state, the district list the city, both of the chosen table.
    const QString uf = cbUF->currentIndex() > 0 ? cbUF->currentText() : QString();
    // The key, such as 1|SP, tells for which table and state the list was loaded, so the database
    // is asked again only when one of them changes. With no state chosen, the list is emptied
    // without a query.
    if (const QString chave = QString::number(tabela) + u'|' + uf; chave != chaveCidades_) {
        chaveCidades_ = chave;
        recarregaLugares(cbCidade, uf.isEmpty() ? QStringList() : Lugares(tabela, uf));
    }
    habilita(cbCidade, !uf.isEmpty());
    // Read after the reload above, which may have dropped the city chosen before.
    const QString cidade = cbCidade->currentIndex() > 0 ? cbCidade->currentText() : QString();
    // Extends the city key, so a change of table or state renews the districts too, even if the
    // city's name stays the same.
    if (const QString chave = chaveCidades_ + u'|' + cidade; chave != chaveBairros_) {
        chaveBairros_ = chave;
        recarregaLugares(cbBairro, cidade.isEmpty() ? QStringList() : Lugares(tabela, uf, cidade));
    }
    habilita(cbBairro, !cidade.isEmpty());

    const bool aniversario = chAniversariantes->isChecked();
    // Zeroed months also switch off the birthday range in SQLDaSelecao.
    for (QSpinBox *s : {edDiaInicial, edMesInicial, edDiaFinal, edMesFinal}) {
        s->setEnabled(aniversario);
        if (!aniversario) s->setValue(0);
    }
}

// Replaces the items after the first, which stands for all, and keeps the current choice if the
// new list still has it; otherwise the first item is selected.
void T_fmDLEMail_Favorecidos::recarregaLugares(QComboBox *Lista, const QStringList &Itens)
{
    // Removing and adding items changes the current index several times; blocked signals keep
    // those intermediate states from the handlers.
    const QSignalBlocker bloqueio(Lista);
    const QString atual = Lista->currentIndex() > 0 ? Lista->currentText() : QString();
    while (Lista->count() > 1) Lista->removeItem(1);
    for (const QString &item : Itens) Lista->addItem(item, item);
    Lista->setCurrentIndex(qMax(0, atual.isEmpty() ? 0 : Lista->findData(atual)));
}

// Without a city it gives the cities of the state, with one the districts of that city. Table and
// column names come from the fixed texts here, while state and city are bound in the order they
// stand in the SQL.
QStringList T_fmDLEMail_Favorecidos::Lugares(int Tabela, const QString &UF, const QString &Cidade)
{
    const QString tabela = Tabela == -1 ? u"Fornecedores"_s : u"Clientes"_s;
    const bool bairros = !Cidade.isEmpty();
    const QString coluna = bairros ? u"Bairro"_s : u"Cidade"_s;
    QVariantList valores{UF};
    QString sql = u"SELECT DISTINCT "_s + coluna + u" FROM "_s + tabela + u" WHERE (UF = :UF)"_s;
    if (bairros) {
        sql += u" AND (Cidade = :Cidade)"_s;
        valores << Cidade;
    }
    sql += u" AND ("_s + coluna + u" IS NOT NULL) ORDER BY "_s + coluna;
    QStringList lugares;
    // Blank names are left out, but the others are not trimmed: the text is later compared with =
    // against the same column and has to match what is stored.
    for (const auto &r : TConnection::Default()->Select(sql, valores).rows)
        if (const QString l = r.value(0).toString(); !l.trimmed().isEmpty()) lugares << l;
    return lugares;
}

// Builds the query and fills Valores in the same order as the parameters appear in the text, so a
// new condition must add both together. Each optional condition ends in AND and the e-mail
// condition closes the clause, so it is valid with no filter at all.
QString T_fmDLEMail_Favorecidos::SQLDaSelecao(const TFiltro &Filtro, QVariantList &Valores)
{
    Valores.clear();
    QString sql = u"SELECT F.Código, F.Nome, F.EMail FROM "_s + (Filtro.Tabela == -1 ? u"Fornecedores"_s : u"Clientes"_s)
                  + u" F WHERE "_s;
    const auto condicao = [&](const QString &coluna, const QVariant &valor) {
        // The number comes from the size before the value is appended. Unit 2 and active give
        // (F.Unidade = :F0) AND (F.Ativo = :F1), with the values 2 and true.
        sql += u"("_s + coluna + u" = :F"_s + QString::number(Valores.size()) + u") AND "_s;
        Valores << valor;
    };
    if (Filtro.Unidade > 0) condicao(u"F.Unidade"_s, Filtro.Unidade);
    if (Filtro.Situacao == 0 || Filtro.Situacao == 1) condicao(u"F.Ativo"_s, Filtro.Situacao == 1);
    if (Filtro.Tabela != -1) {
        if (!Filtro.Grupo.isEmpty()) condicao(u"F.Grupo"_s, Filtro.Grupo);
        if (Filtro.TipoDeCliente > 0) condicao(u"F.TipoDeCliente"_s, Filtro.TipoDeCliente);
        if (Filtro.AgenteCobrador > 0) condicao(u"F.AgenteCobrador"_s, Filtro.AgenteCobrador);
    }
    // City counts only under a state, and district only under a city, since the same name may
    // exist in several places.
    if (!Filtro.UF.isEmpty() && Filtro.UF != u"(T)") {
        condicao(u"F.UF"_s, Filtro.UF);
        if (!Filtro.Cidade.isEmpty()) {
            condicao(u"F.Cidade"_s, Filtro.Cidade);
            if (!Filtro.Bairro.isEmpty()) condicao(u"F.Bairro"_s, Filtro.Bairro);
        }
    }
    // Both months are needed; with one of them at 0 the birthday is ignored, whatever the days
    // say.
    if (Filtro.Aniversariantes && Filtro.MesInicial > 0 && Filtro.MesFinal > 0) {
        // Month times 100 plus day puts the days of a year in order without the year of birth: 10
        // March is 310 and 5 April is 405.
        const QString dia = u"("_s + DataBase::SrvDatePart(u"month"_s, u"F.DataDeNascimento"_s) + u" * 100 + "_s
                            + DataBase::SrvDatePart(u"day"_s, u"F.DataDeNascimento"_s) + u")"_s;
        // A missing first day counts as 1 and a missing last day as 31, so months alone cover
        // whole months. From 1 December to 31 January gives 1201 and 131; the start is above the
        // end, and the OR form is used.
        const int inicio = Filtro.MesInicial * 100 + qMax(1, Filtro.DiaInicial);
        const int fim = Filtro.MesFinal * 100 + (Filtro.DiaFinal > 0 ? Filtro.DiaFinal : 31);
        // A range across the year's end (1 December to 31 January) is two ranges.
        sql += inicio <= fim ? u"("_s + dia + u" BETWEEN :Inicio AND :Fim) AND "_s
                             : u"(("_s + dia + u" >= :Inicio) OR ("_s + dia + u" <= :Fim)) AND "_s;
        // Both forms name the start before the end, so the values go in the same order for either.
        Valores << inicio << fim;
    }
    // Both boxes checked, or neither, means no condition on sex; with one checked, 1 stands for
    // men and 2 for women.
    if (Filtro.Homens != Filtro.Mulheres) {
        sql += u"(F.Sexo = :Sexo) AND "_s;
        Valores << (Filtro.Homens ? 1 : 2);
    }
    // Requires an @ somewhere in the address, which weeds out blanks and notes. The stricter test
    // of EnderecoValido comes at sending, where the row can show the reason.
    sql += u"(F.EMail IS NOT NULL) AND (F.EMail LIKE :Arroba)"_s;
    const QString curinga(DataBase::SrvWildCard(u'%'));
    Valores << curinga + u'@' + curinga;
    return sql + u" ORDER BY F.Nome"_s;
}

// Collects the filters, runs the query, adds the people found to the rows already in the target
// list and then stores the choices for the next time.
void T_fmDLEMail_Favorecidos::buOKClick()
{
    TFiltro filtro;
    filtro.Tabela = cbTabela->currentData().toInt();
    filtro.Situacao = cbSituacao->currentData().toInt();
    filtro.Unidade = cbUnidade->currentData().toInt();
    filtro.Grupo = cbGrupo->currentData().toString();
    filtro.TipoDeCliente = cbTipoDeCliente->currentData().toInt();
    filtro.AgenteCobrador = cbAgenteCobrador->currentData().toInt();
    filtro.UF = cbUF->currentData().toString();
    filtro.Cidade = cbCidade->currentData().toString();
    filtro.Bairro = cbBairro->currentData().toString();
    filtro.Aniversariantes = chAniversariantes->isChecked();
    filtro.DiaInicial = edDiaInicial->value();
    filtro.MesInicial = edMesInicial->value();
    filtro.DiaFinal = edDiaFinal->value();
    filtro.MesFinal = edMesFinal->value();
    filtro.Homens = chHomens->isChecked();
    filtro.Mulheres = chMulheres->isChecked();
    QVariantList valores;
    const TSqlRows linhas = TConnection::Default()->Select(SQLDaSelecao(filtro, valores), valores);
    if (linhas.rows.isEmpty()) Funcoes::MyExcept_Sorry(u"nenhum favorecido foi encontrado com os critérios informados."_s);
    QTreeWidgetItem *primeiro = nullptr;
    for (const auto &r : linhas.rows) {
        QTreeWidgetItem *item = destino_->Adiciona(filtro.Tabela, r.value(0), r.value(1).toString(), r.value(2).toString());
        if (!primeiro) primeiro = item;
    }
    // Adiciona leaves the last added row current, so the first of this batch is selected again to
    // show where the new rows begin.
    if (primeiro) {
        destino_->lvDestinatarios->setCurrentItem(primeiro);
        destino_->lvDestinatarios->scrollToItem(primeiro);
    }
    // Stored after the query and the filling of the list. State, city, district and the two sex
    // boxes are not stored and start from their defaults in each new picker.
    WriteFormConfig(u"Tabela"_s, filtro.Tabela, true);
    WriteFormConfig(u"Situacao"_s, filtro.Situacao, false);
    WriteControlConfig(cbUnidade, filtro.Unidade, true);
    WriteControlConfig(cbGrupo, filtro.Grupo, true);
    WriteControlConfig(cbTipoDeCliente, filtro.TipoDeCliente, true);
    WriteControlConfig(cbAgenteCobrador, filtro.AgenteCobrador, true);
    WriteFormConfig(u"Aniversariantes"_s, filtro.Aniversariantes);
    for (QSpinBox *s : {edDiaInicial, edMesInicial, edDiaFinal, edMesFinal}) WriteControlConfig(s, s->value(), true);
    // The inherited handling of OK comes last, once the list is filled and the choices are stored.
    T_dl::buOKClick();
}
