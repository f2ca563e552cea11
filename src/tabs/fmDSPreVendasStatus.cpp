/*
 * Blocks or releases one service number through a small parameter form. Validating the number runs
 * leAtendimento, which keeps the number, its kind and its state in atendimento_, tipo_ and ativo_
 * and sets the check box. On confirming, tbParametrosBeforePost compares the box with ativo_ and,
 * when they differ, asks for the supervisor's password before AlteraStatus writes the bit and
 * reloads the cache. The branch is filled in by tbParametrosAfterInsert and cannot be changed by
 * the operator.
 */
#include "tabs/fmDSPreVendasStatus.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

const QString stUnidade = QStringLiteral("Unidade");
const QString stAtendimento = QStringLiteral("Atendimento");
const QString stAtivo = QStringLiteral("Ativo");

// The table number of the service numbers' cache.
constexpr qint32 TabelaDeAtendimentos = 119;

} // namespace

T_fmDSPreVendasStatus::T_fmDSPreVendasStatus(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(QStringLiteral("fmDSPreVendasStatus"));
    setWindowTitle(u8("Altera Status"));
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    // The three parameters are all required, in the definition and in the field alike.
    auto campo = [t](const QString &nome, TFieldType tipo, const QString &rotulo) {
        t->AddFieldDef(nome, tipo, 0, true);
        TField *f = t->AddField(nome, tipo, fkData);
        f->Required = true;
        f->DisplayLabel = rotulo;
        return f;
    };
    campo(stUnidade, TFieldType::Smallint, u8("Unidade"));
    TField *atendimento = campo(stAtendimento, TFieldType::Integer, u8("Atendimento"));
    atendimento->DisplayFormat = QStringLiteral("#000");
    atendimento->EditFormat = QStringLiteral("#0");
    atendimento->MinValue = 0;
    // Numbers from PrimeiroLancamento() upwards are launch codes, so the highest service number is
    // one below it: if launches began at 1000, 999 would be the last number taken.
    atendimento->MaxValue = Funcoes::PrimeiroLancamento() - 1;
    campo(stAtivo, TFieldType::Boolean, u8("Ativo"));
    // Runs whenever the number is validated, so the check box shows the stored state before the
    // operator changes it.
    atendimento->OnValidate = [this](TField *f) { leAtendimento(f); };

    // The branches of the data module when the program has it, else a list of the dialog's own.
    TDataSource *unidades = nullptr;
    if (T_dmVendas *dm = T_dmVendas::dmVendas()) {
        unidades = dm->dsUnidades;
    } else {
        // The query and its data source belong to the dialog and go with it. The query is
        // read-only because it just feeds the list of names.
        qeUnidades_ = new TQuery(this);
        qeUnidades_->setObjectName(QStringLiteral("qeUnidades"));
        qeUnidades_->LockType = ltReadOnly;
        qeUnidades_->SetSQL(u8("SELECT Código, Nome FROM Unidades ORDER BY Nome"));
        unidades = new TDataSource(this);
        unidades->SetDataSet(qeUnidades_);
    }

    QWidget *p = pnCampos;
    lcUnidade = new TDBLookupComboBox(p);
    lcUnidade->setObjectName(QStringLiteral("lcUnidade"));
    lcUnidade->SetDataSource(dsDados);
    lcUnidade->SetDataField(stUnidade);
    lcUnidade->SetListSource(unidades);
    lcUnidade->SetKeyField(u8("Código"));
    lcUnidade->SetListField(QStringLiteral("Nome"));
    fmDBSimples::IconesDaLista(lcUnidade, unidades, dmVendas::icUnidade);
    edAtendimento = new TDBNumericEdit(p);
    edAtendimento->setObjectName(QStringLiteral("edAtendimento"));
    edAtendimento->SetDataSource(dsDados);
    edAtendimento->SetDataField(stAtendimento);
    chAtivo = new TDBCheckBox(p);
    chAtivo->setObjectName(QStringLiteral("chAtivo"));
    chAtivo->setText(u8("&Ativo"));
    chAtivo->SetDataSource(dsDados);
    chAtivo->SetDataField(stAtivo);

    auto *grade = new QGridLayout;
    auto rotulo = [p](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, p);
        l->setBuddy(buddy);
        return l;
    };
    grade->addWidget(rotulo(u8("&Unidade:"), lcUnidade), 0, 0);
    grade->addWidget(lcUnidade, 0, 1, 1, 2);
    grade->addWidget(rotulo(u8("Aten&dimento:"), edAtendimento), 1, 0);
    grade->addWidget(edAtendimento, 1, 1);
    grade->addWidget(chAtivo, 1, 2);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(2, 1);
    // The inherited layout has to go first: Qt keeps the layout a widget already has.
    delete p->layout();
    p->setLayout(grade);
    setTabOrder(lcUnidade, edAtendimento);
    setTabOrder(edAtendimento, chAtivo);
    buOK->setDefault(true);

    // the branch is this installation's: only the number is typed
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // The earlier rule decides first and is then overruled for the branch box, which stays
        // disabled whatever the state of the record.
        if (base) base(c, f, decidiu);
        if (c == lcUnidade) {
            c->setEnabled(false);
            decidiu = true;
        }
    };
}

QString T_fmDSPreVendasStatus::MensagemDaAlteracao(int Tipo, qint32 Atendimento, bool Ativar)
{
    // The text is used as the subject of the supervisor's authorisation, so it names the kind, the
    // number and the direction of the change.
    return Funcoes::PrimeiraLetraCaps(FuncoesGerais::DescricaoDoTipo(Tipo, false)) + QStringLiteral(": ")
           + Funcoes::FormatFloat(QStringLiteral("#000"), Atendimento) + QStringLiteral(" (")
           + (Ativar ? u8("Liberação") : u8("Bloqueio")) + u')';
}

void T_fmDSPreVendasStatus::AlteraStatus(qint16 Unidade, qint32 Atendimento, bool Ativar)
{
    // Bit 1 alone changes: "& ~1" clears it on both engines (SQLite has no exclusive-or), and a
    // status never written counts as 0.
    const QString status = DataBase::SrvIsNull(QStringLiteral("Status"), QStringLiteral("0"));
    // With a status of 5, releasing gives 5 & ~1 = 4, and blocking 4 gives 4 | 1 = 5; the other
    // bits survive. Repeating either operation changes nothing more, so the statement does not
    // depend on the state read earlier.
    const QString sql = QStringList{u8("UPDATE Atendimentos SET "),
                                    u8("DataDeEdição = ") + DataBase::SrvNow() + u',',
                                    u8("Status = ") + status
                                        + (Ativar ? DataBase::SrvBwAnd() + QStringLiteral("~1") : DataBase::SrvBwOr() + u'1'),
                                    u8("WHERE (Unidade = :Unidade) AND (Atendimento = :Atendimento)")}
                            .join(u'\n');
    DataBase::SQLExec(sql, QVariantList{int(Unidade), Atendimento});
    // Branch and number together must match one row. The check comes before the reload, so a
    // failed change does not make the caches be read again.
    if (DataBase::MyRowsAffected() != 1) DataBase::ImpossivelGravar2(u8("Registro não encontrado."));
    FuncoesInfo::Reload(TabelaDeAtendimentos, true);
}

void T_fmDSPreVendasStatus::tbParametrosAfterInsert(TDataSet *d)
{
    T_fmDT::tbParametrosAfterInsert(d);
    // The branch box is disabled, so this required field has to be filled here.
    d->FieldByName(stUnidade)->SetAsInteger(Funcoes::UnidadeLocal());
}

// The number typed is read (an unregistered one is refused) and the box shows its state.
void T_fmDSPreVendasStatus::leAtendimento(TField *Campo)
{
    // Forgotten first: if the lookup below refuses the number, atendimento_ stays 0 and the post
    // will not take the old number's kind and state for the new one.
    atendimento_ = 0;
    if (Campo->IsNull() || Campo->AsInteger() == 0) return;
    FuncoesInfo::TInfoAtendimento info;
    FuncoesInfo::GetInfoAtendimento(Campo->AsInteger(), true, info);
    atendimento_ = info.Atendimento;
    tipo_ = info.Tipo;
    // The bit means blocked, so the number is active when the bit is clear: status 4 is active,
    // status 5 is blocked.
    ativo_ = (info.Status & 1) == 0;
    tbParametros->FieldByName(stAtivo)->SetAsBoolean(ativo_);
}

void T_fmDSPreVendasStatus::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    const qint32 numero = d->FieldByName(stAtendimento)->AsInteger();
    // A number that differs from the one last read is read again. That also resets the check box,
    // which is why ativar is taken from it afterwards.
    if (numero != atendimento_) leAtendimento(d->FieldByName(stAtendimento));
    const bool ativar = d->FieldByName(stAtivo)->AsBoolean();
    // Box and stored state agree: nothing is written and no supervisor is asked.
    if (ativar == ativo_) return;
    // the supervisor's dialog writes the audit row, with the reason, when it grants
    if (!fmDLSenha::SabeDaSenha(QStringLiteral("Atendimento"), QStringLiteral("Status"),
                                MensagemDaAlteracao(tipo_, numero, ativar), QStringLiteral("opVendasASt")))
        throw EAbort();
    // Reached once the supervisor has granted the change; a refusal has already left through
    // EAbort and stopped the post.
    AlteraStatus(qint16(d->FieldByName(stUnidade)->AsInteger()), numero, ativar);
    // Kept in step with the database, so a second confirmation of the same state finds nothing to
    // change.
    ativo_ = ativar;
}
