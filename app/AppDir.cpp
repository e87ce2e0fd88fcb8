#include "app/AppDir.h"

#include <QCoreApplication>
#include <QStringList>

QString directoryPart(const QString &argument0)
{
    int cut = argument0.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = qMax(cut, argument0.lastIndexOf(QLatin1Char('\\')));
#endif
    if (cut < 0)
        return QString();
    QString dir = argument0.left(cut);
    // "/prog" lies in the root: keep "/" itself rather than an empty text.
    if (dir.isEmpty())
        return QString();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString applicationDirectoryFromArgs()
{
    const QStringList args = QCoreApplication::arguments();
    const QString dir = args.isEmpty() ? QString() : directoryPart(args.first());
    if (!dir.isEmpty())
        return dir;
    return QCoreApplication::applicationDirPath();
}
