#include "base/ProfileFile.h"

#include "base/Cookie.h"
#include "base/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QStringList>
#include <functional>

namespace profilefile {

namespace {
QString sectionOf(const QString &trimmed)
{
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return QString();
}

QString keyOf(const QString &trimmed)
{
    if (trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
        return QString();
    const int eq = trimmed.indexOf(QLatin1Char('='));
    return eq > 0 ? trimmed.left(eq).trimmed() : QString();
}

bool writeWhole(const QString &path, const QString &text, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Owner only, before a byte of the cookie is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(text.toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Only the account's keys come from the file: what the settings page set for
// this run (the request interval, the proxy) stays in force.
void takeCookie(const QString &path)
{
    const Profile file = Profile::load(path);
    Profile::change([&file](Profile &p) {
        p.cookieDetail = file.cookieDetail;
        p.cookieAuthor = file.cookieAuthor;
        p.msToken = file.msToken;
    });
}

void takeProxy(const QString &path)
{
    const Profile file = Profile::load(path);
    Profile::change([&file](Profile &p) { p.proxy = file.proxy; });
}

bool update(const QString &path, const QString &section, const QList<QPair<QString, QString>> &keys,
            const std::function<void(const QString &)> &take, QString *error)
{
    QString text;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) {
            if (error)
                *error = in.errorString();
            return false;
        }
        text = QString::fromUtf8(in.readAll());
        in.close();
    }
    if (!writeWhole(path, withKeys(text, section, keys), error))
        return false;
    take(path);
    return true;
}

// One line of the file holds the whole value: a line break (or any other
// control character) would end it and start a key of its own.
bool oneLine(const QString &value, const QString &what, QString *error)
{
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control) {
            if (error)
                *error = what + QStringLiteral(" 中有换行或控制字符");
            return false;
        }
    }
    return true;
}
} // namespace

QString withPlatformKeys(const QString &text, const QList<QPair<QString, QString>> &keys)
{
    return withKeys(text, QStringLiteral("platform"), keys);
}

QString withKeys(const QString &text, const QString &wanted, const QList<QPair<QString, QString>> &keys)
{
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<bool> written;
    for (int i = 0; i < keys.size(); ++i)
        written << false;

    QStringList out;
    QString section;
    int platformEnd = -1;   // index in out after the last line of [platform]
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        const QString s = sectionOf(t);
        if (!s.isNull()) {
            section = s;
            out << line;
            if (section == wanted)
                platformEnd = out.size();
            continue;
        }
        if (section == wanted) {
            const QString key = keyOf(t);
            int k = -1;
            for (int i = 0; i < keys.size(); ++i)
                if (keys[i].first == key)
                    k = i;
            if (k >= 0) {
                // The first line of a key takes the value; a repeated one goes.
                if (!written[k] && !keys[k].second.isEmpty())
                    out << keys[k].first + QStringLiteral(" = ") + keys[k].second;
                written[k] = true;
            } else {
                out << line;
            }
            if (!t.isEmpty())
                platformEnd = out.size();
        } else {
            out << line;
        }
    }
    QStringList missing;
    for (int i = 0; i < keys.size(); ++i)
        if (!written[i] && !keys[i].second.isEmpty())
            missing << keys[i].first + QStringLiteral(" = ") + keys[i].second;
    if (!missing.isEmpty()) {
        if (platformEnd < 0) {
            if (!out.isEmpty() && !out.last().trimmed().isEmpty())
                out << QString();
            out << QLatin1Char('[') + wanted + QLatin1Char(']');
            platformEnd = out.size();
        }
        for (int i = 0; i < missing.size(); ++i)
            out.insert(platformEnd + i, missing[i]);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool storeCookie(const QString &path, const QString &cookieHeader, QString *error)
{
    const QString header = cookieHeader.trimmed();
    if (!oneLine(header, QStringLiteral("Cookie"), error))
        return false;
    // ms_token always follows the new cookie: one without msToken leaves
    // none behind, never the previous account's.
    const QList<QPair<QString, QString>> keys{{QStringLiteral("cookie_detail"), header},
                                              {QStringLiteral("cookie_author"), header},
                                              {QStringLiteral("ms_token"), cookies::valueIn(header, QStringLiteral("msToken"))}};
    return update(path, QStringLiteral("platform"), keys, takeCookie, error);
}

bool storeProxy(const QString &path, const QString &proxy, QString *error)
{
    const QString value = proxy.trimmed();
    if (!oneLine(value, QStringLiteral("代理地址"), error))
        return false;
    if (value.isEmpty() && !QFileInfo::exists(path)) {
        takeProxy(path);
        return true;
    }
    return update(path, QStringLiteral("network"), {{QStringLiteral("proxy"), value}}, takeProxy, error);
}

bool clearCookie(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path)) {
        takeCookie(path);
        return true;
    }
    return update(path, QStringLiteral("platform"),
                  {{QStringLiteral("cookie_detail"), QString()},
                   {QStringLiteral("cookie_author"), QString()},
                   {QStringLiteral("ms_token"), QString()}},
                  takeCookie, error);
}

} // namespace profilefile
