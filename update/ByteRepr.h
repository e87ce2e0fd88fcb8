#pragma once
// Captured bytes shown as text without decoding them: b'...' with printable
// ASCII kept, \t \n \r \\ and the quote escaped and every other byte as \xNN.
// The quote is ' unless the data holds ' and no ", then " (as Python's bytes do).
#include <QByteArray>
#include <QString>

QString byteRepr(const QByteArray &data);
