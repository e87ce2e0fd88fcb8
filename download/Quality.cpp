/*
 * Picks the best playable bit-rate entry for "最高画质". It also maps the quality choice to its shown
 * text and its stored key, and back.
 */
#include "download/Quality.h"

#include <algorithm>
#include <tuple>

namespace quality {

int bestGear(const QList<post::Gear> &gears, bool allowH265)
{
    int best = -1;
    const auto key = [](const post::Gear &g) {
        // Tuples compare field by field. A 1080×1920 entry at 60 fps beats a 1920×1080 entry at 30
        // fps, because both longer sides are 1920 and the fps decides.
        return std::make_tuple(std::max(g.play.width, g.play.height), g.fps, g.bitRate);
    };
    for (int i = 0; i < gears.size(); ++i) {
        const post::Gear &g = gears.at(i);
        if (g.play.urls.isEmpty() || (g.h265 && !allowH265))
            continue;
        // Ties keep the answer's first entry.
        if (best < 0 || key(g) > key(gears.at(best)))
            best = i;
    }
    return best;
}

QString choiceText(Choice c)
{
    return c == Choice::Highest ? QStringLiteral("最高画质") : QStringLiteral("1080p（兼容）");
}

QString choiceKey(Choice c)
{
    return c == Choice::Highest ? QStringLiteral("highest") : QStringLiteral("compatible");
}

bool choiceFromKey(const QString &key, Choice *out)
{
    // An unknown key leaves *out untouched.
    for (const Choice c : {Choice::Compatible, Choice::Highest}) {
        if (key == choiceKey(c)) {
            *out = c;
            return true;
        }
    }
    return false;
}

} // namespace quality
