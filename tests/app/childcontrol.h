#pragma once

#include <QObject>

#include <gtest/gtest.h>

// A window's control found by its object name; the test fails when it is missing.
template <typename T>
T *ctl(QObject &window, const char *name)
{
    T *control = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << "no control named " << name;
    return control;
}
