#include "base/Profile.h"

#include "base/SecretMask.h"
#include "base/diag.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <mutex>

namespace {
std::mutex g_lock;
Profile g_current;

// Every key a profile file may hold, "section/key".
const char *const kKnownKeys[] = {
    "platform/web_host", "platform/short_host", "platform/detail_webid", "platform/post_webid",
    "platform/ms_token", "platform/cookie_detail", "platform/cookie_author",
    "platform/download_referer_sec_user_id", "platform/download_referer_video_id", "platform/login_check_path",
    "maker/server_host", "maker/signing_key", "maker/claim_key", "maker/claim_username",
    "network/extra_ca_file", "network/connect_timeout_ms", "network/stall_timeout_ms",
    "network/update_timeout_ms", "network/request_timeout_ms", "network/max_pages", "network/page_tries",
    "network/page_pause_ms", "network/request_interval_ms", "network/proxy",
};

struct Entry {
    QString section;
    QString key;
    QString value;
};

// A small INI reader that takes every value verbatim: cookie texts hold ";",
// "," and "=", which QSettings would read as comments and lists. Sections
// named without a key stay in the list with an empty key.
QList<Entry> readEntries(const QString &text)
{
    QList<Entry> entries;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            entries.append({section, QString(), QString()});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        entries.append({section, line.left(eq).trimmed(), value});
    }
    return entries;
}

QHash<QString, QString> readIni(const QString &path)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const Entry &e : readEntries(QString::fromUtf8(f.readAll())))
        if (!e.key.isEmpty())
            values.insert(e.section + QLatin1Char('/') + e.key, e.value);
    return values;
}

void take(const QHash<QString, QString> &v, const char *key, QString &into)
{
    const auto it = v.constFind(QString::fromLatin1(key));
    if (it != v.constEnd())
        into = it.value();
}

template <typename T>
void takeNumber(const QHash<QString, QString> &v, const char *key, T &into, T minimum)
{
    const auto it = v.constFind(QString::fromLatin1(key));
    if (it == v.constEnd())
        return;
    bool ok = false;
    const qint64 n = it.value().toLongLong(&ok);
    if (ok && n >= qint64(minimum) && qint64(T(n)) == n)  // a value the field cannot hold is ignored
        into = T(n);
}
} // namespace

Profile Profile::load(const QString &path)
{
    Profile p;
    const auto v = readIni(path);
    take(v, "platform/web_host", p.webHost);
    take(v, "platform/short_host", p.shortHost);
    take(v, "platform/detail_webid", p.detailWebid);
    take(v, "platform/post_webid", p.postWebid);
    take(v, "platform/ms_token", p.msToken);
    take(v, "platform/cookie_detail", p.cookieDetail);
    take(v, "platform/cookie_author", p.cookieAuthor);
    take(v, "platform/download_referer_sec_user_id", p.refererSecUserId);
    take(v, "platform/download_referer_video_id", p.refererVideoId);
    take(v, "platform/login_check_path", p.loginCheckPath);
    p.loginCheckPath = p.loginCheckPath.trimmed();
    if (p.loginCheckPath.isEmpty())
        p.loginCheckPath = Profile().loginCheckPath;
    else if (!p.loginCheckPath.startsWith(QLatin1Char('/')))
        p.loginCheckPath.prepend(QLatin1Char('/'));
    take(v, "maker/server_host", p.makerHost);
    take(v, "maker/signing_key", p.signingKey);
    takeNumber<qint64>(v, "maker/claim_key", p.claimKey, 0);
    take(v, "maker/claim_username", p.claimUsername);
    take(v, "network/extra_ca_file", p.extraCaFile);
    takeNumber<int>(v, "network/connect_timeout_ms", p.connectTimeoutMs, 1);
    takeNumber<int>(v, "network/stall_timeout_ms", p.stallTimeoutMs, 1);
    takeNumber<int>(v, "network/update_timeout_ms", p.updateTimeoutMs, 1);
    takeNumber<int>(v, "network/request_timeout_ms", p.requestTimeoutMs, 1);
    takeNumber<int>(v, "network/max_pages", p.maxPages, 1);
    takeNumber<int>(v, "network/page_tries", p.pageTries, 1);
    takeNumber<int>(v, "network/page_pause_ms", p.pagePauseMs, 0);
    takeNumber<int>(v, "network/request_interval_ms", p.requestIntervalMs, 0);
    take(v, "network/proxy", p.proxy);
    p.signer = p.namesSigningService() ? Signer::Service : Signer::BuiltIn;
    return p;
}

QStringList Profile::unknownKeys(const QString &text)
{
    QSet<QString> known;
    QSet<QString> knownSections;
    for (const char *k : kKnownKeys) {
        const QString key = QString::fromLatin1(k);
        known.insert(key);
        knownSections.insert(key.section(QLatin1Char('/'), 0, 0));
    }
    QStringList out;
    for (const Entry &e : readEntries(text)) {
        QString name;
        if (e.section.isEmpty())
            name = e.key;
        else if (!knownSections.contains(e.section))
            name = QLatin1Char('[') + e.section + QLatin1Char(']');
        else if (!e.key.isEmpty() && !known.contains(e.section + QLatin1Char('/') + e.key))
            name = e.section + QLatin1Char('/') + e.key;
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    }
    return out;
}

QStringList Profile::unknownKeysInFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    return unknownKeys(QString::fromUtf8(f.readAll()));
}

namespace {
// The profile in force shares no string data with any copy handed out or
// taken in: a copy another thread drops would otherwise release a buffer
// that the profile in force frees later inside Qt's library, where the
// thread checker cannot see the reference count, and an edit of the
// profile in force would free a buffer another thread's copy still holds.
QString own(const QString &s) { return s.isNull() ? QString() : QString(s.constData(), s.size()); }

Profile unshared(const Profile &p)
{
    Profile c = p;
    for (QString *field : {&c.webHost, &c.shortHost, &c.detailWebid, &c.postWebid, &c.msToken, &c.cookieDetail,
                           &c.cookieAuthor, &c.refererSecUserId, &c.refererVideoId, &c.loginCheckPath, &c.makerHost,
                           &c.signingKey, &c.claimUsername, &c.extraCaFile, &c.proxy, &c.browserInfo})
        *field = own(*field);
    return c;
}
} // namespace

Profile Profile::current()
{
    std::lock_guard<std::mutex> locker(g_lock);
    return unshared(g_current);
}

void Profile::setCurrent(const Profile &p)
{
    change([&p](Profile &current) { current = p; });
}

void Profile::change(const std::function<void(Profile &)> &edit)
{
    std::lock_guard<std::mutex> locker(g_lock);
    edit(g_current);
    g_current = unshared(g_current);
    // From now on no worker's line shows these values (set under the lock:
    // the secrets are those of the profile in force).
    diag::setSecrets(QStringLiteral("profile"), profileSecrets(g_current));
}
