/*
 * Builds a settings dialog whose record is filled from the stored settings and handed back to them
 * when it is posted. The constructor declares five fields in tbParametros, binds one edit to each
 * through dsDados and lays the edits out in pnCampos. tbParametrosAfterInsert then loads the
 * stored values into the new record, and tbParametrosBeforePost passes the edited ones to the
 * writers. The field name constants tie the three together, so a name must be declared in the
 * constructor before either handler looks it up.
 */
#include "tabs/fmDSPreVendasConfiguracoes.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

const QString cfMensagem = QStringLiteral("Mensagem");
const QString cfTema = QString::fromUtf8("Produção_Tema");
const QString cfMensagemProducao = QString::fromUtf8("Produção_Mensagem");
const QString cfPedido = QStringLiteral("Pedido_TempoLimite");
const QString cfConta = QStringLiteral("Conta_TempoLimite");

// The parent owns the edit, so the caller keeps a plain pointer and deletes nothing. A numeric
// edit is returned through its base type, which lets all five members be declared alike.
TDBEdit *editDaConfiguracao(QWidget *parent, TDataSource *fonte, const QString &nome, const QString &campo, bool numerico)
{
    TDBEdit *ed = numerico ? new TDBNumericEdit(parent) : new TDBEdit(parent);
    ed->setObjectName(nome);
    ed->SetDataSource(fonte);
    ed->SetDataField(campo);
    return ed;
}

QLabel *rotuloDaConfiguracao(const QString &texto, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(texto, parent);
    // The "minuto(s)" labels pass nullptr here: they show a unit and lead to no edit.
    if (buddy) l->setBuddy(buddy);
    return l;
}

} // namespace

T_fmDSPreVendasConfiguracoes::T_fmDSPreVendasConfiguracoes(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(QStringLiteral("fmDSPreVendasConfiguracoes"));
    setWindowTitle(u8("Configurações de Venda"));
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    // The definition and the field get the same name, type and size, so both describe one column.
    // The field is returned for callers that still have a range to set.
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho, const QString &rotulo) {
        t->AddFieldDef(nome, tipo, tamanho);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        f->DisplayLabel = rotulo;
        return f;
    };
    campo(cfMensagem, TFieldType::String, 80, u8("Mensagem promocional"));
    campo(cfTema, TFieldType::String, 20, u8("Tema"));
    campo(cfMensagemProducao, TFieldType::String, 20, u8("Mensagem"));
    // the settings keep minutes in a small integer
    for (TField *f : {campo(cfPedido, TFieldType::Word, 0, u8("Pedido")), campo(cfConta, TFieldType::Word, 0, u8("Conta"))}) {
        f->MinValue = 0;
        // 32767 is the largest signed 16-bit value; in minutes it is a little under 23 days. 0
        // lies within the range and is not the same as an empty field, which
        // tbParametrosBeforePost treats apart.
        f->MaxValue = 32767;
    }

    QWidget *p = pnCampos;
    auto *gbProducao = new QGroupBox(u8("Produção"), p);
    gbProducao->setObjectName(QStringLiteral("gbProducao"));
    auto *gbTempoLimite = new QGroupBox(u8("Tempo limite"), p);
    gbTempoLimite->setObjectName(QStringLiteral("gbTempoLimite"));
    edMensagem = editDaConfiguracao(p, dsDados, QStringLiteral("edMensagem"), cfMensagem, false);
    edProducao_Tema = editDaConfiguracao(gbProducao, dsDados, QStringLiteral("edProducao_Tema"), cfTema, false);
    edProducao_Mensagem =
        editDaConfiguracao(gbProducao, dsDados, QStringLiteral("edProducao_Mensagem"), cfMensagemProducao, false);
    edPedido_TempoLimite = editDaConfiguracao(gbTempoLimite, dsDados, QStringLiteral("edPedido_TempoLimite"), cfPedido, true);
    edConta_TempoLimite = editDaConfiguracao(gbTempoLimite, dsDados, QStringLiteral("edConta_TempoLimite"), cfConta, true);

    auto *raiz = new QVBoxLayout;
    raiz->addWidget(rotuloDaConfiguracao(u8("Mensagem promocional:"), edMensagem, p));
    raiz->addWidget(edMensagem);

    auto *producao = new QGridLayout(gbProducao);
    producao->addWidget(rotuloDaConfiguracao(u8("Tema:"), edProducao_Tema, gbProducao), 0, 0);
    producao->addWidget(edProducao_Tema, 0, 1);
    producao->addWidget(rotuloDaConfiguracao(u8("Mensagem:"), edProducao_Mensagem, gbProducao), 1, 0);
    producao->addWidget(edProducao_Mensagem, 1, 1);

    auto *tempo = new QGridLayout(gbTempoLimite);
    tempo->addWidget(rotuloDaConfiguracao(u8("Pedido:"), edPedido_TempoLimite, gbTempoLimite), 0, 0);
    tempo->addWidget(edPedido_TempoLimite, 0, 1);
    tempo->addWidget(rotuloDaConfiguracao(u8("minuto(s)"), nullptr, gbTempoLimite), 0, 2);
    tempo->addWidget(rotuloDaConfiguracao(u8("Conta:"), edConta_TempoLimite, gbTempoLimite), 1, 0);
    tempo->addWidget(edConta_TempoLimite, 1, 1);
    tempo->addWidget(rotuloDaConfiguracao(u8("minuto(s)"), nullptr, gbTempoLimite), 1, 2);
    // Column 3 holds no widget. As the only column with a stretch it takes the spare width, which
    // keeps the edits and their units close to the labels.
    tempo->setColumnStretch(3, 1);

    auto *grupos = new QHBoxLayout;
    // Only the production group has a stretch factor, so widening the dialog gives the room to its
    // texts and not to the two short numbers.
    grupos->addWidget(gbProducao, 1);
    grupos->addWidget(gbTempoLimite);
    raiz->addLayout(grupos);
    raiz->addStretch(1);
    // QWidget::setLayout refuses a new layout while the widget still has one, so the old one has
    // to go first. Deleting a layout leaves the widgets alone, and deleting null does nothing.
    delete p->layout();
    p->setLayout(raiz);

    // Each call places its second widget right after its first, so the chain is built from front
    // to back; in another order a later call could break an earlier link.
    setTabOrder(edMensagem, edProducao_Tema);
    setTabOrder(edProducao_Tema, edProducao_Mensagem);
    setTabOrder(edProducao_Mensagem, edPedido_TempoLimite);
    setTabOrder(edPedido_TempoLimite, edConta_TempoLimite);
    buOK->setDefault(true);
}

void T_fmDSPreVendasConfiguracoes::tbParametrosAfterInsert(TDataSet *d)
{
    // The base handler runs first, so the stored settings loaded below replace anything it put in
    // these fields.
    T_fmDT::tbParametrosAfterInsert(d);
    d->FieldByName(cfMensagem)->SetAsString(Funcoes::MensagemPromocional2());
    d->FieldByName(cfTema)->SetAsString(Funcoes::Producao_Tema());
    d->FieldByName(cfMensagemProducao)->SetAsString(Funcoes::Producao_Mensagem());
    d->FieldByName(cfPedido)->SetAsInteger(Funcoes::Pedido_TempoLimite());
    d->FieldByName(cfConta)->SetAsInteger(Funcoes::Conta_TempoLimite());
}

// The writers store only what differs from the stored settings. A time limit left empty keeps
// the stored one: taken as 0 it would make every tab late at once.
void T_fmDSPreVendasConfiguracoes::tbParametrosBeforePost(TDataSet *d)
{
    T_fmDT::tbParametrosBeforePost(d);
    // Called with an argument, these functions write the setting; called without one, as in
    // tbParametrosAfterInsert, they read it. The texts have no null test, so clearing a message
    // reaches the writer too.
    Funcoes::MensagemPromocional2(d->FieldByName(cfMensagem)->AsString());
    Funcoes::Producao_Tema(d->FieldByName(cfTema)->AsString());
    Funcoes::Producao_Mensagem(d->FieldByName(cfMensagemProducao)->AsString());
    // With 30 stored, an emptied field is null, the writer is not called and 30 stays. A typed 0
    // is not null and is written.
    if (TField *f = d->FieldByName(cfPedido); !f->IsNull()) Funcoes::Pedido_TempoLimite(f->AsInteger());
    if (TField *f = d->FieldByName(cfConta); !f->IsNull()) Funcoes::Conta_TempoLimite(f->AsInteger());
}
