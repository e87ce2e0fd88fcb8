#pragma once
// Which of a post's qualities a download takes. Pure functions.
#include "base/Post.h"

#include <QList>
#include <QString>

namespace quality {

enum class Choice {
    Compatible,  // "1080p（兼容）": the 1080p play address, as always
    Highest,     // "最高画质": the best entry of video.bit_rate[]
};

// The entry "最高画质" takes: the largest longer side, then the highest FPS,
// then the highest bit rate; H.265 entries only when allowed; entries without
// an address never. -1 when no entry qualifies (the play address is used).
int bestGear(const QList<post::Gear> &gears, bool allowH265);

// The setting's text in the choice box.
QString choiceText(Choice c);
// Its stored form ("compatible", "highest") and back; false for any other text.
QString choiceKey(Choice c);
bool choiceFromKey(const QString &key, Choice *out);

} // namespace quality
