#pragma once
// Lists the posts of one author, page after page, on its own thread.
#include "base/RunGate.h"
#include "base/Outcome.h"
#include "base/Profile.h"
#include "parsing/BatchEntry.h"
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
    std::optional<QString> dy_batch_resp(const QString &url_judget_batch, const QString &user_id_batch);

    // Local midnight of a date text in epoch milliseconds (qint64), or the
    // text "Error: " and the reason when the text does not parse.
    static QVariant date_to_timestamp(const QString &date_string,
                                      const QString &date_format = QStringLiteral("%Y/%m/%d"));
    // Local midnight of an editor's date in epoch milliseconds.
    static std::optional<qint64> date_to_timestamp(const QDate &date);

    // One exchange with the signing service: its parsed reply and the address as given.
    std::optional<QPair<QJsonObject, QString>> respon_xbogus(const QString &respon_url);
    static QString generate_token(const signing::Claims &payload, const QString &secret_key);

    // Texts of the status label when a page keeps failing and when no signing
    // server is configured.
    static QString giveUpText() { return QStringLiteral("多次获取失败已停止"); }
    static QString noSignerText() { return QStringLiteral("签名服务未配置"); }

public slots:
    // Ends the listing early (used when the window closes): running requests
    // end, pauses end, no further page is requested.
    void stop();
    // GUI thread: stops the listing at the user's word; from then on the
    // worker writes nothing into its label (the pages already listed stay).
    void cancel();

signals:
    void result_batch_Dou(BatchEntries entries, QString author);

protected:
    void run() override;

private:
    RunGate m_gate;  // held by run(); passed by the destructor
    bool stopping() const;
    // Sets the page's status label (not after a cancel).
    void notify(const QString &text) const;
    std::atomic<bool> m_cancelled{false};
    // Sleeps up to ms, in short steps; false when the wait ended early because of a stop.
    bool pause(int ms) const;
    QString readLine() const;
    std::optional<QDate> readDate(const QPointer<QDateEdit> &editor) const;

    // The cause of a page that arrived but cannot be read.
    outcome::Outcome unreadablePage(const QString &text, const QString &why) const;

    Profile m_profile;
    std::atomic<bool> m_stop{false};
    outcome::Outcome m_failure;          // of the last failed page request
    outcome::Outcome m_signingFailure;   // of the last failed signing exchange
    long m_pageStatus = 0;               // status of the last page received
};
