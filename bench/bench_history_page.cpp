// The "下载记录" page over a large history: how long the page takes to open
// (made, filled and painted) the first time and again, and how long a search
// takes to answer (the table and the summary line filled and painted), for a
// text most records hold, a text a few hold and one none holds.
//
//   bench_history_page [records]      (default 100000; run under xvfb-run or offscreen)
//
// Prints one line per figure ("open first 35.2 ms") and a last line:
//   RESULT <records> <open first ms> <open again ms> <search many ms> <search few ms> <search none ms>
#include "app/history/HistoryPage.h"
#include "app/window/Reelwick.h"
#include "download/History.h"
#include "download/HistoryModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The history file with the given number of records, made directly in one
// transaction (the program adds one record per download).
bool fillHistory(const QString &file, int records)
{
    {
        history::History h(file);
        h.knows(QStringLiteral("none"), QStringLiteral("none"));  // the schema
        h.close();
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(file);
        if (!db.open())
            return false;
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO downloads (video_id, aweme_id, title, author, path, size, finished_at, "
                                 "source, published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < records; ++i) {
            // One author in a thousand is "少见作者"; every title holds "视频".
            q.addBindValue(QStringLiteral("v%1").arg(i));
            q.addBindValue(QString::number(7000000000000000000LL + i));
            q.addBindValue(QStringLiteral("第 %1 个视频 #日常 #旅行").arg(i));
            q.addBindValue(i % 1000 == 0 ? QStringLiteral("少见作者") : QStringLiteral("作者%1").arg(i % 300));
            q.addBindValue(QStringLiteral("/tmp/reelwick-bench/none/%1.mp4").arg(i));
            q.addBindValue(qint64(1000000 + i));
            q.addBindValue(qint64(1700000000 + i));
            q.addBindValue(QStringLiteral("batch"));
            q.addBindValue(qint64(1690000000 + i));
            if (!q.exec())
                return false;
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return true;
}

QListWidgetItem *historyItem(Reelwick &w)
{
    for (int i = 0; i < w.listWidget->count(); ++i)
        if (w.listWidget->item(i)->text() == QStringLiteral("下载记录"))
            return w.listWidget->item(i);
    return nullptr;
}

// Runs what the change posted (layout, paint) and gives the time since start.
double settle(QElapsedTimer &t, QWidget *view)
{
    view->repaint();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

double search(Reelwick &w, const QString &text, int *found)
{
    HistoryPage *page = w.m_history;
    QElapsedTimer t;
    t.start();
    page->search->setText(text);
    const double ms = settle(t, page->view);
    *found = page->model->totalRecords();
    page->search->clear();
    QApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/config_setting"));
    QElapsedTimer fill;
    fill.start();
    if (!fillHistory(dir.path() + QStringLiteral("/config_setting/history.sqlite"), records)) {
        std::printf("the history could not be filled\n");
        return 1;
    }
    std::printf("filled %d records in %.1f s\n", records, double(fill.elapsed()) / 1000.0);

    Reelwick w(dir.path());
    w.checkLoginAtStart = false;
    w.show();
    QApplication::processEvents();
    QListWidgetItem *item = historyItem(w);
    if (!item) {
        std::printf("no 下载记录 entry\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    w.cutoverSettingspage(item);
    const double openFirst = settle(t, w.m_history->view);
    std::printf("open first %.1f ms (%s)\n", openFirst, qPrintable(w.m_history->summary->text()));
    w.cutoverSettingspage(w.listWidget->item(0));
    QApplication::processEvents();
    t.restart();
    w.cutoverSettingspage(item);
    const double openAgain = settle(t, w.m_history->view);
    std::printf("open again %.1f ms\n", openAgain);

    int many = 0;
    int few = 0;
    int none = 0;
    const double searchMany = search(w, QStringLiteral("视频"), &many);
    std::printf("search many %.1f ms (%d found)\n", searchMany, many);
    const double searchFew = search(w, QStringLiteral("少见"), &few);
    std::printf("search few %.1f ms (%d found)\n", searchFew, few);
    const double searchNone = search(w, QStringLiteral("没有这个词"), &none);
    std::printf("search none %.1f ms (%d found)\n", searchNone, none);
    std::printf("RESULT %d %.1f %.1f %.1f %.1f %.1f\n", records, openFirst, openAgain, searchMany, searchFew, searchNone);
    return 0;
}
