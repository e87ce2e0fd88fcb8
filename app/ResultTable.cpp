// Rows of the two result tables: a check box in column 0, then one text item
// per column. Element 0 of a row data list is a placeholder and never shown.
#include "app/Reelwick.h"
#include "base/diag.h"

#include <QCheckBox>
#include <QTableWidget>
#include <exception>

void Reelwick::add_row(const QStringList &data, QTableWidget *table)
{
    try {
        if (!table)
            throw std::invalid_argument("no table");
        const int row = table->rowCount();
        table->insertRow(row);
        table->setCellWidget(row, 0, new QCheckBox());
        for (int i = 1; i < data.size(); ++i)
            table->setItem(row, i, new QTableWidgetItem(data.at(i)));
    } catch (const std::exception &e) {
        diag::out("An error occurred:", e.what());
    }
}

void Reelwick::clear() { tableWidget->setRowCount(0); }

void Reelwick::clear_batch() { tableWidget_3->setRowCount(0); }
