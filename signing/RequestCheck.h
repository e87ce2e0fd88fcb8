#pragma once
// Checking a received request the way the platform does (the test fakes of
// the platform use these).
#include <QByteArray>
#include <QString>

namespace signing {

// Checks an a_bogus value (decoded from the query, not percent-encoded)
// against the query it was sent with (the bytes before "&a_bogus="), the
// body and the User-Agent header: the value must decode and carry the
// digest bytes of all three. Empty when it does, else the reason.
QString verifyABogus(const QByteArray &aBogus, const QByteArray &query, const QByteArray &body,
                     const QByteArray &userAgent);

// The same from the whole query as received: a_bogus is the value after
// "&a_bogus=" (or a leading "a_bogus="), the query signed over the bytes
// before it.
QString verifyABogusInQuery(const QByteArray &fullQuery, const QByteArray &body, const QByteArray &userAgent);

// Checks the webSign of a whole query as received: the covered form of the
// bytes before "&x-secsdk-web-signature=", with the uifid and timestamp it
// holds, must give the signature after it. Empty when it does, else the
// platform's words: "Uifid Not Found" (no uifid), "Signature Not Found" (no
// signature), "Sign Invalid" (a wrong signature, a missing or unreadable
// timestamp, a uifid given twice). timestamp (when given) receives the
// query's timestamp, for the caller's own expiry rule.
QString verifyWebSign(const QByteArray &fullQuery, qint64 *timestamp = nullptr);

} // namespace signing
