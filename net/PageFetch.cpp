#include "net/PageFetch.h"

#include <mutex>

namespace net {
namespace page {
namespace {
std::mutex g_lock;
Fetcher g_fetcher;
} // namespace

void install(Fetcher fetcher)
{
    std::lock_guard<std::mutex> locker(g_lock);
    g_fetcher = std::move(fetcher);
}

bool installed()
{
    std::lock_guard<std::mutex> locker(g_lock);
    return bool(g_fetcher);
}

Response fetch(const Request &request)
{
    Fetcher fetcher;
    {
        std::lock_guard<std::mutex> locker(g_lock);
        fetcher = g_fetcher;
    }
    if (!fetcher)
        return unavailable(QStringLiteral("未安装内嵌浏览器组件"));
    return fetcher(request);
}

Response unavailable(const QString &cause)
{
    Response r;
    r.ok = false;
    r.kind = outcome::Kind::PageUnavailable;
    r.error = cause;
    return r;
}

} // namespace page
} // namespace net
