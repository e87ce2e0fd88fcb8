#pragma once
// A fake of the platform over HTTPS on 127.0.0.1, on one FakeServer:
//   - the short-link host is localhostHost() ("localhost:PORT"): /s/<aweme id>
//     answers 302 to the video page on the web host;
//   - the web host is host() ("127.0.0.1:PORT"): the video page, the detail
//     API and the play addresses.
// The detail API answers by aweme id (see the ids below); every other id gets
// the full answer. Every request is recorded (server().requests()).
#include "fakes/FakeServer.h"

#include <QByteArray>
#include <QString>
#include "fakes/ReleaseGate.h"

#include <QStringList>
#include <atomic>
#include <mutex>

class FakePlatform {
public:
    // Aweme ids with a particular detail answer.
    static const QString kFull;        // every value present
    static const QString kNoTitle;     // no "preview_title"
    static const QString kNoAuthor;    // no "max_follower_count"/"nickname"
    static const QString kNoVideo;     // no "video_id=..."
    static const QString kEmpty;       // an empty body
    static const QString kEscaped;     // a title with \n and an escaped quote
    static const QString kSlash;       // "123/": the trailing-slash id
    static const QString kEcho;        // the body repeats the request's Cookie header and query
    static const QString kHeld;        // answers only after release() (or after 10 s)
    static const QString kTrickle;     // sends 2 KiB every 100 ms until release() (or 15 s)
    // Answers under the login rule (no aweme_detail):
    static const QString kLoginExpired;  // status_code 2483
    static const QString kNotSignedIn;   // status_code 8 "用户未登录"
    static const QString kRefused;       // status_code 5, a status_msg with an ESC in it
    static QString refusedMessage();     // that status_msg, decoded
    // Answers that name what went wrong with a request or a post:
    static const QString kDeleted;       // aweme_detail null, filter_reason "core_dep"
    static const QString kSelfSee;       // aweme_detail null, filter_reason "status_self_see"
    static const QString kFiltered;      // aweme_detail null, filter_reason "region_block"
    static const QString kWithheld;      // aweme_detail null, no filter_detail
    static const QString kCaptcha;       // a verification answer (verify_center, verify_ticket)
    static const QString kNoUifid;       // 403 "Blocked by ArgusSecurityPlugin Uifid Not Found"
    static const QString kSignRefused;   // 403 "Blocked by ArgusSecurityPlugin Sign Invalid"
    static const QString kEmptyOnce;     // an empty 200 to the first request, the full answer after it

    // The account's own profile (/aweme/v1/web/user/profile/self/) answers
    // by the sessionid of the request's cookie: "good" the user kAuthor,
    // "anonymous" a user without a nickname, "2483" status_code 2483,
    // "busy" status_code 10 "系统繁忙", "empty" an empty body; any other
    // value (or none) status_code 8 "用户未登录".
    static QString selfPath() { return QStringLiteral("/aweme/v1/web/user/profile/self/"); }

    // Values of the full answer, as they stand in the response text.
    static const QString kTitle;       // "夏日 海边 <vlog>: 第1集 #旅行?"
    static const QString kAuthor;      // "小明同学"

    FakePlatform();   // starts the server
    ~FakePlatform();
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    FakeServer &server() { return m_server; }
    // Every web API request must carry a right a_bogus (else an empty 200);
    // with webSign required, the protected paths also want webSign from the
    // request's cookie (else 403 "Blocked by ArgusSecurityPlugin …").
    void requireWebSign(bool on) { m_requireWebSign = on; }
    // The reasons of the requests refused for their signatures, in order.
    QStringList signingRefusals() const;
    QString webHost() const { return m_server.host(); }
    QString shortHost() const { return m_server.localhostHost(); }

    // https://localhost:PORT/s/<awemeId>: 302 to
    // https://127.0.0.1:PORT/video/<awemeId>?previous_page=app_code_link
    QString shareAddress(const QString &awemeId) const;
    // A share address that redirects to /video/123/?x=1.
    QString slashShareAddress() const;
    // A share address whose final address holds no post (neither "video/...?" nor "note/...").
    QString noVideoShareAddress() const;
    // A share address that sends nothing until release() (or 10 s).
    QString stallingShareAddress() const;

    // The video id the full answer carries for an aweme id.
    static QString videoIdFor(const QString &awemeId);
    // The body of every play address.
    static QByteArray playBody();

    // Lets held answers (kHeld, the stalling share address) go.
    void release() { m_release.open(); }
    void hold() { m_release.close(); }

    // The detail body for an aweme id (cookie and query are echoed for kEcho).
    QByteArray detailBody(const QString &awemeId, const QByteArray &cookie, const QString &query) const;

private:
    void waitForRelease() const;

    FakeServer m_server;
    ReleaseGate m_release;
    std::atomic<int> m_trickled{0};
    std::atomic<bool> m_requireWebSign{false};
    std::atomic<int> m_emptyOnceServed{0};
    mutable std::mutex m_refusalLock;
    QStringList m_refusals;
    bool refusedForSigning(const httplib::Request &req, httplib::Response &res);
};
