#pragma once
// Which of the platform's web API requests carry which signature.
#include <QByteArray>

namespace signing {

// a_bogus goes on every request below /aweme/v1/ and /aweme/v2/.
bool needsABogus(const QByteArray &path);

// The protected paths additionally carry webSign (uifid, verifyFp, fp,
// timestamp, x-secsdk-web-signature). A trailing slash is optional.
bool needsWebSign(const QByteArray &path);

} // namespace signing
