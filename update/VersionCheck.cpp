/*
 * Builds the URL and options of a version check, turns JSON values into a truth value or text, and
 * runs the request on a thread. start() runs net::get on a QThread with m_options, whose abort
 * flag points at m_abort. The result is stored under m_lock, and finished() is then posted to the
 * GUI thread, where response() returns it. wait(), which the destructor also calls, raises the
 * abort flag and joins the thread.
 */
#include "update/VersionCheck.h"

#include "base/GuiCall.h"
#include "base/Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QThread>
#include <cmath>

namespace versioncheck {

QString url(const QString &makerHost, const QString &version)
{
    return QStringLiteral("http://") + makerHost + QStringLiteral("/version-check?current_version=") + version;
}

bool truthy(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // Zero is false but the text "0" is true, because the type decides which test applies.
        return value.toDouble() != 0.0;
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
        return !value.toArray().isEmpty();
    case QJsonValue::Object:
        return !value.toObject().isEmpty();
    }
    return false;
}

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("None");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // 3.0 gives "3", while 2.5 and 1e15 fall through to the shortest form. The bound keeps the
        // qint64 conversion in range.
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

net::Options options()
{
    const Profile p = Profile::current();
    net::Options o = net::defaultOptions();
    // A connect time-out of 10000 ms with an update time-out of 5000 ms gives 5000 for both, so
    // connecting never outlasts the whole request.
    o.connectTimeoutMs = qMin(p.connectTimeoutMs, p.updateTimeoutMs);
    o.totalTimeoutMs = p.updateTimeoutMs;
    o.maxBody = 1024 * 1024;  // the answer is a small JSON object
    return o;
}

} // namespace versioncheck

VersionCheck::VersionCheck(const QString &url, const net::Options &options, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_options(options)
{
    m_options.abort = &m_abort;
}

VersionCheck::~VersionCheck()
{
    // A running thread is never destroyed: end the request and wait for it.
    wait();
}

void VersionCheck::start()
{
    // A second call does nothing, even after the first request has ended.
    if (m_thread)
        return;
    // finished() leaves from the GUI thread through the ordered hand-off, not
    // through QThread's own signal, so the thread never posts a Qt event.
    const QPointer<VersionCheck> self(this);
    m_thread = QThread::create([this, self] {
        net::Response answer = net::get(m_url, {}, m_options);
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_response = std::move(answer);
        }
        gui::postTo(self, [](VersionCheck *check) { emit check->finished(); });
    });
    m_thread->setObjectName(QStringLiteral("version-check"));
    // Parented to the check, so the thread object is deleted with it after the destructor's wait
    // has joined it.
    m_thread->setParent(this);
    m_thread->start();
}

bool VersionCheck::isRunning() const { return m_thread && m_thread->isRunning(); }

void VersionCheck::wait()
{
    if (!m_thread)
        return;
    // Raised before joining so that the request ends early. The flag stays set afterwards, and
    // start() will not run again in any case.
    m_abort.store(true);
    m_thread->wait();
}
