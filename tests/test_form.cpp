// The main window form: widget tree, layouts, sizes, texts, style sheets and
// the about document; then page navigation on the real window.
//
// With REELWICK_SHOTS_DIR set, the screenshots test also saves one PNG of the
// whole window per page into that folder.
#include "app/QtTranslations.h"
#include "app/window/Reelwick.h"
#include "support/TestEnv.h"
#include "ui/ReelwickUI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCalendarWidget>
#include <QMessageBox>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// A bare form on a plain host, exactly as setupUi leaves it.
struct Form {
    QWidget host;
    Ui_ReelwickUi ui;
    Form() { ui.setupUi(&host); }
};

// Maps each form member's identifier to its object, widgets and layouts alike, so the tests can
// look a member up by the same string they use as a data tag. It holds 54 entries. A duplicate key
// would collapse in the hash, and everyMemberIsNamedAndFound catches that through its count check.
// The settings scroll area, its content and the signing widgets are not in the map.
QHash<QString, QObject *> members(const Ui_ReelwickUi &f)
{
// The stringizing operator turns each member name into its key, so `M(frame)` becomes the pair
// {"frame", f.frame}; the key can never drift from the identifier.
#define M(x) {QStringLiteral(#x), f.x}
    return {M(horizontalLayout), M(frame), M(horizontalLayout_2), M(widget), M(verticalLayout),
            M(listWidget), M(gridLayout_5), M(version_button), M(protocol_button), M(widget_2),
            M(horizontalLayout_3), M(stackedWidget), M(page), M(groupBox), M(lineEdit_2),
            M(save_button), M(groupBox_2), M(spinBox_th), M(label), M(serial_checkbox),
            M(file_name_is_checkBox), M(label_2), M(page_2), M(gridLayout_4), M(gridLayout_3),
            M(tableWidget), M(gridLayout_2), M(Download_button), M(Clear), M(progressBar),
            M(gridLayout), M(lineEdit), M(parse), M(label_3), M(page_4), M(verticalLayout_3),
            M(verticalLayout_2), M(gridLayout_10), M(lineEdit_5), M(batch_parse), M(tableWidget_3),
            M(progressBar_3), M(gridLayout_11), M(label_9), M(dateEdit), M(label_8), M(dateEdit_2),
            M(gridLayout_12), M(Download_button_3), M(Clear_3), M(label_7), M(page_3),
            M(horizontalLayout_4), M(textBrowser)};
#undef M
}

// Strips every run of whitespace, including whitespace inside property values. "1px solid black"
// and "1pxsolid black" both become "1pxsolidblack", so style sheets that differ only in spacing
// compare equal.
QString squeeze(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}

// Index of the stacked page that holds w, or -1.
int pageOf(const Ui_ReelwickUi &f, QWidget *w)
{
    // Walks up from w through its parents until it reaches the ancestor whose parent is the
    // stacked widget, and returns that page's index. A page itself matches on the first step.
    // Widgets nested deeper, such as the settings widgets inside the scroll area, match further
    // up.
    for (QWidget *p = w; p; p = p->parentWidget())
        if (p->parentWidget() == f.stackedWidget)
            return f.stackedWidget->indexOf(p);
    // Reached for widgets outside every page, such as frame or the stacked widget itself, whose
    // ancestors never have the stacked widget as their parent.
    return -1;
}

// "name(row,col)" for grid items, "name" for box items, in order of addition.
QStringList describeItems(QLayout *l)
{
    // Items are listed in the order they were added, not sorted by grid position. A grid may
    // therefore read "gridLayout_3(1,0)" before "gridLayout(0,0)".
    QStringList out;
    auto *grid = qobject_cast<QGridLayout *>(l);
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem *it = l->itemAt(i);
        // A layout item holds a widget, a nested layout or neither; the third case is named
        // "<spacer>".
        QString name = it->widget() ? it->widget()->objectName()
                       : it->layout() ? it->layout()->objectName()
                                      : QStringLiteral("<spacer>");
        if (grid) {
            int r, c, rs, cs;
            // getItemPosition takes the same index as itemAt, so position and item stay paired as
            // i advances.
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            name += QStringLiteral("(%1,%2)").arg(r).arg(c);
            // Only a row or column span other than one adds "span". A two-column item at the
            // origin reads "name(0,0)span".
            if (rs != 1 || cs != 1)
                name += QStringLiteral("span");
        }
        out << name;
    }
    return out;
}

// Group boxes carry their caption as a title rather than a text property, so they are
// special-cased. Any other object is read through its "text" property. An object without that
// property gives an empty string.
QString textOf(QObject *o)
{
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    return o->property("text").toString();
}

// The navigation list texts in row order. Rows 0 to 3 switch to pages 1, 2, 0 and 3 (see
// navigation_data), so the list order and the page order differ.
const QStringList kNavigation = {QStringLiteral("单次解析"), QStringLiteral("批量解析"),
                                 QStringLiteral("软件设置"), QStringLiteral("软件详情")};

// Style sheets as stored (whitespace is free).
const QString kUnderline = QStringLiteral(
    "QLineEdit{border-top: none; border-left: none; border-right: none; border-bottom: 1px solid black;"
    " background-color: transparent;}"
    "QLineEdit:focus{border-bottom: 1px solid #2a70f4;}");
// Rounds only the right-hand corners, for buttons set flush against a line edit (save_button,
// parse, batch_parse). kPrimary rounds all four.
const QString kAttached = QStringLiteral(
    "QPushButton{background-color: #2a70f4; color: white; font-size: 13px; border-top-right-radius: 5px;"
    " border-bottom-right-radius: 5px;}"
    "QPushButton:hover{background-color: #2361d0;}"
    "QPushButton:pressed{background-color: #2058bc;}");
// Shared by the download and clear buttons of both result pages.
const QString kPrimary = QStringLiteral(
    "QPushButton{background-color: #2a70f4; color: white; font-size: 13px; border-radius: 5px;}"
    "QPushButton:hover{background-color: #2361d0;}"
    "QPushButton:pressed{background-color: #2058bc;}");
// White ground with grey hover and pressed states, for the two icon buttons under the navigation
// list.
const QString kIconButton = QStringLiteral(
    "QPushButton{background-color: #ffffff; color: white; font-size: 13px; border-radius: 5px; border: none;}"
    "QPushButton:hover{background-color: rgb(191, 191, 191);}"
    "QPushButton:pressed{background-color: rgb(128, 128, 128);}");
// One sheet shared by both result tables.
const QString kTable = QStringLiteral(
    "QHeaderView::section{color: #5e5e5e;}"
    "QHeaderView::section:hover{border: none; background-color: #a2c7ae;}"
    "QHeaderView::section::horizontal:checked{border: none; border-bottom: 1px solid #3a714a;"
    " background-color: #c0daca; color: #2f5b53;}"
    "QHeaderView::section::vertical:checked{border: none; border-right: 1px solid #3a714a;"
    " background-color: #c0daca; color: #2f5b53;}"
    "QTableView{selection-background-color: transparent; selection-color: black;}"
    "QTableView::item:selected{border: 1px solid #3a714a;}");
// One sheet shared by both progress bars.
const QString kProgress = QStringLiteral(
    "QProgressBar{border: 1px solid #c5c5c5; border-radius: 3px; background-color: #f0f0f0; height: 10px;"
    " text-align: center;}"
    "QProgressBar::chunk{background-color: #007aff; width: 5px; margin: 0px;}");

// Colours of the about document.
const QString kNoColour;

// Builds the real window on the test folder's path. Every caller declares its TestAppDir before
// the window, so the window is destroyed first.
std::unique_ptr<Reelwick> makeWindow(const TestAppDir &dir)
{
    // The path is taken from dir.
    return std::make_unique<Reelwick>(dir.path());
}

// Adjacent string literals join at compile time, so the build-defined REELWICK_SOURCE_DIR prefixes
// the icon's path inside the source tree.
const QString kIconFile = QStringLiteral(REELWICK_SOURCE_DIR "/img/Reelwick_ico.ico");

} // namespace

// Checks the generated form and the real window. Read-only tests share one bare Form built in
// initTestCase. Tests that change texts, pages or visibility build their own Form or window, so
// the shared form keeps the values that setupUi leaves.
class FormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Form> m_form;
    // m_form is null until initTestCase runs, so this accessor may only be called from test
    // functions.
    const Ui_ReelwickUi &ui() const { return m_form->ui; }

private slots:
    // QtTest calls initTestCase before any test function, so every later ui() call finds a form.
    void initTestCase() { m_form = std::make_unique<Form>(); }

    // ---------------------------------------------------------------- tree

    void everyMemberIsNamedAndFound()
    {
        // The size check catches both dropped entries and keys collapsed by duplicates.
        const QHash<QString, QObject *> m = members(ui());
        QCOMPARE(m.size(), 54);
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            QVERIFY2(it.value(), qPrintable(it.key()));
            // The object name must equal the member identifier; otherwise findChild lookups by
            // name, which the window or the tests may rely on, would miss.
            QCOMPARE(it.value()->objectName(), it.key());
            // findChild returns the first match in the tree, so equality also proves that no
            // earlier descendant of the same kind shares the name.
            if (it.value()->isWidgetType())
                QCOMPARE(m_form->host.findChild<QWidget *>(it.key()), it.value());
            else
                QCOMPARE(m_form->host.findChild<QLayout *>(it.key()), it.value());
        }
        // The host takes the form's object name and its default size of 793 by 533 from setupUi.
        // The real window is expected to open at the same size.
        QCOMPARE(m_form->host.objectName(), QStringLiteral("ReelwickUi"));
        QCOMPARE(m_form->host.size(), QSize(793, 533));
    }

    // The data tag doubles as the key into members(). parentName is compared against objectName,
    // so parents outside the map, such as settings_content, can still be named.
    void widgets_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<int>("pageIndex");
        auto row = [](const char *name, const char *cls, const char *parent, int page) {
            QTest::newRow(name) << QString::fromLatin1(cls) << QString::fromLatin1(parent) << page;
        };
        row("frame", "QFrame", "ReelwickUi", -1);
        row("widget", "QWidget", "frame", -1);
        row("listWidget", "QListWidget", "widget", -1);
        row("version_button", "QPushButton", "widget", -1);
        row("protocol_button", "QPushButton", "widget", -1);
        row("widget_2", "QWidget", "frame", -1);
        row("stackedWidget", "QStackedWidget", "widget_2", -1);
        // the digits of the page names do not follow the indices
        row("page", "QWidget", "stackedWidget", 0);
        row("page_2", "QWidget", "stackedWidget", 1);
        row("page_4", "QWidget", "stackedWidget", 2);
        row("page_3", "QWidget", "stackedWidget", 3);
        row("groupBox", "QGroupBox", "settings_content", 0);
        row("lineEdit_2", "QLineEdit", "groupBox", 0);
        row("save_button", "QPushButton", "groupBox", 0);
        row("groupBox_2", "QGroupBox", "settings_content", 0);
        row("spinBox_th", "QSpinBox", "groupBox_2", 0);
        row("label", "QLabel", "groupBox_2", 0);
        row("serial_checkbox", "QCheckBox", "groupBox", 0);
        row("file_name_is_checkBox", "QCheckBox", "groupBox", 0);
        row("label_2", "QLabel", "settings_content", 0);
        row("tableWidget", "QTableWidget", "page_2", 1);
        row("Download_button", "QPushButton", "page_2", 1);
        row("Clear", "QPushButton", "page_2", 1);
        row("progressBar", "QProgressBar", "page_2", 1);
        row("lineEdit", "QLineEdit", "page_2", 1);
        row("parse", "QPushButton", "page_2", 1);
        row("label_3", "QLabel", "page_2", 1);
        row("lineEdit_5", "QLineEdit", "page_4", 2);
        row("batch_parse", "QPushButton", "page_4", 2);
        row("tableWidget_3", "QTableWidget", "page_4", 2);
        row("progressBar_3", "QProgressBar", "page_4", 2);
        row("label_9", "QLabel", "page_4", 2);
        row("dateEdit", "QDateEdit", "page_4", 2);
        row("label_8", "QLabel", "page_4", 2);
        row("dateEdit_2", "QDateEdit", "page_4", 2);
        row("Download_button_3", "QPushButton", "page_4", 2);
        row("Clear_3", "QPushButton", "page_4", 2);
        row("label_7", "QLabel", "page_4", 2);
        row("textBrowser", "QTextBrowser", "page_3", 3);
    }
    // Looks the widget up by the current data tag. Checks its class, its direct parent's name and
    // the page that holds it.
    void widgets()
    {
        QFETCH(QString, className);
        QFETCH(QString, parentName);
        QFETCH(int, pageIndex);
        // qobject_cast to QWidget yields null for a layout, so a row that names a layout fails at
        // the next check instead of crashing.
        auto *w = qobject_cast<QWidget *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(w);
        // A widget of the class or of one derived from it (the date editors
        // take a typed date whole).
        QVERIFY2(w->inherits(qPrintable(className)), w->metaObject()->className());
        // Every row names a widget below the host, so a missing parent means the widget was never
        // placed.
        QVERIFY(w->parentWidget());
        QCOMPARE(w->parentWidget()->objectName(), parentName);
        // Settings widgets report page 0 through settings_content and the scroll area. frame,
        // widget and the other chrome report -1.
        QCOMPARE(pageOf(ui(), w), pageIndex);
    }

    void creationOrderIsFocusOrder()
    {
        // Widgets join the focus chain when they are created; the pages are
        // made without a parent and handed over complete, so the chain keeps
        // the order in which the form creates its widgets.
        const QStringList expected = {
            "frame", "widget", "listWidget", "version_button", "protocol_button", "widget_2",
            "stackedWidget", "page", "groupBox", "lineEdit_2", "save_button", "serial_checkbox",
            "file_name_is_checkBox", "groupBox_2", "label", "spinBox_th", "label_2", "page_2",
            "tableWidget", "Download_button", "Clear", "progressBar", "lineEdit", "parse", "label_3",
            "page_4", "lineEdit_5", "batch_parse", "tableWidget_3", "progressBar_3", "label_9",
            "dateEdit", "label_8", "dateEdit_2", "Download_button_3", "Clear_3", "label_7", "page_3",
            "textBrowser"};
        // Only widgets that are the very object mapped under their name are recorded. Viewports,
        // spin box editors, scroll area parts and other unnamed or unmapped widgets in the chain
        // are skipped.
        const QHash<QString, QObject *> m = members(ui());
        QStringList chain;
        QWidget *host = &m_form->host;
        // The focus chain is circular, so the walk stops on returning to the host. A null next
        // widget also ends it, which guards against a broken chain.
        for (QWidget *w = host->nextInFocusChain(); w && w != host; w = w->nextInFocusChain())
            if (m.value(w->objectName()) == w)
                chain << w->objectName();
        QCOMPARE(chain, expected);
    }

    // margins are left, top, right, bottom. A -1 entry is skipped. For grids, spacing holds
    // horizontal then vertical. For box layouts only the first spacing value is compared.
    void layouts_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("owner");  // widget it is set on, or outer layout
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("margins");   // -1: not set, not checked
        QTest::addColumn<QList<int>>("spacing");   // horizontal, vertical (box: both the same); -1 not checked
        auto row = [](const char *name, const char *cls, const char *owner, const QStringList &items,
                      const QList<int> &margins, const QList<int> &spacing) {
            QTest::newRow(name) << QString::fromLatin1(cls) << QString::fromLatin1(owner) << items << margins
                                << spacing;
        };
        // none skips all four margins; zero requires all four to be 0.
        const QList<int> none = {-1, -1, -1, -1};
        const QList<int> zero = {0, 0, 0, 0};
        row("horizontalLayout", "QHBoxLayout", "ReelwickUi", {"frame"}, zero, {0, 0});
        row("horizontalLayout_2", "QHBoxLayout", "frame", {"widget", "widget_2"}, zero, {0, 0});
        row("verticalLayout", "QVBoxLayout", "widget", {"listWidget", "gridLayout_5"}, zero, {-1, -1});
        // Only the left margin is pinned. The two icon buttons sit 20 pixels apart horizontally.
        row("gridLayout_5", "QGridLayout", "verticalLayout", {"version_button(0,0)", "protocol_button(0,1)"},
            {0, -1, -1, -1}, {20, 6});
        row("horizontalLayout_3", "QHBoxLayout", "widget_2", {"stackedWidget"}, zero, {0, 0});
        // Items are in order of addition: the table block at row 1 was added before the input row
        // at row 0.
        row("gridLayout_4", "QGridLayout", "page_2", {"gridLayout_3(1,0)", "gridLayout(0,0)", "label_3(2,0)"},
            none, {-1, -1});
        row("gridLayout", "QGridLayout", "gridLayout_4", {"lineEdit(0,0)", "parse(0,1)"}, none, {0, -1});
        row("gridLayout_3", "QGridLayout", "gridLayout_4",
            {"tableWidget(0,0)", "gridLayout_2(2,0)", "progressBar(1,0)"}, none, {-1, -1});
        // The download and clear buttons sit 100 pixels apart with no vertical spacing.
        row("gridLayout_2", "QGridLayout", "gridLayout_3", {"Download_button(0,0)", "Clear(0,1)"}, none,
            {100, 0});
        row("verticalLayout_3", "QVBoxLayout", "page_4", {"verticalLayout_2", "label_7"}, none, {-1, -1});
        row("verticalLayout_2", "QVBoxLayout", "verticalLayout_3",
            {"gridLayout_10", "tableWidget_3", "progressBar_3", "gridLayout_11", "gridLayout_12"}, none, {-1, -1});
        row("gridLayout_10", "QGridLayout", "verticalLayout_2", {"lineEdit_5(0,0)", "batch_parse(0,1)"}, none,
            {0, -1});
        row("gridLayout_11", "QGridLayout", "verticalLayout_2",
            {"label_9(0,1)", "dateEdit(1,0)", "label_8(0,0)", "dateEdit_2(1,1)"}, {30, -1, 33, -1}, {200, -1});
        row("gridLayout_12", "QGridLayout", "verticalLayout_2", {"Download_button_3(0,0)", "Clear_3(0,1)"},
            {-1, 10, -1, -1}, {100, 0});
        // Top, right and bottom margins of 9 around the about browser; the left margin is not
        // checked.
        row("horizontalLayout_4", "QHBoxLayout", "page_3", {"textBrowser"}, {-1, 9, 9, 9}, {6, 6});
    }
    // Fetches the layout named by the data tag and checks its exact class, its owner, its items in
    // order, and whichever margins and spacings the row pins.
    void layouts()
    {
        QFETCH(QString, className);
        QFETCH(QString, owner);
        QFETCH(QStringList, items);
        QFETCH(QList<int>, margins);
        QFETCH(QList<int>, spacing);
        // qobject_cast to QLayout yields null for a widget, so a row that names a widget fails
        // here.
        auto *l = qobject_cast<QLayout *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(l);
        // Compares the exact class name rather than using inherits, so a subclass of the expected
        // layout would fail.
        QCOMPARE(QString::fromLatin1(l->metaObject()->className()), className);
        // The host is not in members(), so its object name is special-cased to the host itself.
        QObject *ownerObject = owner == QLatin1String("ReelwickUi") ? &m_form->host : members(ui()).value(owner);
        QVERIFY(ownerObject);
        // A widget owner must have this layout installed as its layout. A layout owner must be the
        // QObject parent of the nested layout.
        if (ownerObject->isWidgetType())
            QCOMPARE(static_cast<QWidget *>(ownerObject)->layout(), l);
        else
            QCOMPARE(l->parent(), ownerObject); // nested layouts belong to their outer layout
        QCOMPARE(describeItems(l), items);
        const QMargins got = l->contentsMargins();
        const QList<int> gotList = {got.left(), got.top(), got.right(), got.bottom()};
        // Margins are compared only where the row gives a non-negative value.
        for (int i = 0; i < 4; ++i)
            if (margins.at(i) >= 0)
                QCOMPARE(gotList.at(i), margins.at(i));
        // Grids have separate horizontal and vertical spacings; box layouts have a single spacing,
        // which is compared against the first value.
        if (auto *grid = qobject_cast<QGridLayout *>(l)) {
            if (spacing.at(0) >= 0)
                QCOMPARE(grid->horizontalSpacing(), spacing.at(0));
            if (spacing.at(1) >= 0)
                QCOMPARE(grid->verticalSpacing(), spacing.at(1));
        } else if (spacing.at(0) >= 0) {
            QCOMPARE(l->spacing(), spacing.at(0));
        }
    }

    void columnsShareTheWidthOneToTwo()
    {
        // The stretch factors split spare width one to two between the navigation column and the
        // page column. The navigation column stays within its 150 to 180 pixel limits from
        // sizes_data.
        QCOMPARE(ui().horizontalLayout_2->stretch(0), 1);
        QCOMPARE(ui().horizontalLayout_2->stretch(1), 2);
        QCOMPARE(ui().frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui().frame->frameShadow(), QFrame::Raised);
        // A NoFrame shape with zero line width draws no border around the whole form.
        QCOMPARE(ui().frame->lineWidth(), 0);
        QCOMPARE(ui().listWidget->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui().listWidget->frameShadow(), QFrame::Plain);
    }

    // The settings page is laid out by layouts now (groups top to bottom in
    // a scroll area); the window's test checks that nothing overlaps.
    void settingsPageIsLaidOut()
    {
        // The settings page has a layout, and the scroll area's content is settings_content, the
        // parent of both group boxes.
        QVERIFY(ui().page->layout());
        QCOMPARE(ui().settings_scrollArea->widget(), ui().settings_content);
        // indexOf returns -1 for widgets that are not managed by the group's layout.
        QVERIFY(ui().groupBox->layout()->indexOf(ui().lineEdit_2) >= 0);
        QVERIFY(ui().groupBox->layout()->indexOf(ui().save_button) >= 0);
        // isHidden reads the explicit hide flag, which is meaningful even though this form is
        // never shown. isVisible would be false for every widget here.
        QVERIFY(ui().label_2->isHidden());
        // The signing drop-down holds exactly two choices, in this order.
        QCOMPARE(ui().comboBox_signing->count(), 2);
        QCOMPARE(ui().comboBox_signing->itemText(0), QStringLiteral("内置签名"));
        QCOMPARE(ui().comboBox_signing->itemText(1), QStringLiteral("签名服务"));
        QCOMPARE(ui().groupBox_signing->title(), QStringLiteral("签名"));
        QCOMPARE(ui().label_signing->text(), QStringLiteral("签名方式"));
    }

    // 16777215 is Qt's QWIDGETSIZE_MAX, the default maximum, so a row of (0,0) and (big,big)
    // asserts that no limit was set.
    void sizes_data()
    {
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        const int big = 16777215;
        QTest::newRow("widget") << QSize(150, 0) << QSize(180, big);
        QTest::newRow("listWidget") << QSize(0, 0) << QSize(big, big);
        QTest::newRow("version_button") << QSize(0, 35) << QSize(50, 50);
        QTest::newRow("protocol_button") << QSize(0, 25) << QSize(50, 50);
        QTest::newRow("tableWidget") << QSize(0, 0) << QSize(big, big);
        // minimum wider than maximum: set in this order, neither adjusted
        QTest::newRow("Download_button") << QSize(150, 50) << QSize(100, 200);
        QTest::newRow("Clear") << QSize(150, 0) << QSize(100, 200);
        QTest::newRow("progressBar") << QSize(0, 0) << QSize(big, 10);
        QTest::newRow("lineEdit") << QSize(0, 45) << QSize(big, big);
        QTest::newRow("parse") << QSize(100, 45) << QSize(big, big);
        QTest::newRow("label_3") << QSize(0, 0) << QSize(big, big);
        QTest::newRow("lineEdit_5") << QSize(0, 45) << QSize(big, big);
        QTest::newRow("batch_parse") << QSize(100, 45) << QSize(big, big);
        QTest::newRow("tableWidget_3") << QSize(0, 0) << QSize(big, big);
        QTest::newRow("progressBar_3") << QSize(0, 0) << QSize(big, 10);
        QTest::newRow("Download_button_3") << QSize(150, 50) << QSize(100, 200);
        QTest::newRow("Clear_3") << QSize(150, 0) << QSize(100, 200);
        QTest::newRow("label_7") << QSize(0, 0) << QSize(big, big);
    }
    // Fetches the widget named by the data tag and compares its minimum and maximum sizes, its
    // size increment and its base size.
    void sizes()
    {
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        auto *w = qobject_cast<QWidget *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(w);
        QCOMPARE(w->minimumSize(), minimum);
        QCOMPARE(w->maximumSize(), maximum);
        // Only the two download buttons carry a size increment, of 0 by 200. All others keep the
        // zero default.
        const bool download = w == ui().Download_button || w == ui().Download_button_3;
        QCOMPARE(w->sizeIncrement(), download ? QSize(0, 200) : QSize(0, 0));
        // No widget in the table sets a base size.
        QCOMPARE(w->baseSize(), QSize(0, 0));
    }

    // Policies are stored as ints so that QTest data columns and QCOMPARE work with plain numbers.
    // The row helper fixes the vertical stretch at 0 for every widget.
    void sizePolicies_data()
    {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("hStretch");
        QTest::addColumn<int>("vStretch");
        auto row = [](const char *name, QSizePolicy::Policy h, QSizePolicy::Policy v, int hs) {
            QTest::newRow(name) << int(h) << int(v) << hs << 0;
        };
        using P = QSizePolicy;
        row("frame", P::Expanding, P::Expanding, 0);
        row("widget", P::Expanding, P::Expanding, 0);
        row("widget_2", P::Expanding, P::Expanding, 0);
        row("version_button", P::Expanding, P::Fixed, 0);
        row("protocol_button", P::Expanding, P::Fixed, 0);
        // The clear buttons take a horizontal stretch of 218; the download buttons beside them
        // keep 0.
        row("Clear", P::Minimum, P::Fixed, 218);
        row("Clear_3", P::Minimum, P::Fixed, 218);
        // class defaults
        row("Download_button", P::Minimum, P::Fixed, 0);
        row("Download_button_3", P::Minimum, P::Fixed, 0);
        row("lineEdit", P::Expanding, P::Fixed, 0);
        row("parse", P::Minimum, P::Fixed, 0);
        row("label_3", P::Preferred, P::Preferred, 0);
        row("tableWidget", P::Expanding, P::Expanding, 0);
    }
    // Fetches the widget named by the data tag and compares both policies, both stretch factors
    // and the height-for-width flag.
    void sizePolicies()
    {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, hStretch);
        QFETCH(int, vStretch);
        auto *w = qobject_cast<QWidget *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(w);
        const QSizePolicy p = w->sizePolicy();
        QCOMPARE(int(p.horizontalPolicy()), horizontal);
        QCOMPARE(int(p.verticalPolicy()), vertical);
        QCOMPARE(p.horizontalStretch(), hStretch);
        QCOMPARE(p.verticalStretch(), vStretch);
        // No widget in the table trades height for width.
        QVERIFY(!p.hasHeightForWidth());
    }

    void initialState()
    {
        const Ui_ReelwickUi &f = ui();
        // The bare form keeps the title "Form". The real window retitles itself
        // (windowOpensOnTheSingleParsePage).
        QCOMPARE(m_form->host.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(f.stackedWidget->count(), 4);
        // The bare form starts on page_4 at index 2, while the real window opens on index 1.
        QCOMPARE(f.stackedWidget->currentIndex(), 2);
        QCOMPARE(f.stackedWidget->currentWidget(), f.page_4);
        // The thread count is limited to 1 through 99 and starts at 1.
        QCOMPARE(f.spinBox_th->minimum(), 1);
        QCOMPARE(f.spinBox_th->maximum(), 99);
        QCOMPARE(f.spinBox_th->value(), 1);
        for (QProgressBar *bar : {f.progressBar, f.progressBar_3}) {
            QCOMPARE(bar->value(), 0);
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 100);
            QVERIFY(bar->isTextVisible());
        }
        // A default QDateEdit supplies the locale's own display format. Matching it shows that the
        // form sets no format of its own; the window sets yyyy/M/d later (inputs).
        const QDateEdit plain;
        for (QDateEdit *d : {f.dateEdit, f.dateEdit_2}) {
            QCOMPARE(d->date(), QDate(2000, 1, 1));
            QCOMPARE(d->displayFormat(), plain.displayFormat());
            // The form has the calendar popup off; the window turns it on, as inputs checks.
            QVERIFY(!d->calendarPopup());
        }
        QVERIFY(!f.serial_checkbox->isChecked());
        QVERIFY(!f.file_name_is_checkBox->isChecked());
        for (QLineEdit *e : {f.lineEdit, f.lineEdit_2, f.lineEdit_5})
            QVERIFY(e->text().isEmpty());
        // The casts give the initializer list one element type.
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(f.version_button),
                                   static_cast<QAbstractButton *>(f.protocol_button)}) {
            QVERIFY(b->text().isEmpty());
            QVERIFY(b->icon().isNull());
        }
        QVERIFY(f.label_3->text().isEmpty());
        QVERIFY(f.label_7->text().isEmpty());
        // The list holds the four navigation items, none selected and sorting off, so row order is
        // fixed.
        QCOMPARE(f.listWidget->count(), 4);
        QVERIFY(!f.listWidget->isSortingEnabled());
        QVERIFY(f.listWidget->selectedItems().isEmpty());
    }

    // --------------------------------------------------------------- texts

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        // The literals are decoded as UTF-8 so that the Chinese texts compare equal to what the
        // form holds.
        auto row = [](const char *name, const char *text) { QTest::newRow(name) << QString::fromUtf8(text); };
        row("groupBox", "保存");
        row("save_button", "保存文件夹");
        row("groupBox_2", "下载");
        row("label", "下载线程");
        row("serial_checkbox", "序号命名");
        row("file_name_is_checkBox", "以作者名创建子文件夹");
        row("label_2", "其他功能待添加");
        row("Download_button", "下载");
        row("Clear", "清除");
        row("parse", "解析");
        row("batch_parse", "解析");
        row("Download_button_3", "下载");
        row("Clear_3", "清除");
        // Empty expectations for buttons and status labels that the form leaves blank. Any object
        // without a text property would also read empty through textOf.
        row("version_button", "");
        row("protocol_button", "");
        row("label_3", "");
        row("label_7", "");
    }
    // Compares the group title or the text property of the object named by the data tag.
    void texts()
    {
        QFETCH(QString, text);
        QObject *o = members(ui()).value(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(o);
        QCOMPARE(textOf(o), text);
    }

    // The window picks pages by item text (unknownItemChangesNothing), so these texts and their
    // order must match kNavigation exactly.
    void navigationItems()
    {
        QStringList got;
        for (int i = 0; i < ui().listWidget->count(); ++i)
            got << ui().listWidget->item(i)->text();
        QCOMPARE(got, kNavigation);
    }

    // aboveDateEdit names the date editor that sits directly below the caption in the same grid
    // column.
    void richCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("aboveDateEdit");
        QTest::newRow("label_9") << QStringLiteral("旧时间线") << QStringLiteral("dateEdit_2");
        QTest::newRow("label_8") << QStringLiteral("新时间线") << QStringLiteral("dateEdit");
    }
    // Checks a caption's exact markup, how it renders, and its grid cell relative to its date
    // editor.
    void richCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, aboveDateEdit);
        auto *label = qobject_cast<QLabel *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(label);
        // The stored text is the exact HTML that the form sets, compared character for character.
        QCOMPARE(label->text(),
                 QStringLiteral("<html><head/><body><p><span style=\" font-style:italic;\">") + caption +
                     QStringLiteral("</span></p></body></html>"));
        // With AutoText, the label renders rich text only if Qt::mightBeRichText accepts the
        // string, which the next line checks.
        QCOMPARE(label->textFormat(), Qt::AutoText);
        QVERIFY(Qt::mightBeRichText(label->text()));
        // what the label shows: the caption alone, in italics
        QTextDocument doc;
        doc.setHtml(label->text());
        QCOMPARE(doc.toPlainText(), caption);
        QVERIFY(doc.begin().begin().fragment().charFormat().fontItalic());
        // the caption stands in the same grid column, one row above its date editor
        int r, c, rs, cs, dr, dc;
        QGridLayout *grid = ui().gridLayout_11;
        grid->getItemPosition(grid->indexOf(label), &r, &c, &rs, &cs);
        grid->getItemPosition(grid->indexOf(qobject_cast<QWidget *>(members(ui()).value(aboveDateEdit))), &dr,
                              &dc, &rs, &cs);
        QCOMPARE(c, dc);
        // A caption at row 0 must have its editor at row 1. For example, label_8 at (0,0) pairs
        // with dateEdit at (1,0).
        QCOMPARE(r + 1, dr);
    }

    // The batch table has one more column, the publish time, at index 4, just before the status
    // column.
    void headers_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("tableWidget") << QStringList({"列表", "标题", "下载链接", "作者名称", "状态"});
        QTest::newRow("tableWidget_3") << QStringList({"列表", "标题", "下载链接", "作者名称", "发布时间", "状态"});
    }
    // Compares the column count and every horizontal header text of the table named by the data
    // tag.
    void headers()
    {
        QFETCH(QStringList, headers);
        auto *t = qobject_cast<QTableWidget *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(t);
        QCOMPARE(t->columnCount(), headers.size());
        // Both tables start empty; rows are only added through the window's add_row.
        QCOMPARE(t->rowCount(), 0);
        QStringList got;
        for (int c = 0; c < t->columnCount(); ++c) {
            // A missing header item would crash on the next line, so it is checked first.
            QVERIFY(t->horizontalHeaderItem(c));
            got << t->horizontalHeaderItem(c)->text();
        }
        QCOMPARE(got, headers);
    }

    void styleSheets_data()
    {
        QTest::addColumn<QString>("sheet");
        auto row = [](const char *name, const QString &sheet) { QTest::newRow(name) << sheet; };
        row("widget", QStringLiteral("QWidget{background-color:#ffffff; border-right-style:solid;"
                                     " border-right-width:1px; border-right-color:black;}"));
        row("listWidget", QStringLiteral(
            "QListView{outline: none; color: rgb(106, 106, 106);}"
            "QListView::item{background-color: transparent; height:40px; padding-left:12px; padding:12px;}"
            "QListView::item:hover{background-color: rgba(216, 216, 216, 50);}"
            "QListView::item:selected{background-color: #e9f7fe; color: #448ef7; border-right: 3px solid #438ef7;}"));
        row("version_button", kIconButton);
        row("protocol_button", kIconButton);
        // and the drop-downs' highlighted item white on blue
        row("widget_2", QStringLiteral("QWidget{background-color:#ffffff;}"
                                       "QComboBox QAbstractItemView{selection-background-color:#2a70f4;"
                                       " selection-color:#ffffff;}"
                                       "QComboBox QAbstractItemView::item:selected{background-color:#2a70f4;"
                                       " color:#ffffff;}"));
        row("stackedWidget", QStringLiteral("QStackedWidget{background-color:#ffffff;}"));
        row("lineEdit_2", kUnderline);
        row("lineEdit", kUnderline);
        row("lineEdit_5", kUnderline);
        row("save_button", kAttached);
        row("parse", kAttached);
        row("batch_parse", kAttached);
        row("Download_button", kPrimary);
        row("Clear", kPrimary);
        row("Download_button_3", kPrimary);
        row("Clear_3", kPrimary);
        row("tableWidget", kTable);
        row("tableWidget_3", kTable);
        row("progressBar", kProgress);
        row("progressBar_3", kProgress);
        row("textBrowser", QStringLiteral(
            "QScrollBar{border: 1px solid #000000;}"
            "QScrollBar:vertical{border:none; background: #f0f0f0; width: 15px; margin: 22px 0 22px 0;}"
            "QScrollBar::handle:vertical{background: #888; border-radius: 5px; min-height: 10px;}"
            "QScrollBar::add-line:vertical{background: #f0f0f0; height: 20px; subcontrol-position: bottom;"
            " subcontrol-origin: margin;}"
            "QScrollBar::sub-line:vertical{background: #f0f0f0; height: 20px; subcontrol-position: top;"
            " subcontrol-origin: margin;}"
            "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical{border: none; background: none;"
            " color: none;}"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background: none;}"));
    }
    // Compares the widget's style sheet with the expected one after both have had their whitespace
    // removed by squeeze.
    void styleSheets()
    {
        QFETCH(QString, sheet);
        auto *w = qobject_cast<QWidget *>(members(ui()).value(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(w);
        QCOMPARE(squeeze(w->styleSheet()), squeeze(sheet));
    }

    void noOtherWidgetHasAStyleSheet()
    {
        // These 21 names match the rows of styleSheets_data, so the two tests together pin every
        // style sheet in the form.
        const QSet<QString> styled = {"widget", "listWidget", "version_button", "protocol_button", "widget_2",
                                      "stackedWidget", "lineEdit_2", "lineEdit", "lineEdit_5", "save_button",
                                      "parse", "batch_parse", "Download_button", "Clear", "Download_button_3",
                                      "Clear_3", "tableWidget", "tableWidget_3", "progressBar", "progressBar_3",
                                      "textBrowser"};
        QVERIFY(m_form->host.styleSheet().isEmpty());
        // findChildren searches recursively, so internal widgets such as viewports and header
        // views are checked too.
        const QList<QWidget *> all = m_form->host.findChildren<QWidget *>();
        int withSheet = 0;
        for (QWidget *w : all) {
            if (w->styleSheet().isEmpty())
                continue;
            ++withSheet;
            QVERIFY2(styled.contains(w->objectName()), qPrintable(w->objectName()));
        }
        // Counting as well as checking membership catches a second widget with a sheet that shares
        // a listed name.
        QCOMPARE(withSheet, styled.size());
    }

    // A shown copy of the form is painted page by page while every message is captured. Any
    // captured message that mentions parsing fails the test.
    void styleSheetsParseCleanly()
    {
        // Qt reports a sheet it cannot parse only when it polishes the widget.
        static QStringList warnings;
        // Cleared so that a repeated run does not see earlier messages.
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { warnings << msg; });
        {
            // A separate shown form, so the shared one stays unshown. It is destroyed at the end
            // of this scope, before the handler is restored, so messages from its teardown are
            // captured too.
            Form shown;
            shown.host.show();
            // Each of the four pages is made current, events are processed and the whole form is
            // grabbed, so that every widget is polished and painted at least once.
            for (int i = 0; i < 4; ++i) {
                shown.ui.stackedWidget->setCurrentIndex(i);
                QApplication::processEvents();
                shown.host.grab();
            }
        }
        // Restored before any QVERIFY, because a failed QVERIFY returns from the function and
        // would leave the capturing handler installed.
        qInstallMessageHandler(previous);
        for (const QString &w : qAsConst(warnings))
            QVERIFY2(!w.contains(QLatin1String("parse"), Qt::CaseInsensitive), qPrintable(w));
    }

    // Running retranslateUi a second time puts back the form's own texts but leaves the status
    // labels and the icon button's text as the window set them. It also adds no second set of list
    // items or columns.
    void retranslateAgainKeepsStatusAndButtons()
    {
        Form f;
        f.host.setWindowTitle(QStringLiteral("Reelwick"));
        f.ui.label_3->setText(QStringLiteral("当前为最新版本1.0.1"));
        f.ui.label_7->setText(QStringLiteral("批量解析"));
        f.ui.version_button->setText(QStringLiteral("x"));
        f.ui.textBrowser->setPlainText(QStringLiteral("changed"));
        f.ui.retranslateUi(&f.host);
        QCOMPARE(f.host.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(f.ui.label_3->text(), QStringLiteral("当前为最新版本1.0.1"));
        QCOMPARE(f.ui.label_7->text(), QStringLiteral("批量解析"));
        QCOMPARE(f.ui.version_button->text(), QStringLiteral("x"));
        QCOMPARE(f.ui.listWidget->count(), 4);
        QCOMPARE(f.ui.tableWidget->columnCount(), 5);
        QCOMPARE(f.ui.tableWidget_3->columnCount(), 6);
        QCOMPARE(f.ui.textBrowser->document()->toPlainText(), ui().textBrowser->document()->toPlainText());
        // 22 is the same block count that aboutBlocks expects for the untouched document.
        QCOMPARE(f.ui.textBrowser->document()->blockCount(), 22);
    }

    // ------------------------------------------------------- about document

    void aboutBlocks_data()
    {
        // block is the zero-based block index, while the tag is one-based, so "block 9" tests
        // index 8. colour is a colour name, or empty for text with no foreground brush of its own.
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("text");
        int n = 0;
        // n is captured by reference and advanced on each row, so row order is block order.
        auto row = [&n](const char *kind, const QString &colour, const char *text) {
            QTest::addRow("block %d", n + 1) << n << QString::fromLatin1(kind) << colour << QString::fromUtf8(text);
            ++n;
        };
        const QString grey = QStringLiteral("#777777");
        row("title", "#333333", "Reelwick1.0.1软件介绍");
        row("section", "#555555", "软件功能");
        row("body", grey, "Reelwick:用于解析，下载视频，提供更加方便的体验，并完全尊重视频原作者。软件仅用于个人学习使用，请勿乱用");
        row("section", "#555555", "新版本更新内容");
        // Item texts carry their trailing space inside the text itself; item blocks have no
        // separate blank span.
        row("item-first", kNoColour, "单次解析 ");
        row("detail", grey, "目前仅支持，抖音平台解析下载无水印视频下载，后续将添加其他平台");
        row("item", kNoColour, "批量解析 ");
        row("detail", grey, "支持抖音平台批量获取作者主页无水印视频下，并可选定发布时间段进行获取");
        row("detail", "#ff0000", "注意：所选时间段必须为从新时间段到旧时间段，顺序不可颠倒");
        row("detail", grey, "例如:2023/5/1 --- 2023/2/1");
        row("detail", grey, "错误:2023/5/1 --- 2023/6/1");
        row("item", kNoColour, "序号命名 ");
        row("detail", grey, "打开该选项以后，保存的视频将在名称前面添加 1_,2_.....标识符方便用户排序");
        row("item", kNoColour, "以作者名创建子文件夹 ");
        row("detail", grey, "打开该选项以后，保存的视频将会在软件视频存储目录以视频作者名称为文件名称创建子文件夹，该作者的视频将全部归类到该文件夹中，方便用户归类查看");
        row("section", "#555555", "下个版本更新内容");
        row("item-first", kNoColour, "增加解析平台 ");
        row("detail-noblank", grey, "计划，增加:bilibili,西瓜视频");
        // Block 19 has no text of its own; only its blank span remains, so its block text is a
        // single space.
        row("notice-first", "#888888", "");
        row("notice", "#888888", "软件纯个人开发，提供学习使用。");
        row("notice", "#888888", "Version:1.0.1");
        row("notice", "#888888", "writer:PLOVR");
    }
    // Checks one block of the about document: its text, its block format, its list membership and
    // the character formats of its fragments.
    void aboutBlocks()
    {
        QFETCH(int, block);
        QFETCH(QString, kind);
        QFETCH(QString, colour);
        QFETCH(QString, text);
        const QTextDocument *doc = ui().textBrowser->document();
        QCOMPARE(doc->blockCount(), 22);
        const QTextBlock b = doc->findBlockByNumber(block);
        QVERIFY(b.isValid());
        const QTextBlockFormat bf = b.blockFormat();

        // The kind decides every expectation. Titles and sections are headings; "item" kinds
        // belong to a bullet list; "notice" kinds are centred and italic.
        const bool item = kind.startsWith(QLatin1String("item"));
        const bool notice = kind.startsWith(QLatin1String("notice"));
        const bool heading = kind == QLatin1String("title") || kind == QLatin1String("section");
        // Every kind except items and detail-noblank ends with a separate one-space fragment after
        // its text.
        const bool blankSpan = !item && kind != QLatin1String("detail-noblank");

        // text, and the extra blank span of headings and paragraphs
        QCOMPARE(b.text(), blankSpan ? text + QLatin1Char(' ') : text);

        // block format
        int top = 12, bottom = 12;
        // Margins start at 12 above and below. Titles get 20 above and sections 16. The first item
        // of each list gets 30 above and later items 0, with items always 0 below. The first
        // notice gets 50 above. For example, block 5, an item-first, expects 30 and 0.
        if (kind == QLatin1String("title")) top = 20;
        if (kind == QLatin1String("section")) top = 16;
        if (item) { top = kind.endsWith(QLatin1String("first")) ? 30 : 0; bottom = 0; }
        if (kind == QLatin1String("notice-first")) top = 50;
        QCOMPARE(bf.topMargin(), qreal(top));
        QCOMPARE(bf.bottomMargin(), qreal(bottom));
        // Every block has side margins of 37 and no first-line indent.
        QCOMPARE(bf.leftMargin(), qreal(37));
        QCOMPARE(bf.rightMargin(), qreal(37));
        QCOMPARE(bf.textIndent(), qreal(0));
        // Only detail kinds, including detail-noblank, are indented by one level.
        QCOMPARE(bf.indent(), kind.startsWith(QLatin1String("detail")) ? 1 : 0);
        const bool centred = kind == QLatin1String("title") || notice;
        QCOMPARE(bool(bf.alignment() & Qt::AlignHCenter), centred);
        // Title is heading level 1, sections level 2, everything else 0.
        QCOMPARE(bf.headingLevel(), kind == QLatin1String("title") ? 1 : kind == QLatin1String("section") ? 2 : 0);
        // Body, detail and notice blocks use a proportional line height of 160 percent; headings
        // and items are not checked.
        if (!heading && !item) {
            QCOMPARE(bf.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
            QCOMPARE(bf.lineHeight(), qreal(160));
        }
        if (kind == QLatin1String("title"))
            QCOMPARE(bf.background().color(), QColor(QStringLiteral("#ffffff")));
        // Only item blocks belong to a text list, and that list uses disc bullets.
        QCOMPARE(b.textList() != nullptr, item);
        if (item)
            QCOMPARE(b.textList()->format().style(), QTextListFormat::ListDisc);

        // character formats: the text span, then (mostly) the blank span
        QList<QTextFragment> fragments;
        // Fragments are collected in document order, so the first is the text span and the last is
        // the blank span where there is one.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            fragments << it.fragment();
        QVERIFY(!fragments.isEmpty());
        // Every fragment, the blank included, is Arial at 13 points, and it is bold exactly when
        // the block is a heading.
        for (const QTextFragment &f : qAsConst(fragments)) {
            const QTextCharFormat cf = f.charFormat();
            QCOMPARE(cf.fontFamily(), QStringLiteral("Arial"));
            QCOMPARE(cf.fontPointSize(), qreal(13));
            QCOMPARE(cf.fontWeight() > QFont::Normal, heading);
        }
        const QTextCharFormat textFormat = fragments.first().charFormat();
        // The first notice has no text, so its first fragment is the blank span and the text
        // checks are skipped.
        if (!text.isEmpty()) {
            QCOMPARE(fragments.first().text(), text);
            // An empty colour means the text sets no foreground brush and takes the browser's own
            // colour.
            if (colour.isEmpty())
                QCOMPARE(textFormat.foreground().style(), Qt::NoBrush);
            else
                QCOMPARE(textFormat.foreground().color(), QColor(colour));
            QCOMPARE(textFormat.fontItalic(), notice);
        }
        // The blank span never carries a colour or italics, even in coloured or italic blocks.
        if (blankSpan) {
            const QTextCharFormat blank = fragments.last().charFormat();
            QCOMPARE(fragments.last().text(), QStringLiteral(" "));
            QCOMPARE(blank.foreground().style(), Qt::NoBrush);
            QVERIFY(!blank.fontItalic());
        }
    }

    // Collects document-wide facts, numbering blocks from 1, and compares them with the per-block
    // table.
    void aboutDocumentAsAWhole()
    {
        const QTextDocument *doc = ui().textBrowser->document();
        QCOMPARE(doc->metaInformation(QTextDocument::DocumentTitle), QStringLiteral("软件介绍"));
        QList<int> red, italic, centred;
        QList<QTextList *> lists;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // Blocks are numbered from 1 here, so the title at index 0 is recorded as 1.
            if (b.blockFormat().alignment() & Qt::AlignHCenter)
                centred << b.blockNumber() + 1;
            if (b.textList() && !lists.contains(b.textList()))
                lists << b.textList();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat cf = it.fragment().charFormat();
                // Fragments with no brush are skipped, since their default colour is not a colour
                // the document sets.
                if (cf.foreground().style() != Qt::NoBrush && cf.foreground().color() == QColor(Qt::red)
                    && !red.contains(b.blockNumber() + 1))
                    red << b.blockNumber() + 1;
                if (cf.fontItalic() && !italic.contains(b.blockNumber() + 1))
                    italic << b.blockNumber() + 1;
            }
        }
        // Only block 9, the warning at index 8 with colour #ff0000, is red.
        QCOMPARE(red, QList<int>({9}));
        QCOMPARE(centred, QList<int>({1, 19, 20, 21, 22}));
        // Block 19 is centred but not italic, because its only fragment is the plain blank span.
        QCOMPARE(italic, QList<int>({20, 21, 22})); // block 19 holds no text of its own
        QCOMPARE(lists.size(), 2);
        // The first list gathers the four feature items and the second holds the one planned item.
        QCOMPARE(lists.at(0)->count(), 4);
        QCOMPARE(lists.at(1)->count(), 1);
        // The document links to no web address.
        QVERIFY(!doc->toPlainText().contains(QLatin1String("http")));
    }

    // ------------------------------------------------- the window, navigation

    void windowOpensOnTheSingleParsePage()
    {
        // Builds a real window and checks its starting state: title, current page, selection,
        // object name and lack of a parent.
        TestAppDir dir;
        auto w = makeWindow(dir);
        QCOMPARE(w->windowTitle(), QStringLiteral("Reelwick"));
        // The window starts on page_2 at index 1, unlike the bare form's index 2.
        QCOMPARE(w->stackedWidget->currentIndex(), 1);
        QCOMPARE(w->stackedWidget->currentWidget(), w->page_2);
        QVERIFY(w->listWidget->selectedItems().isEmpty());
        QCOMPARE(w->objectName(), QStringLiteral("ReelwickUi"));
        // The window is a top-level widget with no parent.
        QVERIFY(!w->parentWidget());
    }

    // Rows 0, 2 and 3 write their item text into label_3. Row 1 writes into label_7. The other
    // label keeps the text seeded before the click.
    void navigation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label3");
        QTest::addColumn<QString>("label7");
        const QString untouched3 = QStringLiteral("当前为最新版本1.0.1");
        const QString untouched7 = QStringLiteral("所有下载器已完成任务。");
        // Data tags are the item texts themselves.
        QTest::newRow("单次解析") << 0 << 1 << QStringLiteral("单次解析") << untouched7;
        QTest::newRow("批量解析") << 1 << 2 << untouched3 << QStringLiteral("批量解析");
        QTest::newRow("软件设置") << 2 << 0 << QStringLiteral("软件设置") << untouched7;
        QTest::newRow("软件详情") << 3 << 3 << QStringLiteral("软件详情") << untouched7;
    }
    // Makes a list item's click reach the stacked widget and the status labels, from a different
    // starting page with both labels seeded.
    void navigation()
    {
        QFETCH(int, row);
        QFETCH(int, page);
        QFETCH(QString, label3);
        QFETCH(QString, label7);
        TestAppDir dir;
        auto w = makeWindow(dir);
        // start from another page, with notices standing in both status lines
        w->stackedWidget->setCurrentIndex(row == 1 ? 3 : 2);
        w->label_3->setText(QStringLiteral("当前为最新版本1.0.1"));
        w->label_7->setText(QStringLiteral("所有下载器已完成任务。"));
        QListWidgetItem *item = w->listWidget->item(row);
        // Emitting the signal directly reaches the window's slot without selecting the item.
        emit w->listWidget->itemClicked(item);
        QCOMPARE(w->stackedWidget->currentIndex(), page);
        QCOMPARE(w->label_3->text(), label3);
        QCOMPARE(w->label_7->text(), label7);
    }

    // Clicks the items with real mouse events in the order 2, 3, 1, 0, and checks the page after
    // each click.
    void navigationByMouse()
    {
        TestAppDir dir;
        auto w = makeWindow(dir);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (int row : {2, 3, 1, 0}) {
            QListWidgetItem *item = w->listWidget->item(row);
            QTest::mouseClick(w->listWidget->viewport(), Qt::LeftButton, {},
                              w->listWidget->visualItemRect(item).center());
            // Indexed by row, the list gives the target page: row 2 goes to 0, row 3 to 3, row 1
            // to 2 and row 0 to 1.
            QCOMPARE(w->stackedWidget->currentIndex(), QList<int>({1, 2, 0, 3}).at(row));
        }
        // After the sequence, label_3 holds the text of row 0, the last row that writes it, and
        // label_7 the text of row 1.
        QCOMPARE(w->label_3->text(), QStringLiteral("单次解析"));
        QCOMPARE(w->label_7->text(), QStringLiteral("批量解析"));
    }

    // Passes items that are not in the list and whose texts match no navigation entry, then a null
    // item, and expects no change.
    void unknownItemChangesNothing()
    {
        TestAppDir dir;
        auto w = makeWindow(dir);
        w->label_3->setText(QStringLiteral("a"));
        w->label_7->setText(QStringLiteral("b"));
        // Matching is on the exact text: a trailing space or an empty text selects nothing, and
        // the window stays on page 1 with both labels unchanged.
        for (const QString &t : {QStringLiteral("其他"), QStringLiteral("单次解析 "), QString()}) {
            // A stack item owned by no list, so it is destroyed at the end of each pass.
            QListWidgetItem item(t);
            w->cutoverSettingspage(&item);
            QCOMPARE(w->stackedWidget->currentIndex(), 1);
            QCOMPARE(w->label_3->text(), QStringLiteral("a"));
            QCOMPARE(w->label_7->text(), QStringLiteral("b"));
        }
        // A null item is accepted as well; only the page is checked afterwards.
        w->cutoverSettingspage(nullptr);
        QCOMPARE(w->stackedWidget->currentIndex(), 1);
    }

    // ------------------------------------------------ result tables, inputs

    // At the default window size every column of both tables is in view, with
    // many long rows; every cell carries its whole text as its tooltip.
    void tablesFitTheDefaultWindow_data()
    {
        // false checks the single-parse table, true the batch table with its extra time column.
        QTest::addColumn<bool>("batch");
        QTest::newRow("single") << false;
        QTest::newRow("batch") << true;
    }
    // Fills the chosen table with 54 long rows, shows the window at its default size, and checks
    // the column widths and the tooltips.
    void tablesFitTheDefaultWindow()
    {
        QFETCH(bool, batch);
        TestAppDir dir;
        auto w = makeWindow(dir);
        QTableWidget *t = batch ? w->tableWidget_3 : w->tableWidget;
        // Eight copies of a long description make the title far wider than the window, so only the
        // stretch mode keeps it in view.
        const QString title = QString(QStringLiteral("一段很长很长的作品描述 #话题 ")).repeated(8);
        const QString address = QStringLiteral("https://www.douyin.com/aweme/v1/play/?video_id=v0200fg10000"
                                               "cmp0fxjc77u5l4ihm6og&ratio=1080p&line=0");
        const QString author = QStringLiteral("一位名字相当长的作者的账号名称");
        // Each row is a marker, the title with its number, the address, the author, the time on
        // the batch table only, and the status.
        for (int i = 0; i < 54; ++i) {
            QStringList row{QStringLiteral("."), title + QString::number(i), address, author};
            if (batch)
                row << QStringLiteral("2024-01-31 16:00:00");
            row << QStringLiteral("未下载");
            w->add_row(row, t);
        }
        w->stackedWidget->setCurrentIndex(batch ? 2 : 1);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The window opens at the form's default size of 793 by 533.
        QCOMPARE(w->size(), QSize(793, 533));
        // Lets the pending layout and resize events run before the widths are read.
        QApplication::processEvents();

        QHeaderView *h = t->horizontalHeader();
        const int last = t->columnCount() - 1;
        QCOMPARE(h->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("状态"));
        QStringList widths;
        for (int c = 0; c <= last; ++c)
            widths << QString::number(h->sectionSize(c));
        // The widths are logged for diagnosis; 32 is the space character used as separator.
        qInfo() << "column widths" << widths.join(QLatin1Char(32)) << "viewport" << t->viewport()->width();
        // A scroll bar maximum of 0 means nothing lies beyond the right edge.
        QCOMPARE(t->horizontalScrollBar()->maximum(), 0);
        // The right edge of the last column must not pass the viewport's width.
        QVERIFY2(h->sectionViewportPosition(last) + h->sectionSize(last) <= t->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(h->sectionViewportPosition(last))
                                .arg(h->sectionSize(last))
                                .arg(t->viewport()->width())));
        // The title column takes the spare width; address and author stay narrow.
        QCOMPARE(h->sectionResizeMode(1), QHeaderView::Stretch);
        QVERIFY(h->sectionSize(2) <= 120 && h->sectionSize(3) <= 120);
        // Status and time show their widest texts whole.
        const QFontMetrics fm(t->font());
        // The status column must fit its widest text in the table's font, and on the batch table
        // the time column must fit a full timestamp.
        QVERIFY(h->sectionSize(last) >= fm.horizontalAdvance(QStringLiteral("下载中 100%")));
        if (batch)
            QVERIFY(h->sectionSize(4) >= fm.horizontalAdvance(QStringLiteral("2024-01-31 16:00:00")));
        // Column 0 is skipped; every other cell of the last row must exist and carry its text as
        // its tooltip.
        for (int column = 1; column <= last; ++column) {
            const QTableWidgetItem *item = t->item(53, column);
            QVERIFY(item);
            QCOMPARE(item->toolTip(), item->text());
        }
        // The tooltip holds the whole untruncated title, ending with the row number 53.
        QCOMPARE(t->item(53, 1)->toolTip(), title + QStringLiteral("53"));
    }

    // The date editors read yyyy/M/d in any locale and open a calendar; the
    // input lines take a megabyte of pasted text.
    void inputs()
    {
        // The default locale is switched to US English only while the window is built. The
        // yyyy/M/d display therefore cannot come from the locale, and restoring it at once keeps
        // later tests unaffected.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TestAppDir dir;
        auto w = makeWindow(dir);
        QLocale::setDefault(before);
        for (QDateEdit *e : {w->dateEdit, w->dateEdit_2}) {
            QCOMPARE(e->date(), QDate(2000, 1, 1));
            // No zero padding is used: 1 January 2000 shows as "2000/1/1", and 5 December 2023 as
            // "2023/12/5".
            QCOMPARE(e->text(), QStringLiteral("2000/1/1"));
            QVERIFY(e->calendarPopup());
        }
        w->dateEdit->setDate(QDate(2023, 12, 5));
        QCOMPARE(w->dateEdit->text(), QStringLiteral("2023/12/5"));
        // The pasted text is a short address plus 1,048,576 characters, far above QLineEdit's
        // default maximum length of 32767.
        const QString pasted = QStringLiteral("https://v.douyin.com/x/ ") + QString(1024 * 1024, QLatin1Char('a'));
        for (QLineEdit *e : {w->lineEdit, w->lineEdit_5}) {
            e->setText(pasted);
            // The whole text survives, so both input lines accept at least this length.
            QCOMPARE(e->text().size(), pasted.size());
        }
    }

    // With many rows every row keeps its check box as the widget of cell
    // (row, 0), but only the rows in view have theirs shown, each over its
    // own cell; scrolling brings the others in; ticking all ticks every one.
    void manyRowsShowTheBoxesInView()
    {
        // Fills the batch table with 1000 rows and checks which row check boxes are shown, at the
        // top, the middle and the bottom, after ticking all, and after clearing and refilling.
        TestAppDir dir;
        auto w = makeWindow(dir);
        w->show();
        w->stackedWidget->setCurrentIndex(2);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTableWidget *t = w->tableWidget_3;
        const int rows = 1000;
        for (int i = 0; i < rows; ++i)
            w->add_row({".", QStringLiteral("t%1").arg(i), "u", "a", "2024-01-31 16:00:00", "未下载"}, t);
        // Returns an empty string on success, or a message for the first failure, so that QCOMPARE
        // against an empty string prints the reason.
        const auto check = [t, rows] {
            // Processes events first so that deferred scrolling and layout updates are done before
            // positions are read.
            QApplication::processEvents();
            int shown = 0;
            for (int row = 0; row < rows; ++row) {
                auto *box = qobject_cast<QCheckBox *>(t->cellWidget(row, 0));
                if (!box)
                    return QStringLiteral("row %1 has no check box").arg(row);
                const QRect cell = t->visualRect(t->model()->index(row, 0));
                // A row counts as in view when its first cell's rectangle meets the viewport's
                // rectangle, which includes partly shown rows.
                const bool inView = cell.intersects(t->viewport()->rect());
                // A row in view needs its box visible and lying exactly over its cell's visual
                // rectangle.
                if (inView && (!box->isVisible() || box->geometry() != cell))
                    return QStringLiteral("row %1 in view: box not over its cell").arg(row);
                shown += box->isVisible();
            }
            // At most 100 of the 1000 boxes may be visible, which is far more than fit in the
            // viewport but far fewer than all.
            if (shown > 100)
                return QStringLiteral("%1 boxes shown").arg(shown);
            return QString();
        };
        QCOMPARE(check(), QString());
        // Scrolls to the middle of the table, then to the end, checking each position in turn.
        t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum() / 2);
        QCOMPARE(check(), QString());
        t->scrollToBottom();
        QCOMPARE(check(), QString());
        // Ticking all must also tick boxes on rows that are out of view.
        w->selectAllRows_3_batch();
        for (int row = 0; row < rows; ++row)
            QVERIFY(qobject_cast<QCheckBox *>(t->cellWidget(row, 0))->isChecked());
        // Emptied and filled with a few rows: every box is shown again.
        w->clear_batch();
        for (int i = 0; i < 3; ++i)
            w->add_row({".", "x", "u", "a", "2024-01-31 16:00:00", "未下载"}, t);
        QApplication::processEvents();
        for (int row = 0; row < 3; ++row)
            QTRY_VERIFY(t->cellWidget(row, 0)->isVisible());
    }

    // The calendar opens on today's month while nothing is picked, on the
    // picked date's month once one is.
    void calendarOpensAtToday()
    {
        // Shows the window on the batch page and opens the calendar of dateEdit_2 once with the
        // default date and once with a picked date.
        TestAppDir dir;
        auto w = makeWindow(dir);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->stackedWidget->setCurrentIndex(2);
        const QDate today = QDate::currentDate();
        // 1 January 2000 is the editors' starting date and stands for nothing picked; 9 March 2021
        // is a real pick.
        for (const QDate &picked : {QDate(2000, 1, 1), QDate(2021, 3, 9)}) {
            QDateEdit *e = w->dateEdit_2;
            e->setDate(picked);
            // A click on the arrow opens the popup as a user's does.
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 6, e->height() / 2));
            QCalendarWidget *cal = e->calendarWidget();
            QTRY_VERIFY(cal->isVisible());
            // With the starting date, the calendar must show the current year and month. With 9
            // March 2021 it shows March 2021.
            const QDate shown = picked == QDate(2000, 1, 1) ? today : picked;
            QCOMPARE(cal->yearShown(), shown.year());
            QCOMPARE(cal->monthShown(), shown.month());
            // The calendar is closed through its top-level popup, and the test waits until it is
            // hidden before the next pass.
            cal->window()->close();
            QTRY_VERIFY(!cal->isVisible());
        }
    }

    // The toolkit's standard buttons speak Chinese once the system's Qt
    // translations are loaded (the program's entry loads them).
    void standardButtonsInChinese()
    {
        // Fails if the system's Qt translations cannot be loaded.
        QVERIFY(loadQtTranslations(QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        // Only the first character of each button text is compared, so whatever the translation
        // appends after it does not matter.
        QCOMPARE(box.button(QMessageBox::Yes)->text().left(1), QStringLiteral("是"));
        QCOMPARE(box.button(QMessageBox::No)->text().left(1), QStringLiteral("否"));
    }

    // ---------------------------------------------------------- window icon

    void windowIconHoldsEverySize()
    {
        // Reads every image in the icon file. Each must be square, with a transparent corner, an
        // opaque blue disc and a light centre. The sizes must be exactly the seven listed.
        QImageReader reader(kIconFile);
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QCOMPARE(reader.imageCount(), 7);
        QList<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage img = reader.read();
            QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(img.width(), img.height());
            sizes << img.width();
            // n is the image's side length, used to place the probes.
            const int n = img.width();
            // a blue disc on a transparent ground, white play sign in the middle
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            // The probe sits at 3/16 of the width, at mid-height, inside the disc but clear of the
            // sign. For n=16 that is pixel (3,8), and for n=256 pixel (48,128). Its blue must
            // exceed its red by more than 80.
            const QColor disc = img.pixelColor(n * 3 / 16, n / 2);
            QCOMPARE(disc.alpha(), 255);
            QVERIFY2(disc.blue() > disc.red() + 80, qPrintable(disc.name()));
            // The centre pixel lies on the play sign and must be near white in all three channels.
            const QColor sign = img.pixelColor(n / 2, n / 2);
            QVERIFY2(sign.red() > 220 && sign.green() > 220 && sign.blue() > 220, qPrintable(sign.name()));
        }
        // Sorted because the file's image order is not part of the check.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, QList<int>({16, 24, 32, 48, 64, 128, 256}));
        // QIcon must also recognise the file and report at least one size.
        QVERIFY(!QIcon(kIconFile).availableSizes().isEmpty());
    }

    // ----------------------------------------------------------- screenshots

    void screenshots()
    {
        // Runs only when a target folder is named; otherwise the test is skipped.
        const QString shots = qEnvironmentVariable("REELWICK_SHOTS_DIR");
        if (shots.isEmpty())
            QSKIP("REELWICK_SHOTS_DIR is not set");
        // mkpath creates any missing folders along the path and succeeds if the folder already
        // exists.
        QVERIFY(QDir().mkpath(shots));
        TestAppDir dir;
        auto w = makeWindow(dir);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // names is indexed by page. rowForPage gives the list row that opens each page, the
        // reverse of the navigation mapping.
        const QStringList names = {"settings", "single", "batch", "about"};
        const QList<int> rowForPage = {2, 0, 1, 3};
        for (int page = 0; page < 4; ++page) {
            QListWidgetItem *item = w->listWidget->item(rowForPage.at(page));
            // setCurrentItem gives the item its selected look in the picture, but does not emit
            // itemClicked, so the click signal is emitted by hand.
            w->listWidget->setCurrentItem(item);
            emit w->listWidget->itemClicked(item);
            QCOMPARE(w->stackedWidget->currentIndex(), page);
            QApplication::processEvents();
            // Files are named by page index and name, for example "page0_settings.png".
            const QString file = shots + QStringLiteral("/page%1_%2.png").arg(page).arg(names.at(page));
            QVERIFY2(w->grab().save(file), qPrintable(file));
        }
        // the end of the about document: the centred notices
        QScrollBar *bar = w->textBrowser->verticalScrollBar();
        // A maximum above 0 means the document is taller than the browser, so scrolling reaches a
        // different view.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        QVERIFY(w->grab().save(shots + QStringLiteral("/page3_about_end.png")));
        // the window icon at every size it holds, on a light ground
        const QIcon icon(kIconFile);
        // The sheet is 648 pixels wide: the sizes sum to 568, plus eight 10-pixel gaps, one at
        // each edge and six between icons. It is 276 pixels high: the largest icon, 256, plus 10
        // above and 10 below.
        QImage sheet(16 + 24 + 32 + 48 + 64 + 128 + 256 + 8 * 10, 276, QImage::Format_ARGB32);
        sheet.fill(QColor(0xdd, 0xdd, 0xdd));
        QPainter painter(&sheet);
        // x starts at the left gap and advances by each icon's size plus 10. The 256 icon starts
        // at 382 and ends at 638, leaving the 10-pixel right gap.
        int x = 10;
        for (int n : {16, 24, 32, 48, 64, 128, 256}) {
            painter.drawPixmap(x, 10, icon.pixmap(n, n));
            x += n + 10;
        }
        // Painting is ended so that all drawing is finished before the image is saved.
        painter.end();
        QVERIFY(sheet.save(shots + QStringLiteral("/icon.png")));
    }
};

// QTEST_MAIN creates the application object, runs every private slot in declaration order and
// exits with the result. The moc include follows because FormTest is declared in this file.
QTEST_MAIN(FormTest)
#include "test_form.moc"
