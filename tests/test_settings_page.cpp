// The settings page as groups in the real window, and the small widgets:
// at the default size no two groups overlap and no widget of a group
// overlaps another; every widget the form names is still there; a smaller
// window scrolls; the calendar speaks Chinese; the drop-down's highlighted
// item is readable; a typed date is taken as typed; a refused name template
// stays; 检查登录 without a cookie and 加入关注 with a post's address say why.
#include "app/follow/FollowPage.h"
#include "app/settings/NetworkSettings.h"
#include "app/window/Reelwick.h"
#include "support/TestEnv.h"
#include "ui/AccountGroup.h"
#include "ui/MediaOptionsGroup.h"
#include "ui/TodayCalendar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {
// Building each text from UTF-8 bytes lets the Chinese literals compare with widget texts whatever
// the compiler's default source encoding.
QString u(const char *s) { return QString::fromUtf8(s); }

// The widget's rectangle in page coordinates: its origin mapped into page, with its own size.
// mapTo needs page to be an ancestor of w.
QRect inPage(QWidget *w, QWidget *page) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }
} // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

private slots:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", u("127.0.0.1:9")}});
        w = std::make_unique<Reelwick>(dir->path());
        w->checkLoginAtStart = false;
        w->show();
        // Geometry is only meaningful once the window is shown and laid out. Processing events
        // after switching to page 0 lets the layouts settle.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->stackedWidget->setCurrentIndex(0);
        QCoreApplication::processEvents();
    }
    void cleanup() { w.reset(); }

    void groupsDoNotOverlapAtTheDefaultSize()
    {
        // The overlap checks hold for this default size. The resize at the end of this test covers
        // smaller windows.
        QCOMPARE(w->size(), QSize(793, 533));
        const QList<QWidget *> groups{w->groupBox, w->groupBox_2, w->account_group, w->m_network, w->groupBox_signing};
        QWidget *content = w->page;
        // The viewport is mapped into the same content coordinates as the groups, so "contains"
        // means the group is fully visible without scrolling.
        const QRect viewport = inPage(w->settings_scrollArea->viewport(), content);
        for (int i = 0; i < groups.size(); ++i) {
            QWidget *g = groups.at(i);
            QVERIFY2(g->isVisible(), qPrintable(g->objectName()));
            const QRect r = inPage(g, content);
            // Whole at the default size: no scrolling needed.
            QVERIFY2(viewport.contains(r), qPrintable(g->objectName()));
            // A group shorter than its minimum size hint has been squeezed, which could hide or
            // clip its widgets.
            QVERIFY2(g->height() >= g->minimumSizeHint().height(), qPrintable(g->objectName()));
            for (int j = i + 1; j < groups.size(); ++j)
                QVERIFY2(!r.intersects(inPage(groups.at(j), content)),
                         qPrintable(g->objectName() + u(" / ") + groups.at(j)->objectName()));
            // Within a group: the visible widgets of its layout apart.
            QList<QWidget *> parts;
            // Only visible widgets placed in their parent's layout are compared. Hidden ones, and
            // widgets in a parent without a layout, are left out.
            for (QWidget *c : g->findChildren<QWidget *>())
                if (c->isVisible() && c->parentWidget()->layout() && c->parentWidget()->layout()->indexOf(c) >= 0)
                    parts << c;
            // geometry() is relative to the parent, so only siblings are compared; widgets under
            // different parents would give meaningless overlaps.
            for (int a = 0; a < parts.size(); ++a)
                for (int b = a + 1; b < parts.size(); ++b)
                    if (parts.at(a)->parentWidget() == parts.at(b)->parentWidget())
                        QVERIFY2(!parts.at(a)->geometry().intersects(parts.at(b)->geometry()),
                                 qPrintable(parts.at(a)->objectName() + u(" / ") + parts.at(b)->objectName()));
        }
        // A smaller window scrolls rather than squeezes.
        w->resize(640, 360);
        QCoreApplication::processEvents();
        // A maximum above zero means the content is taller than the viewport, so it scrolls
        // instead of being squeezed.
        QVERIFY(w->settings_scrollArea->verticalScrollBar()->maximum() > 0);
        QVERIFY(w->account_group->height() >= w->account_group->minimumSizeHint().height());
    }

    // Every widget the form had is found by its object name, of its class.
    void everyWidgetIsFoundByName_data()
    {
        QTest::addColumn<QString>("className");
        // Each row's data tag is the object name and its one column is the expected class. The
        // test reads the name back through currentDataTag.
        const char *rows[][2] = {{"groupBox", "QGroupBox"},        {"lineEdit_2", "QLineEdit"},
                                 {"save_button", "QPushButton"},   {"groupBox_2", "QGroupBox"},
                                 {"spinBox_th", "QSpinBox"},       {"label", "QLabel"},
                                 {"serial_checkbox", "QCheckBox"}, {"file_name_is_checkBox", "QCheckBox"},
                                 {"label_2", "QLabel"},            {"skip_downloaded_checkBox", "QCheckBox"},
                                 {"proxy_edit", "QLineEdit"},  {"comboBox_signing", "QComboBox"},
                                 {"quality_comboBox", "QComboBox"}, {"template_lineEdit", "QLineEdit"}};
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[1]);
    }
    void everyWidgetIsFoundByName()
    {
        QFETCH(QString, className);
        const QList<QWidget *> found = w->page->findChildren<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
        // Exactly one match: a renamed widget gives 0, and a duplicated name gives 2.
        QCOMPARE(found.size(), 1);
        // inherits also accepts subclasses of the named class.
        QVERIFY(found.first()->inherits(qPrintable(className)));
    }

    void calendarSpeaksChinese()
    {
        // qobject_cast returns null if the date editor's calendar is a plain QCalendarWidget and
        // not a TodayCalendar.
        auto *calendar = qobject_cast<TodayCalendar *>(w->dateEdit->calendarWidget());
        QVERIFY(calendar);
        QCOMPARE(calendar->locale().language(), QLocale::Chinese);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // The weekday row as the calendar shows it.
        auto *days = calendar->findChild<QTableView *>(u("qt_calendar_calendarview"));
        QVERIFY(days);
        QStringList names;
        for (int c = 0; c < days->model()->columnCount(); ++c)
            names << days->model()->index(0, c).data().toString();
        QCOMPARE(names, QStringList({u("一"), u("二"), u("三"), u("四"), u("五"), u("六"), u("日")}));
        calendar->setCurrentPage(2024, 1);
        QCOMPARE(calendar->pageTitle(), u("2024年1月"));
        QCOMPARE(calendar->yearBox()->text(), u("2024年"));
        QCOMPARE(calendar->monthBox()->currentText(), u("1月"));
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would. Index 4 is the fifth month.
        calendar->monthBox()->setCurrentIndex(4);
        emit calendar->monthBox()->activated(4);
        // With May already chosen, setting the year to 2023 gives "2023年5月".
        calendar->yearBox()->setValue(2023);
        QCOMPARE(calendar->pageTitle(), u("2023年5月"));
        calendar->showNextMonth();
        QCOMPARE(calendar->monthBox()->currentText(), u("6月"));
        // Opened from its editor, the weekday row and the weeks show whole.
        w->stackedWidget->setCurrentIndex(2);
        // The click lands 8 pixels in from the right edge, at mid-height, where the editor's
        // drop-down arrow sits.
        QTest::mouseClick(w->dateEdit, Qt::LeftButton, {}, QPoint(w->dateEdit->width() - 8, w->dateEdit->height() / 2));
        QTRY_VERIFY(calendar->isVisible());
        const int rows = days->model()->rowCount();
        QCOMPARE(days->rowViewportPosition(0), 0);
        // The first row starts at the top and the last row's bottom fits in the viewport, so no
        // week is cut off.
        QVERIFY(days->rowViewportPosition(rows - 1) + days->rowHeight(rows - 1) <= days->viewport()->height());
        for (int row = 0; row < rows; ++row)
            QVERIFY2(days->rowHeight(row) >= days->fontMetrics().height(), qPrintable(QString::number(row)));
        calendar->window()->close();
    }

    void typedDateIsTakenAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        // Dates are typed with slashes and no leading zeros. Enter commits the edit, and the date
        // must come out exactly as typed.
        QTest::newRow("the issue's date") << u("2024/1/31") << QDate(2024, 1, 31);
        QTest::newRow("two-digit month") << u("2023/12/5") << QDate(2023, 12, 5);
        QTest::newRow("another century") << u("1999/2/3") << QDate(1999, 2, 3);
    }
    void typedDateIsTakenAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        w->stackedWidget->setCurrentIndex(2);
        w->dateEdit->setFocus();
        w->dateEdit->selectAll();
        QTest::keyClicks(w->dateEdit, typed);
        QTest::keyClick(w->dateEdit, Qt::Key_Enter);
        QCOMPARE(w->dateEdit->date(), date);
    }

    // The highlighted item of a drop-down is not white on white.
    void dropDownHighlightIsReadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("画质") << u("quality_comboBox");
        QTest::newRow("签名方式") << u("comboBox_signing");
    }
    void dropDownHighlightIsReadable()
    {
        QFETCH(QString, name);
        auto *combo = w->findChild<QComboBox *>(name);
        QVERIFY(combo);
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // The last item becomes current so the view paints it highlighted. Only its rectangle is
        // grabbed.
        view->setCurrentIndex(view->model()->index(combo->count() - 1, 0));
        const QRect item = view->visualRect(view->currentIndex());
        const QImage image = view->viewport()->grab(item).toImage();
        // The item's background: its most common colour; its text: pixels far from it.
        QHash<QRgb, int> counts;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                ++counts[image.pixel(x, y)];
        // The search starts from key 0, whose count is 0 unless pure black occurs. Only a strictly
        // larger count replaces the pick, so on a tie the colour found first stays.
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        // A gray level under 200 means the highlight background is not close to white.
        QVERIFY2(qGray(background) < 200, qPrintable(QColor(background).name()));
        int contrasting = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 100)
                    ++contrasting;
        QVERIFY2(contrasting > 10, "the highlighted item's text does not stand out");
        combo->hidePopup();
    }

    void refusedTemplateStays()
    {
        QLineEdit *edit = w->media_group->template_lineEdit;
        // "{nope}" must be named in the error, and the text stays as typed instead of being reset
        // to the last accepted template.
        edit->setText(u("{title}_{nope}"));
        emit edit->editingFinished();
        QCOMPARE(edit->text(), u("{title}_{nope}"));
        QVERIFY(w->media_group->template_error_label->text().contains(u("nope")));
        // "#d03030" in the style sheet is how the refusal shows on the editor. A valid template
        // clears it, and the error label empties.
        QVERIFY(edit->styleSheet().contains(u("#d03030")));
        edit->setText(u("{title}"));
        emit edit->editingFinished();
        QVERIFY(w->media_group->template_error_label->text().isEmpty());
        QVERIFY(!edit->styleSheet().contains(u("#d03030")));
    }

    void checkLoginWithoutCookie()
    {
        // The fresh profile has no cookie, so the check stops at the not-logged-in state and says
        // how to log in.
        w->account_group->check_button->click();
        QCOMPARE(w->account_group->state_label->text(), u("登录状态：未登录"));
        QCOMPARE(w->account_group->signer_label->text(), u("请先登录：登录抖音、从浏览器导入或粘贴 Cookie"));
    }

    void followTakesAuthorsAndCollectionsOnly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("said");
        // Post and image-post addresses are refused. Author pages, an author page showing a post
        // through modal_id, collections and short links are accepted.
        QTest::newRow("a post") << u("https://127.0.0.1:9/video/7300000000000000001") << u("只能关注作者主页或合集");
        QTest::newRow("an image post") << u("https://127.0.0.1:9/note/7300000000000000001") << u("只能关注作者主页或合集");
        QTest::newRow("an author") << u("https://127.0.0.1:9/user/MS4wLjABAAAAx") << u("已加入关注");
        QTest::newRow("an author showing a post") << u("https://127.0.0.1:9/user/MS4wLjABAAAAy?modal_id=73")
                                                  << u("已加入关注");
        QTest::newRow("a collection") << u("https://127.0.0.1:9/collection/7300000000000000009") << u("已加入关注");
        QTest::newRow("a short link") << u("https://v.douyin.com/abc/") << u("已加入关注");
    }
    void followTakesAuthorsAndCollectionsOnly()
    {
        QFETCH(QString, address);
        QFETCH(QString, said);
        w->lineEdit_5->setText(address);
        w->m_follow->follow->click();
        // The answer appears on label_7, the status label of the page the follow control is used
        // from.
        QCOMPARE(w->label_7->text(), said);
    }
};

QTEST_MAIN(SettingsPageTest)
#include "test_settings_page.moc"
