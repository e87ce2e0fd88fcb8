#include "download/DownloadRequest.h"

#include "base/Cookie.h"

namespace fetch {

net::Headers headersFor(const net::Headers &downloadHeaders, const QString &webHost, const QString &url)
{
    if (cookies::goesWithRequest(webHost, url))
        return downloadHeaders;
    net::Headers out;
    out.reserve(downloadHeaders.size());
    for (const auto &h : downloadHeaders)
        if (h.first.compare("Cookie", Qt::CaseInsensitive) != 0)
            out.append(h);
    return out;
}

} // namespace fetch
