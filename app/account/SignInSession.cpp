/*
 * Keeps a private jar of the browser's cookies and restarts a single-shot quiet timer on each
 * change that counts; its timeout runs handOver, which passes platformCookies to done once.
 */
#include "app/account/SignInSession.h"

#include "app/account/SignInCookies.h"

#include <algorithm>

SignInSession::SignInSession(const QString &webHost, Done done, std::function<void()> finished, QObject *parent)
    : QObject(parent), m_webHost(webHost), m_done(std::move(done)), m_finished(std::move(finished))
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &SignInSession::handOver);
}

void SignInSession::cookieChanged(const Cookie &cookie, bool removed)
{
    if (m_handedOver)
        return;
    signin::applyChange(m_jar, cookie, removed);
    if (!signin::hasSession(m_jar, m_webHost)) {
        m_quiet.stop();
        m_since.invalidate();
        return;
    }
    if (!m_since.isValid())
        m_since.start();
    else if (!cookies::sentToWebHost(m_webHost, cookie))
        return;   // cookies the web host never gets do not hold the hand-over back
    // Example: a session seen 2500 ms ago leaves 500, so the timer waits 500; one seen 100 ms ago
    // leaves 2900, capped to 700; past 3000 ms the wait is 0.
    const qint64 left = kLongestMs - m_since.elapsed();
    m_quiet.start(int(std::clamp<qint64>(left, 0, kQuietMs)));
}

void SignInSession::handOver()
{
    if (m_handedOver || !signin::hasSession(m_jar, m_webHost))
        return;
    m_handedOver = true;
    const QList<Cookie> list = signin::platformCookies(m_jar, m_webHost);
    if (m_done)
        m_done(list);
    if (m_finished)
        m_finished();
}
