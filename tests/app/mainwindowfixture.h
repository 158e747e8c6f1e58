#pragma once

#include "app/formmain.h"
#include "common/messageboxrequest.h"
#include "common/modalseam.h"
#include "platform/clock.h"
#include "support/scratchfolder.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A main window in a fresh program folder, started as the program starts it, on
// a clock that stands at 9 March 2026 14:05:07. Message boxes take `answers` in
// turn and are closed after that; file dialogs take `fileAnswers` and are
// cancelled after that. Both are recorded.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)); });
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            asked.append(r);
            return answers.isEmpty() ? int(MbClosed) : answers.takeFirst();
        });
        ModalSeam::setFileAnswerer([this](const ModalSeam::FileRequest &r) {
            fileRequests.append(r);
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        main.reset();
        ModalSeam::reset();
        Clock::reset();
    }
    TFormMain &start()
    {
        main = std::make_unique<TFormMain>(exeDir);
        main->FormCreate();
        return *main;
    }
    // Today's log file.
    QString logFile() const { return exeDir + QStringLiteral("Log/20260309.log"); }

    ScratchFolder dir;
    QString exeDir = dir.path();
    std::unique_ptr<TFormMain> main;
    QList<int> answers;
    QList<MessageBoxRequest> asked;
    QList<ModalSeam::FileRequest> fileRequests;
    QStringList fileAnswers;
};
