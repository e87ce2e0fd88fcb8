#pragma once
// The a_bogus value the platform's web API wants on every /aweme/ request,
// and the webSign signature of its protected paths. Pure functions: the
// clock and the noise are inputs (aBogusNow draws both).
#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <vector>

namespace signing {

// The random values the page draws for one value.
struct ABogusNoise {
    quint8 versionLow = 0, versionHigh = 0, probe = 0, tripwire = 0, headerLow = 0, headerFamily = 0;
    std::vector<quint8> groups;   // one byte per 3 frame bytes, in order
};

// a_bogus over the query exactly as it is sent (without a_bogus and the
// webSign parameters), the body (empty for GET), the request's User-Agent
// and the geometry string, at nowMs (Unix milliseconds). Not percent-encoded.
// Missing group bytes count as zero (noiseGroupCount says how many there are).
QByteArray aBogus(const QByteArray &query, const QByteArray &body, const QByteArray &userAgent,
                  const QByteArray &browserInfo, qint64 nowMs, const ABogusNoise &noise);

// The same with the current clock and fresh noise: call it again for every
// request and every retry. Safe from any thread.
QByteArray aBogusNow(const QByteArray &query, const QByteArray &body, const QByteArray &userAgent,
                     const QByteArray &browserInfo);

// x-secsdk-web-signature: lower-case hex MD5 of
// uifid "_" unixSeconds "_" salt "_" coveredQuery (32 characters).
QByteArray webSignature(const QByteArray &uifid, qint64 unixSeconds, const QByteArray &coveredQuery);

// How many group noise bytes a value made at nowMs with this geometry needs.
std::size_t noiseGroupCount(const QByteArray &browserInfo, qint64 nowMs);

// The tail the value carries: decimal((nowMs + 3) & 0xFF) followed by ",".
QByteArray aBogusTail(qint64 nowMs);

// The digests: DQ (query) and DB (body) are SM3(SM3(bytes + "dhzx")); DU is
// SM3 of the S3-base64 text (with '=' padding, whatever the length) of the
// RC4-sealed page bytes of the trimmed User-Agent (read as UTF-8). 32 raw
// bytes each.
QByteArray payloadDigest(const QByteArray &bytes);
QByteArray userAgentDigest(const QByteArray &userAgent);

// The three bytes of each digest the value carries, in the order
// (pick, pick, canary): DQ[9] DQ[18] canary(DQ), and so on.
using DigestBytes = std::array<quint8, 3>;
DigestBytes queryDigestBytes(const QByteArray &query);
DigestBytes bodyDigestBytes(const QByteArray &body);
DigestBytes userAgentDigestBytes(const QByteArray &userAgent);

} // namespace signing
