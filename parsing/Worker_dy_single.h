#pragma once
// The single-link parse worker: resolves a pasted share link to the video's
// aweme id, asks the detail API for the video's data and hands the download
// address, title and author name to the window with one signal.
#include "base/RunGate.h"
#include "net/HttpClient.h"
#include "base/Outcome.h"
#include "base/Post.h"
#include "base/Profile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <optional>

class Worker_dy_single : public QThread {
    Q_OBJECT
public:
    ~Worker_dy_single() override;
    // The input line and the status label of the single-parse page. The
    // pasted text is taken here, on the GUI thread, so that a later edit of
    // the input line cannot change what this worker parses.
    Worker_dy_single(QLineEdit *lineEdit, QLabel *lable_3_notify);

    const QPointer<QLineEdit> lineEdit;
    const QPointer<QLabel> lable_3_notify;

    // Reads and checks the pasted text and starts the parse.
    void Judger();
    // Resolves the share address and fetches the detail API: the response
    // text, the marker "视频号获取失败", or nothing after a failed request.
    std::optional<QString> dy_single_resp(const QString &address);
    // Fetches the detail API for an aweme id: the response text, or nothing
    // after a failed request (its outcome kept for the failure texts).
    std::optional<QString> detail_resp(const QString &awemeId);
    // Runs dy_single_resp, takes the three values out of the response and
    // emits result_signal_Dou.
    void url_title_dy_single_time_new_oring(const QString &address);
    // The same for an aweme id taken from a web video address (no share link to resolve).
    void parse_aweme_id(const QString &awemeId);

signals:
    // The post: everything its answer lists (its aweme id at least, when known).
    void result_signal_Dou(QString author, QString address, QString title, post::Post post);
    // An answer arrived but holds no post to download: the row's texts as
    // found (or their placeholders) and the cause in the user's words.
    void result_failed_Dou(QString author, QString address, QString title, QString cause);

public slots:
    // Ends a request in flight at once (used when the window closes); the
    // parse then ends through its failure path.
    void stop();
    // GUI thread: ends the parse at the user's word; from then on the worker
    // writes nothing into its label and adds no row.
    void cancel();

protected:
    void run() override;

private:
    RunGate m_gate;  // held by run(); passed by the destructor
    // Writes one diagnostic line with the profile's cookie and token values
    // blanked out (response texts may echo them).
    void say(const QString &line) const;
    void notify(const QString &text) const;
    // The request failure: its lines and label texts.
    void requestFailed(const outcome::Outcome &failure);
    // Takes the values out of a detail text, emits the row and says how it went.
    void deliver(const std::optional<QString> &R);
    QString m_awemeId;            // of the detail asked for
    net::Options requestOptions() const;

    QString m_pastedText;
    outcome::Outcome m_failure;   // of the last failed request
    long m_detailStatus = 0;      // status of the detail answer (for stdout only)
    Profile m_profile;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_cancelled{false};
};
