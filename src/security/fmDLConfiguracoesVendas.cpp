/*
 * Adds the sales pages to the general settings dialog: substitute words, finance, orders, cash
 * desk and scale. The constructor builds the controls without reading any setting; CarregaPagina
 * later fills the one page it is given, and hands pages it does not know to the base class. On OK,
 * Valida checks the price count, the price names and the history format, and Grava then writes the
 * keys whose controls changed. Several keys pack more than one control, as a sum of bits or as a
 * list, so loading and saving must use the same encoding. The static functions hold the
 * conversions and defaults for prices, costs and copies.
 */
#include "security/fmDLConfiguracoesVendas.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include <cmath>

using Funcoes::SC_CONFIGURACOES;

namespace {

// Returns the same pointer with its own type, so a control can be created, named and assigned in
// one expression.
template <typename W> W *nomeado(W *w, const QString &nome)
{
    w->setObjectName(nome);
    return w;
}
template <typename W> W *nomeado(W *w, const char *nome) { return nomeado(w, QString::fromLatin1(nome)); }

const QString SC_NOMENCLATURAS = QStringLiteral("NOMENCLATURAS");
const QString SC_NUMERODEVIAS = u8("NÚMERODEVIAS");
// Each text is both a section name in the settings and the title of a group box, so rewording a
// title here would also move its keys. The index is the n of cbRecibo and the three look-ups
// beside it.
const QString Naturezas[2] = {QStringLiteral("Receitas"), QStringLiteral("Despesas")};

// Receipt models offered after a settlement: stored value and text.
const struct {
    // Kept as the combo item's data; the settings hold this number, not the position in the list.
    int valor;
    const char *texto;
} Recibos[] = {{0, "(Nenhum)"}, {8, "Gráfico"}, {16, "Recibo caixa"}, {32, "Autenticação"}};

// A whole number typed into a box, refused with the platform's conversion message.
int inteiro(const QLineEdit *ed)
{
    bool ok = false;
    // Reads by the default locale. An empty box fails too, as there is nothing to convert.
    const int v = QLocale().toInt(ed->text().trimmed(), &ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(ed->text().trimmed()));
    return v;
}

// Same as inteiro, for decimals: the decimal separator is the default locale's, so with a
// Portuguese locale "2,5" gives 2.5.
double real(const QLineEdit *ed)
{
    bool ok = false;
    const double v = QLocale().toDouble(ed->text().trimmed(), &ok);
    // Grava calls this between its writes, so the exception leaves the save at that point.
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido.").arg(ed->text().trimmed()));
    return v;
}

// Fills a look-up of a register: "(Não Sugerir)" first (0), then the rows by description.
void preenche(QComboBox *combo, const char *tabela)
{
    // Without this, filling the same combo again would double its rows.
    combo->clear();
    combo->addItem(u8("(Não Sugerir)"), 0);
    // A table name cannot be a bound parameter, so it is put into the text; the callers pass fixed
    // names.
    const TSqlRows linhas = TConnection::Default()->Select(u8("SELECT Código, Descrição FROM %1 ORDER BY Descrição").arg(u8(tabela)));
    // The code goes into the item's data, where seleciona looks for it and Grava reads it.
    for (const auto &l : linhas.rows) combo->addItem(l[1].toString(), l[0].toInt());
}

// Selects by stored value. A value missing from the list makes findData return -1, which leaves
// the combo with nothing selected: for Recibos, 16 selects position 2 and 5 selects none.
void seleciona(QComboBox *combo, int valor) { combo->setCurrentIndex(combo->findData(valor)); }

} // namespace

// Each term is a row of sgNomenclaturas, the name of its key in section NOMENCLATURAS and its own
// default word. Changing the spelling of a term here would lose the word stored for it.
const QStringList &T_fmDLConfiguracoesVendas::Termos()
{
    static const QStringList t{u8("Vendedor"), u8("Vendedores"), u8("Entregador"), u8("Entregadores"), u8("Garçom"),
                               u8("Garçons"), u8("Taxa de Serviço"), u8("Taxa de Entrega")};
    return t;
}

// The position is the index into lbVias and edVias and the argument of ViasPadrao; the text is
// both the caption and the key in section NÚMERODEVIAS. Adding a document needs room in both
// arrays.
const QStringList &T_fmDLConfiguracoesVendas::Documentos()
{
    static const QStringList d{u8("Recibo"), u8("Compra"), u8("Venda"), u8("Entrada"), u8("Saída"), u8("Transferência"),
                               u8("Fabricação")};
    return d;
}

// Recibo (0) and Transferência (5) default to two copies, the other documents to one.
int T_fmDLConfiguracoesVendas::ViasPadrao(int Documento) { return Documento == 0 || Documento == 5 ? 2 : 1; }

bool T_fmDLConfiguracoesVendas::FormatoDeHistoricoValido(const QString &Formato)
{
    // Groups of 0 and 9 separated by single dots: "0.00.00" matches, while "0..0", ".0", "0." and
    // an empty text do not.
    static const QRegularExpression valido(QStringLiteral("^[09]+(\\.[09]+)*$"));
    return valido.match(Formato).hasMatch();
}

QString T_fmDLConfiguracoesVendas::MensagemDeFormatoInvalido()
{
    return u8("Desculpe, o formato do histórico inválido é inválido.\n\nDigite um formato parecido com '0.0.00.0000', só "
              "os dígitos '0', '9' e '.' são permitidos.");
}

// Builds the single value of key PreçosDeVenda: the count, then that many quoted names, separated
// by semicolons. With a count of 2 and five names, the last three are dropped. CarregaPagina takes
// the same layout apart.
QString T_fmDLConfiguracoesVendas::ValorDosPrecos(int Quantidade, const QStringList &Nomes)
{
    QString valor = QString::number(Quantidade);
    for (int i = 0; i < Quantidade && i < Nomes.size(); ++i) valor += u';' + Funcoes::Quoted(Nomes[i]);
    return valor;
}

// Turns the stored number into the position in cbCustos, whose items must stay in this order. Any
// number other than 30, 60 or 90 falls to position 0, the last price.
int T_fmDLConfiguracoesVendas::PosicaoDoCusto(int Formula)
{
    return Formula == 30 ? 1 : Formula == 60 ? 2 : Formula == 90 ? 3 : 0;
}

// Inverse of PosicaoDoCusto: position 2 gives 60, while 0, or -1 for no selection, gives 1, which
// loads back as position 0.
int T_fmDLConfiguracoesVendas::FormulaDoCusto(int Posicao) { return Posicao <= 0 ? 1 : Posicao * 30; }

// The base constructor runs first, as the page control that NovaPagina adds to belongs to it.
T_fmDLConfiguracoesVendas::T_fmDLConfiguracoesVendas(QWidget *parent) : T_fmDLConfiguracoes(parent)
{
    setObjectName(QStringLiteral("_fmDLConfiguracoesVendas"));
    resize(700, 520);

    // ---- Nomenclaturas
    tsNomenclaturas = NovaPagina(QStringLiteral("tsNomenclaturas"), QStringLiteral("Nomenclaturas"));
    {
        auto *coluna = new QVBoxLayout(tsNomenclaturas);
        sgNomenclaturas = nomeado(new QTableWidget(int(Termos().size()), 2), "sgNomenclaturas");
        sgNomenclaturas->setHorizontalHeaderLabels({u8("Palavra"), u8("Substitutivo")});
        sgNomenclaturas->verticalHeader()->hide();
        sgNomenclaturas->horizontalHeader()->setStretchLastSection(true);
        sgNomenclaturas->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                         | QAbstractItemView::EditKeyPressed);
        for (int i = 0; i < Termos().size(); ++i) {
            auto *termo = new QTableWidgetItem(Termos()[i]);
            // Enabled but neither editable nor selectable, so only the second column accepts a
            // word.
            termo->setFlags(Qt::ItemIsEnabled);
            sgNomenclaturas->setItem(i, 0, termo);
            // The item must exist from the start: CarregaPagina and Grava use item(i, 1) without
            // testing for null.
            sgNomenclaturas->setItem(i, 1, new QTableWidgetItem(Termos()[i]));
        }
        coluna->addWidget(sgNomenclaturas);
    }

    // ---- Financeiro
    tsFinanceiro = NovaPagina(QStringLiteral("tsFinanceiro"), QStringLiteral("Financeiro"));
    {
        auto *coluna = new QVBoxLayout(tsFinanceiro);
        chArredondar = nomeado(new QCheckBox(u8("Arredondar números")), "chArredondar");
        chFechamentoDiario = nomeado(new QCheckBox(u8("Fechamento de caixa dário")), "chFechamentoDiario");
        chAutorizacaoDePagamento =
            nomeado(new QCheckBox(u8("Controlar autorização de pagamento")), "chAutorizacaoDePagamento");
        chBaixarSemCaixa = nomeado(new QCheckBox(u8("Baixar sem caixa aberto")), "chBaixarSemCaixa");
        for (QCheckBox *c : {chArredondar, chFechamentoDiario, chAutorizacaoDePagamento, chBaixarSemCaixa})
            coluna->addWidget(c);
        auto *formato = new QHBoxLayout;
        lbHistoricosFormato = nomeado(new QLabel(u8("Formato do histórico:")), "lbHistoricosFormato");
        edHistoricosFormato = nomeado(new QLineEdit, "edHistoricosFormato");
        edHistoricosFormato->setMaxLength(20);
        // Limits only which characters can be typed. It still lets "0..0" through, so the shape of
        // the format is tested in Valida.
        edHistoricosFormato->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[.09]*")), edHistoricosFormato));
        lbHistoricosFormato->setBuddy(edHistoricosFormato);
        formato->addWidget(lbHistoricosFormato);
        formato->addWidget(edHistoricosFormato);
        formato->addStretch(1);
        coluna->addLayout(formato);
        const char *sufixo[2] = {"Receitas", "Despesas"};
        for (int n = 0; n < 2; ++n) {
            auto *grupo = nomeado(new QGroupBox(Naturezas[n]), QStringLiteral("gb") + Naturezas[n]);
            auto *f = new QFormLayout(grupo);
            cbRecibo[n] = nomeado(new QComboBox, QStringLiteral("cbRecibo") + u8(sufixo[n]));
            for (const auto &r : Recibos) cbRecibo[n]->addItem(u8(r.texto), r.valor);
            // Adding the first item to a combo selects it; -1 keeps the combo blank until the page
            // is loaded.
            cbRecibo[n]->setCurrentIndex(-1);
            // The three look-ups stay empty here. CarregaPagina fills them, so opening the dialog
            // runs no query for a page nobody visits.
            lcFormaDePagamento[n] = nomeado(new QComboBox, QStringLiteral("lcFormaDePagamento") + u8(sufixo[n]));
            lcContaCorrente[n] = nomeado(new QComboBox, QStringLiteral("lcContaCorrente") + u8(sufixo[n]));
            lcPlanoDePagamento[n] = nomeado(new QComboBox, QStringLiteral("lcPlanoDePagamento") + u8(sufixo[n]));
            f->addRow(u8("Modelo do recibo:"), cbRecibo[n]);
            f->addRow(u8("Forma de pagamento:"), lcFormaDePagamento[n]);
            f->addRow(u8("Conta corrente:"), lcContaCorrente[n]);
            f->addRow(u8("Plano de pagamento:"), lcPlanoDePagamento[n]);
            coluna->addWidget(grupo);
        }
        coluna->addStretch(1);
    }

    // ---- Pedidos
    tsPedidos = NovaPagina(QStringLiteral("tsPedidos"), QStringLiteral("Pedidos"));
    {
        auto *coluna = new QVBoxLayout(tsPedidos);
        chControlaEstoque = nomeado(new QCheckBox(u8("Controlar o estoque")), "chControlaEstoque");
        chBaixaComposicoes = nomeado(new QCheckBox(u8("Baixa Composições")), "chBaixaComposicoes");
        chEditarPreco = nomeado(new QCheckBox(u8("Editar preço na venda")), "chEditarPreco");
        for (QCheckBox *c : {chControlaEstoque, chBaixaComposicoes, chEditarPreco}) coluna->addWidget(c);
        auto *grade = new QGridLayout;
        lbReajuste = nomeado(new QLabel(u8("Reajuste tolerável %:")), "lbReajuste");
        edReajuste = nomeado(new QLineEdit, "edReajuste");
        edReajuste->setMaximumWidth(80);
        lbPrecos = nomeado(new QLabel(u8("Preços de venda")), "lbPrecos");
        edPrecos = nomeado(new QLineEdit, "edPrecos");
        // Two characters still allow numbers above 5; Valida applies the real range.
        edPrecos->setMaxLength(2);
        edPrecos->setMaximumWidth(50);
        grade->addWidget(lbReajuste, 0, 0);
        grade->addWidget(edReajuste, 0, 1);
        grade->addWidget(lbPrecos, 1, 0);
        grade->addWidget(edPrecos, 1, 1);
        // The five names take grid rows 2 to 6, which is why the cost combo sits on row 7.
        for (int i = 0; i < 5; ++i) {
            lbPreco[i] = nomeado(new QLabel(u8("Preço %1:").arg(i + 1)), QStringLiteral("lbPreco%1").arg(i + 1));
            edPreco[i] = nomeado(new QLineEdit, QStringLiteral("edPreco%1").arg(i + 1));
            edPreco[i]->setMaxLength(20);
            edPreco[i]->setText(u8("Preço %1").arg(i + 1));
            grade->addWidget(lbPreco[i], 2 + i, 0);
            grade->addWidget(edPreco[i], 2 + i, 1);
        }
        lbCustos = nomeado(new QLabel(u8("Preço de custo:")), "lbCustos");
        cbCustos = nomeado(new QComboBox, "cbCustos");
        // Item order matters: PosicaoDoCusto and FormulaDoCusto count on the last price at 0, then
        // 30, 60 and 90 days at 1, 2 and 3.
        cbCustos->addItem(u8("(Último preço)"));
        for (int n : {30, 60, 90}) cbCustos->addItem(u8("Média de preço dos últimos %1 dias").arg(n));
        grade->addWidget(lbCustos, 7, 0);
        grade->addWidget(cbCustos, 7, 1);
        auto *vias = nomeado(new QGroupBox(u8("Número de vias")), "gbVias");
        auto *gv = new QGridLayout(vias);
        for (int i = 0; i < Documentos().size(); ++i) {
            lbVias[i] = nomeado(new QLabel(Documentos()[i] + u':'), QStringLiteral("lbVias%1").arg(i));
            edVias[i] = nomeado(new QLineEdit, QStringLiteral("edVias%1").arg(i));
            edVias[i]->setMaxLength(2);
            edVias[i]->setMaximumWidth(40);
            // Four documents to a row, each taking two columns: document 5 has its label at row 1,
            // column 2, and its box at column 3.
            gv->addWidget(lbVias[i], i / 4, (i % 4) * 2);
            gv->addWidget(edVias[i], i / 4, (i % 4) * 2 + 1);
        }
        coluna->addLayout(grade);
        coluna->addWidget(vias);
        coluna->addStretch(1);
        // The name boxes follow the count when its editing ends, not at each keystroke.
        fm::Handle(edPrecos, &QLineEdit::editingFinished, this, [this] { habilitaPrecos(); });
    }

    // ---- Caixa
    tsCaixa = NovaPagina(QStringLiteral("tsCaixa"), QStringLiteral("Caixa"));
    {
        auto *coluna = new QVBoxLayout(tsCaixa);
        auto *hora = new QHBoxLayout;
        lbHoraInicial = nomeado(new QLabel(u8(" &Horário de início das atividades:")), "lbHoraInicial");
        teHoraInicial = nomeado(new QTimeEdit, "teHoraInicial");
        teHoraInicial->setDisplayFormat(QStringLiteral("HH:mm"));
        lbHoraInicial->setBuddy(teHoraInicial);
        hora->addWidget(lbHoraInicial);
        hora->addWidget(teHoraInicial);
        hora->addStretch(1);
        coluna->addLayout(hora);
        chInformacoesDaNF = nomeado(new QCheckBox(u8("&Digitar as informações da NF")), "chInformacoesDaNF");
        chInformacoesDoCheque = nomeado(new QCheckBox(u8("&Digitar as inf. do Cheque")), "chInformacoesDoCheque");
        chInformacoesDoCartao = nomeado(new QCheckBox(u8("&Digitar as inf. do Cartão")), "chInformacoesDoCartao");
        chCMC7 = nomeado(new QCheckBox(u8("&CMC7 (leitora de cheques)")), "chCMC7");
        chComprovanteSimples = nomeado(new QCheckBox(u8("&Comprovante simplificado")), "chComprovanteSimples");
        chSimplificadoAoMaximo = nomeado(new QCheckBox(u8("&Simplificado ao máximo")), "chSimplificadoAoMaximo");
        chUsaReferencia = nomeado(new QCheckBox(u8("&Usa referência")), "chUsaReferencia");
        chImprimirDadosDaEmpresa = nomeado(new QCheckBox(u8("&Imprimir dados da empresa")), "chImprimirDadosDaEmpresa");
        chTEF = nomeado(new QCheckBox(u8("&TEF")), "chTEF");
        for (QCheckBox *c : {chInformacoesDaNF, chInformacoesDoCheque, chCMC7, chInformacoesDoCartao, chComprovanteSimples,
                             chSimplificadoAoMaximo, chUsaReferencia, chImprimirDadosDaEmpresa, chTEF})
            coluna->addWidget(c);
        auto *mensagem = new QHBoxLayout;
        auto *lbMensagem = nomeado(new QLabel(u8("&Mensagem do cupom:")), "lbMensagem");
        edMensagem = nomeado(new QLineEdit, "edMensagem");
        edMensagem->setMaxLength(127);
        lbMensagem->setBuddy(edMensagem);
        mensagem->addWidget(lbMensagem);
        mensagem->addWidget(edMensagem, 1);
        coluna->addLayout(mensagem);
        auto *relatorios = nomeado(new QGroupBox(u8("Relatórios de fechamento")), "gbRelatoriosDeFechamento");
        auto *gr = new QGridLayout(relatorios);
        chPosicaoFinanceira = nomeado(new QCheckBox(u8("&Posição financeira")), "chPosicaoFinanceira");
        chFaturamento = nomeado(new QCheckBox(u8("&Faturamento")), "chFaturamento");
        chOutrosLancamentos = nomeado(new QCheckBox(u8("&Outros lançamentos")), "chOutrosLancamentos");
        chProdutos = nomeado(new QCheckBox(u8("P&rodutos")), "chProdutos");
        chAuditoria = nomeado(new QCheckBox(u8("&Auditoria")), "chAuditoria");
        // These two are shown checked and locked. They are neither loaded nor saved: Grava builds
        // the reports number from the other three boxes and a constant 1.
        for (QCheckBox *c : {chPosicaoFinanceira, chFaturamento}) {
            c->setChecked(true);
            c->setEnabled(false);
        }
        gr->addWidget(chPosicaoFinanceira, 0, 0);
        gr->addWidget(chFaturamento, 0, 1);
        gr->addWidget(chOutrosLancamentos, 1, 0);
        gr->addWidget(chProdutos, 1, 1);
        gr->addWidget(chAuditoria, 2, 0);
        coluna->addWidget(relatorios);
        coluna->addStretch(1);
        for (QCheckBox *c : {chInformacoesDoCheque, chComprovanteSimples})
            connect(c, &QCheckBox::toggled, this, [this] { habilitaDependentes(); });
        // The connections react only to later changes, so the starting state is applied once here.
        habilitaDependentes();
    }

    // ---- Balança
    tsBalanca = NovaPagina(QStringLiteral("tsBalanca"), u8("Balança"));
    {
        auto *coluna = new QVBoxLayout(tsBalanca);
        chCodigoComPreco = nomeado(new QCheckBox(u8("Código de barras com &preço")), "chCodigoComPreco");
        chCodigoComDigito =
            nomeado(new QCheckBox(u8("Código de barras com &dígito verificador do produto")), "chCodigoComDigito");
        coluna->addWidget(chCodigoComPreco);
        coluna->addWidget(chCodigoComDigito);
        coluna->addStretch(1);
    }
}

// Enables as many name boxes as the count says: 3 enables the first three, and a text that is not
// a number counts as 1. A disabled box keeps its text, but ValorDosPrecos leaves it out of the
// stored list.
void T_fmDLConfiguracoesVendas::habilitaPrecos()
{
    bool ok = false;
    int n = edPrecos->text().trimmed().toInt(&ok);
    if (!ok) n = 1;
    for (int i = 0; i < 5; ++i) edPreco[i]->setEnabled(i < n);
}

// Only enables or disables. A dependent box keeps its check mark while disabled, so the saving
// code decides whether that mark counts.
void T_fmDLConfiguracoesVendas::habilitaDependentes()
{
    chCMC7->setEnabled(chInformacoesDoCheque->isChecked());
    chSimplificadoAoMaximo->setEnabled(chComprovanteSimples->isChecked());
}

// Runs one branch for the given page. A page that belongs to none of them goes to the base class,
// so a new page needs its own branch here.
void T_fmDLConfiguracoesVendas::CarregaPagina(QWidget *Pagina)
{
    // The type of the default decides the kind of value read: false asks for a boolean, 0 for an
    // integer, a QString for text.
    const auto le = [](const QString &secao, const char *nome, auto padrao) {
        return Funcoes::ReadSystemConfig(0, secao, u8(nome), padrao);
    };
    const auto caixa = [&](QCheckBox *c, const char *nome, bool padrao) { c->setChecked(le(SC_CONFIGURACOES, nome, padrao)); };

    if (Pagina == tsNomenclaturas) {
        for (int i = 0; i < Termos().size(); ++i) {
            const QString palavra = Funcoes::ReadSystemConfig(0, SC_NOMENCLATURAS, Termos()[i], QString());
            // An empty word means no substitute is stored, so the term itself is shown.
            sgNomenclaturas->item(i, 1)->setText(palavra.isEmpty() ? Termos()[i] : palavra);
        }
    } else if (Pagina == tsFinanceiro) {
        caixa(chArredondar, "Arredondar", false);
        caixa(chFechamentoDiario, "FechamentoDeCaixaDiário", true);
        caixa(chAutorizacaoDePagamento, "AutorizaçãoDePagamento", false);
        caixa(chBaixarSemCaixa, "BaixarSemCaixaAberto", true);
        edHistoricosFormato->setText(le(SC_CONFIGURACOES, "Históricos\\Formato", QStringLiteral("0.00.00")));
        for (int n = 0; n < 2; ++n) {
            seleciona(cbRecibo[n], le(Naturezas[n], "Recibo\\Modelo", 0));
            // The lists must be filled before the selections below, because findData can only find
            // rows already present; filling also clears the combo and its selection.
            preenche(lcFormaDePagamento[n], "FormasDePagamento");
            preenche(lcContaCorrente[n], "ContasCorrentes");
            preenche(lcPlanoDePagamento[n], "PlanosDePagamento");
            seleciona(lcFormaDePagamento[n], le(Naturezas[n], "FormaDePagamento", 0));
            seleciona(lcContaCorrente[n], le(Naturezas[n], "ContaCorrente", 0));
            seleciona(lcPlanoDePagamento[n], le(Naturezas[n], "PlanoDePagamento", 0));
        }
    } else if (Pagina == tsPedidos) {
        edReajuste->setText(le(SC_CONFIGURACOES, "ReajusteDeDespesaTolerável", QStringLiteral("0")));
        // The value is the count followed by the names: part 1 is the number, and parts 2 to 6
        // belong to the boxes 0 to 4.
        const QString precos = le(SC_CONFIGURACOES, "PreçosDeVenda", QStringLiteral("1"));
        bool ok = false;
        const int n = Funcoes::StringPart(precos, u';', 1).trimmed().toInt(&ok);
        // A count that cannot be read or is below 1 is shown as 1.
        edPrecos->setText(QString::number(ok && n >= 1 ? n : 1));
        for (int i = 0; i < 5; ++i) {
            QString nome = Funcoes::StringPart(precos, u';', i + 2);
            // Removes the outer quotes and halves the doubled inner ones: "Preço ""A""" becomes
            // Preço "A". The length test keeps a lone quote from passing as both the opening and
            // the closing one.
            if (nome.size() >= 2 && nome.startsWith(u'"') && nome.endsWith(u'"'))
                nome = nome.mid(1, nome.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            edPreco[i]->setText(nome.isEmpty() ? u8("Preço %1").arg(i + 1) : nome);
        }
        // setText does not emit editingFinished, so the boxes are enabled by hand.
        habilitaPrecos();
        // Without a stored value the default 30 selects position 1, the 30-day average.
        cbCustos->setCurrentIndex(PosicaoDoCusto(le(SC_CONFIGURACOES, "CálculoDoPreçoDeCusto", 30)));
        for (int i = 0; i < Documentos().size(); ++i)
            edVias[i]->setText(QString::number(Funcoes::ReadSystemConfig(0, SC_NUMERODEVIAS, Documentos()[i], ViasPadrao(i))));
        caixa(chControlaEstoque, "ControlaEstoque", false);
        caixa(chBaixaComposicoes, "BaixaComposições", true);
        caixa(chEditarPreco, "EditarPreçoDeVenda", false);
    } else if (Pagina == tsCaixa) {
        // The hour is stored as a fraction of a day; the default 7/24 is 07:00.
        const double hora = le(SC_CONFIGURACOES, "HoraInicial", 7.0 / 24.0);
        // Drops any whole days and turns the fraction into milliseconds: 0.3125 gives 27000000,
        // which is 07:30. The final remainder brings a fraction that rounds up to a full day back
        // to midnight, since 86400000 is not a valid time of day.
        teHoraInicial->setTime(QTime::fromMSecsSinceStartOfDay(int(qRound64((hora - std::floor(hora)) * 86400000.0)) % 86400000));
        caixa(chInformacoesDaNF, "InformaçõesDaNF", false);
        // One number holds both boxes: 4 for the cheque and 8 for the card, so 12 checks both.
        const int formas = le(SC_CONFIGURACOES, "InformaçõesDaFormaDePagamento", 0);
        chInformacoesDoCheque->setChecked(formas & 4);
        chInformacoesDoCartao->setChecked(formas & 8);
        // Needs the cheque box loaded first: a stored CMC7 is shown as checked only when cheque
        // data is also typed.
        chCMC7->setChecked(chInformacoesDoCheque->isChecked() && le(SC_CONFIGURACOES, "CMC7", false));
        // Bit 1 is the simplified receipt and bit 2 its shortest form; a stored 3 checks both.
        const int simples = le(SC_CONFIGURACOES, "ComprovanteDeVendasSimples", 0);
        chComprovanteSimples->setChecked(simples & 1);
        chSimplificadoAoMaximo->setChecked(simples & 2);
        caixa(chUsaReferencia, "UsaReferência", false);
        caixa(chImprimirDadosDaEmpresa, "ImprimirDadosDaEmpresa", true);
        caixa(chTEF, "TEF", false);
        edMensagem->setText(le(SC_CONFIGURACOES, "MensagemPromocional", QString()));
        // The default is 8192 + 1024 + 32 + 1, so all three optional reports start checked.
        const int relatorios = le(SC_CONFIGURACOES, "RelatóriosDeFechamento", 9249);
        chOutrosLancamentos->setChecked(relatorios & 32);
        chProdutos->setChecked(relatorios & 1024);
        chAuditoria->setChecked(relatorios & 8192);
        // A box whose state did not change while loading emitted no toggled, so both dependents
        // are set again.
        habilitaDependentes();
    } else if (Pagina == tsBalanca) {
        // Bit 8 is the price and bit 4 the check digit; 12 checks both.
        const int bits = le(SC_CONFIGURACOES, "CódigoDeBarrasInterno", 0);
        chCodigoComPreco->setChecked(bits & 8);
        chCodigoComDigito->setChecked(bits & 4);
    } else {
        T_fmDLConfiguracoes::CarregaPagina(Pagina);
    }
}

void T_fmDLConfiguracoesVendas::Valida()
{
    // The base checks come first, so the operator sees a problem on the general pages before one
    // on these.
    T_fmDLConfiguracoes::Valida();
    if (Alterado(edPrecos)) {
        // The range is checked before the count is used, because n then indexes the five boxes of
        // edPreco.
        FuncoesForm::ValidateCtrl(edPrecos, u8("Preços"), Funcoes::varInteger, 1, 5);
        const int n = QLocale().toInt(edPrecos->text().trimmed());
        for (int i = 0; i < n; ++i)
            FuncoesForm::ValidateCtrl(edPreco[i], u8("Preço %1").arg(i + 1), Funcoes::varString);
    }
    // Tested only after an edit, so a format already stored in another shape does not block OK for
    // unrelated changes.
    if (Alterado(edHistoricosFormato) && !FormatoDeHistoricoValido(edHistoricosFormato->text()))
        FuncoesForm::MyFocusControl(edHistoricosFormato, MensagemDeFormatoInvalido());
}

// Needs no test for loaded pages: a page never shown has no changed controls, and each write
// depends on Alterado. Controls that share a key are tested together, and the key is rebuilt from
// all of them.
void T_fmDLConfiguracoesVendas::Grava()
{
    // The value keeps its own type on the way to WriteSystemConfig, so callers must pass the kind
    // that CarregaPagina reads back.
    const auto escreve = [](const QString &secao, const char *nome, const auto &valor) {
        Funcoes::WriteSystemConfig(0, secao, u8(nome), valor);
    };
    const auto caixa = [&](QCheckBox *c, const char *nome) {
        if (Alterado(c)) escreve(SC_CONFIGURACOES, nome, c->isChecked());
    };

    // The table counts as one control, so editing one word writes all the terms again.
    if (Alterado(sgNomenclaturas)) {
        // A word set back to the term itself (or emptied) removes the key: the term is the default.
        for (int i = 0; i < Termos().size(); ++i) {
            // Trimmed before the comparison, so " Vendedor " still counts as the term itself.
            const QString palavra = sgNomenclaturas->item(i, 1)->text().trimmed();
            Funcoes::WriteSystemConfig(0, SC_NOMENCLATURAS, Termos()[i], palavra == Termos()[i] ? QString() : palavra, true);
        }
        Funcoes::ResetNomenclaturaCache();
    }

    for (int n = 0; n < 2; ++n) {
        // A stored model outside Recibos leaves no selection; its empty data would convert to 0
        // and be saved as "(Nenhum)".
        if (Alterado(cbRecibo[n]) && cbRecibo[n]->currentIndex() >= 0)
            escreve(Naturezas[n], "Recibo\\Modelo", cbRecibo[n]->currentData().toInt());
        // Choosing "(Não Sugerir)" stores 0, the default used when loading.
        if (Alterado(lcFormaDePagamento[n])) escreve(Naturezas[n], "FormaDePagamento", lcFormaDePagamento[n]->currentData().toInt());
        if (Alterado(lcContaCorrente[n])) escreve(Naturezas[n], "ContaCorrente", lcContaCorrente[n]->currentData().toInt());
        if (Alterado(lcPlanoDePagamento[n])) escreve(Naturezas[n], "PlanoDePagamento", lcPlanoDePagamento[n]->currentData().toInt());
    }
    caixa(chArredondar, "Arredondar");
    caixa(chFechamentoDiario, "FechamentoDeCaixaDiário");
    caixa(chAutorizacaoDePagamento, "AutorizaçãoDePagamento");
    caixa(chBaixarSemCaixa, "BaixarSemCaixaAberto");
    if (Alterado(edHistoricosFormato)) escreve(SC_CONFIGURACOES, "Históricos\\Formato", edHistoricosFormato->text());

    caixa(chControlaEstoque, "ControlaEstoque");
    caixa(chBaixaComposicoes, "BaixaComposições");
    caixa(chEditarPreco, "EditarPreçoDeVenda");
    if (Alterado(edReajuste)) escreve(SC_CONFIGURACOES, "ReajusteDeDespesaTolerável", real(edReajuste));
    // The count and the five names form one key, so a change in any of the six boxes rewrites it.
    // All the names are collected here and ValorDosPrecos cuts the list to the count.
    bool precos = Alterado(edPrecos);
    QStringList nomes;
    for (QLineEdit *ed : edPreco) {
        precos = precos || Alterado(ed);
        nomes << ed->text().trimmed();
    }
    if (precos) {
        bool ok = false;
        int n = QLocale().toInt(edPrecos->text().trimmed(), &ok);
        // Valida checks the count only when it was edited, so after a change to a name alone it is
        // bounded here: empty or 0 becomes 1, and 7 becomes 5.
        if (!ok || n < 1) n = 1;
        escreve(SC_CONFIGURACOES, "PreçosDeVenda", ValorDosPrecos(qMin(n, 5), nomes));
    }
    if (Alterado(cbCustos)) escreve(SC_CONFIGURACOES, "CálculoDoPreçoDeCusto", FormulaDoCusto(cbCustos->currentIndex()));
    // Each document has its own key, so only the edited boxes are converted and written; a text
    // that is not a whole number throws from inteiro.
    for (int i = 0; i < Documentos().size(); ++i)
        if (Alterado(edVias[i])) Funcoes::WriteSystemConfig(0, SC_NUMERODEVIAS, Documentos()[i], inteiro(edVias[i]));

    // Inverse of the loading step: 07:30 is 27000000 ms, stored as 0.3125. The divisor must be
    // floating point, as an integer division would give 0 for every time of day.
    if (Alterado(teHoraInicial))
        escreve(SC_CONFIGURACOES, "HoraInicial", teHoraInicial->time().msecsSinceStartOfDay() / 86400000.0);
    caixa(chInformacoesDaNF, "InformaçõesDaNF");
    // Either box rewrites the shared number: cheque alone gives 4, card alone 8, both 12.
    if (Alterado(chInformacoesDoCheque) || Alterado(chInformacoesDoCartao))
        escreve(SC_CONFIGURACOES, "InformaçõesDaFormaDePagamento",
                (chInformacoesDoCheque->isChecked() ? 4 : 0) + (chInformacoesDoCartao->isChecked() ? 8 : 0));
    caixa(chCMC7, "CMC7");
    // The shortest form counts only under the simplified receipt, giving 0, 1 or 3. A check mark
    // left on the disabled box is ignored.
    if (Alterado(chComprovanteSimples) || Alterado(chSimplificadoAoMaximo))
        escreve(SC_CONFIGURACOES, "ComprovanteDeVendasSimples",
                chComprovanteSimples->isChecked() ? 1 + (chSimplificadoAoMaximo->isChecked() ? 2 : 0) : 0);
    caixa(chUsaReferencia, "UsaReferência");
    caixa(chImprimirDadosDaEmpresa, "ImprimirDadosDaEmpresa");
    caixa(chTEF, "TEF");
    if (Alterado(edMensagem)) escreve(SC_CONFIGURACOES, "MensagemPromocional", edMensagem->text());
    // The constant 1 is written whatever the boxes say: with only the products report checked the
    // value is 1 + 1024 = 1025.
    if (Alterado(chOutrosLancamentos) || Alterado(chProdutos) || Alterado(chAuditoria))
        escreve(SC_CONFIGURACOES, "RelatóriosDeFechamento",
                1 + (chOutrosLancamentos->isChecked() ? 32 : 0) + (chProdutos->isChecked() ? 1024 : 0)
                    + (chAuditoria->isChecked() ? 8192 : 0));

    // Same bits as in CarregaPagina; with both boxes cleared the key is written as 0.
    if (Alterado(chCodigoComPreco) || Alterado(chCodigoComDigito))
        escreve(SC_CONFIGURACOES, "CódigoDeBarrasInterno",
                (chCodigoComPreco->isChecked() ? 8 : 0) + (chCodigoComDigito->isChecked() ? 4 : 0));

    // The general pages are written last, within the same save.
    T_fmDLConfiguracoes::Grava();
}
