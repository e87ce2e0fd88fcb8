#include "signing/FrameLayout.h"

namespace signing {

namespace {

void putLe(Scalars &l, int first, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        l[std::size_t(first + i)] = quint8(value >> (8 * i));
}

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

void fillScalars(Scalars &l, qint64 nowMs, const DigestBytes &query, const DigestBytes &body,
                 const DigestBytes &userAgent, int infoLength, int tailLength)
{
    l.fill(0);
    l[24] = page::kL24;
    l[26] = quint8(floorDiv(nowMs - page::kPeriodEpochMs, page::kPeriodMs));
    l[27] = page::kL27;
    l[28] = page::kL28;
    putLe(l, 29, quint64(nowMs), 6);
    l[35] = page::kL35;
    l[38] = page::kL38;
    l[44] = page::kL44;
    l[48] = query[0], l[49] = query[1], l[51] = query[2];
    l[52] = body[0], l[53] = body[1], l[55] = body[2];
    l[56] = userAgent[0], l[57] = userAgent[1], l[59] = userAgent[2];
    putLe(l, 60, quint64(nowMs - 1), 6);
    l[66] = page::kL66;
    putLe(l, 67, page::kPageId, 4);
    putLe(l, 71, page::kAid, 4);
    putLe(l, 79, quint64(infoLength), 2);
    putLe(l, 84, quint64(tailLength), 2);
}

void appendExpanded(QByteArray &out, const QByteArray &frame, const std::vector<quint8> &groups)
{
    const auto *f = reinterpret_cast<const quint8 *>(frame.constData());
    const int n = frame.size();
    const auto &d = page::kDataMask;
    const auto &m = page::kNoiseMask;
    int i = 0;
    std::size_t g = 0;
    for (; i + 2 < n; i += 3, ++g) {
        const quint8 noise = g < groups.size() ? groups[g] : 0;
        const quint8 b0 = f[i], b1 = f[i + 1], b2 = f[i + 2];
        const char four[4] = {char((noise & m[0]) | (b0 & d[0])), char((noise & m[1]) | (b1 & d[1])),
                              char((noise & m[2]) | (b2 & d[2])), char((b0 & m[0]) | (b1 & m[1]) | (b2 & m[2]))};
        out.append(four, 4);
    }
    if (n - i == 1) {
        out.append(char(f[i]));
    } else if (n - i == 2) {
        out.append(char(f[i]));
        if (f[i + 1] != 0)
            out.append(char(f[i + 1]));
    }
}

bool collapse(const quint8 *c, int size, QByteArray &frame, std::vector<quint8> &groups)
{
    const int full = size / 4, left = size % 4;
    if (left == 3)
        return false;
    const auto &d = page::kDataMask;
    const auto &m = page::kNoiseMask;
    frame.resize(full * 3 + left);
    groups.resize(std::size_t(full));
    for (int g = 0; g < full; ++g, c += 4) {
        frame[3 * g] = char((c[0] & d[0]) | (c[3] & m[0]));
        frame[3 * g + 1] = char((c[1] & d[1]) | (c[3] & m[1]));
        frame[3 * g + 2] = char((c[2] & d[2]) | (c[3] & m[2]));
        groups[std::size_t(g)] = quint8((c[0] & m[0]) | (c[1] & m[1]) | (c[2] & m[2]));
    }
    for (int k = 0; k < left; ++k)
        frame[full * 3 + k] = char(c[k]);
    return true;
}

qint64 clockOf(const Scalars &l, int first)
{
    quint64 v = 0;
    for (int i = 5; i >= 0; --i)
        v = v << 8 | l[std::size_t(first + i)];
    return qint64(v);
}

} // namespace signing
