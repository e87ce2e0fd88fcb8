// An author of many posts listed by the batch worker from the local fake
// platform over HTTPS, every page signed here (a_bogus and webSign) and
// checked by the fake as the platform checks it: the listing's time beside
// the time the signatures of its pages take on their own (the same number
// of signatures of the same address, in the same run). Prints figures only.
//
//   bench_signed_listing [posts]        (default 20000, 18 a page)
#include "base/Profile.h"
#include "fakes/FakePostList.h"
#include "parsing/ApiRequest.h"
#include "parsing/BatchDates.h"
#include "parsing/PlatformProfile.h"
#include "parsing/Worker_dy_batach.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int posts = argc > 1 ? std::max(18, std::atoi(argv[1])) : 20000;
    constexpr int kPerPage = 18;
    const QString secUserId = QStringLiteral("MS4wLjABAAAAbench_signed");

    FakePostList fake;
    fake.requireWebSign(true);
    const QList<FakeVideo> all = FakePostList::videos(posts, QStringLiteral("b"), 1780000000);
    const int pages = (posts + kPerPage - 1) / kPerPage;
    qint64 cursor = 0;
    for (int i = 0; i < pages; ++i) {
        const qint64 next = i + 1 < pages ? 1780000000000LL - qint64(i + 1) * 1000 : 0;
        fake.setAuthorPage(secUserId, cursor, FakePostList::pageJson(all.mid(i * kPerPage, kPerPage), next));
        cursor = next;
    }
    fake.start();

    Profile p = testProfile(fake.host());
    p.cookieAuthor = QStringLiteral("sessionid=s1; ttwid=t1; msToken=tok-1; s_v_web_id=verify_b1; UIFID=uifid-b1");
    p.cookieDetail = p.cookieAuthor;
    p.postWebid.clear();
    p.maxPages = pages + 1;
    Profile::setCurrent(p);

    std::atomic<int> rows{0};
    Worker_dy_batach worker(nullptr, nullptr, nullptr, nullptr);
    worker.setInput({QStringLiteral("https://") + fake.host() + QStringLiteral("/user/") + secUserId,
                     batchdates::editorDefaultDate(), batchdates::editorDefaultDate()});
    worker.setSinks([&rows](const BatchEntries &entries, const QString &, const post::Posts &) { rows += entries.size(); },
                    [](const QString &) {});
    QElapsedTimer listing;
    listing.start();
    worker.start();
    worker.wait();
    const double listingS = double(listing.nsecsElapsed()) / 1e9;

    // The same number of signatures of a page address, alone.
    const QString address = platform::postListAddress(p, secUserId, 1779999990000LL);
    const net::Headers headers = platform::authorPageHeaders(p, secUserId);
    QElapsedTimer signing;
    signing.start();
    int signedOk = 0;
    for (int i = 0; i < pages; ++i)
        signedOk += platform::signedRequest(p, address, headers).ok() ? 1 : 0;
    const double signingS = double(signing.nsecsElapsed()) / 1e9;

    std::printf("posts %d, pages %d, rows listed %d, refused by the fake %d, end %d\n", posts, pages, rows.load(),
                int(fake.signingRefusals().size()), int(worker.end()));
    std::printf("listing %.3f s (%.2f ms a page); its %d signatures alone %.4f s (%.1f us each, %d ok): %.2f %% of the listing\n",
                listingS, listingS * 1000 / pages, pages, signingS, signingS * 1e6 / pages, signedOk,
                100.0 * signingS / listingS);
    return rows.load() == posts ? 0 : 1;
}
