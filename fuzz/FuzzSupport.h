#pragma once
// Small helpers shared by the fuzz targets: reading typed values off the
// front of an input and failing loudly when a property does not hold.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Prints what went wrong and aborts, so that libFuzzer records the input.
[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "property violated: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  detail: %s\n", detail.toUtf8().constData());
    std::abort();
}

inline void require(bool ok, const char *what, const QString &detail = QString())
{
    if (!ok)
        fail(what, detail);
}

// Consumes an input front to back.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_pos; }

    uint8_t byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }

    template <typename T>
    T value()
    {
        T v{};
        const size_t n = remaining() < sizeof(T) ? remaining() : sizeof(T);
        std::memcpy(&v, m_data + m_pos, n);
        m_pos += n;
        return v;
    }

    // Bytes up to the next zero byte (consumed, not returned) or the end.
    QByteArray field()
    {
        const size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != 0)
            ++m_pos;
        QByteArray out(reinterpret_cast<const char *>(m_data + start), int(m_pos - start));
        if (m_pos < m_size)
            ++m_pos;
        return out;
    }

    QByteArray rest()
    {
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), int(remaining()));
        m_pos = m_size;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Text from bytes: UTF-8 (what a decoded answer gives), or raw UTF-16 so
// that unpaired surrogates and other odd code units reach the code as well.
inline QString text(const QByteArray &bytes, bool utf16)
{
    if (!utf16)  // with its size: fromUtf8(QByteArray) would stop at a zero byte
        return QString::fromUtf8(bytes.constData(), bytes.size());
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

} // namespace fuzz
