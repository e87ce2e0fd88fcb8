#pragma once
// Which file may be replaced, and how a finished file takes its name. One rule
// for the naming, the history and the rename: an existing file is replaced
// only when the newest history record for its path is this video and the
// file still has the size that record says; anything else keeps its place.
// The move itself never replaces a file that appeared meanwhile.
#include "download/History.h"

#include <QString>
#include <optional>

namespace placement {

// The one rule. newestAtPath: the newest history record for the path (any
// video); sizeOnDisk: the size of the file now there.
bool mayReplace(const std::optional<history::Record> &newestAtPath, const QString &video, qint64 sizeOnDisk);

// What is at a path now: nothing, or a file with its identity and size.
struct OnDisk {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
};
OnDisk look(const QString &path);

// Moves from to a name that holds nothing: 0, EEXIST when the name is taken,
// or the errno of another failure. Never replaces (renameat2 with
// RENAME_NOREPLACE; link + unlink where that is missing).
int moveNoReplace(const QString &from, const QString &to);

// Moves from over to, replacing the file there only if it is still the one
// judged (same identity and size): 0, EEXIST when to now holds something
// else, or the errno of another failure.
int moveReplacing(const QString &from, const QString &to, const OnDisk &judged);

// Holds a .part for this process: the .part is opened (made empty when it is
// not there) and locked (flock, exclusive), so that a second copy of the
// program on the same folder never writes the same .part. The descriptor
// (>= 0) is kept until unlockPart; kHeldElsewhere when another process holds
// it; kNoLock when the folder cannot take the file (the download then fails
// on its own with the folder's cause).
constexpr int kHeldElsewhere = -1;
constexpr int kNoLock = -2;
int lockPart(const QString &partPath);
// Lets the .part go; an empty .part without a sidecar that is still the file
// locked (made by lockPart and never written) is removed first.
void unlockPart(int fd, const QString &partPath, const QString &metaPath);

// True when the folder treats names that differ only in case as one (FAT,
// exFAT, a case-folding ext4 folder): found by making a small file there and
// looking it up under its name in upper case.
bool ignoresCase(const QString &folder);
// Test seam: what ignoresCase answers (nullptr: the probe above).
using CaseProbe = bool (*)(const QString &folder);
void setCaseProbe(CaseProbe probe);

} // namespace placement
