#pragma once

#include <QObject>
#include <QString>

// Sets a widget's object name where it is created (tests find controls by it).
template <typename W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
