#pragma once
// "签名方式" on the settings page: how the platform's web API requests are
// signed. "内置签名" signs every request here; "签名服务" (offered only when
// the profile names the maker's service) has the service sign the post-list
// and collection pages, every other request is still signed here;
// "浏览器签名" sends every request from inside the platform's own page (the
// sign-in library's page signer), which signs it. Stored at
// once under signing/method. The installation's screen-geometry string is
// its own, the same at every start; one written under signing/browser_info
// replaces it.
#include <QObject>
#include <QPointer>

class QComboBox;
class QSettings;

class SigningSettings : public QObject {
    Q_OBJECT
public:
    // Fills the drop-down from the profile in force and stores every choice.
    SigningSettings(QSettings *settings, QComboBox *combo, QObject *parent);

    // The stored choice and the installation's geometry put into the
    // profile in force (also used without a window). Writes nothing.
    static void applyStored(QSettings &settings);

    static QString builtInText() { return QStringLiteral("内置签名"); }
    static QString serviceText() { return QStringLiteral("签名服务"); }
    static QString browserText() { return QStringLiteral("浏览器签名"); }

    // GUI thread: the user's choice (public for tests).
    void chosen(int index);

private:
    QSettings *m_settings;
    QPointer<QComboBox> m_combo;
};
