#pragma once

#include "core/values/Currency.h"
// Column and field types shared by the connection, the datasets and the schema routines.

#include <QtCore/QString>

enum class TFieldType {
    Unknown,
    String,      // text with a size
    Memo,        // long text
    Smallint,
    Integer,
    Word,
    LargeInt,
    AutoInc,     // identity column
    Boolean,
    Float,
    Currency,    // money, exact (NUMERIC(19,4))
    BCD,         // exact decimal read as Currency
    Date,
    Time,
    DateTime,
    Bytes,
    Blob,
    Guid,
    Variant,
};

// Where a column's declared type is text ("NUMERIC(19,4)", "TIMESTAMP(3)", "VARCHAR(60)"),
// the type it gives a field; size receives the declared length of texts.
TFieldType FieldTypeFromDeclared(const QString &declared, int *size = nullptr);
