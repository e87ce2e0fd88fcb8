#pragma once
#include <QString>

// The application directory: the directory part of argument 0, without a
// trailing separator. When argument 0 has no directory part (started by its
// bare name), the running executable's directory is used instead of the
// file-system root.
QString applicationDirectoryFromArgs();
// Pure part, for tests: dirPart("a/b/prog") == "a/b"; empty when there is none.
QString directoryPart(const QString &argument0);

// Whether the program may create its working folders in dir: the folder
// exists and this process may write and enter it (access(2) on POSIX, so a
// read-only file system or a folder owned by another user counts as not
// writable).
bool isWritableDirectory(const QString &dir);

// The folder that holds config_setting/, save_video/ and upgradeconfig/: the
// program's folder when it is writable (the place they always had), otherwise
// the user's data folder. Pure, for tests.
QString workingDirectory(const QString &programDir, bool programDirWritable, const QString &userDataDir);

// The working directory for a program folder, with the writability check
// given: writes one line to standard output naming the user's data folder
// when the working folders go there.
QString chooseWorkingDirectory(const QString &programDir, bool programDirWritable, const QString &userDataDir);

// At start: chooseWorkingDirectory for the folder of argument 0, checked with
// isWritableDirectory, with QStandardPaths::AppDataLocation as the user's
// data folder.
QString workingDirectoryFromArgs();
