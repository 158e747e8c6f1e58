#pragma once

#include "common/messageboxrequest.h"
#include "common/modalseam.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

// A fixture whose message boxes and file dialogs the test answers: boxes take
// `answers` in turn and then the first button, file dialogs take `files` and
// are then cancelled. What was asked is recorded (box texts trimmed).
class AnsweredModalsTest : public ::testing::Test
{
protected:
    void answerModals()
    {
        ModalSeam::setMessageAnswerer([this](const MessageBoxRequest &r) {
            messages << r.text.trimmed();
            return answers.isEmpty() ? MbFirst : answers.takeFirst();
        });
        ModalSeam::setFileAnswerer([this](const ModalSeam::FileRequest &r) {
            fileRequests << r;
            return files.isEmpty() ? QString() : files.takeFirst();
        });
    }

    QStringList messages;
    QList<int> answers;
    QStringList files;
    QList<ModalSeam::FileRequest> fileRequests;
};
