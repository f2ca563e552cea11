/*
 * Translates between UTF-16 text and single-byte code pages through two lookup tables, one for
 * each direction. Constructing a codec normalises the name, then takes its table from a
 * process-wide cache or builds it by decoding all 256 byte values. Finished tables are const and
 * shared, so encode and decode read them without locking. A codec whose name is not recognised
 * keeps a null table, which byteOf and charOf check for.
 */
#include "core/values/Codec.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringDecoder>

struct SingleByteCodec::Table {
    QString name;
    std::array<char32_t, 256> toUnicode{};
    QHash<char32_t, unsigned char> fromUnicode;
};

namespace {

// Code page numbers become converter names, zero-padded to three digits: "cp1252" gives
// "windows-1252", "850" gives "IBM850". Other names pass through trimmed, with their case kept.
QString canonicalName(const QString &name)
{
    QString n = name.trimmed();
    QString lower = n.toLower();
    if (lower.startsWith(u"cp")) lower = lower.mid(2);
    bool isNumber = false;
    const int number = lower.toInt(&isNumber);
    if (isNumber) {
        if (number >= 1250 && number <= 1258) return QStringLiteral("windows-%1").arg(number);
        return QStringLiteral("IBM%1").arg(number, 3, 10, QChar(u'0'));
    }
    return n;
}

} // namespace

SingleByteCodec::SingleByteCodec(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Table>> cache;
    const QString canonical = canonicalName(name);
    // Held until the constructor returns, so two threads cannot build the same table or touch the
    // hash together.
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(canonical.toLower()); it != cache.constEnd()) {
        table_ = it.value();
        return;
    }
    QStringDecoder probe(canonical.toLatin1().constData());
    if (!probe.isValid()) return;
    auto table = std::make_shared<Table>();
    table->name = canonical;
    for (int b = 0; b < 256; ++b) {
        // A fresh decoder per byte keeps state left by an incomplete sequence from affecting the
        // next byte.
        QStringDecoder decoder(canonical.toLatin1().constData());
        const char byte = char(b);
        const QString s = decoder.decode(QByteArrayView(&byte, 1));
        char32_t ch = 0xFFFD;
        if (s.size() == 1 && !decoder.hasError())
            ch = s.at(0).unicode();
        else if (s.size() == 2 && s.at(0).isHighSurrogate())
            ch = QChar::surrogateToUcs4(s.at(0), s.at(1));
        if (s.size() > 2 || (b == 0 && s.size() != 1)) return;  // not a single-byte code page
        table->toUnicode[size_t(b)] = ch;
        // When two bytes decode to one character, the lower byte wins. Undefined bytes (U+FFFD)
        // stay out of the reverse map.
        if (ch != 0xFFFD && !table->fromUnicode.contains(ch))
            table->fromUnicode.insert(ch, static_cast<unsigned char>(b));
    }
    cache.insert(canonical.toLower(), table);
    table_ = table;
}

SingleByteCodec SingleByteCodec::forCodePage(int codePage)
{
    return SingleByteCodec(QString::number(codePage));
}

QString SingleByteCodec::name() const { return table_ ? table_->name : QString(); }

int SingleByteCodec::byteOf(char32_t ch) const
{
    if (!table_) return -1;
    auto it = table_->fromUnicode.constFind(ch);
    return it == table_->fromUnicode.constEnd() ? -1 : int(it.value());
}

char32_t SingleByteCodec::charOf(unsigned char byte) const
{
    // Without a table each byte maps to the code point of equal value, whereas byteOf gives -1 and
    // encode writes only replacements.
    return table_ ? table_->toUnicode[byte] : char32_t(byte);
}

QByteArray SingleByteCodec::encode(QStringView text) const
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        // An unpaired surrogate is looked up by itself.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const int b = byteOf(ch);
        out.append(b < 0 ? Replacement : char(b));
    }
    return out;
}

QString SingleByteCodec::decode(QByteArrayView bytes) const
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const char32_t ch = charOf(static_cast<unsigned char>(c));
        if (ch > 0xFFFF) {
            const QChar pair[2] = {QChar::highSurrogate(ch), QChar::lowSurrogate(ch)};
            out.append(pair, 2);
        } else {
            out.append(QChar(char16_t(ch)));
        }
    }
    return out;
}
