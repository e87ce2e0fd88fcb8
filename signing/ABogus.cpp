#include "signing/ABogus.h"
#include "signing/FrameLayout.h"
#include "signing/Noise.h"
#include "signing/PageBuild.h"
#include "signing/Primitives.h"

#include <QDateTime>

namespace signing {

namespace {

QByteArray keyBytes(const quint8 *key, std::size_t n)
{
    return QByteArray(reinterpret_cast<const char *>(key), int(n));
}

DigestBytes pick(const QByteArray &digest, const int (&picks)[2], const page::Canary &canary)
{
    const auto at = [&digest](int i) { return quint8(digest.at(i)); };
    quint8 c = canary.fallback;
    for (int i = canary.start; i < digest.size(); ++i) {
        if (at(i) != canary.sentinel) {
            c = at(i);
            break;
        }
    }
    return {at(picks[0]), at(picks[1]), c};
}

} // namespace

QByteArray payloadDigest(const QByteArray &bytes)
{
    QByteArray suffixed;
    suffixed.reserve(bytes.size() + int(sizeof page::kDigestSuffix) - 1);
    suffixed.append(bytes).append(page::kDigestSuffix);
    return sm3(sm3(suffixed));
}

QByteArray userAgentDigest(const QByteArray &userAgent)
{
    const QByteArray sealed = rc4Prime(keyBytes(page::kUaKey.data(), page::kUaKey.size()),
                                       jsBytes(jsTrim(textOf(userAgent))));
    return sm3(base64S3(sealed));
}

DigestBytes queryDigestBytes(const QByteArray &query)
{
    return pick(payloadDigest(query), page::kQueryPicks, page::kQueryCanary);
}

DigestBytes bodyDigestBytes(const QByteArray &body)
{
    return pick(payloadDigest(body), page::kBodyPicks, page::kBodyCanary);
}

DigestBytes userAgentDigestBytes(const QByteArray &userAgent)
{
    return pick(userAgentDigest(userAgent), page::kUaPicks, page::kUaCanary);
}

QByteArray aBogusTail(qint64 nowMs)
{
    return QByteArray::number(quint64(nowMs + 3) & 0xff).append(',');
}

std::size_t noiseGroupCount(const QByteArray &browserInfo, qint64 nowMs)
{
    return std::size_t(frameLength(jsBytes(textOf(browserInfo)).size(), aBogusTail(nowMs).size())) / 3;
}

QByteArray aBogus(const QByteArray &query, const QByteArray &body, const QByteArray &userAgent,
                  const QByteArray &browserInfo, qint64 nowMs, const ABogusNoise &noise)
{
    const QByteArray info = jsBytes(textOf(browserInfo));
    const QByteArray tail = aBogusTail(nowMs);

    Scalars l{};
    fillScalars(l, nowMs, queryDigestBytes(query), bodyDigestBytes(body), userAgentDigestBytes(userAgent),
                info.size(), tail.size());

    const auto v0 = maskPair(page::kVersionP0, page::kVersionP1, noise.versionLow, noise.versionHigh);
    const auto v1 = maskPair(page::kVersionP0, page::kVersionP1, noise.probe, noise.tripwire);
    quint8 checksum = 0;
    for (int i = 0; i < 4; ++i)
        checksum ^= v0[std::size_t(i)] ^ v1[std::size_t(i)];

    const int frameLen = frameLength(info.size(), tail.size());
    QByteArray frame(frameLen, Qt::Uninitialized);
    for (std::size_t i = 0; i < page::kScalarCount; ++i) {
        const quint8 s = l[page::kWireOrder[i]];
        frame[int(i)] = char(s);
        checksum ^= s;
    }
    int at = int(page::kScalarCount);
    std::copy(info.constBegin(), info.constEnd(), frame.begin() + at);
    at += info.size();
    std::copy(tail.constBegin(), tail.constEnd(), frame.begin() + at);
    at += tail.size();
    frame[at] = char(checksum);

    // header | version | expanded frame; all but the header are sealed.
    QByteArray out;
    out.reserve(4 + 8 + frameLen / 3 * 4 + 2);
    const auto header = maskPair(page::kHeaderP0, page::kHeaderP1, noise.headerLow, noise.headerFamily);
    for (quint8 b : header)
        out.append(char(b));
    for (quint8 b : v0)
        out.append(char(b));
    for (quint8 b : v1)
        out.append(char(b));
    appendExpanded(out, frame, noise.groups);
    const QByteArray sealed = rc4Prime(keyBytes(page::kSealKey.data(), page::kSealKey.size()), out.mid(4));
    out.replace(4, sealed.size(), sealed);
    return base64S4(out);
}

QByteArray aBogusNow(const QByteArray &query, const QByteArray &body, const QByteArray &userAgent,
                     const QByteArray &browserInfo)
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    return aBogus(query, body, userAgent, browserInfo, nowMs,
                  drawNoise(userAgent, noiseGroupCount(browserInfo, nowMs)));
}

QByteArray webSignature(const QByteArray &uifid, qint64 unixSeconds, const QByteArray &coveredQuery)
{
    QByteArray text;
    text.reserve(uifid.size() + coveredQuery.size() + 64);
    text.append(uifid).append('_').append(QByteArray::number(unixSeconds)).append('_');
    text.append(page::kWebSignSalt).append('_').append(coveredQuery);
    return md5Hex(text);
}

} // namespace signing
