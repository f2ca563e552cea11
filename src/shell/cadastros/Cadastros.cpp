/*
 * Keeps one list of the register windows and serves it in two forms: their class names, and their
 * registration with the window registry. Each entry is made by a template from the form's class
 * alone, so the name and the factory cannot disagree. A new register needs its header and one
 * entry in the list, placed where Classes should return it.
 */
#include "shell/cadastros/Cadastros.h"

#include "shell/Janelas.h"
#include "shell/cadastros/dbImpressoras.h"
#include "shell/cadastros/fmDBBancos.h"
#include "shell/cadastros/fmDBCEPs.h"
#include "shell/cadastros/fmDBCategorias.h"
#include "shell/cadastros/fmDBCentrosDeResultado.h"
#include "shell/cadastros/fmDBContasCorrentes.h"
#include "shell/cadastros/fmDBConvenios.h"
#include "shell/cadastros/fmDBFeriados.h"
#include "shell/cadastros/fmDBFormasDePagamento.h"
#include "shell/cadastros/fmDBGrupos.h"
#include "shell/cadastros/fmDBPlanosDePagamento.h"
#include "shell/cadastros/fmDBSetores.h"
#include "shell/cadastros/fmDBTiposDeCliente.h"
#include "shell/cadastros/fmDBTiposDeOcorrencia.h"

namespace Cadastros {

namespace {

struct TCadastro {
    const QMetaObject *meta;
    Janelas::TFabrica fabrica;
};

template <typename F> TCadastro cadastro()
{
    // F needs a Q_OBJECT of its own: without it staticMetaObject is the base's, and the form would
    // be listed under the base's name.
    return {&F::staticMetaObject, [](QWidget *parent) -> QWidget * { return new F(parent); }};
}

const QList<TCadastro> &cadastros()
{
    // Built at the first call and then shared; the meta-objects it points to are static, so the
    // pointers stay valid.
    static const QList<TCadastro> lista = {
        cadastro<T_fmDBCentrosDeResultado>(), cadastro<T_fmDBTiposDeOcorrencia>(), cadastro<T_dbImpressoras>(),
        cadastro<T_fmDBCEPs>(),               cadastro<T_fmDBSetores>(),           cadastro<T_fmDBCategorias>(),
        cadastro<T_fmDBFeriados>(),           cadastro<T_fmDBPlanosDePagamento>(), cadastro<T_fmDBConvenios>(),
        cadastro<T_fmDBTiposDeCliente>(),     cadastro<T_fmDBBancos>(),            cadastro<T_fmDBGrupos>(),
        cadastro<T_fmDBContasCorrentes>(),    cadastro<T_fmDBFormasDePagamento>(),
    };
    return lista;
}

} // namespace

QStringList Classes()
{
    QStringList nomes;
    for (const TCadastro &c : cadastros()) nomes << QString::fromLatin1(c.meta->className());
    return nomes;
}

void Registra()
{
    for (const TCadastro &c : cadastros())
        Janelas::Registra(QString::fromLatin1(c.meta->className()), c.fabrica, Janelas::TModo::Filha);
}

} // namespace Cadastros
