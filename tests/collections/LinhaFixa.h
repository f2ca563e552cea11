#pragma once
// A fixed-width record of a bank file, written field by field at the 1-based positions of a
// layout's table: what the tests expect of a writer and the fixture lines they feed a reader.

#include "core/values/Utf8.h"

#include <QtCore/QString>
#include <gtest/gtest.h>

class Linha {
public:
    explicit Linha(int Largura) : s_(Largura, u' ') {}
    Linha &em(int posicao, const QString &texto)
    {
        EXPECT_LE(posicao - 1 + texto.size(), s_.size()) << qPrintable(texto);
        s_.replace(posicao - 1, texto.size(), texto);
        return *this;
    }
    Linha &em(int posicao, const char *texto) { return em(posicao, u8(texto)); }
    Linha &zeros(int posicao, int n) { return em(posicao, QString(n, u'0')); }
    QString s() const { return s_; }
    operator QString() const { return s_; }

private:
    QString s_;
};
