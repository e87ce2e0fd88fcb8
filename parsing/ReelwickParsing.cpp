// Parse buttons and result tables (being written).
#include "app/Reelwick.h"

void Reelwick::dy_single() {}
void Reelwick::dy_batch() {}
void Reelwick::clear() {}
void Reelwick::clear_batch() {}
void Reelwick::add_row(const QStringList &, QTableWidget *) {}
void Reelwick::start_du_sig_table(const QString &, const QString &, const QString &) {}
void Reelwick::start_du_table_batch(const BatchEntries &, const QString &) {}
QString Reelwick::timestamp_to_date(qint64) { return QString(); }
