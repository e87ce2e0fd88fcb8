#include "app/CommandLine.h"

#include "account/LoginCheck.h"
#include "app/AppDir.h"
#include "app/StartupEnvironment.h"
#include "app/account/PageSignerClient.h"
#include "app/follow/FollowUpdater.h"
#include "app/settings/MediaSettings.h"
#include "app/settings/NetworkSettings.h"
#include "app/settings/SettingsValues.h"
#include "app/settings/SigningSettings.h"
#include "base/Profile.h"
#include "base/diag.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>

namespace commandline {

QString helpText()
{
    return QStringLiteral(
        "用法: reelwick [选项]\n"
        "不带选项时打开窗口。\n"
        "\n"
        "  --update-followed  不打开窗口，更新\"关注\"页中的每个作者、合集和账号列表（喜欢、收藏）：只获取新作品，\n"
        "                     按\"软件设置\"下载到保存文件夹。每个作者和每个文件输出一行，\n"
        "                     最后输出\"更新完成：作者 N，新作品 M，成功 X，失败 Y\"。\n"
        "                     退出状态：0 全部成功，1 有失败，2 无法开始（没有配置文件、下载记录不可用\n"
        "                     或被其他程序占用、另一个更新正在进行）。\n"
        "  -h, --help         显示本帮助\n");
}

namespace {

int updateFollowed(int &argc, char **argv)
{
    // No window, and no display needed: the offscreen platform, on which the
    // platform's page (the page signer) can still run, drawn on the CPU.
    StartupEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Reelwick"));
    // Standard output carries the results; the diagnostic lines go to standard error.
    diag::toStandardError(true);
    const QString appDir = workingDirectoryFromArgs();
    const QString profileFile = appDir + QStringLiteral("/config_setting/profile.ini");
    if (!QFileInfo(profileFile).isFile()) {
        diag::writeResult(QStringLiteral("无法开始：没有配置文件 ") + profileFile);
        return 2;
    }
    Profile::setCurrent(Profile::load(profileFile));
    for (const QString &key : Profile::unknownKeysInFile(profileFile))
        diag::out(Profile::unknownKeyText(key));
    QSettings settings(appDir + QStringLiteral("/config_setting/config_Reelwick.ini"), QSettings::IniFormat);
    NetworkSettings::applyStored(settings, profileFile);
    SigningSettings::applyStored(settings);
    logincheck::installSelfLookup();
    pagesigner::installAtStart();

    Downloader::Fixed fixed;
    fixed.folder = settings.contains(QStringLiteral("SERVER/save_file")) ? storedSaveFolder(settings)
                                                                        : appDir + QStringLiteral("/save_video");
    fixed.threads = storedThreadCount(settings.value(QStringLiteral("SERVER/Threads")), 1, 99).value_or(5);
    fixed.serial = storedOption(settings.value(QStringLiteral("SERVER/NamingModeStatus")));
    fixed.subfolder = storedOption(settings.value(QStringLiteral("SERVER/Iterationfolder")));
    QDir().mkpath(fixed.folder);

    std::optional<QList<history::Followed>> entries;
    {
        history::History history(FollowUpdater::historyFile(appDir));
        entries = history.followed();
        history.close();
    }
    if (!entries) {
        diag::writeResult(QStringLiteral("无法开始：下载记录不可用 ") + FollowUpdater::historyFile(appDir));
        return 2;
    }

    FollowUpdater updater(appDir, fixed);
    // What a post saves besides its video, as on the batch page.
    updater.setMediaOptions(MediaSettings::stored(settings));
    QObject::connect(&updater, &FollowUpdater::entryEnded, &app,
                     [](const QString &address, const QString &result, int, bool) {
                         diag::writeResult(address + QStringLiteral("：") + result);
                     });
    QObject::connect(&updater, &FollowUpdater::fileEnded, &app, [](const QString &title, bool ok, const QString &cause) {
        diag::writeResult(QStringLiteral("文件：") + title + QStringLiteral("：") +
                          (ok ? QStringLiteral("下载完成")
                              : QStringLiteral("下载错误") + (cause.isEmpty() ? QString() : QStringLiteral("（") + cause + QStringLiteral("）"))));
    });
    // The platform's page took over a listing, or could not: said on its own line.
    QObject::connect(&updater, &FollowUpdater::listingNotice, &app, [](const QString &address, const QString &text) {
        diag::writeResult(address + QStringLiteral("：") + text);
    });
    QObject::connect(&updater, &FollowUpdater::finished, &app, [] { QCoreApplication::quit(); });
    if (entries->isEmpty()) {
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    } else {
        // Another update running, or a history that cannot be written: the
        // run could not start, and nothing was downloaded.
        const FollowUpdater::Start started = updater.start(*entries);
        if (started != FollowUpdater::Start::Started) {
            diag::writeResult(FollowUpdater::startText(started));
            return 2;
        }
    }
    app.exec();
    const FollowUpdater::Totals t = updater.totals();
    diag::writeResult(QStringLiteral("更新完成：作者 %1，新作品 %2，成功 %3，失败 %4")
                          .arg(t.entries)
                          .arg(t.newPosts)
                          .arg(t.succeeded)
                          .arg(t.failed + t.failedEntries));
    return t.failed + t.failedEntries > 0 ? 1 : 0;
}

} // namespace

std::optional<int> run(int &argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            const QByteArray text = helpText().toUtf8();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            return 0;
        }
        if (arg == "--update-followed")
            return updateFollowed(argc, argv);
    }
    return std::nullopt;
}

} // namespace commandline
