#pragma once

#include "common/buttonaccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QItemSelectionModel>

// The entry a drop-down's closed list marks for a screen reader (what it
// reads as the chosen entry): empty when none is marked. The program's
// accessibility interfaces (ButtonAccessible::install) must be installed
// before the drop-down is made, as the program does at start.
inline QString markedEntry(QComboBox *box)
{
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(box);
    if (!combo || !combo->child(0))
        return QStringLiteral("(no list)");
    const QModelIndexList marked = box->view()->selectionModel()->selectedIndexes();
    return marked.size() == 1 ? marked.first().data().toString() : QString();
}
