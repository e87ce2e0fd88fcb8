#include "fakes/FakeSignInPlatform.h"

const QString FakeSignInPlatform::kSessionId = QStringLiteral("fakeSessionIdSecret0123456789abcdef");
const QString FakeSignInPlatform::kSessionIdSs = QStringLiteral("fakeSessionIdSsSecret0123456789abcdef");
const QString FakeSignInPlatform::kMsToken = QStringLiteral("fakeMsTokenSecret-_0123456789");

QString FakeSignInPlatform::hostResolverRules()
{
    return QStringLiteral("MAP fake.test 127.0.0.1, MAP *.fake.test 127.0.0.1, MAP other.test 127.0.0.1");
}

FakeSignInPlatform::FakeSignInPlatform() : m_server(FakeServer::Scheme::Https, "signin")
{
    httplib::Server &s = m_server.server();
    s.Get("/", [this](const httplib::Request &, httplib::Response &res) {
        const std::string page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>登录</title></head><body>
<form id="login" method="post" action="/passport/web/login/"><input name="account" value="user"><button>登录</button></form>
<script>
document.cookie = "msToken=)" + kMsToken.toStdString() + R"(; path=/; secure";
var pixel = new Image();
pixel.onload = pixel.onerror = function () { document.getElementById("login").submit(); };
pixel.src = "https://other.test:)" + std::to_string(m_server.port()) + R"(/pixel";
</script></body></html>)";
        res.set_content(page, "text/html; charset=utf-8");
    });
    s.Get("/pixel", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Set-Cookie", "tracker=otherSite; Path=/; Secure; SameSite=None");
        res.set_content("GIF89a", "image/gif");
    });
    s.Post("/passport/web/login/", [](const httplib::Request &, httplib::Response &res) {
        res.headers.emplace("Set-Cookie", "sessionid=" + kSessionId.toStdString() +
                                              "; Domain=.fake.test; Path=/; Secure; HttpOnly; Max-Age=86400");
        res.headers.emplace("Set-Cookie", "sessionid_ss=" + kSessionIdSs.toStdString() +
                                              "; Path=/; Secure; HttpOnly; SameSite=None; Max-Age=86400");
        res.headers.emplace("Set-Cookie", "passport_path_only=passportOnly; Path=/passport/; Secure");
        res.set_content("<!DOCTYPE html><html><body>已登录</body></html>", "text/html; charset=utf-8");
    });
    m_server.start();
}
