/*
 * Writes lines to stdout under one lock and, while at least one Capture lives, also keeps them in
 * a shared list.
 */
#include "app/diag.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace diag {
namespace {
QMutex &lock()
{
    static QMutex m;
    return m;
}
int g_captures = 0;
QStringList &captured()
{
    static QStringList l;
    return l;
}
} // namespace

void writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    QMutexLocker locker(&lock());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    if (g_captures > 0)
        captured().append(line);
}

Capture::Capture()
{
    QMutexLocker locker(&lock());
    // Captures nest: the first one to open and the last one to close empty the list, so lines from
    // before or after the outermost Capture are never kept.
    if (g_captures++ == 0)
        captured().clear();
}

Capture::~Capture()
{
    QMutexLocker locker(&lock());
    if (--g_captures == 0)
        captured().clear();
}

QStringList Capture::lines() const
{
    QMutexLocker locker(&lock());
    return captured();
}

void Capture::clear()
{
    QMutexLocker locker(&lock());
    captured().clear();
}

int Capture::indexOf(const QString &text, int from) const
{
    QMutexLocker locker(&lock());
    return captured().indexOf(text, from);
}

} // namespace diag
