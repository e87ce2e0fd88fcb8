#include "app/settings/SigningSettings.h"

#include "base/Profile.h"
#include "base/diag.h"
#include "parsing/ApiRequest.h"

#include <QComboBox>
#include <QSettings>
#include <QSysInfo>
#include <algorithm>

namespace {
const QString kMethodKey = QStringLiteral("signing/method");
const QString kBrowserInfoKey = QStringLiteral("signing/browser_info");
const QString kBuiltIn = QStringLiteral("builtin");
const QString kService = QStringLiteral("service");
const QString kBrowser = QStringLiteral("browser");

Profile::Signer signerOf(const QString &method)
{
    if (method == kService)
        return Profile::Signer::Service;
    if (method == kBrowser)
        return Profile::Signer::Browser;
    return Profile::Signer::BuiltIn;
}
} // namespace

void SigningSettings::applyStored(QSettings &settings)
{
    Profile p = Profile::current();
    const QString method = settings.value(kMethodKey).toString();
    if (method == kBuiltIn)
        p.signer = Profile::Signer::BuiltIn;
    else if (method == kService || method == kBrowser)
        p.signer = signerOf(method);
    // A geometry written into the settings file by hand is taken as it is;
    // otherwise the installation's own, the same at every start (made from
    // the machine and the settings file's place, so a start writes nothing).
    QString info = settings.value(kBrowserInfoKey).toString();
    if (!platform::browserInfoFits(info))
        info = platform::installationBrowserInfo(QSysInfo::machineUniqueId() + settings.fileName().toUtf8());
    p.browserInfo = info;
    Profile::setCurrent(p);
}

SigningSettings::SigningSettings(QSettings *settings, QComboBox *combo, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_combo(combo)
{
    if (!m_combo)
        return;
    const Profile p = Profile::current();
    m_combo->clear();
    m_combo->addItem(builtInText(), kBuiltIn);
    // The service is offered only where the profile names one.
    if (p.namesSigningService())
        m_combo->addItem(serviceText(), kService);
    m_combo->addItem(browserText(), kBrowser);
    const QString current = p.usesPageSigner() ? kBrowser : p.usesSigningService() ? kService : kBuiltIn;
    m_combo->setCurrentIndex(std::max(0, m_combo->findData(current)));
    m_combo->setToolTip(QStringLiteral("内置签名：程序自己为每个请求签名（默认）；平台拒绝时，当前列表改用浏览器签名。\n"
                                       "签名服务：作者列表和合集由配置文件中的签名服务签名，其余请求仍由程序签名。\n"
                                       "浏览器签名：每个请求都从隐藏的抖音网页中发出，由平台自己的网页脚本签名"
                                       "（需要内嵌浏览器组件，较慢，网页打开时占用更多内存）。"));
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, &SigningSettings::chosen);
}

void SigningSettings::chosen(int index)
{
    if (!m_combo || index < 0)
        return;
    const QString method = m_combo->itemData(index).toString();
    Profile p = Profile::current();
    p.signer = signerOf(method);
    Profile::setCurrent(p);
    if (m_settings) {
        m_settings->setValue(kMethodKey, method);
        m_settings->sync();
    }
    diag::out(QStringLiteral("签名方式"), m_combo->itemText(index));
}
