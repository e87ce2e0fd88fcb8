// The platform's request profile: the thirteen text patterns on tricky
// inputs, and the address and header compositions built from the profile.
#include "parsing/PlatformAnswer.h"
#include "parsing/PlatformProfile.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {

// Test texts (UTF-8 source).
QString u(const char *s) { return QString::fromUtf8(s); }

// Maps a pattern number to the profile's compiled expression. Any number not listed, such as 2,
// reaches qFatal and ends the whole test run, so every data row must use a listed number.
const QRegularExpression &patternNo(int n)
{
    using namespace platform::pattern;
    switch (n) {
    case 1: return shareAddress();
    case 3: return awemeId();
    case 4: return videoId();
    case 5: return title();
    case 6: return titleRemoved();
    case 7: return authorName();
    case 8: return secUserId();
    case 9: return batchVideoIds();
    case 10: return descriptions();
    case 11: return createTimes();
    case 12: return batchAuthor();
    case 13: return maxCursor();
    }
    qFatal("no pattern %d", n);
}

// "key=value" pairs of a query, in order.
QStringList pairs(const QString &query) { return query.split(QLatin1Char('&')); }

// Sentinel for "no match". An empty optional becomes this text through value_or, so it stays
// distinct from a match whose capture is empty. The rows at 80 and 102 expect QString() for that
// case, not this.
const QString kNone = u("<no match>");

} // namespace

// Checks the profile's patterns, the query and header builders, and the answer readers. The member
// profile p is built once from two test hosts, and the detail, post list and page addresses below
// all start with the first one.
class PatternsTest : public QObject {
    Q_OBJECT
    Profile p = testProfile(u("www.example.test"), u("v.example.test"));

private slots:
    // Compiles each of the twelve listed patterns and prints the number and Qt's error text for
    // any that fails.
    void everyPatternCompiles()
    {
        for (int n : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
            QVERIFY2(patternNo(n).isValid(), qPrintable(QString::number(n) + ": " + patternNo(n).errorString()));
    }

    // Each row gives a pattern number, an input text and the first capture expected, or kNone when
    // nothing matches.
    void firstValue_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // 1: the share address, up to the first white space.
        QTest::newRow("1 words around") << 1 << u("7.9 复制打开抖音 https://v.douyin.com/iRNBho6u/ 看看【作品】")
                                        << u("https://v.douyin.com/iRNBho6u/");
        // A full-width comma is not white space, so the address runs on through it. Only white
        // space ends pattern 1.
        QTest::newRow("1 glued words stay") << 1 << u("看https://v.douyin.com/abc/，复制此链接")
                                            << u("https://v.douyin.com/abc/，复制此链接");
        // U+3000 counts as white space for this pattern, so the address stops before it.
        QTest::newRow("1 ideographic space ends it") << 1 << u("https://v.douyin.com/abc/\u3000看看")
                                                     << u("https://v.douyin.com/abc/");
        QTest::newRow("1 tab ends it") << 1 << u("http://a.b/c\td") << u("http://a.b/c");
        QTest::newRow("1 first of two") << 1 << u("x http://first/ https://second/")
                                        << u("http://first/");
        // An upper-case scheme is not matched, so the pattern is case-sensitive.
        QTest::newRow("1 not case-folded") << 1 << u("HTTPS://v.douyin.com/abc/") << kNone;
        QTest::newRow("1 other scheme") << 1 << u("ftp://v.douyin.com/abc/") << kNone;
        // A null QString gives no match rather than an empty capture.
        QTest::newRow("1 empty") << 1 << QString() << kNone;

        // 3: the aweme id, between the first "video/" and the next "?".
        QTest::newRow("3 video page") << 3 << u("https://www.douyin.com/video/7300000000000000001?previous_page=app_code_link")
                                      << u("7300000000000000001");
        // The capture runs up to the "?", so a slash before it stays part of the id.
        QTest::newRow("3 trailing slash kept") << 3 << u("https://www.douyin.com/video/123/?x=1")
                                               << u("123/");
        // The match is lazy: it stops at the first "?" after the first "video/", giving "1" and
        // not "1?a=video/2".
        QTest::newRow("3 nearest question mark") << 3 << u("https://h/video/1?a=video/2?b")
                                                 << u("1");
        // "video/" directly followed by "?" matches with an empty capture, which firstValue
        // returns as an empty string, not as no match.
        QTest::newRow("3 empty id") << 3 << u("https://h/video/?x=1") << QString();
        // Without any "?" after the id, pattern 3 finds nothing.
        QTest::newRow("3 no question mark") << 3 << u("https://h/video/7300000000000000001") << kNone;
        QTest::newRow("3 no video") << 3 << u("https://h/note/7300?x=1") << kNone;

        // 4: the video id, up to the nearest escaped "&line=0".
        QTest::newRow("4 play url") << 4 << u("\"url_list\":[\"https://h/aweme/v1/play/?video_id=v0200fg10000abc\\u0026line=0\\u0026ratio=540p\"]")
                                    << u("v0200fg10000abc");
        // Only the first video_id is returned.
        QTest::newRow("4 first of two") << 4 << u("video_id=one\\u0026line=0 video_id=two\\u0026line=0")
                                        << u("one");
        QTest::newRow("4 nearest end text") << 4 << u("video_id=a\\u0026ratio=1\\u0026line=0")
                                            << u("a\\u0026ratio=1");
        // A plain "&" does not end the value, so nothing matches.
        QTest::newRow("4 plain ampersand") << 4 << u("video_id=abc&line=0") << kNone;
        // The capture does not cross a line break, so a value split over two lines is not found.
        QTest::newRow("4 no line break crossed") << 4 << u("video_id=abc\n\\u0026line=0") << kNone;

        // 5: the title, the first quoted text after the key's first colon.
        QTest::newRow("5 unicode") << 5 << u("{\"preview_title\":\"夏日 海边 🌊\",\"x\":\"y\"}")
                                   << u("夏日 海边 🌊");
        // White space between the colon and the opening quote is allowed.
        QTest::newRow("5 blank after colon") << 5 << u("\"preview_title\": \"A B\"") << u("A B");
        // The capture ends at the first quote even if it is escaped, leaving the backslash at its
        // end.
        QTest::newRow("5 escaped quote cuts") << 5 << u("\"preview_title\":\"他说\\\"你好\\\"\"")
                                              << u("他说\\");
        // An escaped line break is two plain characters here and stays in the title unchanged.
        QTest::newRow("5 escaped line break stays") << 5 << u("\"preview_title\":\"一\\n二\"")
                                                    << u("一\\n二");
        // An empty quoted title is a match with an empty capture.
        QTest::newRow("5 empty title") << 5 << u("\"preview_title\":\"\",\"desc\":\"d\"") << QString();
        // With null after the key, the pattern takes the next quoted text it meets, here the key
        // name "desc".
        QTest::newRow("5 null takes the next key") << 5 << u("\"preview_title\":null,\"desc\":\"d\"")
                                                   << u("desc");
        // Pattern 5 needs the preview_title key; other keys alone give no match.
        QTest::newRow("5 no key") << 5 << u("\"desc\":\"d\"") << kNone;
        // The key is matched case-sensitively.
        QTest::newRow("5 case-sensitive") << 5 << u("\"Preview_Title\":\"t\"") << kNone;

        // 7: the author, the first quoted text after "nickname" that follows "max_follower_count".
        QTest::newRow("7 author") << 7 << u("\"max_follower_count\":12034,\"nickname\":\"小明同学\",\"signature\":\"s\"")
                                  << u("小明同学");
        // The nickname must come after max_follower_count, so the earlier one is passed over.
        QTest::newRow("7 earlier nickname skipped") << 7 << u("\"nickname\":\"first\",\"max_follower_count\":1,\"nickname\":\"second\"")
                                                    << u("second");
        // A nickname that only appears before max_follower_count is not matched.
        QTest::newRow("7 nickname only before") << 7 << u("\"nickname\":\"first\",\"max_follower_count\":1") << kNone;

        // 8: the sec user id of a profile address.
        QTest::newRow("8 with query") << 8 << u("https://www.douyin.com/user/MS4wLjABAAAA-x_Y?from_tab_name=main")
                                      << u("MS4wLjABAAAA-x_Y");
        // The sec user id ends at a slash as well as at "?".
        QTest::newRow("8 with slash") << 8 << u("https://www.douyin.com/user/abc/video") << u("abc");
        // An address with no user path gives no match.
        QTest::newRow("8 no user") << 8 << u("https://www.douyin.com/video/1?x") << kNone;

        // 12: the batch author.
        QTest::newRow("12 author") << 12 << u("\"follower_request_status\":0,\"nickname\":\"作者甲\",\"x\":\"y\"")
                                   << u("作者甲");
        // Pattern 12 needs follower_request_status before the nickname.
        QTest::newRow("12 missing") << 12 << u("\"nickname\":\"作者甲\"") << kNone;

        // 13: the next cursor, up to the next comma.
        QTest::newRow("13 cursor") << 13 << u("{\"max_cursor\":1706716800000,\"has_more\":1}")
                                   << u("1706716800000");
        // The capture runs from the colon to the comma, so a blank after the colon is kept.
        QTest::newRow("13 blank kept") << 13 << u("\"max_cursor\": 5,") << u(" 5");
        // Here max_cursor is the last key before "}" and has no comma after it, so nothing
        // matches.
        QTest::newRow("13 no comma") << 13 << u("{\"has_more\":0,\"max_cursor\":0}") << kNone;
    }
    // Runs platform::firstValue and turns an empty optional into kNone before comparing.
    void firstValue()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QString> got = platform::firstValue(patternNo(n), text);
        QCOMPARE(got.value_or(kNone), expected);
    }

    // Each row gives a pattern number, a text and every capture in order of appearance.
    void allValues_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        // Blanks and line breaks between the video, play_addr and uri keys are accepted.
        QTest::newRow("9 two posts, blanks and line breaks")
            << 9 << u("{\"video\":{\"play_addr\":{\"uri\":\"v1\"}},\n\"video\": {\n  \"play_addr\": { \"uri\": \"v2\"}}")
            << QStringList{"v1", "v2"};
        // A uri that is not under play_addr is not collected, so the list is empty.
        QTest::newRow("9 none") << 9 << u("\"video\":{\"cover\":{\"uri\":\"c\"}}") << QStringList{};
        // An empty description still adds an entry, so positions stay aligned with the other
        // lists.
        QTest::newRow("10 descriptions, empty one kept")
            << 10 << u("{\"desc\":\"第一条\",\"x\":1},{\"desc\": \"\"},{\"desc\":\"三\"}")
            << QStringList{"第一条", "", "三"};
        // An escaped quote ends the description, as with pattern 5.
        QTest::newRow("10 escaped quote cuts") << 10 << u("\"desc\":\"a\\\"b\"") << QStringList{"a\\"};
        // Matches do not overlap: the second create_time is found after the first match ends.
        QTest::newRow("11 publish times, non-overlapping")
            << 11 << u("{\"desc\":\"a\",\"create_time\":1706716800},{\"desc\":\"b\",\"create_time\": 1706716801}")
            << QStringList{"1706716800", "1706716801"};
        // Arabic-Indic digits are taken as digits, so the digit class is Unicode-aware.
        QTest::newRow("11 unicode digits") << 11 << u("\"desc\":\"a\",\"create_time\":\u0661\u0662")
                                           << QStringList{u("\u0661\u0662")};
        // A create_time with no "desc" before it yields nothing.
        QTest::newRow("11 none") << 11 << u("\"create_time\":1") << QStringList{};
    }
    // Compares the whole list from platform::allValues, so both order and count matter.
    void allValues()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(platform::allValues(patternNo(n), text), expected);
    }

    // Rows say whether the short-host pattern built from the share host finds anything in the
    // text.
    void shortHostPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("share text") << u("看看 https://v.douyin.com/abc/ 吧") << true;
        // The host alone is enough, since the pattern is searched anywhere in the text and needs
        // no scheme.
        QTest::newRow("host alone, no address") << u("v.douyin.com") << true;
        // The dots in the host are not escaped and match any character.
        QTest::newRow("dot matches any") << u("vXdouyin-com") << true;
        // Upper-case host letters do not match.
        QTest::newRow("case-sensitive") << u("https://V.DOUYIN.COM/abc/") << false;
        // The web host does not count as the short host.
        QTest::newRow("web host only") << u("https://www.douyin.com/video/1?x=1") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void shortHostPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        // Builds the pattern from the host text and checks only whether it finds a match.
        QCOMPARE(platform::pattern::shortHost(u("v.douyin.com")).match(text).hasMatch(), found);
    }

    // Rows pair a raw title with its cleaned form.
    void cleanTitle_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("all nine") << u("a<b>c:d\"e/f\\g|h?i*j") << u("abcdefghij");
        // Blanks, including leading and trailing ones, and other characters are kept.
        QTest::newRow("blanks and unicode stay") << u(" 夏日 海边 <vlog>: 第1集 #旅行? ")
                                                 << u(" 夏日 海边 vlog 第1集 #旅行 ");
        // The backslash of an escaped line break is removed as a plain character, leaving "n".
        QTest::newRow("escaped line break") << u("一\\n二") << u("一n二");
        // Full-width question marks and colons are not in the removed set.
        QTest::newRow("full-width forms stay") << u("问？答：") << u("问？答：");
        // A title made only of removed characters becomes empty.
        QTest::newRow("only removed") << u("<>:\"/\\|?*") << QString();
    }
    void cleanTitle()
    {
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QCOMPARE(platform::cleanTitle(raw), clean);
    }

    // The detail query in the form it is sent (values encoded with the
    // signer's unreserved set: "Mac OS" as Mac%20OS); msToken and the
    // signatures follow it when the request is signed.
    void detailQueryHas26ParametersInOrder()
    {
        // The expected pairs of the detail query in order, with values already percent-encoded and
        // webid from the profile last.
        const QStringList expected{
            "device_platform=webapp", "aid=6383", "channel=channel_pc_web", "aweme_id=7300000000000000001",
            "pc_client_type=1", "version_code=190500", "version_name=19.5.0", "cookie_enabled=true",
            "screen_width=1512", "screen_height=982", "browser_language=zh-CN", "browser_platform=MacIntel",
            "browser_name=Chrome", "browser_version=121.0.0.0", "browser_online=true", "engine_name=Blink",
            "engine_version=121.0.0.0", "os_name=Mac%20OS", "os_version=10.15.7", "cpu_core_num=8",
            "device_memory=8", "platform=PC", "downlink=10", "effective_type=4g", "round_trip_time=100",
            "webid=" + p.detailWebid};
        // Checks the expected list itself, so a dropped or extra pair in it shows up here.
        QCOMPARE(expected.size(), 26);
        // The query is split on "&" and compared pair by pair, so order, names and encoding must
        // all match.
        QCOMPARE(pairs(platform::detailQuery(p, "7300000000000000001")), expected);
        // The address is the first test host, the detail path, "?" and the same query.
        QCOMPARE(platform::detailAddress(p, "7300000000000000001"),
                 "https://www.example.test/aweme/v1/web/aweme/detail/?" + expected.join('&'));
        // Without a web id in the profile the parameter is left out.
        Profile none = p;
        // With the detail web id empty, only the last pair, webid, is dropped.
        none.detailWebid.clear();
        // A post web id that is only a blank is also left out of the post list query, and the
        // collection query carries no webid either.
        none.postWebid = u(" ");
        QCOMPARE(pairs(platform::detailQuery(none, "7300000000000000001")), expected.mid(0, 25));
        QVERIFY(!platform::postListQuery(none, "sec", 0).contains(u("webid")));
        QVERIFY(!platform::collectionQuery(none, "7", 0).contains(u("webid")));
    }

    // Against the detail query this differs in the cursor and paging pairs, browser_name=Edge, an
    // older version code and round_trip_time=150. whale_cut_token is kept with an empty value.
    void postListQueryHas36ParametersInOrder()
    {
        const QStringList expected{
            "device_platform=webapp", "aid=6383", "channel=channel_pc_web", "sec_user_id=MS4wLjABAAAAxyz",
            "max_cursor=0", "locate_item_id=3810893491709508791", "locate_query=false",
            "show_live_replay_strategy=1", "need_time_list=1", "time_list_query=0", "whale_cut_token=",
            "cut_version=1", "count=18", "publish_video_strategy_type=2", "pc_client_type=1",
            "version_code=170400", "version_name=17.4.0", "cookie_enabled=true", "screen_width=1512",
            "screen_height=982", "browser_language=zh-CN", "browser_platform=MacIntel", "browser_name=Edge",
            "browser_version=121.0.0.0", "browser_online=true", "engine_name=Blink", "engine_version=121.0.0.0",
            "os_name=Mac%20OS", "os_version=10.15.7", "cpu_core_num=8", "device_memory=8", "platform=PC",
            "downlink=10", "effective_type=4g", "round_trip_time=150", "webid=" + p.postWebid};
        // Checks that the expected list holds the 36 pairs.
        QCOMPARE(expected.size(), 36);
        QCOMPARE(pairs(platform::postListQuery(p, "MS4wLjABAAAAxyz", 0)), expected);
        // The post web id is the final pair of the address.
        QVERIFY(platform::postListAddress(p, "MS4wLjABAAAAxyz", 0).endsWith("&webid=" + p.postWebid));
        QCOMPARE(platform::postListAddress(p, "MS4wLjABAAAAxyz", 0),
                 "https://www.example.test/aweme/v1/web/aweme/post/?" + expected.join('&'));
    }

    // Only max_cursor should depend on the cursor argument. Index 4 is its position, after
    // device_platform, aid, channel and sec_user_id.
    void postListCursorChangesOnlyMaxCursor()
    {
        const QStringList zero = pairs(platform::postListQuery(p, "sec", 0));
        const QStringList other = pairs(platform::postListQuery(p, "sec", 1706716800000LL));
        QCOMPARE(zero.size(), other.size());
        for (int i = 0; i < zero.size(); ++i) {
            // At index 4 each query carries its own cursor. Every other pair must be identical.
            if (i == 4) {
                QCOMPARE(zero.at(i), u("max_cursor=0"));
                QCOMPARE(other.at(i), u("max_cursor=1706716800000"));
            } else {
                QCOMPARE(other.at(i), zero.at(i));
            }
        }
    }

    // An id with a trailing slash: the query encodes the slash, while the Referer and the video
    // page address keep it as "/".
    void trailingSlashIdIsKept()
    {
        const QString q = platform::detailQuery(p, "123/");
        // In the query the slash is sent encoded (the form the request is signed in).
        QVERIFY2(q.contains("&aweme_id=123%2F&pc_client_type=1&"), qPrintable(q));
        const net::Headers h = platform::singleVideoHeaders(p, "123/");
        // value(0) is the first header, which for single videos is the Referer.
        QCOMPARE(h.value(0).second, QByteArray("https://www.example.test/video/123/"));
        QCOMPARE(platform::videoPageAddress(p, "123/"), u("https://www.example.test/video/123/"));
    }

    // Header lists are compared whole, so their order counts: Referer first for single videos,
    // User-Agent first for author pages and downloads.
    void headerSets()
    {
        const QByteArray a = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/121.0.0.0 Safari/537.36";
        // The author and download agent is the Chrome agent with an Edg token appended.
        const QByteArray b = a + " Edg/121.0.0.0";
        const net::Headers single{{"Referer", "https://www.example.test/video/7300"},
                                  {"User-Agent", a},
                                  {"Cookie", p.cookieDetail.toUtf8()}};
        QCOMPARE(platform::singleVideoHeaders(p, "7300"), single);
        const net::Headers author{{"User-Agent", b},
                                  {"Referer", "https://www.example.test/user/MS4wsec"},
                                  {"Cookie", p.cookieAuthor.toUtf8()}};
        QCOMPARE(platform::authorPageHeaders(p, "MS4wsec"), author);
        // Download headers ignore any id argument. Their Referer is built from the profile's own
        // sec user id and video id.
        const net::Headers download{
            {"User-Agent", b},
            {"Referer", ("https://www.example.test/user/" + p.refererSecUserId + "?vid=" + p.refererVideoId).toUtf8()},
            {"Cookie", p.cookieAuthor.toUtf8()}};
        QCOMPARE(platform::downloadHeaders(p), download);
    }

    // The play address always adds ratio=1080p and line=0 after the id. The user page is the host,
    // "/user/" and the id.
    void addresses()
    {
        QCOMPARE(platform::playAddress(p, "v0200fg10000abc"),
                 u("https://www.example.test/aweme/v1/play/?video_id=v0200fg10000abc&ratio=1080p&line=0"));
        QCOMPARE(platform::userPageAddress(p, "MS4w"), u("https://www.example.test/user/MS4w"));
    }

    // Identifiers come from pasted text and from answers: whatever they hold,
    // they cannot add parameters to a query or lines to a header.
    void identifiersCannotChangeTheAddress_data()
    {
        // Each row gives an id and the form platform::insertable should put into addresses.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("inserted");
        // Letters, digits, "-", "_", ".", "~" and "/" pass through unencoded.
        QTest::newRow("plain") << "MS4wLjABAAAA-x_y.z~" << "MS4wLjABAAAA-x_y.z~";
        QTest::newRow("trailing slash") << "123/" << "123/";
        // "&" and "=" are encoded, so the id cannot start a new query parameter.
        QTest::newRow("ampersand") << "ID&count=1" << "ID%26count%3D1";
        QTest::newRow("fragment and query") << "ID#x?y" << "ID%23x%3Fy";
        // CR, LF, ":" and the blank are encoded, so the value cannot start a new header line.
        QTest::newRow("line break") << "ID\r\nX-Evil: 1" << "ID%0D%0AX-Evil%3A%201";
        // Non-ASCII text is encoded as its UTF-8 bytes, three per character here.
        QTest::newRow("unicode") << QString::fromUtf8("作者") << "%E4%BD%9C%E8%80%85";
    }
    void identifiersCannotChangeTheAddress()
    {
        QFETCH(QString, id);
        QFETCH(QString, inserted);
        // Turns any written-out \r and \n pairs into the control characters before the id is used.
        id.replace("\\r", "\r").replace("\\n", "\n");
        QCOMPARE(platform::insertable(id), inserted);
        const Profile p = testProfile(QStringLiteral("127.0.0.1:1"));
        // A query holds the value in the signer's form, which encodes the slash too.
        const QString queried = QString(inserted).replace(u("/"), u("%2F"));
        // The id sits between its neighbouring pairs. An injected "&" would break this exact
        // sequence.
        QVERIFY(platform::postListQuery(p, id, 0).contains("&sec_user_id=" + queried + "&max_cursor=0&"));
        QVERIFY(platform::detailQuery(p, id).contains("&aweme_id=" + queried + "&pc_client_type=1&"));
        // No author-page header value may hold CR or LF, whatever the id contains.
        for (const auto &h : platform::authorPageHeaders(p, id))
            QVERIFY(!h.second.contains('\n') && !h.second.contains('\r'));
        QCOMPARE(platform::playAddress(p, id),
                 "https://127.0.0.1:1/aweme/v1/play/?video_id=" + inserted + "&ratio=1080p&line=0");
    }

    // Every answer the client takes is searched to its end: a value behind a
    // gap as long as the largest answer is still found.
    void largestAnswerIsSearchedCompletely_data()
    {
        // Each row gives a pattern, the text before a gap, the text after it, and the value
        // expected after the gap.
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("value");
        QTest::newRow("4 video id") << 4 << u("video_id=") << u("\\u0026line=0") << u("");
        QTest::newRow("5 title") << 5 << u("preview_title") << u(":\"T\"") << u("T");
        QTest::newRow("7 author") << 7 << u("max_follower_count") << u("nickname:\"A\"") << u("A");
        QTest::newRow("11 time") << 11 << u("\"desc") << u("create_time\": 17") << u("17");
        QTest::newRow("12 batch author") << 12 << u("follower_request_status") << u("nickname:\"B\"") << u("B");
        QTest::newRow("13 cursor") << 13 << u("max_cursor") << u(":42,") << u("42");
    }
    void largestAnswerIsSearchedCompletely()
    {
        QFETCH(int, n);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, value);
        // Sizes the gap so the text is exactly kMaxAnswerBytes characters. All test text is ASCII,
        // so characters equal bytes. For row 13, before is 10 characters and after is 4, so gap is
        // kMaxAnswerBytes minus 14.
        const int gap = int(platform::kMaxAnswerBytes) - before.size() - after.size();
        const QString text = before + QString(gap, QLatin1Char('x')) + after;
        QCOMPARE(text.size(), int(platform::kMaxAnswerBytes));
        const std::optional<QString> found = platform::firstValue(patternNo(n), text);
        QVERIFY(found.has_value());
        // For pattern 4 the capture is the whole filler between "video_id=" and the end text, so
        // only its length, gap, is checked.
        if (n == 4)  // everything between the start text and the end text
            QCOMPARE(found->size(), gap);
        else
            QCOMPARE(*found, value);
    }

    // Rows give a text holding a web address and the video id expected, or kNone.
    void webVideoAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::newRow("video page") << u("https://www.example.test/video/7300000000000000001") << u("7300000000000000001");
        // An id followed by a slash and a query is found inside surrounding text, and the slash is
        // not part of it.
        QTest::newRow("trailing slash and query") << u("看 https://www.example.test/video/73/?a=1 啊") << u("73");
        QTest::newRow("modal_id") << u("https://www.example.test/discover?modal_id=7301") << u("7301");
        // The host is matched without regard to case, and a modal_id parameter among others,
        // before a fragment, is taken.
        QTest::newRow("modal_id among others") << u("https://WWW.example.test/user/x?a=1&modal_id=7302#c") << u("7302");
        // An address on another host is passed over and the next address is used.
        QTest::newRow("second address") << u("https://a.test/video/1 https://www.example.test/video/7303") << u("7303");
        // A host with a further suffix is not the profile's host.
        QTest::newRow("other host") << u("https://www.example.test.evil/video/7304") << kNone;
        QTest::newRow("not digits") << u("https://www.example.test/video/73x") << kNone;
        // The modal_id value ends at "&", giving the digits before it.
        QTest::newRow("modal_id not digits") << u("https://www.example.test/?modal_id=7305&x") << u("7305");
        QTest::newRow("modal_id empty") << u("https://www.example.test/?modal_id=") << kNone;
        // An id followed by a deeper path is not accepted.
        QTest::newRow("deeper path") << u("https://www.example.test/video/7306/comments") << kNone;
    }
    void webVideoAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        // Runs platform::webVideoId with the member profile and turns an empty result into kNone.
        QCOMPARE(platform::webVideoId(p, text).value_or(kNone), id);
    }

    // A value missing from its post is searched in that post's own text, never
    // taken from the post after it.
    void missingValuesStayWithTheirPost_data()
    {
        // Rows give the first post's text and the entry it should produce, as uri, description and
        // time.
        QTest::addColumn<QString>("firstPost");
        QTest::addColumn<QStringList>("firstEntry");   // empty: the post gives no row
        const QString video = u(R"("video":{"play_addr":{"uri":"u0"}})");
        QTest::newRow("all in place") << u(R"({"aweme_id":"1","desc":"d0","create_time":100,)") + video + u("}")
                                      << QStringList{u("u0"), u("d0"), u("100")};
        // A create_time written as quoted text still gives the time.
        QTest::newRow("time as text") << u(R"({"aweme_id":"1","desc":"d0","create_time":"100",)") + video + u("}")
                                      << QStringList{u("u0"), u("d0"), u("100")};
        // A post lacking its time or its description produces no entry at all.
        QTest::newRow("no time") << u(R"({"aweme_id":"1","desc":"d0",)") + video + u("}") << QStringList();
        QTest::newRow("no desc") << u(R"({"aweme_id":"1","create_time":100,)") + video + u("}") << QStringList();
        // A create_time nested inside another member of the same post is still used.
        QTest::newRow("time nested under a desc member")
            << u(R"({"aweme_id":"1","desc":"d0","extra":{"desc_x":1,"create_time": 90},)") + video + u("}")
            << QStringList{u("u0"), u("d0"), u("90")};
        // The uri is taken from the video's own play_addr, not from a later play_addr member.
        QTest::newRow("video with more members") << u(R"({"aweme_id":"1","desc":"d0","create_time":100,"video":)"
                                               R"({"play_addr":{"uri":"u9","x":[1]}, "bad": {"play_addr": 1}}})")
                                          << QStringList{u("u9"), u("d0"), u("100")};
    }
    void missingValuesStayWithTheirPost()
    {
        QFETCH(QString, firstPost);
        QFETCH(QStringList, firstEntry);
        // A complete second post. If the first post's missing value were taken from here, the
        // expected entries would differ.
        const QString second = u(R"({"aweme_id":"2","desc":"d1","create_time":200,"author":{"nickname":"N"},)"
                                 R"("video":{"play_addr":{"uri":"u1"}}})");
        const answer::Page page =
            answer::readPage(u(R"({"max_cursor":5,"aweme_list":[)") + firstPost + u(",") + second + u("]}"));
        // The answer is valid JSON here, so page.json must be set.
        QVERIFY(page.json);
        QCOMPARE(page.cursorText, std::optional<QString>(u("5")));
        BatchEntries expected;
        if (!firstEntry.isEmpty())
            expected << firstEntry;
        expected << QStringList{u("u1"), u("d1"), u("200")};
        // The first entry appears only when the row expects one, and the second post's entry
        // always follows it.
        QCOMPARE(page.entries, expected);
        // Posts without a time or description are not listed in skipped.
        QVERIFY(page.skipped.isEmpty());
    }

    // A post with neither a video nor an image that has an address is left
    // out; an image post is listed (its video id empty: its play address is
    // the music's).
    void postsWithoutAVideoAreSkipped()
    {
        const answer::Page page = answer::readPage(
            u(R"({"max_cursor":0,"aweme_list":[{"aweme_id":"1","desc":"a","create_time":1,"images":[{"uri":"i"}],)"
              R"("video":{"play_addr":{"uri":"music"}}},{"aweme_id":"2","desc":"b","create_time":2,"video":null},)"
              R"({"aweme_id":"3","desc":"c","create_time":3,"images":[],"video":{"play_addr":{"uri":"v3"}}},)"
              R"({"aweme_id":"4","desc":"d","create_time":4,"aweme_type":2,"images":[{"url_list":["https://x/1.webp"]}],)"
              R"("video":{"play_addr":{"uri":"music4"}}}]})"));
        // skipped holds the aweme ids of the left-out posts in answer order.
        QCOMPARE(page.skipped, (QStringList{u("1"), u("2")}));
        // The image post gives an entry with an empty video id, so its music play address is not
        // used.
        QCOMPARE(page.entries, (BatchEntries{{u("v3"), u("c"), u("3")}, {QString(), u("d"), u("4")}}));
        QCOMPARE(page.posts.size(), 2);
        QVERIFY(!page.posts.at(0).isImagePost());
        QCOMPARE(page.posts.at(1).awemeId, u("4"));
        QVERIFY(page.posts.at(1).isImagePost());
        QCOMPARE(page.posts.at(1).images.at(0).urls, QStringList{u("https://x/1.webp")});
        // videoIds holds only ids of video posts.
        QCOMPARE(page.videoIds, QStringList{u("v3")});
        // No post has an author member, so no author is reported.
        QCOMPARE(page.author, std::optional<QString>());
    }

    // A "for(;;);" prefix makes the answer invalid JSON, and the text patterns read it instead.
    void pageThatIsNotJsonIsReadByPatterns()
    {
        const answer::Page page = answer::readPage(
            u(R"(for(;;);{"max_cursor":7,"aweme_list":[{"desc":"a","create_time":1,"video":{"play_addr":{"uri":"v1"}},)"
              R"("author":{"follower_request_status":0,"nickname":"N"}},{"desc":"b","create_time":2,)"
              R"("video":{"play_addr":{"uri":"v2"}}}]})"));
        QVERIFY(!page.json);
        QCOMPARE(page.cursorText, std::optional<QString>(u("7")));
        // The author comes from pattern 12, the nickname after follower_request_status.
        QCOMPARE(page.author, std::optional<QString>(u("N")));
        // Entries pair the nth uri, description and time found by patterns 9, 10 and 11.
        QCOMPARE(page.entries, (BatchEntries{{u("v1"), u("a"), u("1")}, {u("v2"), u("b"), u("2")}}));
    }

    // The detail reader takes values only from the aweme_detail object, not from the rest of the
    // answer.
    void detailFallsBackToItsOwnText()
    {
        // The video id only in an address of the video's own text.
        const answer::Detail d = answer::readDetail(
            u(R"({"aweme_detail":{"desc":"D","preview_title":"","author":{"nickname":"A"},)"
              R"("video":{"play_addr":{"url_list":["https://x/play/?video_id=V\u0026line=0"]}}},)"
              R"("other":{"url":"video_id=W\u0026line=0"}})"));
        QVERIFY(d.json);
        // The video id comes from the play url inside aweme_detail, not from the "other" member's
        // W.
        QCOMPARE(d.videoId, std::optional<QString>(u("V")));
        // An empty preview_title gives way to the description.
        QCOMPARE(d.title, std::optional<QString>(u("D")));
        QCOMPARE(d.author, std::optional<QString>(u("A")));
        // With aweme_detail null, nothing is taken, even though the answer text still holds a
        // video_id.
        const answer::Detail none = answer::readDetail(u(R"({"status_code":8,"aweme_detail":null,)"
                                                         R"("x":"video_id=W\u0026line=0"})"));
        QVERIFY(none.json && !none.videoId && !none.title && !none.author);
    }
};

// Runs the tests with a core application and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(PatternsTest)
#include "test_patterns.moc"
