#pragma once
// Internal to the dataset layer: filter expressions and the comparison of values.

#include "core/db/DataSet.h"

namespace DataSetDetail {
// Orders two values of the program's types: Null first, numbers (Currency, TDateTime, bool
// included) by value, text with or without case. Values that cannot be ordered compare equal.
int CompareValues(const QVariant &a, const QVariant &b, bool caseInsensitive);
bool IsTextType(TFieldType type);
} // namespace DataSetDetail

// A filter compiled once: [Name] or Name, = <> < > <= >=, AND OR NOT, ( ), LIKE with % and _,
// = NULL, <> NULL, IS [NOT] NULL, numbers with '.', 'text' with '' for a quote; a text
// compared with a date field is read as a date ('dd/mm/yyyy').
class TDataSet::FilterExpr {
public:
    struct Node;
    // Raises EDatabaseError naming the expression when it cannot be read.
    static std::shared_ptr<FilterExpr> Compile(const QString &text);
    // Resolves the names against the dataset's fields (raises for a missing one).
    void Bind(const TDataSet *dataSet);
    bool Eval(const QVector<QVariant> &values, TFilterOptions options) const;

    std::shared_ptr<Node> root;
};

namespace DataSetDetail {
// The filter as a condition the engine evaluates, with `?` for each value (given in params in
// order) and each field named by `column`; false when the filter has a part the engine
// cannot take with the dataset's meaning (a field against a field, a bare field or value,
// SQLite's LIKE with case): the dataset then applies it itself. The filter must be bound.
bool FilterToSql(const TDataSet::FilterExpr &filter, bool postgres, TFilterOptions options,
                 const std::function<QString(const TField *)> &column, QString &sql, QVariantList &params);
} // namespace DataSetDetail
