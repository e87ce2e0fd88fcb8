#pragma once
// The geometry string a_bogus carries:
// innerW|innerH|outerW|outerH|availW|availH|screenW|screenH|platform.
#include <QByteArray>
#include <QRandomGenerator>

namespace signing {

// A geometry string for a maximised browser window on a screen of this size
// and platform (the query's screen_width, screen_height, browser_platform),
// e.g. 1920|947|1920|1032|1920|1032|1920|1080|Win32. The heights of the
// system's bars and of the browser's own toolbars are drawn from the ranges
// real installations show: made once per installation, kept with it.
// "Win32" draws a taskbar of 40 or 48, "MacIntel" a menu bar of 25 or 37
// and a dock of 60..90, a platform starting "Linux" a top bar of 27..48,
// any other platform a bar of 30..48; the toolbars take 78..90.
QByteArray browserInfoFor(int screenWidth, int screenHeight, const QByteArray &platform, QRandomGenerator &random);

// Whether a geometry string fits this screen and platform: nine fields,
// eight of them plain decimal numbers, the screen and platform equal to
// these, the available area within the screen, the inner window within the
// outer and the outer within the screen. Its length plays no part.
bool browserInfoConsistent(const QByteArray &info, int screenWidth, int screenHeight, const QByteArray &platform);

} // namespace signing
