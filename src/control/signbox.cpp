/*
 * Refills the box with TargetSign's names, selecting index 0, or -1 when there are none.
 */
#include "control/signbox.h"

#include "control/targetsign.h"

#include <QComboBox>

void fillSignBox(QComboBox *box, const SignList &signs)
{
    const QStringList names = TargetSign::signBoxNames(signs);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(names.isEmpty() ? -1 : 0);
}
