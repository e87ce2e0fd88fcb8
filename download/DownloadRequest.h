#pragma once
// What goes with the request for one file of a download, whatever the file
// (a video, an image, a live photo, a cover, music): the download headers,
// and the account's cookie only where it belongs.
#include "net/HttpClient.h"

#include <QString>

namespace fetch {

// The download headers for a request to url: all of them (User-Agent,
// Referer, ...) go everywhere; the Cookie header only where
// cookies::goesWithRequest allows it for webHost (the web host over HTTPS),
// never to a media host or over plain http.
net::Headers headersFor(const net::Headers &downloadHeaders, const QString &webHost, const QString &url);

} // namespace fetch
