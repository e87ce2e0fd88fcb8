// Rows of the two result tables: a check box in column 0, then one text item
// per column. Element 0 of a row data list is a placeholder and never shown.
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "parsing/BatchDates.h"
#include "ui/TodayCalendar.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <exception>

namespace {

// Columns of the two tables.
constexpr int kTitleColumn = 1;
constexpr int kAddressColumn = 2;
constexpr int kAuthorColumn = 3;

// Room for a cell's text margins and the header's own padding.
constexpr int kCellPadding = 12;
// The narrow columns: their header whole, at least this wide.
constexpr int kNarrowWidth = 80;

// The widest of the texts in the table's font or, for the header text, the header's.
int fitWidth(QTableWidget *table, int column, const QStringList &texts)
{
    const QFontMetrics cells(table->font());
    const QFontMetrics header(table->horizontalHeader()->font());
    int width = 0;
    for (const QString &t : texts)
        width = qMax(width, cells.horizontalAdvance(t));
    if (const QTableWidgetItem *h = table->horizontalHeaderItem(column))
        width = qMax(width, header.horizontalAdvance(h->text()));
    return width + kCellPadding;
}

// Check box and status fit their texts; the time column its fixed form; the
// address and author keep a narrow width (elided, whole in the tooltip); the
// title takes what is left.
void sizeColumns(QTableWidget *table, int timeColumn, int statusColumn)
{
    QHeaderView *h = table->horizontalHeader();
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(24);
    table->setTextElideMode(Qt::ElideRight);
    table->setWordWrap(false);
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->resizeSection(0, fitWidth(table, 0, {}));
    h->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
    h->setSectionResizeMode(kAddressColumn, QHeaderView::Interactive);
    h->resizeSection(kAddressColumn, qMax(kNarrowWidth, fitWidth(table, kAddressColumn, {})));
    h->setSectionResizeMode(kAuthorColumn, QHeaderView::Interactive);
    h->resizeSection(kAuthorColumn, qMax(kNarrowWidth, fitWidth(table, kAuthorColumn, {})));
    if (timeColumn >= 0) {
        h->setSectionResizeMode(timeColumn, QHeaderView::Fixed);
        h->resizeSection(timeColumn, fitWidth(table, timeColumn, {QStringLiteral("0000-00-00 00:00:00")}));
    }
    // Every text a status cell takes, the running percentage at its widest.
    h->setSectionResizeMode(statusColumn, QHeaderView::Fixed);
    h->resizeSection(statusColumn,
                     fitWidth(table, statusColumn,
                              {QStringLiteral("未下载"), QStringLiteral("下载中 100%"), QStringLiteral("下载完成"),
                               QStringLiteral("下载错误"), QStringLiteral("解析失败")}));
}

} // namespace

void Reelwick::setUpResultTables()
{
    sizeColumns(tableWidget, -1, 4);
    sizeColumns(tableWidget_3, 4, 5);
}

void Reelwick::setUpInputs()
{
    // Enter in an input line starts a parse as its "解析" button does; while
    // the page's parse runs it does nothing (only the button cancels).
    connect(lineEdit, &QLineEdit::returnPressed, this, [this] {
        if (!parseRunning(parse))
            parse->click();
    });
    connect(lineEdit_5, &QLineEdit::returnPressed, this, [this] {
        if (!parseRunning(batch_parse))
            batch_parse->click();
    });
    // A pasted text of a megabyte or more is taken whole.
    constexpr int kMaxPaste = 4 * 1024 * 1024;
    lineEdit->setMaxLength(kMaxPaste);
    lineEdit_5->setMaxLength(kMaxPaste);
    // The dates read the same in every locale, and a calendar opens on them.
    for (QDateEdit *edit : {dateEdit, dateEdit_2}) {
        edit->setDisplayFormat(QStringLiteral("yyyy/M/d"));
        edit->setCalendarPopup(true);
        edit->setCalendarWidget(new TodayCalendar(batchdates::editorDefaultDate()));
    }
}

namespace {
// The post a row carries lives in its title cell, under this role.
constexpr int kPostRole = Qt::UserRole + 1;
} // namespace

post::Post Reelwick::rowPost(QTableWidget *table, int row)
{
    const QTableWidgetItem *title = table ? table->item(row, kTitleColumn) : nullptr;
    return title ? title->data(kPostRole).value<post::Post>() : post::Post();
}

void Reelwick::add_row(const QStringList &data, QTableWidget *table, const post::Post &post)
{
    try {
        if (!table)
            throw std::invalid_argument("no table");
        const int row = table->rowCount();
        table->insertRow(row);
        table->setCellWidget(row, 0, new QCheckBox());
        for (int i = 1; i < data.size(); ++i) {
            auto *item = new QTableWidgetItem(data.at(i));
            // The whole text, also where the column shows it cut short.
            item->setToolTip(data.at(i));
            if (i == kTitleColumn && post.known())
                item->setData(kPostRole, QVariant::fromValue(post));
            table->setItem(row, i, item);
        }
    } catch (const std::exception &e) {
        diag::out("An error occurred:", e.what());
    }
}

void Reelwick::add_failed_row(const QStringList &data, QTableWidget *table, const QString &cause)
{
    if (!table)
        return;
    // A failed parse keeps its row, but the row is no download: no check box,
    // so that neither the toggle, "重试失败项" nor "下载" ever takes it.
    const int row = table->rowCount();
    table->insertRow(row);
    const int status = table->columnCount() - 1;
    for (int i = 1; i < data.size() && i < status; ++i) {
        auto *item = new QTableWidgetItem(data.at(i));
        item->setToolTip(data.at(i));
        table->setItem(row, i, item);
    }
    auto *item = new QTableWidgetItem(QStringLiteral("解析失败"));
    item->setToolTip(cause);
    table->setItem(row, status, item);
}

// A table whose rows still download is emptied only when the user agrees;
// its downloads are stopped then (each keeps its .part for a later try).
void Reelwick::clear()
{
    if (stopDownloadsOfPage(QStringLiteral("single")))
        tableWidget->setRowCount(0);
}

void Reelwick::clear_batch()
{
    if (stopDownloadsOfPage(QStringLiteral("batch")))
        tableWidget_3->setRowCount(0);
}
