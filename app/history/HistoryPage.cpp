/*
 * Builds the history page: a search field, a table view over a HistoryModel of the history file
 * the follow updater also writes, a summary label and a status label, added to the window's
 * stacked widget. Double-click and the context menu act on one row: open the file or its folder
 * through the opener hook or QDesktopServices, delete the record, delete the file after a confirm
 * hook or message box, or download again. Downloading again parses the post by its id with
 * Worker_dy_single reading a hidden line edit, then runs a one-row Downloader into the same
 * history and reloads the model once it has delivered. The summary is redrawn after each change
 * the page makes.
 */
#include "app/history/HistoryPage.h"

#include "app/follow/FollowUpdater.h"
#include "app/settings/MediaSettings.h"
#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/HistoryModel.h"
#include "download/RunProgress.h"
#include "parsing/PlatformProfile.h"
#include "parsing/Worker_dy_single.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

// Parented to the window, so the page's object lives as long as the window.
HistoryPage::HistoryPage(Reelwick *window)
    : QObject(window)
    , m_window(window)
{
    // Made without a parent; the stacked widget takes it at the end of the constructor.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page_history"));
    auto *layout = new QVBoxLayout(page);
    search = new QLineEdit(page);
    search->setObjectName(QStringLiteral("history_search"));
    search->setPlaceholderText(QStringLiteral("搜索标题或作者"));
    search->setClearButtonEnabled(true);
    layout->addWidget(search);

    model = new HistoryModel(FollowUpdater::historyFile(window->applicationDirectory()), this);
    view = new QTableView(page);
    view->setObjectName(QStringLiteral("history_view"));
    view->setModel(model);
    // One whole row at a time is selected, and cells are never edited.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->verticalHeader()->hide();
    // Fixed row heights: the view never measures rows it does not show.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 8 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    QHeaderView *header = view->horizontalHeader();
    // Title takes the spare width instead of the last column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(HistoryModel::Title, QHeaderView::Stretch);
    // Date columns are as wide as a sample text plus a margin, e.g. the width of "0000-00-00
    // 00:00" plus 16 pixels.
    const int dateWidth = view->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 16;
    // Author and File get fixed widths of 70 and 90 pixels.
    header->resizeSection(HistoryModel::Author, 70);
    header->resizeSection(HistoryModel::Published,
                          view->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
    header->resizeSection(HistoryModel::Size, view->fontMetrics().horizontalAdvance(QStringLiteral("300.0 KB")) + 12);
    header->resizeSection(HistoryModel::File, 90);
    header->resizeSection(HistoryModel::Finished, dateWidth);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(view, 1);

    auto *bottom = new QHBoxLayout();
    summary = new QLabel(page);
    summary->setObjectName(QStringLiteral("history_summary"));
    status = new QLabel(page);
    status->setObjectName(QStringLiteral("history_status"));
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(summary);
    bottom->addWidget(status, 1);
    layout->addLayout(bottom);
    // Never shown: it is the address field handed to Worker_dy_single in downloadAgain.
    m_again = new QLineEdit(page);
    m_again->hide();

    // Each change of the text filters the model again and redraws the summary.
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
        model->setSearch(text);
        showSummary();
    });
    connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openFile(index.row()); });
    connect(view, &QTableView::customContextMenuRequested, this, [this](const QPoint &pos) { showMenu(pos); });
    window->stackedWidget->addWidget(page);
    showSummary();
}

void HistoryPage::reload()
{
    model->reload();
    showSummary();
}

void HistoryPage::showSummary()
{
    // Sizes are formatted by runtext::size.
    summary->setText(QStringLiteral("共 %1 条记录，合计 %2").arg(model->totalRecords()).arg(runtext::size(model->totalBytes())));
}

// A set opener replaces the desktop services; its result counts as the opening's success.
bool HistoryPage::openUrl(const QUrl &url) { return opener ? opener(url) : QDesktopServices::openUrl(url); }

void HistoryPage::openFile(int row)
{
    // An index for a row out of range is invalid, so such a row does nothing.
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    const QString path = index.data(HistoryModel::PathRole).toString();
    // A missing file is reported in the status line, not passed to the opener.
    if (!QFileInfo::exists(path)) {
        status->setText(QStringLiteral("文件已不存在：") + path);
        return;
    }
    if (!openUrl(QUrl::fromLocalFile(path))) {
        diag::out("打开文件失败", path);
        status->setText(QStringLiteral("无法打开文件：") + path);
    }
}

void HistoryPage::openFolder(int row)
{
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    // The folder is the stored path's directory, e.g. "/d/a/b.mp4" gives "/d/a".
    const QString folder = QFileInfo(index.data(HistoryModel::PathRole).toString()).absolutePath();
    if (!QFileInfo::exists(folder)) {
        status->setText(QStringLiteral("文件夹已不存在：") + folder);
        return;
    }
    if (!openUrl(QUrl::fromLocalFile(folder))) {
        diag::out("打开文件夹失败", folder);
        status->setText(QStringLiteral("无法打开文件夹：") + folder);
    }
}

void HistoryPage::removeRecord(int row)
{
    // The model's last error goes to the diagnostics, the status line only says it failed.
    if (!model->removeRecord(row)) {
        diag::out("删除记录失败", model->lastError());
        status->setText(QStringLiteral("无法删除记录"));
        return;
    }
    status->setText(QStringLiteral("记录已删除"));
    showSummary();
}

void HistoryPage::removeFile(int row)
{
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    const QString path = index.data(HistoryModel::PathRole).toString();
    const QString question = QStringLiteral("确定删除文件 %1 吗？").arg(QFileInfo(path).fileName());
    // A set confirm hook replaces the message box, whose default answer is No.
    const bool yes = confirm ? confirm(question)
                             : QMessageBox::question(page, QStringLiteral("提示"), question,
                                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                                   == QMessageBox::Yes;
    if (!yes)
        return;
    // A file that is gone already only takes its record along.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        diag::out("删除文件失败", path);
        status->setText(QStringLiteral("无法删除文件：") + path);
        return;
    }
    diag::out("文件已删除", path);
    // The record goes only once the file is gone; if this fails, the file is deleted while its
    // record stays.
    if (!model->removeRecord(row)) {
        status->setText(QStringLiteral("文件已删除，但无法删除记录"));
        return;
    }
    status->setText(QStringLiteral("文件已删除"));
    showSummary();
}

void HistoryPage::downloadAgain(int row)
{
    const QModelIndex index = model->index(row, 0);
    if (!index.isValid())
        return;
    // Without a post id nothing can be parsed again.
    const QString awemeId = index.data(HistoryModel::AwemeIdRole).toString();
    if (awemeId.isEmpty()) {
        status->setText(QStringLiteral("无法重新下载：记录中没有作品编号"));
        return;
    }
    // Only one download again at a time: a parse still running or a download not yet fully
    // delivered refuses a second.
    if ((m_parse && !m_parse->isFinished()) || (m_download && !m_download->allDelivered())) {
        status->setText(QStringLiteral("已有重新下载在进行中"));
        return;
    }
    // The post is parsed again by its id, as its web address would be.
    m_again->setText(QStringLiteral("https://") + Profile::current().webHost + QStringLiteral("/video/") + awemeId);
    status->setText(QStringLiteral("正在解析…"));
    // The worker reads its address from the hidden line edit and reports into the status label.
    auto *worker = new Worker_dy_single(m_again, status);
    connect(worker, &Worker_dy_single::result_signal_Dou, this,
            [this](const QString &author, const QString &address, const QString &title, const post::Post &post) {
                Reelwick *w = m_window;
                // A selection of one row, numbered 0, from the parsed result.
                auto *download = new Downloader(SelectionList{{0, address, title, author, post}}, nullptr, nullptr,
                                                platform::downloadHeaders(Profile::current()), nullptr, nullptr);
                // Settings come from the window's current fields, one thread, not from the follow
                // updater.
                Downloader::Fixed fixed;
                fixed.threads = 1;
                fixed.folder = w->lineEdit_2->text();
                fixed.subfolder = w->file_name_is_checkBox->isChecked();
                download->setFixedSettings(fixed);
                download->setHistoryFile(FollowUpdater::historyFile(w->applicationDirectory()));
                // Skipping is off, so the post already in the history is downloaded again.
                download->setSkipDownloaded(false);
                download->setSource(QStringLiteral("history"));
                // Media options are used only when the window has media settings.
                if (w->mediaSettings)
                    download->setMediaOptions(w->mediaSettings->options());
                connect(download, &Downloader::row_progress, this, [this](int, int percentage) {
                    status->setText(QStringLiteral("重新下载中 %1%").arg(percentage));
                });
                connect(download, &Downloader::row_ended, this, [this, title](int, int end, const QString &cause) {
                    // Exists counts as a finished download too.
                    if (end == Downloader::Done || end == Downloader::Exists)
                        status->setText(QStringLiteral("重新下载完成：") + title);
                    else
                        status->setText(QStringLiteral("重新下载失败") + (cause.isEmpty() ? QString()
                                                                                 : QStringLiteral("（") + cause + QStringLiteral("）")));
                });
                // Reloaded after delivery so the new record shows.
                connect(download, &Downloader::all_delivered, this, [this] { reload(); });
                m_download = download;
                download->start_download();
                w->trackThread(download);
                w->retireThread(download);
            });
    connect(worker, &Worker_dy_single::result_failed_Dou, this,
            [this](const QString &, const QString &, const QString &, const QString &cause) {
                status->setText(QStringLiteral("重新下载失败（") + cause + QStringLiteral("）"));
            });
    m_parse = worker;
    worker->start();
    m_window->trackThread(worker);
    m_window->retireThread(worker);
}

void HistoryPage::showMenu(const QPoint &pos)
{
    // A click below the rows opens no menu.
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return;
    const int row = index.row();
    const bool exists = index.data(HistoryModel::ExistsRole).toBool();
    QMenu menu(view);
    QAction *open = menu.addAction(QStringLiteral("打开文件"));
    // Only opening the file depends on its existence; every other action stays enabled.
    open->setEnabled(exists);
    QAction *folder = menu.addAction(QStringLiteral("打开所在文件夹"));
    QAction *again = menu.addAction(QStringLiteral("重新下载"));
    menu.addSeparator();
    QAction *record = menu.addAction(QStringLiteral("删除记录"));
    QAction *file = menu.addAction(QStringLiteral("删除文件"));
    // Each action acts on the row taken when the menu opened.
    connect(open, &QAction::triggered, this, [this, row] { openFile(row); });
    connect(folder, &QAction::triggered, this, [this, row] { openFolder(row); });
    connect(again, &QAction::triggered, this, [this, row] { downloadAgain(row); });
    connect(record, &QAction::triggered, this, [this, row] { removeRecord(row); });
    connect(file, &QAction::triggered, this, [this, row] { removeFile(row); });
    // Blocks until the menu closes; the menu lives on this stack.
    menu.exec(view->viewport()->mapToGlobal(pos));
}
