// Fuzzes what a diagnostic line becomes on its way to standard output: the
// secrets masked in one pass and outside text made inert. The first bytes
// give up to four secrets (zero-separated), the rest is the line.
//  - no character that could end the line or drive a terminal is left;
//  - every occurrence of every secret lies inside a masked span; spans are
//    ordered, apart, and each begins where a secret or a signed token begins;
//  - the automaton makes at most two moves per character;
//  - a line without unsafe characters or secrets comes out unchanged.
#include "base/InertText.h"
#include "base/SecretMask.h"
#include "base/diag.h"
#include "FuzzSupport.h"

#include <QStringList>

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const bool utf16 = flags & 1;
    QStringList secrets;
    for (int i = 0; i < (flags >> 1) % 5; ++i)
        secrets << fuzz::text(in.field(), utf16);
    const QString line = fuzz::text(in.rest(), utf16);

    // Escaping alone.
    const QString escaped = inert::escaped(line);
    for (int i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        require(!inert::isUnsafe(c.unicode()), "no unsafe character is left", escaped);
        if (c.isHighSurrogate()) {
            require(i + 1 < escaped.size() && escaped.at(i + 1).isLowSurrogate(), "surrogates stay paired", escaped);
            ++i;
        } else {
            require(!c.isLowSurrogate(), "no lone low surrogate is left", escaped);
        }
    }
    bool clean = true;
    for (const QChar c : line)
        clean = clean && !inert::isUnsafe(c.unicode()) && !c.isSurrogate();
    if (clean)
        require(escaped == line, "a clean line is written as it is", line);

    // Masking.
    const SecretMask mask(secrets);
    int steps = 0;
    const std::vector<SecretMask::Span> spans = mask.find(line, &steps);
    require(steps <= 2 * line.size(), "one pass: at most two moves per character");
    int last = -1;
    for (const SecretMask::Span &s : spans) {
        require(s.from > last && s.from < s.to && s.to <= line.size(), "spans are ordered, apart and inside");
        last = s.to;
        bool starts = line.midRef(s.from, 3) == QLatin1String("eyJ");
        for (const QString &secret : secrets)
            starts = starts || (!secret.isEmpty() && line.midRef(s.from).startsWith(secret));
        require(starts, "a span begins where a secret or a token begins", line.mid(s.from, s.to - s.from));
    }
    for (const QString &secret : secrets) {
        if (secret.isEmpty())
            continue;
        for (int at = line.indexOf(secret); at >= 0; at = line.indexOf(secret, at + 1)) {
            bool inside = false;
            for (const SecretMask::Span &s : spans)
                inside = inside || (s.from <= at && at + secret.size() <= s.to);
            require(inside, "every occurrence of a secret is masked", secret);
        }
    }
    if (spans.empty())
        require(mask.apply(line) == line, "nothing masked: the line stays", line);

    // The whole way out, as diag writes it.
    diag::setSecrets(QStringLiteral("fuzz"), secrets);
    const QString written = diag::safeLine(line);
    for (const QChar c : written)
        require(!inert::isUnsafe(c.unicode()), "the written line holds no unsafe character", written);
    if (spans.empty())
        require(written == escaped, "without secrets the written line is the escaped line", written);
    return 0;
}
