// Fuzzes the pieces of the signing-service exchange: the percent-encoding of
// the address to sign and the HS256 token with its claims.
#include "parsing/SignatureClient.h"
#include "FuzzSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTextCodec>
#include <QUrl>
#include <cmath>

using fuzz::require;

namespace {

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '~';
}

bool upperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void encoding(const QString &address)
{
    const QByteArray enc = signing::percentEncode(address);
    const QByteArray raw = address.toUtf8();
    QByteArray decoded;
    for (int i = 0; i < enc.size(); ++i) {
        const char c = enc.at(i);
        if (c == '%') {
            require(i + 2 < enc.size(), "% is followed by two digits", QString::fromLatin1(enc));
            require(upperHex(enc.at(i + 1)) && upperHex(enc.at(i + 2)), "upper-case hex after %",
                    QString::fromLatin1(enc));
            const char byte = char(QByteArray::fromHex(enc.mid(i + 1, 2)).at(0));
            require(!unreserved(byte) && byte != '/', "only bytes that must be encoded are",
                    QString::fromLatin1(enc));
            decoded += byte;
            i += 2;
        } else {
            require(unreserved(c) || c == '/', "only unreserved characters and / stay", QString::fromLatin1(enc));
            decoded += c;
        }
    }
    require(decoded == raw, "decoding gives back the UTF-8 bytes", address);
    require(QByteArray::fromPercentEncoding(enc) == raw, "Qt decodes it to the UTF-8 bytes", address);

    const QString service = signing::serviceAddress(QStringLiteral("127.0.0.1:8000"), address);
    const QUrl url(service, QUrl::StrictMode);
    require(url.isValid(), "the service address is a valid URL", service);
    require(url.host() == QLatin1String("127.0.0.1") && url.path() == QLatin1String("/crux"),
            "the address cannot change host or path", service);
    // The service gets the address without its msToken parameters, as one value.
    const QString sent = signing::withoutMsToken(address);
    require(url.query(QUrl::FullyEncoded) == QLatin1String("batch_Url=") + QString::fromLatin1(signing::percentEncode(sent)),
            "the address is one query value", service);
    require(signing::withoutMsToken(sent) == sent, "no msToken is left to take out", sent);
}

bool base64UrlPart(const QByteArray &part)
{
    for (const char c : part)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// The text as it reads back from its UTF-8 bytes (unpaired surrogates become
// replacement characters; a leading byte-order mark stays, as in JSON).
QString throughUtf8(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
}

// Qt's JSON objects drop a byte-order mark at the start of a stored text
// (QString::fromUtf8 does); the JSON bytes themselves keep it.
bool sameText(const QString &read, const QString &written)
{
    return read == throughUtf8(written) || read == QString::fromUtf8(written.toUtf8());
}

// A member of a parsed object, found by walking its keys: Qt 5.15's own
// lookup (contains/value) misses some long names that mix U+FFFD with a
// character beyond U+FFFF, although keys() lists them.
QJsonValue member(const QJsonObject &object, const QString &name)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() == name)
            return it.value();
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray fromBase64Url(const QByteArray &part)
{
    return QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

void token(fuzz::Input &in, bool utf16)
{
    signing::Claims claims;
    const int count = in.byte() % 5;
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = in.byte() % 3;
        const QString name = fuzz::text(in.field(), utf16);
        if (kind == 0)
            claims.append({name, QVariant::fromValue(in.value<qint64>())});
        else if (kind == 1)
            claims.append({name, QVariant(bool(in.byte() & 1))});
        else
            claims.append({name, fuzz::text(in.field(), utf16)});
    }
    const QString key = fuzz::text(in.rest(), utf16);

    const QByteArray json = signing::claimsJson(claims);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    require(error.error == QJsonParseError::NoError && doc.isObject(), "the claims are a JSON object",
            QString::fromUtf8(json));
    const QJsonObject object = doc.object();
    for (int i = 0; i < claims.size(); ++i) {
        const QString name = throughUtf8(claims.at(i).first);
        const QString bare = QString::fromUtf8(claims.at(i).first.toUtf8());  // a leading BOM dropped
        bool unreadable = false;
        for (int j = 0; j < claims.size(); ++j) {
            if (j == i)
                continue;
            const QString otherName = throughUtf8(claims.at(j).first);
            const QString otherBare = QString::fromUtf8(claims.at(j).first.toUtf8());
            // The last of equal names is the one read; and Qt's parser drops
            // a leading BOM of a key, so "\uFEFFx" and "x" cannot be told apart.
            if (j > i && (otherName == name || otherBare == bare))
                unreadable = true;
            if (otherBare == bare && otherName != name)
                unreadable = true;
        }
        if (unreadable)
            continue;
        QJsonValue v = member(object, name);
        if (v.isUndefined())
            v = member(object, bare);
        const QVariant &want = claims.at(i).second;
        if (want.type() == QVariant::Bool) {
            require(v.isBool() && v.toBool() == want.toBool(), "a bool claim reads back", QString::fromUtf8(json));
        } else if (want.type() == QVariant::String) {
            require(v.isString() && sameText(v.toString(), want.toString()),
                    "a text claim reads back", QString::fromUtf8(json));
        } else {
            require(v.isDouble(), "a number claim reads back as a number", QString::fromUtf8(json));
            const qint64 n = want.toLongLong();
            if (n > -(qint64(1) << 53) && n < (qint64(1) << 53))
                require(qint64(v.toDouble()) == n, "a number claim keeps its value", QString::fromUtf8(json));
        }
    }

    const QString token = signing::generateToken(claims, key);
    const QList<QByteArray> parts = token.toLatin1().split('.');
    require(parts.size() == 3, "three parts", token);
    for (const QByteArray &p : parts)
        require(base64UrlPart(p) && !p.contains('='), "base64url without padding", token);
    require(fromBase64Url(parts.at(0)) == "{\"alg\":\"HS256\",\"typ\":\"JWT\"}", "the HS256 header", token);
    require(fromBase64Url(parts.at(1)) == json, "the claims ride in the middle part", token);
    const QByteArray mac = QMessageAuthenticationCode::hash(parts.at(0) + '.' + parts.at(1), key.toUtf8(),
                                                            QCryptographicHash::Sha256);
    require(fromBase64Url(parts.at(2)) == mac, "the signature is the HMAC of the first two parts", token);

    // the claims of a real exchange
    const signing::Claims exchange = signing::exchangeClaims(claims.isEmpty() ? 0 : claims.first().second.toLongLong(),
                                                             key, 1700000000);
    require(exchange.size() == 3, "key, username, exp");
    signing::generateToken(exchange, key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    const bool utf16 = mode & 1;
    if (mode & 2) {
        token(in, utf16);
    } else {
        encoding(fuzz::text(in.rest(), utf16));
    }
    return 0;
}
