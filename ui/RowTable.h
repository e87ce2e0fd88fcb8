#pragma once
// A result table. Every row holds a check box as the widget of cell (row, 0);
// Qt's own table places every cell widget it has at each change of its
// layout, and at every inserted row while it is shown: with thousands of rows
// each arriving page costs thousands of widget moves. This table places and
// shows only the widgets of the rows in view (and a few around them); the
// others stay hidden until they are scrolled into view. With few rows it
// behaves exactly as Qt's own table.
//
// No Q_OBJECT: to the form, the tests and every caller it is a QTableWidget
// (class name included).
#include <QTableWidget>

class RowTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

    // From this many rows on only the rows in view have their widgets shown.
    static constexpr int kVirtualFrom = 50;

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void showRows(int first, int last, bool visible);
    bool m_virtual = false;   // the widgets of rows out of view are hidden
    int m_shownFirst = 0;     // rows whose widgets are shown: [first, last]
    int m_shownLast = -1;
    int m_settled = 0;        // rows below this have been placed or hidden
};
