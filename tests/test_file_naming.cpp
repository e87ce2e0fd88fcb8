// How downloads are named: the sixteen removed characters, the row prefix,
// the 255-byte limit of one name, the author folder and the percentage.
#include "download/FileNaming.h"

#include <QSet>
#include <QtTest>

class FileNamingTest : public QObject {
    Q_OBJECT
private slots:
    void cleanTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cleaned");
        // The expected set is written out here and compared with naming::removedCharacters() and
        // its length. Any change to the library's set fails this data function before a single
        // title is cleaned.
        const QString removed = QString::fromUtf8("<>:\"\u201C\u201D\uFF02@# ./\\|?*");
        QCOMPARE(naming::removedCharacters(), removed);
        QCOMPARE(removed.size(), 16);
        // Each removed character is placed twice, once inside and once at the end, so both
        // positions must vanish: for '@' the title "x@y@" cleans to "xy". Each row is named after
        // the character's code point as four hex digits.
        for (const QChar c : removed)
            QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))))
                << QStringLiteral("x") + c + QStringLiteral("y") + c << QStringLiteral("xy");
        // Blank, dot, slash and '#' are dropped with nothing in their place, so the letters around
        // them join: "a b.c/d#e" gives "abcde".
        QTest::newRow("separated letters") << "a b.c/d#e" << "abcde";
        // A title made only of removed characters cleans to the empty string, with no placeholder.
        // The empty-title rows below show how namePart and fileName treat that result.
        QTest::newRow("only removed characters") << removed + removed << "";
        // Dots and slashes are removed, so the title cannot form a relative path step.
        // "../../etc/passwd" keeps only its letters, "etcpasswd".
        QTest::newRow("dot-dot path") << "../../etc/passwd" << "etcpasswd";
        // Characters outside the sixteen pass through unchanged, including CJK letters and the
        // dash, comma and brackets.
        QTest::newRow("kept: dash, comma, brackets, CJK") << QString::fromUtf8("标题-1,[x](y)！")
                                                          << QString::fromUtf8("标题-1,[x](y)！");
        // cleanTitle leaves tab and newline in place; the zero character in the next row is the
        // only control character these rows expect it to drop.
        QTest::newRow("control characters stay") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
        // The system ends a file name at a zero character: it would cut ".mp4"
        // off and make the temporary and the final file one.
        QTest::newRow("zero character dropped") << (QStringLiteral("abc") + QChar(0) + QStringLiteral("def"))
                                                << QStringLiteral("abcdef");
        // The emoji is a surrogate pair in QString and must survive whole while the blank beside
        // it is removed.
        QTest::newRow("emoji stays") << QString::fromUtf8("猫😀 cat") << QString::fromUtf8("猫😀cat");
    }
    void cleanTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, cleaned);
        // The whole cleaned string is compared, so one row checks both the removed and the kept
        // characters.
        QCOMPARE(naming::cleanTitle(title), cleaned);
    }

    // namePart returns the name with a leading '/'. With serial, the row number and '_' come
    // first. fileName adds ".mp4" to the text after the slash.
    void namePartAndFileName_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << 3 << "abc" << false << "/abc" << "abc.mp4";
        QTest::newRow("serial row 2") << 2 << "abc" << true << "/2_abc" << "2_abc.mp4";
        QTest::newRow("serial row 5") << 5 << "abc" << true << "/5_abc" << "5_abc.mp4";
        // Row 0 still gets its prefix, so the prefix follows the serial flag alone and not whether
        // the row is positive.
        QTest::newRow("serial row 0") << 0 << "abc" << true << "/0_abc" << "0_abc.mp4";
        // An empty title gives a bare "/" part and a file named just ".mp4"; no default title is
        // substituted.
        QTest::newRow("empty title") << 7 << "" << false << "/" << ".mp4";
        QTest::newRow("empty title, serial") << 7 << "" << true << "/7_" << "7_.mp4";
    }
    void namePartAndFileName()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(bool, serial);
        QFETCH(QString, part);
        QFETCH(QString, file);
        // The title is cleaned before namePart is called, and part.mid(1) drops the leading '/'
        // before fileName is applied.
        QCOMPARE(naming::namePart(row, naming::cleanTitle(title), serial), part);
        QCOMPARE(naming::fileName(part.mid(1)), file);
    }

    void titleOfRemovedCharactersOnly()
    {
        const QString t = naming::cleanTitle(QStringLiteral("?? // ..."));
        QCOMPARE(naming::fileName(naming::namePart(4, t, false).mid(1)), QStringLiteral(".mp4"));
        QCOMPARE(naming::fileName(naming::namePart(4, t, true).mid(1)), QStringLiteral("4_.mp4"));
    }

    void longNamesAreCutToOneFileSystemName_data()
    {
        // The units cover UTF-8 widths of 1 to 4 bytes, so the 255-byte cut is tried on every
        // character size, with and without the "123_" prefix.
        QTest::addColumn<QString>("unit");   // repeated to a long title
        QTest::addColumn<bool>("serial");
        QTest::newRow("ASCII") << "x" << false;
        QTest::newRow("ASCII, serial") << "x" << true;
        QTest::newRow("CJK, 3 bytes") << QString::fromUtf8("汉") << false;
        QTest::newRow("CJK, serial") << QString::fromUtf8("汉") << true;
        QTest::newRow("2-byte") << QString::fromUtf8("é") << false;
        QTest::newRow("emoji, 4 bytes") << QString::fromUtf8("😀") << false;
        QTest::newRow("mixed") << QString::fromUtf8("a汉😀é") << true;
    }
    void longNamesAreCutToOneFileSystemName()
    {
        QFETCH(QString, unit);
        QFETCH(bool, serial);
        QString title;
        // Repeating the unit until the UTF-8 form reaches 1000 bytes puts every title far above
        // the 255-byte limit.
        while (title.toUtf8().size() < 1000)
            title += unit;
        const QString stem = naming::namePart(123, title, serial).mid(1);
        QSet<QString> parts;
        // The suffixes differ in byte length: none, " (2)", " (10)" and " (100)". The stem
        // therefore has to be cut by a different amount for each number.
        for (int n : {1, 2, 10, 100}) {
            const QString name = naming::fileName(stem, n);
            const QByteArray bytes = name.toUtf8();
            QVERIFY2(bytes.size() <= 255, qPrintable(QString::number(bytes.size())));
            // The lower bound of 252 bytes means at most one character, up to 4 bytes, is given up
            // to reach the limit.
            QVERIFY2(bytes.size() > 255 - 4, "cut more than one character short");
            QVERIFY(name.endsWith(n == 1 ? QStringLiteral(".mp4") : QStringLiteral(" (%1).mp4").arg(n)));
            QVERIFY(!name.contains(QChar(QChar::ReplacementCharacter)));
            // Converting to UTF-8 and back returns the same string only if no surrogate pair was
            // split by the cut.
            QCOMPARE(QString::fromUtf8(bytes), name);  // whole characters only
            // With serial, the name starts with "123_", which is four characters. The ten
            // characters after that must still be the start of the title.
            QVERIFY(title.startsWith(name.mid(serial ? 4 : 0, 10)));
            // name is already above 251 bytes, so appending ".part" alone would pass 255. partName
            // must shorten the name while keeping the ".part" ending.
            const QString part = naming::partName(name);
            QVERIFY(part.toUtf8().size() <= 255);
            QVERIFY(part.endsWith(QStringLiteral(".part")));
            parts.insert(part);
        }
        // The four numbered names must give four different temporary names even after cutting, so
        // the cut for ".part" keeps what tells them apart.
        QCOMPARE(parts.size(), 4);  // distinct files never share a temporary name
        if (serial)
            QVERIFY(stem.startsWith(QStringLiteral("123_")));
    }

    void shortNamesArePlain()
    {
        QCOMPARE(naming::fileName(QStringLiteral("t"), 2), QStringLiteral("t (2).mp4"));
        QCOMPARE(naming::partName(QStringLiteral("t.mp4")), QStringLiteral("t.mp4.part"));
        // 246 x's plus ".mp4" is 250 bytes, and adding ".part" makes exactly 255, so partName
        // appends without cutting at the limit.
        const QString name250 = QString(246, QLatin1Char('x')) + QStringLiteral(".mp4");
        QCOMPARE(naming::partName(name250), name250 + QStringLiteral(".part"));
    }

    // The author's name as written, except what no file system of the three
    // desktops takes; always one name directly below the save folder.
    void authorFolder_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QString::fromUtf8("作者") << QString::fromUtf8("作者");
        QTest::newRow("blanks and dots inside stay") << "Tom Lee" << "Tom Lee";
        // Unlike cleanTitle, the author folder keeps '@', '#', dots and curly and full-width
        // quotes; only file-system-refused characters are replaced.
        QTest::newRow("title characters stay") << "@tom #1 a.b “q” ＂" << "@tom #1 a.b “q” ＂";
        // Each slash becomes '_' instead of being removed, so ".." stays as text inside one name
        // and never acts as a path step.
        QTest::newRow("slashes") << "a/../b" << "a_.._b";
        QTest::newRow("climbing") << "../x" << ".._x";
        QTest::newRow("backslashes") << "..\\..\\x" << ".._.._x";
        QTest::newRow("absolute") << "/etc" << "_etc";
        QTest::newRow("windows refused") << "a<b>c:d\"e|f?g*h" << "a_b_c_d_e_f_g_h";
        // The explicit length 13 keeps the embedded zero byte, which would otherwise end the C
        // string. Each of the six control characters becomes one '_', the final two-byte one
        // included.
        QTest::newRow("controls") << QString::fromUtf8("a\0b\tc\nd\x1b" "e\x7f" "f\xc2\x85", 13) << "a_b_c_d_e_f_";
        // Trailing dots and blanks are stripped through the whole run, so "name. . " ends as
        // "name". Leading ones stay, as the next row shows.
        QTest::newRow("trailing dots and blanks") << "name. . " << "name";
        QTest::newRow("leading blanks and dots stay") << " .name" << " .name";
        // A name that is empty after stripping becomes "_", as do "." and "..", so the result is
        // never the save folder itself or its parent.
        QTest::newRow("dot-dot") << ".." << "_";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("blanks") << "   " << "_";
        // Reserved device names get a '_' prefix whatever their case or extension. The match is on
        // the text before the first dot, as "aux.txt" and "LPT9.tar.gz" show.
        QTest::newRow("device") << "CON" << "_CON";
        QTest::newRow("device, lower case") << "nul" << "_nul";
        QTest::newRow("device with extension") << "aux.txt" << "_aux.txt";
        QTest::newRow("device with trailing dot") << "PRN." << "_PRN";
        QTest::newRow("COM1") << "com1" << "_com1";
        QTest::newRow("LPT9.tar.gz") << "LPT9.tar.gz" << "_LPT9.tar.gz";
        // COM0 and COM10 are not treated as devices, and CON must be the whole stem, so these
        // three names are left as they are.
        QTest::newRow("COM0 is no device") << "COM0" << "COM0";
        QTest::newRow("COM10 is no device") << "COM10" << "COM10";
        QTest::newRow("CONSOLE is no device") << "CONSOLE" << "CONSOLE";
    }
    void authorFolder()
    {
        QFETCH(QString, author);
        QFETCH(QString, folder);
        // authorFolderName returns std::optional, and every row here expects a value, so none of
        // these inputs is refused.
        const std::optional<QString> got = naming::authorFolderName(author);
        QVERIFY(got);
        QCOMPARE(*got, folder);
    }
    void longAuthorIsCut()
    {
        // 200 CJK characters take 600 UTF-8 bytes. The cut keeps whole 3-byte characters up to
        // exactly 255 bytes, which is 85 of them.
        const std::optional<QString> got = naming::authorFolderName(QString(200, QChar(0x6C49)));
        QVERIFY(got);
        QCOMPARE(got->toUtf8().size(), 255);
        // A cut that ends in a blank drops it like any trailing blank.
        const std::optional<QString> blank = naming::authorFolderName(QString(254, QLatin1Char('a')) + QStringLiteral(" b"));
        QVERIFY(blank);
        QCOMPARE(*blank, QString(254, QLatin1Char('a')));
    }

    void percentage_data()
    {
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        // The rows expect 28 and 56, which is what dividing first in floating point and truncating
        // after multiplying by 100 gives: 29/100 × 100 is 28.999…, which truncates to 28.
        QTest::newRow("29 of 100 truncates") << qint64(29) << qint64(100) << 28;
        QTest::newRow("57 of 100 truncates") << qint64(57) << qint64(100) << 56;
        QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33;
        QTest::newRow("all") << qint64(100) << qint64(100) << 100;
        // The result is not clamped: 150 of 100 reports 150.
        QTest::newRow("above the total, not clamped") << qint64(150) << qint64(100) << 150;
        // 3 GiB and 4 GiB are beyond the 32-bit range, which is why the arguments are qint64. The
        // result is 75.
        QTest::newRow("large file") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << 75;
        // A zero total returns 0 instead of dividing by zero.
        QTest::newRow("no total: 0") << qint64(5000) << qint64(0) << 0;
    }
    void percentage()
    {
        QFETCH(qint64, written);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(naming::percentage(written, total), percent);
    }
};

// The naming tests run without a QApplication object.
QTEST_APPLESS_MAIN(FileNamingTest)
#include "test_file_naming.moc"
