#pragma once
// The program's only window: owns every user action and wires the form's
// widgets to them. Its slots live in app/, one file per subsystem:
//   Reelwick.cpp, SettingsStore.cpp      constructor, navigation, folders, settings
//   ReelwickSingle.cpp, ReelwickBatch.cpp, ResultTable.cpp   parse buttons, result tables
//   ReelwickDownload.cpp                 selection, launch, progress and completion
//   ReelwickUpdate.cpp                   version check, icons, upgrade launcher, disclaimer
#include "base/Post.h"
#include "download/SelectionEntry.h"
#include "parsing/BatchEntry.h"
#include "ui/ReelwickUI.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QCloseEvent;
class QImage;
class QLabel;
class QListWidgetItem;
class QUrl;
class QTableWidget;
class QThread;
class Worker_dy_single;
class Worker_dy_batach;
class Downloader;
class PageQueue;
class FollowPage;
class HistoryPage;
class NetworkSettings;
class SigningSettings;
class MediaOptionsGroup;
class MediaSettings;
class AccountGroup;
class AccountSettings;

class Reelwick : public QWidget, public Ui_ReelwickUi {
    Q_OBJECT
public:
    // appDir: the application directory; empty means "work it out from the
    // command line" (the directory part of argument 0).
    explicit Reelwick(const QString &appDir = QString());
    ~Reelwick() override;

    QString version;
    QSettings *settings = nullptr;
    QPointer<Worker_dy_single> Workerdy;
    QPointer<Worker_dy_batach> workerdy_batch;
    QPointer<Downloader> downloader;
    QPointer<QTimer> check_downloaders_timer;
    // The settings page's group for quality, extras and the name template, and its store.
    MediaOptionsGroup *media_group = nullptr;
    MediaSettings *mediaSettings = nullptr;
    // The settings page's account group and its behaviour.
    AccountGroup *account_group = nullptr;
    AccountSettings *account = nullptr;
    // Test seam: false leaves out the login check once the window is up.
    bool checkLoginAtStart = true;

    // The application directory this window works below.
    QString applicationDirectory() const { return m_appDir; }

    // Test seam: replaces the folder picker of select_folder_location; it is
    // given the folder to open at and returns the chosen folder, empty when
    // cancelled.
    std::function<QString(const QString &startFolder)> folderPicker;
    // Test seam: replaces the question asked when the window is closed while
    // downloads run (true: close anyway).
    std::function<bool()> closeConfirm;
    // Test seam: replaces QImage::fromData for the pictures of the two icon
    // buttons.
    std::function<QImage(const QByteArray &svg)> iconDecoder;

    // --- start-up and navigation
    void check_folders_exist(const QStringList &folders);
    void cutoverSettingspage(QListWidgetItem *item);

    // --- settings store
    void sinx_pu();
    std::optional<bool> nameStatus_loading();
    std::optional<bool> folder_Status_loading();
    void is_checkstate_save();
    void is_checkstate_2_subfolder();
    void spinBox_th_setting();
    void Material_red(const QString &gaugeoutfit, const QVariant &data_write);
    QString select_folder_location();
    // lineEdit_2 editingFinished: a folder typed by hand is stored when it
    // exists or can be created; otherwise the field shows the stored folder again.
    void save_folder_edited();

    // --- result tables
    // Columns of both tables sized so that every one of them is in view at
    // the window's default size; the input lines and date editors set up.
    void setUpResultTables();
    void setUpInputs();
    void dy_single();
    void dy_batch();
    void clear();
    void clear_batch();
    // post: kept with the row (in its title cell) for the download; none when unknown.
    void add_row(const QStringList &data, QTableWidget *table, const post::Post &post = post::Post());
    void start_du_sig_table(const QString &name_up, const QString &video_down, const QString &title_dy,
                            const post::Post &post = post::Post());
    // A single parse whose answer holds no post: a row without a check box,
    // its status "解析失败" with the cause as tooltip.
    void start_du_failed_row(const QString &name_up, const QString &video_down, const QString &title_dy,
                             const QString &cause);
    void add_failed_row(const QStringList &data, QTableWidget *table, const QString &cause);
    void start_du_table_batch(const BatchEntries &combined_lists, const QString &name_up_z,
                              const post::Posts &posts = post::Posts());
    // The post a row carries (an empty one when the row has none).
    static post::Post rowPost(QTableWidget *table, int row);
    static QString timestamp_to_date(qint64 timestamp);

    // --- selection and download launch
    void showContextMenu(const QPoint &pos);
    void showContextMenu_batch_dy(const QPoint &pos);
    void selectAllRows();
    void selectAllRows_3_batch();
    std::optional<SelectionList> check_selected_checkboxes(QTableWidget *table_index);
    void start_download();
    void start_download_dy_batch();

    // --- progress and completion
    void check_downloaders();
    void check_downloaders_batch();
    void update_progress(int progress);
    void update_progress_batch(int progress);
    void download_finished(int row);
    void download_finished_batch(int row);
    void down_error_b_dy_batch(int error_report_row);
    void down_error_b_dy_singe(int name);

    // --- history, stop and retry (SettingsStore.cpp, ReelwickDownload.cpp)
    void load_skip_downloaded();
    void is_checkstate_skip();
    void download_retrying(int row, int attempt, const QString &cause = QString());
    void download_retrying_batch(int row, int attempt, const QString &cause = QString());
    void stop_download();
    void stop_download_batch();
    void retry_failed();
    void retry_failed_batch();
    void open_save_folder();
    // Before a page's table is emptied: when downloads of that page still
    // run, asks the user; yes stops them (their rows no longer report into
    // the table) and gives true, no gives false.
    bool stopDownloadsOfPage(const QString &source);
    // Test seam: replaces the question asked by stopDownloadsOfPage (true: clear).
    std::function<bool()> clearConfirm;
    // The download queue of one page (made on first use).
    PageQueue *pageQueue(bool batch);
    PageQueue *m_queues[2] = {nullptr, nullptr};
    // Test seam: replaces QDesktopServices::openUrl for open_save_folder.
    std::function<bool(const QUrl &)> folderOpener;

    // --- version check and notices
    void Checkversion();
    void vi_new_button_ico();
    void vi_button_ico();
    void openDialog();
    void protocol();

    // Keeps a replaced worker alive until its thread ends, then frees it.
    void retireThread(QThread *thread);
    void sweepRetired();
    // A page's parse button reads "取消" while that page's worker runs; a
    // short GUI-thread check gives it its text back once the worker has ended.
    // A worker that ends without a word of its own leaves the label as it
    // was before the parse (never a stale "正在解析…").
    void watchParse(QThread *worker, QPushButton *button, QLabel *label, const QString &before);
    void checkParses();
    // A parse of the page whose button this is still runs.
    bool parseRunning(QPushButton *button) const;
    // Cancels the page's running parses ("已取消"); false when none runs.
    bool cancelParse(QPushButton *button);
    // True while a download of either page still has rows to finish.
    bool downloadsRunning() const;
    // Stops downloads and waits for every worker thread (used when closing).
    void shutdownWorkers();

    QString m_appDir;
    QList<QPointer<QThread>> m_threads;    // every worker thread handed to retireThread/trackThread
    QList<QPointer<QThread>> m_retired;    // replaced workers still to be freed
    bool m_sweepArmed = false;             // a sweep of m_retired is scheduled
    QPointer<QObject> m_versionCheck;      // the version check in flight, if any
    bool m_versionAtStart = false;         // the next check is the one made at start-up
    bool m_shutDown = false;
    bool m_closing = false;                // close has begun: no answer is acted upon any more
    QString m_savedFolder;                 // the save folder as stored (or the default)
    struct RunningParse {
        QPointer<QThread> worker;
        QPointer<QPushButton> button;
        QPointer<QLabel> label;
        QString before;   // the label's text before the parse began
        QString buttonText;  // the button's own text ("解析")
    };
    QList<RunningParse> m_parses;          // running parses of both pages
    bool m_parseCheckArmed = false;
    bool m_trustPrepared = false;          // the certificate reader has been started
    NetworkSettings *m_network = nullptr;  // settings page: request interval and proxy
    SigningSettings *m_signing = nullptr;  // settings page: "签名方式"
    FollowPage *m_follow = nullptr;        // the "关注" page and the batch page's follow controls
    HistoryPage *m_history = nullptr;      // the "下载记录" page, once shown

protected:
    void closeEvent(QCloseEvent *event) override;
    // After the first paint: the trusted certificates are read on a thread
    // of their own, so that neither the first parse nor the first download
    // waits for them, and the window's start does not either.
    void paintEvent(QPaintEvent *event) override;

public:

    // Records a started worker thread so that closing the window waits for it.
    void trackThread(QThread *thread);
};
