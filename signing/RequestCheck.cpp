#include "signing/RequestCheck.h"
#include "signing/ABogus.h"
#include "signing/ABogusFields.h"
#include "signing/PageBuild.h"
#include "signing/Primitives.h"
#include "signing/QueryForm.h"

namespace signing {

namespace {

QString differs(const char *what, const DigestBytes &carried, const DigestBytes &computed)
{
    return QStringLiteral("the %1 digest differs (carried %2 %3 %4, computed %5 %6 %7)")
        .arg(QLatin1String(what))
        .arg(carried[0]).arg(carried[1]).arg(carried[2])
        .arg(computed[0]).arg(computed[1]).arg(computed[2]);
}

// Where the parameter named `name` starts (its name, after '&' or at 0), or -1.
int paramAt(const QByteArray &query, const QByteArray &name)
{
    const QByteArray eq = name + '=';
    if (query.startsWith(eq))
        return 0;
    const int at = query.indexOf('&' + eq);
    return at < 0 ? -1 : at + 1;
}

} // namespace

QString verifyABogus(const QByteArray &aBogus, const QByteArray &query, const QByteArray &body,
                     const QByteArray &userAgent)
{
    QString why;
    const std::optional<ABogusFields> f = decodeABogus(aBogus, &why);
    if (!f)
        return QStringLiteral("a_bogus does not decode: ") + why;
    const DigestBytes q = queryDigestBytes(query);
    if (f->query != q)
        return differs("query", f->query, q);
    const DigestBytes b = bodyDigestBytes(body);
    if (f->body != b)
        return differs("body", f->body, b);
    const DigestBytes u = userAgentDigestBytes(userAgent);
    if (f->userAgent != u)
        return differs("User-Agent", f->userAgent, u);
    return QString();
}

QString verifyABogusInQuery(const QByteArray &fullQuery, const QByteArray &body, const QByteArray &userAgent)
{
    const int at = paramAt(fullQuery, page::kABogusParam);
    if (at < 0)
        return QStringLiteral("no a_bogus");
    const int valueAt = at + int(sizeof page::kABogusParam);  // past "a_bogus="
    int end = fullQuery.indexOf('&', valueAt);
    if (end < 0)
        end = fullQuery.size();
    const QByteArray value = decodeQueryValue(fullQuery.mid(valueAt, end - valueAt));
    return verifyABogus(value, at == 0 ? QByteArray() : fullQuery.left(at - 1), body, userAgent);
}

QString verifyWebSign(const QByteArray &fullQuery, qint64 *timestamp)
{
    const QByteArray uifidKey("uifid"), timestampKey("timestamp");
    const int at = paramAt(fullQuery, page::kWebSignatureParam);
    const QByteArray signed_ = at <= 0 ? fullQuery : fullQuery.left(at - 1);
    if (queryKeyCount(signed_, uifidKey) == 0)
        return QStringLiteral("Uifid Not Found");
    if (at < 0)
        return QStringLiteral("Signature Not Found");
    const int valueAt = at + int(sizeof page::kWebSignatureParam);
    int end = fullQuery.indexOf('&', valueAt);
    if (end < 0)
        end = fullQuery.size();
    const QByteArray signature = fullQuery.mid(valueAt, end - valueAt);
    if (signature.isEmpty())
        return QStringLiteral("Signature Not Found");
    if (queryKeyCount(signed_, uifidKey) > 1)
        return QStringLiteral("Sign Invalid");
    bool ok = false;
    const QByteArray seconds = queryValue(signed_, timestampKey);
    const qint64 value = seconds.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("Sign Invalid");
    if (timestamp)
        *timestamp = value;
    // Over the timestamp's text as sent (a leading zero is not dropped).
    const QByteArray uifid = queryValue(signed_, uifidKey);
    const QByteArray text = uifid + '_' + seconds + '_' + page::kWebSignSalt + '_' + coveredForm(signed_);
    if (md5Hex(text) != signature)
        return QStringLiteral("Sign Invalid");
    return QString();
}

} // namespace signing
