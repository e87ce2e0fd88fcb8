/*
 * Builds the b'...' text one byte at a time, choosing the quote first so that only that quote
 * needs escaping.
 */
#include "update/ByteRepr.h"

QString byteRepr(const QByteArray &data)
{
    // it's holds ' and no ", so it comes out as b"it's". Data holding both quotes keeps ' and
    // escapes it.
    const char quote = (data.contains('\'') && !data.contains('"')) ? '"' : '\'';
    QString out;
    out.reserve(data.size() + 3);
    out += QLatin1Char('b');
    out += QLatin1Char(quote);
    static const char hex[] = "0123456789abcdef";
    for (const char ch : data) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            out += QLatin1String("\\t");
        } else if (c == '\n') {
            out += QLatin1String("\\n");
        } else if (c == '\r') {
            out += QLatin1String("\\r");
        } else if (c == '\\' || c == static_cast<unsigned char>(quote)) {
            out += QLatin1Char('\\');
            out += QLatin1Char(char(c));
        } else if (c >= 0x20 && c < 0x7f) {
            out += QLatin1Char(char(c));
        } else {
            // Byte 0xe9 gives \xe9: the high nibble 14 indexes 'e' and the low nibble 9 indexes
            // '9'.
            out += QLatin1String("\\x");
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xf]);
        }
    }
    out += QLatin1Char(quote);
    return out;
}
