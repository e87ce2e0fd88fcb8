#pragma once
// The program's side of the page signer (app/PageSignerLibrary.h): installs
// the page fetcher of net/PageFetch.h, which hands each request from the
// calling worker to the GUI thread, where the sign-in library's hidden page
// sends it, and waits for the answer with a bound. The library is loaded on
// first need; the GUI thread never waits.
#include <QString>

namespace pagesigner {

// How long the platform's page may take to open before the page signer counts as unavailable.
constexpr int kLoadBoundMs = 20000;

// GUI thread, once the application object exists: installs the fetcher with
// the library found where the sign-in window's is (app/SignInLoader.h).
void installAtStart();
// The same with a given library file (tests and benchmarks).
void installFrom(const QString &file);

// GUI thread. How long the page stays open without a request (5 minutes
// unless set); whether it is open now; close it now.
void setIdleMs(int ms);
// Any thread. How long the page may take to open (kLoadBoundMs unless set; tests).
void setLoadBoundMs(int ms);
bool pageOpen();
void closePage();

} // namespace pagesigner
