// Fuzzes the extraction of values from pasted text and platform answers:
// share-text recognition, detail extraction and post-list extraction.
#include "parsing/PlatformProfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    using namespace platform;
    // share text
    const bool hasHost = pattern::shortHost(QStringLiteral("v.douyin.com")).match(text).hasMatch();
    const auto share = firstValue(pattern::shareAddress(), text);
    if (share && !(share->startsWith(QLatin1String("http://")) || share->startsWith(QLatin1String("https://"))))
        abort();
    (void)hasHost;
    // the final address and the detail answer
    firstValue(pattern::awemeId(), text);
    firstValue(pattern::videoId(), text);
    if (const auto t = firstValue(pattern::title(), text)) {
        const QString clean = cleanTitle(*t);
        for (QChar c : QStringLiteral("<>:\"/\\|?*"))
            if (clean.contains(c))
                abort();
    }
    firstValue(pattern::authorName(), text);
    firstValue(pattern::secUserId(), text);
    // a post-list page
    const QStringList ids = allValues(pattern::batchVideoIds(), text);
    const QStringList descs = allValues(pattern::descriptions(), text);
    const QStringList times = allValues(pattern::createTimes(), text);
    firstValue(pattern::batchAuthor(), text);
    if (const auto c = firstValue(pattern::maxCursor(), text))
        c->trimmed().toLongLong();
    for (const QString &id : ids)
        if (id.isEmpty() || id.contains(QLatin1Char('"')))
            abort();
    for (const QString &t : times)
        for (QChar ch : t)
            if (!ch.isDigit())
                abort();
    (void)descs;
    return 0;
}
