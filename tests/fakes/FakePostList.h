#pragma once
// The platform's post-list API for tests: GET /aweme/v1/web/aweme/post/ on
// HTTPS, one page per max_cursor value, bodies written the way the platform
// writes them (one line of JSON text). Cursors are epoch milliseconds.
#include "fakes/FakeServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include "fakes/ReleaseGate.h"

#include <atomic>
#include <functional>
#include <optional>

struct FakeVideo {
    QString awemeId;
    QString desc;
    qint64 createTime = 0;   // epoch seconds
    QString uri;             // video id of the play address
    bool pinned = false;     // is_top 1
    int images = 0;          // > 0: an image post with this many images (its play address is its music's)
    QString author;          // the post's own author (empty: the page's)
};

class FakePostList {
public:
    static QString path() { return QStringLiteral("/aweme/v1/web/aweme/post/"); }
    static QString collectionPath() { return QStringLiteral("/aweme/v1/web/mix/aweme/"); }

    // certName: the certificate pair the server shows (tests/fakes/certs);
    // "signin" for a page the sign-in library's browser opens.
    explicit FakePostList(const char *certName = "server");
    // The server stops before the pages it serves are destroyed.
    ~FakePostList() { m_server.stop(); }
    void start() { m_server.start(); }
    QString host() const { return m_server.host(); }
    FakeServer &server() { return m_server; }

    // n videos tagged tag, the first published at firstTime, each a day older.
    static QList<FakeVideo> videos(int n, const QString &tag, qint64 firstTime = 1706716800);
    // One page. nextCursor nothing: the page carries no max_cursor. author
    // empty: no author block. extraDesc: one more "desc" after the list.
    static QByteArray pageJson(const QList<FakeVideo> &videos, std::optional<qint64> nextCursor,
                               const QString &author = QStringLiteral("测试作者"),
                               const QString &extraDesc = QString());

    // A page the way the platform's web answers look: every post carries
    // "desc" members nested in cha_list, chapter_list,
    // recommend_chapter_info (and its points), related_video_extra, mix_info
    // and series_info; the author object has its nickname before
    // follower_request_status and the music (owner_nickname musicOwner)
    // after it; "&" inside strings is written \u0026; every post is 50 KB or
    // more. shuffled: the same page with members in another order at every
    // level. imagePost >= 0: that post is an image post (images set).
    static QByteArray realisticPage(const QList<FakeVideo> &videos, qint64 nextCursor, const QString &author,
                                    const QString &musicOwner, bool shuffled, int imagePost = -1);

    // Serves body for the given max_cursor; the first failFirst requests for
    // it get 503 "busy" first.
    void setPage(qint64 cursor, const QByteArray &body, int failFirst = 0);
    // A page of one author only (sec_user_id), before the pages of every
    // author; a status other than 200 answers body as plain text with it.
    void setAuthorPage(const QString &secUserId, qint64 cursor, const QByteArray &body, int status = 200);
    // Every page of this author answers status (with Retry-After when given).
    void setAuthorStatus(const QString &secUserId, int status, const QByteArray &retryAfter = QByteArray());
    // A collection's page (mix_id, cursor), answered at collectionPath().
    void setCollectionPage(const QString &mixId, qint64 cursor, const QByteArray &body);
    // One page of a collection: its posts, its next cursor, has_more.
    static QByteArray collectionJson(const QList<FakeVideo> &videos, qint64 nextCursor, bool hasMore);
    void clearPages();

    // Pages without a_bogus are answered only when their X-Bogus equals
    // expected(unsigned address); otherwise an empty body, as the platform does.
    void setSignatureCheck(std::function<QString(const QString &)> expected);

    // Pages are answered only with a right a_bogus (else an empty 200); with
    // webSign required, only with webSign from the request's cookie (else 403
    // "Blocked by ArgusSecurityPlugin …"). Pages signed by the maker's
    // service (X-Bogus) are judged by setSignatureCheck instead.
    void requireWebSign(bool on) { m_requireWebSign = on; }
    QStringList signingRefusals() const;

    // While held, page requests wait (at most 10 s) before they are answered.
    void hold(bool on)
    {
        if (on)
            m_free.close();
        else
            m_free.open();
    }

    // The platform's own page, faked: "/" is a start page whose script wraps
    // fetch and XMLHttpRequest so that every /aweme/ request it sends gets
    // "&page_token=" with a token the script computes from the request's path
    // and query and a seed of the page (as the platform's script adds its
    // signatures). The page also sets a cookie of its own (pageCookie(),
    // kept for a day). Pages with a right token are answered whatever else
    // they carry; under Required only those are: any other request gets 403
    // "Blocked by ArgusSecurityPlugin Sign Invalid" (an empty 200 under
    // RequiredSilently).
    enum class PageTokens { Accepted, Required, RequiredSilently };
    void setPageTokens(PageTokens mode) { m_pageMode = int(mode); }
    // Whether a request's target carries the page's right token.
    bool hasPageToken(const QString &target) const;
    QByteArray pageCookie() const { return m_pageCookie; }
    // While held, the start page is not answered (at most 30 s).
    void holdStartPage(bool on)
    {
        if (on)
            m_startFree.close();
        else
            m_startFree.open();
    }
    QList<RecordedRequest> startPageRequests() const { return m_server.requestsTo(QStringLiteral("/")); }

    // Play addresses (/aweme/v1/play/) answer this body.
    static QByteArray playBody() { return QByteArray(2048, 'v'); }

    QList<RecordedRequest> pageRequests() const { return m_server.requestsTo(path()); }
    QList<RecordedRequest> collectionRequests() const { return m_server.requestsTo(collectionPath()); }
    // max_cursor of every page request, in order.
    QStringList requestedCursors() const;

private:
    std::atomic<bool> m_requireWebSign{false};
    QStringList m_refusals;   // under m_lock
    struct Page {
        QByteArray body;
        int failFirst = 0;
        int served = 0;
        int status = 200;
    };
    FakeServer m_server;
    std::atomic<int> m_pageMode{0};
    QByteArray m_pageSeed;
    QByteArray m_pageCookie;
    mutable std::mutex m_lock;
    QHash<QString, Page> m_pages;   // by cursor, or by "sec_user_id/cursor", or "mix:mix_id/cursor"
    QHash<QString, QPair<int, QByteArray>> m_authorStatus;
    std::function<QString(const QString &)> m_expected;
    ReleaseGate m_free{true};  // closed while the listing is held
    ReleaseGate m_startFree{true};  // closed while the start page is held
};
