#pragma once
// How a download is named on disk: the cleaned title, the optional row prefix,
// the author folder and the limits of the file system. Pure text functions.
#include <QString>
#include <optional>

namespace naming {

// File systems limit one name (file or folder) to this many bytes.
constexpr int kMaxNameBytes = 255;

// The sixteen characters a title loses before it becomes a file name:
// < > : " “ ” ＂ @ # space . / \ | ? *
const QString &removedCharacters();

// The title without any of the sixteen characters (nothing put in their place).
QString cleanTitle(const QString &title);

// The longest start of text whose UTF-8 form fits in maxBytes, cut between
// whole characters.
QString capBytes(const QString &text, int maxBytes);

// Bytes of text in UTF-8.
int byteLength(const QString &text);

// The file-name part: "/" + [row + "_"] + cleaned title, cut so that the name
// with ".mp4" fits in one file-system name.
QString namePart(int row, const QString &cleanedTitle, bool serial);

// The file name for a stem (the name part without its "/"): stem + ext for
// number 1, stem + " (n)" + ext for a later one; never longer than
// kMaxNameBytes, the suffix always whole.
QString fileName(const QString &stem, int number = 1, const QString &ext = QStringLiteral(".mp4"));

// The temporary name a download is streamed into, beside its file: the file
// name + ".part" when that fits; otherwise a shorter stem with a short digest
// of the file name, so that distinct files never share a temporary name.
QString partName(const QString &fileName);

// The author as a folder name, kept as written except what cannot stand in a
// folder name on Linux, Windows or macOS: "/", "\\", NUL and every other
// control character and the characters Windows refuses (< > : " | ? *) become
// "_"; the name is cut to one name's bytes; trailing dots and spaces are
// dropped; a name that is then empty, "." or "..", or a Windows device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) gets "_" in front.
// The result is always one name: the folder stays a direct child of the save
// folder. (Always a value; the optional is kept for callers that check it.)
std::optional<QString> authorFolderName(const QString &author);

// True for a Windows device name, with or without an extension ("nul.txt").
bool isDeviceName(const QString &name);

// Progress of one file: written / total * 100, truncated toward zero, not
// clamped. With no known total (0 or less) the value is 0.
int percentage(qint64 written, qint64 total);

} // namespace naming
