#pragma once
// The installation's company data that heads receipts, vouchers and the cheque copy: the row of
// the local branch in `Unidades`, whose columns are exactly these data. Read once per run, on
// first use, from the default connection.

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace Funcoes {

struct TDadosDaEmpresa {
    QString Nome;           // trade name (Unidades.Nome)
    QString RazaoSocial;    // legal name
    QString Endereco;       // street
    qint32 Numero = 0;
    QString Complemento;
    QString Bairro;
    qint32 CEP = 0;         // digits as a number; 0 when not set
    QString Cidade;
    QString UF;
    QString Telefones;
    QString Fax;            // no column holds a fax number: always empty
    QString EMail;
    qint64 CNPJ = 0;
};

// The local branch's data (Funcoes::UnidadeLocal); an empty record when the row does not exist.
// A failed read raises and is tried again on the next call.
const TDadosDaEmpresa &DadosDaEmpresa();
// Forgets what was read (a test's clean start, a branch's data edited in this run).
void EsqueceDadosDaEmpresa();

} // namespace Funcoes
