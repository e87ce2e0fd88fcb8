#include "parsing/Worker_dy_single.h"

#include "base/GuiCall.h"
#include "base/LoginState.h"
#include "base/diag.h"
#include "net/HttpClient.h"
#include "net/RequestPace.h"
#include "parsing/ApiRequest.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/PlatformProfile.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const QString kNoAwemeId = QStringLiteral("视频号获取失败");

} // namespace

Worker_dy_single::Worker_dy_single(QLineEdit *lineEdit, QLabel *lable_3_notify)
    : QThread(nullptr)
    , lineEdit(lineEdit)
    , lable_3_notify(lable_3_notify)
    , m_profile(Profile::current())
{
    qRegisterMetaType<post::Post>("post::Post");
    const QPointer<QLineEdit> input = lineEdit;
    m_pastedText = gui::read([input] { return input ? input->text() : QString(); });
}

void Worker_dy_single::stop() { m_abort = true; }

void Worker_dy_single::cancel()
{
    m_cancelled = true;
    stop();
}

Worker_dy_single::~Worker_dy_single() { m_gate.pass(); }

void Worker_dy_single::run()
{
    const auto running = m_gate.enter();
    try {
        Judger();
    } catch (...) {
        // Nothing may leave the thread body.
        diag::out("数据获取错误");
        notify(QStringLiteral("数据获取错误,请重新尝试"));
    }
}

void Worker_dy_single::say(const QString &line) const
{
    // diag masks every secret of the profile in force, on every line.
    diag::out(line);
}

void Worker_dy_single::notify(const QString &text) const
{
    // Applied on the GUI thread, where a cancel is made: nothing said after
    // the cancel reaches the label.
    gui::postTo(QPointer<Worker_dy_single>(const_cast<Worker_dy_single *>(this)), [text](Worker_dy_single *self) {
        if (!self->m_cancelled && self->lable_3_notify)
            self->lable_3_notify->setText(text);
    });
}

void Worker_dy_single::Judger()
{
    const QString text = m_pastedText;
    say(text);
    if (!platform::pattern::shortHost(m_profile.shortHost).match(text).hasMatch()) {
        // The platform's own video address needs no share link: its id is in it.
        if (const std::optional<QString> awemeId = platform::webVideoId(m_profile, text)) {
            parse_aweme_id(*awemeId);
            return;
        }
        notify(QStringLiteral("链接不合法"));
        return;
    }
    // The first http(s) address in the text, whichever host it names.
    const std::optional<QString> address = platform::firstValue(platform::pattern::shareAddress(), text);
    if (!address) {
        // The short-link host is named but there is no address to follow.
        notify(QStringLiteral("链接不合法"));
        return;
    }
    say(*address);
    diag::out("抖音单次链接");
    url_title_dy_single_time_new_oring(*address);
}

net::Options Worker_dy_single::requestOptions() const
{
    net::Options options = net::defaultOptions();
    options.connectTimeoutMs = m_profile.connectTimeoutMs;
    options.stallTimeoutMs = m_profile.stallTimeoutMs;
    options.bufferedTimeoutMs = m_profile.requestTimeoutMs;
    options.extraCaFile = m_profile.extraCaFile;
    options.abort = &m_abort;
    return options;
}

void Worker_dy_single::requestFailed(const outcome::Outcome &failure)
{
    m_failure = failure;
    const QString detail = failure.detail.isEmpty() ? QString() : QLatin1Char(' ') + failure.detail;
    say(outcome::withCause(QStringLiteral("请求错误"), failure) + detail);
    notify(outcome::withCause(QStringLiteral("请求错误错误,请重新尝试"), failure));
}

std::optional<QString> Worker_dy_single::dy_single_resp(const QString &address)
{
    try {
        // The share link is resolved with the client's own headers only.
        const net::Response share = net::get(address, {}, requestOptions());
        if (!share.ok) {
            requestFailed(share.failure());
            return std::nullopt;
        }
        say(share.finalUrl);

        std::optional<QString> awemeId = platform::firstValue(platform::pattern::awemeId(), share.finalUrl);
        // A share link of an image post leads to its note page.
        if (!awemeId)
            awemeId = platform::noteId(share.finalUrl);
        if (!awemeId)
            return kNoAwemeId;
        return detail_resp(*awemeId);
    } catch (const std::exception &e) {
        requestFailed(outcome::Outcome::fail(outcome::Kind::Other, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

std::optional<QString> Worker_dy_single::detail_resp(const QString &awemeId)
{
    say(QStringLiteral("抖音id获取成功:") + awemeId);
    m_awemeId = awemeId;
    net::Options options = requestOptions();
    options.maxBody = platform::kMaxAnswerBytes;
    // The platform's API is asked at the program's pace.
    if (!net::pace::waitTurn(&m_abort)) {
        requestFailed(outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("stopped")));
        return std::nullopt;
    }
    // The body counts whatever the status says.
    const QString address = platform::detailAddress(m_profile, awemeId);
    const net::Headers headers = platform::singleVideoHeaders(m_profile, awemeId);
    net::Response detail = platform::sendSigned(m_profile, address, headers, options);
    // An empty answer to a signed request is asked once more, with a fresh
    // signature, before it counts.
    if (detail.ok && detail.body.trimmed().isEmpty() && detail.status >= 200 && detail.status <= 299) {
        say(QStringLiteral("平台返回空内容，重新签名后再试一次"));
        if (!net::pace::waitTurn(&m_abort)) {
            requestFailed(outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("stopped")));
            return std::nullopt;
        }
        detail = platform::sendSigned(m_profile, address, headers, options);
    }
    if (!detail.ok) {
        requestFailed(detail.failure());
        return std::nullopt;
    }
    m_detailStatus = detail.status;
    const QString text = detail.text();
    say(text);
    return text;
}

void Worker_dy_single::url_title_dy_single_time_new_oring(const QString &address)
{
    try {
        const std::optional<QString> R = dy_single_resp(address);
        if (R && *R == kNoAwemeId)
            return;
        deliver(R);
    } catch (...) {
        diag::out("数据获取错误");
        notify(QStringLiteral("数据获取错误,请重新尝试"));
    }
}

void Worker_dy_single::parse_aweme_id(const QString &awemeId)
{
    std::optional<QString> R;
    try {
        R = detail_resp(awemeId);
    } catch (const std::exception &e) {
        requestFailed(outcome::Outcome::fail(outcome::Kind::Other, QString::fromUtf8(e.what())));
    }
    try {
        deliver(R);
    } catch (...) {
        diag::out("数据获取错误");
        notify(QStringLiteral("数据获取错误,请重新尝试"));
    }
}

void Worker_dy_single::deliver(const std::optional<QString> &R)
{
    if (!R) {
        // No response text: the request's failure, with its cause.
        diag::out(outcome::withCause(QStringLiteral("数据获取错误"), m_failure));
        notify(outcome::withCause(QStringLiteral("数据获取错误,请重新尝试"), m_failure));
        return;
    }
    const answer::Detail values = answer::readDetail(*R);
    post::Post post = values.post;
    if (post.awemeId.isEmpty())
        post.awemeId = m_awemeId;
    if (post.videoId.isEmpty() && values.videoId)
        post.videoId = *values.videoId;
    post.webAddress = post.isImagePost() ? platform::notePageAddress(m_profile, post.awemeId)
                                         : platform::videoPageAddress(m_profile, post.awemeId);

    QString downloadAddress = QStringLiteral("获取失败");
    if (post.isImagePost()) {
        // An image post is shown by its web address; its images are in the post.
        downloadAddress = platform::notePageAddress(m_profile, post.awemeId);
        say(downloadAddress);
        diag::out(QStringLiteral("图文作品"), post.images.size());
    } else if (values.videoId) {
        say(*values.videoId);
        downloadAddress = platform::playAddress(m_profile, *values.videoId);
        say(downloadAddress);
        diag::out("获取成功");
    }

    QString title = QStringLiteral("标题获取失败");
    if (values.title) {
        title = platform::cleanTitle(*values.title);
        say(title);
    }

    QString author = QStringLiteral("作者名称获取失败");
    if (values.author) {
        author = *values.author;
        say(author);
    }

    // An answer under the login rule, or one without a post, is a failed
    // parse: its row says why and can never be downloaded.
    outcome::Outcome why = answer::requestVerdict(m_detailStatus, *R);
    if (why.ok())
        why = values.refusal;
    if (why.ok() && !values.videoId && !post.isImagePost())
        why = R->trimmed().isEmpty()
                  ? outcome::Outcome::fail(outcome::Kind::EmptyAnswer, QStringLiteral("HTTP status %1").arg(m_detailStatus))
                  : outcome::Outcome::fail(outcome::Kind::Unrecognised,
                                           QStringLiteral("HTTP status %1, %2 characters").arg(m_detailStatus).arg(R->size()));
    if (why.ok()) {
        // Sent from the GUI thread, after the texts handed over before it.
        gui::postTo(QPointer<Worker_dy_single>(this), [author, downloadAddress, title, post](Worker_dy_single *self) {
            if (!self->m_cancelled)
                emit self->result_signal_Dou(author, downloadAddress, title, post);
        });
        notify(QStringLiteral("解析完成"));
        return;
    }
    const QString cause = outcome::cause(why);
    gui::postTo(QPointer<Worker_dy_single>(this), [author, downloadAddress, title, cause](Worker_dy_single *self) {
        if (!self->m_cancelled)
            emit self->result_failed_Dou(author, downloadAddress, title, cause);
    });
    say(outcome::diagnostic(why));
    if (why.kind == outcome::Kind::LoginExpired) {
        loginstate::reportExpired();
        notify(QStringLiteral("登录已失效，请在「软件设置」中重新登录"));
        return;
    }
    notify(cause);
}
