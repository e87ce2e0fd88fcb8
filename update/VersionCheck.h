#pragma once
// The request of one version check, run on a thread of its own so that the
// window never waits for the update server. The window reads the answer on
// the GUI thread once finished() has arrived.
#include "net/HttpClient.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

class QThread;

namespace versioncheck {

// "http://" + host + "/version-check?current_version=" + version (the version unencoded).
QString url(const QString &makerHost, const QString &version);

// update_available counts as true unless it is false, null, zero, an empty
// text, an empty array or an empty object.
bool truthy(const QJsonValue &value);

// A member's text form: a text as it is, whole numbers without a fraction,
// True/False, None, arrays and objects as compact JSON.
QString textForm(const QJsonValue &value);

// Request options of the check: the profile's connect time-out and its
// update time-out as the limit of the whole request.
net::Options options();

} // namespace versioncheck

class VersionCheck : public QObject {
    Q_OBJECT
public:
    VersionCheck(const QString &url, const net::Options &options, QObject *parent = nullptr);
    ~VersionCheck() override;

    void start();
    bool isRunning() const;
    // The answer; complete once finished() has been emitted.
    net::Response response() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_response;
    }

signals:
    // Delivered on the GUI thread after the request has ended, whatever its outcome.
    void finished();

public slots:
    // Ends the request early and waits for its thread (used when the window closes).
    void wait();

private:
    QString m_url;
    net::Options m_options;
    std::atomic<bool> m_abort{false};
    mutable std::mutex m_lock;   // guards m_response between the request's thread and the GUI thread
    net::Response m_response;
    QThread *m_thread = nullptr;
};
