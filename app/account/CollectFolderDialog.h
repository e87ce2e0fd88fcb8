#pragma once
// "我的收藏夹…": the account's collect folders, each with its number of
// posts; the chosen one is listed on the batch page.
#include "parsing/AccountLists.h"

#include <QDialog>
#include <QList>
#include <optional>

class QListWidget;
class QPushButton;

class CollectFolderDialog : public QDialog {
    Q_OBJECT
public:
    CollectFolderDialog(const QList<accountlist::Folder> &folders, QWidget *parent = nullptr);

    // The folder chosen (the current row), if any.
    std::optional<accountlist::Folder> chosen() const;

    QListWidget *list;
    QPushButton *listButton;   // "获取列表"

    // Modal: the folder the user chose, nothing when cancelled.
    static std::optional<accountlist::Folder> choose(QWidget *parent, const QList<accountlist::Folder> &folders);

private:
    QList<accountlist::Folder> m_folders;
};
