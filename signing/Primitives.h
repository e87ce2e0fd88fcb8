#pragma once
// The building blocks of the request signer: digests, the page's RC4
// variant, base64 over its own alphabets and the page's view of text as
// bytes. Pure functions.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

namespace signing {

// SM3 (GB/T 32905) of the bytes: 32 raw bytes.
QByteArray sm3(const QByteArray &data);

// Lower-case hex MD5 of the bytes (32 characters).
QByteArray md5Hex(const QByteArray &data);

// The page's RC4: the key schedule starts from the descending box
// S[i] = 255 - i and steps j = (j*S[i] + j + key[i mod len]) mod 256; the
// keystream is plain RC4. Encrypting and decrypting are the same. An empty
// key acts as a single zero byte.
QByteArray rc4Prime(const QByteArray &key, const QByteArray &data);

// Base64 with the standard 6-bit grouping and '=' padding over a 64-character
// alphabet (e.g. page::kAlphabetS4).
QByteArray base64Encode(const QByteArray &data, const char *alphabet);
// The strict reverse: a length that is a multiple of four, characters of the
// alphabet only, at most two '=' at the end. ok (when given) tells whether
// the text was such; on failure the result is empty.
QByteArray base64Decode(const QByteArray &text, const char *alphabet, bool *ok = nullptr);

// The two alphabets of the current page: the value (S4) and the User-Agent
// digest (S3).
QByteArray base64S4(const QByteArray &data);
QByteArray base64S4Decode(const QByteArray &text, bool *ok = nullptr);
QByteArray base64S3(const QByteArray &data);

// The page's bytes of a text: per UTF-16 code unit one byte when it is below
// U+0100, else two (high, low).
QByteArray jsBytes(const QString &text);

// The text without the white space and line terminators JavaScript's trim()
// removes at both ends.
QString jsTrim(const QString &text);

// The text of bytes the way the signer reads a User-Agent or a geometry
// string: as UTF-8.
inline QString textOf(const QByteArray &bytes) { return QString::fromUtf8(bytes.constData(), bytes.size()); }

// mask_pair((p0, p1), low, high): interleaves a fixed pair with two values.
std::array<quint8, 4> maskPair(quint8 p0, quint8 p1, quint8 low, quint8 high);
// The reverse: p0, p1, low, high.
std::array<quint8, 4> unmaskPair(const quint8 *four);

} // namespace signing
