// The "下载记录" page over a history of many records: made only when first
// shown, search by title or author, the summary line, open (the desktop's
// opener stubbed), a missing file, remove a record, remove a file after its
// question, and 重新下载 against the fake platform.
#include "app/history/HistoryPage.h"
#include "app/window/Reelwick.h"
#include "download/History.h"
#include "download/HistoryModel.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
constexpr int kRecords = 1000;
} // namespace

class HistoryPageTest : public QObject {
    Q_OBJECT
    FakePlatform fake;
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;
    QList<QUrl> opened;
    QStringList asked;

    QString historyFile() const { return dir->path() + u("/config_setting/history.sqlite"); }
    QString saveFolder() const { return dir->path() + u("/save_video"); }

    // kRecords records, record i a file "i.mp4" of i bytes, finished at second
    // i (so the newest is the last); every tenth author is "稀有作者", and only
    // the files of the ten newest records exist.
    void fillHistory()
    {
        {
            history::History h(historyFile());
            h.knows(u("none"), u("none"));
            h.close();
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("fill"));
        db.setDatabaseName(historyFile());
        QVERIFY(db.open());
        db.transaction();
        QSqlQuery q(db);
        q.prepare(u("INSERT INTO downloads (video_id, aweme_id, title, author, path, size, finished_at, source, "
                    "published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= kRecords; ++i) {
            const QString path = saveFolder() + QStringLiteral("/%1.mp4").arg(i);
            q.addBindValue(QStringLiteral("v%1").arg(i));
            q.addBindValue(QStringLiteral("%1").arg(7000000000000000000LL + i));
            q.addBindValue(i % 2 ? QStringLiteral("海边 第%1集").arg(i) : QStringLiteral("山里 50%_折扣 %1").arg(i));
            q.addBindValue(i % 10 == 0 ? u("稀有作者") : u("作者"));
            q.addBindValue(path);
            q.addBindValue(qint64(i));
            q.addBindValue(qint64(1700000000 + i));
            q.addBindValue(u("batch"));
            q.addBindValue(qint64(1690000000 + i));
            QVERIFY(q.exec());
            if (i > kRecords - 10) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(i, 'x'));
            }
        }
        QVERIFY(db.commit());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u("fill"));
    }

    HistoryPage *show()
    {
        for (int i = 0; i < w->listWidget->count(); ++i)
            if (w->listWidget->item(i)->text() == u("下载记录"))
                w->cutoverSettingspage(w->listWidget->item(i));
        HistoryPage *page = w->m_history;
        if (page) {
            page->opener = [this](const QUrl &url) {
                opened << url;
                return true;
            };
            page->confirm = [this](const QString &question) {
                asked << question;
                return true;
            };
        }
        return page;
    }
    QString cell(HistoryPage *page, int row, int column) const
    {
        return page->model->index(row, column).data().toString();
    }

private slots:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", fake.webHost()},
                           {"platform/short_host", fake.shortHost()},
                           {"platform/detail_webid", u("7300000000000000101")},
                           {"platform/ms_token", u("token")},
                           {"platform/cookie_detail", u("sessionid=good")},
                           {"platform/cookie_author", u("sessionid=good")},
                           {"network/connect_timeout_ms", u("2000")}});
        QDir().mkpath(saveFolder());
        fillHistory();
        opened.clear();
        asked.clear();
        w = std::make_unique<Reelwick>(dir->path());
        w->checkLoginAtStart = false;
    }
    void cleanup()
    {
        // A search field's clear button fades in and out with an animation of
        // its own that deletes itself when it ends; one still running when the
        // window goes would outlive it (and the test program) unended.
        if (w) {
            for (QLineEdit *edit : w->findChildren<QLineEdit *>()) {
                // It ends shown over text, hidden over an empty field.
                const double end = edit->text().isEmpty() ? 0.0 : 1.0;
                for (QToolButton *button : edit->findChildren<QToolButton *>()) {
                    if (button->property("opacity").isValid())
                        QTRY_COMPARE_WITH_TIMEOUT(button->property("opacity").toDouble(), end, 5000);
                }
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        w.reset();
    }

    // Made only when first shown; newest first; the summary counts every
    // record; a missing file says so; the view reads more as it scrolls.
    void opensOnFirstShow()
    {
        QVERIFY(!w->m_history);
        QVERIFY(!w->findChild<QTableView *>(u("history_view")));
        HistoryPage *page = show();
        QVERIFY(page);
        QCOMPARE(w->stackedWidget->currentWidget(), page->page);
        QCOMPARE(page->model->totalRecords(), kRecords);
        QCOMPARE(page->model->totalBytes(), qint64(kRecords) * (kRecords + 1) / 2);
        QCOMPARE(page->summary->text(), u("共 1000 条记录，合计 488.8 KB"));
        QCOMPARE(page->model->rowCount(), int(HistoryModel::kPageRows));
        QCOMPARE(cell(page, 0, HistoryModel::Title), u("山里 50%_折扣 1000"));
        QCOMPARE(cell(page, 0, HistoryModel::File), u("1000.mp4"));
        QCOMPARE(cell(page, 0, HistoryModel::Size), u("1000 B"));
        QCOMPARE(cell(page, 10, HistoryModel::File), u("文件已不存在"));
        QStringList headers;
        for (int c = 0; c < page->model->columnCount(); ++c)
            headers << page->model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({u("标题"), u("作者"), u("发布时间"), u("大小"), u("文件"), u("下载时间")}));
        while (page->model->canFetchMore(QModelIndex()))
            page->model->fetchMore(QModelIndex());
        QCOMPARE(page->model->rowCount(), kRecords);
        QCOMPARE(cell(page, kRecords - 1, HistoryModel::Title), u("海边 第1集"));
        // Shown again: read again (a download since is there).
        w->cutoverSettingspage(w->listWidget->item(0));
        QVERIFY(show() == page);
        QCOMPARE(page->model->rowCount(), int(HistoryModel::kPageRows));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("first");
        QTest::newRow("title") << u("海边") << kRecords / 2 << u("海边 第999集");
        QTest::newRow("author") << u("稀有") << kRecords / 10 << u("山里 50%_折扣 1000");
        QTest::newRow("wildcards are letters") << u("50%_") << kRecords / 2 << u("山里 50%_折扣 1000");
        QTest::newRow("a bare % finds only a %") << u("%") << kRecords / 2 << u("山里 50%_折扣 1000");
        QTest::newRow("nothing") << u("没有") << 0 << QString();
        QTest::newRow("blank is everything") << u("  ") << kRecords << u("山里 50%_折扣 1000");
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, found);
        QFETCH(QString, first);
        HistoryPage *page = show();
        for (const QChar c : text)  // as typed: each letter searches
            page->search->insert(QString(c));
        QCOMPARE(page->model->totalRecords(), found);
        QCOMPARE(page->summary->text().startsWith(QStringLiteral("共 %1 条记录").arg(found)), true);
        QCOMPARE(cell(page, 0, HistoryModel::Title), first);
        page->search->clear();
        QCOMPARE(page->model->totalRecords(), kRecords);
    }

    // Double-click opens the file; a missing one is not handed to the opener.
    void openAndMissingFile()
    {
        HistoryPage *page = show();
        emit page->view->doubleClicked(page->model->index(0, 0));
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(saveFolder() + u("/1000.mp4"))}));
        page->openFolder(0);
        QCOMPARE(opened.last(), QUrl::fromLocalFile(saveFolder()));
        opened.clear();
        page->openFile(10);
        QVERIFY(opened.isEmpty());
        QCOMPARE(page->status->text(), u("文件已不存在：") + saveFolder() + u("/990.mp4"));
        // A file gone since the page was read.
        QVERIFY(QFile::remove(saveFolder() + u("/999.mp4")));
        page->openFile(1);
        QVERIFY(opened.isEmpty());
        page->reload();
        QCOMPARE(cell(page, 1, HistoryModel::File), u("文件已不存在"));
    }

    // 删除记录 keeps the file; 删除文件 asks, removes the file and its record;
    // "no" leaves both.
    void removeRecordAndFile()
    {
        HistoryPage *page = show();
        page->removeRecord(0);
        QVERIFY(QFile::exists(saveFolder() + u("/1000.mp4")));
        QCOMPARE(page->model->totalRecords(), kRecords - 1);
        QCOMPARE(cell(page, 0, HistoryModel::Title), u("海边 第999集"));

        page->confirm = [this](const QString &question) {
            asked << question;
            return false;
        };
        page->removeFile(0);
        QCOMPARE(asked, QStringList{u("确定删除文件 999.mp4 吗？")});
        QVERIFY(QFile::exists(saveFolder() + u("/999.mp4")));
        QCOMPARE(page->model->totalRecords(), kRecords - 1);

        page->confirm = [](const QString &) { return true; };
        page->removeFile(0);
        QVERIFY(!QFile::exists(saveFolder() + u("/999.mp4")));
        QCOMPARE(page->model->totalRecords(), kRecords - 2);
        QCOMPARE(page->summary->text().startsWith(u("共 998 条记录")), true);
        // Both stay gone when the page is read again.
        page->reload();
        QCOMPARE(cell(page, 0, HistoryModel::Title), u("山里 50%_折扣 998"));
        history::History h(historyFile());
        QVERIFY(h.recordsFor(u("v1000")).isEmpty());
        QVERIFY(h.recordsFor(u("v999")).isEmpty());
        QCOMPARE(h.recordsFor(u("v998")).size(), 1);
    }

    // 重新下载 parses the post again by its aweme id and saves it into the
    // save folder; the page then lists the new record first.
    void downloadAgain()
    {
        HistoryPage *page = show();
        // Record 1000 stands for the fake's full post.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("edit"));
            db.setDatabaseName(historyFile());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u("UPDATE downloads SET aweme_id = '") + FakePlatform::kFull + u("' WHERE video_id = 'v1000'")));
            db.close();
        }
        QSqlDatabase::removeDatabase(u("edit"));
        page->reload();
        QFile::remove(saveFolder() + u("/1000.mp4"));
        page->downloadAgain(0);
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(u("重新下载完成")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page->model->totalRecords(), kRecords + 1, 5000);
        const QString path = page->model->index(0, 0).data(HistoryModel::PathRole).toString();
        QVERIFY2(path.startsWith(history::canonicalPath(saveFolder()) + u("/")), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), FakePlatform::playBody());
        QCOMPARE(page->model->index(0, 0).data(HistoryModel::AwemeIdRole).toString(), FakePlatform::kFull);

        // A record without an aweme id cannot be parsed again.
        page->search->setText(u("海边 第1集"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("edit"));
            db.setDatabaseName(historyFile());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u("UPDATE downloads SET aweme_id = NULL WHERE video_id = 'v1'")));
            db.close();
        }
        QSqlDatabase::removeDatabase(u("edit"));
        page->reload();
        page->downloadAgain(page->model->rowCount() - 1);
        QCOMPARE(page->status->text(), u("无法重新下载：记录中没有作品编号"));
    }
};

QTEST_MAIN(HistoryPageTest)
#include "test_history_page.moc"
