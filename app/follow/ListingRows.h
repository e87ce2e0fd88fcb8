#pragma once
// The rows of a listing, built in one place for the batch page, "全部更新"
// and --update-followed: one selection entry per listed post, carrying the
// post, so that all three download the same files with the same settings.
#include "base/Post.h"
#include "base/Profile.h"
#include "download/SelectionEntry.h"
#include "parsing/BatchEntry.h"

namespace listing {

// One page's entries and posts (the posts beside the entries, as the batch
// worker hands them over; none for a page read with the text patterns) with
// the author's name. An image post's address is its web page, a video's its
// play address. A row's author is its post's own author where the post names
// one (the posts of a likes list have many), else the name given. Rows are
// numbered from firstRow.
SelectionList rows(const BatchEntries &entries, const post::Posts &posts, const QString &author,
                   const Profile &profile, int firstRow = 0);

} // namespace listing
