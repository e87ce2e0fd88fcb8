/*
 * Rewrites text for a terminal by copying runs of safe UTF-16 units whole and replacing each
 * unsafe unit with a visible escape; a valid surrogate pair is copied as it is, while a lone half
 * is escaped.
 */
#include "base/InertText.h"

namespace inert {
namespace {

bool isBidiOrSeparator(char16_t c)
{
    return c == 0x061C                     // Arabic letter mark
           || c == 0x200E || c == 0x200F  // left-to-right / right-to-left mark
           || (c >= 0x202A && c <= 0x202E)  // embeddings, overrides, pop
           || (c >= 0x2066 && c <= 0x2069)  // isolates
           || c == 0x2028 || c == 0x2029;  // line and paragraph separator
}

void appendHex(QString &out, char16_t c, int digits)
{
    // Emits digits nibbles, most significant first: 0x1B with 2 digits takes shift 4 then 0,
    // giving "1b".
    static const char hex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.append(QLatin1Char(hex[(c >> shift) & 0xF]));
}

void appendEscape(QString &out, char16_t c)
{
    switch (c) {
    case u'\t': out.append(QLatin1String("\\t")); return;
    case u'\n': out.append(QLatin1String("\\n")); return;
    case u'\r': out.append(QLatin1String("\\r")); return;
    default: break;
    }
    if (c <= 0xFF) {
        out.append(QLatin1String("\\x"));
        appendHex(out, c, 2);
    } else {
        out.append(QLatin1String("\\u"));
        appendHex(out, c, 4);
    }
}

} // namespace

bool isUnsafe(char16_t c)
{
    // 0x7F to 0x9F covers DEL and the C1 controls.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidiOrSeparator(c);
}

void appendEscaped(QString &out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype plain = 0;  // start of the run not yet appended
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        bool unsafe = isUnsafe(c);
        if (!unsafe && QChar::isSurrogate(c)) {
            // A pair stays whole; a half on its own is escaped.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                // Skips the low half as well, so the pair joins the current plain run.
                ++i;
                continue;
            }
            unsafe = true;
        }
        if (!unsafe)
            continue;
        // Appends the safe run before i in one call, then the escape; plain moves past the escaped
        // unit.
        out.append(text.data() + plain, int(i - plain));
        appendEscape(out, c);
        plain = i + 1;
    }
    // Flushes the last run; for text with nothing unsafe this is the only append.
    out.append(text.data() + plain, int(n - plain));
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(int(text.size()));
    appendEscaped(out, text);
    return out;
}

} // namespace inert
