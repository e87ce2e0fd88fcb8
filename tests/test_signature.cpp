// The signing-service client: percent-encoding of the address, the HS256
// token, and one exchange against a local signing service.
#include "account/LoginCheck.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "fakes/FakeSigner.h"
#include "parsing/SignatureClient.h"
#include "parsing/Worker_dy_batach.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
const QString kKey = QStringLiteral("k3y-for-tests-16");
const qint64 kClaimKey = 417;
const QString kUser = QStringLiteral("abcd");

QByteArray part(const QString &token, int i)
{
    return QByteArray::fromBase64(token.split(QLatin1Char('.')).value(i).toLatin1(),
                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

const QString kAddress = QStringLiteral(
    "https://www.example.test/aweme/v1/web/aweme/post/?device_platform=webapp&sec_user_id=MS4w_x-y"
    "&max_cursor=0&whale_cut_token=&os_name=Mac+OS&webid=7300000000000000002");
} // namespace

class SignatureTest : public QObject {
    Q_OBJECT
    FakeSigner signer{kKey, kClaimKey, kUser};

    Profile profile(const QString &makerHost) const
    {
        Profile p = testProfile(QStringLiteral("www.example.test"), QString(), makerHost);
        p.signingKey = kKey;
        p.claimKey = kClaimKey;
        p.claimUsername = kUser;
        return p;
    }

private slots:
    void initTestCase() { signer.start(); }

    void percentEncoding_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("post-list address")
            << kAddress
            << QByteArray("https%3A//www.example.test/aweme/v1/web/aweme/post/%3Fdevice_platform%3Dwebapp"
                          "%26sec_user_id%3DMS4w_x-y%26max_cursor%3D0%26whale_cut_token%3D%26os_name%3DMac%2BOS"
                          "%26webid%3D7300000000000000002");
        QTest::newRow("kept characters") << QStringLiteral("AZaz09_.-~/") << QByteArray("AZaz09_.-~/");
        QTest::newRow("percent, blank, hash") << QStringLiteral("a%b c#") << QByteArray("a%25b%20c%23");
        QTest::newRow("utf-8 bytes, upper-case hex") << QStringLiteral("é作") << QByteArray("%C3%A9%E4%BD%9C");
    }
    void percentEncoding()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, encoded);
        QCOMPARE(signing::percentEncode(address), encoded);
    }

    void tokenMatchesTheStandardExample()
    {
        // The widely published HS256 example token (secret "your-256-bit-secret").
        const signing::Claims claims{{QStringLiteral("sub"), QStringLiteral("1234567890")},
                                     {QStringLiteral("name"), QStringLiteral("John Doe")},
                                     {QStringLiteral("iat"), QVariant::fromValue<qint64>(1516239022)}};
        QCOMPARE(Worker_dy_batach::generate_token(claims, QStringLiteral("your-256-bit-secret")),
                 QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
                                "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
                                "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c"));
    }

    void tokenClaimsInOrder()
    {
        const QString token =
            signing::generateToken(signing::exchangeClaims(kClaimKey, kUser, 1700000000), kKey);
        QCOMPARE(token.count(QLatin1Char('.')), 2);
        QVERIFY(!token.contains(QLatin1Char('=')));
        QCOMPARE(part(token, 0), QByteArray("{\"alg\":\"HS256\",\"typ\":\"JWT\"}"));
        QCOMPARE(part(token, 1), QByteArray("{\"key\":417,\"username\":\"abcd\",\"exp\":1700000120}"));
        // A name needing escapes stays valid JSON.
        const QByteArray odd = signing::claimsJson({{QStringLiteral("username"), QStringLiteral("a\"b\\c\n")}});
        QCOMPARE(QJsonDocument::fromJson(odd).object().value(QStringLiteral("username")).toString(),
                 QStringLiteral("a\"b\\c\n"));
    }

    void tokenVerifiesAndChangesWithTheSecond()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString a = signing::generateToken(signing::exchangeClaims(kClaimKey, kUser, now), kKey);
        const QString b = signing::generateToken(signing::exchangeClaims(kClaimKey, kUser, now + 1), kKey);
        const QString again = signing::generateToken(signing::exchangeClaims(kClaimKey, kUser, now), kKey);
        QVERIFY(a != b);
        QCOMPARE(again, a);
        QString why;
        QVERIFY2(FakeSigner::verifyToken(a, kKey, kClaimKey, kUser, &why), qPrintable(why));
        QVERIFY(!FakeSigner::verifyToken(a, QStringLiteral("another-key-0016"), kClaimKey, kUser));
        const QString expired = signing::generateToken(signing::exchangeClaims(kClaimKey, kUser, now - 600), kKey);
        QVERIFY(!FakeSigner::verifyToken(expired, kKey, kClaimKey, kUser));
    }

    void exchangeSendsEncodedAddressAndToken()
    {
        Profile::setCurrent(profile(signer.host()));
        signer.server().clearRequests();
        diag::Capture cap;
        Worker_dy_batach worker(nullptr, nullptr, nullptr, nullptr);
        const auto reply = worker.respon_xbogus(kAddress);
        QVERIFY(reply);
        QCOMPARE(reply->second, kAddress);
        QCOMPARE(reply->first.value(QStringLiteral("resp_xbogus")).toString(), FakeSigner::signatureFor(kAddress));

        const QList<RecordedRequest> reqs = signer.requests();
        QCOMPARE(reqs.size(), 1);
        const RecordedRequest &r = reqs.first();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.target, QStringLiteral("/crux?batch_Url=") + QString::fromLatin1(signing::percentEncode(kAddress)));
        QVERIFY(r.target.contains(QStringLiteral("os_name%3DMac%2BOS")));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        const QString token = signer.tokens().last();
        QCOMPARE(signer.bodies().last(), QByteArray("{\"token\":\"") + token.toLatin1() + "\"}");
        QString why;
        QVERIFY2(FakeSigner::verifyToken(token, kKey, kClaimKey, kUser, &why), qPrintable(why));
        QCOMPARE(signer.signedAddresses().last(), kAddress);
        // The reply is shown; the token and the key are not.
        QVERIFY(cap.contains(QStringLiteral("{\"resp_xbogus\":\"%1\"}").arg(FakeSigner::signatureFor(kAddress))));
        for (const QString &line : cap.lines()) {
            QVERIFY(!line.contains(token));
            QVERIFY(!line.contains(kKey));
        }
    }

    void failedExchanges_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("answered");
        QTest::newRow("refused token, text body") << int(FakeSigner::Mode::Sign) << QStringLiteral("wrong-key-000016") << false;
        QTest::newRow("service failing") << int(FakeSigner::Mode::AlwaysFail) << kKey << false;
        // Valid JSON without resp_xbogus is returned as it is; only the caller notices.
        QTest::newRow("no resp_xbogus") << int(FakeSigner::Mode::NoSignature) << kKey << true;
    }
    void failedExchanges()
    {
        QFETCH(int, mode);
        QFETCH(QString, key);
        QFETCH(bool, answered);
        Profile p = profile(signer.host());
        p.signingKey = key;
        Profile::setCurrent(p);
        signer.setMode(FakeSigner::Mode(mode));
        diag::Capture cap;
        Worker_dy_batach worker(nullptr, nullptr, nullptr, nullptr);
        const auto reply = worker.respon_xbogus(kAddress);
        signer.setMode(FakeSigner::Mode::Sign);
        QCOMPARE(bool(reply), answered);
        QCOMPARE(cap.contains(QStringLiteral("加密xb生成错误")), !answered);
        if (answered)
            QVERIFY(!reply->first.contains(QStringLiteral("resp_xbogus")));
    }

    // The account's msToken never goes to the signing service: every
    // spelling of the parameter leaves the address, nothing else does.
    void msTokenLeavesTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sent");
        const QString base = QStringLiteral("https://h.test/p/?a=1");
        QTest::newRow("last") << base + QStringLiteral("&msToken=tok-1") << base;
        QTest::newRow("middle, order kept") << QStringLiteral("https://h.test/p/?a=1&msToken=tok-1&b=&c=3")
                                            << QStringLiteral("https://h.test/p/?a=1&b=&c=3");
        QTest::newRow("only one") << QStringLiteral("https://h.test/p/?msToken=tok-1") << QStringLiteral("https://h.test/p/");
        QTest::newRow("twice, other case, encoded name")
            << base + QStringLiteral("&MSTOKEN=tok-1&ms%54oken=tok-2&msToken") << base;
        QTest::newRow("fragment kept") << base + QStringLiteral("&msToken=tok-1#x") << base + QStringLiteral("#x");
        QTest::newRow("names that only look alike stay")
            << base + QStringLiteral("&xmsToken=1&v=msToken%3D2") << base + QStringLiteral("&xmsToken=1&v=msToken%3D2");
        QTest::newRow("no query") << QStringLiteral("https://h.test/msToken=1") << QStringLiteral("https://h.test/msToken=1");
    }
    void msTokenLeavesTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, sent);
        QCOMPARE(signing::withoutMsToken(address), sent);
        QCOMPARE(signing::serviceAddress(QStringLiteral("m.test"), address),
                 QStringLiteral("http://m.test/crux?batch_Url=") + QString::fromLatin1(signing::percentEncode(sent)));
    }

    // Both exchanges, the listing's and the login check's, reach the service
    // without the account's token or cookie.
    void theServiceNeverSeesTheAccount()
    {
        Profile p = profile(signer.host());
        p.msToken = QStringLiteral("accountMsTokenValue");
        p.cookieDetail = QStringLiteral("sessionid=sessionSecretValue; msToken=accountMsTokenValue");
        p.cookieAuthor = p.cookieDetail;
        Profile::setCurrent(p);
        signer.server().clearRequests();
        Worker_dy_batach worker(nullptr, nullptr, nullptr, nullptr);
        QVERIFY(worker.respon_xbogus(kAddress + QStringLiteral("&msToken=accountMsTokenValue")));
        QVERIFY(logincheck::checkSigner(p).ok());
        const QList<RecordedRequest> reqs = signer.requests();
        QCOMPARE(reqs.size(), 2);
        for (const RecordedRequest &r : reqs) {
            const QString all = r.target + QString::fromUtf8(r.body) + QString::fromUtf8(r.header("Cookie"));
            QVERIFY2(!all.contains(QStringLiteral("msToken"), Qt::CaseInsensitive), qPrintable(r.target));
            QVERIFY(!all.contains(QStringLiteral("accountMsTokenValue")));
            QVERIFY(!all.contains(QStringLiteral("sessionSecretValue")));
        }
        for (const QString &address : signer.signedAddresses())
            QVERIFY2(!address.contains(QStringLiteral("msToken")), qPrintable(address));
    }

    void noServerHostSendsNothing()
    {
        Profile::setCurrent(profile(QString()));
        signer.server().clearRequests();
        diag::Capture cap;
        Worker_dy_batach worker(nullptr, nullptr, nullptr, nullptr);
        QVERIFY(!worker.respon_xbogus(kAddress));
        QVERIFY(cap.contains(QStringLiteral("加密xb生成错误")));
        QCOMPARE(signer.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(SignatureTest)
#include "test_signature.moc"
