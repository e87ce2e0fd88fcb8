#pragma once
#include <QByteArray>

// What the process sets for Qt before its application object exists, and
// takes back once the first window is on screen.
//
// The window paints with the raster engine and never uses OpenGL, yet on X11
// Qt loads its GLX integration when the first native window is made; with
// Mesa that pulls in the whole software renderer and LLVM, about 100 ms
// before the window can appear. Naming no GL integration skips that. A value
// the user has set for QT_XCB_GL_INTEGRATION is left as it is, and the one set
// here is removed again after the first window (the X11 plug-in has chosen by
// then), so that a program started from this one inherits the user's
// environment.
//
// Run as root, the sign-in window's browser (Qt WebEngine, loaded later) can
// only start without Chromium's sandbox; QTWEBENGINE_DISABLE_SANDBOX says so.
// It is set here, for root only, because the browser reads it when it starts
// and the environment must not change once other threads run (they read it).
class StartupEnvironment {
public:
    StartupEnvironment();
    // Call after the first window has been shown.
    void windowCreated();
    bool skippedGlIntegration() const { return m_setHere; }

private:
    bool m_setHere = false;
};
