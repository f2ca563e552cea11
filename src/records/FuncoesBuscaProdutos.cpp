#include "records/FuncoesBusca.h"

namespace FuncoesBusca {

void ProdutoSetText(TField *, const QString &, TField *, QObject *, const QString &) {}
void ProdutoSetText2(TField *, const QString &, QObject *, quint8, quint8, bool, qint16, bool, qint16, qint16,
                     const QString &)
{
}
void ClienteSetText(QObject *, TField *, const QString &, bool, const QString &, const QString &, const QString &,
                    const QString &, QVariant &)
{
}
void FornecedorSetText(QObject *, TField *, const QString &, const QString &, QVariant &) {}
QVariant SubReturnNull(const QString &) { return {}; }
void SetFieldCliente(TField *) {}
void SetFieldFornecedor(TField *) {}
void SessaoGetText(TField *, QString &, bool) {}
void SessaoSetText(TField *, const QString &) {}
void LookupSetText(TField *, const QString &) {}
void FinalizaFuncoesBusca() {}

} // namespace FuncoesBusca
