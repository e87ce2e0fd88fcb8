/*
 * Adds following of authors and collections to the window: on the batch page a 只获取新作品 box and a
 * 加入关注 button, and a 关注 page whose table lists the followed entries from the history file, with a
 * 全部更新 button and a context menu. Every read or change opens a history::History on
 * FollowUpdater::historyFile and closes it right after, and reload redraws the table from it.
 * Updates run in a FollowUpdater, started through run with the window's settings of that moment.
 * Its per-entry signals write the 新作品 cell of the row found by address, and finished re-enables
 * 全部更新 and shows the totals.
 */
#include "app/follow/FollowPage.h"
#include "app/settings/MediaSettings.h"

#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "parsing/PlatformProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Columns of the follow table; rows are found by the text in the address column.
constexpr int kNameColumn = 0;
constexpr int kAddressColumn = 1;
constexpr int kUpdatedColumn = 2;
constexpr int kNewColumn = 3;

// Every cell is read-only and carries its full text as a tooltip, for text too wide for the
// column.
void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, column, item);
}

// Zero or a negative time, as for an entry never updated, shows as an empty cell.
QString whenText(qint64 seconds)
{
    return seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                       : QString();
}
} // namespace

FollowPage::FollowPage(Reelwick *window)
    : QObject(window)
    , m_window(window)
{
    // Batch page: one row under the address line.
    auto *row = new QHBoxLayout();
    onlyNew = new QCheckBox(QStringLiteral("只获取新作品"), window->page_4);
    onlyNew->setObjectName(QStringLiteral("only_new_checkBox"));
    follow = new QPushButton(QStringLiteral("加入关注"), window->page_4);
    follow->setObjectName(QStringLiteral("follow_button"));
    row->addWidget(onlyNew);
    row->addStretch(1);
    row->addWidget(follow);
    window->verticalLayout_2->insertLayout(1, row);
    // The setting is kept as the text True or False; anything else, or no value, leaves the box
    // unchecked.
    onlyNew->setChecked(window->settings->value(QStringLiteral("SERVER/OnlyNew")).toString() == QStringLiteral("True"));
    connect(onlyNew, &QCheckBox::toggled, this, [this](bool on) {
        m_window->Material_red(QStringLiteral("OnlyNew"), on ? QStringLiteral("True") : QStringLiteral("False"));
        diag::out("只获取新作品状态已更新", on ? "True" : "False");
    });
    connect(follow, &QPushButton::clicked, this, [this] { addFollowed(); });

    // The "关注" page.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page_follow"));
    auto *layout = new QVBoxLayout(page);
    table = new QTableWidget(0, 4, page);
    table->setObjectName(QStringLiteral("follow_table"));
    table->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("上次更新"),
                                      QStringLiteral("新作品")});
    table->horizontalHeader()->setSectionResizeMode(kAddressColumn, QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QTableWidget::customContextMenuRequested, this, [this](const QPoint &pos) { showMenu(pos); });
    layout->addWidget(table);
    auto *bottom = new QHBoxLayout();
    updateAll = new QPushButton(QStringLiteral("全部更新"), page);
    updateAll->setObjectName(QStringLiteral("update_all_button"));
    status = new QLabel(page);
    status->setObjectName(QStringLiteral("follow_status"));
    bottom->addWidget(updateAll);
    bottom->addWidget(status, 1);
    layout->addLayout(bottom);
    connect(updateAll, &QPushButton::clicked, this, [this] { updateAllEntries(); });
    window->stackedWidget->addWidget(page);
    window->listWidget->addItem(QStringLiteral("关注"));

    // Default settings only: run sets the current ones before each start.
    Downloader::Fixed fixed;
    updater = new FollowUpdater(window->applicationDirectory(), fixed, this);
    // Each thread the updater starts is handed to the window's trackThread.
    connect(updater, &FollowUpdater::threadStarted, window, [window](QThread *t) { window->trackThread(t); });
    connect(updater, &FollowUpdater::entryStarted, this, [this](const QString &address) {
        const int r = rowOf(address);
        // Signals for an address the table has no row for change nothing.
        if (r >= 0)
            setCell(table, r, kNewColumn, QStringLiteral("更新中…"));
    });
    connect(updater, &FollowUpdater::entryWaiting, this, [this](const QString &address, const QString &text) {
        const int r = rowOf(address);
        if (r >= 0)
            setCell(table, r, kNewColumn, text.isEmpty() ? QStringLiteral("更新中…") : text);
    });
    connect(updater, &FollowUpdater::entryEnded, this, [this](const QString &address, const QString &result, int, bool) {
        // Reload comes first: it rewrites every cell from the history, which would otherwise
        // replace the result set next.
        reload();
        const int r = rowOf(address);
        if (r >= 0)
            setCell(table, r, kNewColumn, result);
    });
    connect(updater, &FollowUpdater::finished, this, [this] {
        const FollowUpdater::Totals t = updater->totals();
        updateAll->setEnabled(true);
        // The failure count is t.failed plus t.failedEntries, so 3 and 1 show as 失败 4.
        status->setText(QStringLiteral("更新完成：作者 %1，新作品 %2，成功 %3，失败 %4")
                            .arg(t.entries)
                            .arg(t.newPosts)
                            .arg(t.succeeded)
                            .arg(t.failed + t.failedEntries));
    });
    reload();
}

bool FollowPage::followable(const Profile &profile, const QString &address)
{
    // Author pages (a sec user id) and collections can be followed; any other address is accepted
    // unless webVideoId finds a post id in it.
    if (platform::firstValue(platform::pattern::secUserId(), address) || platform::collectionId(address))
        return true;
    return !platform::webVideoId(profile, address);
}

int FollowPage::rowOf(const QString &address) const
{
    // A linear search that returns the first row whose address matches, or -1.
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem *item = table->item(r, kAddressColumn); item && item->text() == address)
            return r;
    return -1;
}

void FollowPage::reload()
{
    // A start with nothing followed yet makes no history file.
    const QString file = FollowUpdater::historyFile(m_window->applicationDirectory());
    if (!QFileInfo::exists(file)) {
        table->setRowCount(0);
        return;
    }
    history::History history(file);
    const std::optional<QList<history::Followed>> entries = history.followed();
    history.close();
    // With no list read, the table keeps what it showed.
    if (!entries)
        return;
    // Resizing drops rows beyond the new count, and every kept row's four cells are replaced.
    table->setRowCount(entries->size());
    for (int r = 0; r < entries->size(); ++r) {
        const history::Followed &f = entries->at(r);
        setCell(table, r, kNameColumn, f.name);
        setCell(table, r, kAddressColumn, f.address);
        setCell(table, r, kUpdatedColumn, whenText(f.lastUpdate));
        setCell(table, r, kNewColumn, f.lastResult);
    }
}

void FollowPage::addFollowed()
{
    const QString text = m_window->lineEdit_5->text().trimmed();
    // Only the first share address found in the text is taken; none found rejects the input.
    const std::optional<QString> address = platform::firstValue(platform::pattern::shareAddress(), text);
    if (!address) {
        m_window->label_7->setText(QStringLiteral("链接不合法"));
        return;
    }
    // A post's own address lists nothing to follow (a short link may still
    // lead to an author: it is known only once followed).
    if (!followable(Profile::current(), *address)) {
        m_window->label_7->setText(QStringLiteral("只能关注作者主页或合集"));
        return;
    }
    history::History history(FollowUpdater::historyFile(m_window->applicationDirectory()));
    // follow returns false for an address already followed, which is reported as such rather than
    // as an error.
    const bool added = history.follow(*address);
    history.close();
    m_window->label_7->setText(added ? QStringLiteral("已加入关注") : QStringLiteral("已在关注列表中"));
    diag::out(added ? "已加入关注" : "已在关注列表中", *address);
    reload();
}

void FollowPage::run(const QList<history::Followed> &entries)
{
    // Nothing happens with no entries or while an update runs; 全部更新 stays disabled until finished
    // or until the start fails.
    if (entries.isEmpty() || updater->running())
        return;
    updateAll->setEnabled(false);
    status->setText(QStringLiteral("更新中…"));
    // The settings of this moment: the save folder, the parallel downloads,
    // the two naming options and the media group of "软件设置", as a
    // download from the batch page takes them.
    Downloader::Fixed fixed;
    fixed.threads = m_window->spinBox_th->value();
    fixed.folder = m_window->lineEdit_2->text();
    fixed.serial = m_window->serial_checkbox->isChecked();
    fixed.subfolder = m_window->file_name_is_checkBox->isChecked();
    updater->setSettings(fixed);
    updater->setMediaOptions(m_window->mediaSettings->options());
    const FollowUpdater::Start started = updater->start(entries);
    if (started != FollowUpdater::Start::Started) {
        // Another update (a cron run) or a history that cannot be written
        // now: nothing was started, and the page says why.
        updateAll->setEnabled(true);
        status->setText(FollowUpdater::startText(started));
    }
}

void FollowPage::updateAllEntries()
{
    history::History history(FollowUpdater::historyFile(m_window->applicationDirectory()));
    const std::optional<QList<history::Followed>> entries = history.followed();
    history.close();
    // A list that cannot be read starts nothing.
    if (entries)
        run(*entries);
}

void FollowPage::updateEntry(const QString &address)
{
    history::History history(FollowUpdater::historyFile(m_window->applicationDirectory()));
    // The entry is read afresh from the history rather than taken from the table, so run gets its
    // stored fields.
    const std::optional<QList<history::Followed>> entries = history.followed();
    history.close();
    if (!entries)
        return;
    for (const history::Followed &f : *entries)
        if (f.address == address)
            run({f});
}

void FollowPage::removeEntry(const QString &address)
{
    history::History history(FollowUpdater::historyFile(m_window->applicationDirectory()));
    // The row disappears only through reload, which reads the history after unfollow.
    history.unfollow(address);
    history.close();
    reload();
}

void FollowPage::showMenu(const QPoint &pos)
{
    const QTableWidgetItem *item = table->itemAt(pos);
    if (!item)
        return;
    // The address comes from the clicked row's address column, so a right-click on any cell of the
    // row works.
    const QTableWidgetItem *addressItem = table->item(item->row(), kAddressColumn);
    if (!addressItem)
        return;
    const QString address = addressItem->text();
    QMenu menu(table);
    QAction *now = menu.addAction(QStringLiteral("立即更新"));
    QAction *remove = menu.addAction(QStringLiteral("移除"));
    // Actions capture the address by value; exec blocks until the menu closes, and the menu on the
    // stack is gone after that.
    connect(now, &QAction::triggered, this, [this, address] { updateEntry(address); });
    connect(remove, &QAction::triggered, this, [this, address] { removeEntry(address); });
    menu.exec(table->viewport()->mapToGlobal(pos));
}
