#pragma once
#include <QString>

// The application directory: the directory part of argument 0, without a
// trailing separator. When argument 0 has no directory part (started by its
// bare name), the running executable's directory is used instead of the
// file-system root.
QString applicationDirectoryFromArgs();
// Pure part, for tests: dirPart("a/b/prog") == "a/b"; empty when there is none.
QString directoryPart(const QString &argument0);
