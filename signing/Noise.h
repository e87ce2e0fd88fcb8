#pragma once
// Drawing the page's noise for one a_bogus value.
#include "signing/ABogus.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <cstddef>

namespace signing {

// The base of headerFamily for a User-Agent: the first of "edg", "huawei",
// "firefox", "chrome", "safari" it contains (case-insensitive) decides
// (Edge 125, Huawei 170, Firefox 40, Chrome 0, Safari 81), none gives 210.
quint8 browserFamilyBase(const QByteArray &userAgent);

// Every value drawn the way the page draws it, with groupCount group bytes.
ABogusNoise drawNoise(const QByteArray &userAgent, std::size_t groupCount, QRandomGenerator &random);
// The same from this thread's generator.
ABogusNoise drawNoise(const QByteArray &userAgent, std::size_t groupCount);

// A generator of this thread's own, seeded from the system's random source
// when the thread first asks.
QRandomGenerator &threadRandom();

} // namespace signing
