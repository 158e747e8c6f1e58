/*
 * Answers message boxes and file choices without a person, using one function-local State. During
 * an unattended shutdown the answer comes at once; otherwise an installed answerer gives it;
 * otherwise the LUMOR_MODAL_ANSWERS queue does, read only when first needed. Each answer function
 * returns nullopt when none of these applies, so its caller shows the real dialog. reset returns
 * State to that case and also marks the environment as read, so the variable is not consulted
 * again afterwards.
 */
#include "common/modalseam.h"

#include <QStringList>
#include <cstdio>
#include <deque>

namespace ModalSeam {

namespace {
struct State {
    MessageAnswerer message;
    FileAnswerer file;
    bool envRead = false;
    bool envActive = false;
    std::deque<int> envAnswers;
    bool unattended = false;
};

State &state()
{
    static State s;
    return s;
}

void readEnvironment(State &s)
{
    if (s.envRead)
        return;
    s.envRead = true;
    if (!qEnvironmentVariableIsSet("LUMOR_MODAL_ANSWERS"))
        return;
    s.envActive = true;
    // Empty items are skipped and each item is trimmed: "6, 7" queues 6 then 7. An item that is
    // not a number becomes 0 through toInt, which the caller sees as MbClosed.
    const QStringList parts = qEnvironmentVariable("LUMOR_MODAL_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        s.envAnswers.push_back(p.trimmed().toInt());
}
} // namespace

void setMessageAnswerer(MessageAnswerer answerer)
{
    state().message = std::move(answerer);
}

std::optional<int> answerMessage(const MessageBoxRequest &request)
{
    State &s = state();
    if (s.unattended)
        return int(MbClosed);
    if (s.message)
        return s.message(request);
    readEnvironment(s);
    if (!s.envActive)
        return std::nullopt;
    // Once the queue runs out, every further box is answered MbClosed while the variable stays
    // set.
    int answer = MbClosed;
    if (!s.envAnswers.empty()) {
        answer = s.envAnswers.front();
        s.envAnswers.pop_front();
    }
    std::fprintf(stderr, "lumor: message box answered %d: %s\n", answer, qPrintable(request.text.simplified()));
    return answer;
}

void setFileAnswerer(FileAnswerer answerer)
{
    state().file = std::move(answerer);
}

std::optional<QString> answerFile(const FileRequest &request)
{
    State &s = state();
    if (s.unattended)
        return QString();
    if (s.file)
        return s.file(request);
    readEnvironment(s);
    if (s.envActive)
        return QString();
    return std::nullopt;
}

void beginUnattendedShutdown()
{
    state().unattended = true;
}

bool unattendedShutdown()
{
    return state().unattended;
}

void reset()
{
    State &s = state();
    s.unattended = false;
    s.message = {};
    s.file = {};
    s.envRead = true;
    s.envActive = false;
    s.envAnswers.clear();
}

} // namespace ModalSeam
