#pragma once
// The "下载记录" page: the download history as a table (HistoryModel) with a
// search line, a context menu (打开文件, 打开所在文件夹, 重新下载, 删除记录,
// 删除文件) and a line with the number of records and their total size. The
// window makes it the first time the page is shown.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class HistoryModel;
class QLabel;
class QLineEdit;
class QTableView;
class QUrl;
class QWidget;
class Reelwick;
class Worker_dy_single;
class Downloader;

class HistoryPage : public QObject {
    Q_OBJECT
public:
    explicit HistoryPage(Reelwick *window);

    QWidget *page = nullptr;        // the page of the stacked widget
    QLineEdit *search = nullptr;    // title or author, as typed
    QTableView *view = nullptr;
    QLabel *summary = nullptr;      // "共 N 条记录，合计 X"
    QLabel *status = nullptr;       // what the last action did
    HistoryModel *model = nullptr;

    // Test seams: the desktop's opener (QDesktopServices::openUrl) and the
    // question before a file is deleted (true: delete).
    std::function<bool(const QUrl &)> opener;
    std::function<bool(const QString &question)> confirm;

    // The actions on a row of the table (public for tests).
    void openFile(int row);
    void openFolder(int row);
    void downloadAgain(int row);
    void removeRecord(int row);
    void removeFile(int row);
    // The table again from the history (each time the page is shown).
    void reload();
    void showMenu(const QPoint &pos);

private:
    void showSummary();
    bool openUrl(const QUrl &url);
    Reelwick *m_window;
    QPointer<Worker_dy_single> m_parse;   // the running "重新下载" parse
    QPointer<Downloader> m_download;      // and its download
    QLineEdit *m_again = nullptr;         // the address the parse reads
};
