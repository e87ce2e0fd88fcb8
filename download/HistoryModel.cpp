/*
 * Shows the history table to a Qt view one page at a time, through its own SQLite connection.
 * reload resets the model, counts the matching rows and their total size, and reads the first
 * page. fetchMore, which the view calls while canFetchMore is true, reads the next page by id. An
 * optional search filters title and author with an escaped LIKE. removeRecord deletes one row from
 * the file and from the list. Failures leave their text in m_error instead of throwing, and a file
 * that does not exist yet simply shows nothing.
 */
#include "download/HistoryModel.h"

#include "download/RunProgress.h"

#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// Zero or a negative time means the time is not known, and it shows as empty text.
QString dateText(qint64 seconds, const QString &format)
{
    return seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds).toString(format) : QString();
}

// A LIKE pattern that finds text anywhere, its own % and _ taken literally.
QString likePattern(const QString &text)
{
    // The backslash is doubled first, so the escapes added for % and _ are not escaped again. For
    // example, 50%_off becomes %50\%\_off%, which is matched with ESCAPE '\' in whereClause.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
} // namespace

// A UUID keeps the connection name apart from other models and from the names History registers.
HistoryModel::HistoryModel(const QString &file, QObject *parent)
    : QAbstractTableModel(parent)
    , m_file(file)
    , m_connection(QStringLiteral("history-view-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    reload();
}

HistoryModel::~HistoryModel()
{
    // Only a model that opened has a registered connection to remove.
    if (m_opened) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool HistoryModel::open()
{
    if (m_opened)
        return true;
    // A history that does not exist yet is not made here: nothing to show.
    if (!QFileInfo::exists(m_file))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        m_error = db.lastError().text();
        // The local handle is emptied before removeDatabase, so no handle to the connection
        // remains, and a later call to open may try again.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        return false;
    }
    m_opened = true;
    return true;
}

QString HistoryModel::whereClause() const
{
    // The single :like value serves both the title and the author test.
    return m_search.isEmpty() ? QString()
                              : QStringLiteral(" WHERE (title LIKE :like ESCAPE '\\' OR author LIKE :like ESCAPE '\\')");
}

void HistoryModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_total = 0;
    m_totalBytes = 0;
    m_atEnd = true;
    m_error.clear();
    if (open()) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(QStringLiteral("SELECT COUNT(*), TOTAL(size) FROM downloads") + whereClause());
        if (!m_search.isEmpty())
            q.bindValue(QStringLiteral(":like"), likePattern(m_search));
        if (q.exec() && q.next()) {
            m_total = q.value(0).toInt();
            m_totalBytes = qint64(q.value(1).toDouble());
            // Only an empty result ends here; otherwise readPage decides whether more rows follow.
            m_atEnd = m_total == 0;
            if (!m_atEnd)
                readPage();
        } else {
            m_error = q.lastError().text();
        }
    }
    endResetModel();
}

void HistoryModel::readPage()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    QString where = whereClause();
    // After the first page, rows are taken below the smallest id already held, because the list is
    // in descending id order. If the last held id is 812, the next page holds ids below 812. Rows
    // added meanwhile do not shift the pages.
    if (!m_rows.isEmpty())
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QStringLiteral("id < :last");
    q.prepare(QStringLiteral("SELECT id, title, author, published_at, size, path, finished_at, aweme_id, video_id "
                             "FROM downloads")
              + where + QStringLiteral(" ORDER BY id DESC LIMIT %1").arg(kPageRows));
    if (!m_search.isEmpty())
        q.bindValue(QStringLiteral(":like"), likePattern(m_search));
    if (!m_rows.isEmpty())
        q.bindValue(QStringLiteral(":last"), m_rows.constLast().id);
    if (!q.exec()) {
        m_error = q.lastError().text();
        m_atEnd = true;
        return;
    }
    int read = 0;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.title = q.value(1).toString();
        r.author = q.value(2).toString();
        r.published = q.value(3).toLongLong();
        r.size = q.value(4).toLongLong();
        r.path = q.value(5).toString();
        r.finished = q.value(6).toLongLong();
        r.awemeId = q.value(7).toString();
        r.videoId = q.value(8).toString();
        // Existence is checked once per row as the page is read, not on each paint.
        r.exists = QFileInfo::exists(r.path);
        m_rows.append(r);
        ++read;
    }
    // A page shorter than kPageRows means no matching rows are left. A full page allows one more
    // fetch, which may come back empty.
    m_atEnd = read < kPageRows;
}

int HistoryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int HistoryModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool HistoryModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_atEnd; }

void HistoryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    const int before = m_rows.size();
    QVector<Row> kept;
    readPage();
    const int added = m_rows.size() - before;
    if (added <= 0)
        return;
    // The rows are in place already; the view is told of them now.
    kept = m_rows.mid(before);
    // The new rows are taken out and put back between beginInsertRows and endInsertRows, so
    // rowCount matches what the view has been told at each step.
    m_rows.resize(before);
    beginInsertRows(QModelIndex(), before, before + added - 1);
    m_rows += kept;
    endInsertRows();
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case Title:
            return r.title;
        case Author:
            return r.author;
        case Published:
            return dateText(r.published, QStringLiteral("yyyy-MM-dd"));
        case Size:
            return runtext::size(r.size);
        case File:
            if (!r.exists)
                return role == Qt::ToolTipRole ? QStringLiteral("文件已不存在：") + r.path : QStringLiteral("文件已不存在");
            return role == Qt::ToolTipRole ? r.path : QFileInfo(r.path).fileName();
        case Finished:
            return dateText(r.finished, QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        break;
    case Qt::ForegroundRole:
        if (index.column() == File && !r.exists)
            return QColor(0xd0, 0x30, 0x30);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Size)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case IdRole:
        return r.id;
    case PathRole:
        return r.path;
    case AwemeIdRole:
        return r.awemeId;
    case VideoIdRole:
        return r.videoId;
    case ExistsRole:
        return r.exists;
    default:
        break;
    }
    return QVariant();
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList names{QStringLiteral("标题"), QStringLiteral("作者"), QStringLiteral("发布时间"),
                                   QStringLiteral("大小"), QStringLiteral("文件"), QStringLiteral("下载时间")};
    // The texts follow the order of the column enum; a section past the list gives an empty text.
    return names.value(section);
}

void HistoryModel::setSearch(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An unchanged search is skipped only while rows are shown. On an empty list it still reloads,
    // for example once the history file has appeared.
    if (trimmed == m_search && !m_rows.isEmpty())
        return;
    m_search = trimmed;
    reload();
}

bool HistoryModel::removeRecord(int row)
{
    if (row < 0 || row >= m_rows.size() || !open())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE id = ?"));
    q.addBindValue(m_rows.at(row).id);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    // The row leaves the list only after the DELETE has succeeded. m_total and m_totalBytes are
    // adjusted by hand rather than by a reload, so the pages already read stay in place.
    beginRemoveRows(QModelIndex(), row, row);
    --m_total;
    m_totalBytes -= m_rows.at(row).size;
    m_rows.remove(row);
    endRemoveRows();
    return true;
}
