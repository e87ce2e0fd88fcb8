// The cost of reading the platform's answers: a 1 MB author page and a
// 150 KB detail answer, read by their JSON structure (what the workers do)
// and, beside it, searched with the text patterns alone. Prints figures only.
//
//   bench_parse [runs]
#include "fakes/FakePostList.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/PlatformProfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median of runs, in milliseconds.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

QString authorPage()
{
    QList<FakeVideo> videos = FakePostList::videos(13, QStringLiteral("bench"));
    return QString::fromUtf8(FakePostList::realisticPage(videos, 1690000000000LL, QStringLiteral("作者"),
                                                         QStringLiteral("配乐"), false, 5));
}

// One post of a page as a detail answer, with one related post beside it.
QString detailAnswer()
{
    const QByteArray page = FakePostList::realisticPage(FakePostList::videos(2, QStringLiteral("detail")), 0,
                                                        QStringLiteral("作者"), QStringLiteral("配乐"), false);
    const QJsonArray posts = QJsonDocument::fromJson(page).object().value(QStringLiteral("aweme_list")).toArray();
    QJsonObject detail = posts.at(0).toObject();
    detail.insert(QStringLiteral("preview_title"), QStringLiteral("夏日 \"海边\" 第1集"));
    QJsonObject top;
    top.insert(QStringLiteral("aweme_detail"), detail);
    top.insert(QStringLiteral("related"), QJsonArray{posts.at(1)});
    top.insert(QStringLiteral("status_code"), 0);
    return QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString page = authorPage();
    const QString detail = detailAnswer();

    int rows = 0;
    const double pageJson = medianMs(runs, [&] { rows = answer::readPage(page).entries.size(); });
    const double pagePatterns = medianMs(runs, [&] {
        using namespace platform;
        allValues(pattern::batchVideoIds(), page);
        allValues(pattern::descriptions(), page);
        allValues(pattern::createTimes(), page);
        firstValue(pattern::batchAuthor(), page);
        firstValue(pattern::maxCursor(), page);
    });
    bool found = false;
    const double detailJson = medianMs(runs, [&] { found = answer::readDetail(detail).videoId.has_value(); });
    const double detailPatterns = medianMs(runs, [&] {
        using namespace platform;
        firstValue(pattern::videoId(), detail);
        firstValue(pattern::title(), detail);
        firstValue(pattern::authorName(), detail);
    });

    std::printf("author page: %.0f KB, %d rows; read as JSON %.2f ms, patterns alone %.2f ms (median of %d)\n",
                page.toUtf8().size() / 1024.0, rows, pageJson, pagePatterns, runs);
    std::printf("detail answer: %.0f KB, video id %s; read as JSON %.2f ms, patterns alone %.2f ms (median of %d)\n",
                detail.toUtf8().size() / 1024.0, found ? "found" : "missing", detailJson, detailPatterns, runs);
    return 0;
}
