/*
 * Replaces the rooms kept in the database with those of an older text configuration. Carrega
 * parses the configuration into a list of rooms and stocks plus a memory table with one row per
 * room and stock. The dialog shows that table as a tree and, once the operator confirms, hands
 * both to Importa. Importa rewrites the products, units' rooms and products' rooms in one
 * transaction, asking SubImpressora for the printer rows it needs. The room list decides which
 * rooms are created; the table's rows only decide sectors and printers.
 */
#include "security/dlAtivarAmbientes.h"

#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString Secao = QStringLiteral("AMBIENTES");

// Blanks around the number are accepted: " 7 " gives 7. Empty or non-numeric text gives padrao,
// which lets each caller pick a value that its own later test rejects or treats as none.
int inteiro(const QString &texto, int padrao)
{
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    return ok ? valor : padrao;
}

// A sector code as the columns take it: 0 is no sector (the columns refer to Setores).
QVariant setor(int codigo) { return codigo > 0 ? QVariant(codigo) : Funcoes::VarNull(); }

// The import's commands without a returned key go through here, so that the hook sees their text
// before they run. A hook that throws keeps the command from running.
void executa(const QString &sql, const QVariantList &params = {})
{
    if (dlAtivarAmbientes::AntesDoComando) dlAtivarAmbientes::AntesDoComando(sql);
    DataBase::SQLExec(sql, params);
}

// The cursor shows the hourglass for as long as the import runs, errors included.
struct TEspera {
    TEspera() { Funcoes::StartWait(); }
    ~TEspera() { Funcoes::StopWait(); }
};

// One row of the rooms table as the import reads it.
struct TLinha {
    qint16 Ambiente;
    qint16 Estoque;
    QString EstoqueNome;
    int Setor;
    QString Impressora;
};

// Copies the rows into plain values, so that the import does not depend on the table's cursor
// while it runs its commands. The cursor goes back to the row it was on, and the controls stay
// disabled meanwhile so that bound views do not follow the walk.
QList<TLinha> linhas(TMemTable *tabela)
{
    QList<TLinha> resultado;
    tabela->CheckBrowseMode();
    tabela->DisableControls();
    const TBookmark marca = tabela->GetBookmark();
    tabela->First();
    while (!tabela->Eof()) {
        resultado << TLinha{qint16(tabela->FieldByName(QStringLiteral("Ambiente"))->AsInteger()),
                            qint16(tabela->FieldByName(QStringLiteral("Estoque"))->AsInteger()),
                            tabela->FieldByName(QStringLiteral("Estoque_Nome"))->AsString(),
                            tabela->FieldByName(QStringLiteral("Setor"))->AsInteger(),
                            tabela->FieldByName(QStringLiteral("Impressora"))->AsString().left(240)};
        tabela->Next();
    }
    if (tabela->BookmarkValid(marca)) tabela->GotoBookmark(marca);
    tabela->EnableControls();
    return resultado;
}

} // namespace

namespace dlAtivarAmbientes {

// Empty unless someone sets it, so callers test it first. It receives the text of the writing
// commands, with placeholders and not values; the SELECTs of this code do not pass through it.
std::function<void(const QString &sql)> AntesDoComando;

// Closes the table and clears its definitions first, so a second call does not add the fields
// twice. The sizes 60 and 240 are the ones Carrega cuts its texts to before storing them.
void DefineTabela(TMemTable *Tabela)
{
    Tabela->Close();
    Tabela->FieldDefs.clear();
    Tabela->AddFieldDef(QStringLiteral("Ambiente"), TFieldType::Smallint);
    Tabela->AddFieldDef(QStringLiteral("Ambiente_Nome"), TFieldType::String, 60);
    Tabela->AddFieldDef(QStringLiteral("Estoque"), TFieldType::Smallint);
    Tabela->AddFieldDef(QStringLiteral("Estoque_Nome"), TFieldType::String, 60);
    Tabela->AddFieldDef(QStringLiteral("Setor"), TFieldType::Smallint);
    Tabela->AddFieldDef(QStringLiteral("Setor_Nome"), TFieldType::String, 60);
    Tabela->AddFieldDef(QStringLiteral("Impressora"), TFieldType::String, 240);
}

// Reads two kinds of entry. "Descrições" lists the stocks as code:name pairs, so "1:Bar;2:Cozinha"
// gives (1, Bar) and (2, Cozinha). Entries "1" to "10" each hold a room: its name, then one part
// per stock after each "|", with the parameters ESTOQUE, SETOR and IMPRESSORA.
TConfiguracao Carrega(TMemTable *Tabela)
{
    TConfiguracao c;
    const QString descricoes = Funcoes::ReadSystemConfig(0, Secao, u8("Descrições"), QString());
    int pos = 1;
    QString parte;
    while (Funcoes::ExtractStrDelim(descricoes, parte, pos, QStringLiteral(";"))) {
        const QStringList campos = parte.split(u':');
        c.Estoques << TCodigoNome{inteiro(campos.value(0), 0), campos.value(1)};
    }
    // The first stock with the code wins; an unlisted code gives an empty name and the row is
    // still kept.
    const auto nomeDoEstoque = [&](int codigo) {
        for (const TCodigoNome &e : c.Estoques)
            if (e.first == codigo) return e.second;
        return QString();
    };

    if (Tabela->FieldDefs.isEmpty()) DefineTabela(Tabela);
    Tabela->Close();
    Tabela->Open();
    Tabela->DisableControls();
    for (int n = 1; n <= 10; ++n) {
        const QString valor = Funcoes::ReadSystemConfig(0, Secao, QString::number(n), QString());
        // Gaps are allowed and numbers are not closed up: with only entries 1 and 3 filled, the
        // rooms are 1 and 3.
        if (valor.isEmpty()) continue;
        int p = 1;
        QString nome;
        Funcoes::ExtractStrDelim(valor, nome, p, QStringLiteral("|"));
        // The room is listed before its stocks are read, so a room without a valid stock is still
        // created by the import, though it has no row in the table.
        c.Ambientes << TCodigoNome{n, nome};
        QString estoque;
        while (Funcoes::ExtractStrDelim(valor, estoque, p, QStringLiteral("|"))) {
            // A missing or unreadable code becomes -1 and falls to the range test below, which
            // skips that stock alone and goes on with the room's next one.
            const int codigo = inteiro(Funcoes::StrParamValue(estoque, QStringLiteral("ESTOQUE")), -1);
            if (codigo < 1 || codigo > 32) continue;
            const int codigoDoSetor = inteiro(Funcoes::StrParamValue(estoque, QStringLiteral("SETOR")), 0);
            QString impressora = Funcoes::StrParamValue(estoque, QStringLiteral("IMPRESSORA"));
            // Removes one pair of enclosing quotes. The size test keeps a text made of a single
            // quote, which both starts and ends with it, from being taken as a pair.
            if (impressora.size() >= 2 && impressora.startsWith(u'"') && impressora.endsWith(u'"'))
                impressora = impressora.mid(1, impressora.size() - 2);
            QString nomeDoSetor;
            // The sector's name serves the display only; the import reads just the code.
            if (codigoDoSetor > 0)
                nomeDoSetor = Funcoes::VarAsString(DataBase::ResultQuery(
                    u8("SELECT Descrição FROM Setores WHERE Código = :Codigo"), codigoDoSetor));
            Tabela->Append();
            Tabela->FieldByName(QStringLiteral("Ambiente"))->SetAsInteger(n);
            Tabela->FieldByName(QStringLiteral("Ambiente_Nome"))->SetAsString(nome.left(60));
            Tabela->FieldByName(QStringLiteral("Estoque"))->SetAsInteger(codigo);
            Tabela->FieldByName(QStringLiteral("Estoque_Nome"))->SetAsString(nomeDoEstoque(codigo).left(60));
            Tabela->FieldByName(QStringLiteral("Setor"))->SetAsInteger(codigoDoSetor);
            Tabela->FieldByName(QStringLiteral("Setor_Nome"))->SetAsString(nomeDoSetor.left(60));
            Tabela->FieldByName(QStringLiteral("Impressora"))->SetAsString(impressora.left(240));
            Tabela->Post();
        }
    }
    Tabela->First();
    Tabela->EnableControls();
    return c;
}

// Returns the code of the printer row for a room and stock, creating it when none matches, or 0
// when no printer is configured. Descricao is the configured printer and goes to the column
// Configuração; the row's own description is built from room and stock, so room 2 and stock "Bar"
// give "2.Bar".
int SubImpressora(qint16 Ambiente, const QString &Estoque, const QString &Descricao)
{
    if (Descricao.isEmpty()) return 0;
    // The search accepts any ending after this name, so a row whose description had to be
    // lengthened to be unique is found again, provided its configuration is the same.
    const QString nome = QString::number(Ambiente) + u'.' + Estoque;
    // The name is matched as typed, its "%" and "_" included; only the suffix is a wildcard.
    const int achado = Funcoes::VarAsInteger(DataBase::ResultQuery(
        u8("SELECT Código FROM Impressoras WHERE (") + DataBase::SrvLikeParam(u8("Descrição"), QStringLiteral("Nome"))
            + u8(") AND (Configuração = :Configuracao)"),
        QVariantList{DataBase::SrvLikeText(nome) + u'%', Descricao}));
    if (achado > 0) return achado;

    const QString descricao = DataBase::SrvExclusiveFieldValue(QStringLiteral("Impressoras"), u8("Descrição"), nome);
    // This is SQL text placed inside the commands, not a value to bind, so the parameter lists
    // leave the dates out.
    const QString agora = DataBase::SrvNow();
    if (DataBase::SrvIsSequenced(QStringLiteral("Impressoras"))) {
        const QString sql = u8("INSERT INTO Impressoras (Descrição,DataDaInclusão,DataDeEdição,Status,Configuração) "
                               "VALUES (:Descricao,")
                            + agora + u',' + agora + QStringLiteral(",0,:Configuracao)");
        // This INSERT must return its key and so does not go through executa; the hook is called
        // by hand.
        if (AntesDoComando) AntesDoComando(sql);
        // The key comes from the INSERT itself: a table's last identity may be another
        // workstation's row.
        return int(DataBase::InsertReturningID(sql, QVariantList{descricao, Descricao}, u8("Código")));
    }
    // Without an identity column the key is drawn first, within this database's own range, and
    // written explicitly.
    const int codigo = DataBase::Seq_ID(QStringLiteral("Impressoras"), u8("Código"), Constantes::PrimeiroID,
                                        Constantes::UltimoID);
    executa(u8("INSERT INTO Impressoras (Código,Descrição,DataDaInclusão,DataDeEdição,Status,Configuração) "
               "VALUES (:Codigo,:Descricao,")
                + agora + u',' + agora + QStringLiteral(",0,:Configuracao)"),
            {codigo, descricao, Descricao});
    return codigo;
}

// Order matters: old links are cleared, units' rooms are created, products are crossed with them,
// and only then are sectors and printers filled in. An exception at any step leaves before the
// Commit.
void Importa(const TConfiguracao &Configuracao, TMemTable *Tabela)
{
    // Refused before the first write: the deletions below would otherwise leave the units without
    // rooms.
    if (Configuracao.Ambientes.isEmpty())
        Funcoes::MyExcept_Sorry(u8("a antiga configuração não tem nenhum ambiente; nada foi alterado."));
    const QList<TLinha> grade = linhas(Tabela);
    // Declared before the transaction and so destroyed after it: the hourglass also covers the
    // transaction's end when an error unwinds.
    const TEspera espera;
    DataBase::TTransacao transacao;
    const QString agora = DataBase::SrvNow();

    // The products' own sector and printer come from room 1.
    for (const TLinha &l : grade) {
        if (l.Ambiente != 1) continue;
        const int impressora = SubImpressora(1, l.EstoqueNome, l.Impressora);
        // Without a printer the product keeps the one it has, whereas the sector is always
        // written, as NULL when the code is 0.
        if (impressora > 0)
            executa(QStringLiteral("UPDATE Produtos SET\n  Setor = :Setor,\n  Impressora = :Impressora\nWHERE Estoque = :Estoque"),
                    {setor(l.Setor), impressora, l.Estoque});
        else
            executa(QStringLiteral("UPDATE Produtos SET\n  Setor = :Setor\nWHERE Estoque = :Estoque"), {setor(l.Setor), l.Estoque});
    }

    // There is no condition: every order loses its room, since the numbers are about to be given
    // to new rooms. The products' rows go before the units' rooms they name.
    executa(QStringLiteral("UPDATE Pedidos SET  Ambiente = NULL"));
    executa(QStringLiteral("DELETE FROM Produtos_Ambientes"));
    executa(QStringLiteral("DELETE FROM Unidades_Ambientes"));

    QList<int> unidades;
    {
        const DataBase::TConsultaAvulsa consulta(u8("SELECT Código FROM Unidades"));
        for (consulta->First(); !consulta->Eof(); consulta->Next()) unidades << consulta->Fields().first()->AsInteger();
    }
    const QString insereAmbiente = u8("INSERT INTO Unidades_Ambientes (Unidade,Ambiente,DataDeEdição,Status,Descrição) "
                                      "VALUES (:Unidade,:Ambiente,")
                                   + agora + QStringLiteral(",0,:Descricao)");
    // Each unit gets each room under the same number. Unit 1 keeps the plain name and the others
    // add their code: "Bar" in unit 3 becomes "Bar.3". Two units and three rooms give six rows.
    for (const int unidade : unidades)
        for (const TCodigoNome &a : Configuracao.Ambientes)
            executa(insereAmbiente,
                    {unidade, a.first, unidade == 1 ? a.second : a.second + u'.' + QString::number(unidade)});

    // One row per product and unit's room: 100 products and six such rooms give 600. The updates
    // below change existing rows only, so this must come before them.
    executa(u8("INSERT INTO Produtos_Ambientes\n  (Produto, Unidade, Ambiente, DataDeEdição, Status)\n"
               "SELECT P.Código Produto, A.Unidade, A.Ambiente, ")
            + agora + u8(" DataDeEdição, 0 Status\nFROM Produtos P CROSS JOIN Unidades_Ambientes A"));

    // The condition names no unit, so a line applies to its room number in all of them. Should two
    // lines share room and stock, the later one's sector wins, and its printer too if it has one.
    for (const TLinha &l : grade) {
        const int impressora = SubImpressora(l.Ambiente, l.EstoqueNome, l.Impressora);
        const QString onde = u8("WHERE\n  (Ambiente = :Ambiente) AND\n"
                                "  (Produto IN (SELECT Código FROM Produtos WHERE Estoque = :Estoque))");
        if (impressora > 0)
            executa(QStringLiteral("UPDATE Produtos_Ambientes SET\n  Setor = :Setor,\n  Impressora = :Impressora\n") + onde,
                    {setor(l.Setor), impressora, l.Ambiente, l.Estoque});
        else
            executa(QStringLiteral("UPDATE Produtos_Ambientes SET\n  Setor = :Setor\n") + onde,
                    {setor(l.Setor), l.Ambiente, l.Estoque});
    }
    transacao.Commit();
    // The cached room list of the sale screens is read again.
    FuncoesInfo::TAInfoUnidadeAmbiente ambientes;
    FuncoesInfo::GetUnidades_Ambientes(-1, ambientes);
}

} // namespace dlAtivarAmbientes

T_dlAtivarAmbientes::T_dlAtivarAmbientes(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("dlAtivarAmbientes"));
    setWindowTitle(QStringLiteral("Importar ambientes"));
    tbAmbientes = new TMemTable(this);
    tbAmbientes->setObjectName(QStringLiteral("tbAmbientes"));
    dlAtivarAmbientes::DefineTabela(tbAmbientes);

    auto *coluna = new QVBoxLayout(pnCampos);
    grAmbientesTV = new QTreeWidget(pnCampos);
    grAmbientesTV->setObjectName(QStringLiteral("grAmbientesTV"));
    grAmbientesTV->setHeaderLabels({QStringLiteral("Estoque"), QStringLiteral("Setor"), QStringLiteral("Impressora")});
    grAmbientesTV->header()->setStretchLastSection(true);
    coluna->addWidget(grAmbientesTV);
    resize(560, 360);

    configuracao_ = dlAtivarAmbientes::Carrega(tbAmbientes);
    mostraGrade();
}

// A new group starts when the name differs from the previous row's, which relies on Carrega adding
// a room's rows together. Rooms without stocks have no row and do not appear.
void T_dlAtivarAmbientes::mostraGrade()
{
    // One group per room name, in the table's order, every group expanded.
    grAmbientesTV->clear();
    QTreeWidgetItem *grupo = nullptr;
    tbAmbientes->DisableControls();
    for (tbAmbientes->First(); !tbAmbientes->Eof(); tbAmbientes->Next()) {
        const QString ambiente = tbAmbientes->FieldByName(QStringLiteral("Ambiente_Nome"))->AsString();
        if (!grupo || grupo->text(0) != ambiente) {
            grupo = new QTreeWidgetItem(grAmbientesTV, {ambiente});
            grupo->setFirstColumnSpanned(true);
        }
        const auto texto = [&](const char *codigo, const char *nome) {
            const QString n = tbAmbientes->FieldByName(QString::fromLatin1(nome))->AsString();
            const QString c = tbAmbientes->FieldByName(QString::fromLatin1(codigo))->AsString();
            // Code and name are joined, as in "2 - Cozinha"; without a name the code stands alone.
            return n.isEmpty() ? c : c + QStringLiteral(" - ") + n;
        };
        new QTreeWidgetItem(grupo, {texto("Estoque", "Estoque_Nome"), texto("Setor", "Setor_Nome"),
                                    tbAmbientes->FieldByName(QStringLiteral("Impressora"))->AsString()});
    }
    tbAmbientes->First();
    tbAmbientes->EnableControls();
    grAmbientesTV->expandAll();
    if (grAmbientesTV->topLevelItemCount() > 0) grAmbientesTV->setCurrentItem(grAmbientesTV->topLevelItem(0));
}

void T_dlAtivarAmbientes::buOKClick()
{
    // Tested before the question, so the operator is not asked to confirm an import that would be
    // refused.
    if (configuracao_.Ambientes.isEmpty())
        Funcoes::MyExcept_Sorry(u8("a antiga configuração não tem nenhum ambiente; nada foi alterado."));
    if (!Funcoes::Confirma(u8("Os novos ambientes serão eliminados e a antiga configuração dos ambientes será "
                              "implantada.\r\n\r\nVocê realmente quer aplicar as antigas configurações de ambiente?"),
                           false))
        return;
    // A failing import keeps the dialog open: nothing of it stays, and the operator sees why.
    dlAtivarAmbientes::Importa(configuracao_, tbAmbientes);
    Funcoes::Mensagem(QStringLiteral("Ambientes importados com sucesso!"));
    T_dl::buOKClick();
}
