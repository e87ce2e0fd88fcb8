#include "app/settings/SettingsValues.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

std::optional<int> storedThreadCount(const QVariant &stored, int minimum, int maximum, QString *message)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    const QString text = stored.isValid() ? stored.toString() : QString();
    if (stored.isValid() && stored.type() != QVariant::StringList && whole.match(text).hasMatch()) {
        const QString digits = text.trimmed();
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (ok)
            return int(qBound<qlonglong>(minimum, n, maximum));
        // more digits than a number holds: the nearest end of the range
        return digits.startsWith(QLatin1Char('-')) ? minimum : maximum;
    }
    if (message) {
        if (!stored.isValid())
            *message = QStringLiteral(
                "int() argument must be a string, a bytes-like object or a real number, not 'NoneType'");
        else
            *message = QStringLiteral("invalid literal for int() with base 10: '") + text + QStringLiteral("'");
    }
    return std::nullopt;
}

bool storedOption(const QVariant &stored)
{
    return stored.type() == QVariant::String && stored.toString() == QStringLiteral("True");
}

QString storedText(const QVariant &stored, const std::optional<QByteArray> &raw)
{
    if (stored.type() != QVariant::StringList)
        return stored.toString();
    if (raw && !raw->contains('"') && !raw->contains('\\'))
        return QString::fromUtf8(*raw);
    return stored.toStringList().join(QLatin1Char(','));
}

std::optional<QByteArray> rawIniValue(const QString &file, const QString &section, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray wantedSection = '[' + section.toUtf8() + ']';
    const QByteArray wantedKey = key.toUtf8();
    bool inSection = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line == wantedSection;
            continue;
        }
        const int eq = line.indexOf('=');
        if (inSection && eq > 0 && line.left(eq).trimmed() == wantedKey)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

QString storedSaveFolder(const QSettings &settings, bool *wasList)
{
    const QVariant stored = settings.value(QStringLiteral("SERVER/save_file"));
    if (wasList)
        *wasList = stored.type() == QVariant::StringList;
    if (stored.type() != QVariant::StringList)
        return stored.toString();
    return storedText(stored, rawIniValue(settings.fileName(), QStringLiteral("SERVER"), QStringLiteral("save_file")));
}
