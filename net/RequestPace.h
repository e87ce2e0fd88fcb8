#pragma once
// The pace of the platform's API: two requests to it (detail, post list,
// collection list) go out at least the profile's request interval apart,
// with +-30 % random jitter, across every worker of the process. Downloads
// and the signing service are not paced.
#include <QString>
#include <atomic>

namespace net {
namespace pace {

// Waits for this request's turn. False when abort (or the program's
// shutdown) ended the wait before it: the request must not be sent.
bool waitTurn(const std::atomic<bool> *abort = nullptr);

// The gap before the next request for an interval: interval x [0.7, 1.3].
int jittered(int intervalMs);

// Tests: forgets the last request's time, so that the next one goes at once.
void reset();

} // namespace pace
} // namespace net
