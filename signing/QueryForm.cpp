#include "signing/QueryForm.h"

namespace signing {

namespace {

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void appendEncoded(QByteArray &out, const char *data, int size)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        if (unreserved(c)) {
            out.append(c);
        } else {
            const quint8 b = quint8(c);
            const char esc[3] = {'%', hex[b >> 4], hex[b & 15]};
            out.append(esc, 3);
        }
    }
}

QByteArray decoded(const char *data, int size)
{
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < size; ++i) {
        if (data[i] == '%' && i + 2 < size) {
            const int hi = hexValue(data[i + 1]), lo = hexValue(data[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi << 4 | lo));
                i += 2;
                continue;
            }
        }
        out.append(data[i]);
    }
    return out;
}

// Appends the covered form of one encoded key or value: decoded and encoded
// again in one pass.
void appendReencoded(QByteArray &out, const char *data, int size)
{
    for (int i = 0; i < size; ++i) {
        char c = data[i];
        if (c == '%' && i + 2 < size) {
            const int hi = hexValue(data[i + 1]), lo = hexValue(data[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = char(hi << 4 | lo);
                i += 2;
            }
        }
        appendEncoded(out, &c, 1);
    }
}

// Calls f(key, value, hasEquals) for each non-empty piece, both still encoded.
template <typename F>
void forEachPair(const QByteArray &query, F f)
{
    const char *d = query.constData();
    const int n = query.size();
    int start = 0;
    while (start <= n) {
        int end = start;
        while (end < n && d[end] != '&')
            ++end;
        if (end > start) {
            int eq = start;
            while (eq < end && d[eq] != '=')
                ++eq;
            if (eq < end)
                f(d + start, eq - start, d + eq + 1, end - eq - 1, true);
            else
                f(d + start, end - start, d + end, 0, false);
        }
        start = end + 1;
    }
}

} // namespace

QByteArray encodeQueryValue(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size() + raw.size() / 2);
    appendEncoded(out, raw.constData(), raw.size());
    return out;
}

QByteArray decodeQueryValue(const QByteArray &encoded) { return decoded(encoded.constData(), encoded.size()); }

QByteArray coveredForm(const QByteArray &query)
{
    QByteArray out;
    out.reserve(query.size() + query.size() / 4);
    forEachPair(query, [&out](const char *k, int kn, const char *v, int vn, bool hasEquals) {
        if (!out.isEmpty())
            out.append('&');
        appendReencoded(out, k, kn);
        if (hasEquals) {
            out.append('=');
            appendReencoded(out, v, vn);
        }
    });
    return out;
}

QByteArray queryValue(const QByteArray &query, const QByteArray &key, bool *found)
{
    QByteArray result;
    bool seen = false;
    forEachPair(query, [&](const char *k, int kn, const char *v, int vn, bool) {
        if (!seen && decoded(k, kn) == key) {
            seen = true;
            result = decoded(v, vn);
        }
    });
    if (found)
        *found = seen;
    return result;
}

int queryKeyCount(const QByteArray &query, const QByteArray &key)
{
    int count = 0;
    forEachPair(query, [&](const char *k, int kn, const char *, int, bool) {
        if (decoded(k, kn) == key)
            ++count;
    });
    return count;
}

} // namespace signing
