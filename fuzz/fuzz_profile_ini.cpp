// Fuzzes the profile file reader: any bytes give a profile, never a crash,
// and time-outs stay positive.
#include "app/Profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/profile.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    const Profile p = Profile::load(path);
    if (p.connectTimeoutMs <= 0 || p.stallTimeoutMs <= 0 || p.updateTimeoutMs <= 0 || p.pageTries <= 0 ||
        p.pagePauseMs < 0)
        abort();
    return 0;
}
