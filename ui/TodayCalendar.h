#pragma once
// The calendar of a date editor, in Chinese: weekday names "一" to "日", and
// above the month a bar "‹ 2024年 1月 ›" whose year and month can be chosen.
// It opens on today's month while the editor still shows its "nothing
// picked" date, on the picked date's month otherwise.
#include <QCalendarWidget>
#include <QDate>

class QComboBox;
class QSpinBox;
class QToolButton;

class TodayCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    // unpicked: the date the editor shows until the user picks one.
    explicit TodayCalendar(const QDate &unpicked, QWidget *parent = nullptr);

    // The bar's year and month choosers (tests read them).
    QSpinBox *yearBox() const { return m_year; }
    QComboBox *monthBox() const { return m_month; }
    // "2024年1月": the month shown.
    QString pageTitle() const;

    // The toolkit's size with room for the bar (its own hint leaves the
    // bar out, and the popup would cut off the weekday row).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPage(int year, int month);
    QSize withBar(QSize size) const;
    QDate m_unpicked;
    QWidget *m_bar = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QSpinBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
};
