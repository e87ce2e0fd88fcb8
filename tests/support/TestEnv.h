#pragma once
// A throw-away application directory for a test, with an optional profile file.
#include "base/Profile.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

class TestAppDir {
public:
    TestAppDir();
    QString path() const { return m_dir.path(); }
    // Writes config_setting/profile.ini with the given keys ("section/key" -> value);
    // the extra CA file points at the test CA and the request interval is 0
    // unless given.
    void writeProfile(const QMap<QString, QString> &values);
    // Writes config_setting/config_Reelwick.ini with the given raw INI text.
    void writeSettings(const QByteArray &iniText);
    QString settingsFile() const { return path() + QStringLiteral("/config_setting/config_Reelwick.ini"); }

private:
    QTemporaryDir m_dir;
};

// A profile for direct use (Profile::setCurrent) pointing at local fakes.
Profile testProfile(const QString &webHost, const QString &shortHost = QString(),
                    const QString &makerHost = QString());
