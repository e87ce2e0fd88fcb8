#include "signing/ABogusFields.h"
#include "signing/FrameLayout.h"
#include "signing/Primitives.h"

namespace signing {

namespace {

std::optional<ABogusFields> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

bool carries(const Scalars &l, int first, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        if (l[std::size_t(first + i)] != quint8(value >> (8 * i)))
            return false;
    return true;
}

} // namespace

std::optional<ABogusFields> decodeABogus(const QByteArray &aBogus, QString *why)
{
    bool ok = false;
    const QByteArray raw = base64S4Decode(aBogus, &ok);
    if (!ok)
        return refuse(why, QStringLiteral("not base64 of the value's alphabet"));
    if (raw.size() < 4 + 8)
        return refuse(why, QStringLiteral("too short (%1 bytes)").arg(raw.size()));

    ABogusFields f;
    const auto *bytes = reinterpret_cast<const quint8 *>(raw.constData());
    const auto header = unmaskPair(bytes);
    if (header[0] != page::kHeaderP0 || header[1] != page::kHeaderP1)
        return refuse(why, QStringLiteral("wrong header (%1, %2)").arg(header[0]).arg(header[1]));
    f.noise.headerLow = header[2];
    f.noise.headerFamily = header[3];

    const QByteArray sealKey(reinterpret_cast<const char *>(page::kSealKey.data()), int(page::kSealKey.size()));
    const QByteArray plain = rc4Prime(sealKey, raw.mid(4));
    const auto *p = reinterpret_cast<const quint8 *>(plain.constData());
    const auto v0 = unmaskPair(p), v1 = unmaskPair(p + 4);
    if (v0[0] != page::kVersionP0 || v0[1] != page::kVersionP1 || v1[0] != page::kVersionP0 ||
        v1[1] != page::kVersionP1)
        return refuse(why, QStringLiteral("wrong version (%1, %2, %3, %4)").arg(v0[0]).arg(v0[1]).arg(v1[0]).arg(v1[1]));
    f.noise.versionLow = v0[2];
    f.noise.versionHigh = v0[3];
    f.noise.probe = v1[2];
    f.noise.tripwire = v1[3];

    QByteArray frame;
    if (!collapse(p + 8, plain.size() - 8, frame, f.noise.groups))
        return refuse(why, QStringLiteral("length %1 is no expanded frame").arg(plain.size() - 8));
    if (frame.size() < int(page::kScalarCount))
        return refuse(why, QStringLiteral("frame too short (%1 bytes)").arg(frame.size()));

    Scalars &l = f.l;
    quint8 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum ^= p[i];
    for (std::size_t i = 0; i < page::kScalarCount; ++i) {
        l[page::kWireOrder[i]] = quint8(frame.at(int(i)));
        sum ^= quint8(frame.at(int(i)));
    }
    if (!carries(l, 71, page::kAid))
        return refuse(why, QStringLiteral("wrong aid"));
    if (!carries(l, 67, page::kPageId))
        return refuse(why, QStringLiteral("wrong page id"));

    const int infoLen = l[79] | l[80] << 8;
    const int tailLen = l[84] | l[85] << 8;
    const int want = frameLength(infoLen, tailLen);
    // A frame two bytes past its last group drops a zero checksum.
    if (frame.size() == want) {
        f.checksum = quint8(frame.at(want - 1));
    } else if (frame.size() == want - 1 && want % 3 == 2) {
        f.checksum = 0;
    } else {
        return refuse(why, QStringLiteral("declared lengths %1 + %2 do not match the %3 bytes left")
                               .arg(infoLen)
                               .arg(tailLen)
                               .arg(frame.size() - int(page::kScalarCount)));
    }
    if (f.checksum != sum)
        return refuse(why, QStringLiteral("checksum %1, computed %2").arg(f.checksum).arg(sum));

    f.browserInfo = frame.mid(int(page::kScalarCount), infoLen);
    f.tail = frame.mid(int(page::kScalarCount) + infoLen, tailLen);
    f.nowMs = clockOf(l, 29);
    f.previousMs = clockOf(l, 60);
    f.query = {l[48], l[49], l[51]};
    f.body = {l[52], l[53], l[55]};
    f.userAgent = {l[56], l[57], l[59]};
    if (why)
        why->clear();
    return f;
}

bool selfCheck(const QByteArray &aBogus) { return decodeABogus(aBogus).has_value(); }

} // namespace signing
