/*
 * Holds the data the sales windows share: read-only look-up queries with their data sources, the
 * parameters row, default answers about rights, code formatting and the icons beside list rows.
 * The constructor creates the queries and, except for two left to the windows, gives each a
 * function that writes its SQL just before opening, either once or every time. DMCreate then
 * relies on the base class for the connection, makes sure the general supplier exists and
 * publishes the list of rights. Windows reach the current module through one global pointer.
 */
#include "shell/dmVendas.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseOrdem.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGerais.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtCore/QSet>
#include <algorithm>
#include <string_view>

using namespace DataBase;

namespace {

T_dmVendas *g_dmVendas = nullptr;

bool administrador() { return Funcoes::InfoSessao().Administrador(); }

// Active rows first: Ativo as an integer, to be sorted descending.
QString ativosPrimeiro() { return SrvCast(QStringLiteral("Ativo"), Funcoes::varInteger); }

// The descriptions of the level codes the paths below pass through, the last few read (a
// list scrolls through neighbours: they share their upper levels).
QHash<QString, QString> &descricoesDosNiveis()
{
    static QHash<QString, QString> d;
    return d;
}

QString descricaoDoNivel(const QString &nivel)
{
    QHash<QString, QString> &cache = descricoesDosNiveis();
    if (const auto it = cache.constFind(nivel); it != cache.constEnd()) return *it;
    // The map is emptied as a whole once it holds 17 entries, instead of dropping the oldest; the
    // levels still needed are then read again.
    if (cache.size() > 16) cache.clear();
    QString filtrado = nivel;
    for (const QChar c : {u'(', u')', u'[', u']'}) filtrado.remove(c);
    const QString descricao = Funcoes::VarAsString(
        DataBase::ResultQuery(QStringLiteral("SELECT Descrição FROM Históricos WHERE Nível = :N"), filtrado));
    cache.insert(nivel, descricao);
    return descricao;
}

// The path of a history in the chart: the descriptions of its upper levels, each after "\".
QString CaminhoDoNivel(const QString &nivel)
{
    // Each round cuts the code to one level less and puts that level's description in front, so
    // the highest level ends up first: "\Fixas" becomes "\Despesas\Fixas". The code is cut before
    // the first look-up, so the row's own description is left out. Six rounds at most, which also
    // ends the loop if the code stops getting shorter.
    QString codigo = nivel, caminho;
    for (int i = 0; i < 6 && !codigo.isEmpty(); ++i) {
        codigo = FuncoesGerais::ExtraiNivel(codigo, FuncoesGerais::NivelDaConta(codigo) - 1);
        if (!codigo.isEmpty()) caminho = u'\\' + descricaoDoNivel(codigo) + caminho;
    }
    return caminho;
}

} // namespace

// =============================================================================================
// Rights

bool TDireitos::UserAccess(const QString &opcao, const QString &usuario)
{
    // An installed hook decides alone. Without one, the user asked about must be the one of this
    // session (an empty code means that user) and an administrator; a question about another user
    // gets false even when an administrator is logged in.
    if (UserAccessHook) return UserAccessHook(opcao, usuario);
    const bool logado = usuario.isEmpty() || usuario == Funcoes::InfoSessao().CodigoDoUsuario;
    return logado && administrador();
}

int TDireitos::MenuAccess(const QString &opcao)
{
    if (MenuAccessHook) return MenuAccessHook(opcao);
    return administrador() ? 127 : 0;
}

int TDireitos::MyFormAccess(const QString &classe)
{
    if (MyFormAccessHook) return MyFormAccessHook(classe);
    return administrador() ? -1 : 0;
}

bool TDireitos::LoadMenu(const QList<QAction *> &items)
{
    // Names are put in upper case here and in SubMenuAccess, so case does not matter when they are
    // matched. Without a hook the set stays empty, and non-administrators see just the items
    // tagged 1 and the submenus that lead to them.
    QSet<QString> concedidas;
    if (OpcoesConcedidasHook)
        for (const QString &o : OpcoesConcedidasHook()) concedidas.insert(o.toUpper());
    return SubMenuAccess(items, concedidas, administrador());
}

// Works from the leaves up: a submenu is visible when at least one item inside it is, and the
// return value carries that to the level above. Separators are not counted, so a submenu with
// nothing else in it is hidden.
bool TDireitos::SubMenuAccess(const QList<QAction *> &items, const QSet<QString> &concedidas, bool admin)
{
    bool any = false;
    for (QAction *a : items) {
        if (a->isSeparator()) continue;
        bool visible;
        if (QMenu *sub = a->menu())
            visible = SubMenuAccess(sub->actions(), concedidas, admin);
        else
            visible = FuncoesForm::Tag(a) == 1 || admin || concedidas.contains(a->objectName().toUpper());
        a->setVisible(visible);
        // Only leaves have their enabled state set, and a granted leaf is enabled even if it was
        // disabled before. An action that opens a submenu keeps the state it had.
        if (!a->menu()) a->setEnabled(visible);
        any = any || visible;
    }
    return any;
}

// =============================================================================================
// The rights option list

QStringList dmVendas::OpcoesDeDireitos()
{
    // The list is a tree written as lines: each leading blank is one level deeper ("Estoque", "
    // Modalidades", "  Compras;opEstoqueMCm"), and the text after ";" is the option's code, which
    // headings lack. A code changed here must also change where it is asked for, as opTodasCC is
    // in CondicaoDoCaixa.
    QStringList l;
    // Receipts and expenses share their options; the letter of the nature tells them apart.
    struct Natureza { QString nome, letra; };
    for (const Natureza &n : {Natureza{QStringLiteral("Receitas"), QStringLiteral("R")},
                              Natureza{QStringLiteral("Despesas"), QStringLiteral("D")}}) {
        l << n.nome.toUpper();
        // For receipts the first line below becomes " Adicionar;opParcRAdi", for expenses "
        // Adicionar;opParcDAdi".
        const QString p = QStringLiteral(" %1;opParc") + n.letra;
        l << p.arg(QStringLiteral("Adicionar")) + QStringLiteral("Adi")
          << p.arg(QStringLiteral("Modificar")) + QStringLiteral("Mod")
          << p.arg(QStringLiteral("Excluir")) + QStringLiteral("Exc")
          << p.arg(QStringLiteral("Baixar")) + QStringLiteral("Bai_") + Funcoes::IntToStrZero(3, false, 1)
          << p.arg(QStringLiteral("Cancelar Baixa")) + QStringLiteral("CBa")
          << p.arg(QStringLiteral("Valor da Conta")) + QStringLiteral("Vlc")
          << p.arg(QStringLiteral("Descontos")) + QStringLiteral("Des")
          << p.arg(QStringLiteral("Acréscimos")) + QStringLiteral("Acr");
        // The ending Atz names a different right on each side: the bank slip for receipts, the
        // printing of the authorisation for expenses.
        if (n.letra == u"R")
            l << p.arg(QStringLiteral("Boleto")) + QStringLiteral("Atz");
        else
            l << p.arg(QStringLiteral("Impressão de Autorização")) + QStringLiteral("Atz")
              << p.arg(QStringLiteral("Autorização")) + QStringLiteral("AtX");
    }
    l << QStringLiteral("Financeiro") << QStringLiteral(" Contas correntes além do caixa;opTodasCC")
      << QStringLiteral("Clientes") << QStringLiteral(" Emitir Boleto;OPCLIEBL") << QStringLiteral(" Negociar;OPCLINGC")
      << QStringLiteral(" Cancelar Negociação;OPCLICNG")
      << QStringLiteral("Estoque") << QStringLiteral(" Modalidades") << QStringLiteral("  Compras;opEstoqueMCm")
      << QStringLiteral("  Entradas;opEstoqueMEn") << QStringLiteral("  Saídas;opEstoqueMSd")
      << QStringLiteral("  Transferências;opEstoqueMTr") << QStringLiteral("  Beneficianentos;opEstoqueMBn")
      << QStringLiteral("  Fabricações;opEstoqueMFb")
      << QStringLiteral(" Cadastro") << QStringLiteral("  Adicionar;opEstoqueAdi") << QStringLiteral("  Modificar;opEstoqueMod")
      << QStringLiteral("  Excluir;opEstoqueExc") << QStringLiteral("  Visualizar;opEstoqueVis")
      << QStringLiteral(" Movimento") << QStringLiteral("  Confefir;opEstoqueCnf") << QStringLiteral("  Encerrar;opEstoqueEnc")
      << QStringLiteral("  Desfazer;opEstoqueDEn")
      << QStringLiteral(" Relatórios") << QStringLiteral("  Imprimir lançamento;opEstoqueImp")
      << QStringLiteral("  Fichas técnicas;opEstoqueFTc") << QStringLiteral("  Análise de produção;opEstoqueAnp")
      << QStringLiteral(" Ações") << QStringLiteral("  Aceitar reajuste superior ao tolerável;opEstoqueRat")
      << QStringLiteral(" ")
      << QStringLiteral("Vendas")
      << QStringLiteral(" Atendimentos") << QStringLiteral("  Balcão;opVendasABl") << QStringLiteral("  Mesas;opVendasAMs")
      << QStringLiteral("  Cartões;opVendasACr") << QStringLiteral("  Serviços;opVendasASr")
      << QStringLiteral("  Apartamentos;opVendasAAp") << QStringLiteral("  Delivery;opVendasATl")
      << QStringLiteral("  Encomendas;opVendasAEn")
      << QStringLiteral(" Pedidos") << QStringLiteral("  Adicionar;opVendasAdi") << QStringLiteral("  Modificar;opVendasMod")
      << QStringLiteral("  Excluir;opVendasExc") << QStringLiteral("  Visualizar;opVendasVis")
      << QStringLiteral("  Reimprimir;opVendasImp")
      << QStringLiteral(" Conta") << QStringLiteral("  Check In;opVendasChn") << QStringLiteral("  Adiantar;opVendasAdt")
      << QStringLiteral("  Imprimir;opVendasCIm") << QStringLiteral("  Encerrar;opVendasCEn")
      << QStringLiteral("  Desfazer;opVendasCCa")
      << QStringLiteral(" Atendimento") << QStringLiteral("  Transferir;opVendasTra") << QStringLiteral("  Reabrir;opVendasTre")
      << QStringLiteral("  Excluir;opVendasACa") << QStringLiteral("  Status;opVendasASt")
      << QStringLiteral(" Acesso a encargos, descontos") << QStringLiteral("  Taxa de serviço;opVendasTxs")
      << QStringLiteral("  Descontos;opVendasDsc")
      << QStringLiteral(" Configurações") << QStringLiteral("  Mensagens;opVendasCfg")
      << QStringLiteral("  Atendimentos;opVendasCfa") << QStringLiteral("  Enviar mensagem impressa;opVendasEMI");
    return l;
}

void dmVendas::SubTablesProc(const QString &, QStringList &) {}

// =============================================================================================
// Codes

QString dmVendas::FormatMaskText(const QString &editMask, const QString &text)
{
    // The mask is the part before the first ";", and each position character in it takes one
    // character of the text. "00.000" with "12345" gives "12.345"; with "123" it gives "12.3" and
    // two blanks, because positions without text are filled with blanks. The characters are not
    // checked against the kind of position.
    const QString mask = editMask.section(u';', 0, 0);
    if (mask.isEmpty()) return text;
    static const QString posicoes = QStringLiteral("09#LlAaCc");
    QString out;
    qsizetype t = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'>' || c == u'<' || c == u'!') continue;
        // A backslash makes the next mask character literal, so "\0" writes a 0 and takes nothing
        // from the text. One at the very end of the mask is written itself.
        if (c == u'\\' && i + 1 < mask.size()) {
            out += mask[++i];
        } else if (posicoes.contains(c)) {
            out += t < text.size() ? text[t++] : QChar(u' ');
        } else {
            out += c;
        }
    }
    // Text longer than the mask is appended, not cut: "00.0" with "12345" gives "12.345".
    return out + text.mid(t);
}

// Stores a typed code, the way back from CodigoGetText. Empty text becomes null, digit codes kept
// as text go through a whole number and the mask's width, and the rest is stored in upper case.
void dmVendas::CodigoSetText(TField *field, const QString &text, const Constantes::TFormatoDoCodigo &formato)
{
    if (text.isEmpty()) {
        field->Clear();
        return;
    }
    // A lone "0" skips the width step and is stored as it is; CodigoGetText also leaves that value
    // unformatted.
    if (formato.SoNumeros && !formato.Numerico && text != u"0") {
        if (text.contains(u' ')) {
            field->FocusControl();
            Funcoes::MyException(QStringLiteral("'%1' não é um valor válido para o campo '%2'").arg(text, field->DisplayName()));
        }
        bool ok = false;
        const qint64 numero = text.toLongLong(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' não é um número inteiro válido.").arg(text));
        // The width is the number of 9s in the mask, so "9999;0" gives 4. With no 9 the number is
        // written plainly, which drops leading zeros: "007" is stored as "7".
        const int largura = int(field->EditMask.section(u';', 0, 0).count(u'9'));
        field->SetValue(largura > 0 ? Funcoes::IntToStrZero(largura, true, double(numero)) : QString::number(numero));
        return;
    }
    field->SetValue(text.toUpper());
}

void dmVendas::CodigoGetText(TField *field, QString &text, bool displayText, const Constantes::TFormatoDoCodigo &formato)
{
    text = field->IsNull() ? QString() : field->AsString();
    // The mask is for display alone. An editor gets the stored text, so mask characters do not
    // come back to CodigoSetText as part of the code.
    if (!displayText || text.isEmpty() || text == u"0") return;
    if (formato.Numerico) {
        bool ok = false;
        const double numero = text.toDouble(&ok);
        // Text that is not a number is shown as a formatted -1 instead of raising an error.
        text = Funcoes::FormatFloat(formato.Mascara, ok ? numero : -1);
    } else if (!formato.Mascara.isEmpty()) {
        text = FormatMaskText(formato.Mascara, text);
    }
}

void T_dmVendas::ClienteSetText(TField *f, const QString &t) { dmVendas::CodigoSetText(f, t, Constantes::FormatoDoCliente); }
void T_dmVendas::FornecedorSetText(TField *f, const QString &t) { dmVendas::CodigoSetText(f, t, Constantes::FormatoDoFornecedor); }
void T_dmVendas::ClienteGetText(TField *f, QString &t, bool d) { dmVendas::CodigoGetText(f, t, d, Constantes::FormatoDoCliente); }
void T_dmVendas::FornecedorGetText(TField *f, QString &t, bool d)
{
    dmVendas::CodigoGetText(f, t, d, Constantes::FormatoDoFornecedor);
}

void T_dmVendas::tbHistoricosCodigoGetText(TField *field, QString &text, bool displayText)
{
    if (field->IsNull()) {
        text.clear();
        return;
    }
    text = dmVendas::FormatMaskText(field->EditMask, field->AsString());
    const TDataSet *d = field->DataSet();
    // Outside editing, the unfilled end of a short code is dropped by cutting at the first blank:
    // mask "0.00.000" with "101" gives "1.01." and three blanks, shown as "1.01.". During editing
    // the blanks stay, one for each open position.
    if (displayText && !(d && d->isEditing())) {
        text = text.leftJustified(field->DisplayWidth, u' ');
        if (const qsizetype blank = text.indexOf(u' '); blank >= 0) text.truncate(blank);
    }
}

// =============================================================================================
// The module

T_dmVendas *T_dmVendas::dmVendas() { return g_dmVendas; }

// Makes a BeforeOpen handler that fills in the SQL when the query has none, so text from a window
// or an earlier opening is kept. Use it for lists whose conditions stay the same, because sql() is
// not asked again while that text remains.
std::function<void(TQuery *)> T_dmVendas::umaVez(std::function<QString()> sql)
{
    return [sql = std::move(sql)](TQuery *q) {
        if (q->SQL().trimmed().isEmpty()) q->SetSQL(sql());
    };
}

// Replaces the SQL at every opening, so text a window sets on such a query is lost when it opens.
std::function<void(TQuery *)> T_dmVendas::sempre(std::function<QString()> sql)
{
    return [sql = std::move(sql)](TQuery *q) { q->SetSQL(sql()); };
}

// Creates a query and its data source, both owned by the module, and returns the source through
// the reference parameter. The name must begin with a two-letter prefix, which is swapped for
// "ds": "qeBancos" gives "dsBancos".
TQuery *T_dmVendas::consulta(const QString &name, TDataSource *&source, std::function<void(TQuery *)> beforeOpen)
{
    auto *q = new TQuery(this);
    q->setObjectName(name);
    q->LockType = ltReadOnly;
    q->CursorType = ctStatic;
    // BeforeOpen passes a TDataSet while the builders need the TQuery, so the handler captures q.
    // Since q itself holds the handler, the pointer lasts as long as it is needed.
    if (beforeOpen) q->BeforeOpen = [q, beforeOpen = std::move(beforeOpen)](TDataSet *) { beforeOpen(q); };
    source = new TDataSource(this);
    source->setObjectName(QStringLiteral("ds") + name.mid(2));
    source->SetDataSet(q);
    consultas_ << q;
    return q;
}

QString T_dmVendas::FiltroDeRegras() { return SrvByteInByteSet(int(GroupSet()), QStringLiteral("Regras"), false); }

// Returns the condition for the open register's account and, through ou, how the caller must join
// it. With the right opTodasCC it is joined by OR and adds that account to those the rules allow;
// without the right it is joined by AND, so no other account remains. When no register is open,
// "(0 = 1)" adds nothing under OR and empties the list under AND.
QString T_dmVendas::CondicaoDoCaixa(bool &ou)
{
    ou = TDireitos::UserAccess(QStringLiteral("opTodasCC"));
    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    if (caixa && caixa->CaixaAberto()) return QStringLiteral("(Código = %1)").arg(caixa->ContaCorrente());
    return QStringLiteral("(0 = 1)");
}

T_dmVendas::T_dmVendas(const QString &systemIni, QObject *parent) : T_dm(systemIni, parent)
{
    // Windows reach its lists from the moment it exists.
    g_dmVendas = this;
    const QString t = QStringLiteral(" = ");
    const auto verdade = [] { return SrvTrue(); };
    // The builder keeps the char pointers themselves and reads them when the list opens, so the
    // arguments must be string literals; a pointer into a temporary string would be dangling by
    // then.
    const auto select = [](const char *campos, const char *tabela, std::function<QString()> condicao, std::function<QString()> ordem) {
        return umaVez([=] {
            return SelectStr(QString::fromUtf8(campos), QString::fromUtf8(tabela), condicao ? condicao() : QString(),
                             ordem ? ordem() : QString());
        });
    };
    const auto fixa = [](const char *s) { return [s] { return QString::fromUtf8(s); }; };
    // Lists by name in Portuguese alphabetical order ("Ágata" before "Zé").
    const auto alfa = [](const char *s) { return [s] { return SrvOrderText(QString::fromUtf8(s)); }; };
    // Means "no condition"; select tests for it because calling an empty std::function throws.
    const std::function<QString()> nada;

    qeCategorias = consulta(QStringLiteral("qeCategorias"), dsCategorias,
                            select("Código, Descrição", "Categorias", nada, alfa("Descrição")));
    qeVendedores = consulta(QStringLiteral("qeVendedores"), dsVendedores,
                            select("Código, Nome, Ativo, Comissão, Desconto", "Vendedores", nada,
                                   [] { return ativosPrimeiro() + QStringLiteral(" DESC, Nome"); }));
    qeTransportadores = consulta(QStringLiteral("qeTransportadores"), dsTransportadores,
                                 select("Código, Nome", "Fornecedores", [t, verdade] { return QStringLiteral("Transportador") + t + verdade(); },
                                        alfa("Nome")));
    qeBancos = consulta(QStringLiteral("qeBancos"), dsBancos, select("Código, Descrição", "Bancos", nada, alfa("Descrição")));
    qeAgentesCobradores = consulta(QStringLiteral("qeAgentesCobradores"), dsAgentesCobradores,
                                   select("*", "AgentesCobradores", nada, alfa("Descrição")));
    qeTiposDeCliente = consulta(QStringLiteral("qeTiposDeCliente"), dsTiposDeCliente,
                                select("Código, Descrição, Favorito, Desconto, Preço", "TiposDeCliente", nada, fixa("Código")));
    qeConvenios = consulta(QStringLiteral("qeConvenios"), dsConvenios, select("Código, Nome", "Convênios", nada, alfa("Nome")));
    qeGrupos = consulta(QStringLiteral("qeGrupos"), dsGrupos, select("Código, Descrição, Favorito", "Grupos", nada, alfa("Descrição")));
    qeSetores = consulta(QStringLiteral("qeSetores"), dsSetores,
                         select("Código, Descrição, Sigla, Unidade", "Setores", nada, alfa("Descrição")));
    qeFornecedores = consulta(QStringLiteral("qeFornecedores"), dsFornecedores,
                              select("Código, Nome, Ativo", "Fornecedores", nada, alfa("Nome")));
    qeFornecedoresDeProdutos = consulta(
        QStringLiteral("qeFornecedoresDeProdutos"), dsFornecedoresDeProdutos,
        umaVez([] {
            // A supplier of many products appears once. The order is passed separately because
            // engines such as PostgreSQL refuse a DISTINCT query sorted by an expression missing
            // from its select list.
            return SrvDistinctInOrder(QStringLiteral("SELECT DISTINCT P.Fornecedor AS Código, F.Nome, F.Ativo\n"
                                                     "FROM Produtos_Fornecedores P INNER JOIN Fornecedores F ON P.Fornecedor = F.Código\n"
                                                     "WHERE P.Fornecedor IS NOT NULL"),
                                      SrvOrderText(QStringLiteral("Nome")));
        }));
    qeDadosAdicionais = consulta(QStringLiteral("qeDadosAdicionais"), dsDadosAdicionais,
                                 select("Código, Descrição, Observações", "DadosAdicionais", nada, alfa("Descrição")));
    qeComputadores = consulta(QStringLiteral("qeComputadores"), dsComputadores,
                              select("Código, Descrição, Computador", "Computadores", nada, alfa("Descrição")));
    qeTiposDeOcorrencia = consulta(QStringLiteral("qeTiposDeOcorrencia"), dsTiposDeOcorrencia,
                                   select("Código, Descrição", "TiposDeOcorrência", nada, alfa("Descrição")));
    // The users' list needs no password hashes: their columns by name.
    qeUsuarios = consulta(QStringLiteral("qeUsuarios"), dsUsuarios, select("Código, Nome, Ativo", "Usuários", nada, alfa("Nome")));
    qeCentrosDeResultado = consulta(QStringLiteral("qeCentrosDeResultado"), dsCentrosDeResultado,
                                    select("Código, Descrição, Ativo", "CentrosDeResultado", nada,
                                           [] { return ativosPrimeiro() + QStringLiteral(" DESC, ") + SrvOrderText(QStringLiteral("Descrição")); }));
    // One row for each state found among the customers, so a state that no customer has is not
    // offered. The sort repeats the selected expression exactly, as DISTINCT requires on some
    // engines.
    qeSituacoes = consulta(QStringLiteral("qeSituacoes"), dsSituacoes, umaVez([] {
        const QString ativo = ativosPrimeiro();
        return QStringLiteral("SELECT DISTINCT ") + ativo + QStringLiteral(" AS Código, ") +
               SrvIIf(QStringLiteral("Ativo = ") + SrvTrue(), QStringLiteral("'Ativos'"), QStringLiteral("'Inativos'")) +
               QStringLiteral(" AS Descrição FROM Clientes ORDER BY ") + ativo;
    }));

    // Rebuilt at every open: the rules and the cash register belong to the moment.
    const QString historicos = QStringLiteral("SELECT Código, Descrição, Sigla, Nível, Analítico, Tipo, Natureza\nFROM Históricos\n");
    qeHistoricos = consulta(QStringLiteral("qeHistoricos"), dsHistoricos, sempre([historicos] {
        return historicos + QStringLiteral("WHERE ") + FiltroDeRegras() + QStringLiteral("\nORDER BY Nível");
    }));
    qeHistoricos->AfterOpen = [](TDataSet *d) {
        if (TField *f = d->FindField(QStringLiteral("Código"))) f->DisplayWidth = 7;
    };
    // This list and the next split the chart by sign, +1 for receipts and -1 for expenses; a
    // history with another value is in neither.
    qeHistoricosDeReceita = consulta(QStringLiteral("qeHistoricosDeReceita"), dsHistoricosDeReceita, sempre([historicos] {
        return historicos + QStringLiteral("WHERE (Natureza = +1) AND ") + FiltroDeRegras() + QStringLiteral("\nORDER BY Nível");
    }));
    qeHistoricosDeDespesa = consulta(QStringLiteral("qeHistoricosDeDespesa"), dsHistoricosDeDespesa, sempre([historicos] {
        return historicos + QStringLiteral("WHERE (Natureza = -1)\nAND ") + FiltroDeRegras() + QStringLiteral("\nORDER BY Nível");
    }));
    // Where a receipt and an expense share a description, the receipt comes first, since Natureza
    // is sorted descending.
    qeHistoricosAnaliticos = consulta(QStringLiteral("qeHistoricosAnaliticos"), dsHistoricosAnaliticos, sempre([] {
        return QStringLiteral("SELECT Código, Descrição, Analítico, Nível, Natureza\nFROM Históricos\nWHERE ") + FiltroDeRegras() +
               QStringLiteral(" AND (Analítico = ") + SrvTrue() + QStringLiteral(")\nORDER BY ") + SrvOrderText(QStringLiteral("Descrição")) + QStringLiteral(", Natureza DESC");
    }));
    // Each analytic history shows its place in the chart: a backslash before the description
    // of each of its upper levels.
    qeHistoricosAnaliticos->AddField(QStringLiteral("Caminho"), TFieldType::String, fkCalculated, 255);
    qeHistoricosAnaliticos->OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("Caminho"))->SetAsString(CaminhoDoNivel(d->FieldByName(QStringLiteral("Nível"))->AsString()));
    };
    // Emptying the map here makes the next opening read the descriptions again, so a renamed level
    // shows its new text.
    qeHistoricosAnaliticos->AfterClose = [](TDataSet *) { descricoesDosNiveis().clear(); };
    qeFormasDePagamento = consulta(QStringLiteral("qeFormasDePagamento"), dsFormasDePagamento, sempre([] {
        // In the sort, an Espécie of 0 or null counts as 255 and goes after the others: active
        // rows with kinds 3, 0 and 1 come out as 1, 3, 0.
        return QStringLiteral("SELECT Código, Descrição, Ativo, Espécie\nFROM FormasDePagamento\nWHERE ") + FiltroDeRegras() +
               QStringLiteral("\nORDER BY ") + ativosPrimeiro() + QStringLiteral(" DESC, ") +
               SrvIIf(QStringLiteral("(Espécie = 0) OR (Espécie IS NULL)"), QStringLiteral("255"), QStringLiteral("Espécie")) +
               QStringLiteral(", ") + SrvOrderText(QStringLiteral("Descrição"));
    }));
    qeCartoes = consulta(QStringLiteral("qeCartoes"), dsCartoes, sempre([] {
        return QStringLiteral("SELECT Código, Descrição, Ativo\nFROM FormasDePagamento\nWHERE (Espécie = 3) AND ") +
               FiltroDeRegras() + QStringLiteral("\nORDER BY ") + ativosPrimeiro() + QStringLiteral(" DESC, ") + SrvOrderText(QStringLiteral("Descrição"));
    }));
    // In SQL, AND binds tighter than OR. With the right to all accounts and register account 5,
    // the text reads "rules AND type OR (Código = 5)", so account 5 is listed even if it fails the
    // rules or is not of type C.
    const auto contas = [](bool soCaixas) {
        bool ou = false;
        const QString caixa = CondicaoDoCaixa(ou);
        return QStringList{QStringLiteral("SELECT Código, Descrição, Ativo"), QStringLiteral("FROM ContasCorrentes"),
                           QStringLiteral("WHERE ") + FiltroDeRegras() +
                               (soCaixas ? QStringLiteral(" AND (Tipo = ") + SrvQuotedStr(QStringLiteral("C")) + u')' : QString()),
                           ou ? QStringLiteral("OR") : QStringLiteral("AND"), caixa,
                           QStringLiteral("ORDER BY ") + ativosPrimeiro() + QStringLiteral(" DESC, ") + SrvOrderText(QStringLiteral("Descrição"))}
            .join(u'\n');
    };
    qeContasCorrentes = consulta(QStringLiteral("qeContasCorrentes"), dsContasCorrentes, sempre([contas] { return contas(false); }));
    qeCaixas = consulta(QStringLiteral("qeCaixas"), dsCaixas, sempre([contas] { return contas(true); }));
    // Unit 1 (the head office) and plan 1 come first whatever their names.
    const auto primeiro = [] { return SrvIIf(QStringLiteral("Código = 1"), QStringLiteral("0"), QStringLiteral("1")); };
    qeUnidades = consulta(QStringLiteral("qeUnidades"), dsUnidades, sempre([primeiro] {
        return QStringLiteral("SELECT Código, Nome, Sigla\nFROM Unidades\nORDER BY ") + primeiro() + QStringLiteral(", ") + SrvOrderText(QStringLiteral("Nome"));
    }));
    qePlanosDePagamento = consulta(QStringLiteral("qePlanosDePagamento"), dsPlanosDePagamento, sempre([primeiro] {
        return QStringLiteral("SELECT Código, Descrição, Ativo\nFROM PlanosDePagamento\nWHERE ") + FiltroDeRegras() +
               QStringLiteral("\nORDER BY ") + primeiro() + QStringLiteral(", ") + SrvOrderText(QStringLiteral("Descrição"));
    }));
    qePlanosDePagamentoAtivos = consulta(QStringLiteral("qePlanosDePagamentoAtivos"), dsPlanosDePagamentoAtivos, sempre([primeiro] {
        return QStringLiteral("SELECT Código, Descrição, Ativo\nFROM PlanosDePagamento\nWHERE (Ativo = ") + SrvTrue() +
               QStringLiteral(") AND ") + FiltroDeRegras() + QStringLiteral("\nORDER BY ") + primeiro() + QStringLiteral(", ") + SrvOrderText(QStringLiteral("Descrição"));
    }));
    // Employees, like the carriers above, are rows of Fornecedores marked by a flag. No order is
    // asked for, so none can be relied on.
    qeFuncionarios = consulta(QStringLiteral("qeFuncionarios"), dsFuncionarios, sempre([] {
        return QStringLiteral("SELECT Código, Nome, Ativo\nFROM Fornecedores\nWHERE Funcionário = ") + SrvTrue();
    }));
    qeImpressoras = consulta(QStringLiteral("qeImpressoras"), dsImpressoras, sempre([] {
        return QStringLiteral("SELECT Código, Descrição\nFROM Impressoras\nORDER BY Unidade, ") + SrvOrderText(QStringLiteral("Descrição"));
    }));
    // A window may have put its own SQL on this list, so the column is looked for before it is
    // formatted. Bank 1 is shown as 001.
    qeBancos->AfterOpen = [](TDataSet *d) {
        if (TField *f = d->FindField(QStringLiteral("Código"))) {
            f->DisplayWidth = 3;
            f->DisplayFormat = QStringLiteral("000");
        }
    };
    qeTiposDeCliente->AfterOpen = [](TDataSet *d) {
        if (TField *f = d->FindField(QStringLiteral("Desconto")); f && f->IsNumeric())
            f->DisplayFormat = QStringLiteral(",0.0000\"%\";-,0.0000\"%\"");
    };
    // Kept for the windows that set SQL of their own on them.
    qeHistoricosDeSaida = consulta(QStringLiteral("qeHistoricosDeSaida"), dsHistoricosDeSaida, {});
    qeHistoricosDeEntrada = consulta(QStringLiteral("qeHistoricosDeEntrada"), dsHistoricosDeEntrada, {});

    declaraParametros();
}

// Declares the parameter fields by name and type, so that they exist when DMCreate and the
// restaurant module look them up, and attaches the handlers that run on saving and opening.
void T_dmVendas::declaraParametros()
{
    struct Campo { const char *nome; TFieldType tipo; const char *rotulo; int tipoDeFormato; };
    // tipoDeFormato: 0 none, 1 percentage, 2 days
    const Campo campos[] = {
        {"Código", TFieldType::Smallint, "", 0},
        {"Crédito", TFieldType::Currency, "", 0},
        {"DataDaInclusão", TFieldType::DateTime, "", 0},
        {"DataDeEdição", TFieldType::DateTime, "", 0},
        {"PercentualDeDesconto", TFieldType::BCD, "Desconto", 1},
        {"DiasParaDesconto", TFieldType::Smallint, "Dias", 2},
        {"PercentualDeDesconto2", TFieldType::BCD, "Desconto", 1},
        {"DiasParaDesconto2", TFieldType::Smallint, "Dias", 2},
        {"PercentualDeMulta", TFieldType::BCD, "Multa", 1},
        {"DiasParaMulta", TFieldType::Smallint, "Dias", 2},
        {"PercentualDeJuros", TFieldType::BCD, "Juros", 1},
        {"PercentualDeCustoIndireto", TFieldType::BCD, "Custo indireto", 1},
    };
    for (const Campo &c : campos) {
        TField *f = tbParametros->AddField(QString::fromUtf8(c.nome), c.tipo, fkData);
        if (*c.rotulo) f->DisplayLabel = QString::fromUtf8(c.rotulo);
        if (c.tipoDeFormato == 1) {
            f->DisplayFormat = QStringLiteral("#0.00'%'");
            f->EditFormat = QStringLiteral("#0.00");
            // The string_view makes this a comparison of text, not of addresses. Both discount
            // fields carry this label, so both are limited to 100; the other percentages get no
            // maximum here.
            if (c.rotulo == std::string_view("Desconto")) f->MaxValue = 100;
        } else if (c.tipoDeFormato == 2) {
            f->DisplayFormat = QStringLiteral("#0 'Dias'");
            f->EditFormat = QStringLiteral("#0");
        }
    }
    tbParametros->FieldByName(QStringLiteral("Crédito"))->Currency = true;
    tbParametros->BeforePost = [](TDataSet *d) {
        // One moment serves both dates, so a new row has equal inclusion and edition times; later
        // saves change the edition date alone. An inserted row gets code 1 whatever was typed.
        const QVariant agora = QVariant::fromValue(TDateTime::now());
        if (d->State() == dsInsert) {
            d->FieldByName(QStringLiteral("Código"))->SetAsInteger(1);
            d->FieldByName(QStringLiteral("DataDaInclusão"))->SetValue(agora);
        }
        d->FieldByName(QStringLiteral("DataDeEdição"))->SetValue(agora);
    };
    // Every opening of the parameters row hands the indirect cost to the cost prices.
    tbParametros->AfterOpen = [](TDataSet *d) {
        const TField *f = d->FindField(QStringLiteral("PercentualDeCustoIndireto"));
        // An empty table or a missing column passes 0, which also replaces a cost left by an
        // earlier opening.
        FuncoesGerais::SetPercentualDeCustoIndireto(f && !d->IsEmpty() ? f->AsFloat() : 0);
    };
}

T_dmVendas::~T_dmVendas()
{
    // Another module may have taken over the pointer since; destroying this one must not clear it.
    if (g_dmVendas == this) g_dmVendas = nullptr;
}

// Adds supplier 0 when it is missing. An existing row is left as it is, even if its name was
// changed.
void T_dmVendas::GaranteFornecedorGeral()
{
    // One statement: a station that starts at the same moment as another neither inserts a
    // second row nor fails on the key (the conflict is skipped on both engines).
    SQLExec(QStringLiteral("INSERT INTO Fornecedores (Código, Nome, DataDaInclusão, DataDeEdição, Ativo) "
                           "SELECT 0, '(GERAL)', :Agora, :Agora, ") +
                SrvTrue() +
                QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM Fornecedores WHERE Código = 0) ON CONFLICT DO NOTHING"),
            QVariant::fromValue(TDateTime::now()));
}

// Second stage of the start, after the constructor. The order matters: the connection is checked
// before the supplier statement is sent, and the rights list is published only after both. False
// means the start stopped early, with SubTables and the global pointer already set.
bool T_dmVendas::DMCreate()
{
    g_dmVendas = this;
    TDireitos::SubTables = dmVendas::SubTablesProc;
    if (!T_dm::DMCreate()) return false;
    if (!cnDefault->Connected()) return false;
    GaranteFornecedorGeral();
    AssertTransaction();
    TDireitos::Opcoes = dmVendas::OpcoesDeDireitos();
    tbParametros->FieldByName(QStringLiteral("DiasParaDesconto"))->Tag = 1;
    return true;
}

// =============================================================================================
// Row icons

QPixmap dmVendas::IconeDefault(int index)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    // An index out of range gives a transparent tile, not a null pixmap, so the caches that test
    // isNull() keep it and do not ask again.
    if (index < 0 || index >= IconesDefault) return p;
    // A coloured tile per index, so that kinds of rows tell apart at a glance.
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Index 10 gives hue 470 % 360 = 110 and saturation 150 + 35 = 185. As 47 and 360 share no
    // factor, a hue returns only after 360 indexes.
    painter.setBrush(QColor::fromHsv((index * 47) % 360, 150 + (index % 3) * 35, 210));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setBrush(Qt::white);
    // The dot has 16 possible places, which helps tell similar colours apart; index 10 puts it at
    // 6, 6.
    painter.drawEllipse(QRectF(4 + (index % 4), 4 + (index / 4) % 4, 5, 5));
    return p;
}

QImage dmVendas::GrayBitmap(const QImage &source, int offset)
{
    QImage g = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < g.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(g.scanLine(y));
        for (int x = 0; x < g.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0) continue;
            // The mean of the three colours plus the offset, kept within 0 to 255: 210, 90 and 60
            // with offset 64 give 120 + 64 = 184. The pixel's own transparency is kept, so soft
            // edges stay soft.
            const int grey = qBound(0, (qRed(c) + qGreen(c) + qBlue(c)) / 3 + offset, 255);
            line[x] = qRgba(grey, grey, grey, qAlpha(c));
        }
    }
    return g;
}

QPixmap T_dmVendas::LookupGetImage(const TDataSet *lookup, int index, bool emptyEntry, const QString &emptyText,
                                   int &textMargin)
{
    // Room for a 16-pixel icon and a gap of 2. It is set before the tests, so the text keeps its
    // place even when no picture is returned.
    textMargin = 18;
    bool ativo = true;
    if (emptyEntry) {
        if (emptyText.contains(QStringLiteral("Tod")))
            index = dmVendas::icTodos;
        else if (emptyText.contains(QStringLiteral("Nen")))
            index = dmVendas::icNenhum;
        else
            return {};
    } else if (lookup && lookup->Active() && !lookup->IsEmpty()) {
        const TField *f = lookup->FindField(QStringLiteral("Ativo"));
        // A list without this column, or a null in it, counts as active; only a stored false leads
        // to the grey picture.
        ativo = !f || f->IsNull() || f->AsBoolean();
    }
    // A reference into the cache, so the pictures made below are stored in it. The normal and the
    // grey one are each made when first needed.
    TIconeEmCache &e = icones_[index];
    if (e.normal.isNull()) e.normal = dmVendas::IconeDefault(index);
    if (ativo) return e.normal;
    if (e.cinza.isNull()) {
        QImage g = dmVendas::GrayBitmap(e.normal.toImage(), 64);
        // In a 16-pixel icon the plus covers rows 12 to 14 and columns 0 to 2; the size test keeps
        // its points inside the image.
        const int h = g.height();
        // A small red plus near the lower left corner marks the inactive row.
        if (g.width() > 8 && h > 8)
            for (const QPoint pt : {QPoint(1, h - 4), QPoint(0, h - 3), QPoint(1, h - 3), QPoint(2, h - 3), QPoint(1, h - 2)})
                g.setPixel(pt, qRgb(255, 0, 0));
        e.cinza = QPixmap::fromImage(g);
    }
    return e.cinza;
}

// Three icons in a row for each nature: 26 to 28 for receipts, 29 to 31 for expenses, 32 to 34 for
// other values. Within each three come the top level (a code of one character), the group and the
// analytic history. The top level is tested first, so there the analytic flag has no effect.
int dmVendas::IconeDoHistorico(int natureza, const QString &nivel, bool analitico)
{
    const int d = natureza == -1 ? 2 : natureza == 1 ? 1 : 3;
    if (nivel.size() == 1) return 3 * d + 23;
    return 3 * d + (analitico ? 25 : 24);
}

QPixmap T_dmVendas::HistoricoGetImage(const TDataSet *historicos, bool emptyEntry, const QString &emptyText, bool emLista,
                                      int &textMargin)
{
    // Where no picture is returned, here and in the test below, textMargin is left untouched, so
    // the caller has to give it a value beforehand.
    if (emptyEntry) {
        if (!emptyText.contains(QStringLiteral("Tod"))) return {};
        return LookupGetImage(historicos, dmVendas::icTodos, true, emptyText, textMargin);
    }
    if (!historicos || !historicos->Active() || historicos->IsEmpty()) return {};
    const TField *nivel = historicos->FindField(QStringLiteral("Nível"));
    const TField *natureza = historicos->FindField(QStringLiteral("Natureza"));
    const TField *analitico = historicos->FindField(QStringLiteral("Analítico"));
    const QString codigo = nivel && !nivel->IsNull() ? nivel->AsString() : QString();
    // Missing or null columns count as nature 0, an empty level and not analytic, which gives icon
    // 33.
    const int icone = dmVendas::IconeDoHistorico(natureza && !natureza->IsNull() ? natureza->AsInteger() : 0, codigo,
                                                 analitico && !analitico->IsNull() && analitico->AsBoolean());
    // In a list the icon moves 16 pixels to the right for each level: at level 3 the picture is 64
    // wide, the icon starts at 48 and the text at 66. The indent is part of the picture, so the
    // cache key holds the width as well as the icon.
    const int largura = 16 + (emLista ? 16 * std::max(0, FuncoesGerais::NivelDaConta(codigo)) : 0);
    textMargin = largura + 2;
    QPixmap &p = iconesDeHistoricos_[{icone, largura}];
    if (p.isNull()) {
        p = QPixmap(largura, 16);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        // Drawn one pixel lower; the tile's last row is transparent, so nothing visible is cut
        // off.
        painter.drawPixmap(largura - 16, 1, dmVendas::IconeDefault(icone));
    }
    return p;
}

bool T_dmVendas::LogotipoDoBanco(int banco, QPixmap &picture)
{
    // The logos are pictures an installation places in the folder "Bancos" of the program's
    // data folders (the user's, then the system's), named by the bank's number in three
    // digits: Bancos/001.png, Bancos/237.png...
    const QString file = QStandardPaths::locate(QStandardPaths::AppDataLocation,
                                                QStringLiteral("Bancos/%1.png").arg(banco, 3, 10, QLatin1Char('0')));
    if (file.isEmpty()) return false;
    // Loaded into a local first, so a file that cannot be read leaves the caller's picture as it
    // was.
    QPixmap logo;
    if (!logo.load(file)) return false;
    picture = logo;
    return true;
}
