/*
 * Expands the user's file-name template. One pattern finds every brace pair with no brace inside;
 * unknownPlaceholder checks the names against the fixed six, and expandTemplate copies the text
 * between matches while substituting the record's fields. {date} and {time} both come from one
 * local QDateTime built once per call.
 */
#include "download/NameTemplate.h"

#include <QDateTime>
#include <QRegularExpression>

namespace naming {
namespace {
const QRegularExpression &placeholder()
{
    // Braces cannot nest inside a match, so in "{a{title}}" only "{title}" is a placeholder. A
    // lone "{" is copied as text, and "{}" matches with an empty name.
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    return re;
}
} // namespace

const QStringList &templatePlaceholders()
{
    static const QStringList names{QStringLiteral("title"), QStringLiteral("id"),   QStringLiteral("author"),
                                   QStringLiteral("date"),  QStringLiteral("time"), QStringLiteral("index")};
    return names;
}

std::optional<QString> unknownPlaceholder(const QString &tmpl)
{
    QRegularExpressionMatchIterator it = placeholder().globalMatch(tmpl);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The lookup is case-sensitive, so "{Title}" is reported as unknown.
        if (!templatePlaceholders().contains(m.captured(1)))
            return m.captured(0);
    }
    return std::nullopt;
}

QString expandTemplate(const QString &tmpl, const TemplateFields &f)
{
    // A time of zero or less leaves the QDateTime invalid, which makes {date} and {time} expand to
    // nothing.
    const QDateTime when = f.time > 0 ? QDateTime::fromSecsSinceEpoch(f.time, Qt::LocalTime) : QDateTime();
    QString out;
    int from = 0;
    QRegularExpressionMatchIterator it = placeholder().globalMatch(tmpl);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // from marks the end of the previous match. For example, "{date}_{index}" with an unknown
        // time and index 3 gives "_3".
        out += tmpl.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        if (name == QLatin1String("title"))
            out += f.title;
        else if (name == QLatin1String("id"))
            out += f.id;
        else if (name == QLatin1String("author"))
            out += f.author;
        else if (name == QLatin1String("date"))
            out += when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        else if (name == QLatin1String("time"))
            out += when.isValid() ? when.toString(QStringLiteral("HHmmss")) : QString();
        else if (name == QLatin1String("index"))
            out += QString::number(f.index);
        else
            out += m.captured(0);  // refused when the template is set; kept as written
        from = m.capturedEnd();
    }
    return out + tmpl.mid(from);
}

} // namespace naming
