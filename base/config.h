#pragma once
#include <QString>

// The program's version, sent to the update server and shown when it is current.
class VersionInformation {
public:
    static inline const QString version = QStringLiteral("1.0.1");
};
