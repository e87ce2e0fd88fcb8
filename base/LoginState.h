#pragma once
// Where a worker says that the platform turned the account's login away
// (an answer under the login rule, parsing/PlatformAnswer). The account
// section of the window listens; without one (a run without the window)
// nothing happens beyond the worker's own lines.
#include <functional>

namespace loginstate {

// Called on the reporting thread (a worker): the listener hands it on to
// the GUI thread itself.
void setListener(std::function<void()> listener);

// The login has expired; every listener call is made, in the order reported.
void reportExpired();

} // namespace loginstate
