// Version check, icons, upgrade launcher and disclaimer.
//
// The check's request runs on a thread of its own (VersionCheck), so neither
// the start-up nor a click on version_button waits for the update server; its
// answer is handled here on the GUI thread in the usual order: the answer
// line, the version lines, the icons, the upgrade launcher, "发现新版本" and
// finally the notice in label_3.
#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "update/ByteRepr.h"
#include "update/Notice.h"
#include "update/SvgIcons.h"
#include "update/VersionCheck.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <exception>
#include <utility>

namespace {

const QString kCheckFailed = QStringLiteral("检查更新错误");
const QString kNoServer = QStringLiteral("未配置更新服务");

// Where the check's notice goes: label_3, except that the check made at
// start-up never replaces what the user's own action wrote there meanwhile.
struct Notice {
    bool atStart = false;
    QString before;  // label_3 when the check began
    void operator()(Reelwick *w, const QString &text) const
    {
        if (!w || (atStart && w->label_3->text() != before))
            return;
        w->label_3->setText(text);
    }
};

void checkFailed(const QPointer<Reelwick> &w, const Notice &say)
{
    diag::out(kCheckFailed);
    say(w, kCheckFailed);
}

// Steps 2 to 5 of the check, once the request has ended.
void handleAnswer(Reelwick *window, const net::Response &answer, const Notice &say)
{
    const QPointer<Reelwick> w(window);
    if (!answer.ok) {
        checkFailed(w, say);
        return;
    }
    diag::out(QStringLiteral("<Response [%1]>").arg(answer.status));
    if (answer.status != 200) {
        const QString text = QStringLiteral("版本检查请求出错，状态码：") + QString::number(answer.status);
        diag::out(text);
        say(w, text);
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        checkFailed(w, say);
        return;
    }
    const QJsonObject data = doc.object();
    if (!data.contains(QStringLiteral("update_available"))) {
        checkFailed(w, say);
        return;
    }
    if (versioncheck::truthy(data.value(QStringLiteral("update_available")))) {
        if (!data.contains(QStringLiteral("latest_version"))) {
            checkFailed(w, say);
            return;
        }
        const QString latest_version = versioncheck::textForm(data.value(QStringLiteral("latest_version")));
        diag::out(latest_version);
        if (!data.contains(QStringLiteral("update_url"))) {
            checkFailed(w, say);
            return;
        }
        diag::out(versioncheck::textForm(data.value(QStringLiteral("update_url"))));
        w->vi_new_button_ico();
        if (!w)
            return;
        say(w, QStringLiteral("有新版本待更新:") + latest_version);
    } else {
        w->vi_button_ico();
        say(w, QStringLiteral("当前为最新版本") + w->version);
    }
}

// Steps 1 to 5 of both icon builders; false when an icon could not be made.
bool setButtonIcons(Reelwick *w, const QByteArray &versionSvg)
{
    QIcon versionIcon;
    QIcon protocolIcon;
    // Optional icon files in the working directory come first.
    if (QFileInfo::exists(QStringLiteral("icon_version.svg")))
        versionIcon.addFile(QStringLiteral("icon_version.svg"));
    if (QFileInfo::exists(QStringLiteral("icon_protocol_button.svg")))
        protocolIcon.addFile(QStringLiteral("icon_protocol_button.svg"));
    const auto decode = [w](const QByteArray &svg) {
        return w->iconDecoder ? w->iconDecoder(svg) : QImage::fromData(svg);
    };
    const QImage versionImage = decode(versionSvg);
    const QImage protocolImage = decode(svgicons::documentIcon());
    if (versionImage.isNull() || protocolImage.isNull())
        return false;
    versionIcon.addPixmap(QPixmap::fromImage(versionImage), QIcon::Normal, QIcon::On);
    protocolIcon.addPixmap(QPixmap::fromImage(protocolImage), QIcon::Normal, QIcon::On);
    w->version_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    w->version_button->setIcon(versionIcon);
    w->protocol_button->setIcon(protocolIcon);
    return true;
}

} // namespace

void Reelwick::Checkversion()
{
    // A click while a check is under way is ignored: that check's answer
    // (and its launcher) is still to come.
    if (m_versionCheck)
        return;
    const Profile profile = Profile::current();
    if (profile.makerHost.trimmed().isEmpty()) {
        // Nothing to ask: say so instead of reporting a failed check.
        diag::out(kNoServer);
        label_3->setText(kNoServer);
        return;
    }
    Notice say;
    say.atStart = std::exchange(m_versionAtStart, false);
    say.before = label_3->text();
    auto *check = new VersionCheck(versioncheck::url(profile.makerHost, version), versioncheck::options(), this);
    m_versionCheck = check;
    connect(check, &VersionCheck::finished, this, [this, check, say] {
        const QPointer<Reelwick> self(this);
        // Once the window is closing no answer is acted upon: no box, no
        // upgrade program.
        if (!m_closing && !m_shutDown)
            handleAnswer(this, check->response(), say);
        // The window may have gone while the upgrade program ran; the check
        // then went with it.
        if (self && m_versionCheck == check) {
            m_versionCheck = nullptr;
            check->deleteLater();
        }
    });
    check->start();
}

void Reelwick::vi_new_button_ico()
{
    const QPointer<Reelwick> self(this);
    try {
        // A picture that cannot be made costs the badge, not the upgrade.
        if (!setButtonIcons(this, svgicons::updateBadge()))
            diag::out(QStringLiteral("新图标更新错误"));
        if (m_closing || m_shutDown)
            return;
        openDialog();
        if (!self)
            return;
        diag::out(QStringLiteral("发现新版本"));
    } catch (const std::exception &) {
        diag::out(QStringLiteral("新图标更新错误"));
    }
}

void Reelwick::vi_button_ico()
{
    try {
        if (!setButtonIcons(this, svgicons::versionIcon()))
            label_3->setText(QStringLiteral("图标更新错误"));
    } catch (const std::exception &) {
        label_3->setText(QStringLiteral("图标更新错误"));
    }
}

void Reelwick::openDialog()
{
    try {
        const QString path = applicationDirectory() + QStringLiteral("/upgradeconfig/Upgrade.exe");
        if (!QFileInfo::exists(path)) {
            diag::out(QStringLiteral("升级配置文件缺失"));
            notice::show(QStringLiteral("提示"), QStringLiteral("升级配置文件缺失！,重新安装可能会解决问题"));
            return;
        }
        QProcess child;
        child.setProgram(path);
        child.setArguments({});
        child.setInputChannelMode(QProcess::ForwardedInputChannel);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray out;
        QByteArray err;
        connect(&child, &QProcess::readyReadStandardOutput, &child, [&] { out += child.readAllStandardOutput(); });
        connect(&child, &QProcess::readyReadStandardError, &child, [&] { err += child.readAllStandardError(); });
        child.start();
        if (!child.waitForStarted(-1)) {
            // Something is there but it is no program (a folder, a file
            // without execute permission): only the problem is reported.
            diag::out(QStringLiteral("升级出现问题"));
            return;
        }
        diag::out(QStringLiteral("文件存在"));
        // The window keeps working while the upgrade program runs: wait in a
        // local event loop, which also drains both pipes as data arrives.
        QEventLoop loop;
        connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        if (child.state() != QProcess::NotRunning)
            loop.exec();
        // The loop also ends when the application quits; the program is
        // still waited for, as it always was.
        if (child.state() != QProcess::NotRunning)
            child.waitForFinished(-1);
        out += child.readAllStandardOutput();
        err += child.readAllStandardError();
        diag::out(QStringLiteral("输出信息"), byteRepr(out));
        diag::out(QStringLiteral("错误信息"), byteRepr(err));
    } catch (const std::exception &) {
        diag::out(QStringLiteral("升级出现问题"));
    }
}

void Reelwick::protocol()
{
    notice::show(QStringLiteral("提示"),
                 QStringLiteral("本软件仅供学习交流使用，请勿用于商业用途，下载的内容版权归原作者所有。\n\n ---PLOVR"));
}
