/*
 * Gives each combo box a plain styled item delegate, at most once, so that its list draws as
 * ordinary view items.
 */
#include "ui/DropDown.h"

#include <QComboBox>
#include <QStyledItemDelegate>

namespace dropdown {

void styleItems(QComboBox *combo)
{
    // Skips null and already styled combos, subclasses included, so repeated calls add nothing.
    if (combo && !qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()))
        combo->setItemDelegate(new QStyledItemDelegate(combo));
}

void styleAll(QWidget *root)
{
    if (!root)
        return;
    for (QComboBox *combo : root->findChildren<QComboBox *>())
        styleItems(combo);
}

} // namespace dropdown
