// The pure choices of a post's download: which quality entry, the name
// template's placeholders, an image's extension from its bytes.
#include "download/MediaType.h"
#include "download/NameTemplate.h"
#include "download/Quality.h"

#include <QDateTime>
#include <QtTest>

Q_DECLARE_METATYPE(QList<post::Gear>)

namespace {
post::Gear gear(int w, int h, int fps, qint64 rate, bool h265, bool withUrl = true)
{
    post::Gear g;
    g.play.width = w;
    g.play.height = h;
    g.fps = fps;
    g.bitRate = rate;
    g.h265 = h265;
    if (withUrl)
        g.play.urls << QStringLiteral("https://cdn.example/%1x%2").arg(w).arg(h);
    return g;
}
} // namespace

class MediaChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void bestGear_data()
    {
        QTest::addColumn<QList<post::Gear>>("gears");
        QTest::addColumn<bool>("h265");
        QTest::addColumn<int>("best");
        const QList<post::Gear> mixed{gear(1080, 1920, 30, 2000000, false), gear(2160, 3840, 30, 9000000, true),
                                      gear(720, 1280, 60, 1200000, false)};
        QTest::newRow("longer side first, H.265 allowed") << mixed << true << 1;
        QTest::newRow("H.265 left out") << mixed << false << 0;
        QTest::newRow("landscape counts its longer side") << QList<post::Gear>{gear(1080, 1920, 30, 1, false), gear(2880, 2160, 30, 1, false)} << false << 1;
        QTest::newRow("same size: FPS") << QList<post::Gear>{gear(1080, 1920, 30, 9, false), gear(1080, 1920, 60, 1, false)} << false << 1;
        QTest::newRow("same size and FPS: bit rate") << QList<post::Gear>{gear(1080, 1920, 30, 2, false), gear(1080, 1920, 30, 3, false)} << false << 1;
        QTest::newRow("full tie: the first") << QList<post::Gear>{gear(1080, 1920, 30, 2, false), gear(1080, 1920, 30, 2, false)} << false << 0;
        QTest::newRow("no address: never") << QList<post::Gear>{gear(2160, 3840, 30, 9, false, false), gear(720, 1280, 30, 1, false)} << false << 1;
        QTest::newRow("only H.265, not allowed") << QList<post::Gear>{gear(2160, 3840, 30, 9, true)} << false << -1;
        QTest::newRow("none") << QList<post::Gear>{} << true << -1;
    }
    void bestGear()
    {
        QFETCH(QList<post::Gear>, gears);
        QFETCH(bool, h265);
        QFETCH(int, best);
        QCOMPARE(quality::bestGear(gears, h265), best);
    }

    void unknownPlaceholder_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("all six") << QStringLiteral("{title}{id}{author}{date}{time}{index}") << QString();
        QTest::newRow("unknown after known") << QStringLiteral("{date} {Title} {x}") << QStringLiteral("{Title}");
        QTest::newRow("empty braces") << QStringLiteral("a{}b") << QStringLiteral("{}");
        QTest::newRow("a lone brace is text") << QStringLiteral("{title} {") << QString();
    }
    void unknownPlaceholder()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, unknown);
        QCOMPARE(naming::unknownPlaceholder(tmpl).value_or(QString()), unknown);
    }

    void expandTemplate()
    {
        naming::TemplateFields f;
        f.title = QStringLiteral("标题");
        f.id = QStringLiteral("7400");
        f.author = QStringLiteral("作者");
        f.time = 1706716800;
        f.index = 4;
        const QDateTime t = QDateTime::fromSecsSinceEpoch(f.time);
        QCOMPARE(naming::expandTemplate(QStringLiteral("{date}_{time}-{title}-{id}-{author}-{index}{title}"), f),
                 t.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') + t.toString(QStringLiteral("HHmmss")) +
                     QStringLiteral("-标题-7400-作者-4标题"));
        f.time = 0;  // unknown time: {date} and {time} empty
        QCOMPARE(naming::expandTemplate(QStringLiteral("[{date}{time}]{index}"), f), QStringLiteral("[]4"));
    }

    void sniffExtension_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("ext");
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) << QStringLiteral(".jpeg");
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\x00\x00", 10) << QStringLiteral(".png");
        QTest::newRow("webp") << QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) << QStringLiteral(".webp");
        QTest::newRow("heic") << QByteArray("\x00\x00\x00\x18" "ftypheic\x00\x00", 14) << QStringLiteral(".heic");
        QTest::newRow("mp4 is no image") << QByteArray("\x00\x00\x00\x18" "ftypisom", 12) << QString();
        QTest::newRow("riff without webp") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << QString();
        QTest::newRow("text") << QByteArray("<html>") << QString();
    }
    void sniffExtension()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, ext);
        QCOMPARE(media::sniffExtension(head), ext);
    }
};

QTEST_MAIN(MediaChoiceTest)
#include "test_media_choice.moc"
