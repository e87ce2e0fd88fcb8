// Downloads one video from a local server into a given folder with the
// program's own download worker, and lets a script change the disk under it
// half-way: once the .part holds half of the body the answer waits, the
// driver writes <control>/half, and it goes on once <control>/go exists. At
// the end it prints one line: "END <row end> <cause>" and whether the history
// recorded the file, and writes the body that was sent to <control>/body.
//   disk_fault_driver <save folder> <control folder> <size in MiB>
#include "download/Downloader.h"
#include "download/History.h"
#include "fakes/RangeServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: disk_fault_driver <save folder> <control folder> <size in MiB>\n");
        return 2;
    }
    const QString save = QString::fromLocal8Bit(argv[1]);
    const QString control = QString::fromLocal8Bit(argv[2]);
    const int size = QByteArray(argv[3]).toInt() * 1024 * 1024;

    RangeServer server;
    const QByteArray body = RangeServer::body(size, 3);
    server.serve(QStringLiteral("/video"), RangeServer::Mode::Honour, body);
    {
        QFile out(control + QStringLiteral("/body"));
        if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size())
            return 2;
    }
    server.hold();  // half of the answer, then a wait for the release

    QSpinBox spin;
    spin.setRange(1, 99);
    spin.setValue(1);
    QLineEdit folder(save);
    QCheckBox serial, subfolder;
    const QString url = server.url(QStringLiteral("/video?video_id=vdisk"));
    Downloader d(SelectionList{{0, url, QStringLiteral("disk fault"), QStringLiteral("a")}}, &spin, &folder,
                 net::Headers{}, &serial, &subfolder);
    const QString historyFile = control + QStringLiteral("/history.sqlite");
    d.setHistoryFile(historyFile);
    d.setSource(QStringLiteral("single"));
    QString end = QStringLiteral("none");
    QObject::connect(&d, &Downloader::row_ended, [&](int, int e, const QString &cause) {
        end = QString::number(e) + QLatin1Char(' ') + (cause.isEmpty() ? QStringLiteral("-") : cause);
    });

    QTimer poll;
    bool halfSaid = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!halfSaid && QFileInfo(save + QStringLiteral("/diskfault.mp4.part")).size() >= size / 2 - 1024 * 1024) {
            halfSaid = true;
            QFile(control + QStringLiteral("/half")).open(QIODevice::WriteOnly);
        }
        if (halfSaid && QFileInfo::exists(control + QStringLiteral("/go")))
            server.release();
        if (d.allDelivered()) {
            poll.stop();
            app.quit();
        }
    });
    poll.start(20);
    d.start_download();
    app.exec();
    server.release();
    d.wait();
    const bool recorded = !history::History(historyFile).recordsFor(QStringLiteral("vdisk")).isEmpty();
    std::printf("END %s RECORDED %d\n", end.toUtf8().constData(), recorded ? 1 : 0);
    std::fflush(stdout);
    return 0;
}
