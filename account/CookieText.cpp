#include "account/CookieText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace cookietext {

namespace {

QList<Cookie> namedOnly(const QList<Cookie> &list)
{
    QList<Cookie> out;
    for (const Cookie &c : list)
        if (isCookieName(c.name) && isCookieValue(c.value))
            out << c;
    return out;
}

// Undoes cmd's caret escapes: "^" + line break joins lines, "^x" is x.
QString withoutCarets(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('^') && i + 1 < s.size()) {
            ++i;
            if (s[i] != QLatin1Char('\n'))
                out += s[i];
            continue;
        }
        out += s[i];
    }
    return out;
}

int hexValue(QChar c)
{
    const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    return d;
}

// The body of $'...' from just after the opening quote; *end is set to the
// index of the closing quote (or the end of the text).
QString ansiC(const QString &s, int from, int *end)
{
    QString out;
    int i = from;
    for (; i < s.size() && s[i] != QLatin1Char('\''); ++i) {
        if (s[i] != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar e = s[++i];
        switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'x':
        case 'u':
        case 'U': {
            const int maxDigits = e == QLatin1Char('x') ? 2 : e == QLatin1Char('u') ? 4 : 8;
            uint code = 0;
            int n = 0;
            while (n < maxDigits && i + 1 < s.size() && hexValue(s[i + 1]) >= 0) {
                code = code * 16 + uint(hexValue(s[++i]));
                ++n;
            }
            if (n == 0)
                out += QLatin1Char('\\') + e;
            else if (e == QLatin1Char('x'))
                out += QChar(ushort(code));   // a byte; cookie text is ASCII
            else
                out += QString::fromUcs4(&code, 1);
            break;
        }
        default: out += e; break;   // \\ \' \" and anything else: the character itself
        }
    }
    *end = i;
    return out;
}

QString unquotePowerShell(const QString &s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('`') && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

// An expiry written as a number of seconds: 0 (or nothing) ends with the
// session, a time before 1970 has passed, and a time too far ahead for a
// date is held at the latest one (it stands for "never").
qint64 expirySeconds(double seconds)
{
    if (std::isnan(seconds) || seconds == 0)
        return 0;
    if (seconds < 1)
        return 1;
    return qint64(std::min(seconds, 8.64e15));
}

bool isNumber(const QString &s)
{
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

bool isCookieName(const QString &name)
{
    if (name.isEmpty())
        return false;
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={}");
    for (const QChar c : name)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || separators.contains(c))
            return false;
    return true;
}

bool isCookieValue(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(';'))
            return false;
    return true;
}

QStringList shellWords(const QString &command)
{
    QString s = command;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    static const QRegularExpression caretEnd(QStringLiteral("\\^\\n"));
    if (s.contains(QStringLiteral("^\"")) || s.contains(caretEnd))
        s = withoutCarets(s);
    static const QRegularExpression backtickEnd(QStringLiteral("`[ \\t]*\\n"));
    s.replace(backtickEnd, QStringLiteral(" "));

    QStringList words;
    QString cur;
    bool inWord = false;
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words << cur;
            cur.clear();
            inWord = false;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char('\n')) {
                ++i;   // a continuation joins the lines
            } else if (i + 1 < n) {
                cur += s[++i];
                inWord = true;
            }
        } else if (c == QLatin1Char('\'')) {
            int end = s.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                end = n;
            cur += s.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == QLatin1Char('$') && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            int end = n;
            cur += ansiC(s, i + 2, &end);
            i = end;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            for (; j < n && s[j] != QLatin1Char('"'); ++j) {
                if (s[j] == QLatin1Char('\\') && j + 1 < n &&
                    QStringLiteral("\"\\$`\n").contains(s[j + 1])) {
                    ++j;
                    if (s[j] != QLatin1Char('\n'))
                        cur += s[j];
                } else {
                    cur += s[j];
                }
            }
            i = j;
            inWord = true;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (inWord)
        words << cur;
    return words;
}

QList<Cookie> fromCurl(const QString &command)
{
    const QStringList words = shellWords(command);
    QList<Cookie> out;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        QString header;
        QString cookie;
        const bool hasNext = i + 1 < words.size();
        if ((w == QLatin1String("-H") || w == QLatin1String("--header")) && hasNext)
            header = words[++i];
        else if (w.startsWith(QLatin1String("-H")) && w.size() > 2)
            header = w.mid(2);
        else if ((w == QLatin1String("-b") || w == QLatin1String("--cookie")) && hasNext)
            cookie = words[++i];
        else if (w.startsWith(QLatin1String("-b")) && w.size() > 2)
            cookie = w.mid(2);
        header = header.trimmed();
        if (header.startsWith(QLatin1String("cookie:"), Qt::CaseInsensitive))
            out << cookies::fromHeader(header.mid(7));
        if (cookie.contains(QLatin1Char('=')))   // without "=" it names a cookie file
            out << cookies::fromHeader(cookie);
    }
    return namedOnly(out);
}

QList<Cookie> fromPowerShell(const QString &command)
{
    static const QString str = QStringLiteral("\"((?:[^\"`]|`.)*)\"");
    static const QRegularExpression object(QStringLiteral("System\\.Net\\.Cookie\\(\\s*") + str +
                                           QStringLiteral("\\s*,\\s*") + str +
                                           QStringLiteral("(?:\\s*,\\s*") + str + QStringLiteral("\\s*,\\s*") +
                                           str + QStringLiteral(")?"));
    static const QRegularExpression headerEntry(QStringLiteral("[\"']?cookie[\"']?\\s*=\\s*") + str,
                                                QRegularExpression::CaseInsensitiveOption);
    QList<Cookie> out;
    auto it = object.globalMatch(command);
    while (it.hasNext()) {
        const auto m = it.next();
        Cookie c;
        c.name = unquotePowerShell(m.captured(1)).trimmed();
        c.value = unquotePowerShell(m.captured(2));
        if (!m.captured(3).isEmpty())
            c.path = unquotePowerShell(m.captured(3));
        c.domain = unquotePowerShell(m.captured(4));
        out << c;
    }
    auto hit = headerEntry.globalMatch(command);
    while (hit.hasNext())
        out << cookies::fromHeader(unquotePowerShell(hit.next().captured(1)));
    return namedOnly(out);
}

QList<Cookie> fromHeaderText(const QString &text)
{
    QString t = text.trimmed();
    if (t.size() >= 2 && (t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('\''))) && t.endsWith(t[0]))
        t = t.mid(1, t.size() - 2);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList cookieLines;
    for (const QString &line : t.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (l.startsWith(QLatin1String("cookie:"), Qt::CaseInsensitive))
            cookieLines << l.mid(7);
    }
    if (!cookieLines.isEmpty())
        return namedOnly(cookies::fromHeader(cookieLines.join(QLatin1Char(';'))));
    t.replace(QLatin1Char('\n'), QLatin1Char(';'));
    return namedOnly(cookies::fromHeader(t));
}

bool looksLikeCookiesTxt(const QString &text)
{
    if (text.contains(QLatin1String("# Netscape HTTP Cookie File")) ||
        text.contains(QLatin1String("# HTTP Cookie File")))
        return true;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("#HttpOnly_")))
            line = line.mid(10);
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 6 && !line.startsWith(QLatin1Char('#')) &&
            (f[1].compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
             f[1].compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) &&
            isNumber(f[4]))
            return true;
    }
    return false;
}

QList<Cookie> fromCookiesTxt(const QString &text, const QString &webHost, qint64 now)
{
    QList<Cookie> all;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        bool httpOnly = false;
        if (line.startsWith(QLatin1String("#HttpOnly_"))) {
            httpOnly = true;
            line = line.mid(10);
        } else if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty()) {
            continue;
        }
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 6 || !isNumber(f[4]))
            continue;
        Cookie c;
        c.domain = f[0].trimmed();
        if (f[1].compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 && !c.domain.startsWith(QLatin1Char('.')))
            c.domain.prepend(QLatin1Char('.'));
        c.path = f[2];
        c.secure = f[3].compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        c.expires = expirySeconds(f[4].trimmed().toDouble());   // some exporters write fractions of a second
        c.name = f[5].trimmed();
        c.value = f.size() > 6 ? f.mid(6).join(QLatin1Char('\t')) : QString();
        c.httpOnly = httpOnly;
        if (isCookieName(c.name))
            all << c;
    }
    return platformOnly(all, webHost, now);
}

QList<Cookie> fromJsonExport(const QString &text, const QString &webHost, qint64 now)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8());
    QList<Cookie> all;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        Cookie c;
        c.name = o.value(QStringLiteral("name")).toString().trimmed();
        c.value = o.value(QStringLiteral("value")).toString();
        c.domain = o.value(QStringLiteral("domain")).toString().trimmed();
        if (c.domain.isEmpty())
            c.domain = webHost;
        if (o.value(QStringLiteral("hostOnly")).toBool() && c.domain.startsWith(QLatin1Char('.')))
            c.domain.remove(0, 1);
        c.path = o.value(QStringLiteral("path")).toString(QStringLiteral("/"));
        c.expires = expirySeconds(o.value(QStringLiteral("expirationDate")).toDouble());
        c.secure = o.value(QStringLiteral("secure")).toBool();
        c.httpOnly = o.value(QStringLiteral("httpOnly")).toBool();
        if (isCookieName(c.name))
            all << c;
    }
    return platformOnly(all, webHost, now);
}

QList<Cookie> parse(const QString &text, const QString &webHost, qint64 now)
{
    if (text.trimmed().isEmpty())
        return {};
    if (text.trimmed().startsWith(QLatin1Char('[')) && QJsonDocument::fromJson(text.trimmed().toUtf8()).isArray())
        return fromJsonExport(text, webHost, now);
    static const QRegularExpression curl(QStringLiteral("^\\s*(\\$\\s*)?curl(\\.exe)?\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (looksLikeCookiesTxt(text))
        return fromCookiesTxt(text, webHost, now);
    if (curl.match(text).hasMatch())
        return fromCurl(text);
    if (text.contains(QLatin1String("System.Net.Cookie")) ||
        text.contains(QLatin1String("Invoke-WebRequest"), Qt::CaseInsensitive))
        return fromPowerShell(text);
    return fromHeaderText(text);
}

QList<Cookie> platformOnly(const QList<Cookie> &list, const QString &webHost, qint64 now)
{
    QList<Cookie> out;
    QHash<QString, int> at;
    const auto lasts = [](const Cookie &c) { return c.expires > 0 ? c.expires : 0; };
    for (const Cookie &c : list) {
        if (!isCookieName(c.name) || !isCookieValue(c.value) || !cookies::sentToWebHost(webHost, c))
            continue;
        if (c.expires > 0 && c.expires <= now)
            continue;
        const auto it = at.constFind(c.name);
        if (it == at.constEnd()) {
            at.insert(c.name, out.size());
            out << c;
        } else if (lasts(c) > lasts(out[*it])) {
            out[*it] = c;
        }
    }
    return out;
}

} // namespace cookietext
