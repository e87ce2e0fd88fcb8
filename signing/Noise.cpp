#include "signing/Noise.h"
#include "signing/PageBuild.h"

namespace signing {

quint8 browserFamilyBase(const QByteArray &userAgent)
{
    const QByteArray lower = userAgent.toLower();
    for (const page::Family &f : page::kFamilies)
        if (lower.contains(f.marker))
            return f.base;
    return page::kOtherBase;
}

ABogusNoise drawNoise(const QByteArray &userAgent, std::size_t groupCount, QRandomGenerator &random)
{
    ABogusNoise n;
    n.versionLow = quint8(random.bounded(page::kVersionRange) & 0xff);
    n.versionHigh = quint8(random.bounded(page::kVersionRange) & 0xff);
    n.headerLow = quint8(random.bounded(page::kVersionRange) & 0xff);
    n.headerFamily = quint8(browserFamilyBase(userAgent) + random.bounded(page::kFamilySpread));
    const int v = random.bounded(page::kProbeRange);
    n.probe = quint8(v <= page::kProbeDirectMax ? v : v + v % 2 + 1);
    n.tripwire = quint8((random.bounded(page::kTripwireRange) & page::kTripwireRandomBits) | page::kTripwireSetBits);
    n.groups.resize(groupCount);
    for (quint8 &g : n.groups)
        g = quint8(random.bounded(page::kGroupRange) & 0xff);
    return n;
}

QRandomGenerator &threadRandom()
{
    thread_local QRandomGenerator generator = [] {
        quint32 seed[8];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator(seed, 8);
    }();
    return generator;
}

ABogusNoise drawNoise(const QByteArray &userAgent, std::size_t groupCount)
{
    return drawNoise(userAgent, groupCount, threadRandom());
}

} // namespace signing
