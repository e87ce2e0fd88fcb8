#pragma once
// "从浏览器导入…": every browser profile of the user with the number of the
// platform's cookies in it and the newest expiry; "导入" takes the chosen
// one's cookies. The stores are read off the GUI thread (a copy of each is
// made first, which takes a moment for a large one); the list fills in when
// they are read.
#include "account/BrowserProfiles.h"
#include "base/Cookie.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

class BrowserImportDialog : public QDialog {
    Q_OBJECT
public:
    // home: the user's home folder; lookup: the Secret Service (tests give a fake).
    BrowserImportDialog(const QString &home, const QString &webHost, const browsers::SecretLookup &lookup,
                        QWidget *parent = nullptr);
    ~BrowserImportDialog() override;

    bool scanning() const { return m_scanning; }
    // The profiles read, in the list's order.
    QList<BrowserProfileCookies> found() const { return m_found; }
    // The chosen profile's cookies (what "导入" hands back).
    QList<Cookie> cookies() const { return m_cookies; }

    // The message of a profile whose cookies cannot be imported ("" when they can).
    static QString problemOf(const BrowserCookieRead &read);

    QLabel *status;
    QTreeWidget *list;
    QLabel *message;
    QPushButton *importButton;

signals:
    void scanned();

private:
    void scanDone();
    void selectionChanged();
    void importChosen();

    QFutureWatcher<QList<BrowserProfileCookies>> m_watcher;
    QList<BrowserProfileCookies> m_found;
    QList<Cookie> m_cookies;
    bool m_scanning = true;
};
