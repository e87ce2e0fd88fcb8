#pragma once
// Reading an a_bogus value back: the self-check a request passes before it
// is sent, and what a check of a received request needs.
#include "signing/ABogus.h"
#include "signing/PageBuild.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace signing {

// What one a_bogus value carries.
struct ABogusFields {
    qint64 nowMs = 0;                              // L29..L34
    qint64 previousMs = 0;                         // L60..L65 (nowMs - 1 as the page makes it)
    std::array<quint8, page::kScalarNumbers> l{};  // every scalar by its number (l[26] is L26)
    DigestBytes query{}, body{}, userAgent{};      // L48 L49 L51, L52 L53 L55, L56 L57 L59
    QByteArray browserInfo;                        // the page bytes of the geometry string
    QByteArray tail;                               // e.g. "208,"
    quint8 checksum = 0;
    ABogusNoise noise;                             // the noise it was made with, groups included
};

// Decodes a value (not percent-encoded): base64 over S4, the header's fixed
// pair (3, 82), unsealed, the version's fixed pairs (1, 0), the noise
// removed; checks aid, page id, both declared lengths against the bytes
// left and the checksum. Nothing when any of it fails (why gets the reason).
std::optional<ABogusFields> decodeABogus(const QByteArray &aBogus, QString *why = nullptr);

// Whether the value decodes and passes those checks; a request whose
// a_bogus fails is not sent.
bool selfCheck(const QByteArray &aBogus);

} // namespace signing
