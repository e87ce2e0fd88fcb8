#pragma once
// Diagnostic lines on standard output.
//
// Each call writes one whole UTF-8 line: the pieces joined by one blank,
// followed by a line break, flushed at once. A process-wide lock keeps lines
// written from several threads whole and unmixed.
//
// Every line is made safe on its way out, in one pass: the registered secrets
// and signed tokens are replaced by "***" (base/SecretMask), and control, ESC
// and bidi characters that came with outside text are written as visible
// escapes (base/InertText), so an answer can neither forge a line nor drive
// the terminal. The program's own texts contain none of those characters.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>

namespace diag {

// Text form of one piece of a line.
inline QString piece(const QString &s) { return s; }
inline QString piece(const char *s) { return QString::fromUtf8(s); }
inline QString piece(const QByteArray &b) { return QString::fromUtf8(b); }
inline QString piece(const QStringList &l)
{
    QStringList quoted;
    for (const QString &s : l)
        quoted << QLatin1Char('\'') + s + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
inline QString piece(T v)
{
    if constexpr (std::is_same_v<T, bool>)
        return v ? QStringLiteral("True") : QStringLiteral("False");
    else
        return QString::number(v);
}

// Writes one finished line, masked and escaped (a line break inside is
// written as \n).
void writeLine(const QString &line);

// Diagnostic lines go to standard error instead (a program run whose
// standard output carries results of its own).
void toStandardError(bool on);
// A result line: always on standard output, masked and escaped like the others.
void writeResult(const QString &line);

// What writeLine writes for line (without the line break).
QString safeLine(const QString &line);

// Secrets: the values of a group replace that group's earlier values (the
// profile registers its values under "profile" whenever it is set); add()
// registers one more value for the rest of the run. Empty values are ignored.
void setSecrets(const QString &group, const QStringList &values);
void addSecret(const QString &value);

// Joins the pieces with one blank and writes them as one line.
template <typename... Ts>
void out(const Ts &...parts)
{
    QStringList pieces{piece(parts)...};
    writeLine(pieces.join(QLatin1Char(' ')));
}

// Records every line written while it lives (tests read what was written).
// Lines still go to standard output as well.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    QStringList lines() const;
    void clear();
    // Index of the first line equal to text at or after from, or -1.
    int indexOf(const QString &text, int from = 0) const;
    bool contains(const QString &text) const { return indexOf(text) >= 0; }
};

} // namespace diag
