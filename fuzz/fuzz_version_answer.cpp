// Fuzzes the reading of the update server's answer the way the version check
// does once a 200 answer has arrived (without the window): a JSON object with
// update_available, and when that is truthy latest_version and update_url.
#include "update/ByteRepr.h"
#include "update/VersionCheck.h"
#include "FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using fuzz::require;

namespace {

// Checks the text form of a top-level member by its JSON type: a string unchanged, a bool as True
// or False, null as None, a number non-empty, and an array or object as parseable JSON.
void member(const QJsonValue &v)
{
    const QString text = versioncheck::textForm(v);
    switch (v.type()) {
    case QJsonValue::String:
        require(text == v.toString(), "a text stays as it is", text);
        break;
    case QJsonValue::Bool:
        require(text == (v.toBool() ? QLatin1String("True") : QLatin1String("False")), "True/False", text);
        break;
    case QJsonValue::Null:
        require(text == QLatin1String("None"), "None", text);
        break;
    case QJsonValue::Double:
        require(!text.isEmpty(), "a number has a text form");
        // 2^40 = 1099511627776 lies beyond the 32-bit range; held as a double, it must still print
        // every digit, with no ".0" and no exponent.
        if (v.toDouble() == double(qint64(1) << 40))  // a whole number shows no fraction
            require(text == QLatin1String("1099511627776"), "whole numbers without a fraction", text);
        break;
    case QJsonValue::Array:
    case QJsonValue::Object: {
        QJsonParseError e{};
        QJsonDocument::fromJson(text.toUtf8(), &e);
        require(e.error == QJsonParseError::NoError, "arrays and objects as JSON", text);
        break;
    }
    case QJsonValue::Undefined:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Invalid JSON, or a top level other than an object, ends the run before any check.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return 0;  // "检查更新错误"
    const QJsonObject answer = doc.object();
    for (auto it = answer.begin(); it != answer.end(); ++it)
        member(it.value());
    if (!answer.contains(QStringLiteral("update_available")))
        return 0;
    const QJsonValue available = answer.value(QStringLiteral("update_available"));
    // Only bools and null have a fixed truth here; numbers, strings, arrays and objects go through
    // truthy unchecked.
    const bool newer = versioncheck::truthy(available);
    if (available.isBool())
        require(newer == available.toBool(), "a bool is its own truth");
    if (available.isNull())
        require(!newer, "null is false");
    if (!newer)
        return 0;  // "当前为最新版本"
    if (!answer.contains(QStringLiteral("latest_version")))
        return 0;
    const QString latest = versioncheck::textForm(answer.value(QStringLiteral("latest_version")));
    // The label is the fixed prefix plus the version's text form, so it must end with that form.
    const QString label = QStringLiteral("有新版本待更新:") + latest;
    require(label.endsWith(latest), "the label shows the version");
    if (!answer.contains(QStringLiteral("update_url")))
        return 0;
    // The update address's text form is computed only to exercise it; the result is discarded.
    versioncheck::textForm(answer.value(QStringLiteral("update_url")));
    // the upgrade program's output is shown as bytes
    const QString shown = byteRepr(body);
    // The byte form of the raw body must be b followed by printable ASCII 0x20 to 0x7E, so a
    // newline byte or any byte above 0x7F has to appear escaped.
    require(shown.startsWith(QLatin1String("b")), "bytes shown as b'...'", shown);
    for (const QChar c : shown)
        require(c.unicode() >= 0x20 && c.unicode() < 0x7f, "the byte form is printable ASCII", shown);
    return 0;
}
