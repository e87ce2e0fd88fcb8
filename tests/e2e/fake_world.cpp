// The platform, the signing service and the update server in one process, for
// the end-to-end run of the real program. Usage:
//   reelwick_fake_world <application directory> [number of posts]
// The author has 5 posts (pages of 3) unless a number is given (pages of 18).
// Writes <dir>/config_setting/profile.ini pointing at itself, prints "READY",
// and serves until its standard input closes or it is killed.
//
// The video of aweme id kSlowAweme is 2 MiB; the first request for it sends
// the first half and then holds the line (a download that a test can kill
// half-way); later requests are served whole, honouring Range. Every play
// request is logged on standard output as "PLAY <video id> <Range or ->".
// The slow video's bytes are written to <dir>/../slow_source.bin.
#include "fakes/FakeServer.h"
#include "fakes/ReleaseGate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <chrono>
#include <iostream>
#include <string>

namespace {
std::string playBody(const std::string &videoId)
{
    std::string body;
    body.reserve(300 * 1024);
    for (int i = 0; body.size() < 300 * 1024; ++i)
        body += videoId + ":" + std::to_string(i) + "\n";
    return body;
}

// The author's posts, newest first, one day apart: post k was published
// kNewest - k days. Pages hold pageSize posts; the cursor of the next page is
// the publish time (ms) of the last post of the page before.
constexpr long long kNewest = 1706716800;
int postCount = 5;
int pageSize = 3;

std::string description(int k)
{
    // The default run keeps plain names; a longer listing reads like a real one.
    static const char *const themes[] = {"海边日落延时摄影 #旅行 #风景", "周末做一顿家常红烧肉 #美食",
                                         "城市夜景航拍 #城市 #夜景", "小猫第一次见到雪 #萌宠",
                                         "山间徒步十公里记录 #户外 #运动"};
    std::string d = "作品" + std::to_string(k);
    if (postCount > 5)
        d += std::string(" ") + themes[k % 5];
    return d;
}

const std::string kSlowAweme = "7300000000000000099";

std::string slowBody(const std::string &videoId)
{
    std::string body;
    body.reserve(2 * 1024 * 1024 + 64);
    for (int i = 0; body.size() < 2 * 1024 * 1024; ++i)
        body += videoId + ":" + std::to_string(i) + "\n";
    body.resize(2 * 1024 * 1024);
    return body;
}

std::string postPage(const std::string &cursor)
{
    long long c = 0;
    try {
        c = std::stoll(cursor);
    } catch (...) {
    }
    const int first = c == 0 ? 0 : int((kNewest - c / 1000) / 86400) + 1;
    const int end = std::min(postCount, first + pageSize);
    std::string list;
    for (int k = first; k < end; ++k) {
        if (k > first)
            list += ",";
        list += "{\"aweme_id\":\"" + std::to_string(7300000000000000010LL + k) + "\",\"desc\":\"" + description(k) +
                "\",\"create_time\":" + std::to_string(kNewest - k * 86400LL) +
                ",\"video\":{\"play_addr\":{\"uri\":\"v0e2e" + std::to_string(k) +
                "\",\"url_list\":[]},\"duration\":1000}}";
    }
    const bool more = end < postCount;
    const std::string next = more ? std::to_string((kNewest - (end - 1) * 86400LL) * 1000) : "0";
    return "{\"status_code\":0,\"min_cursor\":0,\"max_cursor\":" + next + ",\"has_more\":" + (more ? "1" : "0") +
           ",\"aweme_list\":[" + list + "],\"user\":{\"follower_request_status\":0,\"nickname\":\"端到端作者\"}}";
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <application directory>\n", argv[0]);
        return 2;
    }
    const QString appDir = QString::fromLocal8Bit(argv[1]);
    if (argc > 2) {
        postCount = std::max(1, std::atoi(argv[2]));
        pageSize = 18;
    }

    // Declared before the servers, so that they stop before these go.
    ReleaseGate slowGate;  // opened at exit
    std::atomic<int> slowRequests{0};
    FakeServer web(FakeServer::Scheme::Https);
    auto &w = web.server();
    w.Get(R"(/s/(\w+))", [&web](const httplib::Request &req, httplib::Response &res) {
        res.set_redirect("https://" + web.host().toStdString() + "/video/" + req.matches[1].str() +
                         "?previous_page=app_code_link");
    });
    w.Get(R"(/video/.*)", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html>video page</html>", "text/html");
    });
    w.Get("/aweme/v1/web/aweme/detail/", [&web](const httplib::Request &req, httplib::Response &res) {
        const std::string id = req.get_param_value("aweme_id");
        const std::string body =
            "{\"aweme_detail\":{\"aweme_id\":\"" + id + "\",\"preview_title\":\"端到端: 测试/视频 " + id +
            "\",\"author\":{\"max_follower_count\":12,\"nickname\":\"端到端作者\"},\"video\":{\"play_addr\":"
            "{\"url_list\":[\"https://" + web.host().toStdString() + "/aweme/v1/play/?video_id=v0e2e" + id +
            "\\u0026line=0\"]}}}}";
        res.set_content(body, "application/json; charset=utf-8");
    });
    // The account's own profile: the cookie of the profile file is signed in.
    w.Get("/aweme/v1/web/user/profile/self/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("{\"status_code\":0,\"user\":{\"uid\":\"1\",\"nickname\":\"端到端用户\"}}",
                        "application/json; charset=utf-8");
    });
    w.Get("/aweme/v1/web/aweme/post/", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(postPage(req.get_param_value("max_cursor")), "application/json; charset=utf-8");
    });
    const std::string slowId = "v0e2e" + kSlowAweme;
    const auto slow = std::make_shared<std::string>(slowBody(slowId));
    w.Get("/aweme/v1/play/", [&, slow](const httplib::Request &req, httplib::Response &res) {
        const std::string id = req.get_param_value("video_id");
        const std::string range = req.has_header("Range") ? req.get_header_value("Range") : "-";
        std::printf("PLAY %s %s\n", id.c_str(), range.c_str());
        std::fflush(stdout);
        if (id != slowId) {
            res.set_content(playBody(id), "video/mp4");
            return;
        }
        const bool holdHalfway = slowRequests.fetch_add(1) == 0;
        res.set_content_provider(slow->size(), "video/mp4",
                                 [slow, holdHalfway, &slowGate](size_t offset, size_t length, httplib::DataSink &sink) {
                                     const size_t half = slow->size() / 2;
                                     if (holdHalfway && offset >= half) {
                                         slowGate.waitFor(std::chrono::seconds(120));
                                         return false;
                                     }
                                     size_t n = std::min<size_t>(length, 64 * 1024);
                                     if (holdHalfway)
                                         n = std::min(n, half - offset);
                                     sink.write(slow->data() + offset, n);
                                     return true;
                                 });
    });
    web.start();

    FakeServer maker(FakeServer::Scheme::Http);
    maker.server().Post("/crux", [](const httplib::Request &req, httplib::Response &res) {
        if (req.body.find("\"token\"") == std::string::npos) {
            res.status = 401;
            return;
        }
        res.set_content("{\"resp_xbogus\":\"DFSzE2E\"}", "application/json");
    });
    maker.server().Get("/version-check", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("{\"update_available\": false}", "application/json");
    });
    maker.start();

    QDir().mkpath(appDir + "/config_setting");
    QFile profile(appDir + "/config_setting/profile.ini");
    if (!profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const QString text = QStringLiteral(
                             "[platform]\nweb_host = %1\nshort_host = %2\ndetail_webid = 7300000000000000001\n"
                             "post_webid = 7300000000000000002\nms_token = e2e=\ncookie_detail = ttwid=e2e-detail\n"
                             "cookie_author = ttwid=e2e-author\ndownload_referer_sec_user_id = MS4wLjABAAAAe2e\n"
                             "download_referer_video_id = 7300000000000000003\n"
                             "[maker]\nserver_host = %3\nsigning_key = e2e-signing-key0\nclaim_key = 123\n"
                             "claim_username = test\n"
                             "[network]\nextra_ca_file = %4\nconnect_timeout_ms = 3000\nstall_timeout_ms = 5000\n"
                             "update_timeout_ms = 3000\n")
                             .arg(web.host(), web.localhostHost(), maker.host(), FakeServer::caFile());
    profile.write(text.toUtf8());
    profile.close();

    std::printf("READY %s %s\n", web.localhostHost().toUtf8().constData(), maker.host().toUtf8().constData());
    std::fflush(stdout);
    QFile source(appDir + "/../slow_source.bin");
    if (source.open(QIODevice::WriteOnly | QIODevice::Truncate))
        source.write(slow->data(), qint64(slow->size()));
    source.close();

    std::string line;
    while (std::getline(std::cin, line)) {
    }
    slowGate.open();
    return 0;
}
