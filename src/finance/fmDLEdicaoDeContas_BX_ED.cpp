/*
 * Edits the additions and discounts of one account held by the caller, and writes nothing to the
 * database. Edita stores a pointer to that account before running the dialog; FormShow copies the
 * account into the dataset's fields and reads its launch for the label. While the operator types,
 * the field handlers recompute the total and check the discount, and the post handler copies both
 * charges back through the pointer.
 */
#include "finance/fmDLEdicaoDeContas_BX_ED.h"

#include "core/db/Conexao.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/fmDLEdicaoDeContas_BX.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

namespace {

const QString edCodigoCampo = QStringLiteral("Código");
const QString edVencimentoCampo = QStringLiteral("DataDeVencimento");
const QString edValorCampo = QStringLiteral("ValorDaConta");
const QString edAcrescimosCampo = QStringLiteral("Acréscimos");
const QString edDescontosCampo = QStringLiteral("Descontos");
const QString edTotalCampo = QStringLiteral("ValorTotal");

// The account's launch as the operator knows it, one item a line.
QString descricaoDoLancamento(qint32 Conta)
{
    // An account without its launch, unit or history gives no row, while customer and supplier may
    // each be missing. The columns are read below by position, 0 to 9, so the select list and
    // those indexes must change together.
    const TSqlRows r = TConnection::Default()->Select(
        QStringLiteral("SELECT U.Nome AS Unidade, H.Descrição AS Histórico, L.Cliente, Cl.Nome AS ClienteNome, L.Fornecedor, "
                       "Fr.Nome AS FornecedorNome, L.Memorando, L.NF, L.NFSérie, L.DataDeEmissão\n"
                       "FROM ((((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Unidades U ON "
                       "L.Unidade = U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) LEFT JOIN Clientes AS Cl ON "
                       "L.Cliente = Cl.Código) LEFT JOIN Fornecedores AS Fr ON L.Fornecedor = Fr.Código\n"
                       "WHERE C.Código = :Conta"),
        {Conta});
    if (r.rows.isEmpty()) return {};
    const QVector<QVariant> &l = r.rows.first();
    const auto texto = [&](int i) { return Funcoes::VarAsString(l.at(i)); };
    QString favorecido;
    // A customer code of 0 counts as none: customer 0 with supplier 12 shows supplier 12 and its
    // name. When both are set the customer wins.
    if (!texto(2).isEmpty() && texto(2) != u"0") favorecido = FuncoesGerais::NumeroDoCliente(texto(2)) + u' ' + texto(3);
    else if (!texto(4).isEmpty()) favorecido = FuncoesGerais::NumeroDoCliente(texto(4)) + u' ' + texto(5);
    const TDateTime emissao = Funcoes::VarAsDateTime(l.at(9));
    // Each caption stays even when its value is empty; a zero issue date leaves its line blank
    // instead of being formatted as a date.
    return QStringList{QStringLiteral("Unidade: ") + texto(0), QStringLiteral("Histórico: ") + texto(1),
                       QStringLiteral("Favorecido: ") + favorecido, QStringLiteral("Memorando: ") + texto(6),
                       QStringLiteral("NF: ") + texto(7) + u' ' + texto(8),
                       QStringLiteral("Emissão: ") +
                           (emissao.value() != 0 ? Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), emissao) : QString())}
        .join(u'\n');
}

} // namespace

T_fmDLEdicaoDeContas_BX_ED::T_fmDLEdicaoDeContas_BX_ED(QWidget *parent) : T_dt(parent)
{
    setObjectName(QStringLiteral("fmDLEdicaoDeContas_BX_ED"));
    setWindowTitle(QStringLiteral("Editar"));
    CloseAfterOK = true;
    auto campo = [this](const QString &nome, TFieldType tipo) {
        tbParametros->AddFieldDef(nome, tipo);
        TField *f = tbParametros->AddField(nome, tipo, fkData);
        if (tipo == TFieldType::Currency) {
            f->DisplayFormat = QStringLiteral(",0.00");
            f->EditFormat = QStringLiteral("0.00");
            f->Tag |= 1;
        }
        return f;
    };
    campo(edCodigoCampo, TFieldType::Integer);
    campo(edVencimentoCampo, TFieldType::DateTime)->DisplayFormat = QStringLiteral("dd/mm/yyyy");
    campo(edValorCampo, TFieldType::Currency);
    TField *acr = campo(edAcrescimosCampo, TFieldType::Currency);
    TField *dsc = campo(edDescontosCampo, TFieldType::Currency);
    campo(edTotalCampo, TFieldType::Currency);
    // Value 100.00 with additions 5.00 and discounts 2.00 gives 103.00.
    const auto total = [this](TField *) {
        TDataSet *d = tbParametros;
        d->FieldByName(edTotalCampo)->SetAsCurrency(d->FieldByName(edValorCampo)->AsCurrency() +
                                                    d->FieldByName(edAcrescimosCampo)->AsCurrency() -
                                                    d->FieldByName(edDescontosCampo)->AsCurrency());
    };
    // Only the charges recompute the total, as the value is not editable here. FormShow therefore
    // sets the value before the charges; in the reverse order the total would be worked out from a
    // value not yet loaded.
    acr->OnChange = total;
    dsc->OnChange = total;
    // The limit is the value alone, without the additions: on 100.00 plus 10.00 of additions, a
    // discount of 100.00 passes and 100.01 is refused.
    dsc->OnValidate = [this](TField *f) {
        if (f->AsCurrency() > tbParametros->FieldByName(edValorCampo)->AsCurrency())
            FuncoesForm::FieldValidateError(f, QStringLiteral("O desconto não pode ser superior ao valor da conta."));
    };

    lbLancamento = new QLabel(pnCampos);
    lbLancamento->setObjectName(QStringLiteral("lbLancamento"));
    auto *grade = new QGridLayout;
    grade->addWidget(lbLancamento, 0, 0, 1, 2);
    int linha = 1;
    // Rows follow the order of the calls, from 1, since the launch label fills row 0. The buddy
    // lets the shortcut letter in a caption move the focus to its edit.
    auto edit = [&](const char *nome, const QString &rotulo, const QString &campo) {
        auto *ed = new TDBNumericEdit(pnCampos);
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        auto *l = new QLabel(rotulo, pnCampos);
        l->setBuddy(ed);
        grade->addWidget(l, linha, 0);
        grade->addWidget(ed, linha, 1);
        ++linha;
        return ed;
    };
    edCodigo = edit("edCodigo", QStringLiteral("Conta:"), edCodigoCampo);
    edDataDeVencimento = edit("edDataDeVencimento", QStringLiteral("Vencimento:"), edVencimentoCampo);
    edValorDaConta = edit("edValorDaConta", QStringLiteral("Valor:"), edValorCampo);
    edAcrescimos = edit("edAcrescimos", QStringLiteral("Ac&réscimos:"), edAcrescimosCampo);
    edDescontos = edit("edDescontos", QStringLiteral("De&scontos:"), edDescontosCampo);
    edValorTotal = edit("edValorTotal", QStringLiteral("Valor Pago:"), edTotalCampo);
    // Qt refuses a second layout on a widget that has one, so the old one goes first; deleting a
    // layout leaves the widgets alone.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
}

void T_fmDLEdicaoDeContas_BX_ED::FormShow()
{
    T_dt::FormShow();
    if (!conta_) return;
    TDataSet *d = tbParametros;
    d->FieldByName(edCodigoCampo)->SetAsInteger(conta_->Codigo);
    d->FieldByName(edVencimentoCampo)->SetAsDateTime(conta_->DataDeVencimento);
    d->FieldByName(edValorCampo)->SetAsCurrency(conta_->Valor);
    d->FieldByName(edAcrescimosCampo)->SetAsCurrency(conta_->Acrescimos);
    d->FieldByName(edDescontosCampo)->SetAsCurrency(conta_->Descontos);
    lbLancamento->setText(descricaoDoLancamento(conta_->Codigo));
    // The total is locked as well, because it is derived from the other three amounts.
    CtrlAccess({edCodigo, edDataDeVencimento, edValorDaConta, edValorTotal}, false, FuncoesForm::caKeepValues);
    FuncoesForm::MyFocusControl(edAcrescimos);
}

// Needs conta_ set, as Edita does. The base handler runs first, so the account is untouched until
// it returns. The total is not copied, since TConta computes its own from the amounts.
void T_fmDLEdicaoDeContas_BX_ED::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    conta_->Acrescimos = d->FieldByName(edAcrescimosCampo)->AsCurrency();
    conta_->Descontos = d->FieldByName(edDescontosCampo)->AsCurrency();
}

bool T_fmDLEdicaoDeContas_BX_ED::Edita(fmDLEdicaoDeContas_BX::TConta &Conta)
{
    // The dialog lives only for this call, so its pointer to Conta never outlasts the reference.
    T_fmDLEdicaoDeContas_BX_ED dialogo;
    dialogo.conta_ = &Conta;
    dialogo.exec();
    return dialogo.Confirmed;
}
