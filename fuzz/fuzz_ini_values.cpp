// Fuzzes the two INI files the program reads: the profile (any bytes give a
// profile with usable time-outs) and the settings store (the thread count is
// always within the spin box's range when present; an option is on only for
// the exact text "True").
#include "FuzzSupport.h"
#include "app/settings/SettingsValues.h"
#include "base/Profile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

using fuzz::require;

namespace {

QString writeFile(const QString &name, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    return path;
}

void profile(const uint8_t *data, size_t size)
{
    const QString path = writeFile(QStringLiteral("profile.ini"), data, size);
    if (path.isEmpty())
        return;
    const Profile p = Profile::load(path);
    require(p.connectTimeoutMs > 0 && p.stallTimeoutMs > 0 && p.updateTimeoutMs > 0 && p.pageTries > 0 &&
                p.pagePauseMs >= 0,
            "time-outs and tries stay usable");
}

void settings(const uint8_t *data, size_t size)
{
    // A new name each time: QSettings keeps recently read files in a cache.
    static quint64 counter = 0;
    const QString path = writeFile(QStringLiteral("config_Reelwick_%1.ini").arg(counter++), data, size);
    if (path.isEmpty())
        return;
    {
        const QSettings store(path, QSettings::IniFormat);
        const QVariant threads = store.value(QStringLiteral("SERVER/Threads"));
        QString message;
        const std::optional<int> n = storedThreadCount(threads, 1, 99, &message);
        if (n) {
            require(*n >= 1 && *n <= 99, "the thread count lies in [1, 99]", QString::number(*n));
            static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
            require(whole.match(threads.toString()).hasMatch(), "only a whole number gives a count",
                    threads.toString());
        } else {
            require(!message.isEmpty(), "a failed conversion says why");
        }
        for (const char *key : {"SERVER/NamingModeStatus", "SERVER/Iterationfolder"}) {
            const QVariant v = store.value(QLatin1String(key));
            if (storedOption(v))
                require(v.toString() == QLatin1String("True"), "on only for \"True\"", v.toString());
        }
        store.value(QStringLiteral("SERVER/save_file")).toString();
        for (const QString &key : store.allKeys())
            store.value(key).toString();
    }
    QFile::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    profile(data, size);
    settings(data, size);
    return 0;
}
