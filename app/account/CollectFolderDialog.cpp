#include "app/account/CollectFolderDialog.h"

#include "base/InertText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CollectFolderDialog::CollectFolderDialog(const QList<accountlist::Folder> &folders, QWidget *parent)
    : QDialog(parent)
    , m_folders(folders)
{
    setWindowTitle(QStringLiteral("我的收藏夹"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("选择要获取的收藏夹："), this);
    layout->addWidget(hint);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("folder_list"));
    // The platform's names are shown as they are, never a control character of them.
    for (const accountlist::Folder &f : folders)
        list->addItem(inert::escaped(accountlist::folderText(f)));
    if (!folders.isEmpty())
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    listButton = buttons->addButton(QStringLiteral("获取列表"), QDialogButtonBox::AcceptRole);
    listButton->setEnabled(!folders.isEmpty());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

std::optional<accountlist::Folder> CollectFolderDialog::chosen() const
{
    const int row = list->currentRow();
    if (row < 0 || row >= m_folders.size())
        return std::nullopt;
    return m_folders.at(row);
}

std::optional<accountlist::Folder> CollectFolderDialog::choose(QWidget *parent, const QList<accountlist::Folder> &folders)
{
    CollectFolderDialog dialog(folders, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}
