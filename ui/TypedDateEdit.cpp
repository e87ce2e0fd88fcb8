/*
 * Lets a full date be typed over the selected text. keyPressEvent collects digits and slashes into
 * m_typed and mirrors them in the line edit. commit() parses the result and writes the editor's
 * own text back when another key arrives or focus leaves.
 */
#include "ui/TypedDateEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

TypedDateEdit::TypedDateEdit(QWidget *parent) : QDateEdit(parent) {}

void TypedDateEdit::commit()
{
    if (!m_typing)
        return;
    m_typing = false;
    const QDate typed = QDate::fromString(m_typed, displayFormat());
    // Unparsable or out-of-range text leaves the date as it was, and the text is rewritten in both
    // cases to drop the partial input.
    if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate())
        setDate(typed);
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void TypedDateEdit::keyPressEvent(QKeyEvent *event)
{
    // What may stand in the field while a date is typed: year, month, day.
    static const QRegularExpression partial(QStringLiteral("^\\d{0,4}(/\\d{0,2}(/\\d{0,2})?)?$"));
    const QString text = event->text();
    const bool dateChar = text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('/'));
    QLineEdit *edit = lineEdit();
    const bool allSelected = edit->hasSelectedText() && edit->selectedText() == edit->text();
    // Typing starts only when the whole text is selected. A character the pattern rejects, such as
    // a fifth year digit, is swallowed without changing the text.
    if (dateChar && (m_typing || allSelected)) {
        const QString next = (m_typing ? m_typed : QString()) + text;
        if (partial.match(next).hasMatch()) {
            m_typing = true;
            m_typed = next;
            edit->setText(m_typed);
        }
        event->accept();
        return;
    }
    if (m_typing && event->key() == Qt::Key_Backspace) {
        m_typed.chop(1);
        edit->setText(m_typed);
        event->accept();
        return;
    }
    if (m_typing && event->key() == Qt::Key_Escape) {
        m_typing = false;
        edit->setText(textFromDateTime(dateTime()));
        event->accept();
        return;
    }
    // Any other key first ends typing, so the toolkit works on the editor's formatted text.
    commit();
    QDateEdit::keyPressEvent(event);
}

void TypedDateEdit::focusOutEvent(QFocusEvent *event)
{
    commit();
    QDateEdit::focusOutEvent(event);
}
