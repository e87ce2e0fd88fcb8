#include "app/SettingsValues.h"

#include <QRegularExpression>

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
