/*
 * Moves values between two current accounts and reports what was written. The dialog gathers both
 * accounts, a date, a memo and seven form/value pairs in a parameter table, and posting that
 * record triggers the save: tbParametrosBeforePost() builds the transfer and hands it to Grava().
 * Grava() returns the codes it created, and Relatorio(), the screen message and the voucher are
 * built from those codes and the same input lines. regras() keeps the pairs filled from the top
 * without gaps, while aplicando_ stops the field events it causes from running the rules again.
 */
#include "finance/fmDLTransferencia.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "records/InfoRecebimento.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace fmDLTransferencia {

namespace {

// Pads on the left to twelve characters so the values line up; a longer text is kept whole, not
// cut.
QString moeda12(Currency v) { return Funcoes::FormatFloat(u",0.00"_s, v.toDouble()).rightJustified(12); }
// 7 becomes "007"; a code of four or more digits stays as it is.
QString codigo000(int c) { return QString::number(c).rightJustified(3, u'0'); }

// A form without its own abbreviation shows the first three letters of its description in
// capitals, so "Dinheiro" prints as "DIN".
QString siglaDaForma(qint16 forma)
{
    FuncoesInfo::TInfoFormaDePagamento info;
    FuncoesInfo::GetInfoFormaDePagamento(forma, info);
    if (!info.Sigla.isEmpty()) return info.Sigla;
    return info.Descricao.left(3).toUpper();
}

} // namespace

void VerificaDireito()
{
    // Asked once for debits (-1) and once for credits (1), since a transfer settles both; lacking
    // either one is enough to refuse.
    if (!FuncoesCaixa::AcessoFinanceiro2(4, -1, TDateTime()) || !FuncoesCaixa::AcessoFinanceiro2(4, 1, TDateTime()))
        Funcoes::MyExcept_Sorry(u"usuário/computador não habilitado para baixar contas."_s);
}

// Both refusals come before the transaction starts. The launch is written first because each
// account row carries its code. Each usable line then adds one debit and one credit, so Debitos
// and Creditos have the same length and position i in both refers to the same line.
TResultado Grava(const TTransferencia &T)
{
    if (T.Origem == T.Destino)
        Funcoes::MyExcept(u"As Contas Correntes de origem e destino devem ser diferentes."_s);
    VerificaDireito();
    QString historico;
    FuncoesGerais::TipoToHistorico(210, true, historico);
    Currency total;
    for (const TLinhaDeValor &l : T.Linhas) total += l.Valor;

    FuncoesGrava::TInfoLancamento lancamento;
    lancamento.Tipo = 0;
    lancamento.Status = 256;
    lancamento.Unidade = Funcoes::UnidadeLocal();
    lancamento.Historico = historico;
    lancamento.CentroDeResultado = 0;
    lancamento.Cliente = u"0"_s;
    lancamento.Fornecedor = u"0"_s;
    lancamento.Memorando = T.Memorando;
    lancamento.DataDeEmissao = T.Data;
    lancamento.ValorDoLancamento = total;

    TResultado r;
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    DataBase::TTransacao transacao;
    // lancamento goes in without a code; the call fills Codigo, which the account rows below
    // depend on.
    FuncoesGrava::SetLancamento(1, lancamento, false);
    r.Lancamento = lancamento.Codigo;
    for (const TLinhaDeValor &l : T.Linhas) {
        // Unused pairs of the dialog arrive as lines without a form or a value. Relatorio()
        // repeats this test, so the two must change together or its positions stop matching the
        // codes.
        if (l.Valor <= Currency() || l.FormaDePagamento <= 0) continue;
        // -1 takes the value out of the origin and 1 puts it into the destination. Lines of 100
        // and 50 give four accounts in this order: debit 100, credit 100, debit 50, credit 50.
        for (const int natureza : {-1, 1}) {
            FuncoesGrava::TInfoConta c;
            c.Lancamento = lancamento.Codigo;
            c.Natureza = qint16(natureza);
            c.ContaCorrente = natureza < 0 ? T.Origem : T.Destino;
            c.FormaDePagamento = l.FormaDePagamento;
            c.ValorDaConta = l.Valor;
            c.DataDeVencimento = c.DataDeRecebimento = c.DataDePagamento = T.Data;
            // the cash side of a withdrawal or supply is marked with this login, so the cash
            // session's position counts it
            const bool ladoDoCaixa = (T.Modo == -1 && natureza < 0) || (T.Modo == 1 && natureza > 0);
            // Mode -1 puts the session number on the debit alone, mode 1 on the credit alone, and
            // mode 0 leaves 0 on both sides.
            c.ConexaoDoRecebimento = c.ConexaoDoPagamento = ladoDoCaixa ? conexao : 0;
            c.Status = 0;
            FuncoesGrava::SetConta(1, c);
            (natureza < 0 ? r.Debitos : r.Creditos) << c.Codigo;
        }
    }
    transacao.Commit();
    return r;
}

// Filters the lines exactly as Grava() did, so index i means the same line in linhas, Debitos and
// Creditos. With lines of 100, 0 and 50, linhas keeps 100 and 50, and the second debit code prints
// beside 50.
QString Relatorio(const TTransferencia &T, const TResultado &R, const QString &NomeDaOrigem, const QString &NomeDoDestino)
{
    Currency total;
    QList<TLinhaDeValor> linhas;
    for (const TLinhaDeValor &l : T.Linhas)
        if (l.Valor > Currency() && l.FormaDePagamento > 0) linhas << l;
    for (const TLinhaDeValor &l : T.Linhas) total += l.Valor;
    QStringList t;
    t << u"Lançamento.: "_s + FuncoesGerais::MultID(R.Lancamento);
    t << u"Data.......: "_s + Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, T.Data);
    if (!T.Memorando.isEmpty()) t << u"Memorando..: "_s + T.Memorando;
    t << u"Valor Total: "_s + moeda12(total);
    t << u"SAQUE    "_s + codigo000(T.Origem) + u' ' + NomeDaOrigem;
    // Bounded by both lists, so a result with fewer codes than lines ends the section early
    // instead of reading past the end.
    for (int i = 0; i < R.Debitos.size() && i < linhas.size(); ++i) {
        t << u"Conta......: "_s + FuncoesGerais::MultID(R.Debitos.at(i));
        t << u"Valor......: "_s + moeda12(linhas.at(i).Valor) + u' ' + siglaDaForma(linhas.at(i).FormaDePagamento);
    }
    t << u"DEPÓSITO "_s + codigo000(T.Destino) + u' ' + NomeDoDestino;
    for (int i = 0; i < R.Creditos.size() && i < linhas.size(); ++i) {
        t << u"Conta......: "_s + FuncoesGerais::MultID(R.Creditos.at(i));
        t << u"Valor......: "_s + moeda12(linhas.at(i).Valor) + u' ' + siglaDaForma(linhas.at(i).FormaDePagamento);
    }
    return t.join(u'\n');
}

bool TransferirValores(int Modo, qint32 *Codigo)
{
    // a missing right refuses to open; the program goes on
    VerificaDireito();
    T_fmDLTransferencia dialogo(Modo, QApplication::activeWindow());
    dialogo.exec();
    // Written on a cancelled dialog too, where it is still the initial 0.
    if (Codigo) *Codigo = dialogo.Conta;
    return dialogo.Confirmed && dialogo.Conta > 0;
}

} // namespace fmDLTransferencia

using namespace fmDLTransferencia;

namespace {

// Splits the spare width in two, the odd space going to the right: "RESPONSÁVEL" has 11
// characters, so in 30 it gets 9 spaces before and 10 after. Text wider than largura gets no
// padding and is not cut.
QString centrado(const QString &t, int largura)
{
    const int antes = std::max(0, (largura - int(t.size())) / 2);
    return (QString(antes, u' ') + t).leftJustified(largura);
}

// Field names count from 1 while the loops count from 0: index 0 is "FormaDePagamento1" with
// "Valor1".
QString nomeDaForma(int i) { return u"FormaDePagamento"_s + QString::number(i + 1); }
QString nomeDoValor(int i) { return u"Valor"_s + QString::number(i + 1); }

} // namespace

// Defines the fields of tbParametros first and then the controls bound to them by name. The event
// handlers look fields up when they run, which is why they may mention "Total" before it is added.
T_fmDLTransferencia::T_fmDLTransferencia(int Modo, QWidget *parent) : T_dt(parent), modo_(Modo)
{
    setObjectName(u"fmDLTransferencia"_s);
    setWindowTitle(Modo == -1 ? u"Sangria"_s : Modo == 1 ? u"Suprimento"_s : u"Transferir"_s);
    CloseAfterOK = true;

    qeContasCorrentes = new TQuery(this);
    qeContasCorrentes->setObjectName(u"qeContasCorrentes"_s);
    dsContasCorrentes = new TDataSource(this);
    dsContasCorrentes->SetDataSet(qeContasCorrentes);
    qeFormas = new TQuery(this);
    qeFormas->setObjectName(u"qeFormas"_s);
    qeFormas->SetSQL(u"SELECT Código, Descrição FROM FormasDePagamento WHERE Ativo = 1 ORDER BY Código"_s);
    dsFormas = new TDataSource(this);
    dsFormas->SetDataSet(qeFormas);

    const auto campo = [this](const QString &nome, TFieldType tipo, int tamanho = 0) {
        tbParametros->AddFieldDef(nome, tipo, tamanho);
        return tbParametros->AddField(nome, tipo, fkData, tamanho);
    };
    TField *origem = campo(u"ContaCorrenteOrigem"_s, TFieldType::Smallint);
    origem->Required = true;
    origem->DisplayLabel = u"CC Origem"_s;
    TField *destino = campo(u"ContaCorrenteDestino"_s, TFieldType::Smallint);
    destino->Required = true;
    destino->DisplayLabel = u"CC Destino"_s;
    TField *data = campo(u"Data"_s, TFieldType::DateTime);
    data->Required = true;
    data->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
    campo(u"Memorando"_s, TFieldType::String, 60);
    for (int i = 0; i < 7; ++i) {
        TField *f = campo(nomeDaForma(i), TFieldType::Smallint);
        f->DisplayLabel = u"Forma de pagamento "_s + QString::number(i + 1);
        TField *v = campo(nomeDoValor(i), TFieldType::Currency);
        v->DisplayFormat = u",0.00"_s;
        v->DisplayLabel = u"Valor "_s + QString::number(i + 1);
        // A changed value only refreshes the total, while a changed form runs all of regras(),
        // since it can open or close the pairs after it. Values cleared by regras() are ignored
        // here because it adds them up again at its end.
        v->OnChange = [this](TField *) {
            if (aplicando_) return;
            Currency total;
            for (int j = 0; j < 7; ++j) total += tbParametros->FieldByName(nomeDoValor(j))->AsCurrency();
            tbParametros->FieldByName(u"Total"_s)->SetAsCurrency(total);
        };
        f->OnChange = [this](TField *) { regras(); };
    }
    // Only the first pair is mandatory at the outset. Afterwards regras() sets Required on each
    // value according to whether its form is chosen.
    tbParametros->FieldByName(u"FormaDePagamento1"_s)->Required = true;
    tbParametros->FieldByName(u"Valor1"_s)->Required = true;
    TField *total = campo(u"Total"_s, TFieldType::Currency);
    total->DisplayFormat = u",0.00"_s;

    auto *grade = new QGridLayout;
    const auto rotulo = [this, grade](const QString &texto, QWidget *w, int linha, int coluna) {
        auto *l = new QLabel(texto, pnCampos);
        l->setBuddy(w);
        grade->addWidget(l, linha, coluna);
        grade->addWidget(w, linha, coluna + 1);
    };
    lcContaCorrenteOrigem = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"lcContaCorrenteOrigem"_s,
                                                        u"ContaCorrenteOrigem"_s, dsContasCorrentes);
    lcContaCorrenteDestino = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"lcContaCorrenteDestino"_s,
                                                         u"ContaCorrenteDestino"_s, dsContasCorrentes);
    const auto edit = [this](const char *nome, const char *f) {
        auto *e = new TDBEdit(pnCampos);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(dsDados);
        e->SetDataField(QString::fromUtf8(f));
        return e;
    };
    edData = edit("edData", "Data");
    edMemorando = edit("edMemorando", "Memorando");
    rotulo(u"CC &Origem:"_s, lcContaCorrenteOrigem, 0, 0);
    rotulo(u"CC &Destino:"_s, lcContaCorrenteDestino, 1, 0);
    rotulo(u"D&ata:"_s, edData, 2, 0);
    rotulo(u"&Memorando:"_s, edMemorando, 3, 0);
    for (int i = 0; i < 7; ++i) {
        lcFormaDePagamento[i] = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"lcFormaDePagamento"_s + QString::number(i + 1),
                                                            nomeDaForma(i), dsFormas);
        if (i > 0) lcFormaDePagamento[i]->setPlaceholderText(u"(Nenhuma)"_s);
        edValor[i] = new TDBNumericEdit(pnCampos);
        edValor[i]->setObjectName(u"edValor"_s + QString::number(i + 1));
        edValor[i]->SetDataSource(dsDados);
        edValor[i]->SetDataField(nomeDoValor(i));
        rotulo(u"Forma &"_s + QString::number(i + 1) + u':', lcFormaDePagamento[i], 4 + i, 0);
        // Column 0 has the label and column 1 the form, leaving column 2 for the value. Pairs fill
        // rows 4 to 10, so the total in row 11 lands right under the values.
        grade->addWidget(edValor[i], 4 + i, 2);
    }
    edTotal = new TDBNumericEdit(pnCampos);
    edTotal->setObjectName(u"edTotal"_s);
    edTotal->SetDataSource(dsDados);
    edTotal->SetDataField(u"Total"_s);
    edTotal->setReadOnly(true);
    QFont negrito = edTotal->font();
    negrito.setBold(true);
    edTotal->setFont(negrito);
    rotulo(u"Total:"_s, edTotal, 11, 1);
    // QWidget::setLayout() does not replace an existing layout, so the one already on the panel
    // has to go first.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
}

T_fmDLTransferencia::~T_fmDLTransferencia() = default;

void T_fmDLTransferencia::FormShow()
{
    // the accounts this user may move: those of his rules (every one with "opTodasCC"), or
    // only the cash register's
    bool ou = false;
    // ou is passed by reference and decides how the condition is joined below, so it must be read
    // after this call: true adds accounts with OR, false narrows the list with AND.
    const QString caixa = T_dmVendas::CondicaoDoCaixa(ou);
    // Inactive accounts are not filtered out, only sorted after the active ones.
    qeContasCorrentes->SetSQL(u"SELECT Código, Descrição, Ativo FROM ContasCorrentes WHERE "_s +
                              DataBase::SrvByteInByteSet(int(DataBase::GroupSet()), u"Regras"_s, false) +
                              (ou ? u" OR "_s : u" AND "_s) + caixa + u" ORDER BY Ativo DESC, Código"_s);
    DataBase::AbreDataSet(qeContasCorrentes);
    DataBase::AbreDataSet(qeFormas);
    for (TDBLookupComboBox *l : {lcContaCorrenteOrigem, lcContaCorrenteDestino}) l->RefreshList();
    for (TDBLookupComboBox *l : lcFormaDePagamento) l->RefreshList();
    T_dt::FormShow();
    // Comes after the base class has shown the form, because regras() returns at once while
    // tbParametros is inactive.
    regras();
}

// Proposes the cash register's account on the side the mode fixes; without a cash printer or an
// account number the field stays blank. The first form starts as code 1 and the others as last
// saved.
void T_fmDLTransferencia::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_dt::tbParametrosNewRecord(DataSet);
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const int conta = caixa ? caixa->ContaCorrente() : 0;
    if (modo_ == -1 && conta > 0) tbParametros->FieldByName(u"ContaCorrenteOrigem"_s)->SetAsInteger(conta);
    if (modo_ == 1 && conta > 0) tbParametros->FieldByName(u"ContaCorrenteDestino"_s)->SetAsInteger(conta);
    tbParametros->FieldByName(u"FormaDePagamento1"_s)->SetAsInteger(1);
    // Goes upwards because each changed form runs regras(), which clears a form whose predecessor
    // is blank; filling form 3 before form 2 would lose it.
    for (int i = 1; i < 7; ++i) {
        const int forma = ReadFormConfig(lcFormaDePagamento[i]->objectName(), 0);
        if (forma > 0) tbParametros->FieldByName(nomeDaForma(i))->SetAsInteger(forma);
    }
}

void T_fmDLTransferencia::ControlEnter(QWidget *Sender)
{
    T_dt::ControlEnter(Sender);
    // The current time is proposed on entering an empty field, and selected so that typing
    // replaces it. A date already there is left alone.
    if (Sender == edData && tbParametros->FieldByName(u"Data"_s)->IsNull()) {
        tbParametros->FieldByName(u"Data"_s)->SetAsDateTime(TDateTime::now());
        edData->selectAll();
    }
}

// Walks the pairs from the top, with anterior telling whether the previous pair has a form. With
// forms 1, blank and 5, the first pair is open, the second can be chosen but has no value, and the
// third is disabled and its 5 cleared. Clearing fields fires their OnChange, hence the aplicando_
// guard around the whole pass.
void T_fmDLTransferencia::regras()
{
    if (aplicando_ || !tbParametros->Active()) return;
    aplicando_ = true;
    lcContaCorrenteOrigem->setEnabled(modo_ != -1);
    lcContaCorrenteDestino->setEnabled(modo_ != 1);
    bool anterior = true;
    for (int i = 0; i < 7; ++i) {
        TField *forma = tbParametros->FieldByName(nomeDaForma(i));
        TField *valor = tbParametros->FieldByName(nomeDoValor(i));
        lcFormaDePagamento[i]->setEnabled(anterior);
        if (!anterior && !forma->IsNull()) forma->Clear();
        const bool comForma = anterior && !forma->IsNull() && forma->AsInteger() > 0;
        edValor[i]->setEnabled(comForma);
        valor->Required = comForma;
        if (!comForma && !valor->IsNull()) valor->Clear();
        anterior = comForma;
    }
    // The value handlers stayed silent during the pass, so the total has to be summed here.
    Currency total;
    for (int j = 0; j < 7; ++j) total += tbParametros->FieldByName(nomeDoValor(j))->AsCurrency();
    tbParametros->FieldByName(u"Total"_s)->SetAsCurrency(total);
    aplicando_ = false;
}

// The save happens inside the post: an exception from Grava() leaves this handler before Conta is
// set. All seven pairs are passed on, used or not, since Grava() does the filtering.
void T_fmDLTransferencia::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    TTransferencia t;
    t.Modo = modo_;
    t.Origem = qint16(tbParametros->FieldByName(u"ContaCorrenteOrigem"_s)->AsInteger());
    t.Destino = qint16(tbParametros->FieldByName(u"ContaCorrenteDestino"_s)->AsInteger());
    t.Data = tbParametros->FieldByName(u"Data"_s)->AsDateTime();
    t.Memorando = tbParametros->FieldByName(u"Memorando"_s)->AsString();
    for (int i = 0; i < 7; ++i)
        t.Linhas << TLinhaDeValor{qint16(tbParametros->FieldByName(nomeDaForma(i))->AsInteger()),
                           tbParametros->FieldByName(nomeDoValor(i))->AsCurrency()};
    // Grava() refuses this too; testing it here allows the focus to go to the origin first.
    if (t.Origem == t.Destino) {
        lcContaCorrenteOrigem->setFocus();
        Funcoes::MyExcept(u"As Contas Correntes de origem e destino devem ser diferentes."_s);
    }
    const TResultado r = fmDLTransferencia::Grava(t);
    Conta = r.Debitos.isEmpty() ? 0 : r.Debitos.first();
    // Saved only after Grava() succeeds, under the same control names tbParametrosNewRecord()
    // reads. The first form is left out because it starts as 1 each time.
    for (int i = 1; i < 7; ++i)
        WriteFormConfig(lcFormaDePagamento[i]->objectName(), tbParametros->FieldByName(nomeDaForma(i))->AsInteger(), true);
    depoisDeGravar(t, r);
}

// The transfer is already committed when this runs, so declining the voucher does not affect it.
// Without a cash printer it ends after the message.
void T_fmDLTransferencia::depoisDeGravar(const TTransferencia &t, const TResultado &r)
{
    QString texto = fmDLTransferencia::Relatorio(t, r, lcContaCorrenteOrigem->currentText(), lcContaCorrenteDestino->currentText());
    Funcoes::Mensagem(u"Transferência efetuada com sucesso.\r\n\r\n"_s + texto);
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    if (!caixa) return;
    if (Funcoes::Confirma(u"Você quer imprimir um comprovante?"_s)) {
        const int colunas = caixa->Colunas();
        // Adds a signature line at the right edge: on 48 columns, 18 spaces and 30 underscores,
        // with the caption centred under those same 30.
        texto += u"\n\n\n\n"_s + QString(30, u'_').rightJustified(colunas) + u'\n' +
                 centrado(u"RESPONSÁVEL"_s, 30).rightJustified(colunas);
        caixa->ImprimeDocumento(modo_ == -1  ? u"SANGRIA"_s
                                : modo_ == 1 ? u"SUPRIMENTO"_s
                                             : u"TRANFERÊNCIA DE VALORES"_s,
                                texto, 0, true, 0);
    }
    // Independent of the answer about the voucher. A plain transfer (mode 0) is not reported to
    // the fiscal printer, so the else below can only be mode 1.
    if (caixa->EhFiscal() && modo_ != 0) {
        TAInfoRecebimento valores;
        for (const TLinhaDeValor &l : t.Linhas)
            if (l.Valor > Currency() && l.FormaDePagamento > 0) valores << TInfoRecebimento{0, l.FormaDePagamento, l.Valor};
        if (modo_ == -1) caixa->Sangria(valores);
        else caixa->Suprimento(valores);
    }
}
