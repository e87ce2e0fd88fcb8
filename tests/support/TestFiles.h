#pragma once
// Small file and widget helpers shared by the tests.
#include "base/GuiCall.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

// The whole content of a file, or "<missing>".
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes a file whole; false when it could not be written.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every file below root (hidden ones too), as paths relative to it, sorted.
inline QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The files below root that are no partial download (no .part, no .meta).
inline QStringList finalFilesBelow(const QString &root)
{
    QStringList out;
    for (const QString &f : filesBelow(root))
        if (!f.endsWith(QLatin1String(".part")) && !f.endsWith(QLatin1String(".meta")))
            out << f;
    return out;
}

// Every text a label shows, in order. Worker texts reach the label as calls
// handed to the GUI thread; the label's text is noted before each such call
// and once more when the test asks, so each text handed over is seen.
class LabelHistory {
public:
    LabelHistory() = default;
    LabelHistory(const LabelHistory &) = delete;
    LabelHistory &operator=(const LabelHistory &) = delete;
    ~LabelHistory() { gui::setCallObserver(nullptr); }
    void watch(QLabel *label)
    {
        m_label = label;
        m_seen = QStringList{label ? label->text() : QString()};
        gui::setCallObserver([this] { note(); });
    }
    QStringList texts()
    {
        note();
        return m_seen.mid(1);
    }

private:
    void note()
    {
        if (m_label && m_seen.last() != m_label->text())
            m_seen << m_label->text();
    }
    QPointer<QLabel> m_label;
    QStringList m_seen{QString()};
};
