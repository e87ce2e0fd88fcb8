#include "ui/RowTable.h"

#include <QScrollBar>

namespace {
// Rows placed beyond the edges of the view, so that a small scroll finds
// them ready.
constexpr int kMargin = 8;
} // namespace

void RowTable::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // Qt places every cell widget here, once per inserted row; the delayed
    // layout that every insertion schedules places them once for the lot.
    if (rowCount() < kVirtualFrom)
        QTableWidget::rowsInserted(parent, start, end);
}

void RowTable::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Rows from start on are gone (their widgets with them); whatever comes
    // there later is new.
    m_settled = qMin(m_settled, start);
    m_shownLast = qMin(m_shownLast, start - 1);
    QTableWidget::rowsAboutToBeRemoved(parent, start, end);
}

void RowTable::showRows(int first, int last, bool visible)
{
    const int columns = columnCount();
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model()->index(row, column);
            QWidget *w = indexWidget(index);
            if (!w)
                continue;
            if (visible) {
                w->setGeometry(visualRect(index));
                if (w->isHidden())
                    w->show();
            } else if (!w->isHidden()) {
                w->hide();
            }
        }
    }
}

void RowTable::updateEditorGeometries()
{
    const int rows = rowCount();
    if (rows < kVirtualFrom) {
        if (m_virtual) {
            // Back to few rows (the table was emptied): Qt shows them all again.
            m_virtual = false;
            m_shownLast = -1;
            m_settled = 0;
        }
        QTableWidget::updateEditorGeometries();
        return;
    }
    // A layout still to be made is made first (it calls this again).
    executeDelayedItemsLayout();
    int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = rows - 1;
    first = qMax(0, first - kMargin);
    last = qMin(rows - 1, last + kMargin);
    if (!m_virtual) {
        // Every widget is shown until now: the ones out of view are hidden once.
        showRows(0, first - 1, false);
        showRows(last + 1, rows - 1, false);
        m_virtual = true;
    } else {
        // Rows that left the view, and rows added since the last time.
        m_settled = qMin(m_settled, rows);
        m_shownLast = qMin(m_shownLast, rows - 1);
        showRows(m_shownFirst, qMin(m_shownLast, first - 1), false);
        showRows(qMax(m_shownFirst, last + 1), m_shownLast, false);
        showRows(qMax(m_settled, last + 1), rows - 1, false);
        showRows(m_settled, qMin(first - 1, rows - 1), false);
    }
    showRows(first, last, true);
    m_shownFirst = first;
    m_shownLast = last;
    m_settled = rows;
}

void RowTable::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    if (m_virtual)
        updateEditorGeometries();
}
