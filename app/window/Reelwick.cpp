#include "app/window/Reelwick.h"

#include "account/LoginCheck.h"
#include "app/AppDir.h"
#include "app/account/AccountSettings.h"
#include "app/follow/FollowPage.h"
#include "app/history/HistoryPage.h"
#include "app/settings/MediaSettings.h"
#include "app/settings/NetworkSettings.h"
#include "app/settings/SettingsValues.h"
#include "app/settings/SigningSettings.h"
#include "base/GuiCall.h"
#include "base/Profile.h"
#include "base/config.h"
#include "base/diag.h"
#include "net/HttpClient.h"

#include "download/Downloader.h"
#include "ui/AccountGroup.h"
#include "ui/DropDown.h"
#include "ui/MediaOptionsGroup.h"
#include "update/Notice.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <system_error>

Reelwick::Reelwick(const QString &appDir)
    : QWidget(nullptr)
{
    // 1. the form (ends on page 2 with the title "Form")
    setupUi(this);
    // 2.
    setWindowTitle(QStringLiteral("Reelwick"));
    // 3.
    version = VersionInformation::version;
    // 4.
    // While a page's parse runs its button reads "取消" and cancels it.
    connect(parse, &QPushButton::clicked, this, [this] {
        if (!cancelParse(parse))
            dy_single();
    });
    connect(batch_parse, &QPushButton::clicked, this, [this] {
        if (!cancelParse(batch_parse))
            dy_batch();
    });
    setUpInputs();
    setUpResultTables();
    // 5. always open on the single-parse page
    stackedWidget->setCurrentIndex(1);
    // 6.
    version_button->setToolTip(QStringLiteral("检查更新"));
    protocol_button->setToolTip(QStringLiteral("用户协议"));
    // 7. connections 3 to 12
    connect(Clear, &QPushButton::clicked, this, [this] { clear(); });
    connect(Clear_3, &QPushButton::clicked, this, [this] { clear_batch(); });
    connect(protocol_button, &QPushButton::clicked, this, [this] { protocol(); });
    connect(Download_button_3, &QPushButton::clicked, this, [this] { start_download_dy_batch(); });
    connect(Download_button, &QPushButton::clicked, this, [this] { start_download(); });
    connect(listWidget, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { cutoverSettingspage(item); });
    connect(save_button, &QPushButton::clicked, this, [this] { select_folder_location(); });
    connect(version_button, &QPushButton::clicked, this, [this] { Checkversion(); });
    connect(serial_checkbox, &QCheckBox::toggled, this, [this] { is_checkstate_save(); });
    connect(file_name_is_checkBox, &QCheckBox::toggled, this, [this] { is_checkstate_2_subfolder(); });
    // 8. working folders
    // The program's folder, or the user's data folder when the program's is
    // read-only (an installed program).
    const QString pathss_speech = appDir.isEmpty() ? workingDirectoryFromArgs() : appDir;
    m_appDir = pathss_speech;
    check_folders_exist({pathss_speech + QStringLiteral("/config_setting"),
                         pathss_speech + QStringLiteral("/save_video"),
                         pathss_speech + QStringLiteral("/upgradeconfig")});
    // The request profile lives beside the settings; the program only reads it.
    Profile::setCurrent(Profile::load(pathss_speech + QStringLiteral("/config_setting/profile.ini")));
    // 9. settings store
    settings = new QSettings(pathss_speech + QStringLiteral("/config_setting/config_Reelwick.ini"),
                             QSettings::IniFormat, this);
    // The request interval and the proxy (they apply to every request from here on).
    m_network = new NetworkSettings(settings, pathss_speech + QStringLiteral("/config_setting/profile.ini"), settings_content);
    // How requests are signed, and this installation's screen geometry.
    SigningSettings::applyStored(*settings);
    logincheck::installSelfLookup();
    m_signing = new SigningSettings(settings, findChild<QComboBox *>(QStringLiteral("comboBox_signing")), this);
    m_network->track = [this](QThread *t) { trackThread(t); };
    m_follow = new FollowPage(this);
    // The history page is made the first time it is shown.
    listWidget->addItem(QStringLiteral("下载记录"));
    // 10, 11. the toggled connections exist already: a stored "True" is written back once.
    if (const std::optional<bool> on = nameStatus_loading())
        serial_checkbox->setChecked(*on);
    if (const std::optional<bool> on = folder_Status_loading())
        file_name_is_checkBox->setChecked(*on);
    // skipping what the history knows: on unless switched off (loaded before
    // its saver is connected, so that a start writes nothing)
    load_skip_downloaded();
    // what a download saves of each post, and how it names the files
    media_group = new MediaOptionsGroup(groupBox_2);
    mediaSettings = new MediaSettings(settings, media_group, this);
    account_group = new AccountGroup(settings_content);
    // The settings page reads 保存, 下载 (with what a post saves), 账号, 网络, 签名.
    media_group->setTitle(QString());
    media_group->setStyleSheet(QStringLiteral("QGroupBox{border:none;margin:0;padding:0;}"));
    media_group->layout()->setContentsMargins(0, 0, 0, 0);
    verticalLayout_download->addWidget(media_group);
    verticalLayout_settingsRight->insertWidget(verticalLayout_settingsRight->indexOf(groupBox_signing), account_group);
    verticalLayout_settingsRight->insertWidget(verticalLayout_settingsRight->indexOf(groupBox_signing), m_network);
    account = new AccountSettings(account_group, pathss_speech, this);
    account->track = [this](QThread *t) { trackThread(t); };
    // The account's lists are listed on the batch page, from their address.
    account->openList = [this](const QString &address) {
        if (m_closing)
            return;
        lineEdit_5->setText(address);
        const QList<QListWidgetItem *> batchItem = listWidget->findItems(QStringLiteral("批量解析"), Qt::MatchExactly);
        if (!batchItem.isEmpty())
            listWidget->setCurrentItem(batchItem.first());
        stackedWidget->setCurrentIndex(2);
        cancelParse(batch_parse);
        dy_batch();
    };
    account->reportUnknownKeys();
    // 12. save folder
    if (settings->contains(QStringLiteral("SERVER/save_file"))) {
        // A comma in a hand-edited folder is no list separator. Stored again
        // as one text, the folder stays whole when the store next writes the
        // file (it would write the list back as "a, b").
        bool wasList = false;
        lineEdit_2->setText(storedSaveFolder(*settings, &wasList));
        if (wasList)
            Material_red(QStringLiteral("save_file"), lineEdit_2->text());
    } else {
        lineEdit_2->setText(pathss_speech + QStringLiteral("/save_video"));
    }
    m_savedFolder = lineEdit_2->text();
    connect(lineEdit_2, &QLineEdit::editingFinished, this, [this] { save_folder_edited(); });
    // 13, 14. loading the thread count does not write it back
    sinx_pu();
    connect(spinBox_th, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { spinBox_th_setting(); });
    // 15. the version check; it never blocks the window, its answer arrives
    // later. Without an update server there is nothing to ask: the buttons
    // get their plain icons and the status line stays empty.
    if (Profile::current().makerHost.trimmed().isEmpty()) {
        vi_button_ico();
    } else {
        m_versionAtStart = true;
        Checkversion();
    }
    // 16, 17.
    tableWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showContextMenu(pos); });
    tableWidget_3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tableWidget_3, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showContextMenu_batch_dy(pos); });
    // Every drop-down's highlighted item readable under the sheets.
    dropdown::styleAll(this);
}

Reelwick::~Reelwick()
{
    m_closing = true;
    shutdownWorkers();
}

bool Reelwick::downloadsRunning() const
{
    for (const QPointer<QThread> &t : m_threads) {
        if (const auto *d = qobject_cast<const Downloader *>(t.data()))
            if (!d->allDone())
                return true;
    }
    return false;
}

void Reelwick::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_trustPrepared)
        return;
    m_trustPrepared = true;
    // The window is up: a cookie of the profile is checked on a thread of its own.
    QTimer::singleShot(0, this, [this] {
        if (!m_shutDown && !m_closing && account && checkLoginAtStart)
            account->checkAtStart();
    });
    QTimer::singleShot(0, this, [this] {
        if (m_shutDown || m_closing)
            return;
        const QString extraCa = Profile::current().extraCaFile;
        QThread *reader = QThread::create([extraCa] { net::prepareTrust(extraCa); });
        reader->setParent(this);
        reader->setObjectName(QStringLiteral("prepareTrust"));
        trackThread(reader);
        reader->start(QThread::LowPriority);
    });
}

void Reelwick::closeEvent(QCloseEvent *event)
{
    if (downloadsRunning()) {
        bool leave = false;
        if (closeConfirm) {
            leave = closeConfirm();
        } else {
            const QMessageBox::StandardButton answer =
                QMessageBox::question(this, QStringLiteral("提示"), QStringLiteral("仍有下载未完成，确定退出吗？"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            leave = answer == QMessageBox::Yes;
        }
        if (!leave) {
            event->ignore();
            return;
        }
    }
    // From here on nothing new starts: a version answer still on its way is
    // dropped.
    m_closing = true;
    event->accept();
}

void Reelwick::watchParse(QThread *worker, QPushButton *button, QLabel *label, const QString &before)
{
    if (!worker || !button)
        return;
    QString buttonText = button->text();
    for (const RunningParse &p : qAsConst(m_parses))
        if (p.button == button)
            buttonText = p.buttonText;
    button->setText(QStringLiteral("取消"));
    m_parses.append({worker, button, label, before, buttonText});
    checkParses();
}

bool Reelwick::parseRunning(QPushButton *button) const
{
    for (const RunningParse &p : m_parses)
        if (p.button == button && p.worker && !p.worker->isFinished())
            return true;
    return false;
}

bool Reelwick::cancelParse(QPushButton *button)
{
    if (!parseRunning(button))
        return false;
    QString buttonText;
    QPointer<QLabel> label;
    for (int i = m_parses.size() - 1; i >= 0; --i) {
        const RunningParse p = m_parses.at(i);
        if (p.button != button)
            continue;
        m_parses.removeAt(i);
        buttonText = p.buttonText;
        label = p.label;
        if (p.worker)
            QMetaObject::invokeMethod(p.worker, "cancel", Qt::DirectConnection);
    }
    diag::out("已取消");
    if (label)
        label->setText(QStringLiteral("已取消"));
    button->setText(buttonText);
    return true;
}

void Reelwick::checkParses()
{
    // Looked up from the GUI thread, like the retired workers: an ending
    // thread posts nothing.
    for (int i = m_parses.size() - 1; i >= 0; --i) {
        const RunningParse ended = m_parses.at(i);
        if (ended.worker && !ended.worker->isFinished())
            continue;
        m_parses.removeAt(i);
        // The page comes back once what the worker handed over has been
        // shown, and only when no other worker of that page still runs.
        gui::afterWaiting([this, self = QPointer<Reelwick>(this), ended] {
            if (!self || !ended.button)
                return;
            for (const RunningParse &p : qAsConst(m_parses))
                if (p.button == ended.button)
                    return;
            ended.button->setText(ended.buttonText);
            if (ended.label && ended.label->text() == QStringLiteral("正在解析…"))
                ended.label->setText(ended.before);
        });
    }
    if (!m_parses.isEmpty() && !m_parseCheckArmed) {
        m_parseCheckArmed = true;
        QTimer::singleShot(50, this, [this] {
            m_parseCheckArmed = false;
            checkParses();
        });
    }
}

void Reelwick::check_folders_exist(const QStringList &folders)
{
    for (const QString &path : folders) {
        if (QFileInfo::exists(path)) {
            diag::out(QStringLiteral("文件夹 ") + path + QStringLiteral(" 已经存在"));
            continue;
        }
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path.toStdString()), ec);
        if (!ec) {
            diag::out(QStringLiteral("文件夹 ") + path + QStringLiteral(" 创建成功"));
        } else {
            // Start-up goes on without this folder; say which one and why.
            diag::out(QStringLiteral("文件夹 ") + path + QStringLiteral(" 创建失败:"),
                      QString::fromStdString(ec.message()));
        }
    }
}

void Reelwick::cutoverSettingspage(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text();
    if (text == QStringLiteral("软件设置")) {
        label_3->setText(text);
        stackedWidget->setCurrentIndex(0);
    } else if (text == QStringLiteral("单次解析")) {
        label_3->setText(text);
        stackedWidget->setCurrentIndex(1);
    } else if (text == QStringLiteral("软件详情")) {
        label_3->setText(text);
        stackedWidget->setCurrentIndex(3);
    } else if (text == QStringLiteral("批量解析")) {
        stackedWidget->setCurrentIndex(2);
        label_7->setText(text);
    } else if (text == QStringLiteral("下载记录")) {
        if (m_history)
            m_history->reload();
        else
            m_history = new HistoryPage(this);
        stackedWidget->setCurrentWidget(m_history->page);
    } else if (text == QStringLiteral("关注") && m_follow) {
        stackedWidget->setCurrentWidget(m_follow->page);
        m_follow->reload();
    }
}

void Reelwick::trackThread(QThread *thread)
{
    if (!thread)
        return;
    for (int i = m_threads.size() - 1; i >= 0; --i)
        if (!m_threads.at(i))
            m_threads.removeAt(i);
    if (!m_threads.contains(thread))
        m_threads.append(thread);
}

void Reelwick::retireThread(QThread *thread)
{
    if (!thread)
        return;
    if (!m_retired.contains(thread))
        m_retired.append(thread);
    sweepRetired();
}

void Reelwick::sweepRetired()
{
    // The GUI thread looks for the retired threads that have ended, rather
    // than waiting for QThread's own signal: an ending thread posts no event.
    for (int i = m_retired.size() - 1; i >= 0; --i) {
        const QPointer<QThread> t = m_retired.at(i);
        if (t && t->isRunning())
            continue;
        m_retired.removeAt(i);
        // What the thread handed over before it ended is delivered first.
        gui::afterWaiting([t] {
            if (t)
                t->deleteLater();
        });
    }
    if (!m_retired.isEmpty() && !m_sweepArmed) {
        m_sweepArmed = true;
        QTimer::singleShot(100, this, [this] {
            m_sweepArmed = false;
            sweepRetired();
        });
    }
}

void Reelwick::shutdownWorkers()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Every request ends at once; a download keeps its .part for a later try
    // and never leaves a partial file under a final name.
    net::setShuttingDown(true);
    for (const QPointer<QThread> &t : qAsConst(m_threads)) {
        if (t && t->metaObject()->indexOfMethod("stop()") >= 0)
            QMetaObject::invokeMethod(t, "stop", Qt::DirectConnection);
    }
    for (const QPointer<QThread> &t : qAsConst(m_threads)) {
        if (t)
            gui::waitServing(t);
    }
    // Every worker has ended: free the ones still held.
    for (const QPointer<QThread> &t : qAsConst(m_threads)) {
        if (t)
            delete t.data();
    }
    m_threads.clear();
    if (m_versionCheck && m_versionCheck->metaObject()->indexOfMethod("wait()") >= 0)
        QMetaObject::invokeMethod(m_versionCheck, "wait", Qt::DirectConnection);
    net::setShuttingDown(false);
}
