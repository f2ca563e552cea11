#include "cash/ImpressoraDoCaixa_TLLancamentos2.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/FuncoesCaixaAutenticacao.h"
#include "cash/UNPagamento.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QEvent>
#include <QtGui/QFont>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <memory>

using FuncoesGrava::TAInfoConta;
using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;

namespace {

QString num(const char *nome, int n) { return QString::fromUtf8(nome) + QString::number(n); }

const QString fHistorico = QStringLiteral("Histórico");
const QString fNatureza = QStringLiteral("Natureza");
const QString fCliente = QStringLiteral("Cliente");
const QString fClienteNome = QStringLiteral("ClienteNome");
const QString fFornecedor = QStringLiteral("Fornecedor");
const QString fFornecedorNome = QStringLiteral("FornecedorNome");
const QString fMemorando = QStringLiteral("Memorando");
const QString fTotalPago = QStringLiteral("TotalPago");
const QString fCodigo = QStringLiteral("Código");

// The grid rows of the payee: the first row below the history and the second.
constexpr int PrimeiraLinha = 1;
constexpr int SegundaLinha = 2;

ImpressoraDoCaixa_TLLancamentos2::TAutenticacao &autenticacao()
{
    static ImpressoraDoCaixa_TLLancamentos2::TAutenticacao a;
    return a;
}

ImpressoraDoCaixa_TLLancamentos2::TGravaConta &gravaConta()
{
    static ImpressoraDoCaixa_TLLancamentos2::TGravaConta g;
    return g;
}

} // namespace

namespace ImpressoraDoCaixa_TLLancamentos2 {

void Caixa_Lancamento()
{
    if (!ImpressoraDoCaixa::Global()) return;
    std::unique_ptr<T_ImpressoraDoCaixa_TLLancamentos2> dialogo(new T_ImpressoraDoCaixa_TLLancamentos2(nullptr));
    dialogo->exec();
}

QString SQLPlanos(quint32 Grupos)
{
    return u8("SELECT Código, Descrição, Ativo FROM PlanosDePagamento WHERE ") +
           DataBase::SrvByteInByteSet(int(Grupos), QStringLiteral("Regras"), false) + u8(" AND (Ativo = ") +
           DataBase::SrvBool(true) + u8(") AND (Contas = ") + DataBase::SrvBool(true) + u8(") ORDER BY ") +
           DataBase::SrvIIf(u8("Código = 1"), QStringLiteral("0"), QStringLiteral("1")) + u8(", Descrição");
}

void SetAutenticacao(TAutenticacao Autenticacao) { autenticacao() = std::move(Autenticacao); }

void SetGravaConta(TGravaConta Grava) { gravaConta() = std::move(Grava); }

void GravaConta(quint8 Procedimento, TInfoConta &Conta)
{
    if (gravaConta()) gravaConta()(Procedimento, Conta);
    else FuncoesGrava::SetConta(Procedimento, Conta);
}

} // namespace ImpressoraDoCaixa_TLLancamentos2

// =============================================================================================

T_ImpressoraDoCaixa_TLLancamentos2::T_ImpressoraDoCaixa_TLLancamentos2(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(QStringLiteral("ImpressoraDoCaixa_TLLancamentos2"));
    setWindowTitle(u8("Lançamentos no Caixa"));
    Pagamento = new T_UNPagamento(this);
    for (auto &i : infos_) i = new TInfoPagamento;

    qePlanosDePagamento = new TQuery(this);
    qePlanosDePagamento->setObjectName(QStringLiteral("qePlanosDePagamento"));
    qePlanosDePagamento->LockType = ltReadOnly;
    qePlanosDePagamento->SetSQL(ImpressoraDoCaixa_TLLancamentos2::SQLPlanos(Funcoes::InfoSessao().Direitos));
    auto *dsPlanos = new TDataSource(this);
    dsPlanos->SetDataSet(qePlanosDePagamento);
    qeHistoricos = new TQuery(this);
    qeHistoricos->setObjectName(QStringLiteral("qeHistoricos"));
    qeHistoricos->LockType = ltReadOnly;
    qeHistoricos->SetSQL(u8("SELECT Código, Código || ' ' || Descrição AS Texto FROM Históricos ORDER BY Código"));
    auto *dsHistoricos = new TDataSource(this);
    dsHistoricos->SetDataSet(qeHistoricos);

    // The row's fields, in their order.
    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho = 0) {
        t->AddFieldDef(nome, tipo, tamanho);
        return t->AddField(nome, tipo, fkData, tamanho);
    };
    TField *historico = campo(fHistorico, TFieldType::String, 5);
    campo(fNatureza, TFieldType::Smallint);
    TField *cliente = campo(fCliente, TFieldType::String, 20);
    campo(fClienteNome, TFieldType::String, 60);
    TField *fornecedor = campo(fFornecedor, TFieldType::String, 20);
    campo(fFornecedorNome, TFieldType::String, 60);
    TField *memorando = campo(fMemorando, TFieldType::String, 120);
    for (int n = 1; n <= Slots; ++n) {
        TField *plano = campo(num("PlanoDePagamento", n), TFieldType::Smallint);
        plano->DisplayLabel = num("Plano de pagamento ", n);
        plano->DisplayFormat = QStringLiteral("000");
        plano->EditFormat = QStringLiteral("#0");
        TField *valor = campo(num("ValorPago", n), TFieldType::Currency);
        valor->DisplayLabel = num("Valor pago ", n);
        valor->DisplayFormat = QStringLiteral(",0.00");
        valor->EditFormat = QStringLiteral("0.00");
    }
    TField *total = campo(fTotalPago, TFieldType::Currency);
    total->DisplayLabel = QStringLiteral("Total pago");
    total->DisplayFormat = QStringLiteral(",0.00");
    total->EditFormat = QStringLiteral("0.00");
    historico->Required = true;
    historico->DisplayLabel = u8("Histórico");
    memorando->Required = true;
    t->FieldByName(num("PlanoDePagamento", 1))->Required = true;
    total->Required = true;
    cliente->DisplayLabel = QStringLiteral("Cliente");
    fornecedor->DisplayLabel = QStringLiteral("Fornecedor");

    historico->OnValidate = [this](TField *f) {
        if (f->IsNull() || f->AsString().trimmed().isEmpty()) return;
        FuncoesInfo::TInfoHistorico h;
        FuncoesInfo::GetInfoHistorico(f->AsString(), h);
        if (h.Natureza == 0)
            FuncoesForm::FieldValidateError(f, u8("Por favor, escolha um histórico com natureza informada."));
        tbParametros->FieldByName(fNatureza)->SetAsInteger(h.Natureza);
    };
    cliente->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(edClienteNome, f, texto.trimmed(), true, {}, {}, {}, {}, resultado);
        const QVariant nome = resultado.toList().value(1);
        TField *campoNome = tbParametros->FieldByName(fClienteNome);
        if (Funcoes::VarIsNullOrEmpty(nome)) campoNome->Clear();
        else campoNome->SetAsString(nome.toString().left(campoNome->Size()));
    };
    fornecedor->OnSetText = [this](TField *f, const QString &texto) {
        QVariant resultado;
        FuncoesBusca::FornecedorSetText(edFornecedorNome, f, texto.trimmed(), {}, resultado);
        const QVariant nome = resultado.toList().value(1);
        TField *campoNome = tbParametros->FieldByName(fFornecedorNome);
        if (Funcoes::VarIsNullOrEmpty(nome)) campoNome->Clear();
        else campoNome->SetAsString(nome.toString().left(campoNome->Size()));
    };
    // the row's own zero rule: a numeric field taking 0 is emptied, typed or computed
    dm::PrepareFields(t);

    // ---- The controls
    QWidget *p = pnCampos;
    auto rotulo = [p](const QString &texto, QWidget *buddy, const char *nome = nullptr) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        if (nome) l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    lcHistorico = ControlesDoCaixa::NovaLista(p, dsDados, QStringLiteral("lcHistorico"), fHistorico, dsHistoricos,
                                              QStringLiteral("Texto"));
    lcHistorico->setMaxVisibleItems(16);
    edCliente = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edCliente"), fCliente, false);
    edClienteNome = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edClienteNome"), fClienteNome, false);
    edFornecedor = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edFornecedor"), fFornecedor, false);
    edFornecedorNome =
        ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edFornecedorNome"), fFornecedorNome, false);
    for (TDBEdit *nome : {edClienteNome, edFornecedorNome}) {
        nome->SetReadOnly(true);
        nome->setFocusPolicy(Qt::NoFocus);
        FuncoesForm::SetTag(nome, -1);
    }
    edMemorando = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edMemorando"), fMemorando, false);
    lbCliente = rotulo(QStringLiteral("C&liente:"), edCliente, "lbCliente");
    lbFornecedor = rotulo(QStringLiteral("&Fornecedor:"), edFornecedor, "lbFornecedor");

    grade_ = new QGridLayout;
    grade_->addWidget(rotulo(u8("&Histórico:"), lcHistorico), 0, 0);
    grade_->addWidget(lcHistorico, 0, 1, 1, 3);
    grade_->addWidget(lbCliente, PrimeiraLinha, 0);
    grade_->addWidget(edCliente, PrimeiraLinha, 1);
    grade_->addWidget(edClienteNome, PrimeiraLinha, 2, 1, 2);
    grade_->addWidget(lbFornecedor, SegundaLinha, 0);
    grade_->addWidget(edFornecedor, SegundaLinha, 1);
    grade_->addWidget(edFornecedorNome, SegundaLinha, 2, 1, 2);
    grade_->addWidget(rotulo(QStringLiteral("&Memorando:"), edMemorando), 3, 0);
    grade_->addWidget(edMemorando, 3, 1, 1, 3);

    auto *dsLista = dsPlanos;
    for (int n = 1; n <= Slots; ++n) {
        const int k = n - 1;
        edPlanoDePagamento[k] = ControlesDoCaixa::NovoEdit(p, dsDados, num("edPlanoDePagamento", n),
                                                           num("PlanoDePagamento", n), true);
        lcPlanoDePagamento[k] = ControlesDoCaixa::NovaLista(p, dsDados, num("lcPlanoDePagamento", n),
                                                            num("PlanoDePagamento", n), dsLista);
        lcPlanoDePagamento[k]->setToolTip(QStringLiteral("Selecione o plano de pagamento %1.").arg(n));
        if (n > 1) lcPlanoDePagamento[k]->setPlaceholderText(QStringLiteral("(Nenhum)"));
        edValorPago[k] = ControlesDoCaixa::NovoEdit(p, dsDados, num("edValorPago", n), num("ValorPago", n), true);
        buValorPago[k] = new QPushButton(QStringLiteral("..."), p);
        buValorPago[k]->setObjectName(num("buValorPago", n));
        buValorPago[k]->setToolTip(QStringLiteral("Clique aqui para ver os valores informados."));
        buValorPago[k]->setAutoDefault(false);
        auto *linha = new QHBoxLayout;
        linha->addWidget(rotulo(QStringLiteral("Plano de pa&gamento:"), edPlanoDePagamento[k]));
        linha->addWidget(edPlanoDePagamento[k]);
        linha->addWidget(lcPlanoDePagamento[k], 1);
        linha->addWidget(rotulo(QStringLiteral("Valor:"), edValorPago[k]));
        linha->addWidget(edValorPago[k]);
        linha->addWidget(buValorPago[k]);
        grade_->addLayout(linha, 3 + n, 0, 1, 4);
        connect(buValorPago[k], &QPushButton::clicked, this, [this, n] {
            try {
                defineSlot(n, true);
            } catch (const EAbort &) {
            }
        });
    }
    edValorPagoTotal = ControlesDoCaixa::NovoEdit(p, dsDados, QStringLiteral("edValorPago"), fTotalPago, true);
    edValorPagoTotal->SetReadOnly(true);
    edValorPagoTotal->setFocusPolicy(Qt::NoFocus);
    QFont negrito = edValorPagoTotal->font();
    negrito.setBold(true);
    edValorPagoTotal->setFont(negrito);
    auto *linhaTotal = new QHBoxLayout;
    linhaTotal->addStretch(1);
    linhaTotal->addWidget(rotulo(QStringLiteral("Valor pago:"), edValorPagoTotal));
    linhaTotal->addWidget(edValorPagoTotal);
    grade_->addLayout(linhaTotal, 4 + Slots, 0, 1, 4);
    delete p->layout();
    p->setLayout(grade_);

    // the initial tab order: history, customer, supplier, memo, the plan rows
    QWidget *ordem[] = {lcHistorico, edCliente, edFornecedor, edMemorando};
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
    QWidget *anterior = edMemorando;
    for (int k = 0; k < Slots; ++k) {
        for (QWidget *w : std::initializer_list<QWidget *>{edPlanoDePagamento[k], lcPlanoDePagamento[k],
                                                           edValorPago[k], buValorPago[k]}) {
            setTabOrder(anterior, w);
            anterior = w;
        }
    }

    edCliente->installEventFilter(this);
    edFornecedor->installEventFilter(this);
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) { dadosMudaram(f); });
}

T_ImpressoraDoCaixa_TLLancamentos2::~T_ImpressoraDoCaixa_TLLancamentos2()
{
    disconnect(dsDados, nullptr, this, nullptr);
    delete Pagamento;
    Pagamento = nullptr;
    for (auto &i : infos_) delete i;
    if (qePlanosDePagamento->Active()) qePlanosDePagamento->Close();
    if (qeHistoricos->Active()) qeHistoricos->Close();
}

void T_ImpressoraDoCaixa_TLLancamentos2::FormShow()
{
    DataBase::AbreDataSet(qePlanosDePagamento);
    DataBase::AbreDataSet(qeHistoricos);
    T_fmDT::FormShow();
    dadosMudaram(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Changes of the row

void T_ImpressoraDoCaixa_TLLancamentos2::dadosMudaram(TField *f)
{
    if (mudando_ || !tbParametros->Active()) return;
    const QString nome = f ? f->FieldName() : QString();
    if (!f) {
        edClienteNome->setEnabled(false);
        edFornecedorNome->setEnabled(false);
    }
    if (!f || nome == fNatureza) mostraNatureza(qint16(tbParametros->FieldByName(fNatureza)->AsInteger()));
    if (!f || nome == fHistorico || nome == fCliente || nome == fFornecedor) regrasDoFavorecido();

    for (int n = 1; n <= Slots; ++n) {
        if (nome == num("PlanoDePagamento", n)) {
            // a new plan begins the slot again
            const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
            tbParametros->FieldByName(num("ValorPago", n))->Clear();
            defineSlot(n, false);
            somaTotal();
        }
        if (nome == num("ValorPago", n)) {
            {
                const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
                try {
                    defineSlot(n, false);
                } catch (...) {
                    somaTotal();
                    throw;
                }
            }
            somaTotal();
        }
    }
    if (!f || nome.startsWith(QStringLiteral("PlanoDePagamento"))) regrasDosPlanos();
}

void T_ImpressoraDoCaixa_TLLancamentos2::mostraNatureza(qint16 Natureza)
{
    const qint16 alvo = Natureza == -1 ? -1 : 1;
    if (alvo == naturezaMostrada_) return;
    naturezaMostrada_ = alvo;
    const int linhaDoCliente = alvo == -1 ? SegundaLinha : PrimeiraLinha;
    const int linhaDoFornecedor = alvo == -1 ? PrimeiraLinha : SegundaLinha;
    for (QWidget *w : std::initializer_list<QWidget *>{lbCliente, edCliente, edClienteNome, lbFornecedor, edFornecedor,
                                                       edFornecedorNome})
        grade_->removeWidget(w);
    grade_->addWidget(lbCliente, linhaDoCliente, 0);
    grade_->addWidget(edCliente, linhaDoCliente, 1);
    grade_->addWidget(edClienteNome, linhaDoCliente, 2, 1, 2);
    grade_->addWidget(lbFornecedor, linhaDoFornecedor, 0);
    grade_->addWidget(edFornecedor, linhaDoFornecedor, 1);
    grade_->addWidget(edFornecedorNome, linhaDoFornecedor, 2, 1, 2);
    // the first of the two takes the first row's place in the tab order
    QWidget *primeiro = alvo == -1 ? static_cast<QWidget *>(edFornecedor) : edCliente;
    QWidget *segundo = alvo == -1 ? static_cast<QWidget *>(edCliente) : edFornecedor;
    setTabOrder(lcHistorico, primeiro);
    setTabOrder(primeiro, segundo);
    setTabOrder(segundo, edMemorando);
    grade_->invalidate();
}

// The payee of the other kind is reached with Tab only while the nature's own is not given.
void T_ImpressoraDoCaixa_TLLancamentos2::regrasDoFavorecido()
{
    const bool semFornecedor = tbParametros->FieldByName(fFornecedor)->IsNull();
    const bool semCliente = tbParametros->FieldByName(fCliente)->IsNull();
    const qint16 natureza = qint16(tbParametros->FieldByName(fNatureza)->AsInteger());
    const bool clienteComTab = natureza != -1 || semFornecedor;
    const bool fornecedorComTab = natureza != 1 || semCliente;
    edCliente->setFocusPolicy(clienteComTab ? Qt::StrongFocus : Qt::ClickFocus);
    edFornecedor->setFocusPolicy(fornecedorComTab ? Qt::StrongFocus : Qt::ClickFocus);
}

// Row 2 opens with plan 1, row 3 with plan 2; a value opens with its plan and is then required.
void T_ImpressoraDoCaixa_TLLancamentos2::regrasDosPlanos()
{
    const bool editando = tbParametros->isEditing();
    auto plano = [this](int n) { return tbParametros->FieldByName(num("PlanoDePagamento", n)); };
    for (int n = 2; n <= Slots; ++n) {
        const int k = n - 1;
        const bool aberto = !plano(n - 1)->IsNull();
        if (!aberto && editando && !plano(n)->IsNull()) plano(n)->Clear();   // runs this again for row n+1
        edPlanoDePagamento[k]->setEnabled(aberto);
        lcPlanoDePagamento[k]->setEnabled(aberto);
        const bool comPlano = !plano(n)->IsNull();
        TField *valor = tbParametros->FieldByName(num("ValorPago", n));
        if (!comPlano && editando && !valor->IsNull()) valor->Clear();
        valor->Required = comPlano;
        edValorPago[k]->setEnabled(comPlano);
        buValorPago[k]->setEnabled(comPlano);
    }
}

// The slot's payment lines from its plan and value; the split writes the slot's total back.
void T_ImpressoraDoCaixa_TLLancamentos2::defineSlot(int n, bool Detalhar)
{
    if (!tbParametros->isEditing()) return;
    TInfoPagamento &i = *infos_[n - 1];
    i = TInfoPagamento();
    i.Form = this;
    i.Campo = tbParametros->FieldByName(num("ValorPago", n));
    i.SP = quint8(n);
    i.Valor = i.Campo->AsCurrency();
    i.Natureza = qint16(tbParametros->FieldByName(fNatureza)->AsInteger());
    const QString fornecedor = tbParametros->FieldByName(fFornecedorNome)->AsString();
    const QString cliente = tbParametros->FieldByName(fClienteNome)->AsString();
    if (!tbParametros->FieldByName(fFornecedor)->IsNull()) i.Titular = fornecedor.left(100);
    else if (!tbParametros->FieldByName(fCliente)->IsNull()) i.Titular = cliente.left(100);
    i.Detalhar = Detalhar;
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(tbParametros->FieldByName(num("PlanoDePagamento", n))->AsInteger()),
                                         i.Plano);
    const bool antes = mudando_;
    const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
    Pagamento->DefinePagamento(i);
    if (Detalhar) {
        mudando_ = antes;
        somaTotal();
    }
}

void T_ImpressoraDoCaixa_TLLancamentos2::somaTotal()
{
    if (!tbParametros->isEditing()) return;
    Currency total;
    for (int n = 1; n <= Slots; ++n) total += tbParametros->FieldByName(num("ValorPago", n))->AsCurrency();
    const QScopedValueRollback<bool> m(mudando_, true);   // no reaction to its own change
    TField *campo = tbParametros->FieldByName(fTotalPago);
    if (total.isZero()) campo->Clear();
    else campo->SetAsCurrency(total);
}

bool T_ImpressoraDoCaixa_TLLancamentos2::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == edCliente || watched == edFornecedor) && ControlesDoCaixa::ProponhaTodos(static_cast<TDBEdit *>(watched), event,
                                                                                            tbParametros->isEditing()))
        return true;
    return T_fmDT::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// OK

void T_ImpressoraDoCaixa_TLLancamentos2::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    FuncoesInfo::TInfoHistorico historico;
    FuncoesInfo::GetInfoHistorico(d->FieldByName(fHistorico)->AsString(), historico);
    if (!historico.Analitico) {
        d->FieldByName(fHistorico)->FocusControl();
        Funcoes::MyExcept_Please(u8("informe um histórico analítico."));
    }
    const qint16 natureza = qint16(d->FieldByName(fNatureza)->AsInteger());
    TField *favorecido = nullptr;
    if (natureza == -1) favorecido = d->FieldByName(fFornecedor);
    else if (natureza == 1) favorecido = d->FieldByName(fCliente);
    else Funcoes::Nunca(u8("Natureza inválida"));
    const QString cliente = d->FieldByName(fCliente)->AsString();
    const QString fornecedor = d->FieldByName(fFornecedor)->AsString();
    if (cliente.isEmpty() && fornecedor.isEmpty()) {
        favorecido->FocusControl();
        Funcoes::MyExcept_Please(u8("informe o favorecido deste lançamento."));
    }

    TInfoLancamento l;
    l.Status = 256;   // a launch made to carry accounts
    l.Unidade = Funcoes::UnidadeLocal();
    l.Historico = historico.Codigo;
    l.Natureza = natureza;
    // the launch books the payee of its nature: an expense its supplier, a revenue its
    // customer; the other party only when the nature's own is not given
    const bool doCliente = natureza == 1 ? !cliente.isEmpty() : fornecedor.isEmpty();
    if (doCliente) {
        l.Cliente = cliente.left(20);
        l.CentroDeResultado = FuncoesGerais::GetCliente_CentroDeResultado(cliente);
    } else {
        l.Fornecedor = fornecedor.left(20);
    }
    l.Memorando = d->FieldByName(fMemorando)->AsString().left(250);
    l.DataDeEmissao = TDateTime::now();
    l.ValorDoLancamento = d->FieldByName(fTotalPago)->AsCurrency();

    TAInfoConta contas;
    Pagamento->GetContas(contas, natureza, Currency(), Currency());

    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        FuncoesGrava::SetLancamento(1, l, false);
        for (TInfoConta &c : contas) {
            c.Lancamento = l.Codigo;
            ImpressoraDoCaixa_TLLancamentos2::GravaConta(1, c);
        }
        transacao.Commit();
    }
    DataBase::AssertTransaction();

    if (autenticacao())
        autenticacao()(false, 1, contas, natureza);
    else
        FuncoesCaixa::Autenticacao(false, 1, contas, natureza);
}
