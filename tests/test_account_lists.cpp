// The account's own lists through the window: likes (the account's own and
// another user's), favourites and a collect folder, by their addresses and by
// the account group's entries; the list's own order, the date range and
// only-new on a likes list; hidden likes. Against a fake platform that wants
// a_bogus and webSign from the cookie on every list request.
#include "app/account/AccountSettings.h"
#include "app/follow/FollowPage.h"
#include "app/window/Reelwick.h"
#include "base/GuiCall.h"
#include "base/diag.h"
#include "download/History.h"
#include "fakes/FakeAccountLists.h"
#include "fakes/FakePostList.h"
#include "net/RequestPace.h"
#include "parsing/AccountLists.h"
#include "parsing/Worker_dy_batach.h"
#include "support/TestEnv.h"
#include "ui/AccountGroup.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

const QString kCookie = u("sessionid=lists-session; ttwid=t1; msToken=lists%3Dtoken; s_v_web_id=verify_lists; UIFID=uif-lists");
const QString kOther = u("MS4wLjABAAAAother-liker");
const QString kHiddenEmpty = u("MS4wLjABAAAAhidden-empty");
const QString kHiddenSaid = u("MS4wLjABAAAAhidden-said");
const QString kEmptyAnswer = u("MS4wLjABAAAAempty-answer");
const QString kNotJson = u("MS4wLjABAAAAnot-json");
const qint64 kLikesNext = 1702000000000LL;

// Posts in the order they were liked: publish times out of order, each by its own author.
QList<FakeVideo> liked(int n, const QString &tag, const QList<qint64> &times)
{
    QList<FakeVideo> list = FakePostList::videos(n, tag);
    for (int i = 0; i < n; ++i) {
        list[i].createTime = times.at(i);
        list[i].author = tag + u("作者") + QString::number(i + 1);
    }
    return list;
}

// A likes page: its posts, the next max_cursor, has_more.
QByteArray likesPage(const QList<FakeVideo> &videos, qint64 next, bool more)
{
    QByteArray page = FakePostList::pageJson(videos, next, u("不该出现"));
    page.replace(QByteArray("\"has_more\":") + (next ? "1" : "0"), QByteArray("\"has_more\":") + (more ? "1" : "0"));
    return page;
}

QStringList descs(const QList<FakeVideo> &videos)
{
    QStringList out;
    for (const FakeVideo &v : videos)
        out << v.desc;
    return out;
}
} // namespace

class AccountListsTest : public QObject {
    Q_OBJECT
    FakeAccountLists fake;
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    // Self likes: page one (3 posts, the second an image post), page two (2 posts).
    QList<FakeVideo> likesOne = liked(3, u("喜欢甲"), {1600000000, 1706716800, 1650000000});
    QList<FakeVideo> likesTwo = liked(2, u("喜欢乙"), {1710000000, 1500000000});
    QList<FakeVideo> otherLikes = liked(2, u("他人"), {1700000000, 1690000000});
    QList<FakeVideo> favOne = liked(2, u("收藏甲"), {1650000000, 1660000000});
    QList<FakeVideo> favTwo = liked(1, u("收藏乙"), {1640000000});
    QList<FakeVideo> folderA = liked(1, u("夹子甲"), {1630000000});
    QList<FakeVideo> folderB = liked(2, u("夹子乙"), {1620000000, 1610000000});

    QString web(const QString &path) const { return u("https://") + fake.host() + path; }

    void openWindow(const QString &cookie = kCookie, const QMap<QString, QString> &extra = {})
    {
        dir = std::make_unique<TestAppDir>();
        QMap<QString, QString> values{{"platform/web_host", fake.host()},
                                      {"platform/cookie_detail", cookie},
                                      {"platform/cookie_author", cookie},
                                      {"network/connect_timeout_ms", "2000"},
                                      {"network/stall_timeout_ms", "3000"},
                                      {"network/page_tries", "2"},
                                      {"network/page_pause_ms", "10"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            values.insert(it.key(), it.value());
        dir->writeProfile(values);
        w = std::make_unique<Reelwick>(dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
        // The login check once the window is up.
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!w->account->check &&
                                     !w->account_group->state_label->text().contains(u("检查中")), 15000);
    }

    void waitDone()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch && w->workerdy_batch->isFinished(), 20000);
        gui::flush();
    }

    void batch(const QString &address, const QDate &newer = QDate(2000, 1, 1), const QDate &older = QDate(2000, 1, 1))
    {
        w->lineEdit_5->setText(address);
        w->dateEdit->setDate(newer);
        w->dateEdit_2->setDate(older);
        w->dy_batch();
        waitDone();
    }

    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = w->tableWidget_3->item(row, column);
        return item ? item->text() : u("<none>");
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < w->tableWidget_3->rowCount(); ++r)
            out << cell(r, c);
        return out;
    }

    // The pages every test starts from.
    void setPages()
    {
        fake.clearPages();
        fake.setLikes(FakeAccountLists::selfSecUid(), 0, likesPage(likesOne, kLikesNext, true));
        fake.setLikes(FakeAccountLists::selfSecUid(), kLikesNext, likesPage(likesTwo, 1701000000000LL, false));
        fake.setLikes(kOther, 0, likesPage(otherLikes, 0, false));
        fake.setLikes(kHiddenEmpty, 0, u(R"({"status_code":0,"aweme_list":[],"has_more":0,"max_cursor":0})").toUtf8());
        fake.setLikes(kHiddenSaid, 0, u(R"({"status_code":2096,"status_msg":"由于该用户的隐私设置，喜欢列表不可见"})").toUtf8());
        fake.setLikes(kEmptyAnswer, 0, QByteArray());
        fake.setLikes(kNotJson, 0, QByteArray("<html><body>稍后再试</body></html>"));
        fake.setFavourites(0, FakePostList::collectionJson(favOne, 10, true));
        fake.setFavourites(10, FakePostList::collectionJson(favTwo, 11, false));
        fake.setFolders(0, FakeAccountLists::foldersJson({{u("7301"), u("旅行"), 1}, {u("7302"), u("美食"), 2}}, 2, false));
        fake.setFolder(u("7301"), 0, FakePostList::collectionJson(folderA, 1, false));
        fake.setFolder(u("7302"), 0, FakePostList::collectionJson(folderB, 2, false));
    }

private slots:
    void initTestCase()
    {
        likesOne[1].images = 2;
        fake.start();
        fake.requireWebSign(true);
        setPages();
    }

    void init()
    {
        fake.clearRequests();
        net::pace::reset();
        Worker_dy_batach::setPauseScale(0.001);
    }

    void cleanup()
    {
        w.reset();
        dir.reset();
        Worker_dy_batach::setPauseScale(1.0);
        setPages();
    }

    // The addresses a user pastes, and what each is read as.
    void addressesNameTheirLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isList");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("folder");
        using accountlist::Kind;
        QTest::newRow("own likes") << u("https://www.douyin.com/user/self?showTab=like") << true << int(Kind::Likes)
                                   << u("self") << QString();
        QTest::newRow("another's likes, in a shared text")
            << u("看看 https://www.douyin.com/user/MS4wLjABAAAAx?from_tab_name=main&showTab=like 复制")
            << true << int(Kind::Likes) << u("MS4wLjABAAAAx") << QString();
        QTest::newRow("favourites") << u("https://www.douyin.com/user/self?showTab=favorite_collection") << true
                                    << int(Kind::Favourites) << u("self") << QString();
        QTest::newRow("a folder") << u("https://www.douyin.com/user/self?showTab=favorite_collection&collects_id=7301")
                                  << true << int(Kind::Folder) << u("self") << u("7301");
        QTest::newRow("a folder id that is no number is the favourites")
            << u("https://www.douyin.com/user/self?showTab=favorite_collection&collects_id=7%26x") << true
            << int(Kind::Favourites) << u("self") << QString();
        QTest::newRow("an author's posts") << u("https://www.douyin.com/user/MS4wLjABAAAAx?showTab=post") << false
                                           << 0 << QString() << QString();
        QTest::newRow("another's favourites are not listed")
            << u("https://www.douyin.com/user/MS4wLjABAAAAx?showTab=favorite_collection") << false << 0 << QString()
            << QString();
        QTest::newRow("a collection") << u("https://www.douyin.com/collection/7310000000000000555?showTab=like")
                                      << false << 0 << QString() << QString();
    }
    void addressesNameTheirLists()
    {
        QFETCH(QString, text);
        QFETCH(bool, isList);
        QFETCH(int, kind);
        QFETCH(QString, user);
        QFETCH(QString, folder);
        const std::optional<accountlist::Target> t = accountlist::fromText(text);
        QCOMPARE(bool(t), isList);
        if (!t)
            return;
        QCOMPARE(int(t->kind), kind);
        QCOMPARE(t->user, user);
        QCOMPARE(t->folderId, folder);
        // The address the program writes for a list reads back as the same list.
        Profile p;
        p.webHost = u("www.douyin.com");
        const std::optional<accountlist::Target> back = accountlist::fromText(accountlist::pageAddress(p, *t));
        QVERIFY(back);
        QCOMPARE(int(back->kind), kind);
        QCOMPARE(back->user, user);
        QCOMPARE(back->folderId, folder);
    }

    // The end rule of the lists, from one page (the second of its listing):
    // likes end at has_more 0 (at max_cursor 0 when has_more is missing)
    // and only a cursor that stays put is stuck; favourites and folders
    // count their cursor forward; a page without a post ends every list.
    void endRuleOfTheLists_data()
    {
        using E = Worker_dy_batach::PageEnd;
        using K = Worker_dy_batach::ListKind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("more");   // -1: no has_more in the page
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<int>("end");
        const int likes = int(K::Likes);
        QTest::newRow("likes, cursor back") << likes << 3 << 1 << qint64(1702000000000) << qint64(1701000000000) << int(E::None);
        QTest::newRow("likes, cursor on") << likes << 3 << 1 << qint64(1702000000000) << qint64(1703000000000) << int(E::None);
        QTest::newRow("likes, has_more 0") << likes << 3 << 0 << qint64(1702000000000) << qint64(1701000000000) << int(E::NoMore);
        QTest::newRow("likes, no has_more, cursor 0") << likes << 3 << -1 << qint64(1702000000000) << qint64(0) << int(E::NoMore);
        QTest::newRow("likes, no has_more, cursor back") << likes << 3 << -1 << qint64(1702000000000) << qint64(1701000000000) << int(E::None);
        QTest::newRow("likes, cursor stays") << likes << 3 << 1 << qint64(1702000000000) << qint64(1702000000000) << int(E::Stuck);
        QTest::newRow("likes, no post") << likes << 0 << 1 << qint64(1702000000000) << qint64(1701000000000) << int(E::NoMore);
        QTest::newRow("favourites, on") << int(K::Favourites) << 2 << 1 << qint64(10) << qint64(20) << int(E::None);
        QTest::newRow("favourites, has_more 0") << int(K::Favourites) << 2 << 0 << qint64(10) << qint64(20) << int(E::NoMore);
        QTest::newRow("favourites, cursor back") << int(K::Favourites) << 2 << 1 << qint64(10) << qint64(5) << int(E::Stuck);
        QTest::newRow("folder, cursor stays") << int(K::Folder) << 2 << 1 << qint64(10) << qint64(10) << int(E::Stuck);
        QTest::newRow("folder, no post") << int(K::Folder) << 0 << 1 << qint64(10) << qint64(20) << int(E::NoMore);
    }
    void endRuleOfTheLists()
    {
        QFETCH(int, kind);
        QFETCH(int, posts);
        QFETCH(int, more);
        QFETCH(qint64, requested);
        QFETCH(qint64, next);
        QFETCH(int, end);
        answer::Page values;
        values.json = true;
        for (int i = 0; i < posts; ++i)
            values.entries << BatchEntry{u("v%1").arg(i), u("d"), u("1700000000")};
        if (more >= 0)
            values.hasMore = more == 1;
        QCOMPARE(int(Worker_dy_batach::pageEnd(Worker_dy_batach::ListKind(kind), values, next, requested, 0, 2)), end);
    }

    // Each address lists its rows in the list's own order (when liked or
    // saved, not when published), each row with its post's own author; an
    // image post is its note page. Every request was signed as the platform
    // wants it, and the list's cursor moved as its kind moves it.
    void eachAddressListsItsRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("authors");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("requestPath");
        QTest::addColumn<QStringList>("cursors");
        const QString done = u("全部获取完成");
        QTest::newRow("own likes") << u("/user/self?showTab=like") << descs(likesOne + likesTwo)
                                   << QStringList{u("喜欢甲作者1"), u("喜欢甲作者2"), u("喜欢甲作者3"), u("喜欢乙作者1"),
                                                  u("喜欢乙作者2")}
                                   << done << FakeAccountLists::likesPath()
                                   << QStringList{u("0"), QString::number(kLikesNext)};
        QTest::newRow("another's likes") << u("/user/") + kOther + u("?showTab=like") << descs(otherLikes)
                                         << QStringList{u("他人作者1"), u("他人作者2")} << done
                                         << FakeAccountLists::likesPath() << QStringList{u("0")};
        QTest::newRow("favourites") << u("/user/self?showTab=favorite_collection") << descs(favOne + favTwo)
                                    << QStringList{u("收藏甲作者1"), u("收藏甲作者2"), u("收藏乙作者1")} << done
                                    << FakeAccountLists::favouritesPath() << QStringList{u("0"), u("10")};
        QTest::newRow("a folder") << u("/user/self?showTab=favorite_collection&collects_id=7302") << descs(folderB)
                                  << QStringList{u("夹子乙作者1"), u("夹子乙作者2")} << done
                                  << FakeAccountLists::folderPath() << QStringList{u("0")};
        QTest::newRow("hidden likes, an empty first page")
            << u("/user/") + kHiddenEmpty + u("?showTab=like") << QStringList() << QStringList()
            << Worker_dy_batach::hiddenLikesText() << FakeAccountLists::likesPath() << QStringList{u("0")};
        QTest::newRow("hidden likes, the platform's words")
            << u("/user/") + kHiddenSaid + u("?showTab=like") << QStringList() << QStringList()
            << Worker_dy_batach::hiddenLikesText() << FakeAccountLists::likesPath() << QStringList{u("0")};
        // Named as any listing names them, after its tries (two here; the
        // first empty answer is asked once more with a fresh signature).
        QTest::newRow("an empty answer")
            << u("/user/") + kEmptyAnswer + u("?showTab=like") << QStringList() << QStringList()
            << outcome::withCause(Worker_dy_batach::giveUpText(), outcome::Outcome::fail(outcome::Kind::EmptyAnswer))
            << FakeAccountLists::likesPath() << QStringList{u("0"), u("0"), u("0")};
        QTest::newRow("an answer that is no JSON")
            << u("/user/") + kNotJson + u("?showTab=like") << QStringList() << QStringList()
            << outcome::withCause(Worker_dy_batach::giveUpText(), outcome::Outcome::fail(outcome::Kind::Unrecognised))
            << FakeAccountLists::likesPath() << QStringList{u("0"), u("0")};
    }
    void eachAddressListsItsRows()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, authors);
        QFETCH(QString, status);
        QFETCH(QString, requestPath);
        QFETCH(QStringList, cursors);
        openWindow();
        fake.clearRequests();
        batch(web(path));
        // An empty answer is also tried once through the platform's own page,
        // which this test's program folder does not have: that cause follows.
        const QString shown = w->label_7->text().section(u("；浏览器签名不可用："), 0, 0);
        QCOMPARE(shown, status);
        QCOMPARE(column(1), titles);
        QCOMPARE(column(3), authors);
        QCOMPARE(fake.cursors(requestPath), cursors);
        QCOMPARE(fake.signingRefusals(), QStringList());
        for (const RecordedRequest &r : fake.server().requestsTo(requestPath))
            QVERIFY2(r.query().contains(u("&uifid=uif-lists&timestamp=")), qPrintable(r.query()));
        if (path == u("/user/self?showTab=like")) {
            // The account's own likes are asked for under the sec_uid the platform named.
            for (const RecordedRequest &r : fake.server().requestsTo(requestPath))
                QCOMPARE(QUrlQuery(r.query()).queryItemValue(u("sec_user_id")), FakeAccountLists::selfSecUid());
            QCOMPARE(cell(1, 2), web(u("/note/")) + likesOne.at(1).awemeId);
            const QString play = QUrl::fromPercentEncoding(cell(0, 2).toUtf8());
            QVERIFY2(play.contains(u("/aweme/v1/play/?video_id=") + likesOne.at(0).uri), qPrintable(play));
            // Publish times as they are: out of order.
            QCOMPARE(cell(0, 4), u("2020-09-13 12:26:40"));
            QCOMPARE(cell(1, 4), u("2024-01-31 16:00:00"));
        }
    }

    // The account group's three entries: off until the login is confirmed;
    // each fills the batch page's address with its list's address, shows the
    // batch page and lists the rows. The folder entry offers the folders
    // with their post counts and lists the chosen one.
    void accountEntriesListTheirLists()
    {
        openWindow();
        AccountGroup *g = w->account_group;
        QVERIFY2(g->state_label->text().startsWith(u("登录状态：已登录")), qPrintable(g->state_label->text()));
        QVERIFY(g->likes_button->isEnabled());
        QVERIFY(g->favourites_button->isEnabled());
        QVERIFY(g->folders_button->isEnabled());

        g->likes_button->click();
        waitDone();
        QCOMPARE(w->lineEdit_5->text(), web(u("/user/self?showTab=like")));
        QCOMPARE(w->stackedWidget->currentIndex(), 2);
        QCOMPARE(column(1), descs(likesOne + likesTwo));

        w->tableWidget_3->setRowCount(0);
        g->favourites_button->click();
        waitDone();
        QCOMPARE(w->lineEdit_5->text(), web(u("/user/self?showTab=favorite_collection")));
        QCOMPARE(column(1), descs(favOne + favTwo));

        w->tableWidget_3->setRowCount(0);
        QStringList offered;
        w->account->folderChooser = [&offered](QWidget *, const QList<accountlist::Folder> &folders)
            -> std::optional<accountlist::Folder> {
            for (const accountlist::Folder &f : folders)
                offered << accountlist::folderText(f);
            return folders.value(1);
        };
        const QPointer<Worker_dy_batach> before = w->workerdy_batch;
        g->folders_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch != before, 15000);
        waitDone();
        QCOMPARE(offered, (QStringList{u("旅行（1 个作品）"), u("美食（2 个作品）")}));
        QCOMPARE(w->lineEdit_5->text(), web(u("/user/self?showTab=favorite_collection&collects_id=7302")));
        QCOMPARE(column(1), descs(folderB));
        QCOMPARE(w->label_7->text(), u("全部获取完成"));
        QVERIFY(g->folders_button->isEnabled());
        QCOMPARE(fake.signingRefusals(), QStringList());
    }

    // With the maker's signing service in use, the lists are still signed
    // here: the service signs author and collection pages only (the one
    // named here does not even answer).
    void listsAreSignedHereBesideAService()
    {
        openWindow(kCookie, {{"maker/server_host", "127.0.0.1:9"},
                             {"maker/signing_key", "lists-key-000016"},
                             {"maker/claim_key", "1"},
                             {"maker/claim_username", "x"}});
        QVERIFY(Profile::current().usesSigningService());
        batch(web(u("/user/self?showTab=favorite_collection")));
        QCOMPARE(column(1), descs(favOne + favTwo));
        QCOMPARE(fake.signingRefusals(), QStringList());
    }

    // Folders that cannot be offered: none at all, an answer that is not a
    // folder list, an expired login. The dialog is not shown and nothing is
    // listed; the group says why (an expired login turns its state line).
    void foldersThatCannotBeOffered_data()
    {
        QTest::addColumn<QByteArray>("answer");   // empty: no answer (404)
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("expired");
        QTest::newRow("no folders") << FakeAccountLists::foldersJson({}, 0, false) << AccountSettings::noFoldersText()
                                    << false;
        QTest::newRow("no folder list") << QByteArray() << AccountSettings::foldersFailedText() << false;
        QTest::newRow("expired login") << QByteArray(R"({"status_code":2483,"status_msg":""})") << QString() << true;
    }
    void foldersThatCannotBeOffered()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, warning);
        QFETCH(bool, expired);
        openWindow();
        fake.clearPages();
        if (!answer.isEmpty())
            fake.setFolders(0, answer);
        bool asked = false;
        w->account->folderChooser = [&asked](QWidget *, const QList<accountlist::Folder> &) {
            asked = true;
            return std::optional<accountlist::Folder>();
        };
        AccountGroup *g = w->account_group;
        g->folders_button->click();
        QVERIFY(!g->folders_button->isEnabled());   // while the folders are read
        QTRY_VERIFY_WITH_TIMEOUT(!w->account->folderRead, 15000);
        gui::flush();
        QVERIFY(!asked);
        QVERIFY(!w->workerdy_batch);
        if (expired) {
            QCOMPARE(g->state_label->text(), u("登录状态：登录已失效，请重新登录"));
            QVERIFY(!g->folders_button->isEnabled());
        } else {
            QVERIFY2(g->warning_label->text().startsWith(warning), qPrintable(g->warning_label->text()));
            QVERIFY(g->folders_button->isEnabled());
        }
    }

    // Without a sign-in the entries stay off, and the account's own likes
    // pasted as an address ask for a sign-in; nothing is listed.
    void withoutSignInTheEntriesAreOff()
    {
        openWindow(u("ttwid=t1; s_v_web_id=verify_lists; UIFID=uif-lists"));
        AccountGroup *g = w->account_group;
        QVERIFY(!g->likes_button->isEnabled());
        QVERIFY(!g->favourites_button->isEnabled());
        QVERIFY(!g->folders_button->isEnabled());
        fake.clearRequests();
        batch(web(u("/user/self?showTab=like")));
        QCOMPARE(w->label_7->text(), Worker_dy_batach::loginExpiredText());
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
        QVERIFY(fake.server().requestsTo(FakeAccountLists::likesPath()).isEmpty());
    }

    // The date range picks likes by publish time and does not end the
    // listing: both pages are asked for although the first page's last post
    // lies before the older bound.
    void dateRangePicksLikesWithoutEndingTheListing()
    {
        openWindow();
        fake.clearRequests();
        // Kept: published after 2022-01-01 and before 2024-03-01.
        batch(web(u("/user/self?showTab=like")), QDate(2024, 3, 1), QDate(2022, 1, 1));
        QCOMPARE(column(1), (QStringList{likesOne.at(1).desc, likesOne.at(2).desc}));
        QCOMPARE(fake.cursors(FakeAccountLists::likesPath()), (QStringList{u("0"), QString::number(kLikesNext)}));
        QCOMPARE(w->label_7->text(), u("全部获取完成"));

        w->tableWidget_3->setRowCount(0);
        fake.clearRequests();
        batch(web(u("/user/self?showTab=like")), QDate(2024, 2, 1), QDate(2000, 1, 1));
        QCOMPARE(column(1), (QStringList{likesOne.at(0).desc, likesOne.at(1).desc, likesOne.at(2).desc,
                                         likesTwo.at(1).desc}));
    }

    // "只获取新作品" on a likes list: the newest likes come first, so the
    // first post the history knows ends the listing, whatever its publish
    // time; the next page is not asked for.
    void onlyNewStopsAtTheFirstKnownLike()
    {
        openWindow();
        {
            history::History h(dir->path() + u("/config_setting/history.sqlite"));
            history::Record r;
            r.videoId = likesOne.at(2).uri;
            r.path = u("/nowhere.mp4");
            QVERIFY(h.add(r));
            h.close();
        }
        w->m_follow->onlyNew->setChecked(true);
        fake.clearRequests();
        batch(web(u("/user/self?showTab=like")));
        QCOMPARE(column(1), (QStringList{likesOne.at(0).desc, likesOne.at(1).desc}));
        QCOMPARE(fake.cursors(FakeAccountLists::likesPath()), QStringList{u("0")});
        QCOMPARE(w->label_7->text(), u("全部获取完成"));

        // A date range does not hide where the last download reached.
        w->tableWidget_3->setRowCount(0);
        batch(web(u("/user/self?showTab=like")), QDate(2000, 1, 1), QDate(2023, 1, 1));
        QCOMPARE(column(1), QStringList{likesOne.at(1).desc});
        w->m_follow->onlyNew->setChecked(false);
    }

    // "加入关注" takes a list's address.
    void aListCanBeFollowed()
    {
        openWindow();
        w->lineEdit_5->setText(web(u("/user/self?showTab=like")));
        w->m_follow->addFollowed();
        QCOMPARE(w->label_7->text(), u("已加入关注"));
        history::History h(dir->path() + u("/config_setting/history.sqlite"));
        const std::optional<QList<history::Followed>> followed = h.followed();
        h.close();
        QVERIFY(followed);
        QCOMPARE(followed->size(), 1);
        QCOMPARE(followed->first().address, web(u("/user/self?showTab=like")));
    }
};

QTEST_MAIN(AccountListsTest)
#include "test_account_lists.moc"
