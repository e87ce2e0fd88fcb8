// Batch page: parse button and batch result table (being written).
#include "app/Reelwick.h"

void Reelwick::dy_batch() {}
void Reelwick::start_du_table_batch(const BatchEntries &, const QString &) {}
QString Reelwick::timestamp_to_date(qint64) { return QString(); }
