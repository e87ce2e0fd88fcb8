#pragma once
// The file extension of a downloaded image, from its first bytes (what the
// server says it is counts for less than what the bytes are). Pure functions.
#include <QByteArray>
#include <QString>

namespace media {

// ".jpeg", ".webp", ".png" or ".heic" for bytes that begin like one; empty otherwise.
QString sniffExtension(const QByteArray &head);

// The extension an image address names in its path (".jpeg" for ".jpg"
// too), one of the four; empty when it names none.
QString extensionFromUrl(const QString &url);

// The first bytes of a file (empty when it cannot be read).
QByteArray fileHead(const QString &path, int bytes = 32);

} // namespace media
