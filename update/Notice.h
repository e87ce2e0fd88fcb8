#pragma once
// Message boxes of the update subsystem. Every box goes through show(), which
// calls the current shower; the default one builds the box with makeBox() and
// runs it modally. Tests replace the shower so that no modal box waits for a click.
#include <QString>
#include <functional>

class QMessageBox;

namespace notice {

using Shower = std::function<void(const QString &title, const QString &text)>;

// The box as the user sees it: no parent (centred on the screen), the title,
// plain text, no icon and a single OK button. The caller owns it.
QMessageBox *makeBox(const QString &title, const QString &text);

// Shows a box through the current shower and returns when it has been closed.
void show(const QString &title, const QString &text);

// Replaces the shower (an empty one restores the default); returns the previous one.
Shower setShower(Shower shower);

} // namespace notice
