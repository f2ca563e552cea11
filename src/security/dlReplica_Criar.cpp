/*
 * Builds a branch database from the one the program is connected to, and wraps that work in a
 * dialog that collects the unit and an optional sub-replica number. Posting the dialog's parameter
 * record drives everything: tbParametrosBeforePost validates with Verifica, remembers the choices,
 * runs Cria and reports the result. Cria guards the owner, copies it, empties the copy, restricts
 * it and registers the replica on both sides, in that order. The bit mask from Mascara links the
 * two halves, since Verifica tests it against the unit's Replicação and Cria adds it there at the
 * end.
 */
#include "security/dlReplica_Criar.h"

#include "core/db/ChavesDasReplicacoes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/GuardasDaReplicacao.h"
#include "core/db/ReplicaDoBanco.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "security/FuncoesReplicacao.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"
#include "shell/FuncoesForm.h"
#include "shell/fmProgresso.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace GuardasDaReplicacao;

// Empty until the program assigns it, so tbParametrosBeforePost tests it before the call.
std::function<bool()> T_dlReplica_Criar::ExportacaoCompleta;

namespace {

// The command time-out of the creation's connections, per statement.
constexpr int kTempoDeComando = 1200;
// A deletion of more rows than this gives the space back at once.
constexpr qint64 kLinhasParaEncolher = 33000;

// References of the rows the copy keeps to rows it deletes, cut first (table, column).
const QList<QPair<const char *, const char *>> kReferencias = {
    {"FormasDePagamento", "ContaCorrente"}, {"FormasDePagamento", "Fornecedor"}, {"Históricos", "Cliente"},
    {"Históricos", "Fornecedor"},           {"Regras", "Conexão"},              {"Regras_Direitos", "Conexão"},
    {"Fornecedores", "PlanoDePagamento"},   {"Fornecedores_Regras", "Conexão"}, {"PlanosDePagamento", "FormaDePagamento"},
    {"Lançamentos", "LançamentoOrigem"},
};

// The rows the copy loses, children before parents. Users (Fornecedores), their groups and
// rights, Setores and Unidades stay; of Conexões, Computadores_Configs and Computadores the
// rows of code 0 stay (the settings of every computer). The secrets last: the station
// messages' key (the branch makes its own) and the other replicas' signing secrets, and the
// one-time logins, which belong to the head office's stations.
const char *const kApagadas =
    "Replicações Agendas Auditoria CEPs Contratos DadosAdicionais Ocorrências Feriados Mensagens Metas Parâmetros "
    "Períodos Remoto_Pedidos Senhas Seqüências Recibos_Contas Recibos Contas_BL Contas_CC Contas_CB Contas_CH Contas_TQ "
    "Contas_ZM Contas Inventários_Produtos Inventários Balanços Pedidos_Produtos Pedidos_Notificacoes Pedidos "
    "Lançamentos_Inventários Lançamentos_NotasFiscais Lançamentos_PlanosDePagamento Lançamentos Sessões_Conexões "
    "Sessões_Valores Sessões CheckIns Produtos_Ambientes Produtos_Composições Produtos_Fornecedores Produtos_Inventários "
    "Produtos_Preços Produtos_Unidades Produtos Demonstrativos_Detalhes Demonstrativos TEFs ImpressorasFiscais Impressoras "
    "Cobranças TiposDeOcorrência Convênios Atendimentos Digitais Conexões Computadores_Configs Computadores ContasCorrentes "
    "Históricos_Previsões Históricos Clientes PlanosDePagamento AgentesCobradores Bancos Categorias FormasDePagamento "
    "Jornadas Grupos Observações TiposDeAtendimento TiposDeCliente Unidades_Ambientes "
    "ChaveDaInstalação ChavesDasReplicações EntradasDeUmaVez";

// Picks the tables whose row of code 0 survives the emptying. A name added here takes effect only
// if kApagadas lists it too, and the first column of its primary key must be the code, because
// Cria filters on that column.
bool mantemZero(const QString &table)
{
    for (const char *t : {"Conexões", "Computadores_Configs", "Computadores"})
        if (table.compare(u8(t), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// One transaction of the copy with its guards suspended.
template <typename Work> void suspensas(TConnection &c, Work &&work)
{
    // The guard object lives inside the try block. On success it is destroyed after Commit; on an
    // exception it is destroyed while the stack unwinds, before the handler rolls back.
    c.BeginTransaction();
    try {
        TSuspensas guardas(c);
        work();
        c.Commit();
    } catch (...) {
        // The failure may already have ended the transaction, so this asks first. The exception
        // then goes on to the caller of Cria.
        if (c.InTransaction()) c.Rollback();
        throw;
    }
}

} // namespace

// =============================================================================================
// Rules

int T_dlReplica_Criar::Mascara(bool TemSubReplicacao, int SubReplicacao)
{
    // Sub-replica 3 gives 1 << 3 = 8, and a whole replica gives 1023, which is bits 0 to 9 all
    // set. The clamp keeps the shift within those ten bits whatever number comes in.
    return TemSubReplicacao ? 1 << std::clamp(SubReplicacao, 0, 9) : 1023;
}

QString T_dlReplica_Criar::NomeDaReplica(const QString &Dono, int Unidade, bool TemSubReplicacao, int SubReplicacao)
{
    // With owner "Loja" and unit 3 this gives "Loja_03", and sub-replica 2 makes it "Loja_032".
    // The fixed two digits keep unit and sub-replica apart when the name is read back.
    QString nome = Dono + u'_' + QStringLiteral("%1").arg(Unidade, 2, 10, QLatin1Char('0'));
    if (TemSubReplicacao) nome += QString::number(SubReplicacao % 10);
    return nome;
}

void T_dlReplica_Criar::Verifica(int Unidade, bool TemSubReplicacao, int SubReplicacao, const QString &NomeDaUnidade,
                                 int ReplicacaoDaUnidade, QString *Campo)
{
    // MyException throws, so the first failed check ends Verifica and a normal return means that
    // the values passed. Campo is filled before the throw because the caller reads it in its catch
    // block; it may be null.
    auto recusa = [&](const QString &campo, const QString &mensagem) {
        if (Campo) *Campo = campo;
        Funcoes::MyException(mensagem);
    };
    // The bounds are inclusive. The two-digit unit in NomeDaReplica also relies on them.
    if (Unidade < 1 || Unidade > 20)
        recusa(QStringLiteral("Unidade"),
               u8("Desculpe, a replicação do banco de dados só é possível para as unidades de código entre 1 e 20."));
    // the number only counts while the replica has sub-replicas (the field keeps it when off)
    if (TemSubReplicacao && SubReplicacao > 0 && (SubReplicacao < 2 || SubReplicacao > 9))
        recusa(u8("SubReplicação"), u8("Desculpe, a replicação do banco de dados só é possível para as publicações entre 2 e 9."));
    // Unit 1 is the owner, which Cria records as unit 1 with publication 0, so a replica for it
    // must be a numbered sub-replica. Switching the sub-replica option off is refused here as
    // well, whatever number the field still holds.
    if (Unidade == 1 && (!TemSubReplicacao || SubReplicacao < 2))
        recusa(QStringLiteral("Unidade"), u8("Por favor, informe o número da sub-replicação."));
    // If sub-replica 3 exists, Replicação holds 8. Sub-replica 4 gives 16, and 16 & 8 is 0, so it
    // passes. Sub-replica 3 again gives 8 and is refused, and so is a whole replica, because 1023
    // & 8 is not 0.
    if (Mascara(TemSubReplicacao, SubReplicacao) & ReplicacaoDaUnidade)
        recusa(QStringLiteral("Unidade"),
               u8("Desculpe, a replicação com estes critérios na unidade \"%1\" já foi efetuada.").arg(NomeDaUnidade));
}

QString T_dlReplica_Criar::MensagemDeFalha(const std::exception &e)
{
    QString texto;
    QString comando;
    // Tried first because this type carries the statement and the driver's text, which the
    // branches below have no access to.
    if (const auto *d = dynamic_cast<const EDatabaseError *>(&e)) {
        texto = d->message();
        comando = d->sql();
        // The driver's text joins the statement, so it falls under the same permission test below.
        // It can fill the section by itself when the exception has no statement.
        if (!d->driverText().isEmpty()) comando += (comando.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) + d->driverText();
    } else if (const auto *x = dynamic_cast<const Exception *>(&e)) {
        texto = x->message();
    } else {
        texto = QString::fromUtf8(e.what());
    }
    QString mensagem = QStringLiteral("Erro: ") + texto;
    // statements and the engine's own words only for whom the SQL viewer's policy lets see them
    if (!comando.isEmpty() && DataBase::SqlViewerAllowed())
        mensagem += QStringLiteral("\r\n\r\nComando SQL:\r\n") + comando;
    return mensagem;
}

// =============================================================================================
// The creation

QString T_dlReplica_Criar::Cria(int Unidade, bool TemSubReplicacao, int SubReplicacao, const TProgresso &Progresso)
{
    // Progresso may be empty, which lets Cria run without a window.
    auto passo = [&](int n, const QString &texto, const QString &detalhe) {
        if (Progresso) Progresso(n, texto, detalhe);
    };
    TConnection *padrao = TConnection::Default();
    if (!padrao) Funcoes::MyExcept(u8("Não há conexão com o banco de dados."));

    // Step 0: a connection of its own to the owner's database, with the default one's parameters
    TConnection dono(padrao->ConnectionString());
    dono.SetCommandTimeout(kTempoDeComando);
    dono.Open();
    const QString nomeDoDono = ReplicaDoBanco::NomeDoBanco(dono);
    if (nomeDoDono.isEmpty()) Funcoes::MyExcept_Sorry(u8("nome do banco de dados não informado."));
    const QString nome = NomeDaReplica(nomeDoDono, Unidade, TemSubReplicacao, SubReplicacao);
    // The time down to the millisecond keeps the backup file names of separate runs apart.
    const QString arquivo = QStringLiteral("RP_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                            + QStringLiteral(".bak");
    // Read once and reused, so the rows written in both databases carry the same inclusion value.
    // It is placed into the statement text, not bound as a parameter.
    const QString agora = DataBase::SrvNow();

    // Step 1: the owner's own row, range guards and date and status guards
    passo(1, u8("Preparando o banco de dados..."), nomeDoDono);
    const TIntervalos doDono = IntervalosDoProprietario();
    // The owner's own row is added only when missing, so creating a second replica does not
    // duplicate it. Status 4 goes to the row a database keeps about itself: the copy gets the same
    // value in step 6, while the owner lists the new replica with 0.
    if (dono.Select(u8("SELECT 1 FROM Replicações WHERE Unidade = 1")).rows.isEmpty())
        dono.Execute(u8("INSERT INTO Replicações (Unidade, Publicação, DataDaInclusão, Status, Parâmetros) VALUES (1, 0, %1, 4, :P)")
                         .arg(agora),
                     {Parametros(doDono)});
    // Each table takes the range that fits its key type, because a small integer key cannot hold
    // the values of the wider range.
    for (const TIdentidade &t : Identidades(dono))
        CriaGuardaDeIntervalo(dono, t, t.SmallInt ? doDono.SmallInt : doDono.Int, true);
    CriaGuardasDeDatasEStatus(dono);
    // Tested before Copia, so the copy is never attempted over an existing database of that name.
    if (ReplicaDoBanco::Existe(dono, nome))
        Funcoes::MyException(u8("Não é possível criar a replicação, o banco de dados [%1] já existe.").arg(nome));

    // Step 2: the copy
    passo(2, u8("Criando um banco de dados temporário..."), nome);
    ReplicaDoBanco::Copia(dono, nome, arquivo);
    // Looks the database up again instead of relying on Copia having returned without an
    // exception.
    if (!ReplicaDoBanco::Existe(dono, nome)) Funcoes::MyException(u8("Não é possível criar o banco de dados [%1].").arg(nome));
    // The place and the connection string of the copy are asked through the owner's connection, so
    // both must be read before it is closed.
    const QString local = ReplicaDoBanco::Local(dono, nome);
    const QString daCopia = ReplicaDoBanco::ConnectionStringDaCopia(dono, nome);
    dono.Close();

    // Step 3: the copy's ranges and the data it loses
    passo(3, u8("Apagando os dados da réplica..."), nome);
    TConnection replica(daCopia);
    replica.SetCommandTimeout(kTempoDeComando);
    replica.Open();
    // Confirms that the new connection really landed on the copy. Everything below deletes data,
    // mostly without a filter, so this test must stay ahead of the first change.
    if (ReplicaDoBanco::NomeDoBanco(replica) != nome)
        Funcoes::MyException(u8("Não é possível manipular o banco de dados [%1].").arg(nome));
    const TIntervalos intervalos = IntervalosDaReplica(Unidade, TemSubReplicacao, SubReplicacao);
    for (const TIdentidade &t : Identidades(replica)) {
        // A copy of the range, so raising its start for one table does not affect the next one.
        // Parametros(intervalos) in step 6 therefore records the ranges as they were calculated,
        // not the raised starts.
        TIntervalo intervalo = t.SmallInt ? intervalos.SmallInt : intervalos.Int;
        // above the rows the owner already holds inside the range
        intervalo.Inicio = std::max(intervalo.Inicio, MaiorChave(*padrao, t, intervalo.Fim) + 1);
        // If the range starts at 1000 and MaiorChave returns 1200, the guard starts at 1201; if it
        // returns 800, the start stays at 1000. The default connection is used for the lookup
        // because the owner's separate one is already closed.
        CriaGuardaDeIntervalo(replica, t, intervalo, false);
    }
    // All references are cut in one transaction, before any table is emptied. Otherwise a kept
    // row, such as a payment method pointing to an account, would still refer to a row about to
    // go.
    suspensas(replica, [&] {
        for (const auto &[tabela, coluna] : kReferencias) {
            const QString t = u8(tabela), c = u8(coluna);
            // Tables or columns that this database does not have are skipped, so the list may name
            // more than a given installation holds.
            if (!TabelaExiste(replica, t) || !TemColuna(replica, t, c)) continue;
            replica.Execute(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 IS NOT NULL").arg(t, c));
        }
    });
    // The list is split at single spaces, so a table name cannot contain one, and each piece of
    // the literal needs its trailing space or two names would run together. The order matters too,
    // since the tables are emptied exactly in this sequence.
    const QStringList apagadas = u8(kApagadas).split(u' ');
    for (int i = 0; i < apagadas.size(); ++i) {
        const QString &t = apagadas[i];
        if (!TabelaExiste(replica, t)) continue;
        // The count follows the position in the list, so it jumps when a missing table is skipped.
        passo(3, u8("Apagando os dados da réplica..."), u8("Tabela: %1 (%2 de %3)").arg(t).arg(i + 1).arg(apagadas.size()));
        int linhas = 0;
        // Each table has its own transaction, so a failure undoes only the table in progress and
        // the earlier ones stay empty.
        suspensas(replica, [&] {
            if (mantemZero(t)) {
                // Only the first key column is compared with 0, so for a composite key every row
                // whose first part is 0 stays. A table without a primary key would give an empty
                // column name here and an invalid statement.
                const QStringList chave = ChavePrimaria(replica, t);
                linhas = replica.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 <> :Zero").arg(t, chave.value(0)), {0});
            } else {
                linhas = replica.Execute(QStringLiteral("DELETE FROM ") + t);
            }
        });
        // Runs after the table's transaction has ended. Exactly 33000 rows do not trigger it;
        // 33001 do. Smaller deletions wait for the single call after the loop.
        if (linhas > kLinhasParaEncolher) ReplicaDoBanco::Encolhe(replica);
    }
    ReplicaDoBanco::Encolhe(replica);

    // Step 4 and 5: the branch's restrictions
    passo(4, u8("Criando restrições de unidade..."), nome);
    // The restrictions come after the emptying, so the deletions above do not have to pass them.
    // The registration below, which still writes to the copy, suspends the guards again.
    CriaGuardasDeUnidade(replica, Unidade);
    passo(5, u8("Criando restrições de edição..."), nome);
    CriaCadeados(replica);

    // Step 6: both databases record the replica and keep its signing secret
    passo(6, u8("Registrando a réplica..."), nome);
    // Publication 0 stands for a replica without sub-replicas, whatever number the disabled field
    // still holds.
    const int publicacao = TemSubReplicacao ? SubReplicacao : 0;
    const QString parametros = Parametros(intervalos);
    // Generated once and stored in both databases below. Generating it separately on each side
    // would leave the two with different secrets.
    const QByteArray segredo = ChavesDasReplicacoes::Nova();
    // One statement serves both databases; only the connection and the status differ.
    const QString inclui = u8("INSERT INTO Replicações (Unidade, Publicação, DataDaInclusão, Status, Parâmetros)"
                              " VALUES (:U, :P, %1, :S, :R)").arg(agora);
    // The copy ends up with a single row in Replicações, its own. MantemSo comes after Guarda and
    // names the same unit and publication, so that the secret just stored is the one kept.
    suspensas(replica, [&] {
        replica.Execute(u8("DELETE FROM Replicações"));
        replica.Execute(inclui, {Unidade, publicacao, 4, parametros});
        ChavesDasReplicacoes::Guarda(Unidade, publicacao, segredo, &replica);
        ChavesDasReplicacoes::MantemSo(Unidade, publicacao, &replica);
    });
    replica.Close();
    // The owner is written last and in one transaction, so the new row, the secret and the taken
    // bits appear together or not at all, and only once the copy is complete.
    padrao->BeginTransaction();
    try {
        padrao->Execute(inclui, {Unidade, publicacao, 0, parametros});
        ChavesDasReplicacoes::Guarda(Unidade, publicacao, segredo, padrao);
        // The OR adds the new bit to those already taken: 8 | 16 gives 24. COALESCE matters for a
        // unit without replicas yet, because NULL | 16 would stay NULL and the bit would be lost.
        padrao->Execute(u8("UPDATE Unidades SET Replicação = COALESCE(Replicação, 0) | :M WHERE Código = :U"),
                        {Mascara(TemSubReplicacao, SubReplicacao), Unidade});
        padrao->Commit();
    } catch (...) {
        if (padrao->InTransaction()) padrao->Rollback();
        throw;
    }
    Funcoes::Unidade_Replicacao(true);
    return local;
}

// =============================================================================================
// The dialog

T_dlReplica_Criar::T_dlReplica_Criar(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("dlReplica_Criar"));
    setWindowTitle(u8("Criar réplica"));
    CloseAfterOK = true;

    qeUnidades = new TQuery(this);
    qeUnidades->setObjectName(QStringLiteral("qeUnidades"));
    dsUnidades = new TDataSource(this);
    dsUnidades->SetDataSet(qeUnidades);
    qeReplicas = new TQuery(this);
    qeReplicas->setObjectName(QStringLiteral("qeReplicas"));
    dsReplicas = new TDataSource(this);
    dsReplicas->SetDataSet(qeReplicas);

    // These names are repeated as text in the bindings below and in the event methods, so renaming
    // a field means changing all of them.
    tbParametros->AddFieldDef(QStringLiteral("Unidade"), TFieldType::Smallint, 0, true);
    tbParametros->AddFieldDef(u8("TemSubReplicação"), TFieldType::Boolean);
    tbParametros->AddFieldDef(u8("SubReplicação"), TFieldType::Word);

    lcUnidade = new TDBLookupComboBox(pnCampos);
    lcUnidade->setObjectName(QStringLiteral("lcUnidade"));
    lcUnidade->SetDataSource(dsDados);
    lcUnidade->SetDataField(QStringLiteral("Unidade"));
    lcUnidade->SetListSource(dsUnidades);
    lcUnidade->SetKeyField(u8("Código"));
    lcUnidade->SetListField(QStringLiteral("Nome"));
    fmDBSimples::IconesDaLista(lcUnidade, dsUnidades, dmVendas::icUnidade);   // each unit with its picture
    chSubReplicacao = new TDBCheckBox(pnCampos);
    chSubReplicacao->setObjectName(QStringLiteral("chSubReplicacao"));
    chSubReplicacao->setText(QStringLiteral("Tem sub-replicas"));
    chSubReplicacao->SetDataSource(dsDados);
    chSubReplicacao->SetDataField(u8("TemSubReplicação"));
    edSubReplicacao = new TDBNumericEdit(pnCampos);
    edSubReplicacao->setObjectName(QStringLiteral("edSubReplicacao"));
    edSubReplicacao->SetDataSource(dsDados);
    edSubReplicacao->SetDataField(u8("SubReplicação"));

    auto *gbReplicas = new QGroupBox(u8("Réplicas já criadas"), pnCampos);
    gbReplicas->setObjectName(QStringLiteral("gbReplicas"));
    grReplicas = new TDBGrid(gbReplicas);
    grReplicas->setObjectName(QStringLiteral("grReplicas"));
    grReplicas->SetDataSource(dsReplicas);
    // The list of existing replicas is for reading only, and without focus it also stays out of
    // the tab order.
    grReplicas->SetReadOnly(true);
    grReplicas->setFocusPolicy(Qt::NoFocus);
    auto *caixa = new QVBoxLayout(gbReplicas);
    caixa->addWidget(grReplicas);
    lbNota = new QLabel(pnCampos);
    lbNota->setObjectName(QStringLiteral("lbNota"));

    auto *grade = new QGridLayout;
    auto *lbUnidade = new QLabel(QStringLiteral("&Unidade:"), pnCampos);
    lbUnidade->setBuddy(lcUnidade);
    grade->addWidget(lbUnidade, 0, 0);
    grade->addWidget(lcUnidade, 0, 1);
    grade->addWidget(chSubReplicacao, 1, 1);
    auto *lbSubReplicacao = new QLabel(u8("Número da sub-replicação:"), pnCampos);
    lbSubReplicacao->setBuddy(edSubReplicacao);
    grade->addWidget(lbSubReplicacao, 2, 0);
    grade->addWidget(edSubReplicacao, 2, 1);
    grade->addWidget(gbReplicas, 3, 0, 1, 2);
    grade->addWidget(lbNota, 4, 0, 1, 2);
    // Qt does not accept a second layout on a widget that already has one, so the panel's present
    // layout goes first. Deleting a layout leaves its widgets alone.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
    setTabOrder(lcUnidade, chSubReplicacao);
    setTabOrder(chSubReplicacao, edSubReplicacao);

    // The earlier handler is kept and called first, since a plain assignment would drop whatever
    // the base class had attached.
    auto baseDataChange = dsDados->OnDataChange;
    dsDados->OnDataChange = [this, baseDataChange](TDataSource *source, TField *field) {
        if (baseDataChange) baseDataChange(source, field);
        dsDadosDataChange();
    };
}

void T_dlReplica_Criar::FormCreate()
{
    T_dt::FormCreate();
    // Only the text is set here; the queries open in FormShow. Replicação is not shown in the
    // combo box, but tbParametrosBeforePost reads the taken bits from it.
    qeUnidades->SetSQL(u8("SELECT Código, Nome, Sigla, Replicação\nFROM Unidades\nORDER BY Nome"));
    qeReplicas->SetSQL(u8("SELECT U.Nome Unidade, R.Publicação, R.Importação_Data\n"
                          "FROM Replicações R JOIN Unidades U ON R.Unidade = U.Código"));
    lbNota->setText(u8("*Este procedimento poderá durar alguns minutos"));
    QFont negrito = lbNota->font();
    negrito.setBold(true);
    lbNota->setFont(negrito);
}

void T_dlReplica_Criar::FormShow()
{
    DataBase::OpenDataSets({qeUnidades, qeReplicas});
    // The fields are looked up after the query has been opened, and the widths are set before
    // ApplyFieldWidths passes them to the grid.
    if (TField *f = qeReplicas->FindField(QStringLiteral("Unidade"))) f->DisplayWidth = 40;
    if (TField *f = qeReplicas->FindField(u8("Importação_Data"))) f->DisplayLabel = u8("Última importação");
    grReplicas->ApplyFieldWidths();
    lcUnidade->RefreshList();
    T_dt::FormShow();
    // Called directly so that the number field starts enabled or disabled according to the check
    // box, without waiting for a first edit.
    dsDadosDataChange();
}

void T_dlReplica_Criar::tbParametrosNewRecord(TDataSet *d)
{
    T_dt::tbParametrosNewRecord(d);
    // Starts from the choices last written by tbParametrosBeforePost. The fallbacks, unit 1 with
    // sub-replica 2, form a combination that Verifica accepts while its bit, 4, is free.
    d->FieldByName(QStringLiteral("Unidade"))->SetAsInteger(ReadFormConfig(QStringLiteral("lcUnidade"), 1));
    d->FieldByName(u8("TemSubReplicação"))->SetAsBoolean(ReadFormConfig(QStringLiteral("chSubReplicacao"), true));
    d->FieldByName(u8("SubReplicação"))->SetAsInteger(ReadFormConfig(QStringLiteral("edSubReplicacao"), 2));
}

void T_dlReplica_Criar::dsDadosDataChange()
{
    // The change event can arrive while the table is closed, when there is no current value to
    // read.
    if (!tbParametros->Active()) return;
    edSubReplicacao->setEnabled(tbParametros->FieldByName(u8("TemSubReplicação"))->AsBoolean());
}

void T_dlReplica_Criar::tbParametrosBeforePost(TDataSet *d)
{
    // The creation runs inside this event, so any exception leaving it does so before the record
    // is posted.
    T_dt::tbParametrosBeforePost(d);
    const int unidade = d->FieldByName(QStringLiteral("Unidade"))->AsInteger();
    const bool temSub = d->FieldByName(u8("TemSubReplicação"))->AsBoolean();
    const int sub = d->FieldByName(u8("SubReplicação"))->AsInteger();

    QString nomeDaUnidade;
    int replicacao = 0;
    // When the list does not hold the unit, the name stays empty and the bits stay 0, so only the
    // number rules of Verifica can refuse it.
    if (qeUnidades->Locate(u8("Código"), unidade)) {
        nomeDaUnidade = qeUnidades->FieldByName(QStringLiteral("Nome"))->AsString();
        replicacao = qeUnidades->FieldByName(u8("Replicação"))->AsInteger();
    }
    QString campo;
    try {
        Verifica(unidade, temSub, sub, nomeDaUnidade, replicacao, &campo);
    } catch (...) {
        // campo was filled just before the throw. Anything other than the sub-replica field,
        // including no name at all, sends the focus to the unit.
        FuncoesForm::MyFocusControl(campo == u8("SubReplicação") ? static_cast<QWidget *>(edSubReplicacao) : lcUnidade);
        throw;
    }
    // Written after validation but before the work, so refused values are not remembered, while a
    // creation that fails keeps the choices for the next attempt.
    WriteFormConfig(QStringLiteral("lcUnidade"), unidade);
    WriteFormConfig(QStringLiteral("chSubReplicacao"), temSub);
    WriteFormConfig(QStringLiteral("edSubReplicacao"), sub);

    try {
        // The total of 6 must match the highest step number that Cria reports.
        NomeCriado = Cria(unidade, temSub, sub, [this](int passo, const QString &texto, const QString &detalhe) {
            fmProgresso::Progresso(this, passo, 6, texto, 0, 0, detalhe);
        });
        // Brings in the bits Cria has just set, so another creation in the same window is checked
        // against them, and shows the new replica in the grid.
        qeUnidades->Refresh();
        qeReplicas->Refresh();
    } catch (const EAbort &) {
        // An abort travels on unchanged and gets no error text. This handler has to stand before
        // the general one, which would turn it into a failure message.
        fmProgresso::Progresso();
        throw;
    } catch (const std::exception &e) {
        fmProgresso::Progresso();
        // Replaces the exception with one carrying the full text for the user, so the type and the
        // separate statement are no longer available further up.
        Funcoes::MyException(MensagemDeFalha(e));
    }
    Funcoes::MyMessageBox(u8("Réplica criada com sucesso com o nome de [%1].").arg(NomeCriado), Funcoes::MB_ICONWARNING);
    // The recommendation that follows appears in two cases: when no export routine was assigned,
    // and when the export was opened but not confirmed.
    fmProgresso::Progresso();
    // the branch loads the head office's registers from the first package
    if (!ExportacaoCompleta || !ExportacaoCompleta())
        Funcoes::MyMessageBox(u8("É recomendável que após a criação de uma nova réplica os dados sejam exportados."),
                              Funcoes::MB_ICONWARNING);
}
