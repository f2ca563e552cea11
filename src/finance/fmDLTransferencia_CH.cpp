/*
 * Moves received but unpaid cheques from one current account to another and writes a remittance
 * file for those not yet marked as sent. The dialog lists the origin's cheques through
 * SQLDaBusca(), the operator ticks them, and posting the record passes the ticked codes to
 * Deposita(). That function selects the rows for the file, merges accounts sharing a cheque, has
 * Registros() lay out the fixed-width lines, marks the cheques and moves every account in one
 * transaction. The file gets its final name after the commit. In the dialog, aplicando_ silences
 * the list's change signal while code fills or ticks it.
 */
#include "finance/fmDLTransferencia_CH.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/GanchosDeCobranca.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/fmAguarde.h"

#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace DepositoDeCheques {

namespace {

// Key the access right is looked up by. It is plain text, so renaming the class does not change
// it.
const QString kClasse = u"T_fmDLTransferencia_CH"_s;

// Shared by the search, the file selection and the move, so the three agree on which payment forms
// count as cheques.
QString formasDeCheque() { return u"(SELECT Código FROM FormasDePagamento WHERE Espécie = 2)"_s; }

// Gives "7,9,12" for an IN list. An empty list would produce invalid SQL, which is why Deposita()
// refuses one beforehand.
QString inteiros(const QList<qint32> &Codigos)
{
    QStringList l;
    for (const qint32 c : Codigos) l << QString::number(c);
    return l.join(u',');
}

// 15 characters in both cases, a leading digit plus 14 more, so a company without a number does
// not shift the columns after it.
QString cnpj(const Funcoes::TDadosDaEmpresa &E) { return E.CNPJ > 0 ? u"2"_s + FuncoesEDI::DS_Int(14, double(E.CNPJ)) : u"0"_s + QString(14, u'0'); }

} // namespace

// Lists credits already received but not yet paid out. The inner join drops accounts without a
// cheque row, while the left join keeps those without a client. Cheques already marked as sent are
// still listed: Deposita() moves them but leaves them out of the file. At most 1000 rows come
// back.
QString SQLDaBusca(qint16 Origem)
{
    QStringList s;
    s << u"SELECT C.Código, H.Descrição AS Histórico, Cl.Nome AS Cliente, L.DataDeEmissão, C.DataDeVencimento, "
         "C.DataDeRecebimento, C.ValorDaConta, C.Acréscimos, C.Descontos, C.ContaCorrente, CH.CMC7, CH.Banco, CH.Agência, "
         "CH.Conta2, CH.DVConta2, CH.Série, CH.Número, CH.DVNúmero"_s;
    s << u"FROM (((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON L.Histórico = "
         "H.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) INNER JOIN Contas_CH CH ON C.Código = CH.Conta"_s;
    s << u"WHERE (C.DataDePagamento IS NULL) AND (C.DataDeRecebimento IS NOT NULL) AND (C.ContaCorrente = "_s
             + QString::number(Origem) + u") AND (C.FormaDePagamento IN "_s + formasDeCheque()
             + u") AND (C.Natureza = +1) AND (CH.CMC7 IS NOT NULL)"_s;
    s << u"ORDER BY CH.CMC7, CH.Banco, CH.Agência, CH.Conta2, CH.Número, C.DataDeVencimento, C.Código"_s;
    return DataBase::SrvFirstRows(s.join(u'\n'), 1000);
}

// Builds a file header, a batch header, one detail per cheque, a batch trailer and a file trailer.
// Position is the only thing that identifies a field, so changing one width means adjusting the
// filler beside it to keep the line at 240.
QStringList Registros(const TRemessa &R, const Funcoes::TDadosDaEmpresa &E)
{
    using namespace FuncoesEDI;
    const QString banco = DS_Int(3, R.Banco);
    const QString agencia = DS_Int(5, R.Agencia) + R.DVAgencia;
    const QString conta = DS_Int(12, R.Conta) + R.DVConta + R.DVAgenciaConta;
    const QString numero = DS_Int(6, R.Numero);
    QStringList linhas;
    linhas << banco + u"00000"_s + QString(9, u' ') + cnpj(E) + QString(20, u' ') + agencia + conta
                  + DS_Str(E.RazaoSocial, 30) + DS_Str(R.DescricaoDoBanco, 30) + QString(10, u' ') + u"1"_s
                  + DS_DateTime(1, true, R.Agora) + numero + u"030"_s + u"00000"_s + QString(59, u' ')
                  + QString(10, u'0');
    linhas << banco + u"0001"_s + u"1R0701020 "_s + cnpj(E) + DS_Int(9, double(R.Convenio)) + QString(11, u' ') + agencia
                  + numero + agencia + conta + DS_Str(E.RazaoSocial, 30) + DS_DateTime(1, false, R.Agora)
                  + QString(6, u'0') + QString(14, u' ') + DS_Str(E.Endereco, 30) + DS_Int(5, E.Numero)
                  + DS_Str(E.Complemento, 15) + DS_Str(E.Cidade, 20) + DS_Int(8, E.CEP) + DS_Str(E.UF, 2)
                  + QString(18, u' ');
    Currency total;
    int sequencia = 0;
    for (const TCheque &c : R.Cheques) {
        total += c.Valor;
        // The pre-increment numbers details from 1 and leaves sequencia equal to the number of
        // cheques, which the trailers rely on.
        linhas << banco + u"0001"_s + u"3"_s + DS_Int(5, ++sequencia) + u"N002"_s + DS_Str(c.CMC7, 34)
                      + QString(14, u'0') + DS_Curr(15, c.Valor) + DS_DateTime(1, false, c.Data) + QString(20, u' ')
                      + u"000"_s + banco + DS_Int(5, R.Agencia) + DS_Int(5, R.Agencia) + DS_Int(12, R.Conta)
                      + QString(45, u'0') + QString(49, u' ') + QString(10, u'0');
    }
    // The batch count includes its own header and trailer: 3 cheques give 5 records here, while
    // the later field carries 3.
    linhas << banco + u"0001"_s + u"5"_s + QString(9, u' ') + DS_Int(6, sequencia + 2) + DS_Curr(18, total)
                  + DS_Int(6, sequencia) + QString(52, u' ') + QString(54, u'0') + QString(6, u'0') + QString(18, u'0')
                  + QString(63, u' ');
    // size() is read before this line is appended, hence the + 1. With 3 cheques there are 6 lines
    // so far and the count says 7.
    linhas << banco + u"9999"_s + u"9"_s + QString(9, u' ') + DS_Int(6, 1) + DS_Int(6, linhas.size() + 1)
                  + QString(6, u'0') + QString(205, u' ');
    // A helper returning one character too many or too few would shift the fields after it. This
    // runs before Deposita() opens the file, so a malformed record is never written.
    for (const QString &l : std::as_const(linhas))
        if (l.size() != 240) Funcoes::MyExcept(u"Erro no envio do arquivo remessa."_s);
    return linhas;
}

// With a cash session the name is built from numbers alone: remittance 42 in session 123 gives
// "zq_00004200000123.txt". Otherwise a stamp down to the minute and the origin's name take the
// session's place, "BANCO 2" losing its space.
QString NomeDoArquivo(qint32 Remessa, qint32 SessaoDoCaixa, TDateTime Agora, const QString &NomeDaOrigem)
{
    QString sufixo;
    if (SessaoDoCaixa > 0) sufixo = u"0"_s + FuncoesEDI::DS_Int(7, SessaoDoCaixa);
    else {
        sufixo = Agora.toQDateTime().toString(u"yyyyMMddHHmm"_s);
        // a name the bank's systems take: plain letters and digits
        for (const QChar c : Funcoes::PlainText(NomeDaOrigem))
            if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) sufixo += c;
    }
    return u"zq_"_s + FuncoesEDI::DS_Int(6, Remessa) + sufixo + u".txt"_s;
}

// Checks the right and the input, then does all database work in one transaction. When no selected
// cheque qualifies for the file, the accounts still move, the bank checks are skipped and the
// returned name is empty.
QString Deposita(const TDeposito &D)
{
    if (FuncoesSeguranca::MyFormAccess(kClasse) == 0)
        Funcoes::MyExcept_Sorry(u"usuário não habilitado para transferir cheques."_s);
    if (D.Origem == D.Destino)
        Funcoes::MyExcept_Please(u"informe as contas correntes origem e destino dever ser diferentes."_s);
    if (D.Contas.isEmpty()) Funcoes::MyExcept_Please(u"selecione as contas para a baixa."_s);

    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    TConnection *cn = TConnection::Default();
    // The file takes only what the move will take: open cheques still in the origin and never
    // sent, ordered so the rows of one cheque come together.
    const TSqlRows linhas = cn->Select(
        u"SELECT CH.Conta, CH.Status, CH.CMC7, CH.Data, C.DataDeVencimento, C.ValorDaConta, C.Acréscimos, C.Descontos, "
        "CH.Titular\n"
        "FROM Contas C INNER JOIN Contas_CH CH ON C.Código = CH.Conta\n"
        "WHERE (C.Código IN ("_s + inteiros(D.Contas) + u")) AND (C.Natureza = 1) AND (CH.CMC7 IS NOT NULL) AND ("_s
            + DataBase::SrvIsNull(u"CH.Status"_s, u"0"_s) + u" "_s + DataBase::SrvBwAnd() + u" "_s
            + QString::number(kEnviado) + u" = 0) AND (C.DataDePagamento IS NULL) AND (C.ContaCorrente = :Origem) AND "
              "(C.FormaDePagamento IN "_s + formasDeCheque() + u")\n"
              "ORDER BY CH.CMC7, C.Código"_s,
        {D.Origem});

    // Declared outside the block because it must outlive it: the file is opened inside and
    // committed at the very end. If an exception comes first, destroying the QSaveFile discards
    // what was written.
    std::unique_ptr<QSaveFile> arquivo;
    QString nome;
    if (!linhas.rows.isEmpty()) {
        DataBase::AssertDateTime();
        FuncoesInfo::TInfoContaCorrente cc;
        FuncoesInfo::GetInfoContaCorrente(D.Destino, cc);
        const QString descricao = u"'"_s + cc.Descricao + u"'"_s;
        // The bank details matter only when a file will be written. Missing data is reported field
        // by field before the test that accepts bank code 1 alone.
        if (cc.Banco <= 0) Funcoes::MyExcept_Sorry(u"banco não informado para a conta corrente "_s + descricao + u"."_s);
        if (cc.Agencia <= 0) Funcoes::MyExcept_Sorry(u"agência não informada para a conta corrente "_s + descricao + u"."_s);
        if (cc.Conta <= 0) Funcoes::MyExcept_Sorry(u"conta não informada para a conta corrente "_s + descricao + u"."_s);
        if (cc.Banco != 1) Funcoes::MyExcept_Sorry(u"banco não preparado para o envio de cheques."_s);

        TRemessa r;
        r.Banco = cc.Banco;
        r.Agencia = cc.Agencia;
        r.Conta = cc.Conta;
        r.DVAgencia = GanchosDeCobranca::DVAgencia_(cc.Banco, cc.Agencia);
        r.DVConta = GanchosDeCobranca::DVConta_(cc.Banco, cc.Agencia, cc.Conta);
        r.DVAgenciaConta = GanchosDeCobranca::DVAgencia_Conta_(cc.Banco, cc.Agencia, cc.Conta);
        FuncoesInfo::TInfoBanco b;
        FuncoesInfo::GetInfoBanco(cc.Banco, b);
        r.DescricaoDoBanco = b.Descricao;
        // A missing or non-numeric parameter makes toLongLong() return 0, and the agreement field
        // then goes out as 0.
        r.Convenio = Funcoes::StrParamValue(cc.Parametros, u"REMESSA DE CHEQUES"_s).trimmed().toLongLong();
        // Taken once and used for the folder, the records and the file name, so they agree even if
        // the minute or the day turns meanwhile.
        r.Agora = TDateTime::now();

        const QString pasta = Funcoes::InfoSessao().PastaDeTrabalho + u"CH/"_s + FuncoesEDI::DS_Int(3, cc.Banco) + u"/"_s
                              + r.Agora.toQDateTime().toString(u"yyyy.MM.dd"_s) + u"/"_s;
        // Creates the missing levels, and succeeds too when the folder is already there. For bank
        // 1 the path goes through "CH/001/" and a folder per day.
        if (!QDir().mkpath(pasta))
            Funcoes::MyExcept_Sorry(u"não é possível ao sistema acessar a pasta '"_s + pasta + u"'."_s);

        fmAguarde::Aguarde_Ative();
        // Closes the wait window however the block is left, exceptions included.
        const auto fecha = qScopeGuard([] { fmAguarde::Aguarde_Desative(); });
        // Values are read by position in the SELECT above: 2 is the CMC7, 3 the cheque's date, 4
        // the due date, 5 to 7 the amounts, 8 the holder. Changing that column list means changing
        // these numbers.
        for (const auto &l : linhas.rows) {
            const QString cmc7 = Funcoes::VarAsString(l.value(2));
            fmAguarde::Aguarde_Processe(QString(), u"Enviando..."_s, Funcoes::VarAsString(l.value(8)) + u"\nCMC7: "_s + cmc7);
            // The cheque's own date wins; the account's due date serves only when it is blank.
            TDateTime data = Funcoes::VarIsNullOrEmpty(l.value(3)) ? Funcoes::VarAsDateTime(l.value(4))
                                                                   : Funcoes::VarAsDateTime(l.value(3));
            // Net amount: 100 with 5 of additions and 2 of discounts goes out as 103.
            const Currency valor = Funcoes::VarAsCurrency(l.value(5)) + Funcoes::VarAsCurrency(l.value(6))
                                   - Funcoes::VarAsCurrency(l.value(7));
            // One cheque may cover several accounts, and the bank gets it once. Accounts of 60 and
            // 40 with the same CMC7 become one record of 100 bearing the later date. Comparing
            // with the last entry alone works because the rows come ordered by CMC7.
            if (r.Cheques.isEmpty() || r.Cheques.last().CMC7 != cmc7) r.Cheques << TCheque{cmc7, valor, data};
            else {
                TCheque &c = r.Cheques.last();
                c.Valor += valor;
                if (data.value() > c.Data.value()) c.Data = data;
            }
        }
        // Drawn after the bank and folder checks, so a deposit they refuse uses up no number.
        r.Numero = DataBase::Seq_ID(u"#DPCH"_s, QString(), 0, 2147483647);
        const QStringList registros = Registros(r, Funcoes::DadosDaEmpresa());
        nome = pasta + NomeDoArquivo(r.Numero, D.SessaoDoCaixa, r.Agora, D.NomeDaOrigem);
        fmAguarde::Aguarde_Processe(QString(), u"Gravando..."_s, u"Em: "_s + nome);
        // Written beside its name; it takes the name only after the commit below.
        arquivo = std::make_unique<QSaveFile>(nome);
        // Without this, Qt may write straight into the final file when it cannot create the
        // temporary one, and a deposit undone later would leave a file behind.
        arquivo->setDirectWriteFallback(false);
        // toLatin1() gives one byte per Latin-1 character, so accented names keep the
        // 240-character lines at 240 bytes.
        if (!arquivo->open(QIODevice::WriteOnly)
            || arquivo->write((registros.join(u"\r\n"_s) + u"\r\n"_s).toLatin1()) < 0)
            Funcoes::MyExcept_Sorry(u"não é possível arquivar a cobrança em '"_s + nome + u"'."_s);

        // Goes over the selected rows, not the merged cheques, so each account of a shared cheque
        // is marked. The bitwise OR keeps the other bits of Status, and a null counts as 0.
        for (const auto &l : linhas.rows)
            cn->Execute(u"UPDATE Contas_CH SET Status = "_s + DataBase::SrvIsNull(u"Status"_s, u"0"_s) + u" "_s
                            + DataBase::SrvBwOr() + u" "_s + QString::number(kEnviado) + u" WHERE Conta = :Conta"_s,
                        {l.value(0)});
    }

    // Every ticked account moves, or none: one settled or moved meanwhile undoes the deposit.
    const QString mover = u"UPDATE Contas SET DataDeEdição = "_s + DataBase::SrvNow() + u", DataDeRecebimento = "_s
                          + DataBase::SrvNow()
                          + u", ContaCorrente = :Destino WHERE (Código = :Conta) AND (DataDePagamento IS NULL) AND "
                            "(ContaCorrente = :Origem) AND (FormaDePagamento IN "_s
                          + formasDeCheque() + u") AND (Natureza = 1)"_s;
    // The WHERE repeats the conditions of an open cheque, so an affected count other than 1 means
    // the account no longer meets them. A code given twice also fails, because its first update
    // has already taken it out of the origin.
    for (const qint32 c : D.Contas)
        if (cn->Execute(mover, {D.Destino, c, D.Origem}) != 1)
            Funcoes::MyExcept_Sorry(u"a conta "_s + FuncoesGerais::MultID(c)
                                    + u" não está mais em aberto na conta corrente de origem. Nenhum cheque foi transferido."_s);
    // The database goes first, so a file with its final name does not appear for a deposit that
    // was undone.
    transacao.Commit();
    if (arquivo && !arquivo->commit())
        Funcoes::MyExcept_Sorry(u"não é possível arquivar a cobrança em '"_s + nome + u"'."_s);
    return nome;
}

// An empty name means no file was written, and the message then leaves the path out.
QString Mensagem(const QString &Arquivo)
{
    QString t = u"Transferência de cheques efetuada com sucesso."_s;
    if (!Arquivo.isEmpty()) t += u"\r\n\r\nArquivo remessa gravado em:\r\n'"_s + QDir::toNativeSeparators(Arquivo) + u"'."_s;
    return t;
}

} // namespace DepositoDeCheques

// =============================================================================================
// The dialog

T_fmDLTransferencia_CH::T_fmDLTransferencia_CH(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDLTransferencia_CH"_s);
    setWindowTitle(u"Transferir Cheques"_s);
    // Starts without SQL; Buscar() supplies it once the origin is known.
    qeContas = ControlesLigados::Lista(this, "qeContas", QString());
    qeContasCorrentes = ControlesLigados::Lista(this, "qeContasCorrentes",
                                                u"SELECT Código, Descrição FROM ContasCorrentes WHERE "_s
                                                    + DataBase::SrvByteInByteSet(int(DataBase::GroupSet()), u"Regras"_s, false)
                                                    + u" ORDER BY Ativo DESC, Código"_s);
    TField *f = campo("ContaCorrenteOrigem", TFieldType::Smallint);
    f->Required = true;
    f->DisplayLabel = u"Conta corrente origem"_s;
    f = campo("Data", TFieldType::DateTime);
    f->Required = true;
    f->DisplayLabel = u"Data"_s;
    f->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
    f = campo("ContaCorrenteDestino", TFieldType::Smallint);
    f->Required = true;
    f->DisplayLabel = u"Conta corrente"_s;

    QWidget *p = pnCampos;
    lcContaCorrenteOrigem = ControlesLigados::Consulta(p, "lcContaCorrenteOrigem", dsDados, u"ContaCorrenteOrigem"_s,
                                                       qeContasCorrentes, u"Descrição"_s, {});
    lcContaCorrenteDestino = ControlesLigados::Consulta(p, "lcContaCorrenteDestino", dsDados, u"ContaCorrenteDestino"_s,
                                                        qeContasCorrentes, u"Descrição"_s, {});
    edData = ControlesLigados::Ligado<TDBEdit>(p, "edData", dsDados, u"Data"_s);
    // The date is set when the record is created and only shown here, so it takes no focus either.
    edData->setReadOnly(true);
    edData->setFocusPolicy(Qt::NoFocus);
    buBuscar = new QPushButton(u"+"_s, p);
    buBuscar->setObjectName(u"buBuscar"_s);
    buMarcar = new QPushButton(u"->"_s, p);
    buMarcar->setObjectName(u"buMarcar"_s);
    buDesmarcar = new QPushButton(u"<-"_s, p);
    buDesmarcar->setObjectName(u"buDesmarcar"_s);
    lbContas = new QListWidget(p);
    lbContas->setObjectName(u"lbContas"_s);
    lbSelecionado = new QLabel(p);
    lbSelecionado->setObjectName(u"lbSelecionado"_s);

    const auto rotulo = [p](const QString &t, QWidget *w) {
        auto *l = new QLabel(t, p);
        l->setBuddy(w);
        return l;
    };
    auto *lay = new QVBoxLayout(p);
    auto *topo = new QFormLayout;
    auto *origem = new QHBoxLayout;
    origem->addWidget(lcContaCorrenteOrigem, 1);
    origem->addWidget(rotulo(u"&Data:"_s, edData));
    origem->addWidget(edData);
    topo->addRow(rotulo(u"&Conta corrente origem:"_s, lcContaCorrenteOrigem), origem);
    lay->addLayout(topo);
    auto *meio = new QHBoxLayout;
    meio->addWidget(lbContas, 1);
    auto *botoes = new QVBoxLayout;
    botoes->addWidget(buBuscar);
    botoes->addWidget(buMarcar);
    botoes->addWidget(buDesmarcar);
    botoes->addStretch();
    meio->addLayout(botoes);
    lay->addLayout(meio, 1);
    lay->addWidget(lbSelecionado);
    auto *baixo = new QFormLayout;
    baixo->addRow(rotulo(u"&Conta corrente para depósito:"_s, lcContaCorrenteDestino), lcContaCorrenteDestino);
    lay->addLayout(baixo);
    // the operator's order: the origin, its search and ticks, the list, the bank
    setTabOrder(lcContaCorrenteOrigem, buBuscar);
    setTabOrder(buBuscar, buMarcar);
    setTabOrder(buMarcar, buDesmarcar);
    setTabOrder(buDesmarcar, lbContas);
    setTabOrder(lbContas, lcContaCorrenteDestino);

    fm::Handle(buBuscar, &QPushButton::clicked, this, [this] { Buscar(true); });
    // Setting each check state emits itemChanged, so the flag holds those back and the totals are
    // computed once at the end. The button handlers keep their own copy of this lambda because it
    // is local to the constructor.
    const auto marcaTudo = [this](bool marca) {
        aplicando_ = true;
        for (int i = 0; i < lbContas->count(); ++i) lbContas->item(i)->setCheckState(marca ? Qt::Checked : Qt::Unchecked);
        aplicando_ = false;
        totais();
    };
    fm::Handle(buMarcar, &QPushButton::clicked, this, [this, marcaTudo] {
        // On an empty list the button searches first and then ticks what was found; otherwise it
        // ticks the rows already shown without querying again.
        if (lbContas->count() == 0) Buscar(false);
        marcaTudo(true);
    });
    fm::Handle(buDesmarcar, &QPushButton::clicked, this, [marcaTudo] { marcaTudo(false); });
    connect(lbContas, &QListWidget::itemChanged, this, [this] {
        if (!aplicando_) totais();
    });
    totais();
}

T_fmDLTransferencia_CH::~T_fmDLTransferencia_CH() = default;

TField *T_fmDLTransferencia_CH::campo(const char *Nome, TFieldType Tipo)
{
    const QString n = QString::fromUtf8(Nome);
    tbParametros->AddFieldDef(n, Tipo, 0);
    return tbParametros->AddField(n, Tipo, fkData, 0);
}

void T_fmDLTransferencia_CH::FormShow()
{
    DataBase::AbreDataSet(qeContasCorrentes);
    for (TDBLookupComboBox *l : {lcContaCorrenteOrigem, lcContaCorrenteDestino}) l->RefreshList();
    T_fmDT::FormShow();
}

// An open cash register decides the origin, and the last saved choice applies only when there is
// none. A result of 0 leaves the field blank for the operator.
void T_fmDLTransferencia_CH::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_fmDT::tbParametrosNewRecord(DataSet);
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const int origem = caixa && caixa->CaixaAberto() ? caixa->ContaCorrente() : ReadControlConfig(lcContaCorrenteOrigem, 0);
    if (origem > 0) DataSet->FieldByName(u"ContaCorrenteOrigem"_s)->SetAsInteger(origem);
    DataSet->FieldByName(u"Data"_s)->SetAsDateTime(TDateTime::now());
    const int destino = ReadControlConfig(lcContaCorrenteDestino, 0);
    if (destino > 0) DataSet->FieldByName(u"ContaCorrenteDestino"_s)->SetAsInteger(destino);
}

// Rebuilds the list from the database, so earlier ticks are lost; a caller that wants to keep them
// must restore them, as tbParametrosBeforePost() does after a failure.
void T_fmDLTransferencia_CH::Buscar(bool Marcar)
{
    const qint16 origem = qint16(tbParametros->FieldByName(u"ContaCorrenteOrigem"_s)->AsInteger());
    qeContas->Close();
    qeContas->SetSQL(DepositoDeCheques::SQLDaBusca(origem));
    qeContas->Open();
    // Adding and configuring items emits itemChanged several times per row. With the flag set,
    // totais() does not run on half-built items and is called once after the loop.
    aplicando_ = true;
    lbContas->clear();
    for (qeContas->First(); !qeContas->Eof(); qeContas->Next()) {
        const auto fld = [this](const char *n) { return qeContas->FieldByName(QString::fromUtf8(n)); };
        QString cheque = fld("CMC7")->AsString().trimmed();
        // The search excludes a null CMC7 but not a blank one, which is shown by a number composed
        // from the bank fields.
        if (cheque.isEmpty())
            cheque = FuncoesGerais::NumeroDoCheque2(fld("Banco")->AsInteger(), fld("Agência")->AsInteger(),
                                                    fld("Conta2")->AsLargeInt(), fld("DVConta2")->AsString(),
                                                    fld("Série")->AsString(), fld("Número")->AsLargeInt(),
                                                    fld("DVNúmero")->AsString());
        const Currency valor = fld("ValorDaConta")->AsCurrency() + fld("Acréscimos")->AsCurrency() - fld("Descontos")->AsCurrency();
        const qint32 codigo = fld("Código")->AsInteger();
        auto *item = new QListWidgetItem(cheque + u"   "_s + fld("DataDeVencimento")->AsDateTime().date().toString(u"dd/MM/yyyy"_s)
                                             + u"   "_s + Funcoes::MyFormatFloat2(false, 2, valor).rightJustified(14),
                                         lbContas);
        // Marcadas() reads the account code from this role and totais() the net value from the
        // next one, so the visible text never has to be parsed.
        item->setData(Qt::UserRole, codigo);
        item->setData(Qt::UserRole + 1, QVariant::fromValue(valor.toDouble()));
        // The check box needs both this flag and a check state, so the state is set even for
        // unticked rows.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Marcar ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(u"Conta: "_s + FuncoesGerais::MultID(codigo) + u"\r\nHistórico: "_s + fld("Histórico")->AsString()
                         + u"\r\nCliente: "_s + fld("Cliente")->AsString());
    }
    qeContas->Close();
    aplicando_ = false;
    totais();
}

QList<qint32> T_fmDLTransferencia_CH::Marcadas() const
{
    QList<qint32> r;
    for (int i = 0; i < lbContas->count(); ++i)
        if (lbContas->item(i)->checkState() == Qt::Checked) r << lbContas->item(i)->data(Qt::UserRole).toInt();
    return r;
}

// Recounts the whole list each time instead of adjusting a running sum, so it is right after any
// mix of single and bulk ticks.
void T_fmDLTransferencia_CH::totais()
{
    int n = 0;
    Currency total;
    for (int i = 0; i < lbContas->count(); ++i)
        if (lbContas->item(i)->checkState() == Qt::Checked) {
            ++n;
            total += Currency::fromDouble(lbContas->item(i)->data(Qt::UserRole + 1).toDouble());
        }
    lbSelecionado->setText(Funcoes::Concorda(u"Selecionado*s"_s, u' ', n) + u": "_s + Funcoes::MyFormatInt(n) + u"   "_s
                           + Funcoes::MyFormatFloat2(false, 2, total));
}

// Runs the deposit inside the post, so an exception here stops the record from being posted. The
// checks on equal accounts and on an empty selection are made again by Deposita(); here they also
// move the focus to the control at fault.
void T_fmDLTransferencia_CH::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    DepositoDeCheques::TDeposito d;
    d.Origem = qint16(DataSet->FieldByName(u"ContaCorrenteOrigem"_s)->AsInteger());
    d.Destino = qint16(DataSet->FieldByName(u"ContaCorrenteDestino"_s)->AsInteger());
    d.Contas = Marcadas();
    d.NomeDaOrigem = lcContaCorrenteOrigem->currentText();
    if (d.Origem == d.Destino) {
        lcContaCorrenteOrigem->setFocus();
        Funcoes::MyExcept_Please(u"informe as contas correntes origem e destino dever ser diferentes."_s);
    }
    if (d.Contas.isEmpty()) {
        lbContas->setFocus();
        Funcoes::MyExcept_Please(u"selecione as contas para a baixa."_s);
    }
    // Saved before the deposit is attempted, so both accounts are remembered even when it fails.
    WriteControlConfig(lcContaCorrenteOrigem, int(d.Origem), true);
    WriteControlConfig(lcContaCorrenteDestino, int(d.Destino), true);
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // A value above 0 makes NomeDoArquivo() use the session number; 0 selects the time stamp and
    // origin name.
    d.SessaoDoCaixa = caixa && caixa->CaixaAberto() ? caixa->Sessao : 0;
    try {
        Arquivo = DepositoDeCheques::Deposita(d);
    } catch (...) {
        // what changed meanwhile shows at once, the operator's ticks kept on what is still there
        Buscar(false);
        // Buscar() has already cleared the flag, so it is set again for the ticks. With accounts
        // 5, 7 and 9 chosen and 7 settled meanwhile, only 5 and 9 are ticked again.
        aplicando_ = true;
        for (int i = 0; i < lbContas->count(); ++i)
            if (d.Contas.contains(lbContas->item(i)->data(Qt::UserRole).toInt())) lbContas->item(i)->setCheckState(Qt::Checked);
        aplicando_ = false;
        totais();
        // The original error must go on, or the record would be posted as if the deposit had
        // worked.
        throw;
    }
    const QString texto = DepositoDeCheques::Mensagem(Arquivo);
    Funcoes::Mensagem(texto);
    // The slip is printed without asking, and only while the cash register is open.
    if (caixa && caixa->CaixaAberto()) caixa->ImprimeDocumento(u"TRANSFERÊNCIA"_s, texto, 0, true, 0);
}
