#include "app/account/BrowserImportDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

BrowserImportDialog::BrowserImportDialog(const QString &home, const QString &webHost,
                                         const browsers::SecretLookup &lookup, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("从浏览器导入"));
    auto *layout = new QVBoxLayout(this);
    status = new QLabel(QStringLiteral("正在读取浏览器的 Cookie…"), this);
    layout->addWidget(status);

    list = new QTreeWidget(this);
    list->setColumnCount(4);
    list->setHeaderLabels({QStringLiteral("浏览器"), QStringLiteral("配置"), QStringLiteral("Cookie 数"),
                           QStringLiteral("最晚到期")});
    list->setRootIsDecorated(false);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list, 1);

    message = new QLabel(this);
    message->setWordWrap(true);
    layout->addWidget(message);

    auto *buttons = new QDialogButtonBox(this);
    importButton = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    importButton->setEnabled(false);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &BrowserImportDialog::importChosen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &BrowserImportDialog::selectionChanged);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &BrowserImportDialog::importChosen);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &BrowserImportDialog::scanDone);
    resize(640, 360);

    // The job holds copies only: a dialog closed before it ends leaves it nothing to touch.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_watcher.setFuture(QtConcurrent::run([home, webHost, now, lookup] {
        return browsers::readAll(home, webHost, now, lookup);
    }));
}

BrowserImportDialog::~BrowserImportDialog()
{
    // The read goes on in the pool and its result is dropped.
    m_watcher.disconnect(this);
}

QString BrowserImportDialog::problemOf(const BrowserCookieRead &read)
{
    if (read.readable())
        return QString();
    QString cause = read.secretProblem;
    if (cause.isEmpty())
        cause = read.error;
    QString text = QStringLiteral("无法读取此浏览器的 Cookie，请改用 Firefox 导入、粘贴 Cookie 或登录抖音");
    if (!cause.isEmpty())
        text += QStringLiteral("（") + cause + QStringLiteral("）");
    return text;
}

void BrowserImportDialog::scanDone()
{
    m_found = m_watcher.result();
    m_scanning = false;
    status->setText(m_found.isEmpty() ? QStringLiteral("没有找到浏览器的 Cookie") : QString());
    status->setVisible(m_found.isEmpty());
    QTreeWidgetItem *first = nullptr;
    for (const BrowserProfileCookies &p : m_found) {
        const bool ok = p.read.readable();
        QString expiry;
        if (ok && !p.read.cookies.isEmpty()) {
            const qint64 newest = p.read.newestExpiry();
            expiry = newest > 0 ? QDateTime::fromSecsSinceEpoch(newest).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                : QStringLiteral("会话结束时");
        }
        auto *item = new QTreeWidgetItem(
            list, {p.profile.browser, p.profile.name,
                   ok ? QString::number(p.read.cookies.size()) : QStringLiteral("—"), expiry});
        item->setToolTip(0, p.profile.cookieFile);
        if (!first && ok && !p.read.cookies.isEmpty())
            first = item;
    }
    if (first)
        list->setCurrentItem(first);
    selectionChanged();
    emit scanned();
}

void BrowserImportDialog::selectionChanged()
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (row < 0 || row >= m_found.size()) {
        message->clear();
        importButton->setEnabled(false);
        return;
    }
    const BrowserCookieRead &read = m_found[row].read;
    message->setText(problemOf(read));
    importButton->setEnabled(read.readable() && !read.cookies.isEmpty());
}

void BrowserImportDialog::importChosen()
{
    const int row = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    if (row < 0 || row >= m_found.size() || !m_found[row].read.readable() || m_found[row].read.cookies.isEmpty())
        return;
    m_cookies = m_found[row].read.cookies;
    accept();
}
