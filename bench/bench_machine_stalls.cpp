// What the machine alone does to a thread that has nothing to do: a thread
// sleeps 1 ms at a time and keeps its longest gap between two wake-ups, while
// (a) nothing else runs, (b) every processor is kept busy, (c) a file is written
// to disk with O_DIRECT, (d) both (b) and (c). On a machine whose host takes
// processor time from it when it is busy and writes to its disk (a VM with a
// processor quota that its disk emulation shares), (d) shows long gaps that
// neither (b) nor (c) shows; a window's GUI thread sees them too, whatever it
// does. Prints figures and asserts nothing.
//
//   bench_machine_stalls [folder for the written file] [runs]   (defaults: /tmp, 3)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Longest gap in ms between two wake-ups of a 1 ms sleep over the given time.
double sleeperLongestGap(double seconds)
{
    const long long end = nowNs() + (long long)(seconds * 1e9);
    long long last = nowNs();
    long long longest = 0;
    const timespec ms{0, 1000 * 1000};
    while (nowNs() < end) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &ms, nullptr);
        const long long t = nowNs();
        longest = std::max(longest, t - last);
        last = t;
    }
    return double(longest) / 1e6;
}

// Writes 1 MiB blocks with O_DIRECT (no page cache: the disk itself is
// written) over and over until told to stop; false when the folder cannot
// take such a file.
bool writeUntil(const std::string &folder, const std::atomic<bool> &stop)
{
    const std::string path = folder + "/bench_machine_stalls.tmp";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0600);
    if (fd < 0)
        return false;
    unlink(path.c_str());
    void *block = nullptr;
    const size_t size = 1 << 20;
    if (posix_memalign(&block, 4096, size) != 0) {
        close(fd);
        return false;
    }
    std::memset(block, 0x5a, size);
    off_t offset = 0;
    bool ok = true;
    while (!stop.load()) {
        if (pwrite(fd, block, size, offset) != (ssize_t)size) {
            ok = false;
            break;
        }
        offset = (offset + (off_t)size) % (off_t(256) << 20);  // stays within 256 MiB
    }
    free(block);
    close(fd);
    return ok;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double seconds = 0.8;
    std::printf("longest gap of a thread that sleeps 1 ms at a time, %.1f s each, median of %d (%u processors)\n",
                seconds, runs, cores);
    struct Case {
        const char *name;
        bool busy;
        bool write;
    };
    const Case cases[] = {
        {"nothing else running", false, false},
        {"every processor busy", true, false},
        {"disk written (O_DIRECT)", false, true},
        {"processors busy and disk written", true, true},
    };
    for (const Case &c : cases) {
        std::vector<double> gaps;
        bool writeFailed = false;
        for (int r = 0; r < runs; ++r) {
            std::atomic<bool> stop{false};
            std::vector<std::thread> load;
            if (c.busy)
                for (unsigned i = 0; i < cores; ++i)
                    load.emplace_back([&stop] {
                        volatile unsigned long spin = 0;
                        while (!stop.load(std::memory_order_relaxed))
                            spin = spin + 1;
                    });
            std::atomic<bool> wrote{true};
            if (c.write)
                load.emplace_back([&] { wrote.store(writeUntil(folder, stop)); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the load is under way
            gaps.push_back(sleeperLongestGap(seconds));
            stop.store(true);
            for (std::thread &t : load)
                t.join();
            writeFailed = writeFailed || !wrote.load();
        }
        std::printf("%-34s %7.1f ms%s\n", c.name, median(gaps),
                    writeFailed ? "  (the folder took no O_DIRECT file: nothing was written)" : "");
        std::fflush(stdout);
    }
    return 0;
}
