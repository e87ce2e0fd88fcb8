#pragma once
// The calendar of a date editor: it opens on today's month while the editor
// still shows its "nothing picked" date, on the picked date's month otherwise.
#include <QCalendarWidget>
#include <QDate>

class TodayCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    // unpicked: the date the editor shows until the user picks one.
    explicit TodayCalendar(const QDate &unpicked, QWidget *parent = nullptr)
        : QCalendarWidget(parent), m_unpicked(unpicked)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QCalendarWidget::showEvent(event);
        if (selectedDate() == m_unpicked) {
            const QDate today = QDate::currentDate();
            setCurrentPage(today.year(), today.month());
        }
    }

private:
    QDate m_unpicked;
};
