/*
 * Turns the search criteria an operator enters for accounts into SQL lines with named parameters,
 * and provides the dialog that collects them. The dialog holds its input in one row of
 * tbParametros, with a field per criterion and a control bound to each field. A change in a field
 * runs regras, which opens, closes and empties other controls so that the row stays consistent.
 * Posting the row reads it into a TCriterios, passes that to the free function Condicoes and keeps
 * the result for the caller. After the post the row returns to edit mode, because regras does
 * nothing outside it and the same dialog is shown again later.
 */
#include "finance/fmDLEdicaoDeContas_LC.h"

#include "finance/ListasDeContas.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/ListasDeContas.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>

namespace fmDLEdicaoDeContas_LC {

namespace {

// The operator's text as a LIKE pattern that matches only itself: the engine's wildcards and
// the escape character are escaped (the escape SrvLikeParam names), nothing else is special.
QString padraoLiteral(const QString &texto)
{
    // A typed 50%_a becomes 50\%\_a, and a typed backslash is doubled so that it cannot escape the
    // character after it. The four extra characters reserved are only a margin; more escapes just
    // make the string grow. Callers append their own % after this call, since one added before it
    // would be escaped too. Empty text gives an empty pattern, so callers test for empty input
    // first.
    QString p;
    p.reserve(texto.size() + 4);
    for (const QChar c : texto) {
        if (c == u'%' || c == u'_' || c == u'\\') p += u'\\';
        p += c;
    }
    return p;
}

// Appends conditions to a TCondicoes, keeping Parametros and Valores in step: each name goes in
// together with its value, at the same position. Linhas does not run parallel to them, since joins
// and fixed conditions have no parameter and a period has two.
class TMontagem {
public:
    // Only a reference is kept, so the TCondicoes must outlive this object; Condicoes declares it
    // first for that reason.
    explicit TMontagem(TCondicoes &c) : c_(c) {}
    // One condition line whose text names the parameter; the value bound to it.
    void Linha(const QString &texto, const QString &parametro, const QVariant &valor)
    {
        // Each condition carries its own trailing AND, so conditions can be added or left out in
        // any combination. This works only because Condicoes ends the list with a condition that
        // has none.
        c_.Linhas << texto + QStringLiteral(" AND");
        c_.Parametros << parametro;
        c_.Valores << valor;
    }
    // For C.Código and CNConta the line reads "(C.Código = :CNConta) AND", with CNConta as the
    // bound name. Parameter names carry no accents even where the column does.
    void Igual(const QString &coluna, const QString &parametro, const QVariant &valor)
    {
        Linha(u'(' + coluna + QStringLiteral(" = :") + parametro + u')', parametro, valor);
    }
    // The pattern is bound as received, so the caller must already have passed the typed text
    // through padraoLiteral. A pattern without a trailing % has to match the whole column; with
    // one it matches a beginning.
    void Como(const QString &coluna, const QString &parametro, const QString &padrao)
    {
        Linha(u'(' + DataBase::SrvLikeParam(coluna, parametro) + u')', parametro, padrao);
    }
    // Both ends are inclusive and the times of day passed in are dropped. A period from 5 March to
    // 5 March therefore runs from 00:00:00 to 23:59:59.5 of that day and finds entries stored with
    // a time.
    void Periodo(const QString &coluna, const QString &parametro, TDateTime de, TDateTime ate)
    {
        // One base name yields two parameters: CNVencimento gives CNVencimentoDe and
        // CNVencimentoAte. The two names and the two values below must be added in the same order.
        const QString inicio = parametro + QStringLiteral("De"), fim = parametro + QStringLiteral("Ate");
        c_.Linhas << u'(' + coluna + QStringLiteral(" BETWEEN :") + inicio + QStringLiteral(" AND :") + fim +
                         QStringLiteral(") AND");
        c_.Parametros << inicio << fim;
        // The whole of the first day to the last half second of the last.
        c_.Valores << QVariant::fromValue(TDateTime::fromDate(de.date()))
                   << QVariant::fromValue(TDateTime(TDateTime::fromDate(ate.date()).value() + (86399.5 / 86400.0)));
    }

private:
    TCondicoes &c_;
};

} // namespace

// The order of the lines is the order of the SQL text: joins, WHERE, conditions, closing
// condition. Zero, empty text and a false switch mean that a criterion was not given, except for
// Situacao, where the mark is -1. The result depends only on the criteria passed in and on the
// lookups of payment form and history.
TCondicoes Condicoes(const TCriterios &k)
{
    TCondicoes c;
    TMontagem m(c);
    // An account number makes the payment form irrelevant, so the species is forced to 0 and no
    // detail table is joined. Otherwise the species decides both the join here and which detail
    // criteria are read further down, so the Contas_CH and Contas_CC columns are named only when
    // their table is joined.
    const quint8 especie = k.Conta > 0 ? 0 : FuncoesFinanceiras::Especie(k.FormaDePagamento);
    const bool cheque = especie == 2 || especie == 12, cartao = especie == 3;
    // LEFT JOIN keeps accounts that have no detail row. Once a condition on a detail column is
    // added, those accounts drop out, because a comparison with NULL is not true.
    if (cheque) c.Linhas << QStringLiteral("LEFT JOIN Contas_CH ON C.Código = Contas_CH.Conta");
    else if (cartao) c.Linhas << QStringLiteral("LEFT JOIN Contas_CC ON C.Código = Contas_CC.Conta");
    else if (especie == 4) c.Linhas << QStringLiteral("LEFT JOIN Contas_BL ON C.Código = Contas_BL.Conta");
    c.Linhas << QStringLiteral("WHERE");

    if (k.Conta > 0) {
        m.Igual(QStringLiteral("C.Código"), QStringLiteral("CNConta"), k.Conta);
    } else {
        // Open and settled exclude each other, so ticking both asks for everything, and so does
        // ticking neither. Only when exactly one is ticked is there a condition: Efetivadas alone
        // requires a payment date, EmAberto alone requires that there is none.
        if (k.EmAberto != k.Efetivadas)
            c.Linhas << (k.Efetivadas ? QStringLiteral("(C.DataDePagamento IS NOT NULL) AND")
                                      : QStringLiteral("(C.DataDePagamento IS NULL) AND"));
        if (k.Vencimento) m.Periodo(QStringLiteral("C.DataDeVencimento"), QStringLiteral("CNVencimento"), k.VencimentoDe, k.VencimentoAte);
        if (k.Pagamento) m.Periodo(QStringLiteral("C.DataDePagamento"), QStringLiteral("CNPagamento"), k.PagamentoDe, k.PagamentoAte);
        // No % is appended, so the document must match in full, unlike the memo below, which
        // matches from its beginning.
        if (!k.Documento.isEmpty())
            m.Como(QStringLiteral("C.Documento"), QStringLiteral("CNDocumento"), padraoLiteral(k.Documento));
        if (k.Documento_Banco > 0) m.Igual(QStringLiteral("C.Documento_Banco"), QStringLiteral("CNDocumento_Banco"), k.Documento_Banco);
        if (k.Emissao) m.Periodo(QStringLiteral("L.DataDeEmissão"), QStringLiteral("CNEmissao"), k.EmissaoDe, k.EmissaoAte);
        if (k.Unidade > 0) m.Igual(QStringLiteral("L.Unidade"), QStringLiteral("CNUnidade"), k.Unidade);
        // The typed code is looked up to see whether it stands for one history or for a branch. An
        // analytic one is compared directly. For any other, a level such as 3.1 becomes the
        // pattern 3.1%, which selects the histories whose level begins that way, including the
        // branch itself. A history with no level also takes the direct comparison, since its
        // pattern would be a bare % and match every level.
        if (!k.Historico.isEmpty()) {
            FuncoesInfo::TInfoHistorico h;
            FuncoesInfo::GetInfoHistorico(k.Historico, h);
            if (h.Analitico || h.Nivel.isEmpty())
                m.Igual(QStringLiteral("L.Histórico"), QStringLiteral("CNHistorico"), k.Historico);
            else
                m.Linha(QStringLiteral("(L.Histórico IN (SELECT Código FROM Históricos WHERE ") +
                            DataBase::SrvLikeParam(QStringLiteral("Nível"), QStringLiteral("CNHistorico")) + QStringLiteral("))"),
                        QStringLiteral("CNHistorico"), padraoLiteral(h.Nivel) + u'%');
        }
        if (!k.Cliente.isEmpty()) m.Igual(QStringLiteral("L.Cliente"), QStringLiteral("CNCliente"), k.Cliente);
        if (!k.Fornecedor.isEmpty()) m.Igual(QStringLiteral("L.Fornecedor"), QStringLiteral("CNFornecedor"), k.Fornecedor);
        if (!k.Memorando.isEmpty())
            m.Como(QStringLiteral("L.Memorando"), QStringLiteral("CNMemorando"), padraoLiteral(k.Memorando) + u'%');
        // The series only qualifies an invoice number, so a series without a number is ignored. It
        // is compared in upper case: a typed b1 is bound as B1.
        if (k.NF > 0) {
            m.Igual(QStringLiteral("L.NF"), QStringLiteral("CNNF"), k.NF);
            if (!k.NFSerie.isEmpty()) m.Igual(QStringLiteral("L.NFSérie"), QStringLiteral("CNNFSerie"), k.NFSerie.toUpper());
        }
        // Zero is a real value of Cl.Ativo, so the test is for zero or more, where the numeric
        // codes around it use greater than zero.
        if (k.Situacao >= 0) m.Igual(QStringLiteral("Cl.Ativo"), QStringLiteral("CNSituacao"), k.Situacao);
        if (!k.Grupo.isEmpty()) m.Igual(QStringLiteral("Cl.Grupo"), QStringLiteral("CNGrupo"), k.Grupo);
        if (k.TipoDeCliente > 0) m.Igual(QStringLiteral("Cl.TipoDeCliente"), QStringLiteral("CNTipoDeCliente"), k.TipoDeCliente);
        if (k.AgenteCobrador > 0) m.Igual(QStringLiteral("Cl.AgenteCobrador"), QStringLiteral("CNAgenteCobrador"), k.AgenteCobrador);
        if (k.Convenio > 0) m.Igual(QStringLiteral("Cl.Convênio"), QStringLiteral("CNConvenio"), k.Convenio);
        if (k.FormaDePagamento > 0) {
            m.Igual(QStringLiteral("C.FormaDePagamento"), QStringLiteral("CNFormaDePagamento"), k.FormaDePagamento);
            if (cheque) {
                if (!k.CHTitular.isEmpty())
                    m.Como(QStringLiteral("Contas_CH.Titular"), QStringLiteral("CHTitular"), padraoLiteral(k.CHTitular));
                // Each level has meaning only inside the one above, so the tests are nested: bank,
                // then agency, then account, then series and number. With bank 1 and no agency, a
                // cheque number is not used even if one is present. Holder and payee stand outside
                // the chain and apply on their own.
                if (k.CHBanco > 0) {
                    m.Igual(QStringLiteral("Contas_CH.Banco"), QStringLiteral("CHBanco"), k.CHBanco);
                    if (k.CHAgencia > 0) {
                        m.Igual(QStringLiteral("Contas_CH.Agência"), QStringLiteral("CHAgencia"), k.CHAgencia);
                        if (k.CHConta > 0) {
                            m.Igual(QStringLiteral("Contas_CH.Conta2"), QStringLiteral("CHConta"), k.CHConta);
                            if (!k.CHSerie.isEmpty())
                                m.Igual(QStringLiteral("Contas_CH.Série"), QStringLiteral("CHSerie"), k.CHSerie.toUpper());
                            if (k.CHNumero > 0) m.Igual(QStringLiteral("Contas_CH.Número"), QStringLiteral("CHNumero"), k.CHNumero);
                        }
                    }
                }
                if (!k.CHFavorecido.isEmpty())
                    m.Como(QStringLiteral("Contas_CH.Favorecido"), QStringLiteral("CHFavorecido"), padraoLiteral(k.CHFavorecido));
            } else if (cartao) {
                if (!k.CCTitular.isEmpty())
                    m.Como(QStringLiteral("Contas_CC.Titular"), QStringLiteral("CCTitular"), padraoLiteral(k.CCTitular));
                if (!k.CCNumero.isEmpty()) m.Igual(QStringLiteral("Contas_CC.Número"), QStringLiteral("CCNumero"), k.CCNumero);
                if (!k.CCAutorizacao.isEmpty())
                    m.Igual(QStringLiteral("Contas_CC.Autorização"), QStringLiteral("CCAutorizacao"), k.CCAutorizacao);
            }
        }
        if (k.ContaCorrente > 0) m.Igual(QStringLiteral("C.ContaCorrente"), QStringLiteral("CNContaCorrente"), k.ContaCorrente);
    }
    // Added for every search, including one by account number. It closes the last AND and gives
    // WHERE a condition when no criterion was given. Accounts whose Natureza is NULL are left out
    // as well, since the comparison is then not true.
    c.Linhas << QStringLiteral("(C.Natureza <> 0)");
    return c;
}

} // namespace fmDLEdicaoDeContas_LC

// =============================================================================================
// The dialog

using fmDLEdicaoDeContas_LC::TCriterios;

namespace {

// These names are also spelled out as literals in regras and Criterios, so a change here has to be
// made there too.
const QString lcEmAberto = QStringLiteral("CNEmAberto");
const QString lcEfetivadas = QStringLiteral("CNEfetivadas");

// One row describes a field of tbParametros and the edit bound to it. Field names contain accents
// and are read as UTF-8; control names are plain ASCII. The type also selects the kind of edit,
// and the size is given for text fields only, with 0 for the others.
struct TCampoLC {
    const char *campo;
    TFieldType tipo;
    int tamanho;
    const char *controle;
    const char *rotulo;
};

// The fields in the order of the dialog: the top, "Filtro", "Mais filtros", "Cheque", "Cartão".
const TCampoLC camposLC[] = {
    {"CNConta", TFieldType::Integer, 0, "edConta", "&Conta:"},
    {"CNUnidade", TFieldType::Smallint, 0, "edUnidade", "&Unidade:"},
    {"CNHistórico", TFieldType::String, 5, "edHistorico", "&Histórico:"},
    {"CNCliente", TFieldType::String, 10, "edCliente", "C&liente:"},
    {"CNClienteNome", TFieldType::String, 60, "edClienteNome", ""},
    {"CNFornecedor", TFieldType::String, 10, "edFornecedor", "F&ornecedor:"},
    {"CNFornecedorNome", TFieldType::String, 60, "edFornecedorNome", ""},
    {"CNMemorando", TFieldType::String, 60, "edMemorando", "&Memorando:"},
    {"CNFormaDePagamento", TFieldType::Smallint, 0, "edFormaDePagamento", "&Forma de pagto:"},
    {"CNEmissão_De", TFieldType::DateTime, 0, "edEmissaoDe", ""},
    {"CNEmissão_Até", TFieldType::DateTime, 0, "edEmissaoAte", ""},
    {"CNVencimento_De", TFieldType::DateTime, 0, "edVencimentoDe", ""},
    {"CNVencimento_Até", TFieldType::DateTime, 0, "edVencimentoAte", ""},
    {"CNPagamento_De", TFieldType::DateTime, 0, "edPagamentoDe", ""},
    {"CNPagamento_Até", TFieldType::DateTime, 0, "edPagamentoAte", ""},
    {"CNContaCorrente", TFieldType::Smallint, 0, "edContaCorrente", "&Conta corrente:"},
    {"CNSituação", TFieldType::Integer, 0, "edSituacao", "&Situação:"},
    {"CNGrupo", TFieldType::String, 10, "edGrupo", "&Grupo:"},
    {"CNTipoDeCliente", TFieldType::Integer, 0, "edTipoDeCliente", "&Tipo cliente:"},
    {"CNAgenteCobrador", TFieldType::Integer, 0, "edAgenteCobrador", "&Agente cobrador:"},
    {"CNConvênio", TFieldType::Integer, 0, "edConvenio", "&Convênio:"},
    {"CNNF", TFieldType::Integer, 0, "edNF", "&NF:"},
    {"CNNFSérie", TFieldType::String, 10, "edNFSerie", ""},
    {"CNDocumento", TFieldType::String, 30, "edDocumento", "Nro. do &docmnto:"},
    {"CNDocumento_Banco", TFieldType::Smallint, 0, "edDocumento_Banco", "&Banco:"},
    {"CHTitular", TFieldType::String, 40, "edCHTitular", "&Titular:"},
    {"CHBanco", TFieldType::Smallint, 0, "edCHBanco", "&Banco:"},
    {"CHAgência", TFieldType::Smallint, 0, "edCHAgencia", "&Agência:"},
    {"CHConta", TFieldType::Integer, 0, "edCHConta", "&Conta:"},
    {"CHNúmero", TFieldType::Integer, 0, "edCHNumero", "&Número do cheque:"},
    {"CHSérie", TFieldType::String, 8, "edCHSerie", "&Série:"},
    {"CHFavorecido", TFieldType::String, 40, "edCHFavorecido", "&Favorecido:"},
    {"CCTitular", TFieldType::String, 40, "edCCTitular", "&Titular:"},
    {"CCNúmero", TFieldType::String, 16, "edCCNumero", "&Número:"},
    {"CCAutorização", TFieldType::String, 16, "edCCAutorizacao", "&Autorização:"},
};

} // namespace

// The order matters: fields are created first, then the controls bound to them, then the layout,
// and the change handlers last, once all the fields exist. The edits are found again by field name
// and the pages by title, and a misspelt name would give a null pointer rather than an error.
T_fmDLEdicaoDeContas_LC::T_fmDLEdicaoDeContas_LC(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDLEdicaoDeContas_LC"));
    setWindowTitle(QStringLiteral("Consulta de Contas"));
    CloseAfterOK = true;

    auto *paginas = new QTabWidget(pnCampos);
    paginas->setObjectName(QStringLiteral("pcPaginas"));
    QHash<QString, QGridLayout *> grades;
    for (const char *nome : {"Filtro", "Mais filtros", "Cheque", "Cartão"}) {
        auto *p = new QWidget;
        auto *g = new QGridLayout(p);
        // Row 20 lies below every row in use and takes all the spare height, which keeps the
        // controls together at the top of each page.
        g->setRowStretch(20, 1);
        paginas->addTab(p, QString::fromUtf8(nome));
        grades.insert(QString::fromUtf8(nome), g);
    }
    auto *topo = new QGridLayout;
    QHash<QString, TDBEdit *> edits;
    for (const TCampoLC &c : camposLC) {
        const QString campo = QString::fromUtf8(c.campo);
        tbParametros->AddFieldDef(campo, c.tipo, c.tamanho);
        TField *f = tbParametros->AddField(campo, c.tipo, fkData, c.tamanho);
        if (c.tipo == TFieldType::DateTime) f->DisplayFormat = QStringLiteral("dd/mm/yyyy");
        const bool numerico = c.tipo == TFieldType::Integer || c.tipo == TFieldType::Smallint;
        // Integer and Smallint fields get the numeric edit; text and dates share the plain one. No
        // parent is given here, because Qt assigns it when the layout holding the edit is
        // installed on a widget.
        TDBEdit *ed = numerico ? new TDBNumericEdit : new TDBEdit;
        ed->setObjectName(QString::fromLatin1(c.controle));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        edits.insert(campo, ed);
    }
    // The mask shows five digits as 1.02-03. Following the VCL mask convention, the 0 in its
    // second part keeps the point and the dash out of the stored value, so the field holds 10203,
    // which fits its size of 5.
    tbParametros->FieldByName(QStringLiteral("CNHistórico"))->EditMask = QStringLiteral("9\\.99\\-99;0;_");
    // The switches are not in camposLC because they are shown as check boxes, not edits. They
    // still have to be added before the loop at the end of the constructor, which attaches the
    // rules to every field.
    for (const QString &n : {lcEmAberto, lcEfetivadas, QStringLiteral("CNEmissão"), QStringLiteral("CNVencimento"),
                             QStringLiteral("CNPagamento")}) {
        tbParametros->AddFieldDef(n, TFieldType::Boolean);
        tbParametros->AddField(n, TFieldType::Boolean, fkData)->Tag |= 1;
    }
    auto caixa = [this](const QString &campo, const char *nome, const QString &texto) {
        auto *ch = new TDBCheckBox;
        ch->setObjectName(QString::fromLatin1(nome));
        ch->setText(texto);
        ch->SetDataSource(dsDados);
        ch->SetDataField(campo);
        return ch;
    };
    chEmAberto = caixa(lcEmAberto, "chEmAberto", QStringLiteral("Em &aberto"));
    chEfetivadas = caixa(lcEfetivadas, "chEfetivadas", QStringLiteral("&Efetivadas"));
    chEmissao = caixa(QStringLiteral("CNEmissão"), "chEmissao", QStringLiteral("&Emissão de:"));
    chVencimento = caixa(QStringLiteral("CNVencimento"), "chVencimento", QStringLiteral("&Vencimento de:"));
    chPagamento = caixa(QStringLiteral("CNPagamento"), "chPagamento", QStringLiteral("&Pagamento de:"));

    const auto ed = [&edits](const char *campo) { return edits.value(QString::fromUtf8(campo)); };
    edConta = ed("CNConta");
    edUnidade = ed("CNUnidade");
    edHistorico = ed("CNHistórico");
    edCliente = ed("CNCliente");
    edClienteNome = ed("CNClienteNome");
    edFornecedor = ed("CNFornecedor");
    edFornecedorNome = ed("CNFornecedorNome");
    edMemorando = ed("CNMemorando");
    edFormaDePagamento = ed("CNFormaDePagamento");
    edEmissaoDe = ed("CNEmissão_De");
    edEmissaoAte = ed("CNEmissão_Até");
    edVencimentoDe = ed("CNVencimento_De");
    edVencimentoAte = ed("CNVencimento_Até");
    edPagamentoDe = ed("CNPagamento_De");
    edPagamentoAte = ed("CNPagamento_Até");
    edContaCorrente = ed("CNContaCorrente");
    edSituacao = ed("CNSituação");
    edGrupo = ed("CNGrupo");
    edTipoDeCliente = ed("CNTipoDeCliente");
    edAgenteCobrador = ed("CNAgenteCobrador");
    edConvenio = ed("CNConvênio");
    edNF = ed("CNNF");
    edNFSerie = ed("CNNFSérie");
    edDocumento = ed("CNDocumento");
    edDocumento_Banco = ed("CNDocumento_Banco");
    edCHTitular = ed("CHTitular");
    edCHBanco = ed("CHBanco");
    edCHAgencia = ed("CHAgência");
    edCHConta = ed("CHConta");
    edCHNumero = ed("CHNúmero");
    edCHSerie = ed("CHSérie");
    edCHFavorecido = ed("CHFavorecido");
    edCCTitular = ed("CCTitular");
    edCCNumero = ed("CCNúmero");
    edCCAutorizacao = ed("CCAutorização");
    // The names follow from the codes, so the operator can neither type in them nor reach them
    // with Tab.
    edClienteNome->SetReadOnly(true);
    edFornecedorNome->SetReadOnly(true);
    edClienteNome->setFocusPolicy(Qt::NoFocus);
    edFornecedorNome->setFocusPolicy(Qt::NoFocus);

    // The label goes in column 0, the edit in column 1 and an optional companion in column 2. The
    // buddy makes the label's Alt shortcut move the focus to the edit. With an empty label column
    // 0 stays free, which the date rows need because their check box is already there.
    const auto linha = [](QGridLayout *g, int l, const QString &rotulo, QWidget *a, QWidget *b = nullptr) {
        if (!rotulo.isEmpty()) {
            auto *lb = new QLabel(rotulo);
            lb->setBuddy(a);
            g->addWidget(lb, l, 0);
        }
        g->addWidget(a, l, 1);
        if (b) g->addWidget(b, l, 2);
    };
    topo->addWidget(new QLabel(QStringLiteral("&Conta:")), 0, 0);
    topo->addWidget(edConta, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("&Posição:")), 0, 2);
    topo->addWidget(chEmAberto, 0, 3);
    topo->addWidget(chEfetivadas, 0, 4);
    QGridLayout *f = grades.value(QStringLiteral("Filtro"));
    linha(f, 0, QStringLiteral("&Unidade:"), edUnidade);
    linha(f, 1, QStringLiteral("&Histórico:"), edHistorico);
    linha(f, 2, QStringLiteral("C&liente:"), edCliente, edClienteNome);
    linha(f, 3, QStringLiteral("F&ornecedor:"), edFornecedor, edFornecedorNome);
    linha(f, 4, QStringLiteral("&Memorando:"), edMemorando);
    linha(f, 5, QStringLiteral("&Forma de pgto:"), edFormaDePagamento);
    f->addWidget(chEmissao, 6, 0);
    linha(f, 6, {}, edEmissaoDe, edEmissaoAte);
    f->addWidget(chVencimento, 7, 0);
    linha(f, 7, {}, edVencimentoDe, edVencimentoAte);
    f->addWidget(chPagamento, 8, 0);
    linha(f, 8, {}, edPagamentoDe, edPagamentoAte);
    QGridLayout *mf = grades.value(QStringLiteral("Mais filtros"));
    linha(mf, 0, QStringLiteral("&Conta corrente:"), edContaCorrente);
    linha(mf, 1, QStringLiteral("&Situação:"), edSituacao);
    linha(mf, 2, QStringLiteral("&Grupo:"), edGrupo);
    linha(mf, 3, QStringLiteral("&Tipo cliente:"), edTipoDeCliente);
    linha(mf, 4, QStringLiteral("&Agente cobrador:"), edAgenteCobrador);
    linha(mf, 5, QStringLiteral("&Convênio:"), edConvenio);
    linha(mf, 6, QStringLiteral("&NF:"), edNF, edNFSerie);
    linha(mf, 7, QStringLiteral("Nro. do &docmnto:"), edDocumento);
    linha(mf, 8, QStringLiteral("&Banco:"), edDocumento_Banco);
    // The lists beside the code edits: the mouse picks, the keyboard types the code.
    using namespace ListasDeContas;
    // The list goes into column 2, so it suits only rows where linha was given no second widget.
    const auto lista = [](QGridLayout *g, int l, TDBEdit *e, TLista qual, const QString &vazio) {
        TDBLookupComboBox *lc = AoLado(e, qual, vazio);
        g->addWidget(lc, l, 2);
        return lc;
    };
    lcUnidade = lista(f, 0, edUnidade, lsUnidades, QStringLiteral("(Todas)"));
    lcHistorico = lista(f, 1, edHistorico, lsHistoricos, QStringLiteral("(Todos)"));
    lcFormaDePagamento = lista(f, 5, edFormaDePagamento, lsFormasDePagamento, QStringLiteral("(Todas)"));
    lcContaCorrente = lista(mf, 0, edContaCorrente, lsContasCorrentes, QStringLiteral("(Todas)"));
    lcSituacao = lista(mf, 1, edSituacao, lsSituacoes, QStringLiteral("(Todas)"));
    lcGrupo = lista(mf, 2, edGrupo, lsGrupos, QStringLiteral("(Todos)"));
    lcTipoDeCliente = lista(mf, 3, edTipoDeCliente, lsTiposDeCliente, QStringLiteral("(Todos)"));
    lcAgenteCobrador = lista(mf, 4, edAgenteCobrador, lsAgentesCobradores, QStringLiteral("(Todos)"));
    lcConvenio = lista(mf, 5, edConvenio, lsConvenios, QStringLiteral("(Todos)"));
    lcDocumento_Banco = lista(mf, 8, edDocumento_Banco, lsBancos, QStringLiteral("(Nenhum)"));
    QGridLayout *ch = grades.value(QStringLiteral("Cheque"));
    linha(ch, 0, QStringLiteral("&Titular:"), edCHTitular);
    linha(ch, 1, QStringLiteral("&Banco:"), edCHBanco);
    lcCHBanco = lista(ch, 1, edCHBanco, lsBancos, {});
    linha(ch, 2, QStringLiteral("&Agência:"), edCHAgencia);
    linha(ch, 3, QStringLiteral("&Conta:"), edCHConta);
    linha(ch, 4, QStringLiteral("&Número do cheque:"), edCHNumero);
    linha(ch, 5, QStringLiteral("&Série:"), edCHSerie);
    linha(ch, 6, QStringLiteral("&Favorecido:"), edCHFavorecido);
    QGridLayout *cc = grades.value(QStringLiteral("Cartão"));
    linha(cc, 0, QStringLiteral("&Titular:"), edCCTitular);
    linha(cc, 1, QStringLiteral("&Número:"), edCCNumero);
    linha(cc, 2, QStringLiteral("&Autorização:"), edCCAutorizacao);

    auto *g = new QGridLayout;
    g->addLayout(topo, 0, 0);
    g->addWidget(paginas, 1, 0);
    // QWidget::setLayout does not replace a layout that is already installed, so the old one has
    // to be deleted first. Deleting a layout leaves the widgets it arranged alive.
    delete pnCampos->layout();
    pnCampos->setLayout(g);

    // Customer and supplier codes resolve to their names; a change runs the rules of its field.
    tbParametros->FieldByName(QStringLiteral("CNCliente"))->OnSetText = [this](TField *campo, const QString &texto) {
        QVariant r;
        // Blank text, spaces included, skips the lookup and empties the name together with the
        // code; otherwise the name of the previous customer would stay beside an empty code.
        if (texto.trimmed().isEmpty()) {
            campo->Clear();
            tbParametros->FieldByName(QStringLiteral("CNClienteNome"))->Clear();
            return;
        }
        FuncoesBusca::ClienteSetText(edCliente, campo, texto, true, {}, {}, {}, {}, r);
    };
    tbParametros->FieldByName(QStringLiteral("CNFornecedor"))->OnSetText = [this](TField *campo, const QString &texto) {
        QVariant r;
        if (texto.trimmed().isEmpty()) {
            campo->Clear();
            tbParametros->FieldByName(QStringLiteral("CNFornecedorNome"))->Clear();
            return;
        }
        FuncoesBusca::FornecedorSetText(edFornecedor, campo, texto, {}, r);
    };
    // Each field keeps the handler it already had: that one runs first, then the rules. It is
    // captured by value, so it stays valid after the loop. A field added after this point would
    // change without running the rules.
    for (TField *campo : tbParametros->Fields()) {
        const TFieldNotifyEvent antes = campo->OnChange;
        campo->OnChange = [this, antes](TField *c) {
            if (antes) antes(c);
            regras(c);
        };
    }
}

QString T_fmDLEdicaoDeContas_LC::chaveDaPosicao(const QString &Caixa) const
{
    // For the box chEmAberto and user 007 the key is chEmAberto.007. The control's object name is
    // part of it, so renaming the control loses the saved choices.
    return Caixa + u'.' + Funcoes::InfoSessao().CodigoDoUsuario;
}

void T_fmDLEdicaoDeContas_LC::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    d->FieldByName(lcEmAberto)->SetAsBoolean(ReadFormConfig(chaveDaPosicao(chEmAberto->objectName()), false));
    d->FieldByName(lcEfetivadas)->SetAsBoolean(ReadFormConfig(chaveDaPosicao(chEfetivadas->objectName()), false));
    // The three switches start off, but their dates are already filled with the bounds of a month,
    // so ticking a switch gives a usable period at once. The end is cut to its date; Periodo adds
    // the time of day when the condition is built.
    for (const char *n : {"CNEmissão", "CNVencimento", "CNPagamento"}) {
        d->FieldByName(QString::fromUtf8(n))->SetAsBoolean(false);
        d->FieldByName(QString::fromUtf8(n) + QStringLiteral("_De"))->SetAsDateTime(Funcoes::BeginOfMonth());
        d->FieldByName(QString::fromUtf8(n) + QStringLiteral("_Até"))
            ->SetAsDateTime(TDateTime::fromDate(Funcoes::EndOfMonth().date()));
    }
}

void T_fmDLEdicaoDeContas_LC::FormShow()
{
    T_dt::FormShow();
    // Nothing has changed yet, so no field is passed: all the rules run and bring the controls in
    // line with the row. Without a field the position boxes are not reset, which preserves the
    // values restored from the configuration.
    regras(nullptr);
}

// The field rules: an account code alone, the date switches, the series of an invoice, the
// cheque and card filters of the payment form's species, the cheque filters' chain, the
// document's bank. Disabled fields are cleared.
void T_fmDLEdicaoDeContas_LC::regras(TField *Campo)
{
    // The rules change fields themselves, and each of those changes calls this method again; the
    // flag makes the nested calls return at once. A single pass must therefore settle everything,
    // which is why the order of the steps below matters. Outside edit mode the row cannot be
    // written, so nothing is done.
    if (aplicando_ || !tbParametros->isEditing()) return;
    aplicando_ = true;
    // The destructor lowers the flag on every way out, an exception included. A flag left raised
    // would switch the rules off for the rest of the dialog's life.
    struct TFim {
        bool &b;
        ~TFim() { b = false; }
    } fim{aplicando_};
    TDataSet *d = tbParametros;
    const auto vazio = [d](const char *n) { return d->FieldByName(QString::fromUtf8(n))->IsNull() ||
                                                   d->FieldByName(QString::fromUtf8(n))->AsString().isEmpty(); };
    const QString nome = Campo ? Campo->FieldName() : QString();
    if (!Campo || nome == u"CNConta") {
        const bool livre = vazio("CNConta");
        // Only a real change that empties the account number resets the position boxes, not the
        // run made when the dialog is shown.
        if (Campo && livre) {
            d->FieldByName(lcEmAberto)->SetAsBoolean(false);
            d->FieldByName(lcEfetivadas)->SetAsBoolean(false);
        }
        CtrlAccess({chEmAberto, chEfetivadas, chEmissao, chVencimento, chPagamento}, livre, FuncoesForm::caKeepValues);
        // The switches are set to false rather than cleared, so they hold a definite value. The
        // date rules further down read them in this same pass and close the date edits.
        if (!livre)
            for (const char *n : {"CNEmAberto", "CNEfetivadas", "CNEmissão", "CNVencimento", "CNPagamento"})
                d->FieldByName(QString::fromUtf8(n))->SetAsBoolean(false);
        // This opens or closes the general filters as a group, and the narrower rules below then
        // close what still lacks its condition. The series, for example, is opened here and closed
        // again while there is no invoice number. Running the narrower rules first would let this
        // call undo them.
        CtrlAccess({edUnidade, edHistorico, edMemorando, edNF, edNFSerie, edCliente, edGrupo, edTipoDeCliente, edConvenio,
                    edFornecedor, edFormaDePagamento, edContaCorrente, edSituacao, edAgenteCobrador, edDocumento},
                   livre);
        // Emptying a code field directly does not pass through the text handler that also clears
        // the name, so the names are cleared here.
        if (!livre)
            for (const char *n : {"CNClienteNome", "CNFornecedorNome"}) d->FieldByName(QString::fromUtf8(n))->Clear();
    }
    CtrlAccess({edClienteNome, edFornecedorNome}, false, FuncoesForm::caKeepValues);
    CtrlAccess({edNFSerie}, !vazio("CNNF"));
    // The dates keep their values while closed, so switching a period off and on again brings back
    // the same range.
    CtrlAccess({edEmissaoDe, edEmissaoAte}, d->FieldByName(QStringLiteral("CNEmissão"))->AsBoolean(), FuncoesForm::caKeepValues);
    CtrlAccess({edVencimentoDe, edVencimentoAte}, d->FieldByName(QStringLiteral("CNVencimento"))->AsBoolean(),
               FuncoesForm::caKeepValues);
    CtrlAccess({edPagamentoDe, edPagamentoAte}, d->FieldByName(QStringLiteral("CNPagamento"))->AsBoolean(),
               FuncoesForm::caKeepValues);
    const quint8 especie = FuncoesFinanceiras::Especie(qint16(d->FieldByName(QStringLiteral("CNFormaDePagamento"))->AsInteger()));
    const bool cheque = especie == 2 || especie == 12;
    CtrlAccess({edCHTitular, edCHBanco, edCHFavorecido}, cheque);
    // Closing an edit empties its field, and the next line tests that field, so one pass runs down
    // the whole chain. If the bank is erased, the agency is closed and emptied, then the account,
    // then the series and number. The calls must stay in this order.
    CtrlAccess({edCHAgencia}, cheque && !vazio("CHBanco"));
    CtrlAccess({edCHConta}, cheque && !vazio("CHAgência"));
    CtrlAccess({edCHSerie, edCHNumero}, cheque && !vazio("CHConta"));
    CtrlAccess({edCCTitular, edCCNumero, edCCAutorizacao}, especie == 3);
    CtrlAccess({edDocumento_Banco}, !vazio("CNDocumento"));
}

TCriterios T_fmDLEdicaoDeContas_LC::Criterios() const
{
    // Reads the row as it stands, confirmed or not, whereas Condicoes() returns what was built at
    // the last post. An empty numeric field reads as 0, which the SQL builder takes as not given.
    TDataSet *d = tbParametros;
    const auto f = [d](const char *n) { return d->FieldByName(QString::fromUtf8(n)); };
    TCriterios k;
    k.Conta = f("CNConta")->AsInteger();
    k.EmAberto = f("CNEmAberto")->AsBoolean();
    k.Efetivadas = f("CNEfetivadas")->AsBoolean();
    k.Unidade = qint16(f("CNUnidade")->AsInteger());
    k.Historico = f("CNHistórico")->AsString();
    k.Cliente = f("CNCliente")->AsString();
    k.Fornecedor = f("CNFornecedor")->AsString();
    k.Memorando = f("CNMemorando")->AsString();
    k.FormaDePagamento = qint16(f("CNFormaDePagamento")->AsInteger());
    k.Emissao = f("CNEmissão")->AsBoolean();
    k.EmissaoDe = f("CNEmissão_De")->AsDateTime();
    k.EmissaoAte = f("CNEmissão_Até")->AsDateTime();
    k.Vencimento = f("CNVencimento")->AsBoolean();
    k.VencimentoDe = f("CNVencimento_De")->AsDateTime();
    k.VencimentoAte = f("CNVencimento_Até")->AsDateTime();
    k.Pagamento = f("CNPagamento")->AsBoolean();
    k.PagamentoDe = f("CNPagamento_De")->AsDateTime();
    k.PagamentoAte = f("CNPagamento_Até")->AsDateTime();
    k.ContaCorrente = qint16(f("CNContaCorrente")->AsInteger());
    // An empty field must become -1 here, because its 0 would otherwise be taken as a filter on
    // Cl.Ativo = 0.
    k.Situacao = f("CNSituação")->IsNull() ? -1 : f("CNSituação")->AsInteger();
    k.Grupo = f("CNGrupo")->AsString();
    k.TipoDeCliente = f("CNTipoDeCliente")->AsInteger();
    k.AgenteCobrador = f("CNAgenteCobrador")->AsInteger();
    k.Convenio = f("CNConvênio")->AsInteger();
    k.NF = f("CNNF")->AsInteger();
    k.NFSerie = f("CNNFSérie")->AsString();
    k.Documento = f("CNDocumento")->AsString();
    k.Documento_Banco = qint16(f("CNDocumento_Banco")->AsInteger());
    k.CHTitular = f("CHTitular")->AsString();
    k.CHBanco = qint16(f("CHBanco")->AsInteger());
    k.CHAgencia = qint16(f("CHAgência")->AsInteger());
    k.CHConta = f("CHConta")->AsInteger();
    k.CHSerie = f("CHSérie")->AsString();
    k.CHNumero = f("CHNúmero")->AsInteger();
    k.CHFavorecido = f("CHFavorecido")->AsString();
    k.CCTitular = f("CCTitular")->AsString();
    k.CCNumero = f("CCNúmero")->AsString();
    k.CCAutorizacao = f("CCAutorização")->AsString();
    return k;
}

void T_fmDLEdicaoDeContas_LC::tbParametrosBeforePost(TDataSet *d)
{
    // The base class goes first, so if it raises an exception the lines of the previous search
    // stay in place.
    T_dt::tbParametrosBeforePost(d);
    condicoes_ = fmDLEdicaoDeContas_LC::Condicoes(Criterios());
}

// The position boxes are remembered for this user; the row goes back into edit for the next
// use.
void T_fmDLEdicaoDeContas_LC::tbParametrosAfterPost(TDataSet *d)
{
    WriteFormConfig(chaveDaPosicao(chEmAberto->objectName()), d->FieldByName(lcEmAberto)->AsBoolean());
    WriteFormConfig(chaveDaPosicao(chEfetivadas->objectName()), d->FieldByName(lcEfetivadas)->AsBoolean());
    T_dt::tbParametrosAfterPost(d);
    // Without this the row would stay in browse mode, and regras would ignore changes the next
    // time the dialog is shown.
    d->Edit();
}

bool T_fmDLEdicaoDeContas_LC::Consulta()
{
    // The dialog object is reused, so the answer of the previous use has to be erased; otherwise
    // cancelling after an earlier confirmation would still return true. The result comes from this
    // flag, not from the return value of exec.
    Confirmed = false;
    exec();
    return Confirmed;
}
