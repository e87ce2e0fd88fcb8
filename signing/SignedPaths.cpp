#include "signing/SignedPaths.h"

namespace signing {

namespace {

// The paths protected by webSign in the current page build.
constexpr const char *kWebSignPaths[] = {
    "/aweme/v1/web/aweme/detail/",
    "/aweme/v1/web/aweme/post/",
    "/aweme/v1/web/mix/aweme/",
    "/aweme/v1/web/aweme/favorite/",
    "/aweme/v1/web/aweme/listcollection/",
    "/aweme/v1/web/collects/list/",
    "/aweme/v1/web/collects/video/list/",
};

} // namespace

bool needsABogus(const QByteArray &path)
{
    return path.startsWith("/aweme/v1/") || path.startsWith("/aweme/v2/");
}

bool needsWebSign(const QByteArray &path)
{
    const QByteArray slashed = path.endsWith('/') ? path : path + '/';
    for (const char *p : kWebSignPaths)
        if (slashed == p)
            return true;
    return false;
}

} // namespace signing
