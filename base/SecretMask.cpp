#include "base/SecretMask.h"

#include "base/Profile.h"

#include <QUrl>
#include <algorithm>
#include <deque>

namespace {

constexpr int kShortestCookieValue = 4;

quint64 key(int state, char16_t c) { return (quint64(quint32(state)) << 16) | c; }

bool isBase64Url(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_';
}

} // namespace

const QString &SecretMask::hidden()
{
    static const QString text = QStringLiteral("***");
    return text;
}

SecretMask::SecretMask(const QStringList &secrets)
{
    m_fail.push_back(0);
    m_longest.push_back(0);
    std::unordered_map<char16_t, int> fromRoot;
    QStringList seen;
    for (const QString &secret : secrets) {
        if (secret.isEmpty() || seen.contains(secret))
            continue;
        seen << secret;
        ++m_count;
        int state = 0;
        for (const QChar ch : secret) {
            const char16_t c = ch.unicode();
            int to = -1;
            if (state == 0) {
                const auto it = fromRoot.find(c);
                if (it != fromRoot.end())
                    to = it->second;
            } else {
                const auto it = m_moves.find(key(state, c));
                if (it != m_moves.end())
                    to = it->second;
            }
            if (to < 0) {
                to = int(m_fail.size());
                m_fail.push_back(0);
                m_longest.push_back(0);
                if (state == 0)
                    fromRoot.emplace(c, to);
                else
                    m_moves.emplace(key(state, c), to);
            }
            state = to;
        }
        m_longest[size_t(state)] = std::max(m_longest[size_t(state)], int(secret.size()));
    }
    if (m_count == 0)
        return;
    for (const auto &[c, to] : fromRoot) {
        if (c < m_ascii.size())
            m_ascii[c] = to;
        else
            m_moves.emplace(key(0, c), to);
    }

    // Breadth first: a state's fall-back is the longest proper suffix of its
    // path that is also a path of the automaton.
    std::vector<std::vector<std::pair<char16_t, int>>> children(m_fail.size());
    for (const auto &[k, to] : m_moves)
        children[size_t(k >> 16)].emplace_back(char16_t(k & 0xFFFF), to);
    std::deque<int> queue;
    for (const auto &[c, to] : fromRoot) {
        (void)c;
        queue.push_back(to);
    }
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        for (const auto &[c, child] : children[size_t(state)]) {
            int f = m_fail[size_t(state)];
            int to = next(f, c);
            while (to == 0 && f != 0) {
                f = m_fail[size_t(f)];
                to = next(f, c);
            }
            m_fail[size_t(child)] = to == child ? 0 : to;
            m_longest[size_t(child)] = std::max(m_longest[size_t(child)], m_longest[size_t(m_fail[size_t(child)])]);
            queue.push_back(child);
        }
    }
}

// The move from state on c, or 0 (the root) when there is none.
int SecretMask::next(int state, char16_t c) const
{
    if (state == 0 && c < m_ascii.size())
        return m_ascii[c];
    const auto it = m_moves.find(key(state, c));
    return it == m_moves.end() ? 0 : it->second;
}

std::vector<SecretMask::Span> SecretMask::find(QStringView text, int *steps) const
{
    std::vector<Span> spans;
    // Spans arrive in the order of their ends; a new one joins those it
    // overlaps or touches.
    const auto add = [&spans](int from, int to) {
        while (!spans.empty() && spans.back().to >= from) {
            from = std::min(from, spans.back().from);
            to = std::max(to, spans.back().to);
            spans.pop_back();
        }
        spans.push_back({from, to});
    };
    static const char16_t tokenStart[] = u"eyJ";
    // The signed token being read, if any: where it began, how many parts it
    // has so far and the length of the last one.
    int token = -1;
    int parts = 0;
    int partLength = 0;
    bool afterBase64 = false;
    int moves = 0;
    int state = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool base64 = isBase64Url(c);
        if (token >= 0) {
            if (i - token < 3 && c != tokenStart[i - token]) {
                token = -1;
            } else if (base64) {
                ++partLength;
            } else if (c == u'.' && partLength > 0 && parts < 3) {
                ++parts;
                partLength = 0;
            } else {
                if (parts == 3 && partLength > 0)
                    add(token, i);
                token = -1;
            }
        }
        if (token < 0 && c == u'e' && !afterBase64) {
            token = i;
            parts = 1;
            partLength = 1;
        }
        afterBase64 = base64;
        if (m_count == 0)
            continue;
        int to = next(state, c);
        ++moves;
        while (to == 0 && state != 0) {
            state = m_fail[size_t(state)];
            to = next(state, c);
            ++moves;
        }
        state = to;
        if (const int length = m_longest[size_t(state)])
            add(i + 1 - length, i + 1);
    }
    if (token >= 0 && parts == 3 && partLength > 0)
        add(token, n);
    if (steps)
        *steps = moves;
    return spans;
}

QString SecretMask::apply(QStringView text) const
{
    QString out;
    int plain = 0;
    for (const Span &s : find(text)) {
        out.append(text.data() + plain, s.from - plain);
        out.append(hidden());
        plain = s.to;
    }
    out.append(text.data() + plain, int(text.size()) - plain);
    return out;
}

QStringList proxySecrets(const QString &proxy)
{
    // scheme://user:password@host:port: the password as written and decoded.
    QStringList secrets;
    const int scheme = proxy.indexOf(QStringLiteral("://"));
    const int at = proxy.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || at < scheme)
        return secrets;
    const QString userInfo = proxy.mid(scheme < 0 ? 0 : scheme + 3, at - (scheme < 0 ? 0 : scheme + 3));
    const int colon = userInfo.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return secrets;
    const QString password = userInfo.mid(colon + 1);
    if (password.isEmpty())
        return secrets;
    // In the address the password always goes; alone only when it is long
    // enough not to hide ordinary words.
    secrets << QLatin1Char(':') + password + QLatin1Char('@');
    const QString decoded = QUrl::fromPercentEncoding(password.toUtf8());
    for (const QString &p : {password, decoded})
        if (p.size() >= kShortestCookieValue && !secrets.contains(p))
            secrets << p;
    return secrets;
}

QStringList profileSecrets(const Profile &profile)
{
    QStringList secrets;
    for (const QString &cookie : {profile.cookieDetail, profile.cookieAuthor}) {
        for (const QString &pair : cookie.split(QLatin1Char(';'))) {
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString value = pair.mid(eq + 1).trimmed();
            if (value.size() >= kShortestCookieValue)
                secrets << value;
        }
    }
    if (!profile.msToken.isEmpty())
        secrets << profile.msToken;
    // A value also travels percent-encoded in a query (msToken, uifid, verifyFp):
    // its encoded forms are as secret as the value itself.
    const QStringList plain = secrets;
    for (const QString &value : plain) {
        for (const QByteArray &keep : {QByteArray(), QByteArrayLiteral("*")}) {
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
            if (encoded != value && !secrets.contains(encoded))
                secrets << encoded;
        }
    }
    if (!profile.signingKey.isEmpty())
        secrets << profile.signingKey;
    secrets << proxySecrets(profile.proxy);
    return secrets;
}
