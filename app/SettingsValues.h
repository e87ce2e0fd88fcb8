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
