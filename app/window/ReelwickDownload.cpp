// Selection, launch, progress and completion: the window's side of a download.
#include "app/settings/MediaSettings.h"
#include "app/window/PageQueue.h"
#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/History.h"
#include "parsing/PlatformProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableWidget>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <stdexcept>

namespace {

// The widgets and slots of one page.
struct Page {
    QTableWidget *table;
    QLabel *label;
    QProgressBar *bar;
    int statusColumn;
    void (Reelwick::*progress)(int);
    void (Reelwick::*finished)(int);
    void (Reelwick::*failed)(int);
    void (Reelwick::*poll)();
};

Page singlePage(Reelwick *w)
{
    return {w->tableWidget, w->label_3, w->progressBar, 4, &Reelwick::update_progress, &Reelwick::download_finished,
            &Reelwick::down_error_b_dy_singe, &Reelwick::check_downloaders};
}

Page batchPage(Reelwick *w)
{
    return {w->tableWidget_3, w->label_7, w->progressBar_3, 5, &Reelwick::update_progress_batch, &Reelwick::download_finished_batch,
            &Reelwick::down_error_b_dy_batch, &Reelwick::check_downloaders_batch};
}

void addDownloadActions(Reelwick *w, QMenu *menu, bool batch);
void configureDownload(Reelwick *w, Downloader *worker, bool batch);

void showSelectMenu(Reelwick *w, QTableWidget *table, void (Reelwick::*toggle)(), const QPoint &pos)
{
    // Built anew for every request and gone when it closes, with its action.
    QMenu menu(w);
    auto *action = new QAction(QStringLiteral("选择状态切换"), &menu);
    QObject::connect(action, &QAction::triggered, w, [w, toggle] { (w->*toggle)(); });
    menu.addAction(action);
    addDownloadActions(w, &menu, table == w->tableWidget_3);
    menu.exec(table->mapToGlobal(pos));
}

QCheckBox *rowBox(QTableWidget *table, int row) { return qobject_cast<QCheckBox *>(table->cellWidget(row, 0)); }

// Checks every box when any box is unchecked, otherwise clears them all.
void toggleAll(QTableWidget *table)
{
    bool target = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCheckBox *box = rowBox(table, row);
        if (box && !box->isChecked()) {
            target = true;
            break;
        }
    }
    for (int row = 0; row < table->rowCount(); ++row)
        if (QCheckBox *box = rowBox(table, row))
            box->setChecked(target);
}

QString quoted(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The status column: the last one of each table.
constexpr int kSingleStatusColumn = 4;
constexpr int kBatchStatusColumn = 5;

bool rowExists(QTableWidget *table, int row, int column)
{
    return row >= 0 && row < table->rowCount() && column < table->columnCount();
}

// Writes a status text into the row's status cell; a row that no longer exists
// is left alone.
void setStatus(QTableWidget *table, int row, int column, const QString &text)
{
    if (!table)
        throw std::runtime_error("no table");
    if (!rowExists(table, row, column))
        return;
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    table->setItem(row, column, item);
}

// "下载中 N%" while a row downloads (the worker sends it at most ten times a
// second per row).
void showDownloading(QTableWidget *table, int row, int column, int percentage)
{
    if (!table || !rowExists(table, row, column))
        return;
    const QString text = QStringLiteral("下载中 %1%").arg(percentage);
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        table->setItem(row, column, item);
    }
    item->setText(text);
}

// A failed row's status cell says why in its tooltip.
void showCause(QTableWidget *table, int row, int column, int end, const QString &cause)
{
    if (!table || !rowExists(table, row, column))
        return;
    if (end != Downloader::Failed && end != Downloader::Stopped)
        return;
    if (QTableWidgetItem *item = table->item(row, column))
        item->setToolTip(cause.isEmpty() ? item->text() : cause);
}

// Sets a progress bar at once but paints it at most once per frame: with
// several files in flight the value changes with nearly every chunk, and each
// change would otherwise repaint the bar on the spot.
void setBarValue(QProgressBar *bar, int value)
{
    if (bar->updatesEnabled() && bar->isVisible()) {
        bar->setUpdatesEnabled(false);
        const QPointer<QProgressBar> held(bar);
        QTimer::singleShot(16, bar, [held] {
            if (held)
                held->setUpdatesEnabled(true);  // paints the latest value once
        });
    }
    bar->setValue(value);
}

void launch(Reelwick *w, const Page &page)
{
    const bool batch = page.table == w->tableWidget_3;
    PageQueue *queue = w->pageQueue(batch);
    PageQueue *other = w->pageQueue(!batch);
    try {
        // 1. a fresh copy of the download header set for this download
        const net::Headers headers = platform::downloadHeaders(Profile::current());
        // 2.
        std::optional<SelectionList> selection = w->check_selected_checkboxes(page.table);
        if (selection && selection->isEmpty()) {
            // Nothing ticked: say so and start nothing.
            diag::out("未选择任何视频");
            page.label->setText(QStringLiteral("未选择任何视频"));
            return;
        }
        // One queue per page: a row queued or downloading is not started
        // again, nor a row of a video that either page is fetching.
        int already = 0;
        if (selection) {
            SelectionList fresh;
            fresh.reserve(selection->size());
            for (const SelectionEntry &e : qAsConst(*selection)) {
                const QString video = history::videoKey(e.url);
                if (queue->isActive(e.row) || queue->hasVideo(video) || other->hasVideo(video))
                    ++already;
                else
                    fresh.append(e);
            }
            selection = std::move(fresh);
        }
        const QString alreadyText = QStringLiteral("%1 个视频已在下载中").arg(already);
        if (already > 0) {
            diag::out(alreadyText);
            if (selection->isEmpty()) {
                queue->notice(alreadyText);
                return;
            }
        }
        // 3. a replaced worker that still runs keeps going and is freed when it ends
        auto *worker = new Downloader(selection, w->spinBox_th, w->lineEdit_2, headers, w->serial_checkbox,
                                      w->file_name_is_checkBox);
        const QPointer<Downloader> previous = w->downloader;
        w->downloader = worker;
        if (previous)
            w->retireThread(previous);
        // 4. the worker sends its signals from the GUI thread; the page's bar
        // follows the whole run (the queue), not each file's percentage
        QObject::connect(worker, &Downloader::download_finished, w, page.finished);
        QObject::connect(worker, &Downloader::error_downlaod, w, page.failed);
        configureDownload(w, worker, batch);
        QTableWidget *table = page.table;
        const int column = page.statusColumn;
        QObject::connect(worker, &Downloader::row_progress, w, [table, column](int row, int percentage) {
            showDownloading(table, row, column, percentage);
        });
        QObject::connect(worker, &Downloader::row_ended, w, [table, column](int row, int end, const QString &cause) {
            showCause(table, row, column, end, cause);
        });
        queue->add(worker, selection ? *selection : SelectionList());
        if (already > 0)
            queue->notice(alreadyText);
        // 5.
        worker->start_download();
        w->trackThread(worker);
        // 6. the poll of an earlier download ends without its message
        if (QTimer *old = w->check_downloaders_timer) {
            old->stop();
            old->deleteLater();
        }
        auto *timer = new QTimer();
        w->check_downloaders_timer = timer;
        QObject::connect(w, &QObject::destroyed, timer, &QObject::deleteLater);
        QObject::connect(timer, &QTimer::timeout, w, page.poll);
        // The poll ends with the page's run.
        const QPointer<QTimer> heldTimer(timer);
        QObject::connect(queue, &PageQueue::runEnded, timer, [w, heldTimer, poll = page.poll] {
            if (heldTimer && w->check_downloaders_timer == heldTimer)
                (w->*poll)();
        });
        // 7.
        timer->start(1000);
    } catch (...) {
        diag::out("下载线程启动失败");
        page.label->setText(QStringLiteral("下载线程启动失败"));
    }
}

// The poll stops once its page's run has ended; the queue has announced the
// end (the page's counts, stopped rows apart).
void poll(Reelwick *w, bool batch, QLabel *label)
{
    try {
        QTimer *timer = w->check_downloaders_timer;
        if (timer && timer->isActive() && !w->pageQueue(batch)->running())
            timer->stop();
    } catch (...) {
        diag::out("检查下载器完成数量错误");
        label->setText(QStringLiteral("检查下载器完成数量错误"));
    }
}

} // namespace

void Reelwick::showContextMenu(const QPoint &pos) { showSelectMenu(this, tableWidget, &Reelwick::selectAllRows, pos); }

void Reelwick::showContextMenu_batch_dy(const QPoint &pos)
{
    showSelectMenu(this, tableWidget_3, &Reelwick::selectAllRows_3_batch, pos);
}

void Reelwick::selectAllRows() { toggleAll(tableWidget); }

void Reelwick::selectAllRows_3_batch() { toggleAll(tableWidget_3); }

std::optional<SelectionList> Reelwick::check_selected_checkboxes(QTableWidget *table_index)
{
    try {
        if (!table_index)
            throw std::invalid_argument("no table");
        SelectionList list;
        QStringList listing;
        for (int row = 0; row < table_index->rowCount(); ++row) {
            QCheckBox *box = rowBox(table_index, row);
            if (!box || !box->isChecked())
                continue;
            const QTableWidgetItem *url = table_index->item(row, 2);
            const QTableWidgetItem *title = table_index->item(row, 1);
            const QTableWidgetItem *author = table_index->item(row, 3);
            if (!url || !title || !author)
                throw std::runtime_error("a checked row lacks a cell");
            list.append({row, url->text(), title->text(), author->text(), rowPost(table_index, row)});
            listing << QStringLiteral("(%1, %2, %3, %4)")
                           .arg(row)
                           .arg(quoted(url->text()), quoted(title->text()), quoted(author->text()));
        }
        diag::out("Selected rows and title data:", QLatin1Char('[') + listing.join(QStringLiteral(", ")) + QLatin1Char(']'));
        return list;
    } catch (...) {
        diag::out("选择状态检查失败");
        label_3->setText(QStringLiteral("选择状态检查失败"));
        return std::nullopt;
    }
}

void Reelwick::start_download() { launch(this, singlePage(this)); }

void Reelwick::start_download_dy_batch() { launch(this, batchPage(this)); }

void Reelwick::check_downloaders() { poll(this, false, label_3); }

void Reelwick::check_downloaders_batch() { poll(this, true, label_7); }

PageQueue *Reelwick::pageQueue(bool batch)
{
    PageQueue *&q = m_queues[batch ? 1 : 0];
    if (!q)
        q = batch ? new PageQueue(tableWidget_3, kBatchStatusColumn, label_7, progressBar_3, this)
                  : new PageQueue(tableWidget, kSingleStatusColumn, label_3, progressBar, this);
    return q;
}

void Reelwick::update_progress(int progress)
{
    if (progress >= progressBar->minimum() && progress <= progressBar->maximum())
        setBarValue(progressBar, progress);
}

void Reelwick::update_progress_batch(int progress)
{
    if (progress >= progressBar_3->minimum() && progress <= progressBar_3->maximum())
        setBarValue(progressBar_3, progress);
}

void Reelwick::download_finished(int row)
{
    try {
        setStatus(tableWidget, row, kSingleStatusColumn, QStringLiteral("下载完成"));
        diag::out(QStringLiteral("Download finished: ") + QString::number(row));
    } catch (...) {
        diag::out("下载状态更新错误");
        label_3->setText(QStringLiteral("下载状态更新错误"));
    }
}

void Reelwick::download_finished_batch(int row)
{
    try {
        setStatus(tableWidget_3, row, kBatchStatusColumn, QStringLiteral("下载完成"));
        diag::out(QStringLiteral("Download finished: ") + QString::number(row));
    } catch (...) {
        diag::out("下载状态更新错误");
        label_7->setText(QStringLiteral("下载状态更新错误"));
    }
}

void Reelwick::down_error_b_dy_batch(int error_report_row)
{
    try {
        setStatus(tableWidget_3, error_report_row, kBatchStatusColumn, QStringLiteral("下载错误"));
        diag::out(QStringLiteral("Download finished: ") + QString::number(error_report_row));
    } catch (const std::exception &e) {
        diag::out("下载状态更新错误");
        label_7->setText(QStringLiteral("下载状态更新错误"));
        diag::out(e.what());
    } catch (...) {
        diag::out("下载状态更新错误");
        label_7->setText(QStringLiteral("下载状态更新错误"));
        diag::out("unknown failure");
    }
}

void Reelwick::down_error_b_dy_singe(int name)
{
    try {
        setStatus(tableWidget, name, kSingleStatusColumn, QStringLiteral("下载错误"));
        diag::out(QStringLiteral("Download finished: ") + QString::number(name));
    } catch (...) {
        diag::out("下载状态更新错误");
        label_3->setText(QStringLiteral("下载状态更新错误"));
    }
}

// --- history, stop and retry

namespace {

// The status text of a row's end that the Part's own two slots do not
// write: "已停止" for a stopped row, "已存在" for one already on disk; empty
// for the others (their slots write "下载完成" / "下载错误").
QString rowEndStatusText(int end)
{
    switch (end) {
    case Downloader::Stopped:
        return QStringLiteral("已停止");
    case Downloader::Exists:
        return QStringLiteral("已存在");
    default:
        return QString();
    }
}

// Gives a new worker the history, the skip setting and its page, and routes
// its retry and end-of-row signals to the page's status cells.
void configureDownload(Reelwick *w, Downloader *worker, bool batch)
{
    worker->setHistoryFile(w->applicationDirectory() + QStringLiteral("/config_setting/history.sqlite"));
    worker->setSkipDownloaded(w->skip_downloaded_checkBox->isChecked());
    worker->setSource(batch ? QStringLiteral("batch") : QStringLiteral("single"));
    worker->setMediaOptions(w->mediaSettings->options());
    QObject::connect(worker, &Downloader::row_retrying, w,
                     batch ? &Reelwick::download_retrying_batch : &Reelwick::download_retrying);
    QTableWidget *table = batch ? w->tableWidget_3 : w->tableWidget;
    const int column = batch ? kBatchStatusColumn : kSingleStatusColumn;
    QObject::connect(worker, &Downloader::row_ended, w, [table, column](int row, int end, const QString &cause) {
        const QString text = rowEndStatusText(end);
        if (!text.isEmpty())
            setStatus(table, row, column, text);
        // An "已存在" row names the file it found.
        if (end == Downloader::Exists && !cause.isEmpty() && rowExists(table, row, column))
            table->item(row, column)->setToolTip(QStringLiteral("已存在：") + cause);
    });
}

// Stops the running downloads started from one page.
void stopPage(Reelwick *w, const QString &source)
{
    for (const QPointer<QThread> &t : qAsConst(w->m_threads)) {
        auto *d = qobject_cast<Downloader *>(t.data());
        if (d && d->source() == source && d->isRunning())
            d->stop();
    }
    diag::out("停止下载", source);
}

// Ticks exactly the rows that failed or were stopped.
void tickFailed(QTableWidget *table, int column)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QCheckBox *box = rowBox(table, row);
        if (!box)
            continue;
        const QTableWidgetItem *status = table->item(row, column);
        const QString text = status ? status->text() : QString();
        box->setChecked(text.startsWith(QStringLiteral("下载错误")) || text.startsWith(QStringLiteral("已停止")));
    }
}

void addDownloadActions(Reelwick *w, QMenu *menu, bool batch)
{
    auto *stop = new QAction(QStringLiteral("停止下载"), menu);
    QObject::connect(stop, &QAction::triggered, w, [w, batch] { batch ? w->stop_download_batch() : w->stop_download(); });
    auto *retry = new QAction(QStringLiteral("重试失败项"), menu);
    QObject::connect(retry, &QAction::triggered, w, [w, batch] { batch ? w->retry_failed_batch() : w->retry_failed(); });
    auto *open = new QAction(QStringLiteral("打开保存文件夹"), menu);
    QObject::connect(open, &QAction::triggered, w, [w] { w->open_save_folder(); });
    menu->addAction(stop);
    menu->addAction(retry);
    menu->addAction(open);
}

} // namespace

bool Reelwick::stopDownloadsOfPage(const QString &source)
{
    QList<Downloader *> running;
    for (const QPointer<QThread> &t : qAsConst(m_threads)) {
        auto *d = qobject_cast<Downloader *>(t.data());
        if (d && d->source() == source && !d->allDelivered())
            running.append(d);
    }
    if (running.isEmpty())
        return true;
    const QString question = QStringLiteral("仍有下载未完成，清除列表会停止这些下载，确定吗？");
    const bool yes = clearConfirm ? clearConfirm()
                                  : QMessageBox::question(this, QStringLiteral("提示"), question,
                                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                                        == QMessageBox::Yes;
    if (!yes)
        return false;
    for (Downloader *d : qAsConst(running)) {
        // The rows are about to go: what the stopped downloads still say
        // about them must not land in rows added later.
        QObject::disconnect(d, &Downloader::progress_updated, this, nullptr);
        QObject::disconnect(d, &Downloader::download_finished, this, nullptr);
        QObject::disconnect(d, &Downloader::error_downlaod, this, nullptr);
        QObject::disconnect(d, &Downloader::row_ended, this, nullptr);
        QObject::disconnect(d, &Downloader::row_retrying, this, nullptr);
        QObject::disconnect(d, &Downloader::row_progress, this, nullptr);
        d->stop();
    }
    pageQueue(source == QStringLiteral("batch"))->abandon();
    diag::out("停止下载", source);
    return true;
}

void Reelwick::stop_download() { stopPage(this, QStringLiteral("single")); }

void Reelwick::stop_download_batch() { stopPage(this, QStringLiteral("batch")); }

void Reelwick::retry_failed()
{
    tickFailed(tableWidget, kSingleStatusColumn);
    start_download();
}

void Reelwick::retry_failed_batch()
{
    tickFailed(tableWidget_3, kBatchStatusColumn);
    start_download_dy_batch();
}

void Reelwick::open_save_folder()
{
    // The folder as an absolute path: a folder written relative to where the
    // program was started means nothing to the desktop's file manager.
    const QString folder = history::canonicalPath(lineEdit_2->text());
    const QUrl url = QUrl::fromLocalFile(folder);
    const bool opened = folderOpener ? folderOpener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        diag::out("打开保存文件夹失败", folder);
        QLabel *label = stackedWidget->currentIndex() == 2 ? label_7 : label_3;
        label->setText(QStringLiteral("无法打开文件夹：") + folder);
    }
}

// A row waiting for its next try says which try comes and, in its tooltip,
// why the last one failed.
void Reelwick::download_retrying(int row, int attempt, const QString &cause)
{
    setStatus(tableWidget, row, kSingleStatusColumn, QStringLiteral("重试 %1/3").arg(attempt));
    showCause(tableWidget, row, kSingleStatusColumn, Downloader::Failed, cause);
}

void Reelwick::download_retrying_batch(int row, int attempt, const QString &cause)
{
    setStatus(tableWidget_3, row, kBatchStatusColumn, QStringLiteral("重试 %1/3").arg(attempt));
    showCause(tableWidget_3, row, kBatchStatusColumn, Downloader::Failed, cause);
}
