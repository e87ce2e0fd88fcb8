#pragma once
// Drop-downs whose highlighted item reads white on blue under the window's
// style sheets. The toolkit draws a drop-down's list like a menu by default,
// and under a sheet with a white "QWidget" background that menu paints the
// highlighted item white on white; drawn as plain view items the lists take
// the sheets' selection colours.
class QComboBox;
class QWidget;

namespace dropdown {

// The list of one drop-down drawn as view items.
void styleItems(QComboBox *combo);
// The same for every drop-down below root.
void styleAll(QWidget *root);

} // namespace dropdown
