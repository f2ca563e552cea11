#pragma once
// Single-byte text at the boundary with files, printers and devices.
// Inside the program all text is QString; bytes exist only where they leave or enter it.
//
// A character the code page cannot hold becomes '?' (one per character, surrogate pairs
// included), the customary replacement of these code pages, so that a line keeps its width.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <array>
#include <memory>

class SingleByteCodec {
public:
    static constexpr char Replacement = '?';

    // By name as the platform's converters know it ("windows-1252", "IBM850", "ISO-8859-1"),
    // or by code page number as text ("1252", "850", "cp850"). An unknown name gives an invalid codec.
    explicit SingleByteCodec(const QString &name);
    static SingleByteCodec forCodePage(int codePage);
    // Windows-1252: the code page of stored texts and of most exchange files.
    static SingleByteCodec ansi() { return forCodePage(1252); }

    bool isValid() const { return table_ != nullptr; }
    QString name() const;

    QByteArray encode(QStringView text) const;
    QString decode(QByteArrayView bytes) const;
    // The byte of one character, or -1 when the code page lacks it.
    int byteOf(char32_t ch) const;
    char32_t charOf(unsigned char byte) const;

private:
    struct Table;
    std::shared_ptr<const Table> table_;
};
