// The request signer: the page's check values and its recorded example, the
// decoder on the signer's own output and on damaged values, the noise the
// signer draws, the covered query form, webSign and the request checks the
// platform makes.
#include "signing/ABogus.h"
#include "signing/ABogusFields.h"
#include "signing/BrowserInfo.h"
#include "signing/Noise.h"
#include "signing/PageBuild.h"
#include "signing/Primitives.h"
#include "signing/QueryForm.h"
#include "signing/RequestCheck.h"
#include "signing/SignedPaths.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

using namespace signing;

namespace {

// The request the platform's own page signed (noise and clock recovered from it).
const QByteArray kQuery =
    "device_platform=webapp&aid=6383&channel=channel_pc_web&aweme_id=7372484719365098803&pc_client_type=1"
    "&version_code=190500&version_name=19.5.0&cookie_enabled=true&screen_width=1920&screen_height=1080"
    "&browser_language=zh-CN&browser_platform=Win32&browser_name=Chrome&browser_version=130.0.0.0"
    "&browser_online=true&engine_name=Blink&engine_version=130.0.0.0&os_name=Windows&os_version=10"
    "&cpu_core_num=8&device_memory=8&platform=PC";
const QByteArray kUa = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/146.0.0.0 Safari/537.36";
const QByteArray kInfo = "1920|947|1920|1032|1920|1032|1920|1080|Win32";
const qint64 kNowMs = 1789010742989LL;
const QByteArray kValue =
    "QyUVhFWEmq5nFd/tmcJuHtnlDFgMNTSySTi2WjKPyOu8LheY58Pe/PGbaxLLshEybbBzho372xMAYEdcpUUhp9HpLmkkuBGSCGVc960Lhq"
    "w4G0kQLHb0euvzowMxUcGqaAV4ilU6gUrogfxAkHdm/dl9yKoK5bWBPZOWk/ucE9sg1MyAgpnePpbdOhPxUJOf";

ABogusNoise exampleNoise()
{
    ABogusNoise n;
    n.headerLow = 111;
    n.headerFamily = 22;
    n.versionLow = 138;
    n.versionHigh = 19;
    n.probe = 159;
    n.tripwire = 186;
    n.groups = {1,   18,  20, 198, 22, 197, 207, 206, 118, 84,  74, 35,  33,  28, 123, 108, 212,
                182, 217, 107, 6,  54, 60,  58,  109, 40,  209, 59, 223, 40,  230, 143, 225};
    return n;
}

bool sameNoise(const ABogusNoise &a, const ABogusNoise &b)
{
    return a.versionLow == b.versionLow && a.versionHigh == b.versionHigh && a.probe == b.probe &&
           a.tripwire == b.tripwire && a.headerLow == b.headerLow && a.headerFamily == b.headerFamily &&
           a.groups == b.groups;
}

DigestBytes bytesOf(const char *hexDigest, int a, int b, int c)
{
    const QByteArray d = QByteArray::fromHex(hexDigest);
    return {quint8(d.at(a)), quint8(d.at(b)), quint8(d.at(c))};
}

// Random text with characters of every width the page knows: ASCII,
// Latin-1, CJK and a pair of surrogates.
QString randomText(QRandomGenerator &r, int length)
{
    static const QString pool = QStringLiteral("abcXYZ019 &=%+/?#._~-*éü作品视频\U0001F600");
    QString s;
    while (s.size() < length)
        s += pool.at(r.bounded(pool.size()));
    return s;
}

QByteArray randomQuery(QRandomGenerator &r, int pairs)
{
    QByteArray q;
    for (int i = 0; i < pairs; ++i) {
        if (i)
            q += '&';
        q += encodeQueryValue(randomText(r, r.bounded(1, 8)).toUtf8()) + '=' +
             encodeQueryValue(randomText(r, r.bounded(0, 40)).toUtf8());
    }
    if (r.bounded(4) == 0)  // now and then unencoded UTF-8 as well
        q += "&title=" + randomText(r, 12).toUtf8();
    return q;
}

// The value's bytes unsealed (header stays as it is), changed, sealed again.
QByteArray resealed(const QByteArray &value, const std::function<void(QByteArray &)> &change)
{
    QByteArray raw = base64S4Decode(value);
    const QByteArray key(1, char(page::kSealKey[0]));
    QByteArray plain = rc4Prime(key, raw.mid(4));
    change(plain);
    return base64S4(raw.left(4) + rc4Prime(key, plain));
}

const QByteArray kDetailPath = "/aweme/v1/web/aweme/detail/";

} // namespace

class ABogusTest : public QObject {
    Q_OBJECT

private slots:
    void checkValues_data()
    {
        QTest::addColumn<QByteArray>("computed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("SM3(abc)") << sm3("abc").toHex()
                                  << QByteArray("66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
        QTest::newRow("RC4' key D3") << rc4Prime(QByteArray::fromHex("d3"), QByteArray(8, 0)).toHex()
                                     << QByteArray("7c20206739a989ad");
        QTest::newRow("RC4' key 00 01 0e") << rc4Prime(QByteArray::fromHex("00010e"), QByteArray(8, 0)).toHex()
                                           << QByteArray("b0aaab7f178efb7d");
        QTest::newRow("RC4' decrypts what it encrypts")
            << rc4Prime("k", rc4Prime("k", "the same bytes back")) << QByteArray("the same bytes back");
        QTest::newRow("DQ") << payloadDigest(kQuery).toHex()
                            << QByteArray("f90857894b35623d2b13434caa6cf721f2fa67b247ca3f753377c0dc643f7110");
        QTest::newRow("DU") << userAgentDigest(kUa).toHex()
                            << QByteArray("d4a7ca9e14d42b048f8d431e807ffa90fdd83eb1b4626570f27b4084846fbd48");
        QTest::newRow("tail") << aBogusTail(kNowMs) << QByteArray("208,");
        QTest::newRow("tail wraps at 256") << aBogusTail(253) << QByteArray("0,");
        QTest::newRow("webSign")
            << webSignature("abc123", 1700000000, "aweme_id=123&aid=6383&uifid=abc123&timestamp=1700000000")
            << QByteArray("40d4d57628d6e3a07f279cec71a1fa84");
        QTest::newRow("base64 S4 padding") << base64S4("\x01") << QByteArray("Df==");
        QTest::newRow("base64 S3 alphabet") << base64S3("\xff\xff\xff") << QByteArray("eeee");
        QTest::newRow("js_bytes Latin-1") << jsBytes(QStringLiteral("aé")) << QByteArray("a\xe9");
        QTest::newRow("js_bytes CJK") << jsBytes(QStringLiteral("作")) << QByteArray("\x4f\x5c");
        QTest::newRow("js_bytes surrogates") << jsBytes(QStringLiteral("\U0001F600")) << QByteArray("\xd8\x3d\xde\x00", 4);
        QTest::newRow("trim as JavaScript") << jsTrim(QStringLiteral("\t\u00a0\ufeff ua \u3000\n")).toUtf8()
                                            << QByteArray("ua");
    }
    void checkValues()
    {
        QFETCH(QByteArray, computed);
        QFETCH(QByteArray, expected);
        QCOMPARE(computed, expected);
    }

    void pageExample()
    {
        const ABogusNoise noise = exampleNoise();
        QCOMPARE(noiseGroupCount(kInfo, kNowMs), noise.groups.size());
        QCOMPARE(aBogus(kQuery, QByteArray(), kUa, kInfo, kNowMs, noise), kValue);

        QString why;
        const std::optional<ABogusFields> f = decodeABogus(kValue, &why);
        QVERIFY2(f, qPrintable(why));
        QCOMPARE(f->nowMs, kNowMs);
        QCOMPARE(f->previousMs, kNowMs - 1);
        QCOMPARE(int(f->l[26]), 55);
        QCOMPARE(f->tail, QByteArray("208,"));
        QCOMPARE(f->browserInfo, kInfo);
        const char *dq = "f90857894b35623d2b13434caa6cf721f2fa67b247ca3f753377c0dc643f7110";
        const char *du = "d4a7ca9e14d42b048f8d431e807ffa90fdd83eb1b4626570f27b4084846fbd48";
        QVERIFY(f->query == bytesOf(dq, 9, 18, 3));
        QVERIFY(f->userAgent == bytesOf(du, 11, 21, 5));
        QVERIFY(f->body == bodyDigestBytes(QByteArray()));
        QVERIFY(sameNoise(f->noise, noise));
        QVERIFY(selfCheck(kValue));
        QCOMPARE(verifyABogus(kValue, kQuery, QByteArray(), kUa), QString());
    }

    // The signer's own values decode to what went in, for any noise,
    // geometry, clock, query, body and User-Agent length.
    void roundTrip()
    {
        QRandomGenerator r(20261214);
        const QByteArray platforms[] = {"Win32", "MacIntel", "Linux x86_64", "Linux 作"};
        std::set<int> uaRemainders, frameRemainders;
        for (int run = 0; run < 400; ++run) {
            const QByteArray platform = platforms[r.bounded(4)];
            const QByteArray info = browserInfoFor(r.bounded(800, 4000), r.bounded(600, 2500), platform, r);
            const QByteArray query = randomQuery(r, r.bounded(0, 30));
            const QByteArray body = r.bounded(2) ? QByteArray() : randomQuery(r, 3);
            const QString uaText = QStringLiteral("Mozilla/5.0 ") + randomText(r, r.bounded(0, 150));
            const QByteArray ua = uaText.toUtf8();
            const qint64 now = kNowMs + r.bounded(0, 2000000000) * qint64(1000) + r.bounded(1000);
            const ABogusNoise noise = drawNoise(ua, noiseGroupCount(info, now), r);
            const QByteArray value = aBogus(query, body, ua, info, now, noise);
            uaRemainders.insert(jsBytes(jsTrim(uaText)).size() % 3);
            frameRemainders.insert(int(jsBytes(textOf(info)).size() + aBogusTail(now).size() + 51) % 3);

            QString why;
            const std::optional<ABogusFields> f = decodeABogus(value, &why);
            QVERIFY2(f, qPrintable(why + QLatin1String(" for ") + QString::fromLatin1(value)));
            QCOMPARE(f->nowMs, now);
            QCOMPARE(f->previousMs, now - 1);
            QCOMPARE(f->browserInfo, jsBytes(textOf(info)));
            QCOMPARE(f->tail, aBogusTail(now));
            QCOMPARE(int(f->l[26]), int(quint8((now - page::kPeriodEpochMs) / page::kPeriodMs)));
            QVERIFY(f->query == queryDigestBytes(query));
            QVERIFY(f->body == bodyDigestBytes(body));
            QVERIFY(f->userAgent == userAgentDigestBytes(ua));
            // the noise comes back whole: the group bytes' bits are spread
            // over the masks of their four bytes
            QVERIFY(sameNoise(f->noise, noise));
            QCOMPARE(verifyABogus(value, query, body, ua), QString());
        }
        QCOMPARE(uaRemainders.size(), std::size_t(3));
        QCOMPARE(frameRemainders.size(), std::size_t(3));
    }

    // A frame two bytes past its last group whose checksum is zero ends one
    // byte short: the page drops a zero second left-over byte.
    void zeroChecksumDropped()
    {
        const QByteArray info = "1920|947|1920|1032|1920|1032|1920|1080|Win3";  // 43 bytes: frame of 3k+2 with "208,"
        ABogusNoise noise = exampleNoise();
        bool found = false;
        for (int probe = 0; probe < 256 && !found; ++probe) {
            noise.probe = quint8(probe);
            noise.groups.assign(noiseGroupCount(info, kNowMs), 7);
            const QByteArray value = aBogus(kQuery, QByteArray(), kUa, info, kNowMs, noise);
            const QByteArray plain = rc4Prime(QByteArray(1, char(page::kSealKey[0])), base64S4Decode(value).mid(4));
            if (plain.size() % 4 != 1)  // one left-over byte: the zero was dropped
                continue;
            found = true;
            QString why;
            const std::optional<ABogusFields> f = decodeABogus(value, &why);
            QVERIFY2(f, qPrintable(why));
            QCOMPARE(int(f->checksum), 0);
            QCOMPARE(f->browserInfo, info);
            QCOMPARE(f->tail, QByteArray("208,"));
        }
        QVERIFY(found);
    }

    void decoderRefuses_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("reason");
        // a character turned into the one with all six bits flipped
        const auto flipped = [](int at) {
            QByteArray v = kValue;
            const int index = int(std::strchr(page::kAlphabetS4, v.at(at)) - page::kAlphabetS4);
            v[at] = page::kAlphabetS4[index ^ 63];
            return v;
        };
        QTest::newRow("flip in header") << flipped(1) << "header";
        QTest::newRow("flip in version") << flipped(9) << "version";
        for (int at : {20, 33, 47, 60, 75, 90, 100})
            QTest::newRow(qPrintable(QStringLiteral("flip in scalars at %1").arg(at))) << flipped(at) << "";
        QTest::newRow("truncated by a group") << kValue.left(kValue.size() - 4) << "lengths";
        QTest::newRow("truncated by a character") << kValue.left(kValue.size() - 1) << "base64";
        QTest::newRow("only a header") << kValue.left(8) << "too short";
        QTest::newRow("empty") << QByteArray() << "too short";
        QTest::newRow("character of another alphabet") << QByteArray(kValue).replace(10, 1, "+") << "base64";
        QTest::newRow("percent-encoded") << QByteArray(kValue).replace("/", "%2F") << "base64";
        QByteArray header = base64S4Decode(kValue);
        header[0] = char(header.at(0) ^ 0x01);  // p0 3 -> 2
        QTest::newRow("wrong header") << base64S4(header) << "header";
        QTest::newRow("wrong version") << resealed(kValue, [](QByteArray &p) { p[4] = char(p.at(4) ^ 0x04); })
                                       << "version";
        QTest::newRow("three bytes left over") << resealed(kValue, [](QByteArray &p) { p.append("\1\2\3"); })
                                               << "length";
    }
    void decoderRefuses()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, reason);
        QString why;
        QVERIFY(!decodeABogus(value, &why));
        QVERIFY(!selfCheck(value));
        QVERIFY2(!why.isEmpty() && why.contains(reason), qPrintable(why));
    }

    void noiseDraws_data()
    {
        QTest::addColumn<QByteArray>("ua");
        QTest::addColumn<int>("base");
        QTest::newRow("Chrome") << kUa << 0;
        QTest::newRow("Edge (also says Chrome)")
            << QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0")
            << 125;
        QTest::newRow("Firefox") << QByteArray("Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0")
                                 << 40;
        QTest::newRow("Safari") << QByteArray("Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 "
                                              "(KHTML, like Gecko) Version/17.5 Safari/605.1.15")
                                << 81;
        QTest::newRow("Huawei (also says Chrome)")
            << QByteArray("Mozilla/5.0 (Linux; Android 12; NOH-AN00) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/99.0.4844.88 HuaweiBrowser/14.0.5.302 Mobile Safari/537.36")
            << 170;
        QTest::newRow("upper case") << QByteArray("SOMETHING FIREFOX") << 40;
        QTest::newRow("other") << QByteArray("curl/8.5.0") << 210;
    }
    void noiseDraws()
    {
        QFETCH(QByteArray, ua);
        QFETCH(int, base);
        QCOMPARE(int(browserFamilyBase(ua)), base);
        QRandomGenerator r(7);
        std::set<int> families, probes;
        for (int i = 0; i < 3000; ++i) {
            const ABogusNoise n = drawNoise(ua, std::size_t(i % 40), r);
            QCOMPARE(n.groups.size(), std::size_t(i % 40));
            families.insert(n.headerFamily);
            probes.insert(n.probe);
            QCOMPARE(n.tripwire & 0xb2, 0xb2);
        }
        QCOMPARE(*families.begin(), base);
        QCOMPARE(*families.rbegin(), base + 39);
        QCOMPARE(families.size(), std::size_t(40));
        // 0..109 as drawn, above that only odd values up to 241 (never 110)
        for (int p : probes)
            QVERIFY2(p <= 109 || (p % 2 == 1 && p <= 241), qPrintable(QString::number(p)));
        QVERIFY(probes.count(0) && probes.count(109) && probes.count(111) && probes.count(241));
    }

    void tripwireAndGroupsVary()
    {
        QRandomGenerator r(11);
        std::set<int> tripwires, groups;
        for (int i = 0; i < 2000; ++i) {
            const ABogusNoise n = drawNoise(kUa, 4, r);
            tripwires.insert(n.tripwire);
            groups.insert(n.groups.begin(), n.groups.end());
        }
        QCOMPARE(tripwires.size(), std::size_t(16));  // every combination of the four free bits
        QCOMPARE(groups.size(), std::size_t(256));
    }

    // Every call its own clock and noise.
    void aBogusNowIsFresh()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QByteArray a = aBogusNow(kQuery, QByteArray(), kUa, kInfo);
        const QByteArray b = aBogusNow(kQuery, QByteArray(), kUa, kInfo);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(a != b);
        const std::optional<ABogusFields> fa = decodeABogus(a), fb = decodeABogus(b);
        QVERIFY(fa && fb);
        QVERIFY(fa->nowMs >= before && fb->nowMs <= after && fa->nowMs <= fb->nowMs);
        QVERIFY(!sameNoise(fa->noise, fb->noise));
        QCOMPARE(int(fa->noise.headerFamily) / 40, 0);  // a Chrome User-Agent
    }

    void coveredForm_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("covered");
        QTest::newRow("already covered") << kQuery << kQuery;
        QTest::newRow("built from raw pairs")
            << "keyword=" + encodeQueryValue("夏日 a+b/c*~") << QByteArray("keyword=%E5%A4%8F%E6%97%A5%20a%2Bb%2Fc*~");
        QTest::newRow("plus is a plus") << QByteArray("os_name=Mac+OS") << QByteArray("os_name=Mac%2BOS");
        QTest::newRow("lower-case hex, needless escapes")
            << QByteArray("a=%2f%7E%41%2a&b%5F=%e4%bd%9c") << QByteArray("a=%2F~A*&b_=%E4%BD%9C");
        QTest::newRow("unencoded bytes") << QByteArray("t=作 品!") << QByteArray("t=%E4%BD%9C%20%E5%93%81%21");
        QTest::newRow("empty value, bare key, empty pieces")
            << QByteArray("a=&b&&c=1&") << QByteArray("a=&b&c=1");
        QTest::newRow("broken escapes stay bytes") << QByteArray("a=%zz%4") << QByteArray("a=%25zz%254");
        QTest::newRow("equals inside a value") << QByteArray("a=b=c") << QByteArray("a=b%3Dc");
    }
    void coveredForm()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, covered);
        QCOMPARE(signing::coveredForm(query), covered);
        QCOMPARE(signing::coveredForm(covered), covered);
    }

    void encodedValuesRoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        const QByteArray enc = encodeQueryValue(all);
        QCOMPARE(decodeQueryValue(enc), all);
        QCOMPARE(enc.left(9), QByteArray("%00%01%02"));
        QVERIFY(enc.contains("%20") && enc.contains("*%2B") && enc.contains("-.%2F") && enc.contains("~%7F"));
        QVERIFY(!enc.contains('+') && !enc.contains(' '));
        QCOMPARE(signing::coveredForm("v=" + enc), "v=" + enc);
    }

    void webSign_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("reason");
        const QByteArray covered = "aweme_id=123&aid=6383&uifid=abc123&timestamp=1700000000";
        const QByteArray good = covered + "&x-secsdk-web-signature=40d4d57628d6e3a07f279cec71a1fa84";
        QTest::newRow("genuine") << good << "";
        QTest::newRow("a changed byte") << QByteArray(good).replace("123&aid", "124&aid") << "Sign Invalid";
        QTest::newRow("other timestamp") << QByteArray(good).replace("1700000000", "1700000001") << "Sign Invalid";
        QTest::newRow("upper-case signature") << QByteArray(good).replace("d4d5", "D4D5") << "Sign Invalid";
        QTest::newRow("no uifid") << QByteArray(good).replace("&uifid=abc123", "") << "Uifid Not Found";
        QTest::newRow("no signature") << covered << "Signature Not Found";
        QTest::newRow("empty signature") << covered + "&x-secsdk-web-signature=" << "Signature Not Found";
        QTest::newRow("uifid twice") << QByteArray(good).replace("&timestamp", "&uifid=abc123&timestamp")
                                     << "Sign Invalid";
        QTest::newRow("no timestamp") << QByteArray(good).replace("&timestamp=1700000000", "") << "Sign Invalid";
        const QByteArray spaced = "keyword=a%20b&uifid=u&timestamp=5";
        QTest::newRow("covered form of the received bytes")
            << "keyword=a+b&uifid=u&timestamp=5&x-secsdk-web-signature=" +
                   webSignature("u", 5, "keyword=a%2Bb&uifid=u&timestamp=5")
            << "";
        QTest::newRow("signed over another form")
            << "keyword=a+b&uifid=u&timestamp=5&x-secsdk-web-signature=" + webSignature("u", 5, spaced)
            << "Sign Invalid";
    }
    void webSign()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, reason);
        qint64 timestamp = 0;
        QCOMPARE(verifyWebSign(query, &timestamp), reason);
        if (reason.isEmpty())
            QVERIFY(timestamp == 1700000000 || timestamp == 5);
    }

    // A request signed end to end the way it is sent, checked the way the
    // platform checks it.
    void verifier_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("ua");
        QTest::addColumn<QString>("reason");

        const QByteArray business = kQuery + "&msToken=" + encodeQueryValue("a+b/c==");
        const QByteArray body = "cursor=0&count=18";
        QRandomGenerator r(3);
        const QByteArray value = aBogus(business, body, kUa, kInfo, kNowMs,
                                        drawNoise(kUa, noiseGroupCount(kInfo, kNowMs), r));
        QByteArray sent = business + "&a_bogus=" + encodeQueryValue(value) +
                          "&verifyFp=verify_x&fp=verify_x&uifid=" + encodeQueryValue("uifid+/=") +
                          "&timestamp=1789010742";
        sent += "&x-secsdk-web-signature=" + webSignature("uifid+/=", 1789010742, sent);

        QTest::newRow("genuine") << sent << body << kUa << "";
        QTest::newRow("User-Agent with blanks around") << sent << body << " " + kUa + "\t" << "";
        QTest::newRow("a query byte") << QByteArray(sent).replace("aweme_id=737", "aweme_id=738") << body << kUa
                                      << "query";
        QTest::newRow("a parameter moved") << QByteArray(sent).replace("device_platform=webapp&aid=6383",
                                                                        "aid=6383&device_platform=webapp")
                                           << body << kUa << "query";
        QTest::newRow("the body") << sent << QByteArray("cursor=18&count=18") << kUa << "body";
        QTest::newRow("no body") << sent << QByteArray() << kUa << "body";
        QTest::newRow("the User-Agent") << sent << body << QByteArray(kUa).replace("146.0", "147.0")
                                        << "User-Agent";
        QTest::newRow("no a_bogus") << business << body << kUa << "no a_bogus";
        QTest::newRow("damaged a_bogus") << QByteArray(sent).replace("&a_bogus=", "&a_bogus=x") << body << kUa
                                         << "does not decode";
    }
    void verifier()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, ua);
        QFETCH(QString, reason);
        const QString got = verifyABogusInQuery(query, body, ua);
        if (reason.isEmpty()) {
            QCOMPARE(got, QString());
            QCOMPARE(verifyWebSign(query), QString());
        } else {
            QVERIFY2(got.contains(reason), qPrintable(got));
        }
    }

    void browserInfo_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("Windows full HD") << 1920 << 1080 << QByteArray("Win32");
        QTest::newRow("Windows scaled") << 1536 << 864 << QByteArray("Win32");
        QTest::newRow("MacBook") << 1512 << 982 << QByteArray("MacIntel");
        QTest::newRow("Linux 4K") << 3840 << 2160 << QByteArray("Linux x86_64");
        QTest::newRow("other") << 1366 << 768 << QByteArray("FreeBSD amd64");
    }
    void browserInfo()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, platform);
        QRandomGenerator r(quint32(width * height));
        std::set<QByteArray> seen;
        for (int i = 0; i < 200; ++i) {
            const QByteArray info = browserInfoFor(width, height, platform, r);
            QVERIFY2(browserInfoConsistent(info, width, height, platform), info.constData());
            QVERIFY(!browserInfoConsistent(info, width + 1, height, platform));
            QVERIFY(!browserInfoConsistent(info, width, height, platform + "x"));
            const QList<QByteArray> f = info.split('|');
            const int inner = f.at(1).toInt(), outer = f.at(3).toInt(), avail = f.at(5).toInt();
            QVERIFY2(outer - inner >= 78 && outer - inner <= 90 && avail == outer && height - avail >= 25 &&
                         height - avail <= 127,
                     info.constData());
            QCOMPARE(f.at(0).toInt(), width);
            seen.insert(info);
        }
        QVERIFY(seen.size() > 5);  // one installation's differs from another's
    }

    void browserInfoChecks_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<bool>("consistent");
        QTest::newRow("Windows example") << kInfo << true;
        QTest::newRow("Mac example") << QByteArray("1512|778|1512|860|1512|860|1512|982|MacIntel") << false;
        QTest::newRow("eight fields") << QByteArray("1920|947|1920|1032|1920|1032|1920|1080") << false;
        QTest::newRow("inner above outer") << QByteArray("1920|1040|1920|1032|1920|1032|1920|1080|Win32") << false;
        QTest::newRow("outer beyond screen") << QByteArray("1920|947|1921|1032|1920|1032|1920|1080|Win32") << false;
        QTest::newRow("avail beyond screen") << QByteArray("1920|947|1920|1032|1920|1090|1920|1080|Win32") << false;
        QTest::newRow("not a number") << QByteArray("1920|94 7|1920|1032|1920|1032|1920|1080|Win32") << false;
        QTest::newRow("negative") << QByteArray("1920|-947|1920|1032|1920|1032|1920|1080|Win32") << false;
        QTest::newRow("other platform") << QByteArray("1920|947|1920|1032|1920|1032|1920|1080|Win64") << false;
    }
    void browserInfoChecks()
    {
        QFETCH(QByteArray, info);
        QFETCH(bool, consistent);
        QCOMPARE(browserInfoConsistent(info, 1920, 1080, "Win32"), consistent);
    }

    void macExampleIsConsistent()
    {
        QVERIFY(browserInfoConsistent("1512|778|1512|860|1512|860|1512|982|MacIntel", 1512, 982, "MacIntel"));
    }

    void signedPaths_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("aBogus");
        QTest::addColumn<bool>("webSign");
        QTest::newRow("detail") << kDetailPath << true << true;
        QTest::newRow("detail without slash") << QByteArray("/aweme/v1/web/aweme/detail") << true << true;
        QTest::newRow("posts") << QByteArray("/aweme/v1/web/aweme/post/") << true << true;
        QTest::newRow("collection") << QByteArray("/aweme/v1/web/mix/aweme/") << true << true;
        QTest::newRow("likes") << QByteArray("/aweme/v1/web/aweme/favorite/") << true << true;
        QTest::newRow("favourites") << QByteArray("/aweme/v1/web/aweme/listcollection/") << true << true;
        QTest::newRow("collects") << QByteArray("/aweme/v1/web/collects/list/") << true << true;
        QTest::newRow("collects videos") << QByteArray("/aweme/v1/web/collects/video/list/") << true << true;
        QTest::newRow("own profile") << QByteArray("/aweme/v1/web/user/profile/self/") << true << false;
        QTest::newRow("comments") << QByteArray("/aweme/v1/web/comment/list/") << true << false;
        QTest::newRow("v2") << QByteArray("/aweme/v2/web/module/feed/") << true << false;
        QTest::newRow("no api path") << QByteArray("/video/7372484719365098803") << false << false;
        QTest::newRow("lookalike") << QByteArray("/aweme/v1/web/aweme/detail/x/") << true << false;
    }
    void signedPaths()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, aBogus);
        QFETCH(bool, webSign);
        QCOMPARE(needsABogus(path), aBogus);
        QCOMPARE(needsWebSign(path), webSign);
    }
};

QTEST_GUILESS_MAIN(ABogusTest)
#include "test_abogus.moc"
