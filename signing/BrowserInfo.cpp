#include "signing/BrowserInfo.h"

#include <QList>

namespace signing {

namespace {

// Height the system's own bars take from the screen.
int systemBars(const QByteArray &platform, QRandomGenerator &random)
{
    if (platform == "Win32")
        return random.bounded(2) ? 48 : 40;
    if (platform == "MacIntel")
        return (random.bounded(2) ? 37 : 25) + random.bounded(60, 91);
    if (platform.startsWith("Linux"))
        return random.bounded(27, 49);
    return random.bounded(30, 49);
}

bool number(const QByteArray &field, int &value)
{
    if (field.isEmpty() || field.size() > 6)
        return false;
    for (const char c : field)
        if (c < '0' || c > '9')
            return false;
    value = field.toInt();
    return true;
}

} // namespace

QByteArray browserInfoFor(int screenWidth, int screenHeight, const QByteArray &platform, QRandomGenerator &random)
{
    const int availH = qMax(1, screenHeight - systemBars(platform, random));
    const int outerH = availH;
    const int innerH = qMax(1, outerH - random.bounded(78, 91));
    const QByteArray w = QByteArray::number(screenWidth);
    QByteArray out;
    out.reserve(64);
    out.append(w).append('|').append(QByteArray::number(innerH)).append('|');
    out.append(w).append('|').append(QByteArray::number(outerH)).append('|');
    out.append(w).append('|').append(QByteArray::number(availH)).append('|');
    out.append(w).append('|').append(QByteArray::number(screenHeight)).append('|').append(platform);
    return out;
}

bool browserInfoConsistent(const QByteArray &info, int screenWidth, int screenHeight, const QByteArray &platform)
{
    const QList<QByteArray> f = info.split('|');
    if (f.size() != 9 || f.at(8) != platform)
        return false;
    int v[8];
    for (int i = 0; i < 8; ++i)
        if (!number(f.at(i), v[i]))
            return false;
    const int innerW = v[0], innerH = v[1], outerW = v[2], outerH = v[3], availW = v[4], availH = v[5];
    if (v[6] != screenWidth || v[7] != screenHeight)
        return false;
    if (innerW <= 0 || innerH <= 0 || availW <= 0 || availH <= 0)
        return false;
    return availW <= screenWidth && availH <= screenHeight && innerW <= outerW && innerH < outerH &&
           outerW <= screenWidth && outerH <= screenHeight;
}

} // namespace signing
