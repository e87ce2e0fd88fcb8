#pragma once
// The form of a query the platform signs over ("covered"): every key and
// value percent-encoded with the unreserved set A-Z a-z 0-9 * - . _ ~.
#include <QByteArray>

namespace signing {

// A raw value in covered form: unreserved bytes stay, a space becomes %20,
// every other byte %XX with upper-case hex (UTF-8 bytes one by one).
QByteArray encodeQueryValue(const QByteArray &raw);

// The percent-decoded bytes of a key or value. A '+' is a plus sign, not a
// space (the covered form never writes one: it becomes %2B); a '%' not
// followed by two hex digits is kept as it is.
QByteArray decodeQueryValue(const QByteArray &encoded);

// The query re-encoded pair by pair in covered form, in its order: each key
// and value decoded, then encoded again and joined with '=' and '&'. A piece
// without '=' stays a bare key; empty pieces ("a=1&&b=2") are dropped. A
// query built from raw pairs with encodeQueryValue comes back unchanged.
QByteArray coveredForm(const QByteArray &query);

// The decoded value of the first pair with this (decoded) key; found tells
// whether there is one.
QByteArray queryValue(const QByteArray &query, const QByteArray &key, bool *found = nullptr);

// How many pairs carry this (decoded) key.
int queryKeyCount(const QByteArray &query, const QByteArray &key);

} // namespace signing
