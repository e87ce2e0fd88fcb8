// The cost of signing one request for a post's detail: time per signature
// (median over many) and heap allocations per signature, for a_bogus with
// fresh clock and noise, its parts, the webSign signature and the
// self-check. Prints figures only.
//
//   bench_sign [signatures]
#include <cstdlib>  // first: tells whether this is glibc

#include "signing/ABogus.h"
#include "signing/ABogusFields.h"
#include "signing/Noise.h"
#include "signing/QueryForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

// Allocations are counted by standing in for malloc and its kin (operator
// new in libstdc++ and Qt's containers both allocate through them). Only on
// glibc, and not under a sanitizer, which brings its own allocator.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define REELWICK_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REELWICK_BENCH_SANITIZED 1
#endif

namespace {
std::atomic<unsigned long long> g_allocations{0};
}

#if defined(__GLIBC__) && !defined(REELWICK_BENCH_SANITIZED)
#define REELWICK_BENCH_COUNTS 1
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void *p) { __libc_free(p); }
}
#endif

namespace {

const QByteArray kUa = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/146.0.0.0 Safari/537.36";
const QByteArray kInfo = "1920|947|1920|1032|1920|1032|1920|1080|Win32";

// The query of a detail request as the program sends it, up to a_bogus.
QByteArray detailQuery()
{
    return "device_platform=webapp&aid=6383&channel=channel_pc_web&aweme_id=7372484719365098803"
           "&update_version_code=170400&pc_client_type=1&pc_libra_divert=Windows&version_code=290100"
           "&version_name=29.1.0&cookie_enabled=true&screen_width=1920&screen_height=1080"
           "&browser_language=zh-CN&browser_platform=Win32&browser_name=Chrome&browser_version=146.0.0.0"
           "&browser_online=true&engine_name=Blink&engine_version=146.0.0.0&os_name=Windows&os_version=10"
           "&cpu_core_num=8&device_memory=8&platform=PC&downlink=10&effective_type=4g&round_trip_time=50"
           "&msToken=" +
           signing::encodeQueryValue(QByteArray(128, 'x').replace(40, 3, "-_="));
}

struct Figures {
    double medianUs;
    double p90Us;
    double allocations;  // per call; negative when not counted
};

Figures measure(int runs, const std::function<void()> &work)
{
    for (int i = 0; i < 50; ++i)  // warm: first-use lookups and thread-local set-up
        work();
    std::vector<double> us;
    us.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        us.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    std::sort(us.begin(), us.end());
    double allocations = -1;
#ifdef REELWICK_BENCH_COUNTS
    const int counted = std::min(runs, 2000);
    const unsigned long long before = g_allocations.load();
    for (int i = 0; i < counted; ++i)
        work();
    allocations = double(g_allocations.load() - before) / counted;
#endif
    return {us.at(us.size() / 2), us.at(us.size() * 9 / 10), allocations};
}

void print(const char *what, const Figures &f)
{
    if (f.allocations >= 0)
        std::printf("%-44s median %8.2f us  p90 %8.2f us  %6.1f allocations\n", what, f.medianUs, f.p90Us,
                    f.allocations);
    else
        std::printf("%-44s median %8.2f us  p90 %8.2f us  allocations not counted\n", what, f.medianUs,
                    f.p90Us);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const QByteArray query = detailQuery();
    const qint64 now = 1789010742989LL;
    const signing::ABogusNoise noise = signing::drawNoise(kUa, signing::noiseGroupCount(kInfo, now));
    volatile int sink = 0;

    std::printf("detail query: %d bytes, User-Agent %d bytes, %d signatures each\n", query.size(), kUa.size(),
                runs);
    print("a_bogus, fresh clock and noise (aBogusNow)", measure(runs, [&] {
              sink = sink + signing::aBogusNow(query, QByteArray(), kUa, kInfo).size();
          }));
    print("a_bogus, given clock and noise", measure(runs, [&] {
              sink = sink + signing::aBogus(query, QByteArray(), kUa, kInfo, now, noise).size();
          }));
    print("  drawing the noise", measure(runs, [&] {
              sink = sink + int(signing::drawNoise(kUa, noise.groups.size()).groups.size());
          }));
    print("  query digest", measure(runs, [&] { sink = sink + signing::payloadDigest(query).size(); }));
    print("  User-Agent digest", measure(runs, [&] { sink = sink + signing::userAgentDigest(kUa).size(); }));
    const QByteArray value = signing::aBogus(query, QByteArray(), kUa, kInfo, now, noise);
    print("self-check of the value", measure(runs, [&] { sink = sink + int(signing::selfCheck(value)); }));
    const QByteArray covered = query + "&a_bogus=" + signing::encodeQueryValue(value) +
                               "&verifyFp=verify_x&fp=verify_x&uifid=" + QByteArray(64, 'u') +
                               "&timestamp=1789010742";
    print("webSign signature", measure(runs, [&] {
              sink = sink + signing::webSignature(QByteArray(64, 'u'), 1789010742, covered).size();
          }));
    print("covered form of the signed query", measure(runs, [&] {
              sink = sink + signing::coveredForm(covered).size();
          }));
    return sink == -1;
}
