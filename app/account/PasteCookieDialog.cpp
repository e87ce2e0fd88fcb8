/*
 * Builds the cookie dialog and keeps its found list in step with the input: each edit of the text
 * field, or a chosen file, is parsed by cookietext::parse for the profile's web host. showFound
 * then replaces m_cookies, the masked name list, the missing-names line and whether 保存 is enabled.
 * A paste is told from typing by the character count the document reports. Pasted text that yields
 * cookies is then cleared without being parsed again, so m_cookies keeps what was read.
 */
#include "app/account/PasteCookieDialog.h"

#include "account/CookieText.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A cookies.txt of a whole browser is some hundred KiB; anything far larger is no cookie file.
constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;
}

PasteCookieDialog::PasteCookieDialog(const QString &webHost, QWidget *parent)
    : QDialog(parent), m_webHost(webHost)
{
    setWindowTitle(QStringLiteral("粘贴 Cookie"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("粘贴 Cookie 请求头、name=value; … 或「复制为 cURL」的命令，"
                                           "也可以选择浏览器扩展导出的 cookies.txt 文件。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    text = new QPlainTextEdit(this);
    text->setPlaceholderText(QStringLiteral("Cookie: sessionid=…; ttwid=…"));
    layout->addWidget(text, 1);

    auto *fileRow = new QHBoxLayout;
    fileButton = new QPushButton(QStringLiteral("选择文件…"), this);
    fileLabel = new QLabel(this);
    fileRow->addWidget(fileButton);
    fileRow->addWidget(fileLabel, 1);
    layout->addLayout(fileRow);

    names = new QTreeWidget(this);
    names->setColumnCount(2);
    names->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
    names->setRootIsDecorated(false);
    names->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(names, 1);

    missing = new QLabel(this);
    missing->setWordWrap(true);
    layout->addWidget(missing);

    auto *buttons = new QDialogButtonBox(this);
    saveButton = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // How much the last change put in: a paste comes in one piece, typing
    // one character at a time.
    connect(text->document(), &QTextDocument::contentsChange, this,
            [this](int, int, int added) { m_added += added; });
    // textEdited reads and resets m_added, which the contentsChange handler above has summed for
    // the same edit.
    connect(text, &QPlainTextEdit::textChanged, this, &PasteCookieDialog::textEdited);
    connect(fileButton, &QPushButton::clicked, this, &PasteCookieDialog::chooseFile);
    resize(560, 480);
    // Starts in the empty state, with 没有找到 Cookie shown and 保存 disabled.
    showFound(QList<Cookie>());
}

void PasteCookieDialog::textEdited()
{
    // More than one character in one change counts as a paste: typing "a" adds 1, while pasting
    // "sessionid=x" adds 11.
    const bool pasted = m_added > 1;
    m_added = 0;
    // Any edit drops the name of a file read before, since the list now comes from the text.
    fileLabel->clear();
    const QList<Cookie> found = cookietext::parse(text->toPlainText(), m_webHost, QDateTime::currentSecsSinceEpoch());
    showFound(found);
    if (!pasted || found.isEmpty())
        return;
    // Read once, the pasted text leaves the screen: the list shows its names
    // with the values masked, and "保存" takes what was read.
    fileLabel->setText(QStringLiteral("已读取粘贴的内容（不再显示）"));
    // The clear is deferred to the event loop rather than done inside this textChanged handler;
    // signals are blocked so that it does not run textEdited again, which would parse the empty
    // field and replace the cookies just found with none.
    QTimer::singleShot(0, this, [this] {
        text->blockSignals(true);
        text->clear();
        text->blockSignals(false);
        // Blocking the field's signals leaves its document's contentsChange connected, so the
        // count the clear may add to is reset here.
        m_added = 0;
    });
}

bool PasteCookieDialog::loadFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened or is over 16 MiB leaves the list, m_cookies and the field as
    // they were.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) {
        fileLabel->setText(QStringLiteral("无法读取文件：") + QFileInfo(path).fileName());
        return false;
    }
    const QString content = QString::fromUtf8(f.readAll());
    // The file's cookies are taken without showing the file: a browser's
    // cookies.txt holds every site's secrets.
    text->blockSignals(true);
    // Emptied with signals blocked so that textEdited does not run, since it would parse the empty
    // field and clear fileLabel.
    text->clear();
    text->blockSignals(false);
    fileLabel->setText(QFileInfo(path).fileName());
    showFound(cookietext::parse(content, m_webHost, QDateTime::currentSecsSinceEpoch()));
    return true;
}

QString PasteCookieDialog::cookieFileFilter()
{
    return QStringLiteral("Cookie 文件 (*.txt *.json);;所有文件 (*)");
}

void PasteCookieDialog::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择文件…"), QString(),
                                                      cookieFileFilter());
    if (!path.isEmpty())
        loadFile(path);
}

void PasteCookieDialog::showFound(const QList<Cookie> &found)
{
    m_cookies = found;
    names->clear();
    for (const Cookie &c : found)
        new QTreeWidgetItem(names, {c.name, QStringLiteral("******")});
    if (found.isEmpty()) {
        missing->setText(QStringLiteral("没有找到 Cookie"));
    } else {
        // With cookies found, the line names what cookies::missingNames reports, joined with 、, or
        // 无 when it reports none.
        const QStringList absent = cookies::missingNames(found);
        missing->setText(QStringLiteral("缺少：") +
                         (absent.isEmpty() ? QStringLiteral("无") : absent.join(QStringLiteral("、"))));
    }
    saveButton->setEnabled(!found.isEmpty());
}
