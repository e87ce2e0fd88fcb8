#pragma once
// Reads the values the parse workers need out of the platform's answers.
//
// An answer that is JSON is read by its structure: every post's values come
// from its own object, so members nested elsewhere (a chapter's "desc", the
// music owner's "nickname") and the order of members do not matter, and
// string escapes are decoded. Where a value is missing from its place, the
// text pattern for it runs on that post's own JSON text only. An answer that
// is not JSON at all is searched with the text patterns as a whole.
#include "base/Outcome.h"
#include "base/Post.h"
#include "parsing/BatchEntry.h"

#include <QJsonObject>

#include <QString>
#include <QStringList>
#include <optional>

namespace answer {

// The login rule, applied to every detail, post-list and collection answer
// and to the login check: the platform's own status_code and status_msg at
// the top of a JSON answer. status_code 2483, or a status_msg containing
// "请先登录" or "用户未登录", is an expired login (LoginExpired); any other
// non-zero status_code is a refusal in the platform's own words
// (PlatformStatus); everything else passes (ok), an answer that is not JSON
// or is empty included.
outcome::Outcome verdict(const QJsonObject &top);
outcome::Outcome verdict(const QString &text);

// What an answer says about the request itself, before its content is read:
// 403 "… Uifid Not Found" (the cookie lacks a browser identity), another 403
// "Blocked by ArgusSecurityPlugin …" (the signature was refused), a body that
// holds verify_center, captcha or verify_ticket (a verification to be done in
// a browser); ok otherwise.
outcome::Outcome requestVerdict(long httpStatus, const QString &body);

// A detail answer with status_code 0 and no aweme_detail: why, from its
// filter_detail.filter_reason ("core_dep" deleted, "status_self_see" private,
// another reason in its own words), or withheld when there is no filter_detail.
outcome::Outcome withheldPost(const QJsonObject &top);

// The detail answer of one video.
struct Detail {
    bool json = false;
    std::optional<QString> videoId;  // aweme_detail.video.play_addr.uri
    std::optional<QString> title;    // preview_title (desc when it is empty), not yet cleaned
    std::optional<QString> author;   // aweme_detail.author.nickname
    post::Post post;                 // the whole post (not known when the answer is not JSON)
    outcome::Outcome refusal;        // the login rule's verdict on the answer
};
Detail readDetail(const QString &text);

// One page of an author's post list.
struct Page {
    bool json = false;
    std::optional<QString> author;      // the first post's author.nickname
    std::optional<QString> cursorText;  // the next cursor as text (top-level max_cursor)
    // The lists of the page's diagnostic lines: one value per video post, in
    // page order (for an answer that is not JSON: every value each pattern finds).
    QStringList descriptions;
    QStringList times;
    QStringList videoIds;
    // (video id, description, publish time) per post: a video post, or an
    // image post (its video id empty).
    BatchEntries entries;
    post::Posts posts;      // the posts of entries, in the same order (empty when not JSON)
    // Beside each entry (JSON answers only; empty otherwise): its aweme id and
    // whether the post is pinned to the top of the author's page (is_top 1).
    QStringList awemeIds;
    QList<bool> pinned;
    // A collection's page: its next cursor (top-level cursor) and has_more.
    std::optional<QString> collectionCursorText;
    std::optional<bool> hasMore;
    QStringList skipped;    // aweme ids of posts with neither a video nor an image
    outcome::Outcome refusal;   // the login rule's verdict on the answer
};
Page readPage(const QString &text);

// Everything a post object of an answer holds (aweme_detail, or one element of aweme_list).
post::Post readPost(const QJsonObject &object);

} // namespace answer
