#pragma once
// The three inline SVG documents of the two icon buttons under the navigation
// list. All use the view box 0 0 1024 1024 and filled paths only; their width
// and height attributes give the size QImage::fromData renders them at.
#include <QByteArray>

namespace svgicons {

// version_button when an update is available (300 x 300): a blue rounded-square
// outline with its top-right corner open and a red dot in the gap.
QByteArray updateBadge();
// version_button when no update is available (200 x 200): a blue bookmark
// outline over a white one, with a bar and the letter N inside.
QByteArray versionIcon();
// protocol_button in both cases (200 x 200): a blue rounded sheet with a
// bookmark tab and two round-ended bars cut out of it.
QByteArray documentIcon();

} // namespace svgicons
