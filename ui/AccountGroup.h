#pragma once
// The settings page's account group "账号": the login state, the three ways
// to sign in ("登录抖音…", "从浏览器导入…", "粘贴 Cookie…"), "检查登录",
// "退出登录", the signing service's line, the profile file's warning and the
// account's own lists ("我的喜欢", "我的收藏", "我的收藏夹…").
#include <QGroupBox>

class QLabel;
class QPushButton;

class AccountGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit AccountGroup(QWidget *parent = nullptr);

    QLabel *state_label;          // "登录状态：…"
    QPushButton *signin_button;   // "登录抖音…"
    QPushButton *browser_button;  // "从浏览器导入…"
    QPushButton *paste_button;    // "粘贴 Cookie…"
    QPushButton *check_button;    // "检查登录"
    QPushButton *logout_button;   // "退出登录"
    QLabel *signer_label;         // "签名服务可用" or why not; empty until checked
    QLabel *warning_label;        // the profile file's unknown keys, or empty
    // The account's own lists, enabled while signed in.
    QPushButton *likes_button;      // "我的喜欢"
    QPushButton *favourites_button; // "我的收藏"
    QPushButton *folders_button;    // "我的收藏夹…"

    // The help of the group (its tooltip): what the cookie is for, and what
    // the maker's signing service is, which profile keys it needs and that
    // listing an author needs it.
    static QString helpText();
};
