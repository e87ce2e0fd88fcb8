#include "signing/Primitives.h"
#include "signing/PageBuild.h"

#include <openssl/evp.h>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace signing {

namespace {

// SM3 is looked up once; OpenSSL's digest objects are safe to share.
const EVP_MD *sm3Md()
{
    static const EVP_MD *const md = [] {
        const EVP_MD *fetched = EVP_MD_fetch(nullptr, "SM3", nullptr);
        return fetched ? fetched : EVP_sm3();
    }();
    return md;
}

// One digest context per thread, used again for every digest it makes.
struct ContextFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

QByteArray digest(const EVP_MD *md, const QByteArray &data)
{
    thread_local std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    EVP_MD_CTX *c = context.get();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!md || !c || EVP_DigestInit_ex(c, md, nullptr) != 1 ||
        EVP_DigestUpdate(c, data.constData(), std::size_t(data.size())) != 1 ||
        EVP_DigestFinal_ex(c, out, &len) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

} // namespace

QByteArray sm3(const QByteArray &data) { return digest(sm3Md(), data); }

QByteArray md5Hex(const QByteArray &data) { return digest(EVP_md5(), data).toHex(); }

QByteArray rc4Prime(const QByteArray &key, const QByteArray &data)
{
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(255 - i);
    const int keyLen = key.size();
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        const unsigned k = keyLen > 0 ? quint8(key.at(i % keyLen)) : 0u;
        j = (j * s[i] + j + k) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    unsigned a = 0;
    j = 0;
    for (int n = 0; n < data.size(); ++n) {
        a = (a + 1) & 0xff;
        j = (j + s[a]) & 0xff;
        std::swap(s[a], s[j]);
        out[n] = char(quint8(data.at(n)) ^ s[(s[a] + s[j]) & 0xff]);
    }
    return out;
}

QByteArray base64Encode(const QByteArray &data, const char *alphabet)
{
    const int n = data.size();
    QByteArray out((n + 2) / 3 * 4, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const quint8 *>(data.constData());
    char *o = out.data();
    int i = 0;
    for (; i + 2 < n; i += 3) {
        const quint32 v = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
        *o++ = alphabet[v >> 18 & 63];
        *o++ = alphabet[v >> 12 & 63];
        *o++ = alphabet[v >> 6 & 63];
        *o++ = alphabet[v & 63];
    }
    if (i < n) {
        const quint32 v = quint32(in[i]) << 16 | (i + 1 < n ? quint32(in[i + 1]) << 8 : 0u);
        *o++ = alphabet[v >> 18 & 63];
        *o++ = alphabet[v >> 12 & 63];
        *o++ = i + 1 < n ? alphabet[v >> 6 & 63] : '=';
        *o++ = '=';
    }
    return out;
}

QByteArray base64Decode(const QByteArray &text, const char *alphabet, bool *ok)
{
    if (ok)
        *ok = false;
    qint8 value[256];
    std::fill(std::begin(value), std::end(value), qint8(-1));
    for (int i = 0; i < 64; ++i)
        value[quint8(alphabet[i])] = qint8(i);
    const int n = text.size();
    if (n % 4 != 0)
        return QByteArray();
    int pad = 0;
    if (n > 0 && text.at(n - 1) == '=')
        pad = (n > 1 && text.at(n - 2) == '=') ? 2 : 1;
    QByteArray out;
    out.reserve(n / 4 * 3);
    for (int i = 0; i < n; i += 4) {
        quint32 v = 0;
        const bool last = i + 4 == n;
        for (int k = 0; k < 4; ++k) {
            const quint8 c = quint8(text.at(i + k));
            if (last && k >= 4 - pad) {
                v <<= 6;
                continue;
            }
            if (value[c] < 0)
                return QByteArray();
            v = v << 6 | quint32(value[c]);
        }
        out.append(char(v >> 16));
        if (!(last && pad == 2))
            out.append(char(v >> 8 & 0xff));
        if (!(last && pad >= 1))
            out.append(char(v & 0xff));
    }
    if (ok)
        *ok = true;
    return out;
}

QByteArray base64S4(const QByteArray &data) { return base64Encode(data, page::kAlphabetS4); }
QByteArray base64S4Decode(const QByteArray &text, bool *ok) { return base64Decode(text, page::kAlphabetS4, ok); }
QByteArray base64S3(const QByteArray &data) { return base64Encode(data, page::kAlphabetS3); }

QByteArray jsBytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x100) {
            out.append(char(u));
        } else {
            out.append(char(u >> 8));
            out.append(char(u & 0xff));
        }
    }
    return out;
}

namespace {
// JavaScript's WhiteSpace and LineTerminator code units.
bool jsSpace(ushort u)
{
    switch (u) {
    case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20: case 0xa0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000: case 0xfeff:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200a;
    }
}
} // namespace

QString jsTrim(const QString &text)
{
    int begin = 0, end = text.size();
    while (begin < end && jsSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && jsSpace(text.at(end - 1).unicode()))
        --end;
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}

std::array<quint8, 4> maskPair(quint8 p0, quint8 p1, quint8 low, quint8 high)
{
    return {quint8((low & 0xaa) | (p0 & 0x55)), quint8((low & 0x55) | (p0 & 0xaa)),
            quint8((high & 0xaa) | (p1 & 0x55)), quint8((high & 0x55) | (p1 & 0xaa))};
}

std::array<quint8, 4> unmaskPair(const quint8 *b)
{
    return {quint8((b[0] & 0x55) | (b[1] & 0xaa)), quint8((b[2] & 0x55) | (b[3] & 0xaa)),
            quint8((b[0] & 0xaa) | (b[1] & 0x55)), quint8((b[2] & 0xaa) | (b[3] & 0x55))};
}

} // namespace signing
