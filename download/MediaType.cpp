/*
 * Picks the extension of a downloaded image. sniffExtension matches the leading bytes against four
 * signatures; extensionFromUrl falls back to how the address path ends; fileHead supplies the
 * leading bytes of a file already on disk. Each returns an empty value when it cannot tell.
 */
#include "download/MediaType.h"

#include <QFile>
#include <QUrl>

namespace media {

QString sniffExtension(const QByteArray &head)
{
    if (head.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return QStringLiteral(".jpeg");
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return QStringLiteral(".png");
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral(".webp");
    // The box type sits at offset 4 and the brand at offset 8, so a head shorter than 12 bytes is
    // never compared.
    if (head.size() >= 12 && head.mid(4, 4) == "ftyp") {
        const QByteArray brand = head.mid(8, 4);
        for (const char *b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
            if (brand == b)
                return QStringLiteral(".heic");
    }
    return QString();
}

QString extensionFromUrl(const QString &url)
{
    // Only the path is taken, so a query or fragment cannot hide the ending. Lowercasing lets
    // ".JPEG" match too.
    const QString path = QUrl(url).path().toLower();
    // Image addresses end like ".../name~tplv-...:q75.webp" or ".../name.jpeg".
    for (const char *ext : {".jpeg", ".webp", ".png", ".heic"})
        if (path.endsWith(QLatin1String(ext)))
            return QLatin1String(ext);
    if (path.endsWith(QLatin1String(".jpg")))
        return QStringLiteral(".jpeg");
    return QString();
}

QByteArray fileHead(const QString &path, int bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(bytes);
}

} // namespace media
