#include "app/AppDir.h"

#include "base/diag.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

bool isWritableDirectory(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir())
        return false;
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
#else
    return info.isWritable();
#endif
}

QString workingDirectory(const QString &programDir, bool programDirWritable, const QString &userDataDir)
{
    if (programDirWritable || userDataDir.isEmpty())
        return programDir;
    QString dir = userDataDir;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString chooseWorkingDirectory(const QString &programDir, bool programDirWritable, const QString &userDataDir)
{
    const QString dir = workingDirectory(programDir, programDirWritable, userDataDir);
    if (dir != programDir)
        diag::out(QStringLiteral("程序文件夹不可写入，工作文件夹位于"), dir);
    return dir;
}

QString workingDirectoryFromArgs()
{
    const QString programDir = applicationDirectoryFromArgs();
    if (isWritableDirectory(programDir))
        return programDir;
    return chooseWorkingDirectory(programDir, false, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
