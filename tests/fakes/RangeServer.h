#pragma once
// A plain-HTTP video server on 127.0.0.1 that treats Range requests as a test
// asks, written on raw sockets so that nothing answers a range on its behalf.
// Each path has a mode:
//
//   Honour         206 with Content-Range from the asked start (If-Range checked
//                  against the ETag), 200 for a whole request
//   Ignore         always 200 with the whole body
//   OtherTotal     the video changed: a range gets 206 with the new, other total;
//                  a whole request gets the new body (ETag "v2")
//   Unsatisfiable  a range gets 416; a whole request 200
//   DropOnce       the first request sends half of what it announces and closes;
//                  later ones honour ranges
//   DropAlways     every request sends half of what it announces and closes
//   Fail503Twice   503 for the first two requests, then honours ranges
//   TooMany429     429 with "Retry-After: 1" for the first request, then honours ranges
//   NotFound       404
//   Fixed          the same answer whatever was asked (serveAnswer)
//
// Every request is recorded (method, path, Range, If-Range).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include "fakes/ReleaseGate.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RangeServer {
public:
    enum class Mode { Honour, Ignore, OtherTotal, Unsatisfiable, DropOnce, DropAlways, Fail503Twice, TooMany429, NotFound, Fixed };

    struct Request {
        QString path;
        QByteArray range;    // empty when none
        QByteArray ifRange;  // empty when none
    };

    RangeServer();
    ~RangeServer();
    RangeServer(const RangeServer &) = delete;
    RangeServer &operator=(const RangeServer &) = delete;

    // The video at path (a path without query); body: its bytes (ETag "v1").
    void serve(const QString &path, Mode mode, const QByteArray &body);
    // A fixed answer: this status, Content-Type and body to every request,
    // with a Content-Length or, when withLength is false, a body that ends
    // with the connection.
    void serveAnswer(const QString &path, int status, const QByteArray &contentType, const QByteArray &body,
                     bool withLength = true);
    // The ETag the path's answers carry (default "v1" in quotes); If-Range
    // is checked against it.
    void setEtag(const QString &path, const QByteArray &etag);
    // The body a whole request gets now (for OtherTotal: the changed video).
    QByteArray currentBody(const QString &path) const;

    QString url(const QString &path) const;  // http://127.0.0.1:PORT + path
    QList<Request> requests(const QString &path) const;
    void clearRequests();
    // While held, every answer sends half of its body and waits (at most 30 s)
    // for the release before sending the rest: a download still under way.
    void hold() { m_gate.close(); }
    void release() { m_gate.open(); }

    // A test body: n bytes that differ with seed.
    static QByteArray body(int n, int seed = 1);

private:
    struct Video {
        Mode mode = Mode::Honour;
        QByteArray body;
        int served = 0;
        int status = 200;
        QByteArray contentType = "video/mp4";
        QByteArray etag = "\"v1\"";
        bool withLength = true;
    };
    void loop();
    void handle(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    ReleaseGate m_gate{true};
    std::thread m_thread;
    std::vector<std::thread> m_handlers;  // joined by the destructor (only the accept loop touches it)
    mutable std::mutex m_lock;
    QMap<QString, Video> m_videos;
    QList<Request> m_requests;
};
