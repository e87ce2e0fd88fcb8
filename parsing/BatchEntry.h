#pragma once
#include <QList>
#include <QMetaType>
#include <QStringList>

// One post of an author's listing: video id, description, publish time (epoch seconds).
using BatchEntry = QStringList;
using BatchEntries = QList<QStringList>;
