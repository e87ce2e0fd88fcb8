#pragma once
// The account section's behaviour: the login state line, the three ways a
// cookie reaches the profile file, "检查登录" (with the signing service when
// one is configured), "退出登录", the state turned to expired when a worker
// meets an expired login, the profile file's unknown keys, and the account's
// own lists ("我的喜欢", "我的收藏", "我的收藏夹…"), enabled while signed in.
#include "account/LoginCheck.h"
#include "base/Cookie.h"
#include "base/Profile.h"
#include "parsing/AccountLists.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AccountGroup;
class QThread;
class QWidget;

class AccountSettings : public QObject {
    Q_OBJECT
public:
    // appDir: the folder whose config_setting/ holds the profile file.
    AccountSettings(AccountGroup *group, const QString &appDir, QObject *parent = nullptr);
    ~AccountSettings() override;

    QString profilePath() const { return m_profilePath; }

    // The three sources (account::pasteCookies, importFromBrowser,
    // openSignIn); tests put their own in place.
    std::function<std::optional<QList<Cookie>>(QWidget *, const Profile &)> pasteSource;
    std::function<std::optional<QList<Cookie>>(QWidget *, const Profile &)> browserSource;
    std::function<bool(QWidget *, const Profile &, const QString &, std::function<void(const QList<Cookie> &)>,
                       QString *, std::function<void(const QString &)>)>
        signInSource;
    // Called with every thread the section starts (the window waits for them when it closes).
    std::function<void(QThread *)> track;
    // Lists the address on the batch page (set by the window).
    std::function<void(const QString &address)> openList;
    // The folder the user chooses among the account's (CollectFolderDialog::choose); tests put their own in place.
    std::function<std::optional<accountlist::Folder>(QWidget *, const QList<accountlist::Folder> &)> folderChooser;

    // The buttons.
    void signIn();
    void importFromBrowser();
    void pasteCookie();
    void checkLogin();
    void logout();
    // The account's lists: each hands its address to openList; a folder
    // after the folders were read and one was chosen.
    void listLikes();
    void listFavourites();
    void chooseFolder();
    // The words shown when the folders cannot be read, or there are none.
    static QString foldersFailedText() { return QStringLiteral("无法读取收藏夹"); }
    static QString noFoldersText() { return QStringLiteral("没有收藏夹"); }

    // Writes the cookies into the profile file (in force at once), then
    // checks the login. False when the file could not be written.
    bool storeCookies(const QList<Cookie> &list);
    // Once the window is up: a check of the login (not of the signing
    // service) when the profile holds a cookie.
    void checkAtStart();
    // A worker met an expired login.
    void markExpired();
    // The profile file's unknown sections and keys: one line each on
    // standard output, and the page's warning.
    void reportUnknownKeys();

    // The check in flight, if any.
    QPointer<QThread> check;
    // The reading of the folders in flight, if any.
    QPointer<QThread> folderRead;

private:
    // The login check on a thread of its own; withSigner: the signing
    // service too, when one is configured.
    void startCheck(bool withSigner);
    void setState(const logincheck::Result &r);
    void foldersRead(const accountlist::Folders &result);
    QPointer<AccountGroup> m_group;
    QString m_profilePath;
    QString m_configDir;
    quint64 m_generation = 0;   // a result of a check older than the state shown is dropped
};
