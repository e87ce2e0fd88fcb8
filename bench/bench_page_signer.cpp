// The cost of the page signer against the fake platform's start page: the
// time to the first answer (Chromium started, the page opened, one listing
// page fetched from inside it), the time per request once the page is open
// (median and 90th percentile), and the memory the open page takes: the
// proportional set size (PSS, shared pages split among the processes that
// share them) and the resident size of this process and its browser
// processes, before the page opens, while it is open, and after it closed.
// Prints figures only.
//
//   bench_page_signer [requests]
#include "app/StartupEnvironment.h"
#include "app/account/PageSignerClient.h"
#include "fakes/FakePostList.h"
#include "net/PageFetch.h"
#include "parsing/PlatformProfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Processes: this one and every descendant (Chromium's zygote, renderer, utility processes).
QList<int> processTree()
{
    QHash<int, int> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, fields.at(1).toInt());
    }
    QList<int> tree{int(QCoreApplication::applicationPid())};
    for (int i = 0; i < tree.size(); ++i)
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
            if (it.value() == tree.at(i))
                tree << it.key();
    return tree;
}

qint64 kibIn(const QString &file, const QByteArray &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct Memory {
    int processes = 0;
    qint64 pssKib = 0;
    qint64 rssKib = 0;
};

Memory memory()
{
    Memory m;
    for (int pid : processTree()) {
        ++m.processes;
        m.pssKib += kibIn(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
        m.rssKib += kibIn(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
    }
    return m;
}

void print(const char *when, const Memory &m)
{
    std::printf("%-26s processes %2d  PSS %7.1f MiB  RSS %7.1f MiB\n", when, m.processes, m.pssKib / 1024.0,
                m.rssKib / 1024.0);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5)));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    StartupEnvironment environment;
    QApplication app(argc, argv);
    const int requests = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    FakePostList posts("signin");
    posts.setPageTokens(FakePostList::PageTokens::Required);
    const QString secId = QStringLiteral("MS4wLjABAAAAbench");
    posts.setAuthorPage(secId, 0, FakePostList::realisticPage(FakePostList::videos(18, QStringLiteral("b")), 0,
                                                              QStringLiteral("作者"), QStringLiteral("音乐"), false));
    const QString smallId = QStringLiteral("MS4wLjABAAAAsmall");
    posts.setAuthorPage(smallId, 0, FakePostList::pageJson(FakePostList::videos(3, QStringLiteral("s")), 0));
    posts.start();
    pagesigner::installFrom(QStringLiteral(REELWICK_TEST_SIGNIN_LIBRARY));

    Profile p = Profile::current();
    p.webHost = posts.host();
    p.cookieAuthor = QStringLiteral("ttwid=bench; sessionid=benchSession");
    net::page::Request request;
    request.url = platform::postListAddress(p, secId, 0);
    request.headers = platform::authorPageHeaders(p, secId);
    net::page::Request small = request;
    small.url = platform::postListAddress(p, smallId, 0);
    std::vector<double> eachSmall;
    qint64 smallBytes = 0;

    const Memory before = memory();
    double firstMs = 0;
    std::vector<double> each;
    qint64 bodyBytes = 0;
    bool failed = false;
    Memory open;
    QThread *worker = QThread::create([&] {
        QElapsedTimer t;
        t.start();
        net::Response r = net::page::fetch(request);
        firstMs = t.nsecsElapsed() / 1e6;
        if (!r.ok || r.status != 200 || r.body.isEmpty()) {
            std::printf("first request failed: %s (HTTP %ld)\n", qPrintable(r.error), r.status);
            failed = true;
            return;
        }
        bodyBytes = r.body.size();
        for (int i = 0; i < requests; ++i) {
            t.restart();
            r = net::page::fetch(request);
            each.push_back(t.nsecsElapsed() / 1e6);
            if (!r.ok || r.status != 200) {
                failed = true;
                return;
            }
        }
        for (int i = 0; i < requests; ++i) {
            t.restart();
            r = net::page::fetch(small);
            eachSmall.push_back(t.nsecsElapsed() / 1e6);
            smallBytes = r.body.size();
            if (!r.ok || r.status != 200) {
                failed = true;
                return;
            }
        }
        open = memory();
    });
    QObject::connect(worker, &QThread::finished, &app, &QCoreApplication::quit);
    worker->start();
    app.exec();
    worker->wait();
    delete worker;
    if (failed) {
        pagesigner::closePage();
        return 1;
    }

    std::printf("page signer against the fake start page, %d requests of a %lld-byte listing page\n", requests,
                bodyBytes);
    std::printf("first answer (browser start, page load, request): %8.1f ms\n", firstMs);
    std::printf("per request, page open: median %6.2f ms   p90 %6.2f ms\n", percentile(each, 0.5),
                percentile(each, 0.9));
    std::printf("per request of a %lld-byte page: median %6.2f ms   p90 %6.2f ms\n", smallBytes,
                percentile(eachSmall, 0.5), percentile(eachSmall, 0.9));
    print("before the page opened", before);
    print("page open", open);
    std::printf("the open page takes: PSS %+.1f MiB  RSS %+.1f MiB\n", (open.pssKib - before.pssKib) / 1024.0,
                (open.rssKib - before.rssKib) / 1024.0);
    pagesigner::closePage();
    // The browser's processes go a moment after the page.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        app.processEvents(QEventLoop::AllEvents, 50);
    print("page closed (2 s later)", memory());
    return failed ? 1 : 0;
}
