#pragma once
// The download history as a table for a view: 标题, 作者, 发布时间, 大小,
// 文件, 下载时间, newest first, optionally only the records whose title or
// author holds a text. Rows are read a page at a time as the view scrolls
// (fetchMore), so a history of any length opens at once; the number of
// records and their total size come from one aggregate query.
//
// It reads the history file through a connection of its own, on the thread
// that made the model (the GUI thread), and only deletes what the user
// removes; a file that does not exist yet gives an empty table.
#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Title, Author, Published, Size, File, Finished, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 1,  // the record's id
        PathRole,                   // its file's path
        AwemeIdRole,
        VideoIdRole,
        ExistsRole,                 // whether the file was there when the row was read
    };
    // Rows read at once.
    static constexpr int kPageRows = 200;

    explicit HistoryModel(const QString &file, QObject *parent = nullptr);
    ~HistoryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Only records whose title or author contains text (case-insensitive
    // for Latin letters); empty: all. Reads the first page again.
    void setSearch(const QString &text);
    QString search() const { return m_search; }
    // Reads the first page again (after a download, or a change on disk).
    void reload();

    // The records that match the search, and their total size in bytes.
    int totalRecords() const { return m_total; }
    qint64 totalBytes() const { return m_totalBytes; }

    // Deletes the record of a row from the history (its file stays); false
    // when the history could not be changed.
    bool removeRecord(int row);
    // The error of the last failed read or delete, empty when none.
    QString lastError() const { return m_error; }

private:
    struct Row {
        qint64 id = 0;
        QString title;
        QString author;
        qint64 published = 0;
        qint64 size = 0;
        QString path;
        qint64 finished = 0;
        QString awemeId;
        QString videoId;
        bool exists = false;
    };
    bool open();
    // Appends the next page of rows older than the last one read.
    void readPage();
    QString whereClause() const;
    QString m_file;
    QString m_connection;   // the connection's name
    bool m_opened = false;
    QString m_search;
    QVector<Row> m_rows;
    int m_total = 0;
    qint64 m_totalBytes = 0;
    bool m_atEnd = true;
    QString m_error;
};
