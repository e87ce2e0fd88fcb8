#include "app/settings/NetworkSettings.h"

#include "base/GuiCall.h"
#include "base/Profile.h"
#include "base/ProfileFile.h"
#include "base/SecretMask.h"
#include "base/diag.h"
#include "net/Proxy.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThread>

namespace {
const QString kIntervalKey = QStringLiteral("network/request_interval_ms");
const QString kProxyKey = QStringLiteral("network/proxy");

} // namespace

void NetworkSettings::applyStored(QSettings &settings, const QString &profilePath)
{
    bool isNumber = false;
    const int ms = settings.value(kIntervalKey).toInt(&isNumber);
    if (isNumber && ms >= 0)
        Profile::change([ms](Profile &p) { p.requestIntervalMs = ms; });
    if (!settings.contains(kProxyKey))
        return;
    const QString proxy = settings.value(kProxyKey).toString().trimmed();
    if (net::proxyProblem(proxy))
        return;   // never taken, as before
    QString error;
    if (profilefile::storeProxy(profilePath, proxy, &error)) {
        settings.remove(kProxyKey);
        settings.sync();
        diag::out(QStringLiteral("代理设置已移入配置文件"), profilePath);
    } else {
        diag::out(QStringLiteral("无法写入配置文件"), profilePath, error);
        Profile::change([proxy](Profile &p) { p.proxy = proxy; });   // in force all the same, for this run
    }
}

NetworkSettings::NetworkSettings(QSettings *settings, const QString &profilePath, QWidget *parent)
    : QGroupBox(QStringLiteral("网络"), parent)
    , m_settings(settings)
    , m_profilePath(profilePath)
{
    setObjectName(QStringLiteral("network_group"));
    auto *grid = new QGridLayout(this);
    interval = new QDoubleSpinBox(this);
    interval->setObjectName(QStringLiteral("request_interval"));
    interval->setRange(0, 60);
    interval->setDecimals(1);
    interval->setSingleStep(0.5);
    proxy = new QLineEdit(this);
    proxy->setObjectName(QStringLiteral("proxy_edit"));
    proxy->setPlaceholderText(QStringLiteral("http://host:port 或 socks5://user:password@host:port；留空则使用系统代理"));
    testButton = new QPushButton(QStringLiteral("测试代理"), this);
    testButton->setObjectName(QStringLiteral("test_proxy_button"));
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("proxy_message"));
    grid->addWidget(new QLabel(QStringLiteral("请求间隔（秒）"), this), 0, 0);
    grid->addWidget(interval, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("代理"), this), 1, 0);
    grid->addWidget(proxy, 1, 1);
    grid->addWidget(testButton, 1, 2);
    grid->addWidget(message, 2, 0, 1, 3);

    applyStored(*m_settings, m_profilePath);
    const Profile p = Profile::current();
    interval->setValue(p.requestIntervalMs / 1000.0);
    m_proxy = p.proxy;
    proxy->setText(net::maskedProxy(m_proxy));
    connect(interval, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] { intervalChanged(); });
    connect(proxy, &QLineEdit::editingFinished, this, [this] { proxyEdited(); });
    connect(testButton, &QPushButton::clicked, this, [this] { testProxy(); });
}

void NetworkSettings::intervalChanged()
{
    const int ms = int(interval->value() * 1000 + 0.5);
    m_settings->setValue(kIntervalKey, ms);
    Profile::change([ms](Profile &p) { p.requestIntervalMs = ms; });
    diag::out(QStringLiteral("请求间隔已更新（毫秒）"), ms);
}

void NetworkSettings::proxyEdited()
{
    // A password left masked is the one in force.
    const QString value = net::unmaskedProxy(proxy->text().trimmed(), m_proxy);
    if (value == m_proxy) {
        proxy->setText(net::maskedProxy(m_proxy));
        return;
    }
    if (const std::optional<QString> why = net::proxyProblem(value)) {
        // The text may hold a password: it is masked before the line goes out.
        diag::setSecrets(QStringLiteral("proxy-typed"), proxySecrets(value));
        diag::out(QStringLiteral("代理地址无效"), *why);
        message->setText(QStringLiteral("代理地址无效"));
        proxy->setText(net::maskedProxy(m_proxy));
        return;
    }
    QString error;
    if (!profilefile::storeProxy(m_profilePath, value, &error)) {
        diag::out(QStringLiteral("无法写入配置文件"), m_profilePath, error);
        message->setText(QStringLiteral("无法写入配置文件，代理未更改"));
        proxy->setText(net::maskedProxy(m_proxy));
        return;
    }
    m_proxy = value;   // in force already (storeProxy)
    proxy->setText(net::maskedProxy(m_proxy));
    message->clear();
    diag::out(QStringLiteral("代理已更新"), value.isEmpty() ? QStringLiteral("（系统代理）") : value);
}

void NetworkSettings::testProxy()
{
    proxyEdited();
    if (check && !check->isFinished())
        return;  // the last test is still under way
    const QString value = m_proxy;
    const QString webHost = Profile::current().webHost;
    message->setText(QStringLiteral("正在测试代理…"));
    testButton->setEnabled(false);
    const QPointer<NetworkSettings> self(this);
    QThread *thread = QThread::create([self, value, webHost] {
        const net::ProxyCheck result = net::checkProxy(value, webHost);
        diag::out(QStringLiteral("测试代理"), net::proxyCheckText(result), outcome::diagnostic(result.failure));
        gui::postTo(self, [result](NetworkSettings *group) {
            group->message->setText(net::proxyCheckText(result));
            group->testButton->setEnabled(true);
        });
    });
    thread->setObjectName(QStringLiteral("proxyCheck"));
    check = thread;
    if (track)
        track(thread);
    thread->start();
    gui::deleteWhenFinished(thread);
}
