/*
 * Turns titles and author names into names a file system accepts, measuring every limit in UTF-8
 * bytes against kMaxNameBytes. cleanTitle strips characters, capBytes cuts between whole
 * characters, and namePart, fileName and partName build on capBytes. Each of them leaves room for
 * the suffix it adds, so the suffix always stays whole. Nothing here touches the disk; these are
 * text functions only, plus a progress percentage.
 */
#include "download/FileNaming.h"

#include <QCryptographicHash>
#include <QStringList>

namespace naming {

const QString &removedCharacters()
{
    static const QString chars = QString::fromUtf8("<>:\"\u201C\u201D\uFF02@# ./\\|?*");
    return chars;
}

QString cleanTitle(const QString &title)
{
    const QString &removed = removedCharacters();
    QString out;
    out.reserve(title.size());
    for (const QChar c : title)
        if (!removed.contains(c) && !c.isNull())  // a zero character would cut the name short on disk
            out.append(c);
    return out;
}

int byteLength(const QString &text) { return text.toUtf8().size(); }

QString capBytes(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        int units = 1;
        // A lone surrogate is counted as 3 bytes, the same as any other code unit below 0x10000.
        uint code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        // Per-character UTF-8 size. For example, "aé€" is 1 + 2 + 3 = 6 bytes, so a cap of 5 gives
        // "aé".
        const int need = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + need > maxBytes)
            break;
        bytes += need;
        i += units;
    }
    return text.left(i);
}

QString namePart(int row, const QString &cleanedTitle, bool serial)
{
    const QString stem = serial ? QString::number(row) + QLatin1Char('_') + cleanedTitle : cleanedTitle;
    // The 4 bytes held back leave room for ".mp4". With serial on, row 7 and "Cat" give "/7_Cat".
    return QLatin1Char('/') + capBytes(stem, kMaxNameBytes - 4);
}

QString fileName(const QString &stem, int number, const QString &ext)
{
    const int extBytes = byteLength(ext);
    if (number <= 1)
        return capBytes(stem, kMaxNameBytes - extBytes) + ext;
    const QString tag = QStringLiteral(" (%1)").arg(number);
    // A later copy keeps its whole tag. For number 2 the tag " (2)" takes 4 bytes and the stem is
    // cut to 255 - 4 - ext bytes.
    return capBytes(stem, kMaxNameBytes - byteLength(tag) - extBytes) + tag + ext;
}

QString partName(const QString &fileName)
{
    static const QString part = QStringLiteral(".part");
    if (byteLength(fileName) + 5 <= kMaxNameBytes)
        return fileName + part;
    QString stem = fileName;
    QString ext = QStringLiteral(".mp4");
    const int dot = stem.lastIndexOf(QLatin1Char('.'));
    // Only a dot within the last six characters (the dot included) counts as an extension.
    // Otherwise ".mp4" is added to the tail while the stem stays whole before capping.
    if (dot >= 0 && stem.size() - dot <= 6) {
        ext = stem.mid(dot);
        stem.truncate(dot);
    }
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const QString tail = QLatin1Char('~') + digest + ext + part;
    // The tail "~" + 8 hex digits + ".mp4.part" takes 18 bytes, so the stem is cut to 237 bytes.
    // The digest covers the whole file name, so two long names that share a start still get
    // different part names.
    return capBytes(stem, kMaxNameBytes - byteLength(tail)) + tail;
}

bool isDeviceName(const QString &name)
{
    // The device is the part before the first dot; Windows ignores blanks after it.
    QString base = name.left(name.indexOf(QLatin1Char('.')));
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (plain.contains(base))
        return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
           base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
}

std::optional<QString> authorFolderName(const QString &author)
{
    static const QString refused = QStringLiteral("/\\<>:\"|?*");
    QString name = author;
    for (QChar &c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || refused.contains(c))
            c = QLatin1Char('_');
    }
    name = capBytes(name, kMaxNameBytes);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // (".", ".." and names of dots and blanks only are empty by now.)
    if (name.isEmpty() || isDeviceName(name)) {
        name = capBytes(name, kMaxNameBytes - 1);
        while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        name.prepend(QLatin1Char('_'));
    }
    return name;
}

int percentage(qint64 written, qint64 total)
{
    if (total <= 0)
        return 0;
    const double value = double(written) / double(total) * 100.0;
    // Written beyond total gives more than 100. Very large ratios stop at the largest int instead
    // of overflowing the cast.
    return value >= 2147483647.0 ? 2147483647 : int(value);  // truncation toward zero
}

} // namespace naming
