#pragma once
// The platform's sign-in, faked over HTTPS for the embedded browser, which
// reaches it as https://www.fake.test:PORT/ (a host-resolver rule maps the
// names to 127.0.0.1; certificate certs/signin.pem):
//   - "/" is the start page: its script sets msToken, loads a picture from
//     https://other.test:PORT/pixel (another site, which sets a cookie of its
//     own), then sends the login form, as a user signing in would;
//   - POST /passport/web/login/ answers with the session: sessionid HttpOnly
//     for Domain=.fake.test, sessionid_ss host-only, and a cookie kept for
//     /passport/ only;
// Every request is recorded (server().requests()).
#include "fakes/FakeServer.h"

#include <QString>

class FakeSignInPlatform {
public:
    static const QString kSessionId;
    static const QString kSessionIdSs;
    static const QString kMsToken;

    FakeSignInPlatform();   // starts the server
    FakeServer &server() { return m_server; }
    int port() const { return m_server.port(); }
    QString webHost() const { return QStringLiteral("www.fake.test:%1").arg(m_server.port()); }
    // What maps the fake's names to 127.0.0.1 (a Chromium command-line switch).
    static QString hostResolverRules();

private:
    FakeServer m_server;
};
