#pragma once
// "粘贴 Cookie…": the user pastes a Cookie header, bare "name=value; ..."
// text or a "Copy as cURL" command, or picks a cookies.txt file with
// "选择文件…". The dialog lists the names of the cookies it found (never their
// values) and which of the names the platform's requests rely on are missing;
// "保存" accepts. Pasted text that held cookies is cleared from the field
// once read (like a chosen file, it is never shown).
#include "base/Cookie.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class PasteCookieDialog : public QDialog {
    Q_OBJECT
public:
    PasteCookieDialog(const QString &webHost, QWidget *parent = nullptr);

    // The cookies found (what "保存" hands back).
    QList<Cookie> cookies() const { return m_cookies; }

    // Takes the platform's cookies of a cookies.txt file (or of any text file
    // in one of the pasted forms). False, with the reason shown, when the file
    // cannot be read.
    bool loadFile(const QString &path);
    // "选择文件…"
    void chooseFile();
    // The chooser's filters: cookies.txt and browser-extension JSON exports, or any file.
    static QString cookieFileFilter();

    QPlainTextEdit *text;
    QPushButton *fileButton;
    QLabel *fileLabel;
    QTreeWidget *names;
    QLabel *missing;
    QPushButton *saveButton;

private:
    void textEdited();
    void showFound(const QList<Cookie> &found);

    QString m_webHost;
    QList<Cookie> m_cookies;
    int m_added = 0;   // characters the field took since it was last read
};
