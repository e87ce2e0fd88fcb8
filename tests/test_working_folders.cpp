// Where the program keeps its working folders and what it reads as the save
// folder: a read-only program folder (an installed program) moves the working
// folders to the user's data folder; a writable one keeps them beside the
// program. A hand-edited save folder with a comma is one folder.
#include "app/AppDir.h"
#include "app/settings/SettingsValues.h"
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class WorkingFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void decision_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("working");
        QTest::newRow("writable: beside the program") << "/opt/rw" << true << "/home/u/.local/share/Reelwick" << "/opt/rw";
        QTest::newRow("read-only: the data folder")
            << "/usr/bin" << false << "/home/u/.local/share/Reelwick" << "/home/u/.local/share/Reelwick";
        QTest::newRow("data folder with a trailing slash") << "/usr/bin" << false << "/d/Reelwick/" << "/d/Reelwick";
        QTest::newRow("no data folder: beside the program") << "/usr/bin" << false << "" << "/usr/bin";
    }
    void decision()
    {
        QFETCH(QString, programDir);
        QFETCH(bool, writable);
        QFETCH(QString, dataDir);
        QFETCH(QString, working);
        QCOMPARE(workingDirectory(programDir, writable, dataDir), working);
        diag::Capture cap;
        QCOMPARE(chooseWorkingDirectory(programDir, writable, dataDir), working);
        // One line names the data folder when the folders move; none otherwise.
        const QStringList expected =
            working == programDir ? QStringList() : QStringList{"程序文件夹不可写入，工作文件夹位于 " + working};
        QCOMPARE(cap.lines(), expected);
    }

    // The real check. Tests run as root, which writes through permission
    // bits; /proc/self is a folder that not even root may create files in.
    void writabilityCheck()
    {
        QTemporaryDir tmp;
        QVERIFY(isWritableDirectory(tmp.path()));
        QVERIFY(!isWritableDirectory(tmp.path() + "/missing"));
        QFile file(tmp.path() + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!isWritableDirectory(file.fileName()));
#ifdef Q_OS_LINUX
        QVERIFY(QFileInfo(QStringLiteral("/proc/self")).isDir());
        QVERIFY(!isWritableDirectory(QStringLiteral("/proc/self")));
#endif
    }

    // A read-only program folder: the whole start-up works in the data folder
    // and leaves the program folder untouched.
    void readOnlyProgramFolderStartsInTheDataFolder()
    {
        QTemporaryDir program;
        TestAppDir data;
        diag::Capture cap;
        const QString working = chooseWorkingDirectory(program.path(), false, data.path());
        Reelwick w(working);
        QCOMPARE(cap.lines().value(0), "程序文件夹不可写入，工作文件夹位于 " + data.path());
        for (const char *sub : {"/config_setting", "/save_video", "/upgradeconfig"}) {
            QVERIFY(QFileInfo(data.path() + sub).isDir());
            QVERIFY(!QFileInfo::exists(program.path() + sub));
        }
        QCOMPARE(w.lineEdit_2->text(), data.path() + "/save_video");
        QCOMPARE(w.applicationDirectory(), data.path());
    }

    void saveFolderWithComma_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a,b") << QByteArray("/data/a,b") << "/data/a,b";
        QTest::newRow("blank after the comma kept") << QByteArray("/data/a, b") << "/data/a, b";
        QTest::newRow("two commas") << QByteArray("/data/a,b,c") << "/data/a,b,c";
        QTest::newRow("trailing comma") << QByteArray("/data/a,") << "/data/a,";
        QTest::newRow("non-ASCII") << QByteArray("/数据/甲,乙") << QString::fromUtf8("/数据/甲,乙");
        QTest::newRow("quoted by the store") << QByteArray("\"/data/a,b\"") << "/data/a,b";
        QTest::newRow("no comma") << QByteArray("/data/ab") << "/data/ab";
    }
    void saveFolderWithComma()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, folder);
        TestAppDir dir;
        dir.writeSettings("[SERVER]\nThreads=3\nsave_file=" + stored + "\n");
        {
            Reelwick w(dir.path());
            QCOMPARE(w.lineEdit_2->text(), folder);
            // The store writes the file again (a changed thread count); the
            // folder comes back whole at the next start.
            w.spinBox_th->setValue(4);
        }
        QCOMPARE(QSettings(dir.settingsFile(), QSettings::IniFormat).value("SERVER/save_file").toString(), folder);
        Reelwick again(dir.path());
        QCOMPARE(again.lineEdit_2->text(), folder);
    }

    void storedTextJoinsWhatItCannotReadRaw()
    {
        const QVariant list(QStringList{"/data/a", "b"});
        QCOMPARE(storedText(list, std::nullopt), QString("/data/a,b"));
        QCOMPARE(storedText(list, QByteArray("/data/a,\\x62")), QString("/data/a,b"));
        QCOMPARE(storedText(list, QByteArray("/data/a , b")), QString("/data/a , b"));
        QCOMPARE(storedText(QVariant(QString("x,y")), QByteArray("ignored")), QString("x,y"));
    }
};

QTEST_MAIN(WorkingFoldersTest)
#include "test_working_folders.moc"
