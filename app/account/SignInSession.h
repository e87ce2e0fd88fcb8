#pragma once
// One opening of the sign-in window, on the program's side: it follows the
// browser's cookie store and, once the platform has handed out a session and
// the store has come to rest, hands the platform's cookies over, once.
//
// The platform sets a signed-in session as a burst of cookies (sessionid,
// sessionid_ss, sid_guard, uid_tt, ...), each reported by the store on its
// own, and its scripts set more right after; handing over at the first
// sessionid would lose the rest. So the hand-over waits until no cookie of the
// platform has changed for kQuietMs, kLongestMs at most after the session came.
#include "base/Cookie.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class SignInSession : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<Cookie> &)>;

    static constexpr int kQuietMs = 700;
    static constexpr int kLongestMs = 3000;

    // finished runs right after done (the window then says so and closes).
    SignInSession(const QString &webHost, Done done, std::function<void()> finished, QObject *parent = nullptr);

    // The caller that opened the window last is the one told.
    void setDone(Done done) { m_done = std::move(done); }
    void setFinished(std::function<void()> finished) { m_finished = std::move(finished); }
    void cookieChanged(const Cookie &cookie, bool removed);
    bool handedOver() const { return m_handedOver; }

private:
    void handOver();

    QString m_webHost;
    Done m_done;
    std::function<void()> m_finished;
    QList<Cookie> m_jar;
    QTimer m_quiet;
    QElapsedTimer m_since;   // since the session appeared
    bool m_handedOver = false;
};
