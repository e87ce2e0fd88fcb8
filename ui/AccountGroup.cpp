/*
 * Builds the account group as a grid of labels and buttons, each with a fixed object name so it
 * can be found by name, and uses the static help text as the group's tooltip. Two local helpers
 * create every child with the group as parent, so the group owns and deletes them. The constructor
 * only builds widgets and starting texts and connects no signals; the three list buttons start
 * disabled, and nothing in this file enables them.
 */
#include "ui/AccountGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

QString AccountGroup::helpText()
{
    // One string of paragraphs starting with a tag, so the tooltip shows it formatted instead of
    // as raw tags.
    return QStringLiteral(
        "<p>登录后的 Cookie 写入 config_setting/profile.ini（cookie_detail、cookie_author，"
        "以及其中的 msToken → ms_token），保存后立即生效，无需重启。</p>"
        "<p><b>签名</b>：每个请求都由本程序按平台网页的方式签名（a_bogus，受保护的接口另加 webSign），"
        "登录即可使用全部功能，无需其他配置。「签名方式」可改为「签名服务」（配置文件中 maker/server_host "
        "等四项指定的软件作者签名服务，只为作者主页和合集的列表签名，从不接收 Cookie 或 msToken）"
        "或「浏览器签名」（由平台自己的网页发出请求）。</p>"
        "<p>「检查登录」同时显示正在使用的签名方式，使用签名服务时也检查它。</p>"
        "<p>「我的喜欢」「我的收藏」「我的收藏夹…」在登录后可用：把账号自己的列表地址填入「批量解析」页并开始获取；"
        "这些地址也可以「加入关注」。</p>");
}

AccountGroup::AccountGroup(QWidget *parent)
    : QGroupBox(QStringLiteral("账号"), parent)
{
    setObjectName(QStringLiteral("account_group"));
    setToolTip(helpText());
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    // Object names come from ASCII literals through Latin-1; parenting to the group means no
    // caller frees these widgets.
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Texts from the platform (a nickname, a status_msg) are never markup.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    state_label = label("account_state_label");
    state_label->setText(QStringLiteral("登录状态：未登录"));
    state_label->setWordWrap(true);
    signin_button = button("signin_button", QStringLiteral("登录抖音…"));
    browser_button = button("browser_import_button", QStringLiteral("从浏览器导入…"));
    paste_button = button("paste_cookie_button", QStringLiteral("粘贴 Cookie…"));
    check_button = button("check_login_button", QStringLiteral("检查登录"));
    logout_button = button("logout_button", QStringLiteral("退出登录"));
    signer_label = label("signer_label");
    warning_label = label("profile_warning_label");
    warning_label->setStyleSheet(QStringLiteral("color:#d03030;"));
    warning_label->setWordWrap(true);

    // Rows 0 to 4 follow the header's order: status across both columns, the sign-in methods and
    // actions in rows 1 to 3, and the warning across row 4.
    grid->addWidget(state_label, 0, 0, 1, 2);
    grid->addWidget(signin_button, 1, 0);
    grid->addWidget(browser_button, 1, 1);
    grid->addWidget(paste_button, 2, 0);
    grid->addWidget(check_button, 2, 1);
    grid->addWidget(logout_button, 3, 0);
    grid->addWidget(signer_label, 3, 1);
    grid->addWidget(warning_label, 4, 0, 1, 2);
    likes_button = button("likes_button", QStringLiteral("我的喜欢"));
    favourites_button = button("favourites_button", QStringLiteral("我的收藏"));
    folders_button = button("folders_button", QStringLiteral("我的收藏夹…"));
    // Disabled at start, whatever login state was saved; turning them on is left to whatever
    // tracks sign-in.
    for (QPushButton *b : {likes_button, favourites_button, folders_button}) {
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("登录后可用：在「批量解析」页获取此列表"));
    }
    grid->addWidget(likes_button, 5, 0);
    grid->addWidget(favourites_button, 5, 1);
    grid->addWidget(folders_button, 6, 0);
    // Row 7 holds nothing and takes all spare height, so rows 0 to 6 stay packed at the top when
    // the group is taller than its content.
    grid->setRowStretch(7, 1);
}
