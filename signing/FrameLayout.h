#pragma once
// The layout of an a_bogus frame, shared by the signer and its decoder:
// the numbered scalars, the frame's length and the noise expansion.
#include "signing/ABogus.h"
#include "signing/PageBuild.h"

#include <QByteArray>
#include <array>
#include <vector>

namespace signing {

// The scalars by their number (L24 is [24]); numbers without a scalar stay 0.
using Scalars = std::array<quint8, page::kScalarNumbers>;

// Sets every scalar for a value made at nowMs with these digest bytes and
// the lengths of the page bytes of the geometry string and the tail.
void fillScalars(Scalars &l, qint64 nowMs, const DigestBytes &query, const DigestBytes &body,
                 const DigestBytes &userAgent, int infoLength, int tailLength);

// Scalars, geometry, tail and checksum.
inline int frameLength(int infoLength, int tailLength)
{
    return int(page::kScalarCount) + infoLength + tailLength + 1;
}

// Appends the frame expanded with the group noise: four bytes per three, the
// one or two bytes left over as the page writes them (a second left-over
// byte only when it is not zero). Missing noise bytes count as zero.
void appendExpanded(QByteArray &out, const QByteArray &frame, const std::vector<quint8> &groups);

// The reverse of appendExpanded over `size` bytes: the frame (a dropped zero
// byte is not restored) and the noise bytes. False when the size cannot be
// an expansion (three bytes left over).
bool collapse(const quint8 *data, int size, QByteArray &frame, std::vector<quint8> &groups);

// The 48-bit little-endian clock of six scalars.
qint64 clockOf(const Scalars &l, int first);

} // namespace signing
