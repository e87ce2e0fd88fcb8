#pragma once
// A date editor that takes a date typed over its whole text as typed:
// selecting all and typing "2024/1/31" gives 2024/1/31 (the toolkit's editor
// fills the typed digits into its sections one by one and keeps the year it
// had). Typing into one section, the arrow keys and the calendar work as
// in any date editor.
#include <QDateEdit>
#include <QString>

class TypedDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TypedDateEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Ends typing: a whole date in the display format is taken, anything
    // else gives the editor's text back.
    void commit();
    bool m_typing = false;
    QString m_typed;
};
