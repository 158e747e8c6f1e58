#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs a command whose dialog is modal: act gets the open dialog, and the test
// fails when no dialog came up.
inline void whileModal(const std::function<void()> &open, const std::function<void(QDialog &)> &act)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        acted = true;
        act(*dialog);
    });
    open();
    EXPECT_TRUE(acted);
}
