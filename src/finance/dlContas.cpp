/*
 * Builds and runs the dialog for an account and its launch, either single or, with Parcelado, in
 * instalments. The constructor creates the fields of an in-memory row and then the controls bound
 * to them. A new row is filled by carregaConta; each later field change passes through Mudou,
 * which derives other fields, and then Regras, which enables or locks controls. Posting the row is
 * what saves: tbParametrosBeforePost validates and writes launch and account in one transaction,
 * and tbParametrosAfterPost offers the printing. While carregando_ is set, derivation and saving
 * stand still, so stored data can be placed in the row untouched.
 */
#include "finance/dlContas.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "cash/RLCheque.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "finance/ContasEstados.h"
#include "finance/GanchosDeCobranca.h"
#include "finance/ListasDeContas.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"
#include "shell/Janelas.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <cmath>

using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;

namespace {

// Species of payment forms the dialog tells apart.
constexpr quint8 ctEspecieCheque = 2, ctEspecieCartao = 3, ctEspecieBoleto = 4, ctEspecieADefinir = 9,
                 ctEspecieChequeDevolvido = 12, ctEspecieTiquete = 7;
// A launch entered as a financial launch.
constexpr qint32 ctLancamentoFinanceiro = 256;

// Both cheque species share the cheque page and the stored cheque details. Code that wants only
// species 2, such as the print prompt after saving, compares with ctEspecieCheque directly.
bool ehCheque(quint8 e) { return e == ctEspecieCheque || e == ctEspecieChequeDevolvido; }

// In this notation "mm" is the month, so the minutes have to be written "nn".
const char *const ctFormatoData = "dd/mm/yyyy hh:nn";

// The label's name is the control's with its two-letter prefix replaced, so "edMemorando" gives
// "lbMemorando". The control must therefore have its object name before this is called. The end of
// montaTela finds labels by that name to hide them, and the buddy makes the "&" shortcut move the
// focus to the control.
QLabel *rotuloDe(QWidget *p, const QString &texto, QWidget *buddy)
{
    auto *l = new QLabel(texto, p);
    l->setObjectName(QStringLiteral("lb") + buddy->objectName().mid(2));
    l->setBuddy(buddy);
    return l;
}

} // namespace

namespace dlContas {

void Registra()
{
    // Through this factory the dialog is created in its single-account form, because the
    // one-argument constructor passes false for Parcelado.
    Janelas::Registra(QStringLiteral("T_dlContas"), [](QWidget *parent) { return new T_dlContas(parent); });
}

} // namespace dlContas

T_dlContas::T_dlContas(QWidget *parent) : T_dlContas(parent, false) {}

// The order of the body matters. campoValor_ is chosen first because montaCampos names the value
// field with it and montaTela binds the value edit to it. Parcelado changes the object name, the
// captions, the value field and the set of visible controls, while both variants share the rest of
// the code.
T_dlContas::T_dlContas(QWidget *parent, bool Parcelado)
    : T_dt(parent), parcelado_(Parcelado), conta_(std::make_unique<TInfoConta>()),
      lancamento_(std::make_unique<TInfoLancamento>())
{
    setObjectName(Parcelado ? QStringLiteral("dlContas3") : QStringLiteral("dlContas"));
    setWindowTitle(Parcelado ? QStringLiteral("Contas parceladas") : QStringLiteral("Contas"));
    campoValor_ = Parcelado ? u8("ValorDoLançamento") : QStringLiteral("ValorDaConta");
    CloseAfterOK = true;
    montaCampos();
    montaTela();
}

// Defaulted here, where the two record types held by unique_ptr are complete, since deleting them
// requires their full definitions.
T_dlContas::~T_dlContas() = default;

TField *T_dlContas::campo(const QString &Nome) const { return tbParametros->FieldByName(Nome); }

// Works only before FormCreate has set executado_; a later call, or a code of zero or less, is
// ignored. Nothing below resets copiando_, so while inserting each new row is loaded from whatever
// Conta then holds, and tbParametrosBeforePost moves Conta to the account just saved.
void T_dlContas::CopiarConta(qint32 Codigo)
{
    if (Codigo > 0 && !executado_) {
        Conta = Codigo;
        copiando_ = true;
    }
}

// Gives 0 when the field does not exist, is null or the table is closed. 0 equals none of the
// species constants, so callers can compare the result without a separate test for "no payment
// form".
quint8 T_dlContas::EspecieDaForma() const
{
    const TField *f = tbParametros->FindField(QStringLiteral("FormaDePagamento"));
    if (!f || f->IsNull() || !tbParametros->Active()) return 0;
    return FuncoesFinanceiras::Especie(qint16(f->AsInteger()));
}

// ---------------------------------------------------------------------------------------------
// Fields

void T_dlContas::montaCampos()
{
    TMemTable *t = tbParametros;
    // Creates a field and hooks it to the dialog's reactions: Mudou goes first, since Regras must
    // judge the row with the derived values already in it. An empty label leaves DisplayLabel as
    // the field itself set it.
    auto novo = [this, t](const QString &nome, TFieldType tipo, int tamanho, const QString &rotulo) {
        t->AddFieldDef(nome, tipo, tamanho, false);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        if (!rotulo.isEmpty()) f->DisplayLabel = rotulo;
        f->OnChange = [this](TField *c) {
            // Mudou writes other fields, whose own OnChange lands here again. The limit stops a
            // runaway chain: a change arriving at depth 16 still runs and raises the count to 17,
            // and one nested inside that is ignored.
            if (profundidade_ > 16) return;
            ++profundidade_;
            try {
                Mudou(c);
                Regras(c);
            } catch (...) {
                // The count has to go down on failure as well. Otherwise each exception would
                // leave it one higher, and after enough of them every change would be ignored.
                --profundidade_;
                throw;
            }
            --profundidade_;
        };
        return f;
    };
    auto data = [&](const QString &nome, const QString &rotulo) {
        TField *f = novo(nome, TFieldType::DateTime, 0, rotulo);
        f->DisplayFormat = u8(ctFormatoData);
        return f;
    };
    // Two formats, because grouped thousands help when reading but get in the way when typing: the
    // display has the separator and the editor does not.
    auto dinheiro = [&](const QString &nome, const QString &rotulo) {
        TField *f = novo(nome, TFieldType::Currency, 0, rotulo);
        f->DisplayFormat = QStringLiteral(",0.00");
        f->EditFormat = QStringLiteral("0.00");
        return f;
    };
    // The field holds the percentage itself and not a fraction: 2.5 is shown as 2.50%. The upper
    // limit of 100 is set here for all fields created through this helper.
    auto percentual = [&](const QString &nome, const QString &rotulo) {
        TField *f = novo(nome, TFieldType::Float, 0, rotulo);
        f->DisplayFormat = QStringLiteral("#0.00'%'");
        f->EditFormat = QStringLiteral("#0.00");
        f->MaxValue = 100;
        return f;
    };
    auto dias = [&](const QString &nome, const QString &rotulo) {
        TField *f = novo(nome, TFieldType::Smallint, 0, rotulo);
        f->DisplayFormat = QStringLiteral("#0 'Dias'");
        return f;
    };

    TField *conta = novo(QStringLiteral("Conta"), TFieldType::Integer, 0, QStringLiteral("Conta"));
    // The code is null until the account is stored, so an insert shows the placeholder text.
    // carregaConta fills the field for existing accounts, and tbParametrosBeforePost fills it once
    // a new one has its code.
    conta->OnGetText = [this](TField *f, QString &texto, bool) {
        if (f->IsNull())
            texto = Mode() == ds::mdInsert ? QStringLiteral("(Nova Conta)") : QString();
        else
            texto = FuncoesGerais::MultID(f->AsInteger());
    };
    novo(QStringLiteral("Unidade"), TFieldType::Smallint, 0, QStringLiteral("Unidade"))->Required = true;
    TField *historico = novo(u8("Histórico"), TFieldType::String, 10, u8("Histórico"));
    historico->Required = true;
    TField *centro = novo(QStringLiteral("CentroDeResultado"), TFieldType::Smallint, 0, QStringLiteral("Centro resultado"));
    centro->DisplayFormat = QStringLiteral("000");
    TField *cliente = novo(QStringLiteral("Cliente"), TFieldType::String, 20, QStringLiteral("Cliente"));
    // Typed text does not go straight into the field. favorecidoSetText searches for the payee and
    // stores the code it finds, together with the name in the companion "_Nome" field.
    cliente->OnSetText = [this](TField *f, const QString &texto) { favorecidoSetText(f, texto, true); };
    novo(QStringLiteral("Cliente_Nome"), TFieldType::String, 60, {});
    TField *fornecedor = novo(QStringLiteral("Fornecedor"), TFieldType::String, 20, QStringLiteral("Fornecedor"));
    fornecedor->OnSetText = [this](TField *f, const QString &texto) { favorecidoSetText(f, texto, false); };
    novo(QStringLiteral("Fornecedor_Nome"), TFieldType::String, 60, {});
    novo(QStringLiteral("Memorando"), TFieldType::String, 120, QStringLiteral("Memorando"));
    novo(QStringLiteral("NF"), TFieldType::Integer, 0, QStringLiteral("NF"));
    TField *serie = novo(u8("NFSérie"), TFieldType::String, 10, u8("Série da NF"));
    serie->OnSetText = [](TField *f, const QString &texto) { f->SetAsString(texto.trimmed().toUpper()); };
    data(u8("DataDeEmissão"), u8("Emissão"))->Required = true;
    data(QStringLiteral("DataDeVencimento"), parcelado_ ? QStringLiteral("Vencimento inicial") : QStringLiteral("Vencimento"))
        ->Required = true;
    // The field is called ValorDaConta or ValorDoLançamento depending on the variant, so code that
    // reads the value has to go through campoValor_ and not through a fixed name.
    dinheiro(campoValor_, parcelado_ ? QStringLiteral("Valor total") : QStringLiteral("Valor"))->Required = true;
    TField *forma = novo(QStringLiteral("FormaDePagamento"), TFieldType::Smallint, 0, QStringLiteral("Forma de pgto"));
    forma->Required = true;
    forma->DisplayFormat = QStringLiteral("000");
    // The check is for dates the operator enters. It is skipped while a stored account is loading,
    // whose payment date was accepted earlier, and tbParametrosBeforePost repeats it for a date
    // still in the row when saving.
    data(QStringLiteral("DataDePagamento"), QStringLiteral("Pagamento"))->OnValidate = [this](TField *f) {
        if (!carregando_ && !f->IsNull()) FuncoesBusca::ValidateDataLancamento(f, f->AsDateTime());
    };
    dinheiro(u8("Acréscimos"), u8("Acréscimos"));
    dinheiro(QStringLiteral("Descontos"), QStringLiteral("Descontos"));
    dinheiro(QStringLiteral("ValorPago"), QStringLiteral("Valor total"));
    novo(QStringLiteral("ContaCorrente"), TFieldType::Smallint, 0, QStringLiteral("Conta corrente"))->DisplayFormat =
        QStringLiteral("#000");
    TField *natureza = novo(QStringLiteral("Natureza"), TFieldType::Smallint, 0, QStringLiteral("Natureza"));
    natureza->Required = true;
    // Null gives an empty text, a negative number "Despesa" and any other number "Receita". The
    // texts are the same as the items of cbNatureza.
    natureza->OnGetText = [](TField *f, QString &texto, bool) {
        texto = f->IsNull() ? QString() : f->AsInteger() < 0 ? QStringLiteral("Despesa") : QStringLiteral("Receita");
    };
    // Reverse of the display text. Empty text clears the field; a text starting with D in either
    // case, or "-1", becomes -1; all other text becomes 1. So "despesa" gives -1 and "Receita" or
    // "r" gives 1, and the field ends up null, -1 or 1.
    natureza->OnSetText = [](TField *f, const QString &texto) {
        const QString t = texto.trimmed();
        if (t.isEmpty()) f->Clear();
        else if (t.startsWith(u'D', Qt::CaseInsensitive) || t == u"-1") f->SetAsInteger(-1);
        else f->SetAsInteger(1);
    };
    novo(QStringLiteral("Parcela"), TFieldType::Smallint, 0, QStringLiteral("Parcela"));
    novo(QStringLiteral("Parcelas"), TFieldType::Smallint, 0, QStringLiteral("Parcelas"));
    novo(QStringLiteral("Documento"), TFieldType::String, 30, u8("Número do doc."));
    novo(QStringLiteral("Documento_Banco"), TFieldType::Smallint, 0, QStringLiteral("Banco"))->DisplayFormat =
        QStringLiteral("000");
    percentual(QStringLiteral("PercentualDeDesconto"), QStringLiteral("Desconto 1"));
    dias(QStringLiteral("DiasParaDesconto"), u8("Até"));
    percentual(QStringLiteral("PercentualDeDesconto2"), QStringLiteral("Desconto 2"));
    dias(QStringLiteral("DiasParaDesconto2"), u8("Até"));
    percentual(QStringLiteral("PercentualDeMulta"), QStringLiteral("Multa"));
    dias(QStringLiteral("DiasParaMulta"), u8("Após"));
    percentual(QStringLiteral("PercentualDeJuros"), QStringLiteral("Juros mensais"));
    novo(u8("Lançamento"), TFieldType::Integer, 0, u8("Lançamento"));
    TField *cmc7 = novo(QStringLiteral("Cheque_CMC7"), TFieldType::String, 40, QStringLiteral("CMC7"));
    // Hands over the scanned text together with the seven separate cheque fields. These are looked
    // up when the text arrives and not now, because they are created further down.
    cmc7->OnSetText = [this](TField *f, const QString &texto) {
        FuncoesBusca::SetTextCMC7(texto, f, campo(QStringLiteral("Cheque_Banco")), campo(u8("Cheque_Agência")),
                                  campo(u8("Cheque_Série")), campo(QStringLiteral("Cheque_Conta2")),
                                  campo(QStringLiteral("Cheque_DVConta2")), campo(u8("Cheque_Número")),
                                  campo(u8("Cheque_DVNúmero")));
    };
    data(QStringLiteral("Cheque_Data"), QStringLiteral("Vencimento do cheque"));
    novo(QStringLiteral("Cheque_Banco"), TFieldType::Smallint, 0, QStringLiteral("Banco do cheque"))->DisplayFormat =
        QStringLiteral("000");
    novo(u8("Cheque_Agência"), TFieldType::Smallint, 0, u8("Agência"))->DisplayFormat = QStringLiteral("0000");
    novo(QStringLiteral("Cheque_Conta2"), TFieldType::Integer, 0, u8("N° da conta"))->DisplayFormat =
        QStringLiteral("00\".\"000\".\"000");
    novo(QStringLiteral("Cheque_DVConta2"), TFieldType::String, 1, u8("Dígito da conta"))->EditMask = QStringLiteral(">A;0;_");
    novo(u8("Cheque_Série"), TFieldType::String, 8, u8("Série"))->EditMask = QStringLiteral(">aaaaaaaa;0;_");
    novo(u8("Cheque_Número"), TFieldType::Integer, 0, u8("N° do cheque"))->DisplayFormat =
        QStringLiteral("00\".\"000\".\"000");
    novo(u8("Cheque_DVNúmero"), TFieldType::String, 1, u8("Dígito do cheque"))->EditMask = QStringLiteral(">A;0;_");
    novo(QStringLiteral("Cheque_Titular"), TFieldType::String, 40, QStringLiteral("Titular do cheque"));
    novo(QStringLiteral("Cheque_Favorecido"), TFieldType::String, 40, QStringLiteral("Favorecido"));
    novo(u8("Cartão_Titular"), TFieldType::String, 40, u8("Titular do cartão"));
    // Text of the stored width: authorisations carry leading zeros and letters.
    novo(u8("Cartão_Autorização"), TFieldType::String, 16, u8("Autorização"));
    data(u8("Cartão_Data"), u8("Vencimento do cartão"));
    novo(u8("Cartão_Número"), TFieldType::String, 16, u8("Número do cartão"));
}

// ---------------------------------------------------------------------------------------------
// Controls

void T_dlContas::montaTela()
{
    // The pages are created first because their order here is the tab order, and
    // tbParametrosNewRecord returns to index 0, the account page.
    pcPaginas = new QTabWidget(pnCampos);
    pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
    auto pagina = [this](const char *nome, const QString &titulo) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(nome));
        pcPaginas->addTab(w, titulo);
        return w;
    };
    tsConta = pagina("tsConta", QStringLiteral("Conta"));
    tsEncargos = pagina("tsEncargos", QStringLiteral("Encargos"));
    tsCheque = pagina("tsCheque", QStringLiteral("Cheque"));
    tsCartao = pagina("tsCartao", u8("Cartão"));

    // Binds an edit to the row. The object name is set here, before the layout helpers run,
    // because rotuloDe derives the label's name from it.
    auto edit = [this](QWidget *p, TDBEdit *ed, const char *nome, const QString &campo) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        return ed;
    };
    auto texto = [&](QWidget *p, const char *nome, const QString &c) { return edit(p, new TDBEdit(p), nome, c); };
    auto numero = [&](QWidget *p, const char *nome, const QString &c) { return edit(p, new TDBNumericEdit(p), nome, c); };
    auto data = [&](QWidget *p, const char *nome, const QString &c) { return edit(p, new TDBDateEdit(p), nome, c); };

    // Page "Conta"
    QWidget *p = tsConta;
    edConta = numero(p, "edConta", QStringLiteral("Conta"));
    lcUnidade = ListasDeContas::Sozinha(p, dsDados, QStringLiteral("lcUnidade"), QStringLiteral("Unidade"), ListasDeContas::lsUnidades);
    edHistorico = texto(p, "edHistorico", u8("Histórico"));
    edCentroDeResultado = numero(p, "edCentroDeResultado", QStringLiteral("CentroDeResultado"));
    // Code, name and label of each payee sit in a panel of their own, so that ArrumaFavorecidos
    // can swap the two payees as whole rows.
    pnCliente = new QWidget(p);
    pnCliente->setObjectName(QStringLiteral("pnCliente"));
    edCliente = texto(pnCliente, "edCliente", QStringLiteral("Cliente"));
    edCliente_Nome = texto(pnCliente, "edCliente_Nome", QStringLiteral("Cliente_Nome"));
    pnFornecedor = new QWidget(p);
    pnFornecedor->setObjectName(QStringLiteral("pnFornecedor"));
    edFornecedor = texto(pnFornecedor, "edFornecedor", QStringLiteral("Fornecedor"));
    edFornecedor_Nome = texto(pnFornecedor, "edFornecedor_Nome", QStringLiteral("Fornecedor_Nome"));
    for (auto [painel, ed, nome, rotulo] :
         {std::tuple{pnCliente, edCliente, edCliente_Nome, u8("C&liente:")},
          std::tuple{pnFornecedor, edFornecedor, edFornecedor_Nome, u8("&Fornecedor:")}}) {
        auto *linha = new QHBoxLayout(painel);
        linha->setContentsMargins(0, 0, 0, 0);
        auto *l = rotuloDe(painel, rotulo, ed);
        l->setMinimumWidth(110);
        linha->addWidget(l);
        linha->addWidget(ed, 1);
        linha->addWidget(nome, 3);
        // The name is a result of the search on the code beside it, so the tab key passes over it.
        nome->setFocusPolicy(Qt::NoFocus);
    }
    edMemorando = texto(p, "edMemorando", QStringLiteral("Memorando"));
    edNF = numero(p, "edNF", QStringLiteral("NF"));
    edNFSerie = texto(p, "edNFSerie", u8("NFSérie"));
    edDataDeEmissao = data(p, "edDataDeEmissao", u8("DataDeEmissão"));
    edDataDeVencimento = data(p, "edDataDeVencimento", QStringLiteral("DataDeVencimento"));
    // In the instalment variant this same edit is bound to ValorDoLançamento, in spite of its
    // object name.
    edValorDaConta = numero(p, "edValorDaConta", campoValor_);
    edFormaDePagamento = numero(p, "edFormaDePagamento", QStringLiteral("FormaDePagamento"));
    edDataDePagamento = data(p, "edDataDePagamento", QStringLiteral("DataDePagamento"));
    edAcrescimos = numero(p, "edAcrescimos", u8("Acréscimos"));
    edDescontos = numero(p, "edDescontos", QStringLiteral("Descontos"));
    edValorPago = numero(p, "edValorPago", QStringLiteral("ValorPago"));
    edContaCorrente = numero(p, "edContaCorrente", QStringLiteral("ContaCorrente"));
    using ListasDeContas::AoLado;
    lcHistorico = AoLado(edHistorico, ListasDeContas::lsHistoricosAnaliticos);
    lcHistorico->setMaxVisibleItems(16);
    lcHistorico->view()->setMinimumWidth(700);
    chEmArvore = new QCheckBox(QStringLiteral("Em árvore"), p);
    chEmArvore->setObjectName(QStringLiteral("chEmArvore"));
    chEmArvore->setFocusPolicy(Qt::ClickFocus);
    // The box only switches the form of the history list. FormShow restores its state and FormHide
    // stores it.
    connect(chEmArvore, &QCheckBox::toggled, this, [this](bool arvore) { ListasDeContas::TrocaHistoricos(lcHistorico, arvore); });
    lcCentroDeResultado = AoLado(edCentroDeResultado, ListasDeContas::lsCentrosDeResultado, u8("(Não Informado)"));
    lcFormaDePagamento = AoLado(edFormaDePagamento, ListasDeContas::lsFormasDePagamento);
    lcContaCorrente = AoLado(edContaCorrente, ListasDeContas::lsContasCorrentes);
    // Both are results: the code comes from the database and the total from Mudou. They are
    // read-only and out of the tab order, and CtrlEnabledRule further down also keeps them
    // disabled.
    edConta->SetReadOnly(true);
    edValorPago->SetReadOnly(true);
    edConta->setFocusPolicy(Qt::NoFocus);
    edValorPago->setFocusPolicy(Qt::NoFocus);

    auto *gConta = new QGridLayout(p);
    // Current grid row, captured by reference by linha and par. Neither helper advances it, which
    // is what lets two calls share a row; the caller increments it and sets it back to 0 for each
    // page.
    int r = 0;
    // The label goes in column col and the control in col + 1. With col 2 the pair takes columns 2
    // and 3, to the right of a pair placed at the default 0 and 1.
    auto linha = [&](QGridLayout *g, const QString &rotulo, QWidget *w, int col = 0, int span = 1) {
        g->addWidget(rotuloDe(w->parentWidget(), rotulo, w), r, col);
        g->addWidget(w, r, col + 1, 1, span);
    };
    // A code edit with its list beside it (and, for the history, the tree switch).
    auto par = [&](QGridLayout *g, const QString &rotulo, TDBEdit *ed, QWidget *lc, int col = 0, int span = 1,
                   QWidget *mais = nullptr) {
        g->addWidget(rotuloDe(ed->parentWidget(), rotulo, ed), r, col);
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(ed, 1);
        h->addWidget(lc, 3);
        if (mais) h->addWidget(mais);
        g->addLayout(h, r, col + 1, 1, span);
    };
    linha(gConta, u8("&Conta:"), edConta);
    gConta->addWidget(rotuloDe(p, u8("&Unidade:"), lcUnidade), r, 2);
    gConta->addWidget(lcUnidade, r, 3);
    ++r;
    par(gConta, u8("&Histórico:"), edHistorico, lcHistorico, 0, 3, chEmArvore);
    ++r;
    par(gConta, u8("Centro &resultado:"), edCentroDeResultado, lcCentroDeResultado, 0, 3);
    ++r;
    // The payee panels carry their own labels, so their layout takes the full width of four
    // columns instead of a label and control pair. It is kept in a member because
    // ArrumaFavorecidos reorders it later.
    lyFavorecidos_ = new QVBoxLayout;
    lyFavorecidos_->setContentsMargins(0, 0, 0, 0);
    lyFavorecidos_->addWidget(pnCliente);
    lyFavorecidos_->addWidget(pnFornecedor);
    gConta->addLayout(lyFavorecidos_, r, 0, 1, 4);
    ++r;
    linha(gConta, u8("&Memorando:"), edMemorando, 0, 3);
    ++r;
    linha(gConta, u8("&NF:"), edNF);
    gConta->addWidget(edNFSerie, r, 2);
    ++r;
    linha(gConta, u8("&Emissão:"), edDataDeEmissao);
    linha(gConta, parcelado_ ? u8("&Vencimento inicial:") : u8("&Vencimento:"), edDataDeVencimento, 2);
    ++r;
    linha(gConta, parcelado_ ? u8("V&alor total:") : u8("V&alor:"), edValorDaConta);
    par(gConta, u8("&Forma de pgto:"), edFormaDePagamento, lcFormaDePagamento, 2);
    ++r;
    linha(gConta, u8("Pa&gamento:"), edDataDePagamento);
    par(gConta, u8("&Conta corrente:"), edContaCorrente, lcContaCorrente, 2);
    ++r;
    linha(gConta, u8("Ac&réscimos:"), edAcrescimos);
    linha(gConta, u8("De&scontos:"), edDescontos, 2);
    ++r;
    linha(gConta, u8("Valor total:"), edValorPago);
    // The empty row below the last one takes all the spare height, which keeps the controls
    // together at the top of the page.
    gConta->setRowStretch(r + 1, 1);

    // Page "Encargos"
    p = tsEncargos;
    cbNatureza = new TDBComboBox(p);
    cbNatureza->setObjectName(QStringLiteral("cbNatureza"));
    // These texts are what the field's OnGetText produces and its OnSetText parses, so choosing
    // "Despesa" stores -1 and "Receita" stores 1. Rewording an item means checking both handlers.
    cbNatureza->addItems({QStringLiteral("Despesa"), QStringLiteral("Receita")});
    cbNatureza->SetDropDown(false);
    cbNatureza->SetDataSource(dsDados);
    cbNatureza->SetDataField(QStringLiteral("Natureza"));
    edParcela = numero(p, "edParcela", QStringLiteral("Parcela"));
    edParcelas = numero(p, "edParcelas", QStringLiteral("Parcelas"));
    edDocumento = texto(p, "edDocumento", QStringLiteral("Documento"));
    edDocumento_Banco = numero(p, "edDocumento_Banco", QStringLiteral("Documento_Banco"));
    lcDocumento_Banco = ListasDeContas::AoLado(edDocumento_Banco, ListasDeContas::lsBancos, QStringLiteral("(Nenhum)"));
    edPercentualDeDesconto = numero(p, "edPercentualDeDesconto", QStringLiteral("PercentualDeDesconto"));
    edDiasParaDesconto = numero(p, "edDiasParaDesconto", QStringLiteral("DiasParaDesconto"));
    edPercentualDeDesconto2 = numero(p, "edPercentualDeDesconto2", QStringLiteral("PercentualDeDesconto2"));
    edDiasParaDesconto2 = numero(p, "edDiasParaDesconto2", QStringLiteral("DiasParaDesconto2"));
    edPercentualDeMulta = numero(p, "edPercentualDeMulta", QStringLiteral("PercentualDeMulta"));
    edDiasParaMulta = numero(p, "edDiasParaMulta", QStringLiteral("DiasParaMulta"));
    edPercentualDeJuros = numero(p, "edPercentualDeJuros", QStringLiteral("PercentualDeJuros"));
    auto *gEncargos = new QGridLayout(p);
    r = 0;
    linha(gEncargos, u8("&Natureza:"), cbNatureza);
    ++r;
    linha(gEncargos, u8("&Parcela:"), edParcela);
    linha(gEncargos, u8("P&arcelas:"), edParcelas, 2);
    ++r;
    linha(gEncargos, u8("Número do &doc.:"), edDocumento);
    par(gEncargos, u8("&Banco:"), edDocumento_Banco, lcDocumento_Banco, 2);
    ++r;
    linha(gEncargos, u8("&Desconto 1:"), edPercentualDeDesconto);
    linha(gEncargos, u8("A&té:"), edDiasParaDesconto, 2);
    ++r;
    linha(gEncargos, u8("Desconto 2:"), edPercentualDeDesconto2);
    linha(gEncargos, u8("A&té:"), edDiasParaDesconto2, 2);
    ++r;
    linha(gEncargos, u8("&Multa:"), edPercentualDeMulta);
    linha(gEncargos, u8("A&pós:"), edDiasParaMulta, 2);
    ++r;
    linha(gEncargos, u8("&Juros mensais:"), edPercentualDeJuros);
    gEncargos->setRowStretch(r + 1, 1);

    // Page "Cheque"
    p = tsCheque;
    edCheque_CMC7 = texto(p, "edCheque_CMC7", QStringLiteral("Cheque_CMC7"));
    edCheque_Data = data(p, "edCheque_Data", QStringLiteral("Cheque_Data"));
    edCheque_Banco = numero(p, "edCheque_Banco", QStringLiteral("Cheque_Banco"));
    lcCheque_Banco = ListasDeContas::AoLado(edCheque_Banco, ListasDeContas::lsBancos);
    edCheque_Agencia = numero(p, "edCheque_Agencia", u8("Cheque_Agência"));
    edCheque_Conta2 = numero(p, "edCheque_Conta2", QStringLiteral("Cheque_Conta2"));
    edCheque_DVConta2 = texto(p, "edCheque_DVConta2", QStringLiteral("Cheque_DVConta2"));
    edCheque_Serie = texto(p, "edCheque_Serie", u8("Cheque_Série"));
    edCheque_Numero = numero(p, "edCheque_Numero", u8("Cheque_Número"));
    edCheque_DVNumero = texto(p, "edCheque_DVNumero", u8("Cheque_DVNúmero"));
    edCheque_Titular = texto(p, "edCheque_Titular", QStringLiteral("Cheque_Titular"));
    edCheque_Favorecido = texto(p, "edCheque_Favorecido", QStringLiteral("Cheque_Favorecido"));
    auto *gCheque = new QGridLayout(p);
    r = 0;
    linha(gCheque, u8("CMC&7:"), edCheque_CMC7, 0, 3);
    ++r;
    linha(gCheque, u8("&Vencimento:"), edCheque_Data);
    par(gCheque, u8("&Banco:"), edCheque_Banco, lcCheque_Banco, 2);
    ++r;
    linha(gCheque, u8("&Agência:"), edCheque_Agencia);
    ++r;
    linha(gCheque, u8("&N° da conta:"), edCheque_Conta2);
    gCheque->addWidget(edCheque_DVConta2, r, 2);
    ++r;
    linha(gCheque, u8("&Série:"), edCheque_Serie);
    ++r;
    linha(gCheque, u8("N° do &cheque:"), edCheque_Numero);
    gCheque->addWidget(edCheque_DVNumero, r, 2);
    ++r;
    linha(gCheque, u8("&Titular:"), edCheque_Titular, 0, 3);
    ++r;
    linha(gCheque, u8("&Favorecido:"), edCheque_Favorecido, 0, 3);
    gCheque->setRowStretch(r + 1, 1);

    // Page "Cartão"
    p = tsCartao;
    edCartao_Titular = texto(p, "edCartao_Titular", u8("Cartão_Titular"));
    edCartao_Autorizacao = texto(p, "edCartao_Autorizacao", u8("Cartão_Autorização"));
    edCartao_Data = data(p, "edCartao_Data", u8("Cartão_Data"));
    auto *gCartao = new QGridLayout(p);
    r = 0;
    linha(gCartao, u8("&Titular:"), edCartao_Titular, 0, 3);
    ++r;
    linha(gCartao, u8("&Autorização:"), edCartao_Autorizacao);
    ++r;
    linha(gCartao, u8("&Vencimento:"), edCartao_Data);
    gCartao->setRowStretch(r + 1, 1);

    // A widget accepts only one layout, and a second one would not be installed while the first
    // exists. Deleting a null pointer does nothing, so a panel without a layout is fine too.
    delete pnCampos->layout();
    auto *principal = new QVBoxLayout(pnCampos);
    principal->addWidget(pcPaginas);

    // Bottom bar: the last account inserted and the voucher buttons.
    lbUltimaConta = new QLabel(pnBotoes);
    lbUltimaConta->setObjectName(QStringLiteral("lbUltimaConta"));
    QFont negrito = lbUltimaConta->font();
    negrito.setBold(true);
    lbUltimaConta->setFont(negrito);
    QPalette cor = lbUltimaConta->palette();
    cor.setColor(QPalette::WindowText, FuncoesForm::MyMoneyRed());
    lbUltimaConta->setPalette(cor);
    auto botao = [this](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, pnBotoes);
        b->setObjectName(QString::fromLatin1(nome));
        // An auto-default button in a dialog answers Enter when it has the focus; this keeps the
        // printing buttons from doing so.
        b->setAutoDefault(false);
        return b;
    };
    buRecibo = botao("buRecibo", QStringLiteral("Recibo"));
    buCheque = botao("buCheque", QStringLiteral("Cheque"));
    buBoleto = botao("buBoleto", QStringLiteral("Boleto"));
    fm::Handle(buRecibo, &QPushButton::clicked, this, [this] { buReciboClick(); });
    fm::Handle(buCheque, &QPushButton::clicked, this, [this] { buChequeClick(); });
    fm::Handle(buBoleto, &QPushButton::clicked, this, [this] { buBoletoClick(); });
    // The label and the three buttons go before what the bar already holds. The label gets the
    // stretch, which pushes the buttons to the other side.
    if (auto *botoes = qobject_cast<QBoxLayout *>(pnBotoes->layout())) {
        botoes->insertWidget(0, lbUltimaConta, 1);
        botoes->insertWidget(1, buRecibo);
        botoes->insertWidget(2, buCheque);
        botoes->insertWidget(3, buBoleto);
    }

    // Hidden controls still exist, so shared code can refer to them in either variant without
    // testing for null.
    if (parcelado_) {
        // the instalment dialog has no account of its own yet, nor charges or settlement here
        for (QWidget *w : std::initializer_list<QWidget *>{edConta, edAcrescimos, edDescontos, edValorPago, edParcela,
                                                            edParcelas, edDataDePagamento, buRecibo, buCheque, buBoleto}) {
            w->hide();
            // "edParcelas" leads to "lbParcelas", which is hidden along with its edit. For
            // "buRecibo" the search for "lbRecibo" finds nothing, as buttons have no label, hence
            // the null test.
            if (QLabel *l = findChild<QLabel *>(QStringLiteral("lb") + w->objectName().mid(2))) l->hide();
        }
    }

    // The record's whole-row changes (a new row, edit or browse) re-enable the controls by the
    // framework's rule: the dialog's own rules come after it.
    dsDados->OnDataChange = [this, anterior = dsDados->OnDataChange](TDataSource *s, TField *f) {
        if (anterior) anterior(s, f);
        // A null field means that the row as a whole changed, so all the rules are applied again.
        // Changes to a single field reach Regras through that field's OnChange and are not
        // repeated here.
        if (!f) Regras(nullptr);
    };
    // Rules of the row that no field change expresses.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // The earlier rule is asked first and its decision stands. The four controls below are
        // settled here only if it left them open.
        if (base) base(c, f, decidiu);
        if (decidiu) return;
        // None of these takes typing: the code comes from the database, the names from the payee
        // search and the total from the calculation in Mudou.
        if (c == edConta || c == edCliente_Nome || c == edFornecedor_Nome || c == edValorPago) {
            c->setEnabled(false);
            decidiu = true;
        }
    };
}

// ---------------------------------------------------------------------------------------------
// Opening

void T_dlContas::FormCreate()
{
    T_dt::FormCreate();
    // Closes the period in which CopiarConta is accepted.
    executado_ = true;
}

void T_dlContas::FormShow()
{
    T_dt::FormShow();
    // the history list as the operator left it the last time
    chEmArvore->setChecked(ReadControlConfig(chEmArvore, false));
    // Called explicitly because toggled is emitted only when the state changes. If the saved state
    // equals the current one, setChecked above triggers nothing and the list would not be set up.
    ListasDeContas::TrocaHistoricos(lcHistorico, chEmArvore->isChecked());
    Regras(nullptr);
}

void T_dlContas::FormHide()
{
    T_dt::FormHide();
    // Counterpart of the read in FormShow; both use false as the state of a box never saved, as
    // far as the default passed there goes.
    WriteControlConfig(chEmArvore, chEmArvore->isChecked());
}

void T_dlContas::Registro_BeforeLocate(const QString &, const QVariant &KeyFieldValues)
{
    // Brings a stored account into the in-memory table. Append starts a row, tbParametrosNewRecord
    // fills it from Conta, and Post leaves it in browse state, where Regras may enable the
    // printing buttons.
    Conta = Funcoes::VarAsInteger(KeyFieldValues);
    // Must cover the Post as well as the load: with the flag set, the post handlers return early,
    // so merely showing an account does not write it back or offer to print it.
    carregando_ = true;
    try {
        if (!tbParametros->Active()) tbParametros->Open();
        tbParametros->Append();
        FuncoesForm::FormCheckRequiredFields(this, tbParametros);
        tbParametros->Post();
    } catch (...) {
        carregando_ = false;
        // A row left half loaded would stay in edit state, so it is cancelled before the error
        // goes on to the caller.
        if (tbParametros->isEditing()) tbParametros->Cancel();
        throw;
    }
    carregando_ = false;
}

void T_dlContas::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    pcPaginas->setCurrentIndex(0);
    // The previous value is restored instead of false because this may run inside
    // Registro_BeforeLocate, which has already set the flag. Clearing it here would make the Post
    // that follows there save the account.
    const bool antes = carregando_;
    carregando_ = true;
    try {
        carregaConta();
    } catch (...) {
        carregando_ = antes;
        throw;
    }
    carregando_ = antes;
    // Mudou did nothing while the fields were being filled, so the payee order and the control
    // states are brought up to date here, once, after the load.
    ArrumaFavorecidos();
    Regras(nullptr);
}

// The row from the account and its launch (editing, viewing or copying), else the branch alone.
void T_dlContas::carregaConta()
{
    TDataSet *d = tbParametros;
    *conta_ = TInfoConta();
    *lancamento_ = TInfoLancamento();
    // With no mode set yet, the row is treated as a new one.
    const bool inserindo = Mode() == ds::mdInsert || Mode() == ds::mdNone;
    // An account is read when one is known and the row is either an existing one or a copy. In
    // edit mode with Conta 15 it is read; in insert mode with the same Conta only if copiando_ is
    // set; in the instalment variant it is not read at all.
    const bool ler = Conta > 0 && (!inserindo || copiando_) && !parcelado_;
    if (ler) {
        if (!FuncoesGrava::GetConta(Conta, *conta_))
            Funcoes::MyExcept_Sorry(QStringLiteral("conta \"") + FuncoesGerais::MultID(Conta) + u8("\" não encontrada."));
        if (!FuncoesGrava::GetLancamento(conta_->Lancamento, *lancamento_, false))
            Funcoes::MyExcept_Sorry(u8("lançamento \"") + FuncoesGerais::MultID(conta_->Lancamento)
                                    + u8("\" não encontrado."));
        // A copy keeps the contents but not the identity. With the codes at zero it does not pass
        // for the account it came from.
        if (copiando_ && inserindo) {
            conta_->Codigo = 0;
            conta_->Lancamento = 0;
            lancamento_->Codigo = 0;
        }
    }
    const TInfoConta &C = *conta_;
    const TInfoLancamento &L = *lancamento_;
    auto poe = [d](const QString &nome, const QVariant &v) { d->FieldByName(nome)->SetValue(v); };
    // Zero and empty dates leave the field null instead of storing a 0. This matters because
    // Regras tests for null and ControlEnter offers its defaults only in null fields. The number
    // serves for the test alone; the variant is what is stored, which keeps the type of dates and
    // currency values.
    auto poeSe = [&](const QString &nome, double v, const QVariant &valor) {
        if (v > 0) poe(nome, valor);
    };
    // A new or copied row leaves both codes null until the save assigns them.
    if (!inserindo) {
        poe(QStringLiteral("Conta"), C.Codigo);
        poe(u8("Lançamento"), C.Lancamento);
    }
    if (C.Natureza != 0) poe(QStringLiteral("Natureza"), C.Natureza);
    // The launch's own branch wins. Without one, as in a new account, the local branch is used,
    // and if that is not positive either the field stays null.
    const qint16 unidade = L.Unidade > 0 ? L.Unidade : Funcoes::UnidadeLocal();
    if (unidade > 0) poe(QStringLiteral("Unidade"), unidade);
    // For a plain new row the work ends here, with the branch and at most the nature filled in.
    if (!ler) return;
    if (!L.Historico.isEmpty()) poe(u8("Histórico"), L.Historico);
    poeSe(QStringLiteral("CentroDeResultado"), L.CentroDeResultado, L.CentroDeResultado);
    // The launch supplies only payee codes, so the names shown beside them are looked up. Both
    // payees may be loaded, since Mudou is idle; VerificaComum settles that case when saving.
    FuncoesInfo::TInfoFavorecido f;
    if (!L.Cliente.isEmpty()) {
        poe(QStringLiteral("Cliente"), L.Cliente);
        FuncoesInfo::GetInfoCliente(L.Cliente, f);
        poe(QStringLiteral("Cliente_Nome"), f.Nome);
    }
    if (!L.Fornecedor.isEmpty()) {
        poe(QStringLiteral("Fornecedor"), L.Fornecedor);
        FuncoesInfo::GetInfoFornecedor(L.Fornecedor, f);
        poe(QStringLiteral("Fornecedor_Nome"), f.Nome);
    }
    if (!L.Memorando.isEmpty()) poe(QStringLiteral("Memorando"), L.Memorando);
    poeSe(QStringLiteral("NF"), L.NF, L.NF);
    if (!L.NFSerie.isEmpty()) poe(u8("NFSérie"), L.NFSerie);
    poeSe(u8("DataDeEmissão"), L.DataDeEmissao.value(), QVariant::fromValue(L.DataDeEmissao));
    poeSe(QStringLiteral("PercentualDeDesconto"), L.PercentualDeDesconto, L.PercentualDeDesconto);
    poeSe(QStringLiteral("DiasParaDesconto"), L.DiasParaDesconto, L.DiasParaDesconto);
    poeSe(QStringLiteral("PercentualDeDesconto2"), L.PercentualDeDesconto2, L.PercentualDeDesconto2);
    poeSe(QStringLiteral("DiasParaDesconto2"), L.DiasParaDesconto2, L.DiasParaDesconto2);
    poeSe(QStringLiteral("PercentualDeMulta"), L.PercentualDeMulta, L.PercentualDeMulta);
    poeSe(QStringLiteral("DiasParaMulta"), L.DiasParaMulta, L.DiasParaMulta);
    poeSe(QStringLiteral("PercentualDeJuros"), L.PercentualDeJuros, L.PercentualDeJuros);
    poeSe(QStringLiteral("DataDeVencimento"), C.DataDeVencimento.value(), QVariant::fromValue(C.DataDeVencimento));
    poeSe(QStringLiteral("FormaDePagamento"), C.FormaDePagamento, C.FormaDePagamento);
    poeSe(QStringLiteral("DataDePagamento"), C.DataDePagamento.value(), QVariant::fromValue(C.DataDePagamento));
    poeSe(campoValor_, C.ValorDaConta.toDouble(), QVariant::fromValue(C.ValorDaConta));
    poeSe(u8("Acréscimos"), C.Acrescimos.toDouble(), QVariant::fromValue(C.Acrescimos));
    poeSe(QStringLiteral("Descontos"), C.Descontos.toDouble(), QVariant::fromValue(C.Descontos));
    // The total is worked out from its parts: 100 with 5 of surcharge and 10 of discount gives 95.
    // The absolute values are added in the test so that amounts of opposite sign cannot cancel out
    // and hide an account that does have values.
    if (std::abs(C.ValorDaConta.toDouble()) + std::abs(C.Acrescimos.toDouble()) + std::abs(C.Descontos.toDouble()) > 0)
        poe(QStringLiteral("ValorPago"), QVariant::fromValue(C.ValorDaConta + C.Acrescimos - C.Descontos));
    poeSe(QStringLiteral("ContaCorrente"), C.ContaCorrente, C.ContaCorrente);
    poeSe(QStringLiteral("Parcela"), C.Parcela, C.Parcela);
    poeSe(QStringLiteral("Parcelas"), C.Parcelas, C.Parcelas);
    // Cheque details are shown only if the payment form is a cheque and the account really has a
    // cheque record; the card below follows the same double test.
    const quint8 especie = FuncoesFinanceiras::Especie(C.FormaDePagamento);
    if (ehCheque(especie) && C.TemCheque) {
        const auto &ch = C.CH;
        if (!ch.Titular.isEmpty()) poe(QStringLiteral("Cheque_Titular"), ch.Titular);
        if (!ch.CMC7.isEmpty()) poe(QStringLiteral("Cheque_CMC7"), ch.CMC7);
        poeSe(QStringLiteral("Cheque_Banco"), ch.Banco, ch.Banco);
        poeSe(u8("Cheque_Agência"), ch.Agencia, ch.Agencia);
        poeSe(QStringLiteral("Cheque_Conta2"), ch.Conta2, ch.Conta2);
        if (!ch.DVConta2.isEmpty()) poe(QStringLiteral("Cheque_DVConta2"), ch.DVConta2);
        if (!ch.Serie.isEmpty()) poe(u8("Cheque_Série"), ch.Serie);
        poeSe(u8("Cheque_Número"), ch.Numero, ch.Numero);
        if (!ch.DVNumero.isEmpty()) poe(u8("Cheque_DVNúmero"), ch.DVNumero);
        poeSe(QStringLiteral("Cheque_Data"), ch.Data.value(), QVariant::fromValue(ch.Data));
        if (!ch.Favorecido.isEmpty()) poe(QStringLiteral("Cheque_Favorecido"), ch.Favorecido);
    }
    if (especie == ctEspecieCartao && C.TemCartao) {
        if (!C.CC.Titular.isEmpty()) poe(u8("Cartão_Titular"), C.CC.Titular);
        if (!C.CC.Autorizacao.isEmpty()) poe(u8("Cartão_Autorização"), C.CC.Autorizacao);
        poeSe(u8("Cartão_Data"), C.CC.Data.value(), QVariant::fromValue(C.CC.Data));
    }
}

// ---------------------------------------------------------------------------------------------
// Rules

void T_dlContas::Mudou(TField *Campo)
{
    // Values are derived only from the operator's changes to a row in edit. While loading,
    // recalculating would replace the stored charges with the payee's standard ones.
    if (carregando_ || !tbParametros->isEditing()) return;
    TDataSet *d = tbParametros;
    const QString nome = Campo->FieldName();
    if (nome == u8("Histórico")) {
        FuncoesInfo::TInfoHistorico h;
        FuncoesInfo::GetInfoHistorico(Campo->AsString(), h);
        // The history dictates the nature. Writing it fires Mudou again for Natureza, and that
        // nested call loads the charges and swaps the payees. A history without a nature, or with
        // the one already set, causes no write.
        if (!Campo->IsNull() && h.Natureza != 0 && h.Natureza != d->FieldByName(QStringLiteral("Natureza"))->AsInteger())
            d->FieldByName(QStringLiteral("Natureza"))->SetAsInteger(h.Natureza);
    }
    if (nome == QStringLiteral("Natureza") || nome == QStringLiteral("Cliente") || nome == QStringLiteral("Fornecedor")) {
        // typing one payee leaves only that one
        if (nome == QStringLiteral("Cliente") && !Campo->IsNull()) {
            // Clearing the other payee fires its own change, but with a null value, so that nested
            // call takes the branch that clears names and does not come back to clear this payee.
            d->FieldByName(QStringLiteral("Fornecedor"))->Clear();
            d->FieldByName(QStringLiteral("Fornecedor_Nome"))->Clear();
        } else if (nome == QStringLiteral("Fornecedor") && !Campo->IsNull()) {
            d->FieldByName(QStringLiteral("Cliente"))->Clear();
            d->FieldByName(QStringLiteral("Cliente_Nome"))->Clear();
        } else if (nome != QStringLiteral("Natureza") && Campo->IsNull()) {
            d->FieldByName(nome + QStringLiteral("_Nome"))->Clear();
        }
        // a payee preset by the opener comes without its name
        if (nome != QStringLiteral("Natureza") && !Campo->IsNull()
            && d->FieldByName(nome + QStringLiteral("_Nome"))->IsNull()) {
            // favorecidoSetText stores the name before the code, so a payee found by typing skips
            // this lookup. It serves codes written directly into the field.
            FuncoesInfo::TInfoFavorecido f;
            if (nome == QStringLiteral("Cliente")) FuncoesInfo::GetInfoCliente(Campo->AsString(), f);
            else FuncoesInfo::GetInfoFornecedor(Campo->AsString(), f);
            if (!f.Nome.isEmpty()) d->FieldByName(nome + QStringLiteral("_Nome"))->SetAsString(f.Nome);
        }
        const qint16 natureza = qint16(d->FieldByName(QStringLiteral("Natureza"))->AsInteger());
        const QString cliente = d->FieldByName(QStringLiteral("Cliente"))->AsString();
        const QString fornecedor = d->FieldByName(QStringLiteral("Fornecedor"))->AsString();
        double multa = 0, juros = 0, desconto = 0, desconto2 = 0;
        qint16 diasMulta = 0, diasDesconto = 0, diasDesconto2 = 0;
        // Without a nature or without a payee the terms stay at zero, and the lines below then
        // clear the fields. A change of nature or payee therefore replaces terms typed by hand on
        // the charges page.
        if (natureza != 0 && (!cliente.isEmpty() || !fornecedor.isEmpty()))
            FuncoesFinanceiras::EncargosFinanceiros(natureza, cliente, fornecedor, multa, diasMulta, juros, desconto,
                                                    diasDesconto, desconto2, diasDesconto2);
        // Zero is stored as null, the same convention carregaConta follows when it reads the
        // terms.
        auto poe = [d](const char *n, double v) {
            TField *f = d->FieldByName(QString::fromLatin1(n));
            if (v > 0) f->SetAsFloat(v);
            else f->Clear();
        };
        poe("PercentualDeMulta", multa);
        poe("DiasParaMulta", diasMulta);
        poe("PercentualDeJuros", juros);
        poe("PercentualDeDesconto", desconto);
        poe("DiasParaDesconto", diasDesconto);
        poe("PercentualDeDesconto2", desconto2);
        poe("DiasParaDesconto2", diasDesconto2);
        if (nome == QStringLiteral("Natureza")) ArrumaFavorecidos();
    }
    if (!parcelado_
        && (nome == QStringLiteral("DataDePagamento") || nome == campoValor_ || nome == u8("Acréscimos")
            || nome == QStringLiteral("Descontos"))) {
        // Total = value + surcharges - discounts, each passed through MyTrunc before the sum. The
        // result depends on all three fields, so it is recalculated whole and not adjusted by the
        // difference.
        const Currency v = Funcoes::MyTrunc(-1, d->FieldByName(campoValor_)->AsCurrency())
                           + Funcoes::MyTrunc(-1, d->FieldByName(u8("Acréscimos"))->AsCurrency())
                           - Funcoes::MyTrunc(-1, d->FieldByName(QStringLiteral("Descontos"))->AsCurrency());
        d->FieldByName(QStringLiteral("ValorPago"))->SetAsCurrency(v);
    }
    // Paying an expense by cheque draws on the chosen current account, so the bank details of the
    // cheque are taken from it. For income the cheque belongs to someone else and nothing is
    // filled in.
    if (nome == QStringLiteral("ContaCorrente") && ehCheque(EspecieDaForma())
        && d->FieldByName(QStringLiteral("Natureza"))->AsInteger() == -1 && Campo->AsInteger() > 0) {
        const QVariant v = DataBase::LookupQuery(QStringLiteral("ContasCorrentes"), u8("Código"), Campo->AsInteger(),
                                                 u8("Banco;Agência;Conta;DVConta"));
        const QVariantList l = v.toList();
        const QStringList destinos{QStringLiteral("Cheque_Banco"), u8("Cheque_Agência"), QStringLiteral("Cheque_Conta2"),
                                   QStringLiteral("Cheque_DVConta2")};
        // Pairs by position: the first column of the query goes to Cheque_Banco and the fourth to
        // Cheque_DVConta2, so the two lists must keep the same order. The second bound covers a
        // lookup that returned nothing, in which case no field is touched.
        for (int i = 0; i < destinos.size() && i < l.size(); ++i) d->FieldByName(destinos[i])->SetValue(l[i]);
        pcPaginas->setCurrentWidget(tsCheque);
        // With the CMC7 reader active Regras keeps the bank edit disabled, so the focus goes to
        // the holder, the part still typed by hand.
        Foca(edCheque_Banco->isEnabled() ? static_cast<QWidget *>(edCheque_Banco) : edCheque_Titular);
    }
}

// Sets which controls are usable from the state of the row. A null Campo applies all the rules;
// otherwise only the groups that depend on that field run. Several rules may decide the same
// control, and the last call wins, so their order is part of the logic.
void T_dlContas::Regras(TField *Campo)
{
    if (!tbParametros->Active() || !FormControlsEnabled()) return;
    TDataSet *d = tbParametros;
    const QString nome = Campo ? Campo->FieldName() : QString();
    // Tells whether a rule concerns the field that changed. With no field it answers true to
    // everything, which is how a whole-row change runs the complete set. Names are compared as
    // UTF-8 because field names may have accents.
    auto eh = [&](std::initializer_list<const char *> nomes) {
        if (!Campo) return true;
        for (const char *n : nomes)
            if (nome == QString::fromUtf8(n)) return true;
        return false;
    };
    const bool editando = d->isEditing();
    // While loading, or where nothing can change, a disabled control keeps its value.
    const quint8 limpa = carregando_ || !editando ? quint8(FuncoesForm::caKeepValues) : quint8(0);
    // For controls that become mandatory when enabled. The calls below that use it are all skipped
    // while carregando_ is set.
    const quint8 limpaObrigatorio = limpa | FuncoesForm::caRequired;
    const int natureza = d->FieldByName(QStringLiteral("Natureza"))->AsInteger();
    const quint8 especie = EspecieDaForma();
    // pago looks at the row and liquidada at the account record last loaded or saved. If the
    // operator types a payment date into an open account, pago becomes true at once while
    // liquidada stays false until the save.
    const bool pago = !d->FieldByName(QStringLiteral("DataDePagamento"))->IsNull();
    const bool inserindo = Mode() == ds::mdInsert;
    const bool liquidada = !conta_->DataDePagamento.isNull();

    if (!Campo) {
        CtrlAccess({lcUnidade}, FuncoesGerais::NumeroDeUnidades() > 1, FuncoesForm::caKeepValues);
        // The buttons work from saved data, hence only in browse state. A receipt needs a payment
        // date; a cheque needs an expense paid by cheque; a slip needs unpaid income of species 4
        // with a customer, who determines the collecting agent.
        const bool mostrando = d->State() == dsBrowse;
        buRecibo->setEnabled(mostrando && pago);
        buCheque->setEnabled(mostrando && natureza == -1 && ehCheque(especie));
        buBoleto->setEnabled(mostrando && natureza == 1 && especie == ctEspecieBoleto && !pago
                             && !d->FieldByName(QStringLiteral("Cliente"))->IsNull());
    }
    if (!carregando_ && eh({"NF"}))
        CtrlAccess({edNFSerie}, !d->FieldByName(QStringLiteral("NF"))->IsNull(), limpaObrigatorio);
    if (eh({"Natureza", "FormaDePagamento"})) {
        const bool baixa = PodeBaixar();
        // a settled account is never reopened here: undoing a settlement has its own operation
        if (!parcelado_) CtrlAccess({edDataDePagamento}, baixa, liquidada ? quint8(FuncoesForm::caKeepValues) : limpa);
        // A new account can be given any value. For an existing one the access rule decides, using
        // the stored payment date and not the one now in the row, so clearing the date on screen
        // does not unlock the value.
        CtrlAccess({edValorDaConta},
                   inserindo
                       || FuncoesCaixa::AcessoFinanceiro2(ContasEstados::opValorDaConta, natureza, conta_->DataDePagamento),
                   FuncoesForm::caKeepValues);
    }
    if (!parcelado_ && eh({"FormaDePagamento", "DataDePagamento"})) {
        // Surcharges and discounts open up with the payment. Before it they are open only for the
        // species that carry a date or document of their own, and then only if the operator has
        // access to the operation.
        const bool comDetalhe = especie == ctEspecieCheque || especie == ctEspecieCartao || especie == ctEspecieBoleto
                                || especie == ctEspecieChequeDevolvido;
        CtrlAccess({edAcrescimos},
                   pago || (comDetalhe && FuncoesCaixa::AcessoFinanceiro2(ContasEstados::opAcrescimos, natureza, TDateTime())),
                   limpa);
        CtrlAccess({edDescontos},
                   pago || (comDetalhe && FuncoesCaixa::AcessoFinanceiro2(ContasEstados::opDescontos, natureza, TDateTime())),
                   FuncoesForm::caKeepValues);
    }
    // The current account becomes mandatory once money moves through one: at payment, or already
    // at entry for cheques, cards and species 7.
    if (!parcelado_ && !carregando_ && eh({"FormaDePagamento", "DataDePagamento"}))
        CtrlAccess({edContaCorrente},
                   pago || ehCheque(especie) || especie == ctEspecieCartao || especie == ctEspecieTiquete,
                   limpaObrigatorio);
    if (eh({"FormaDePagamento"})) {
        // The reader changes who fills the cheque page. With it the CMC7 line is open and the
        // separate bank fields are locked; without it the line is closed and the fields are typed.
        const bool leitor = Funcoes::CMC7Ativado();
        if (!carregando_) {
            CtrlAccess({edCheque_CMC7}, ehCheque(especie) && leitor, limpaObrigatorio);
            CtrlAccess({edCheque_Banco, edCheque_Agencia, edCheque_Conta2, edCheque_DVConta2, edCheque_Serie,
                        edCheque_Numero, edCheque_DVNumero, edCheque_Titular, edCheque_Favorecido},
                       ehCheque(especie), limpaObrigatorio);
        }
        CtrlAccess({edCheque_Data}, ehCheque(especie), limpa);
        CtrlAccess({edCartao_Titular, edCartao_Data, edCartao_Autorizacao}, especie == ctEspecieCartao, limpa);
        if (leitor) {
            // the reader fills the bank fields: only the holder is typed
            if (!carregando_) CtrlAccess({edCheque_Titular}, ehCheque(especie), limpaObrigatorio);
            // Must come after the general cheque rule above, which enables these same seven
            // controls. Run the other way round, they would end up open for typing. The values are
            // kept because the CMC7 line writes them while they are locked.
            CtrlAccess({edCheque_Banco, edCheque_Agencia, edCheque_Conta2, edCheque_DVConta2, edCheque_Serie,
                        edCheque_Numero, edCheque_DVNumero},
                       false, FuncoesForm::caKeepValues);
        }
    }
    // The bank qualifies the document number, so it has no use until there is one.
    if (eh({"Documento"}))
        CtrlAccess({edDocumento_Banco}, !d->FieldByName(QStringLiteral("Documento"))->IsNull(), limpa);
}

// A control on a hidden page cannot take the focus, so its page is brought forward first.
// VerificaComum calls this before raising each error, so that the operator finds the cursor at the
// field to correct.
void T_dlContas::Foca(QWidget *Controle)
{
    // the page through the tabs, so that the tabs and the page shown agree
    for (int i = 0; i < pcPaginas->count(); ++i)
        if (pcPaginas->widget(i)->isAncestorOf(Controle)) pcPaginas->setCurrentIndex(i);
    FuncoesForm::MyFocusControl(Controle);
}

// Tells whether the payment date may be filled in. It needs a real payment form, so neither an
// empty one nor species 9 will do, and access to settling. When payments require authorisation, a
// new account also needs access to authorising, because tbParametrosBeforePost stores that
// authorisation along with it.
bool T_dlContas::PodeBaixar() const
{
    const int natureza = tbParametros->FieldByName(QStringLiteral("Natureza"))->AsInteger();
    const qint16 forma = qint16(tbParametros->FieldByName(QStringLiteral("FormaDePagamento"))->AsInteger());
    return forma >= 1 && EspecieDaForma() != ctEspecieADefinir
           && FuncoesCaixa::AcessoFinanceiro2(ContasEstados::opBaixar, natureza, TDateTime())
           && (Mode() != ds::mdInsert || !Funcoes::AutorizacaoDePagamento()
               || FuncoesCaixa::AcessoFinanceiro2(ContasEstados::opAutorizar, natureza, TDateTime()));
}

// The payee of the nature on the upper row, first in the tab order; the other one below,
// without a tab stop.
void T_dlContas::ArrumaFavorecidos()
{
    const int natureza = tbParametros->Active() ? tbParametros->FieldByName(QStringLiteral("Natureza"))->AsInteger() : 0;
    // With no nature the wanted order is the present one, so the next line returns and the payees
    // stay as they were. The same line avoids rebuilding the layout when the nature is set again
    // to the same sign.
    const int desejado = natureza < 0 ? -1 : natureza > 0 ? 1 : topo_;
    if (desejado == 0 || desejado == topo_) return;
    topo_ = desejado;
    QWidget *cima = topo_ < 0 ? pnFornecedor : pnCliente;
    QWidget *baixo = topo_ < 0 ? pnCliente : pnFornecedor;
    // Removing a panel from the layout neither deletes nor hides it. Both are taken out and added
    // again because a box layout places its items in the order they were added.
    lyFavorecidos_->removeWidget(cima);
    lyFavorecidos_->removeWidget(baixo);
    lyFavorecidos_->addWidget(cima);
    lyFavorecidos_->addWidget(baixo);
    TDBEdit *edCima = topo_ < 0 ? edFornecedor : edCliente;
    TDBEdit *edBaixo = topo_ < 0 ? edCliente : edFornecedor;
    // The payee that does not match the nature can still be reached by clicking, but the tab key
    // skips it.
    edCima->setFocusPolicy(Qt::StrongFocus);
    edBaixo->setFocusPolicy(Qt::ClickFocus);
    // Each call links only two controls, so the whole chain from the result centre through both
    // payees to the memo has to be laid again.
    setTabOrder(edCentroDeResultado, edCima);
    setTabOrder(edCima, edBaixo);
    setTabOrder(edBaixo, edMemorando);
}

// Turns typed text into a payee: the search returns a code and a name, and only those are stored.
// Cliente selects between the two searches, while the name field is found from the field's own
// name, "Fornecedor" leading to "Fornecedor_Nome".
void T_dlContas::favorecidoSetText(TField *Campo, const QString &Texto, bool Cliente)
{
    TDataSet *d = Campo->DataSet();
    TField *nome = d->FieldByName(Campo->FieldName() + QStringLiteral("_Nome"));
    const QString texto = Texto.trimmed();
    if (texto.isEmpty()) {
        Campo->Clear();
        nome->Clear();
        // the other payee takes the typing
        (Cliente ? edFornecedor : edCliente)->setFocusPolicy(Qt::StrongFocus);
        return;
    }
    QVariant resultado;
    if (Cliente)
        FuncoesBusca::ClienteSetText(edCliente_Nome, nullptr, texto, false, {}, QStringLiteral("Código;Nome;Ativo"),
                                     QStringLiteral("Nome;Ativo;Código"), QStringLiteral("Código"), resultado);
    else
        FuncoesBusca::FornecedorSetText(edFornecedor_Nome, nullptr, texto, {}, resultado);
    const QVariantList l = resultado.toList();
    // Nothing was chosen. The exception ends the entry before either field is written, so the
    // previous payee stays, and tbParametrosAfterPost likewise treats EAbort as a silent stop.
    if (l.isEmpty() || Funcoes::VarIsNullOrEmpty(l.value(0))) throw EAbort();
    // The name goes first: storing the code fires Mudou, which looks the payee up again if it
    // finds the name still null.
    nome->SetAsString(Funcoes::VarAsString(l.value(1)));
    Campo->SetAsString(Funcoes::VarAsString(l.value(0)));
}

// Defaults offered as the operator reaches an empty field.
void T_dlContas::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    TDataSet *d = tbParametros;
    // Defaults are offered only to a row being entered or edited, so moving through an account on
    // display changes nothing.
    if (!d->isEditing() || (Mode() != ds::mdInsert && Mode() != ds::mdEdit)) return;
    auto *ed = qobject_cast<TDBEdit *>(Sender);
    // A field that already has a value is left alone, whether it was typed, copied or loaded.
    if (Sender == cbNatureza || !ed || !ed->Field() || !ed->Field()->IsNull()) return;
    TField *f = ed->Field();
    auto campoDe = [d](const QString &n) { return d->FieldByName(n); };
    const int natureza = campoDe(QStringLiteral("Natureza"))->AsInteger();
    const TDateTime hoje = TDateTime::today();
    // After an insert the issue date just used is offered again, which saves typing when a pile of
    // bills from the same day is entered. The first one starts from today.
    const TDateTime base = ultimaEmissao_.isNull() ? hoje : ultimaEmissao_;
    QVariant v;
    if (Sender == edDataDeEmissao || Sender == edDataDeVencimento) {
        v = QVariant::fromValue(base);
    } else if (Sender == edDataDePagamento) {
        // A payment date is suggested only when payment is likely: due on the day of issue, or
        // already past due. Issued on the 10th and due on the 10th gives a suggestion; due on the
        // 30th, entered on the 15th, gives none. Without a due date nothing is offered.
        const TField *emissao = campoDe(u8("DataDeEmissão")), *vencimento = campoDe(QStringLiteral("DataDeVencimento"));
        if (!vencimento->IsNull()
            && ((!emissao->IsNull() && emissao->AsDateTime().date() == vencimento->AsDateTime().date())
                || vencimento->AsDateTime().date() < hoje.date()))
            v = QVariant::fromValue(base);
    } else if (Sender == edCheque_Data || Sender == edCartao_Data) {
        if (!campoDe(QStringLiteral("DataDePagamento"))->IsNull()) v = campoDe(QStringLiteral("DataDePagamento"))->Value();
        else if (!campoDe(QStringLiteral("DataDeVencimento"))->IsNull()) v = campoDe(QStringLiteral("DataDeVencimento"))->Value();
    } else if (Sender == edCheque_Titular || Sender == edCartao_Titular) {
        // In an expense the company itself signs the cheque or owns the card; in income the
        // customer does. The payee of the cheque in the next branch is the reverse.
        v = natureza == -1 ? Funcoes::DadosDaEmpresa().RazaoSocial : campoDe(QStringLiteral("Cliente_Nome"))->AsString();
    } else if (Sender == edCheque_Favorecido) {
        v = natureza == -1 ? campoDe(QStringLiteral("Fornecedor_Nome"))->AsString() : Funcoes::DadosDaEmpresa().RazaoSocial;
    } else if (Sender == edCliente || Sender == edFornecedor) {
        // Offered only while both payees are empty. The asterisk goes into the editor alone,
        // selected so that typing replaces it, and the return skips the assignment at the end, so
        // it is not written to the field here.
        if (campoDe(QStringLiteral("Cliente"))->IsNull() && campoDe(QStringLiteral("Fornecedor"))->IsNull()) {
            ed->setText(QStringLiteral("*"));
            ed->selectAll();
        }
        return;
    } else if (Sender == edContaCorrente) {
        const qint32 caixa = FuncoesCaixa::ContaCorrenteDoCaixa();
        if (caixa > 0) v = caixa;
    } else if (Sender == edFormaDePagamento && natureza != 0) {
        // The usual payment form is configured separately for expenses and income, which is why
        // this branch requires the nature to be known. A configured 0 means there is no default.
        const int forma = Funcoes::ReadSystemConfig(0, natureza < 0 ? QStringLiteral("Despesas") : QStringLiteral("Receitas"),
                                                    QStringLiteral("FormaDePagamento"), 0);
        if (forma > 0) v = forma;
    }
    if (Funcoes::VarIsNullOrEmpty(v)) return;
    // Storing through the field fires OnChange, so a default has the same effects as a typed
    // value: totals, rules and linked fields follow. Selecting the text lets the operator type
    // over it.
    f->SetValue(v);
    ed->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Saving

void T_dlContas::VerificaComum(TDataSet *d)
{
    // both payees: the customer stays
    if (!d->FieldByName(QStringLiteral("Cliente"))->IsNull() && !d->FieldByName(QStringLiteral("Fornecedor"))->IsNull()) {
        // Mudou clears one payee when the other is typed, but it is idle while loading, so a
        // stored launch with both can still arrive here.
        d->FieldByName(QStringLiteral("Fornecedor"))->Clear();
        d->FieldByName(QStringLiteral("Fornecedor_Nome"))->Clear();
    }
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(d->FieldByName(u8("Histórico"))->AsString(), h);
    // Only analytic histories can receive launches. As in the checks that follow, the focus moves
    // before the message because the message call raises an exception and ends the save.
    if (!h.Analitico) {
        Foca(edHistorico);
        Funcoes::MyExcept_Please(u8("informe um histórico analítico."));
    }
    // The nature copied into the row came from the history, so a history that is neither income
    // nor expense stops the save here.
    if (h.Natureza != 1 && h.Natureza != -1) {
        Foca(edHistorico);
        Funcoes::MyExcept_Sorry(u8("natureza inválida."));
    }
    if (d->FieldByName(QStringLiteral("Cliente"))->IsNull() && d->FieldByName(QStringLiteral("Fornecedor"))->IsNull()) {
        Foca(edHistorico);
        Funcoes::MyExcept_Please(u8("informe o cliente ou o fornecedor desse lançamento."));
    }
    FuncoesInfo::TInfoFormaDePagamento fp;
    FuncoesInfo::GetInfoFormaDePagamento(qint16(d->FieldByName(QStringLiteral("FormaDePagamento"))->AsInteger()), fp);
    if (!fp.Ativo) {
        Foca(edFormaDePagamento);
        Funcoes::MyExcept_Please(u8("informe uma forma de pagamento ativa."));
    }
    const qint16 cc = qint16(d->FieldByName(QStringLiteral("ContaCorrente"))->AsInteger());
    // The current account is optional at this point, and 0 passes without a check. Where it is
    // mandatory, Regras has marked the control as required.
    if (cc > 0) {
        FuncoesInfo::TInfoContaCorrente info;
        FuncoesInfo::GetInfoContaCorrente(cc, info);
        if (!info.Ativo) {
            Foca(edContaCorrente);
            Funcoes::MyExcept_Please(u8("informe uma conta corrente ativa."));
        }
    }
}

// Copies the row over L without resetting it. When editing, the caller has already loaded the
// stored launch into L, so whatever the dialog does not show is kept. Texts are cut to fixed
// widths on the way.
void T_dlContas::PreencheLancamento(TDataSet *d, TInfoLancamento &L) const
{
    auto s = [d](const QString &n) { return d->FieldByName(n)->AsString(); };
    auto i = [d](const QString &n) { return d->FieldByName(n)->AsInteger(); };
    auto f = [d](const QString &n) { return d->FieldByName(n)->AsFloat(); };
    // Adds the flag and leaves the other bits as they were: a stored status of 1 becomes 257, and
    // 257 stays 257.
    L.Status |= ctLancamentoFinanceiro;
    L.Unidade = qint16(i(QStringLiteral("Unidade")));
    L.Historico = s(u8("Histórico")).left(10);
    L.CentroDeResultado = qint16(i(QStringLiteral("CentroDeResultado")));
    L.Cliente = s(QStringLiteral("Cliente")).left(20);
    L.Fornecedor = s(QStringLiteral("Fornecedor")).left(20);
    L.Memorando = s(QStringLiteral("Memorando")).left(250);
    L.NF = i(QStringLiteral("NF"));
    L.NFSerie = s(u8("NFSérie")).left(10);
    L.DataDeEmissao = d->FieldByName(u8("DataDeEmissão"))->AsDateTime();
    L.PercentualDeDesconto = f(QStringLiteral("PercentualDeDesconto"));
    L.DiasParaDesconto = qint16(i(QStringLiteral("DiasParaDesconto")));
    L.PercentualDeDesconto2 = f(QStringLiteral("PercentualDeDesconto2"));
    L.DiasParaDesconto2 = qint16(i(QStringLiteral("DiasParaDesconto2")));
    L.PercentualDeMulta = f(QStringLiteral("PercentualDeMulta"));
    L.DiasParaMulta = qint16(i(QStringLiteral("DiasParaMulta")));
    L.PercentualDeJuros = f(QStringLiteral("PercentualDeJuros"));
    L.Natureza = qint16(i(QStringLiteral("Natureza")));
    // these terms are the dialog's own: the writer keeps them instead of the payee's
    L.EncargosCarregados = true;
}

// Needs C.FormaDePagamento to be set already, since the species decides which details apply. Both
// detail records are emptied first, so changing an account from cheque to card does not leave the
// old cheque data behind.
void T_dlContas::PreencheDetalhes(TDataSet *d, TInfoConta &C) const
{
    auto s = [d](const QString &n) { return d->FieldByName(n)->AsString(); };
    auto i = [d](const QString &n) { return d->FieldByName(n)->AsInteger(); };
    const quint8 especie = FuncoesFinanceiras::Especie(C.FormaDePagamento);
    C.TemCheque = ehCheque(especie);
    C.CH = TInfoConta::TCheque();
    if (C.TemCheque) {
        C.CH.Titular = s(QStringLiteral("Cheque_Titular")).left(40);
        C.CH.CMC7 = s(QStringLiteral("Cheque_CMC7")).left(40);
        C.CH.Banco = qint16(i(QStringLiteral("Cheque_Banco")));
        C.CH.Agencia = qint16(i(u8("Cheque_Agência")));
        C.CH.Conta2 = i(QStringLiteral("Cheque_Conta2"));
        C.CH.DVConta2 = s(QStringLiteral("Cheque_DVConta2")).left(1);
        C.CH.Serie = s(u8("Cheque_Série")).left(8);
        C.CH.Numero = i(u8("Cheque_Número"));
        C.CH.DVNumero = s(u8("Cheque_DVNúmero")).left(1);
        C.CH.Data = d->FieldByName(QStringLiteral("Cheque_Data"))->AsDateTime();
        C.CH.Favorecido = s(QStringLiteral("Cheque_Favorecido")).left(40);
    }
    C.TemCartao = especie == ctEspecieCartao;
    C.CC = TInfoConta::TCartao();
    if (C.TemCartao) {
        C.CC.Titular = s(u8("Cartão_Titular")).left(40);
        C.CC.Autorizacao = s(u8("Cartão_Autorização")).trimmed().left(16);
        C.CC.Data = d->FieldByName(u8("Cartão_Data"))->AsDateTime();
    }
}

// The actual save. It runs before the in-memory row is posted, so an exception from a check or
// from the database leaves the row open with what the operator typed. The stages are checks,
// rebuilding *conta_ and *lancamento_, writing in one transaction, and returning the new codes to
// the row.
void T_dlContas::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    if (carregando_) return;
    VerificaComum(d);
    const bool inserindo = Mode() == ds::mdInsert;
    const bool editando = Mode() == ds::mdEdit && Conta > 0;
    const int natureza = d->FieldByName(QStringLiteral("Natureza"))->AsInteger();
    const TDateTime pagamento = d->FieldByName(QStringLiteral("DataDePagamento"))->AsDateTime();
    if (!pagamento.isNull()) {
        FuncoesBusca::ValidateDataLancamento(edDataDePagamento, pagamento);
        // Settling an expense through an edit may need an authorisation for this account, and it
        // is asked for before anything is written.
        if (editando && natureza == -1) FuncoesCaixa::SolicitaAutorizacaoDeBaixa(this, -1, {Conta});
    }

    // what was stored before, for the audit
    TInfoConta contaAntes;
    TInfoLancamento lancamentoAntes;
    // Editing starts from the records as stored now and not as they were when the dialog opened.
    // The row is then laid over them, so columns without a control keep their stored value, and
    // the untouched copies serve the audit. An insert starts from blank records.
    if (editando) {
        if (!FuncoesGrava::GetConta(Conta, contaAntes) || !FuncoesGrava::GetLancamento(contaAntes.Lancamento, lancamentoAntes, false))
            Funcoes::MyExcept_Sorry(QStringLiteral("conta \"") + FuncoesGerais::MultID(Conta) + u8("\" não encontrada."));
        *conta_ = contaAntes;
        *lancamento_ = lancamentoAntes;
    } else {
        *conta_ = TInfoConta();
        *lancamento_ = TInfoLancamento();
    }
    const QString descricaoAntes =
        editando ? FuncoesBusca::Contas_InfoDescricao(contaAntes, lancamentoAntes, TInfoConta{}, TInfoLancamento{}) : QString();

    TInfoLancamento &L = *lancamento_;
    PreencheLancamento(d, L);
    const Currency valor = d->FieldByName(campoValor_)->AsCurrency();
    // The launch totals are set only on insert, when the launch has this one account. An edit
    // leaves the stored totals alone, since the value in the dialog is that of the account.
    if (inserindo) {
        L.ValorDoLancamento = valor;
        L.ValorTotal = valor;
    }
    TInfoConta &C = *conta_;
    C.Natureza = qint16(natureza);
    C.DataDeVencimento = d->FieldByName(QStringLiteral("DataDeVencimento"))->AsDateTime();
    C.FormaDePagamento = qint16(d->FieldByName(QStringLiteral("FormaDePagamento"))->AsInteger());
    C.DataDePagamento = pagamento;
    // Records the session that made the payment, and goes back to 0 when the account has no
    // payment date.
    C.ConexaoDoPagamento = pagamento.isNull() ? 0 : Funcoes::InfoSessao().Sessao;
    C.ValorDaConta = valor;
    C.Acrescimos = d->FieldByName(u8("Acréscimos"))->AsCurrency();
    C.Descontos = d->FieldByName(QStringLiteral("Descontos"))->AsCurrency();
    C.ValorPago = d->FieldByName(QStringLiteral("ValorPago"))->AsCurrency();
    C.ContaCorrente = d->FieldByName(QStringLiteral("ContaCorrente"))->AsInteger();
    C.Parcela = qint16(d->FieldByName(QStringLiteral("Parcela"))->AsInteger());
    C.Parcelas = qint16(d->FieldByName(QStringLiteral("Parcelas"))->AsInteger());
    // Has to come after FormaDePagamento is assigned above, because it works out the species from
    // C.
    PreencheDetalhes(d, C);

    DataBase::AssertTransaction();
    {
        // The braces limit the transaction to the writes. Commit is the last statement, so an
        // exception in any of the steps leaves the block without it.
        DataBase::TTransacao transacao;
        // The launch goes first because a new account needs its code as a reference. 1 stands for
        // inserting and 2 for updating in both writers.
        FuncoesGrava::SetLancamento(inserindo ? 1 : 2, L, false);
        if (inserindo) C.Lancamento = L.Codigo;
        FuncoesGrava::SetConta(inserindo ? 1 : 2, C);
        // An account entered settled carries the payment's authorisation from the same
        // transaction: it is never stored settled without it.
        if (inserindo && Funcoes::AutorizacaoDePagamento() && !pagamento.isNull())
            DataBase::SQLExec(u8("UPDATE Contas SET\n  Autorização_Conexão = :Conexao\nWHERE Código = :Codigo"),
                              QVariantList{Funcoes::InfoSessao().Sessao, C.Codigo});
        // Both records are read back so that the audit compares what the database now holds, after
        // any adjustment by the writers, with what it held before. An edit that changed nothing
        // gives an empty difference and no audit entry.
        if (editando) {
            TInfoConta contaDepois;
            TInfoLancamento lancamentoDepois;
            FuncoesGrava::GetConta(C.Codigo, contaDepois);
            FuncoesGrava::GetLancamento(contaDepois.Lancamento, lancamentoDepois, false);
            const QString diferencas =
                FuncoesBusca::Contas_InfoDescricao(contaDepois, lancamentoDepois, contaAntes, lancamentoAntes);
            if (!diferencas.trimmed().isEmpty())
                dm::NovaAuditagem(QStringLiteral("Contas"), u8("Edição"),
                                  descricaoAntes + QStringLiteral("\r\nNOVOS VALORES\r\n") + diferencas);
        }
        transacao.Commit();
    }
    // From here on the dialog refers to the saved account: the printing buttons use Conta, and a
    // copy run takes its next row from it.
    Conta = C.Codigo;
    {
        // The codes are written as loaded data, so Mudou ignores them. The earlier value of the
        // flag is put back instead of assuming false.
        const bool antes = carregando_;
        carregando_ = true;
        d->FieldByName(QStringLiteral("Conta"))->SetAsInteger(C.Codigo);
        d->FieldByName(u8("Lançamento"))->SetAsInteger(C.Lancamento);
        carregando_ = antes;
    }
    if (inserindo) {
        lbUltimaConta->setText(u8("Última conta incluída: ") + FuncoesGerais::MultID(C.Codigo));
        // Becomes the date ControlEnter offers for the next account.
        ultimaEmissao_ = L.DataDeEmissao;
    }
}

// Everything here happens after the commit, so a failed or refused print cannot undo the save.
// Rows posted only for display are left out by the first test.
void T_dlContas::tbParametrosAfterPost(TDataSet *d)
{
    if (carregando_) return;
    // A copy, because carregaConta overwrites *conta_ as soon as another row is started, while the
    // prompts below still need the account that was saved.
    const TInfoConta C = *conta_;
    const bool inserindo = Mode() == ds::mdInsert;
    try {
        // after the commit: receipt, cheque and slip
        if (!C.DataDePagamento.isNull()) FuncoesCaixa::Autenticacao(true, 1, QList<qint32>{C.Codigo}, C.Natureza);
        const quint8 especie = FuncoesFinanceiras::Especie(C.FormaDePagamento);
        // Only species 2 is offered for printing. A cheque of species 12 shares the same page but
        // is not a new cheque to issue.
        if (C.Natureza == -1 && especie == ctEspecieCheque && Funcoes::EmitirCheques()
            && Funcoes::Confirma(u8("Você deseja imprimir o cheque agora?")))
            buChequeClick();
        // The agent is checked before the question so that the operator is not offered a slip that
        // ImprimeBoletos would refuse.
        if (C.Natureza == 1 && especie == ctEspecieBoleto && C.DataDePagamento.isNull()) {
            FuncoesInfo::TInfoAgenteCobrador agente;
            FuncoesInfo::GetInfoAgenteCobrador(AgenteDoCliente(), agente);
            if (agente.TipoDeCobranca > 0 && Funcoes::Confirma(u8("Você deseja imprimir o boleto agora?")))
                ImprimeBoletos({C.Codigo});
        }
    } catch (const EAbort &) {
    } catch (...) {
        // the account is saved: what failed afterwards is told, the dialog goes on
        fm::HandleException();
    }
    // an insert that stays open starts a new record once the OK is done
    if (inserindo && !CloseAfterOK) {
        // Only marks the wish. Appending here would start a new row while the post of this one is
        // still under way, so buOKClick does it afterwards. The inherited handler is skipped on
        // this path.
        novoRegistro_ = true;
        return;
    }
    T_dt::tbParametrosAfterPost(d);
}

// Wraps the inherited OK. The flag is cleared first so that one left from an earlier run cannot
// count; if the post sets it and the dialog is still visible, the next row is opened here, which
// also runs tbParametrosNewRecord.
void T_dlContas::buOKClick()
{
    novoRegistro_ = false;
    T_dt::buOKClick();
    if (!novoRegistro_ || !isVisible()) return;
    novoRegistro_ = false;
    // a copy run copies the account just saved
    tbParametros->Append();
    Engine.FocusFirst();
}

// ---------------------------------------------------------------------------------------------
// Buttons

qint16 T_dlContas::AgenteDoCliente() const
{
    const QString cliente = tbParametros->FieldByName(QStringLiteral("Cliente"))->AsString();
    // 0 means no collecting agent, which is also the outcome for a row without a customer.
    if (cliente.isEmpty()) return 0;
    FuncoesInfo::TInfoFavorecido f;
    FuncoesInfo::GetInfoCliente(cliente, f);
    return f.AgenteCobrador;
}

// The agent is taken from the customer in the current row, so the accounts passed in must belong
// to that customer; both callers pass the single account on display. An agent with collection type
// 0 ends in an error before anything is printed.
void T_dlContas::ImprimeBoletos(const QList<qint32> &Contas)
{
    FuncoesInfo::TInfoAgenteCobrador agente;
    const qint16 codigo = AgenteDoCliente();
    FuncoesInfo::GetInfoAgenteCobrador(codigo, agente);
    if (agente.TipoDeCobranca == 0)
        Funcoes::MyExcept_Sorry(u8("o agente cobrador do cliente não está configurado para emissão de boletos."));
    GanchosDeCobranca::ImprimeBoletos3_(codigo, Contas);
}

// Uses Conta, which the load or the save has set, and the nature in the row. Regras enables the
// button only for a paid account in browse state.
void T_dlContas::buReciboClick()
{
    const int natureza = tbParametros->FieldByName(QStringLiteral("Natureza"))->AsInteger();
    FuncoesCaixa::Autenticacao(true, 8, QList<qint32>{Conta}, qint16(natureza));
}

// Prints from the fields of the row and not from the database. It can therefore serve both the
// button and the prompt after saving, where the row still holds the account just stored.
void T_dlContas::buChequeClick()
{
    TDataSet *d = tbParametros;
    RLCheque::ImprimaCheque(d->FieldByName(QStringLiteral("Cheque_Banco"))->AsInteger(),
                            d->FieldByName(u8("Cheque_Agência"))->AsInteger(),
                            d->FieldByName(QStringLiteral("Cheque_Conta2"))->AsInteger(),
                            d->FieldByName(QStringLiteral("Cheque_DVConta2"))->AsString(),
                            d->FieldByName(u8("Cheque_Série"))->AsString(),
                            d->FieldByName(u8("Cheque_Número"))->AsInteger(),
                            d->FieldByName(u8("Cheque_DVNúmero"))->AsString());
}

void T_dlContas::buBoletoClick() { ImprimeBoletos({Conta}); }
