// Fuzzes the naming of a download on disk with a title and an author from the
// platform, composed exactly as the download worker does it: the cleaned
// title, the optional row prefix, the optional author folder, the numbered
// final name and the temporary ".part" name beside it. Every path must stay
// inside the save folder, one or two names deep, each name at most 255 bytes;
// the author folder keeps the name as written, except what no desktop file
// system takes.
#include "download/FileNaming.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

using fuzz::require;

namespace {

const QString &saveFolder()
{
    static const QString folder = QStringLiteral("/home/user/视频 下载/Reelwick");
    return folder;
}

// The folder the worker writes into (file_is_subfolders without the disk).
QString folderFor(const QString &author, bool subfolder, bool *withAuthor)
{
    *withAuthor = false;
    if (!subfolder)
        return saveFolder();
    const std::optional<QString> name = naming::authorFolderName(author);
    require(bool(name), "every author gets a folder name", author);
    // A name every desktop file system takes.
    for (const QChar c : *name)
        require(c.unicode() >= 0x20 && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F) &&
                    !QStringLiteral("/\\<>:\"|?*").contains(c),
                "no refused or control character in the author folder", *name);
    require(!name->isEmpty() && !name->endsWith(QLatin1Char('.')) && !name->endsWith(QLatin1Char(' ')),
            "the author folder does not end in a dot or a blank", *name);
    require(!naming::isDeviceName(*name), "the author folder is no device name", *name);
    // Kept as written: a name with nothing to change comes back unchanged.
    if (!author.isEmpty() && !naming::isDeviceName(author) && author.toUtf8().size() <= naming::kMaxNameBytes &&
        !author.endsWith(QLatin1Char('.')) && !author.endsWith(QLatin1Char(' ')) &&
        std::none_of(author.begin(), author.end(), [](QChar c) {
            return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
                   QStringLiteral("/\\<>:\"|?*").contains(c) || c.isSurrogate();
        }))
        require(*name == author, "an author name that every file system takes is kept as written", author);
    *withAuthor = true;
    return saveFolder() + QLatin1Char('/') + *name;
}

// The name the system sees: the path is handed over as a C string, so it
// ends at the first zero byte.
QByteArray nativeName(const QString &path)
{
    const QByteArray seen(QFile::encodeName(path).constData());
    return seen.mid(seen.lastIndexOf('/') + 1);
}

void checkInside(const QString &path, int depth, const char *what)
{
    require(QDir::cleanPath(path) == path, "the path needs no normalising", path);
    const QString prefix = saveFolder() + QLatin1Char('/');
    require(path.startsWith(prefix), "the path lies below the save folder", path);
    const QStringList names = path.mid(prefix.size()).split(QLatin1Char('/'));
    require(names.size() == depth, what, path);
    for (const QString &n : names) {
        require(!n.isEmpty() && n != QLatin1String(".") && n != QLatin1String(".."), "a real name", path);
        require(n.toUtf8().size() <= naming::kMaxNameBytes, "a name fits in 255 bytes", n);
        require(!n.contains(QChar(0)), "no name holds a zero character (the system would cut it there)", path);
    }
    // What the system is handed: the bytes up to the first zero byte.
    const QByteArray native = QFile::encodeName(path);
    const QByteArray seen(native.constData());
    const QByteArray nativePrefix = QFile::encodeName(prefix);
    require(seen.startsWith(nativePrefix) || seen == nativePrefix.left(nativePrefix.size() - 1),
            "the native path lies below the save folder", path);
    for (const QByteArray &n : seen.mid(nativePrefix.size()).split('/'))
        require(n != "." && n != "..", "no native name climbs", path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const bool serial = flags & 1;
    const bool subfolder = flags & 2;
    const bool utf16 = flags & 4;
    const int row = int(in.value<uint16_t>()) - (flags & 8 ? 40000 : 0);
    const int number = 1 + in.byte() % 100;
    const QString author = fuzz::text(in.field(), utf16);
    const QString title = fuzz::text(in.rest(), utf16);

    const QString cleaned = naming::cleanTitle(title);
    for (QChar c : naming::removedCharacters())
        require(!cleaned.contains(c), "the clean title lost the sixteen characters", cleaned);

    const QString part = naming::namePart(row, cleaned, serial);
    require(part.startsWith(QLatin1Char('/')), "the name part begins with /", part);
    require(part.mid(1).toUtf8().size() <= naming::kMaxNameBytes - 4, "the stem leaves room for .mp4", part);

    bool withAuthor = false;
    const QString folder = folderFor(author, subfolder, &withAuthor);
    const int depth = withAuthor ? 2 : 1;

    // claimPath: the first free number; here any number the fuzzer picks
    const QString target = folder + QLatin1Char('/') + naming::fileName(part.mid(1), number);
    require(target.endsWith(QLatin1String(".mp4")), "the file ends with .mp4", target);
    if (number > 1)
        require(target.endsWith(QStringLiteral(" (%1).mp4").arg(number)), "the number is whole", target);
    checkInside(target, depth, "the file is one name below its folder");
    require(nativeName(target).endsWith(".mp4"), "the system's file name ends with .mp4", target);

    const QString partPath = folder + QLatin1Char('/') + naming::partName(QFileInfo(target).fileName());
    require(partPath.endsWith(QLatin1String(".mp4.part")), "the temporary file ends with .mp4.part", partPath);
    require(partPath != target, "the temporary file is not the file");
    checkInside(partPath, depth, "the temporary file lies beside the file");
    require(nativeName(partPath).endsWith(".mp4.part"), "the system's temporary name ends with .mp4.part",
            partPath);
    require(QFileInfo(partPath).path() == QFileInfo(target).path(), "the temporary file lies beside the file");
    return 0;
}
