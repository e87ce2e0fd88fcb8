#include "base/diag.h"

#include <mutex>
#include <cstdio>

namespace diag {
namespace {
std::mutex &lock()
{
    static std::mutex m;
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
    std::lock_guard<std::mutex> locker(lock());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    if (g_captures > 0)
        captured().append(line);
}

Capture::Capture()
{
    std::lock_guard<std::mutex> locker(lock());
    if (g_captures++ == 0)
        captured().clear();
}

Capture::~Capture()
{
    std::lock_guard<std::mutex> locker(lock());
    if (--g_captures == 0)
        captured().clear();
}

QStringList Capture::lines() const
{
    std::lock_guard<std::mutex> locker(lock());
    QStringList copy = captured();
    copy.detach();  // shares no storage with the list other threads append to
    return copy;
}

void Capture::clear()
{
    std::lock_guard<std::mutex> locker(lock());
    captured().clear();
}

int Capture::indexOf(const QString &text, int from) const
{
    std::lock_guard<std::mutex> locker(lock());
    return captured().indexOf(text, from);
}

} // namespace diag
