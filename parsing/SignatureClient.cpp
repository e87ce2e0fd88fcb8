#include "parsing/SignatureClient.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUrl>

namespace signing {

namespace {
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray jsonString(const QString &text)
{
    QByteArray out("\"");
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20)
                out += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray jsonValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QByteArray::number(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QByteArray::number(value.toULongLong());
    default:
        return jsonString(value.toString());
    }
}
} // namespace

QByteArray percentEncode(const QString &address)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : address.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.' ||
            u == '-' || u == '~' || u == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0f];
        }
    }
    return out;
}

QByteArray claimsJson(const Claims &claims)
{
    QByteArray out("{");
    for (int i = 0; i < claims.size(); ++i) {
        if (i)
            out += ',';
        out += jsonString(claims.at(i).first) + ':' + jsonValue(claims.at(i).second);
    }
    out += '}';
    return out;
}

QString generateToken(const Claims &claims, const QString &secretKey)
{
    const QByteArray signingInput =
        base64Url(QByteArrayLiteral("{\"alg\":\"HS256\",\"typ\":\"JWT\"}")) + '.' + base64Url(claimsJson(claims));
    const QByteArray mac =
        QMessageAuthenticationCode::hash(signingInput, secretKey.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(mac));
}

Claims exchangeClaims(qint64 claimKey, const QString &username, qint64 nowSecs)
{
    return {{QStringLiteral("key"), QVariant::fromValue(claimKey)},
            {QStringLiteral("username"), username},
            {QStringLiteral("exp"), QVariant::fromValue(nowSecs + kTokenLifetimeSecs)}};
}

QString withoutMsToken(const QString &address)
{
    const int query = address.indexOf(QLatin1Char('?'));
    if (query < 0)
        return address;
    int end = address.indexOf(QLatin1Char('#'), query);
    if (end < 0)
        end = address.size();
    const QStringList items = address.mid(query + 1, end - query - 1).split(QLatin1Char('&'));
    QStringList kept;
    for (const QString &item : items) {
        const QString name = item.left(item.indexOf(QLatin1Char('=')) < 0 ? item.size() : item.indexOf(QLatin1Char('=')));
        const QString decoded = QUrl::fromPercentEncoding(name.toUtf8()).trimmed();
        if (decoded.compare(QLatin1String("msToken"), Qt::CaseInsensitive) != 0)
            kept << item;
    }
    return address.left(query) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&'))) +
           address.mid(end);
}

QString serviceAddress(const QString &makerHost, const QString &address)
{
    return QStringLiteral("http://") + makerHost + QStringLiteral("/crux?batch_Url=") +
           QString::fromLatin1(percentEncode(withoutMsToken(address)));
}

} // namespace signing
