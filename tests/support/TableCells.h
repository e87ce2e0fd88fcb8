#pragma once
// Reading the result tables in tests: a row's check box, a cell's text, and
// which rows are ticked.
#include <QCheckBox>
#include <QList>
#include <QString>
#include <QTableWidget>

inline QCheckBox *box(QTableWidget *t, int row) { return qobject_cast<QCheckBox *>(t->cellWidget(row, 0)); }

// The cell's text; "<none>" when the cell holds no item.
inline QString cell(QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

inline QList<bool> ticks(QTableWidget *t)
{
    QList<bool> out;
    for (int row = 0; row < t->rowCount(); ++row)
        out << box(t, row)->isChecked();
    return out;
}
