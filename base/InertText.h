#pragma once
// Outside text (titles, descriptions, answers of the platform and of the
// maker's server) made inert for a terminal: every character that could end a
// line, move the cursor, start an escape sequence or reorder the text is
// written as a visible escape instead.
//
//   C0 controls, DEL and C1 controls   \t \n \r, otherwise \xHH (e.g. \x1b)
//   bidi controls, line/paragraph sep. \uHHHH (e.g. \u202e, \u2028)
//   unpaired surrogate halves          \uHHHH
//
// Everything else, backslashes included, stays as it is.
#include <QString>
#include <QStringView>

namespace inert {

// True for a UTF-16 unit that escaped() rewrites (a surrogate half counts
// only when it is unpaired, which this single-unit test cannot see).
bool isUnsafe(char16_t c);

// The text with every unsafe character escaped.
QString escaped(QStringView text);

// Appends text to out, escaped.
void appendEscaped(QString &out, QStringView text);

} // namespace inert
