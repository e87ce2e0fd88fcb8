#include "app/account/AccountSettings.h"

#include "app/account/AccountSources.h"
#include "app/account/CollectFolderDialog.h"
#include "base/GuiCall.h"
#include "base/LoginState.h"
#include "base/ProfileFile.h"
#include "base/diag.h"
#include "ui/AccountGroup.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>

AccountSettings::AccountSettings(AccountGroup *group, const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_group(group)
    , m_profilePath(appDir + QStringLiteral("/config_setting/profile.ini"))
    , m_configDir(appDir + QStringLiteral("/config_setting"))
{
    pasteSource = &account::pasteCookies;
    browserSource = &account::importFromBrowser;
    signInSource = &account::openSignIn;
    folderChooser = &CollectFolderDialog::choose;
    connect(group->signin_button, &QPushButton::clicked, this, [this] { signIn(); });
    connect(group->browser_button, &QPushButton::clicked, this, [this] { importFromBrowser(); });
    connect(group->paste_button, &QPushButton::clicked, this, [this] { pasteCookie(); });
    connect(group->check_button, &QPushButton::clicked, this, [this] { checkLogin(); });
    connect(group->logout_button, &QPushButton::clicked, this, [this] { logout(); });
    connect(group->likes_button, &QPushButton::clicked, this, [this] { listLikes(); });
    connect(group->favourites_button, &QPushButton::clicked, this, [this] { listFavourites(); });
    connect(group->folders_button, &QPushButton::clicked, this, [this] { chooseFolder(); });

    // A set cookie is checked once the window is up (checkAtStart).
    logincheck::Result r;
    r.state = Profile::current().cookieDetail.trimmed().isEmpty() ? logincheck::State::NoCookie
                                                                  : logincheck::State::Checking;
    setState(r);

    // A worker that meets an expired login says so from its own thread.
    const QPointer<AccountSettings> self(this);
    loginstate::setListener([self] { gui::postTo(self, [](AccountSettings *a) { a->markExpired(); }); });
}

AccountSettings::~AccountSettings() = default;

void AccountSettings::setState(const logincheck::Result &r)
{
    ++m_generation;
    if (!m_group)
        return;
    m_group->state_label->setText(logincheck::stateText(r));
    // The account's lists want a signed-in account.
    const bool signedIn = r.state == logincheck::State::SignedIn;
    m_group->likes_button->setEnabled(signedIn);
    m_group->favourites_button->setEnabled(signedIn);
    m_group->folders_button->setEnabled(signedIn && !folderRead);
}

void AccountSettings::listLikes()
{
    const accountlist::Target t{accountlist::Kind::Likes, accountlist::Target::selfName(), QString()};
    if (openList)
        openList(accountlist::pageAddress(Profile::current(), t));
}

void AccountSettings::listFavourites()
{
    const accountlist::Target t{accountlist::Kind::Favourites, accountlist::Target::selfName(), QString()};
    if (openList)
        openList(accountlist::pageAddress(Profile::current(), t));
}

void AccountSettings::chooseFolder()
{
    if (folderRead)
        return;
    const Profile p = Profile::current();
    if (m_group)
        m_group->folders_button->setEnabled(false);
    const QPointer<AccountSettings> self(this);
    QThread *thread = QThread::create([self, p] {
        const accountlist::Folders result = accountlist::fetchFolders(p);
        gui::postTo(self, [result](AccountSettings *a) { a->foldersRead(result); });
    });
    thread->setObjectName(QStringLiteral("collectFolders"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    folderRead = thread;
    if (track)
        track(thread);
    thread->start();
}

void AccountSettings::foldersRead(const accountlist::Folders &result)
{
    folderRead = nullptr;
    if (m_group)
        m_group->folders_button->setEnabled(m_group->likes_button->isEnabled());
    if (!result.failure.ok()) {
        diag::out(foldersFailedText(), outcome::diagnostic(result.failure));
        if (result.failure.kind == outcome::Kind::LoginExpired) {
            markExpired();
            return;
        }
        if (m_group)
            m_group->warning_label->setText(outcome::withCause(foldersFailedText(), result.failure));
        return;
    }
    if (result.folders.isEmpty()) {
        diag::out(noFoldersText());
        if (m_group)
            m_group->warning_label->setText(noFoldersText());
        return;
    }
    QWidget *parent = m_group ? m_group->window() : nullptr;
    const std::optional<accountlist::Folder> folder = folderChooser(parent, result.folders);
    if (!folder || !openList)
        return;
    const accountlist::Target t{accountlist::Kind::Folder, accountlist::Target::selfName(), folder->id};
    openList(accountlist::pageAddress(Profile::current(), t));
}

void AccountSettings::markExpired()
{
    logincheck::Result r;
    r.state = logincheck::State::Expired;
    setState(r);
    diag::out(logincheck::stateText(r));
}

bool AccountSettings::storeCookies(const QList<Cookie> &list)
{
    QString error;
    if (!profilefile::storeCookie(m_profilePath, cookies::header(list), &error)) {
        diag::out(QStringLiteral("无法写入配置文件"), m_profilePath, error);
        if (m_group)
            m_group->warning_label->setText(QStringLiteral("无法写入配置文件：") + error);
        return false;
    }
    // The names only: the values are secrets (and masked from now on).
    QStringList names;
    for (const Cookie &c : list)
        names << c.name;
    diag::out(QStringLiteral("Cookie 已保存"), names.join(QStringLiteral(", ")));
    checkLogin();
    return true;
}

void AccountSettings::signIn()
{
    QString error;
    const QPointer<AccountSettings> self(this);
    QWidget *parent = m_group ? m_group->window() : nullptr;
    const bool opened = signInSource(parent, Profile::current(), m_configDir,
                                     [self](const QList<Cookie> &list) {
                                         if (self)
                                             self->storeCookies(list);
                                     },
                                     &error,
                                     // The window could not load the page: the state line says why.
                                     [self](const QString &cause) {
                                         diag::out(QStringLiteral("登录窗口无法打开页面"), cause);
                                         if (self && self->m_group)
                                             self->m_group->state_label->setText(cause);
                                     });
    if (!opened) {
        diag::out(QStringLiteral("登录窗口无法打开"), error);
        if (m_group)
            m_group->warning_label->setText(error);
    }
}

void AccountSettings::importFromBrowser()
{
    QWidget *parent = m_group ? m_group->window() : nullptr;
    if (const std::optional<QList<Cookie>> list = browserSource(parent, Profile::current()))
        storeCookies(*list);
}

void AccountSettings::pasteCookie()
{
    QWidget *parent = m_group ? m_group->window() : nullptr;
    if (const std::optional<QList<Cookie>> list = pasteSource(parent, Profile::current()))
        storeCookies(*list);
}

void AccountSettings::logout()
{
    QString error;
    if (!profilefile::clearCookie(m_profilePath, &error)) {
        diag::out(QStringLiteral("无法写入配置文件"), m_profilePath, error);
        if (m_group)
            m_group->warning_label->setText(QStringLiteral("无法写入配置文件：") + error);
        return;
    }
    diag::out(QStringLiteral("退出登录"));
    logincheck::Result r;
    r.state = logincheck::State::NoCookie;
    setState(r);
    if (m_group)
        m_group->signer_label->clear();
}

void AccountSettings::checkAtStart()
{
    if (!Profile::current().cookieDetail.trimmed().isEmpty())
        startCheck(false);
}

void AccountSettings::checkLogin()
{
    // Nothing to check: the state says so again and the next line says how to sign in.
    if (Profile::current().cookieDetail.trimmed().isEmpty()) {
        logincheck::Result r;
        r.state = logincheck::State::NoCookie;
        setState(r);
        if (m_group)
            m_group->signer_label->setText(QStringLiteral("请先登录：登录抖音、从浏览器导入或粘贴 Cookie"));
        return;
    }
    startCheck(true);
}

void AccountSettings::startCheck(bool withSigner)
{
    const Profile p = Profile::current();
    if (p.cookieDetail.trimmed().isEmpty()) {
        logincheck::Result r;
        r.state = logincheck::State::NoCookie;
        setState(r);
        return;
    }
    if (check)
        return;   // the running check answers for this press too
    logincheck::Result checking;
    checking.state = logincheck::State::Checking;
    setState(checking);
    if (m_group)
        m_group->check_button->setEnabled(false);
    const quint64 generation = m_generation;
    const QPointer<AccountSettings> self(this);
    QThread *thread = QThread::create([self, p, generation, withSigner] {
        const logincheck::Result r = logincheck::check(p);
        if (r.failure.ok())
            diag::out(logincheck::stateText(r));
        else
            diag::out(logincheck::stateText(r), outcome::diagnostic(r.failure));
        // The service is asked only when it is the one in use.
        const bool service = withSigner && p.usesSigningService();
        const outcome::Outcome signing = service ? logincheck::checkSigner(p) : outcome::Outcome();
        const QString signerLine = logincheck::signingLine(p, signing);
        if (signing.ok())
            diag::out(signerLine);
        else
            diag::out(signerLine, outcome::diagnostic(signing));
        gui::postTo(self, [r, withSigner, signerLine, generation](AccountSettings *a) {
            if (a->m_group) {
                a->m_group->check_button->setEnabled(true);
                if (withSigner)
                    a->m_group->signer_label->setText(signerLine);
            }
            // A state set meanwhile (退出登录, a new cookie, an expired login) stands.
            if (generation == a->m_generation)
                a->setState(r);
        });
    });
    thread->setObjectName(QStringLiteral("loginCheck"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    check = thread;
    if (track)
        track(thread);
    thread->start();
}

void AccountSettings::reportUnknownKeys()
{
    const QStringList unknown = Profile::unknownKeysInFile(m_profilePath);
    for (const QString &key : unknown)
        diag::out(Profile::unknownKeyText(key));
    if (m_group && !unknown.isEmpty()) {
        m_group->warning_label->setText(Profile::unknownKeyText(unknown.join(QStringLiteral("、"))));
        m_group->warning_label->setToolTip(m_group->warning_label->text());
    }
}
