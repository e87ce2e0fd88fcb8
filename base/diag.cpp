#include "base/diag.h"

#include <atomic>

#include "base/InertText.h"
#include "base/SecretMask.h"

#include <QMap>
#include <cstdio>
#include <memory>
#include <mutex>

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
// The secrets by group and the mask made of them. A writer takes the mask
// under the lock and uses it outside; a new set of secrets makes a new mask.
struct Secrets {
    std::mutex lock;
    QMap<QString, QStringList> groups;
    std::shared_ptr<const SecretMask> mask = std::make_shared<const SecretMask>();
};
Secrets &secrets()
{
    static Secrets s;
    return s;
}
void rebuildLocked(Secrets &s)
{
    QStringList all;
    for (const QStringList &values : qAsConst(s.groups))
        all += values;
    s.mask = std::make_shared<const SecretMask>(all);
}
std::shared_ptr<const SecretMask> currentMask()
{
    Secrets &s = secrets();
    std::lock_guard<std::mutex> locker(s.lock);
    return s.mask;
}
} // namespace

void setSecrets(const QString &group, const QStringList &values)
{
    Secrets &s = secrets();
    std::lock_guard<std::mutex> locker(s.lock);
    if (values.isEmpty())
        s.groups.remove(group);
    else
        s.groups.insert(group, values);
    rebuildLocked(s);
}

void addSecret(const QString &value)
{
    if (value.isEmpty())
        return;
    Secrets &s = secrets();
    std::lock_guard<std::mutex> locker(s.lock);
    QStringList &added = s.groups[QStringLiteral("added")];
    if (added.contains(value))
        return;
    added << value;
    rebuildLocked(s);
}

QString safeLine(const QString &line)
{
    const std::shared_ptr<const SecretMask> mask = currentMask();
    const QStringView text(line);
    QString out;
    out.reserve(line.size());
    int plain = 0;
    for (const SecretMask::Span &span : mask->find(text)) {
        inert::appendEscaped(out, text.mid(plain, span.from - plain));
        out.append(SecretMask::hidden());
        plain = span.to;
    }
    inert::appendEscaped(out, text.mid(plain));
    return out;
}

namespace {
std::atomic<bool> g_toStderr{false};
} // namespace

void toStandardError(bool on) { g_toStderr = on; }

void writeResult(const QString &line)
{
    const QByteArray bytes = safeLine(line).toUtf8() + '\n';
    std::lock_guard<std::mutex> locker(lock());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeLine(const QString &line)
{
    const QString safe = safeLine(line);
    const QByteArray bytes = safe.toUtf8() + '\n';
    std::lock_guard<std::mutex> locker(lock());
    FILE *stream = g_toStderr.load() ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
    if (g_captures > 0)
        captured().append(safe);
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
