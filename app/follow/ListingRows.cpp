#include "app/follow/ListingRows.h"

#include "parsing/PlatformProfile.h"

namespace listing {

SelectionList rows(const BatchEntries &entries, const post::Posts &posts, const QString &author,
                   const Profile &profile, int firstRow)
{
    SelectionList out;
    out.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const BatchEntry &entry = entries.at(i);
        SelectionEntry row;
        row.row = firstRow + i;
        row.post = i < posts.size() ? posts.at(i) : post::Post();
        row.url = row.post.isImagePost() ? platform::notePageAddress(profile, row.post.awemeId)
                                         : platform::playAddress(profile, entry.value(0));
        row.title = entry.value(1);
        // A list of liked or saved posts has many authors: each row names its post's own.
        row.author = row.post.author.nickname.isEmpty() ? author : row.post.author.nickname;
        out.append(row);
    }
    return out;
}

} // namespace listing
