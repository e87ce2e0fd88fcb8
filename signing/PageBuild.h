#pragma once
// Every constant of the platform's current web page build that the request
// signer depends on, in one place: a new page build changes this file only.
#include <QtGlobal>
#include <array>
#include <cstddef>

namespace signing {
namespace page {

// Identifiers the page declares about itself.
constexpr quint32 kAid = 6383;
constexpr quint32 kPageId = 6241;

// Appended to the query and to the body before they are digested.
constexpr char kDigestSuffix[] = "dhzx";

// The key of the User-Agent digest and the key that seals the whole value.
constexpr std::array<quint8, 3> kUaKey{0x00, 0x01, 0x0e};
constexpr std::array<quint8, 1> kSealKey{0xd3};

// The two base64 alphabets: the value itself, and the User-Agent digest.
constexpr char kAlphabetS4[] = "Dkdpgh2ZmsQB80/MfvV36XI1R45-WUAlEixNLwoqYTOPuzKFjJnry79HbGcaStCe";
constexpr char kAlphabetS3[] = "ckdp1h4ZKsUB80/Mfvw36XIgR25+WQAlEi7NLboqYTOPuzmFjJnryx9HVGDaStCe";

// The fixed halves of the masked header and version pairs.
constexpr quint8 kHeaderP0 = 3, kHeaderP1 = 82;
constexpr quint8 kVersionP0 = 1, kVersionP1 = 0;

// The period counter: whole two-week periods since this instant.
constexpr qint64 kPeriodEpochMs = 1721836800000LL;
constexpr qint64 kPeriodMs = 1209600000LL;

// Scalars with a fixed value (by their number).
constexpr quint8 kL24 = 41, kL27 = 6, kL28 = 3, kL35 = 1, kL38 = 0x21, kL44 = 14, kL66 = 3;

// The canary of a digest: its first byte at an index >= start whose value is
// not the sentinel, else the fallback value. The page's own values put the
// canary at DQ[3], DB[4], DU[5] (unless that byte is the sentinel).
struct Canary {
    int start;
    quint8 sentinel;
    quint8 fallback;
};
constexpr Canary kQueryCanary{3, 11, 12};
constexpr Canary kBodyCanary{4, 8, 9};
constexpr Canary kUaCanary{5, 12, 13};

// The digest bytes each digest contributes (its canary is the third).
constexpr int kQueryPicks[2] = {9, 18};
constexpr int kBodyPicks[2] = {10, 19};
constexpr int kUaPicks[2] = {11, 21};

// The 50 scalars in the order they are written, by their number.
constexpr std::size_t kScalarCount = 50;
constexpr std::array<quint8, kScalarCount> kWireOrder{
    34, 44, 56, 61, 73, 29, 70, 45, 35, 49, 38, 66, 51, 68, 28, 48, 64, 47, 30, 71, 26, 55, 31, 69, 59,
    40, 62, 63, 27, 72, 41, 74, 57, 52, 42, 39, 33, 67, 53, 43, 65, 46, 36, 24, 60, 32, 79, 80, 84, 85};
// Scalars are numbered up to this (exclusive).
constexpr int kScalarNumbers = 86;

// Noise expansion of three frame bytes with one noise byte into four.
constexpr std::array<quint8, 3> kDataMask{0x6e, 0xbd, 0xd3};
constexpr std::array<quint8, 3> kNoiseMask{0x91, 0x42, 0x2c};

// The noise the page draws.
constexpr int kVersionRange = 65535;   // versionLow, versionHigh, headerLow: floor(rand*65535) & 0xFF
constexpr int kFamilySpread = 40;      // headerFamily = browser base + floor(rand*40)
constexpr int kProbeRange = 240;       // v = floor(rand*240); v if v <= kProbeDirectMax else v + v%2 + 1
constexpr int kProbeDirectMax = 109;
constexpr int kTripwireRange = 255;    // (floor(rand*255) & kTripwireRandomBits) | kTripwireSetBits
constexpr quint8 kTripwireRandomBits = 0x4d;
constexpr quint8 kTripwireSetBits = 0xb2;
constexpr int kGroupRange = 1000;      // each group byte floor(rand*1000) & 0xFF

// Browser families: the first whose marker occurs in the User-Agent
// (case-insensitive) gives the base of headerFamily; none gives kOtherBase.
struct Family {
    const char *marker;
    quint8 base;
};
constexpr std::array<Family, 5> kFamilies{
    Family{"edg", 125}, Family{"huawei", 170}, Family{"firefox", 40}, Family{"chrome", 0}, Family{"safari", 81}};
constexpr quint8 kOtherBase = 210;

// The webSign salt.
constexpr char kWebSignSalt[] = "A96D855A08C0A9707F8BEF0D9A527E4E";

// Names of the query parameters the signer adds.
constexpr char kABogusParam[] = "a_bogus";
constexpr char kWebSignatureParam[] = "x-secsdk-web-signature";

} // namespace page
} // namespace signing
