/*
 * Turns an Outcome's kind into the user's words and builds two strings from them: withCause
 * appends them to a given text, and diagnostic joins them with the technical detail. It also tells
 * which failures may be worth trying again and maps errno values of file operations onto kinds.
 */
#include "base/Outcome.h"

#include "base/InertText.h"

#include <cerrno>

namespace outcome {

QString cause(const Outcome &o)
{
    switch (o.kind) {
    case Kind::None:
        return QString();
    case Kind::NoNetwork:
        return QStringLiteral("无法连接网络或域名解析失败");
    case Kind::Refused:
        return QStringLiteral("服务器拒绝连接");
    case Kind::TimedOut:
        return QStringLiteral("连接超时");
    case Kind::Tls:
        return QStringLiteral("安全连接失败");
    case Kind::HttpStatus:
        return QStringLiteral("服务器返回状态码 %1").arg(o.status);
    case Kind::EmptyAnswer:
        return QStringLiteral("平台返回空内容，Cookie 可能缺失或已过期");
    case Kind::Unrecognised:
        return QStringLiteral("无法识别平台返回的内容");
    case Kind::TooLarge:
        return QStringLiteral("平台返回的内容过大");
    case Kind::SigningRejected:
        return QStringLiteral("签名服务拒绝了请求");
    case Kind::SigningUnreadable:
        return QStringLiteral("签名服务的回答无法识别");
    case Kind::LoginExpired:
        return QStringLiteral("登录已失效");
    case Kind::PlatformStatus: {
        // The platform's own words, never a control character of them.
        const QString said = inert::escaped(o.said.trimmed());
        // A status_msg that is empty once trimmed falls back to the bare status code; trimming
        // comes before escaping, so surrounding whitespace never counts.
        if (said.isEmpty())
            return QStringLiteral("平台返回 status_code %1").arg(o.status);
        return said + QStringLiteral("，status_code %1").arg(o.status);
    }
    case Kind::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case Kind::DiskWriteFailed:
        return QStringLiteral("磁盘写入失败");
    case Kind::NotAVideo:
        return QStringLiteral("平台返回的不是视频");
    case Kind::FolderNotWritable:
        return QStringLiteral("无法写入保存文件夹");
    case Kind::LinkExpired:
        return QStringLiteral("链接已失效，请重新解析");
    case Kind::SizeMismatch:
        return QStringLiteral("文件大小与平台所示不符");
    case Kind::TooManyRedirects:
        return QStringLiteral("重定向次数过多");
    case Kind::UifidMissing:
        return QStringLiteral("缺少浏览器标识，请在「软件设置」中重新登录或从浏览器导入 Cookie");
    case Kind::SignatureRefused:
        return QStringLiteral("平台拒绝了请求签名");
    case Kind::SignSelfCheck:
        return QStringLiteral("请求签名自检失败");
    case Kind::VerifyNeeded:
        return QStringLiteral("平台要求安全验证，请在浏览器中打开抖音完成验证后重试");
    case Kind::PostDeleted:
        return QStringLiteral("作品不存在或已删除");
    case Kind::PostPrivate:
        return QStringLiteral("作品仅作者自己可见");
    case Kind::PostFiltered:
        // An empty said leaves only the prefix.
        return QStringLiteral("平台未返回作品：") + inert::escaped(o.said.trimmed());
    case Kind::PostWithheld:
        return QStringLiteral("平台暂未返回作品内容，请稍后再试");
    case Kind::PageUnavailable:
        // Falls back to detail when said is empty.
        return QStringLiteral("浏览器签名不可用：") + (o.said.isEmpty() ? o.detail : o.said);
    // These kinds have no words of their own: cause gives an empty string, so withCause returns
    // the text alone and diagnostic returns only detail.
    case Kind::Interrupted:
    case Kind::Stopped:
    case Kind::Other:
        break;
    }
    // Reached by the kinds that break out of the switch and by any value outside the enum.
    return QString();
}

QString withCause(const QString &text, const Outcome &o)
{
    const QString c = cause(o);
    if (c.isEmpty())
        return text;
    // For example, a text with TimedOut gives the text, then the time-out words inside full-width
    // brackets.
    return text + QStringLiteral("（") + c + QStringLiteral("）");
}

QString diagnostic(const Outcome &o)
{
    const QString c = cause(o);
    // Without a cause the result is detail alone, possibly empty; with both present they are
    // joined by one space.
    if (c.isEmpty())
        return o.detail;
    if (o.detail.isEmpty())
        return c;
    return c + QLatin1Char(' ') + o.detail;
}

bool isTransient(const Outcome &o)
{
    switch (o.kind) {
    case Kind::Refused:
    case Kind::TimedOut:
    case Kind::Interrupted:
        return true;
    case Kind::HttpStatus:
        // 429 and the whole 5xx range count, so 503 is transient while 404 is not.
        return o.status == 429 || (o.status >= 500 && o.status <= 599);
    default:
        return false;
    }
}

Kind fromErrno(int err)
{
    switch (err) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return Kind::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    // A missing or non-directory path component counts as a folder that cannot be written.
    case ENOENT:
    case ENOTDIR:
        return Kind::FolderNotWritable;
    case EIO:
        return Kind::DiskWriteFailed;
    default:
        return Kind::Other;
    }
}

Kind fromWriteErrno(int err)
{
    const Kind k = fromErrno(err);
    // Only DiskFull survives; EACCES during a write, for instance, becomes DiskWriteFailed rather
    // than FolderNotWritable, as does any unknown errno.
    return k == Kind::DiskFull ? k : Kind::DiskWriteFailed;
}

} // namespace outcome
