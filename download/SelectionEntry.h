#pragma once
#include "base/Post.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One checked row of a result table: what the downloader needs to fetch it.
struct SelectionEntry {
    int row = 0;          // the row's index in its table when the selection was made
    QString url;          // column 2
    QString title;        // column 1
    QString author;       // column 3
    post::Post post{};    // what the row's answer listed (empty when unknown)
};
using SelectionList = QList<SelectionEntry>;
