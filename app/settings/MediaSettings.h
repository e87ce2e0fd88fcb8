#pragma once
// The store's side of the media group on the settings page: loads the six
// keys into the group's widgets at start, writes each one the moment it
// changes, and refuses a file-name template with an unknown placeholder.
#include "download/MediaOptions.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QSettings;
class MediaOptionsGroup;

class MediaSettings : public QObject {
    Q_OBJECT
public:
    // Keys in section SERVER of the settings file.
    static QString qualityKey() { return QStringLiteral("SERVER/Quality"); }
    static QString h265Key() { return QStringLiteral("SERVER/AllowH265"); }
    static QString coverKey() { return QStringLiteral("SERVER/SaveCover"); }
    static QString musicKey() { return QStringLiteral("SERVER/SaveMusic"); }
    static QString infoKey() { return QStringLiteral("SERVER/SaveInfo"); }
    static QString templateKey() { return QStringLiteral("SERVER/NameTemplate"); }

    // Loads the stored values into the group and connects the savers.
    MediaSettings(QSettings *settings, MediaOptionsGroup *group, QObject *parent = nullptr);

    // The options as the page shows them now (GUI thread).
    MediaOptions options() const;
    // The options as the settings file holds them (a run without a window);
    // a value that cannot be read counts as its default, with one line.
    static MediaOptions stored(const QSettings &settings);

    // The template field was left: a template with an unknown placeholder is
    // refused (the field shows the stored one again, the group says why).
    void templateEdited();

private:
    void load();
    void store(const QString &key, const QVariant &value);

    QSettings *m_settings;
    QPointer<MediaOptionsGroup> m_group;
    QString m_template;   // the template in force (as stored)
};
