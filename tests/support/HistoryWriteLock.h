#pragma once
// Another program holding the history's write lock: a connection of its own
// with an open exclusive transaction, given back when this ends.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class HistoryWriteLock {
public:
    explicit HistoryWriteLock(const QString &file, const QString &name = QStringLiteral("write-lock-holder"))
        : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~HistoryWriteLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_held)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    HistoryWriteLock(const HistoryWriteLock &) = delete;
    HistoryWriteLock &operator=(const HistoryWriteLock &) = delete;
    bool held() const { return m_held; }

private:
    QString m_name;
    bool m_held = false;
};
