// Fuzzes the reading of pasted cookie text in every form (header, cURL in
// its shells, PowerShell, cookies.txt, JSON export): whatever comes in, each
// cookie's name is a token and its value can stand in a Cookie header and a
// line of the profile file, and the header made of them reads back the same.
#include "FuzzSupport.h"
#include "account/CookieText.h"
#include "base/Cookie.h"

using fuzz::require;

namespace {

void check(const QList<Cookie> &list)
{
    for (const Cookie &c : list) {
        require(cookietext::isCookieName(c.name), "a cookie name is a token", c.name);
        require(cookietext::isCookieValue(c.value), "a value has no control character and no ';'", c.value);
    }
    const QString header = cookies::header(list);
    for (const QChar ch : header)
        require(ch.unicode() >= 0x20 && ch.unicode() != 0x7f, "the header is one line", header);
    QStringList names;
    QStringList values;
    for (const Cookie &c : list) {
        const int at = names.indexOf(c.name);
        if (at >= 0) {
            values[at] = c.value.trimmed();
        } else {
            names << c.name;
            values << c.value.trimmed();
        }
    }
    const QList<Cookie> back = cookies::fromHeader(header);
    require(back.size() == names.size(), "every pair reads back", header);
    for (int i = 0; i < back.size(); ++i)
        require(back[i].name == names[i] && back[i].value == values[i], "each pair reads back the same", header);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString host = QStringLiteral("www.douyin.com");
    const qint64 now = 1800000000;
    check(cookietext::parse(text, host, now));
    check(cookietext::fromCurl(text));
    check(cookietext::fromPowerShell(text));
    check(cookietext::fromHeaderText(text));
    check(cookietext::fromCookiesTxt(text, host, now));
    check(cookietext::fromJsonExport(text, host, now));
    return 0;
}
