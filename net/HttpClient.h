#pragma once
// The one HTTP client of the program: small, blocking, over libcurl.
//
// - redirects followed (at most 20, http/https only), the final address kept;
//   a Cookie header is never carried to another host, port or scheme;
// - TLS always verified against the system's CAs plus the profile's extra CA file;
// - proxies from the standard environment variables;
// - a connect time-out and a stall time-out so that no request hangs forever;
// - API bodies capped so that a runaway answer cannot exhaust memory;
// - the client's own headers are limited to Accept and Accept-Encoding
//   (compressed bodies are decoded).
#include "base/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

namespace net {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Options {
    int connectTimeoutMs = 10000;
    int stallTimeoutMs = 30000;   // no byte, or less than 1 KiB, moved in this long: the request fails
    int totalTimeoutMs = 0;       // 0: no limit on the whole request
    // Whole-request limit of buffered requests (get, postJson) when
    // totalTimeoutMs is 0; streamed downloads keep only the stall rule.
    int bufferedTimeoutMs = 0;
    qint64 maxBody = 32LL * 1024 * 1024;  // buffered bodies only; streams are not capped
    QString extraCaFile;
    // scheme://[user:password@]host:port; empty: the environment's proxy.
    QString proxy;
    // Set from another thread to end the request early (checked while it runs).
    const std::atomic<bool> *abort = nullptr;
    // Streamed GET: called after all the pieces of one delivery from the
    // connection (up to 64 KiB) have gone through onChunk, so that a caller
    // can hand on in one go what it gathered per piece. May be empty.
    std::function<void()> onDelivered;
};

// Options from the profile in force.
Options defaultOptions();

struct Response {
    bool ok = false;      // a complete answer arrived (whatever its status)
    QString error;        // what went wrong when !ok
    outcome::Kind kind = outcome::Kind::None;  // its kind when !ok
    long status = 0;
    QString finalUrl;     // the address the last redirect led to
    QByteArray body;      // empty for streamed requests
    QMap<QByteArray, QByteArray> headers;  // names in lower case, of the last answer

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    // The body decoded with the charset the answer declares (UTF-8 when none).
    QString text() const;
    // The outcome of the transfer: its failure kind and libcurl's text; a
    // complete answer is None here whatever its status (callers judge that).
    outcome::Outcome failure() const { return outcome::Outcome{kind, status, error, QString()}; }
};

// Decodes bytes with the charset named in a Content-Type value (UTF-8 when none
// or unknown); invalid sequences become U+FFFD.
QString decodeText(const QByteArray &body, const QByteArray &contentType);

Response get(const QString &url, const Headers &headers = {}, const Options &options = defaultOptions());
Response postJson(const QString &url, const QByteArray &json, const Headers &headers,
                  const Options &options = defaultOptions());
// POST of a body as it is; its Content-Type is among headers.
Response post(const QString &url, const QByteArray &body, const Headers &headers,
              const Options &options = defaultOptions());

// Streamed GET. onHead is called once with status and headers before the first
// chunk (or at the end when the body is empty); returning false stops the
// transfer. onChunk receives the body in pieces of at most 1024 bytes;
// returning false stops the transfer. A transfer stopped by a callback ends
// with ok == false and error "aborted".
Response getStream(const QString &url, const Headers &headers,
                   const std::function<bool(const Response &head)> &onHead,
                   const std::function<bool(const char *data, qint64 size)> &onChunk,
                   const Options &options = defaultOptions());

// The failure kind of a libcurl result code; errorText (libcurl's error
// buffer) tells "no route" from "refused" for a failed connect.
outcome::Kind kindOfCurlCode(int code, const char *errorText);

// Reads the trusted certificates now (the system's and the extra file)
// instead of at the first request; any thread. Nothing happens when they are
// read already for that extra file.
void prepareTrust(const QString &extraCaFile);

// Ends every running request and fails every new one (used when the program quits).
void setShuttingDown(bool on);
bool shuttingDown();

} // namespace net
