#pragma once
// Pure conversions of stored settings values (used by the settings store).
#include <QString>
#include <QVariant>
#include <optional>

// The thread count stored under SERVER/Threads, clamped into [minimum, maximum];
// nothing when the value is missing or not a whole number (decimal digits with
// an optional sign, blanks around allowed). *message receives the conversion
// error's text in that case.
std::optional<int> storedThreadCount(const QVariant &stored, int minimum, int maximum, QString *message = nullptr);

// The stored form of an option: true only for the exact text "True".
bool storedOption(const QVariant &stored);

class QSettings;

// The text stored under a key as the one text it is. A hand-edited value with
// an unquoted comma ("save_file=/data/a,b") is read by QSettings as a list;
// then the value as it stands in the file (raw, see rawIniValue) is taken when
// it holds no quote or escape, otherwise the list's parts joined by ",".
QString storedText(const QVariant &stored, const std::optional<QByteArray> &raw);

// The bytes after "=" of key in [section] of an INI file, blanks around
// removed; nothing when the file or the key is missing.
std::optional<QByteArray> rawIniValue(const QString &file, const QString &section, const QString &key);

// The save folder stored under SERVER/save_file of the settings store (empty
// when missing). *wasList says that QSettings had read it as a list.
QString storedSaveFolder(const QSettings &settings, bool *wasList = nullptr);
