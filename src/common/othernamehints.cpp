/*
 * Gives each combo box item that OtherNames names a tool tip and an accessible text with that
 * name; an item it gives no name for is left as it is.
 */
#include "common/othernamehints.h"

#include "language/othernames.h"

#include <QComboBox>

void nameItemsInLanguage(QComboBox *box, bool korean)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString name = OtherNames::nameFor(box->itemText(i), korean);
        if (name.isEmpty())
            continue;
        box->setItemData(i, name, Qt::ToolTipRole);
        box->setItemData(i, name, Qt::AccessibleTextRole);
    }
}
