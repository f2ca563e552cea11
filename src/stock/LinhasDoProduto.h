#pragma once
// What the two line dialogs of the product register share: they work on the register's own
// line queries, so every handler, label or character set they put on those queries is given
// back when the dialog goes (the register keeps the query and opens the next dialog on it);
// and their code edits offer the whole list with "*" when entered empty.

#include "core/db/DataSet.h"
#include "shell/DBControls.h"

#include <QtCore/QPointer>
#include <functional>
#include <vector>

namespace LinhasDoProduto {

// Replaced values of a dataset and its fields, restored in reverse order on destruction.
class TGanchos {
public:
    TGanchos() = default;
    TGanchos(const TGanchos &) = delete;
    TGanchos &operator=(const TGanchos &) = delete;
    ~TGanchos() { Restaura(); }

    // Puts value into slot, a member of owner, until Restaura.
    template <typename T> void Troca(QObject *owner, T &slot, T value)
    {
        QPointer<QObject> vivo(owner);
        restaura_.push_back([vivo, &slot, antigo = slot] {
            if (vivo) slot = antigo;
        });
        slot = std::move(value);
    }
    void Restaura()
    {
        while (!restaura_.empty()) {
            restaura_.back()();
            restaura_.pop_back();
        }
    }

private:
    std::vector<std::function<void()>> restaura_;
};

// A dataset event that runs the handler the dataset had, then ours.
inline TDataSetNotifyEvent Encadeia(const TDataSetNotifyEvent &antes, TDataSetNotifyEvent nosso)
{
    return [antes, nosso = std::move(nosso)](TDataSet *d) {
        if (antes) antes(d);
        nosso(d);
    };
}

// A line dialog taking the register's query: opened if it is not (its fields must exist to be
// hooked), the dialog's new-record and before-post handlers chained after the query's own, and
// the record dialog's own handlers given back with the rest.
inline void LigaAConsulta(TGanchos &Ganchos, TDataSet *d, TDataSetNotifyEvent NovoRegistro, TDataSetNotifyEvent AntesDeGravar)
{
    if (!d->Active()) d->Open();
    Ganchos.Troca(d, d->OnNewRecord, Encadeia(d->OnNewRecord, std::move(NovoRegistro)));
    Ganchos.Troca(d, d->BeforePost, Encadeia(d->BeforePost, std::move(AntesDeGravar)));
    Ganchos.Troca(d, d->OnPostError, d->OnPostError);
    Ganchos.Troca(d, d->BeforeDelete, d->BeforeDelete);
}

// Characters a code field takes when names, bar codes and patterns may be typed into it.
inline QString QualquerCaractere()
{
    QString s;
    for (int c = 32; c <= 255; ++c) s += QChar(c);
    return s;
}

inline bool ComoBooleano(const TField *f) { return f && !f->IsNull() && f->AsBoolean(); }
inline void PoeBooleano(TField *f, bool v)
{
    if (f->DataType() == TFieldType::Boolean) f->SetAsBoolean(v);
    else f->SetAsInteger(v ? 1 : 0);
}

// The value of the query's parameter ":P" (the register's loaded product); Null without one.
QVariant ProdutoDaConsulta(TDataSet *d);

// A code edit that, entered empty while its record is being edited, shows "*" selected: Enter
// then lists every row in the lookup, and typing replaces it.
class TDBEditCodigo : public TDBEdit {
public:
    using TDBEdit::TDBEdit;

protected:
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace LinhasDoProduto
