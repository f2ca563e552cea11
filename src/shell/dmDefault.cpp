/*
 * Adds four read-only look-up queries to the sales data module, each with a function that writes
 * its SQL at opening, then changes how the discount in the parameters table is formatted. The base
 * constructor has already declared that field, so the formats set here replace its own.
 */
#include "shell/dmDefault.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"

using namespace DataBase;

T_dmDefault::T_dmDefault(const QString &systemIni, QObject *parent) : T_dmVendas(systemIni, parent)
{
    qeObservacoes = consulta(QStringLiteral("qeObservacoes"), dsObservacoes, umaVez([] {
        return SelectStr(QStringLiteral("Código, Descrição"), QStringLiteral("Observações"), {}, SrvOrderText(QStringLiteral("Descrição")));
    }));
    // Waiters and delivery men: active sellers with the flag of their job.
    const auto vendedores = [](const QString &funcao) {
        // The column name is captured by value because this function runs at opening, after the
        // constructor has returned.
        return umaVez([funcao] {
            return QStringLiteral("SELECT Código, Nome, Ativo, Comissão, Desconto FROM Vendedores WHERE (Ativo = ") + SrvTrue() +
                   QStringLiteral(") AND (") + funcao + QStringLiteral(" = ") + SrvTrue() + QStringLiteral(") ORDER BY ") + SrvOrderText(QStringLiteral("Nome"));
        });
    };
    qeGarcons = consulta(QStringLiteral("qeGarcons"), dsGarcons, vendedores(QStringLiteral("Garçon")));
    qeEntregadores = consulta(QStringLiteral("qeEntregadores"), dsEntregadores, vendedores(QStringLiteral("Entregador")));
    qeTaxasDeEntrega = consulta(QStringLiteral("qeTaxasDeEntrega"), dsTaxasDeEntrega, umaVez([] {
        return QStringLiteral("SELECT Código, Descrição, Preço FROM TaxasDeEntrega WHERE Ativo = ") + SrvTrue() +
               QStringLiteral(" ORDER BY ") + SrvOrderText(QStringLiteral("Descrição"));
    }));

    // The restaurant shows the discount with thousands separators.
    if (TField *f = tbParametros->FindField(QStringLiteral("PercentualDeDesconto"))) {
        f->DisplayFormat = QStringLiteral(",0.00'%'");
        // Without the % sign, so the text being edited is a plain number.
        f->EditFormat = QStringLiteral("0.00");
    }
}
