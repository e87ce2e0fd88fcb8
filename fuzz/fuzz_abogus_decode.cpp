// Fuzzes the request signer: the a_bogus decoder on any text, the signer on
// any query, body, User-Agent, geometry, clock and noise (its value must
// decode to what went in and pass the platform's check), and the covered
// query form.
#include "signing/ABogus.h"
#include "signing/ABogusFields.h"
#include "signing/Primitives.h"
#include "signing/QueryForm.h"
#include "signing/RequestCheck.h"
#include "FuzzSupport.h"

using fuzz::require;

namespace {

void decode(const QByteArray &text)
{
    QString why;
    const std::optional<signing::ABogusFields> f = signing::decodeABogus(text, &why);
    require(f.has_value() == signing::selfCheck(text), "the self-check agrees with the decoder");
    if (!f) {
        require(!why.isEmpty(), "a refusal says why", QString::fromLatin1(text));
        return;
    }
    require(f->nowMs >= 0 && f->nowMs < (qint64(1) << 48), "the clock is six bytes");
    require(f->browserInfo.size() == (f->l[79] | f->l[80] << 8), "the geometry has its declared length");
    require(f->tail.size() == (f->l[84] | f->l[85] << 8), "the tail has its declared length");
}

void sign(fuzz::Input &in, bool utf16)
{
    signing::ABogusNoise noise;
    noise.versionLow = in.byte();
    noise.versionHigh = in.byte();
    noise.probe = in.byte();
    noise.tripwire = in.byte();
    noise.headerLow = in.byte();
    noise.headerFamily = in.byte();
    const qint64 now = qint64(in.value<quint64>() & ((quint64(1) << 48) - 1));
    const QByteArray query = in.field();
    const QByteArray body = in.field();
    const QByteArray ua = fuzz::text(in.field(), utf16).toUtf8();
    const QByteArray info = in.field();
    const QByteArray groups = in.rest();
    for (std::size_t i = 0; i < signing::noiseGroupCount(info, now); ++i)
        noise.groups.push_back(i < std::size_t(groups.size()) ? quint8(groups.at(int(i))) : quint8(i));

    const QByteArray value = signing::aBogus(query, body, ua, info, now, noise);
    QString why;
    const std::optional<signing::ABogusFields> f = signing::decodeABogus(value, &why);
    require(f.has_value(), "the signer's value decodes", why);
    require(f->nowMs == now && f->previousMs == ((now - 1) & ((qint64(1) << 48) - 1)), "the clock comes back");
    require(f->browserInfo == signing::jsBytes(signing::textOf(info)), "the geometry comes back");
    require(f->tail == signing::aBogusTail(now), "the tail comes back");
    require(f->noise.probe == noise.probe && f->noise.tripwire == noise.tripwire &&
                f->noise.headerFamily == noise.headerFamily && f->noise.groups == noise.groups,
            "the noise comes back");
    const QString check = signing::verifyABogus(value, query, body, ua);
    require(check.isEmpty(), "the platform's check accepts the signer's value", check);
}

void covered(const QByteArray &query)
{
    const QByteArray once = signing::coveredForm(query);
    require(signing::coveredForm(once) == once, "the covered form is its own covered form",
            QString::fromLatin1(query));
    require(signing::decodeQueryValue(signing::encodeQueryValue(query)) == query, "encoding a value is undone");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t mode = in.byte();
    switch (mode % 3) {
    case 0:
        decode(in.rest());
        break;
    case 1:
        sign(in, mode & 4);
        break;
    default:
        covered(in.rest());
        break;
    }
    return 0;
}
