#pragma once
// The typed outcome of a request or a download: what kind of failure, beside
// the technical text. One function (cause) turns a kind into the user's words.
#include <QString>

namespace outcome {

enum class Kind {
    None,             // it worked
    NoNetwork,        // no route, name not resolved
    Refused,          // the server refused the connection
    TimedOut,         // connect time-out, stall, or the whole-request limit
    Tls,              // the secure connection failed (handshake, certificate)
    Interrupted,      // the connection dropped, the body ended before its length
    HttpStatus,       // an answer with a status that is no success (status holds it)
    EmptyAnswer,      // a 2xx answer with an empty body
    Unrecognised,     // no pattern / member found in the answer
    TooLarge,         // the answer is larger than the client takes
    SigningRejected,  // the signing service answered 4xx
    SigningUnreadable, // the signing service's answer holds no signature
    LoginExpired,     // the platform says the account's login is no longer valid
    PlatformStatus,   // the platform refused with a status_code of its own (status holds it, said its words)
    DiskFull,
    DiskWriteFailed,  // a write or forcing to the disk failed (EIO, a short write, a lost write-back)
    FolderNotWritable,
    NotAVideo,        // a 2xx download answer that is no video (empty, a text page, JSON)
    LinkExpired,      // 403 / 410 on a play address
    SizeMismatch,     // a finished file that is not the size the platform gives
    TooManyRedirects, // the redirects went on past the client's limit (a loop)
    UifidMissing,     // 403 "Uifid Not Found": the cookie holds no browser identity (UIFID)
    SignatureRefused, // 403 "Blocked by ArgusSecurityPlugin …": the platform refused the request's signature
    SignSelfCheck,    // the program's own a_bogus did not decode: the request was not sent
    VerifyNeeded,     // the platform wants a captcha solved in a browser
    PostDeleted,      // aweme_detail null, filter_reason "core_dep"
    PostPrivate,      // aweme_detail null, filter_reason "status_self_see"
    PostFiltered,     // aweme_detail null with another filter_reason (said holds it)
    PostWithheld,     // aweme_detail null without filter_detail (risk control)
    PageUnavailable,  // the platform's own page could not be used to send the request (said holds why)
    Stopped,          // stopped by the user or by closing the program
    Other,
};

struct Outcome {
    Kind kind = Kind::None;
    long status = 0;   // for HttpStatus (and LinkExpired, SigningRejected)
    QString detail;    // technical text for stdout: libcurl's words, a status, an errno text
    QString said;      // PlatformStatus: the platform's status_msg, made inert

    bool ok() const { return kind == Kind::None; }
    static Outcome fail(Kind k, QString detail = QString(), long status = 0)
    {
        return Outcome{k, status, std::move(detail), QString()};
    }
};

// The user's words for a failure ("" when it worked or when there are none).
QString cause(const Outcome &o);

// The Part's own text followed by the cause in full-width brackets:
// "数据获取错误,请重新尝试（连接超时）"; the text alone when there is no cause.
QString withCause(const QString &text, const Outcome &o);

// The stdout form: the cause, then the technical detail (already free of secrets).
QString diagnostic(const Outcome &o);

// A failure that may go away when tried again: refused or dropped
// connections, time-outs, 5xx and 429.
bool isTransient(const Outcome &o);

// The kind of a file-system failure from its errno value.
Kind fromErrno(int err);

// The kind of a failed write or forcing of a file's bytes: a full disk or
// quota stays "disk full"; anything else means the bytes did not reach the disk.
Kind fromWriteErrno(int err);

} // namespace outcome
