// Batch page: parse button and batch result table.
#include "app/window/PageQueue.h"
#include "app/window/Reelwick.h"

#include "app/follow/FollowPage.h"
#include "app/follow/ListingRows.h"

#include "base/Profile.h"
#include "base/diag.h"
#include "parsing/BatchDates.h"
#include "parsing/PlatformProfile.h"
#include "parsing/Worker_dy_batach.h"

#include <QProgressBar>
#include <exception>

void Reelwick::dy_batch()
{
    // The page says at once that it works, before any request is made.
    const QString before = label_7->text();
    // A new parse: the bar of a finished run shows nothing any more.
    if (!pageQueue(true)->running())
        progressBar_3->setValue(0);
    // Bounds that could list nothing are refused before any request.
    if (batchdates::boundsReversed(dateEdit->date(), dateEdit_2->date())) {
        diag::out(batchdates::reversedBoundsText());
        label_7->setText(batchdates::reversedBoundsText());
        return;
    }
    try {
        label_7->setText(QStringLiteral("正在解析…"));
        auto *worker = new Worker_dy_batach(lineEdit_5, label_7, dateEdit, dateEdit_2);
        if (m_follow && m_follow->onlyNew->isChecked()) {
            auto known = std::make_shared<history::History>(FollowUpdater::historyFile(m_appDir));
            worker->setOnlyNew([known](const QString &awemeId, const QString &videoId) {
                return known->knows(awemeId, videoId).value_or(false);
            });
        }
        // The previous worker keeps running until its listing ends; it is freed then.
        if (workerdy_batch)
            retireThread(workerdy_batch);
        workerdy_batch = worker;
        // The worker sends each page from the GUI thread, in order with its
        // label texts, so the rows are added at once when it arrives.
        connect(worker, &Worker_dy_batach::result_batch_Dou, this, &Reelwick::start_du_table_batch);
        worker->start();
        trackThread(worker);
        watchParse(worker, batch_parse, label_7, before);
    } catch (const std::exception &e) {
        diag::out(e.what());
        diag::out("批量解析失败");
        label_7->setText(before);
    }
}

void Reelwick::start_du_table_batch(const BatchEntries &combined_lists, const QString &name_up_z,
                                    const post::Posts &posts)
{
    const SelectionList rows = listing::rows(combined_lists, posts, name_up_z, Profile::current());
    for (int i = 0; i < rows.size(); ++i) {
        const SelectionEntry &row = rows.at(i);
        diag::out(combined_lists.at(i));
        const QString published = combined_lists.at(i).value(2);
        // A publish time the calendar cannot show keeps its digits; the
        // remaining entries of the page are still added.
        bool isNumber = false;
        const qint64 seconds = published.toLongLong(&isNumber);
        QString when = isNumber ? timestamp_to_date(seconds) : QString();
        if (when.isEmpty())
            when = published;
        add_row({QStringLiteral("."), row.title, row.url, row.author, when, QStringLiteral("未下载")}, tableWidget_3,
                row.post);
    }
}

QString Reelwick::timestamp_to_date(qint64 timestamp) { return batchdates::utcDateTimeText(timestamp); }
