#pragma once
// Following authors and collections: the "关注" page (its table, "全部更新"
// and the table's context menu), and on the batch page the check box
// "只获取新作品" and the button "加入关注". Built onto the window's form by
// the window with one call.
#include "app/follow/FollowUpdater.h"

#include <QObject>
#include <QPointer>
#include <functional>

struct Profile;
class QCheckBox;
class QLabel;
class QPushButton;
class QSettings;
class QTableWidget;
class QWidget;
class Reelwick;

class FollowPage : public QObject {
    Q_OBJECT
public:
    explicit FollowPage(Reelwick *window);

    QWidget *page = nullptr;            // the "关注" page of the stacked widget
    QTableWidget *table = nullptr;      // 名称, 地址, 上次更新, 新作品
    QPushButton *updateAll = nullptr;   // "全部更新"
    QLabel *status = nullptr;
    QCheckBox *onlyNew = nullptr;       // batch page: "只获取新作品"
    QPushButton *follow = nullptr;      // batch page: "加入关注"
    FollowUpdater *updater = nullptr;

    // Slots (public for tests).
    void addFollowed();                 // the batch page's address, once
    void updateAllEntries();
    void updateEntry(const QString &address);
    void removeEntry(const QString &address);
    void reload();                      // the table from the history
    void showMenu(const QPoint &pos);
    // An address "加入关注" takes: an author's page, a collection or a short
    // link, not a single post's page.
    static bool followable(const Profile &profile, const QString &address);

private:
    void run(const QList<history::Followed> &entries);
    int rowOf(const QString &address) const;
    Reelwick *m_window;
};
