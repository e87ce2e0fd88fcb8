#pragma once
// File names from the user's template: {title} {id} {author} {date} {time}
// {index}. Pure functions; the result is cleaned like a title afterwards.
#include <QString>
#include <QStringList>
#include <optional>

namespace naming {

struct TemplateFields {
    QString title;     // the row's title
    QString id;        // the post's aweme id (empty when unknown)
    QString author;
    qint64 time = 0;   // the post's time, epoch seconds; 0: unknown ({date} and {time} empty)
    int index = 0;     // the row number
};

// The six placeholders.
const QStringList &templatePlaceholders();

// The first "{...}" of the template that is none of the six, braces included;
// nothing when every placeholder is known.
std::optional<QString> unknownPlaceholder(const QString &tmpl);

// The template with every placeholder replaced: {date} is yyyy-MM-dd and
// {time} HHmmss of the post's time in the local time zone. Not yet cleaned.
QString expandTemplate(const QString &tmpl, const TemplateFields &fields);

} // namespace naming
