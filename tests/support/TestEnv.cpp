#include "support/TestEnv.h"

#include "fakes/FakeServer.h"

#include <QDir>
#include <QFile>

TestAppDir::TestAppDir() { m_dir.setAutoRemove(true); }

void TestAppDir::writeProfile(const QMap<QString, QString> &values)
{
    QMap<QString, QString> v = values;
    if (!v.contains(QStringLiteral("network/extra_ca_file")))
        v.insert(QStringLiteral("network/extra_ca_file"), FakeServer::caFile());
    // Tests ask the fakes as fast as they answer unless they test the pace.
    if (!v.contains(QStringLiteral("network/request_interval_ms")))
        v.insert(QStringLiteral("network/request_interval_ms"), QStringLiteral("0"));
    QMap<QString, QStringList> sections;
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        sections[it.key().left(slash)] << it.key().mid(slash + 1) + QStringLiteral(" = ") + it.value();
    }
    QDir().mkpath(path() + QStringLiteral("/config_setting"));
    QFile f(path() + QStringLiteral("/config_setting/profile.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        f.write("[" + it.key().toUtf8() + "]\n");
        for (const QString &line : it.value())
            f.write(line.toUtf8() + "\n");
    }
}

void TestAppDir::writeSettings(const QByteArray &iniText)
{
    QDir().mkpath(path() + QStringLiteral("/config_setting"));
    QFile f(settingsFile());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(iniText);
}

Profile testProfile(const QString &webHost, const QString &shortHost, const QString &makerHost)
{
    Profile p;
    p.webHost = webHost;
    p.shortHost = shortHost.isEmpty() ? webHost : shortHost;
    p.makerHost = makerHost;
    p.detailWebid = QStringLiteral("7300000000000000001");
    p.postWebid = QStringLiteral("7300000000000000002");
    p.msToken = QString(123, QLatin1Char('A')) + QLatin1Char('=');
    p.cookieDetail = QStringLiteral("ttwid=test-detail; msToken=a; msToken=b");
    p.cookieAuthor = QStringLiteral("ttwid=test-author; msToken=c; msToken=d");
    p.refererSecUserId = QStringLiteral("MS4wLjABAAAA") + QString(64, QLatin1Char('x'));
    p.refererVideoId = QStringLiteral("7300000000000000003");
    p.signingKey = QStringLiteral("0123456789abcdef");
    p.claimKey = 123;
    p.claimUsername = QStringLiteral("test");
    p.extraCaFile = FakeServer::caFile();
    p.connectTimeoutMs = 2000;
    p.stallTimeoutMs = 3000;
    p.updateTimeoutMs = 3000;
    p.pageTries = 5;
    p.pagePauseMs = 50;
    p.requestIntervalMs = 0;
    return p;
}
