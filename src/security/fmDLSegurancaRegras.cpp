/*
 * Edits one group's description in the visit's memory: the constructor fills the fields from the
 * group, and OK passes the text to NovoGrupo or AlteraGrupo before the base class handles OK.
 */
#include "security/fmDLSegurancaRegras.h"

#include "security/fmDLSeguranca.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace fmDLSeguranca;

T_fmDLSegurancaRegras::T_fmDLSegurancaRegras(TDadosDeSeguranca &Dados, int Codigo, QWidget *parent)
    : T_dl(parent), dados_(Dados), codigo_(Codigo)
{
    setObjectName(QStringLiteral("_fmDLSegurancaRegras"));
    setWindowTitle(QStringLiteral("Grupos"));
    edIdentificacao = new QLineEdit;
    edIdentificacao->setObjectName(QStringLiteral("edIdentificacao"));
    edIdentificacao->setReadOnly(true);
    edIdentificacao->setFocusPolicy(Qt::NoFocus);
    edDescricao = new QLineEdit;
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(40);
    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *layout = new QFormLayout(pnCampos);
    layout->addRow(rotulo(QStringLiteral("&Identificação:"), edIdentificacao), edIdentificacao);
    layout->addRow(rotulo(QStringLiteral("&Descrição:"), edDescricao), edDescricao);
    if (const TGrupo *g = Codigo ? Dados.Grupo(Codigo) : nullptr) {
        // A group not yet written has a code below 0 and shows no number: 7 appears as "7", -1 as
        // an empty field.
        edIdentificacao->setText(g->Codigo > 0 ? QString::number(g->Codigo) : QString());
        edDescricao->setText(g->Descricao);
    }
}

void T_fmDLSegurancaRegras::FormShow()
{
    T_dl::FormShow();
    edDescricao->setFocus();
}

void T_fmDLSegurancaRegras::buOKClick()
{
    try {
        // The code NovoGrupo returns is kept, so Codigo() names the new group afterwards and a
        // further OK would edit it instead of adding another.
        if (codigo_ == 0) codigo_ = dados_.NovoGrupo(edDescricao->text());
        else dados_.AlteraGrupo(codigo_, edDescricao->text());
    } catch (...) {
        // When the description is refused, the exception goes on and the base OK handling is not
        // reached.
        edDescricao->setFocus();
        throw;
    }
    T_dl::buOKClick();
}
