/*
 * Builds a Chinese-locale calendar with its own bar of buttons, a year box and a month list above
 * the grid, and keeps that bar and the shown page in step in both directions. The bar's controls
 * move the page through the toolkit's navigation calls, and every page change comes back through
 * currentPageChanged into showPage, which sets the bar without re-triggering it. The size hints
 * add room for the bar, and showEvent opens on today's month while the unpicked date is selected.
 */
#include "ui/TodayCalendar.h"

#include "ui/DropDown.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>

TodayCalendar::TodayCalendar(const QDate &unpicked, QWidget *parent)
    : QCalendarWidget(parent), m_unpicked(unpicked)
{
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFirstDayOfWeek(Qt::Monday);
    // "一" to "日": the short names ("周一") do not fit a day's column.
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The toolkit's own bar shows the month before the year and, under the
    // window's white style sheet, in white on white: a bar of its own instead.
    setNavigationBarVisible(false);
    auto *bar = new QWidget(this);
    m_bar = bar;
    bar->setObjectName(QStringLiteral("calendar_bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    m_previous = new QToolButton(bar);
    m_previous->setObjectName(QStringLiteral("calendar_previous"));
    m_previous->setText(QStringLiteral("‹"));
    m_previous->setToolTip(QStringLiteral("上个月"));
    m_next = new QToolButton(bar);
    m_next->setObjectName(QStringLiteral("calendar_next"));
    m_next->setText(QStringLiteral("›"));
    m_next->setToolTip(QStringLiteral("下个月"));
    m_year = new QSpinBox(bar);
    m_year->setObjectName(QStringLiteral("calendar_year"));
    m_year->setRange(minimumDate().year(), maximumDate().year());
    m_year->setSuffix(QStringLiteral("年"));
    m_month = new QComboBox(bar);
    m_month->setObjectName(QStringLiteral("calendar_month"));
    // Index 0 holds month 1, so the handlers convert with index + 1 and month - 1.
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QStringLiteral("%1月").arg(m), m);
    dropdown::styleItems(m_month);
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_year);
    row->addWidget(m_month);
    row->addStretch(1);
    row->addWidget(m_next);
    // The bar is placed at the top only when the toolkit's layout is a box layout; otherwise it is
    // created but not laid out.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(0, bar);
    connect(m_previous, &QToolButton::clicked, this, &QCalendarWidget::showPreviousMonth);
    connect(m_next, &QToolButton::clicked, this, &QCalendarWidget::showNextMonth);
    connect(m_year, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int year) { setCurrentPage(year, monthShown()); });
    connect(m_month, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { setCurrentPage(yearShown(), index + 1); });
    connect(this, &QCalendarWidget::currentPageChanged, this, [this](int y, int m) { showPage(y, m); });
    // Syncs the bar with the starting page, for which no currentPageChanged has been sent.
    showPage(yearShown(), monthShown());
}

// The width is the wider of the two and the height is their sum: a 250 x 180 grid and a 230 x 30
// bar give 250 x 210. With no bar, the size passes through unchanged.
QSize TodayCalendar::withBar(QSize size) const
{
    const QSize bar = m_bar ? m_bar->sizeHint() : QSize();
    return QSize(qMax(size.width(), bar.width()), size.height() + bar.height());
}

QSize TodayCalendar::sizeHint() const { return withBar(QCalendarWidget::sizeHint()); }

QSize TodayCalendar::minimumSizeHint() const { return withBar(QCalendarWidget::minimumSizeHint()); }

QString TodayCalendar::pageTitle() const { return QStringLiteral("%1年%2月").arg(yearShown()).arg(monthShown()); }

void TodayCalendar::showPage(int year, int month)
{
    // Blocking keeps valueChanged from calling setCurrentPage again while the page is already
    // changing.
    const QSignalBlocker blockYear(m_year);
    const QSignalBlocker blockMonth(m_month);
    m_year->setValue(year);
    m_month->setCurrentIndex(month - 1);
}

void TodayCalendar::showEvent(QShowEvent *event)
{
    QCalendarWidget::showEvent(event);
    // This is checked on every show, so reopening with no date picked returns to today's month
    // even after browsing. Once a date is picked, the page stays where the toolkit put it.
    if (selectedDate() == m_unpicked) {
        const QDate today = QDate::currentDate();
        setCurrentPage(today.year(), today.month());
    }
}
