#pragma once
// Lists the posts of one author, a collection or one of the account's lists
// (likes, favourites, a collect folder), page after page, on its own thread.
#include "base/RunGate.h"
#include "base/Outcome.h"
#include "base/Post.h"
#include "base/Profile.h"
#include "parsing/AccountLists.h"
#include "net/HttpClient.h"
#include "parsing/BatchEntry.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/SignatureClient.h"

#include <QDate>
#include <QDateEdit>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class Worker_dy_batach : public QThread {
    Q_OBJECT
public:
    ~Worker_dy_batach() override;
    Worker_dy_batach(QLineEdit *lineEdit_batch, QLabel *lable_notify_batch, QDateEdit *dateEdit,
                     QDateEdit *dateEdit_2);

    // Widgets of the batch page; touched only through the GUI thread.
    const QPointer<QLineEdit> lineEdit_batch;
    const QPointer<QLabel> lable_notify_batch;
    const QPointer<QDateEdit> dateEdit_begin;
    const QPointer<QDateEdit> dateEdit_2_end;

    void Judger();
    void url_title_dy_batch_time_new_oring_time(const QString &url_judget_batch, const QString &user_id_s);
    // body: a POST's form body (the favourites' pages); empty for GET.
    std::optional<QString> dy_batch_resp(const QString &url_judget_batch, const QString &user_id_batch,
                                         const QByteArray &body = QByteArray());

    // Local midnight of a date text in epoch milliseconds (qint64), or the
    // text "Error: " and the reason when the text does not parse.
    static QVariant date_to_timestamp(const QString &date_string,
                                      const QString &date_format = QStringLiteral("%Y/%m/%d"));
    // Local midnight of an editor's date in epoch milliseconds.
    static std::optional<qint64> date_to_timestamp(const QDate &date);

    // One exchange with the signing service: its parsed reply and the address as given.
    std::optional<QPair<QJsonObject, QString>> respon_xbogus(const QString &respon_url);
    static QString generate_token(const signing::Claims &payload, const QString &secret_key);

    // Texts of the status label: a page that keeps failing, a signature the
    // platform refuses, a listing with nothing to show.
    static QString giveUpText() { return QStringLiteral("多次获取失败已停止"); }
    static QString signatureRefusedText()
    {
        return QStringLiteral("平台拒绝了请求签名：签名方法可能已过期，请更新程序或改用签名服务");
    }
    static QString nothingVisibleText() { return QStringLiteral("该作者没有可见的作品（也可能是私密或已封禁的账号）"); }
    static QString refusedText() { return QStringLiteral("平台拒绝了请求，已停止获取"); }
    static QString reachedKnownText() { return QStringLiteral("已到上次下载的位置，停止获取"); }
    static QString cursorStuckText() { return QStringLiteral("游标未前进，停止获取"); }
    static QString loginExpiredText() { return QStringLiteral("登录已失效，请在「软件设置」中重新登录"); }
    // Texts of the account's lists: another user's likes that are not
    // shown, a list with nothing in it, a list of the account without a
    // sign-in, an account the platform did not name.
    static QString hiddenLikesText() { return QStringLiteral("该用户未公开喜欢列表"); }
    static QString emptyListText() { return QStringLiteral("列表中没有作品"); }
    static QString signInNeededText() { return QStringLiteral("请先在「软件设置」中登录抖音账号"); }
    static QString accountUnknownText() { return QStringLiteral("无法确认当前登录的账号"); }
    // Said once when the built-in signer's page was refused and the
    // platform's own page answered it: the rest of the listing goes there.
    static QString switchedToPageText() { return QStringLiteral("内置签名已被平台拒绝，已改用浏览器签名"); }

    // The input given directly instead of through the page's widgets (an
    // update of a followed author runs without them). Set before start.
    struct Input {
        QString address;
        QDate newer;   // the editors' default date: no newer bound
        QDate older;
    };
    void setInput(const Input &input) { m_input = input; }
    // Only what is new: an author's listing ends at the first post that is
    // not pinned and that known() says was downloaded before (known pinned
    // posts are left out); a collection is listed whole and its known posts
    // are left out. Set before start.
    using KnownPost = std::function<bool(const QString &awemeId, const QString &videoId)>;
    void setOnlyNew(KnownPost known) { m_known = std::move(known); }
    // Pages and status texts handed over on the worker's own thread instead
    // of through the GUI thread (used without a window). Set before start.
    // The page sink gets the page's entries, the author's name and the posts
    // of the entries (as result_batch_Dou).
    using PageSink = std::function<void(const BatchEntries &, const QString &, const post::Posts &)>;
    void setSinks(PageSink pages, std::function<void(const QString &)> status)
    {
        m_pageSink = std::move(pages);
        m_statusSink = std::move(status);
    }

    // How the listing ended, once the thread has finished.
    // "等待平台（N 秒后重试）": the status while a refused page waits ms before it is asked again.
    static QString waitingText(qint64 ms);
    enum class End { None, Complete, Range, Refused, Failed, Invalid, Stopped };
    End end() const { return m_end.load(); }
    // The last status text the worker set.
    QString lastStatus() const;

    // The pauses after a refused page (429, 403, an empty page after the
    // first), before the listing gives up.
    static QList<int> refusalPausesMs() { return {5000, 15000, 45000}; }
    // Tests: every pause of every worker made afterwards lasts this fraction.
    static void setPauseScale(double scale);

    // What is listed: an author's posts, a collection, or one of the
    // account's lists (likes, favourites, a collect folder).
    enum class ListKind { Author, Collection, Likes, Favourites, Folder };

    // The end rule of every listing, from a page alone: NoMore when the
    // platform says there is no further page (an author's next cursor 0;
    // has_more false for the others, likes without has_more: next cursor 0),
    // when the page holds no post at all (every post counts: a video,
    // images, neither) or when an author's first page names its own cursor
    // again; Stuck when the cursor does not move on (back in time for an
    // author from the second page on, forward for a collection, favourites
    // and a folder, anywhere but where it was for likes). pages counts this
    // page.
    enum class PageEnd { None, NoMore, Stuck };
    static PageEnd pageEnd(ListKind kind, const answer::Page &values, qint64 next, qint64 requested,
                           qint64 firstCursor, int pages);
    static PageEnd pageEnd(bool collection, const answer::Page &values, qint64 next, qint64 requested,
                           qint64 firstCursor, int pages)
    {
        return pageEnd(collection ? ListKind::Collection : ListKind::Author, values, next, requested, firstCursor,
                       pages);
    }

public slots:
    // Ends the listing early (used when the window closes): running requests
    // end, pauses end, no further page is requested.
    void stop();
    // GUI thread: stops the listing at the user's word; from then on the
    // worker writes nothing into its label (the pages already listed stay).
    void cancel();

signals:
    // posts: the posts of entries, in the same order (empty when the page was
    // read with the text patterns).
    void result_batch_Dou(BatchEntries entries, QString author, post::Posts posts);

protected:
    void run() override;

private:
    RunGate m_gate;  // held by run(); passed by the destructor
    bool stopping() const;
    // Sets the address and body of a listing's page at cursor.
    struct Listing;
    void pageAt(Listing &l, qint64 cursor) const;
    // Sets the page's status label (not after a cancel).
    void notify(const QString &text) const;
    std::atomic<bool> m_cancelled{false};
    // Sleeps up to ms, in short steps; false when the wait ended early because of a stop.
    bool pause(int ms) const;
    QString readLine() const;
    std::optional<QDate> readDate(const QPointer<QDateEdit> &editor) const;

    // A page the built-in signer signed and the platform refused as unsigned
    // (403 "Blocked by ArgusSecurityPlugin …", or an empty 200 twice) is
    // asked once more through the platform's own page; a good answer moves
    // the rest of the listing there. Otherwise the first answer stays, and
    // why the page could not help is kept for the listing's end text.
    net::Response builtInOrPage(const QString &address, const net::Headers &headers, const net::Options &options,
                                net::Response first, const QByteArray &body = QByteArray());
    // A failure text followed by why the platform's page could not help, if it was tried.
    QString withPageCause(const QString &text) const;

    // The cause of a page that arrived but cannot be read.
    outcome::Outcome unreadablePage(const QString &text, const QString &why) const;
    // Records how the listing ended; a listing that moved to the platform's
    // page says so in its last status text too.
    void finish(End end);
    // The address to list: the input's, or the page's line.
    QString inputAddress() const;
    // A share link is followed to the address it leads to.
    QString resolvedAddress(const QString &text);
    void listCollection(const QString &mixId);
    // One of the account's lists; the account's own likes are asked for
    // under its sec user id, which the platform names first.
    void listAccountList(const accountlist::Target &target);

    // The listing's steps, in the order the paging loop takes them for each
    // page: the page request (dy_batch_resp), the platform's refusal, the
    // page read, the posts picked (date filter, only-new), the hand-over,
    // the end rule. Every kind of listing goes through the same steps.
    struct ReadPage;
    struct Picked;
    enum class OnlyNew { Take, Leave, Stop };
    Listing startListing(const QString &firstPage, const QString &id) const;
    // A refused page: pauses and sets *again, or ends the listing.
    std::optional<End> refusal(Listing &l, const QString &text, bool *again);
    // Reads a page; an unreadable one throws (it is asked again), an expired
    // login ends the listing.
    std::optional<End> readListingPage(const Listing &l, const QString &text, ReadPage *read);
    bool inDateRange(const Listing &l, const BatchEntry &entry) const;
    OnlyNew onlyNew(const Listing &l, const answer::Page &values, int i) const;
    Picked pickPosts(const Listing &l, const answer::Page &values) const;
    void handOver(const Picked &picked, const QString &author);
    // Whether the listing ends after this page, and how; the texts are said.
    std::optional<End> endRule(const Listing &l, const answer::Page &values, qint64 next, bool reachedKnown);

    std::optional<Input> m_input;
    KnownPost m_known;
    PageSink m_pageSink;
    std::function<void(const QString &)> m_statusSink;
    std::atomic<End> m_end{End::None};
    mutable std::mutex m_statusLock;
    mutable QString m_lastStatus;
    QByteArray m_retryAfter;             // Retry-After of the last page received
    double m_pauseScale;
    QString m_mixId;                     // the collection being listed, if any
    ListKind m_kind = ListKind::Author;
    std::optional<accountlist::Target> m_list;   // the account's list being listed, if any
    QString m_listPage;                  // its page address (the Referer of its requests)

    Profile m_profile;
    std::atomic<bool> m_stop{false};
    outcome::Outcome m_failure;          // of the last failed page request
    outcome::Outcome m_signingFailure;   // of the last failed signing exchange
    long m_pageStatus = 0;               // status of the last page received
    bool m_pageTried = false;            // the platform's page was asked after a refusal
    bool m_throughPage = false;          // the rest of the listing goes through the platform's page
    QString m_pageUnavailable;           // "浏览器签名不可用：…" when the page could not help
};
