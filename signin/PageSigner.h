#pragma once
// The page signer: a hidden page of the platform's start page, in a
// memory-only browser profile (no cookie, cache or storage on disk) that
// holds the account's cookies and shows the request profile's User-Agent.
// A web API request is sent by fetch from a script run in the page, so the
// page's own script wraps and signs it as it does the page's requests. The
// page is made on first need and closed after the idle time. GUI thread only.
#include "app/account/PageSignerLibrary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

class QWebEngineProfile;

class PageSigner : public QObject {
    Q_OBJECT
public:
    static PageSigner &instance();

    void fetch(const pagesigner::PageRequest &request, int loadBoundMs, pagesigner::Done done);
    void setIdleMs(int ms) { m_idleMs = ms; }
    bool isOpen() const { return m_page != nullptr; }
    // Closes the page; requests under way and waiting are answered unavailable.
    void close(const QString &why, bool now = false);

private:
    PageSigner();

    struct Waiting {
        pagesigner::PageRequest request;
        pagesigner::Done done;
    };
    struct InFlight {
        pagesigner::Done done;
        QTimer *timeout = nullptr;
    };

    void open(const pagesigner::PageRequest &request, int loadBoundMs);
    void putCookies(const QList<Cookie> &cookies);
    void loaded(bool ok);
    void send(const pagesigner::PageRequest &request, pagesigner::Done done);
    void poll();
    void answer(int id, const pagesigner::PageAnswer &a);
    void failAll(const QString &why);
    void idleOrNot();

    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QUrl m_start;
    QString m_userAgent;
    QString m_cookieKey;   // the cookies put into the store, to tell a change
    bool m_ready = false;
    QTimer m_loadBound;
    QTimer m_idle;
    QTimer m_poll;
    bool m_polling = false;   // a poll script is under way
    int m_idleMs = 5 * 60 * 1000;
    int m_nextId = 1;
    QList<Waiting> m_waiting;
    QHash<int, InFlight> m_inFlight;
};
