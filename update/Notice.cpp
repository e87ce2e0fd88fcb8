/*
 * Keeps one process-wide shower in a function-local static. show() runs that shower or, when it is
 * empty, builds a box with makeBox(), runs it modally and deletes it afterwards.
 */
#include "update/Notice.h"

#include <QMessageBox>
#include <memory>

namespace notice {
namespace {
Shower &current()
{
    static Shower shower;
    return shower;
}

void showBox(const QString &title, const QString &text)
{
    std::unique_ptr<QMessageBox> box(makeBox(title, text));
    box->exec();
}
} // namespace

QMessageBox *makeBox(const QString &title, const QString &text)
{
    auto *box = new QMessageBox();
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void show(const QString &title, const QString &text)
{
    // Taken as a copy, so a shower that calls setShower while it runs is not destroyed mid-call.
    const Shower shower = current();
    if (shower)
        shower(title, text);
    else
        showBox(title, text);
}

Shower setShower(Shower shower)
{
    Shower previous = current();
    current() = std::move(shower);
    return previous;
}

} // namespace notice
