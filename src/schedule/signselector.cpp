/*
 * Fills the multi-sign drop-down from the sign list and, when a sign is picked, checks and opens
 * the schedule file its record names, then takes the sign's board size. cbSignClick reports each
 * problem on the schedule's status line and returns a Pick saying how far it got. Every path past
 * the index check, except the user's cancel, ends in applyBoardSize. applyBoardSize parses the
 * record's "HHWW" size, writes it into the setup and then calls boardSizeChanged. The selector
 * keeps only references to the schedule, its commands and the sign list.
 */
#include "schedule/signselector.h"

#include "common/setup.h"
#include "language/flanguage.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/schedule.h"
#include "schedule/schedulecommands.h"
#include "signlink/signlist.h"

#include <QFile>
#include <QFileInfo>

SignSelector::SignSelector(Schedule &schedule, ScheduleCommands &commands, const SignList &signs)
    : m_schedule(schedule), m_commands(commands), m_signs(signs)
{
}

// Keeps the shown index while its name still matches, because indexOf finds only the first of
// equal names: with names A, B, A and "A" shown at 2, 2 stays selected; a stale index 1 falls back
// to indexOf, giving 0, or -1 when no name matches.
SignSelector::Items SignSelector::cbSignDropDown(const QString &shownText, int shownIndex) const
{
    Items items;
    items.names = m_signs.signNames();
    if (shownIndex >= 0 && shownIndex < items.names.size() && items.names.at(shownIndex) == shownText)
        items.selected = shownIndex;
    else
        items.selected = int(items.names.indexOf(shownText));
    return items;
}

std::optional<SignSelector::BoardSize> SignSelector::parseBoardSize(const QString &boardSize)
{
    // Reads the two characters at from as a decimal number, or -1 when fewer than two are there or
    // they are not a number.
    auto number = [&](int from) -> int {
        const QString digits = boardSize.mid(from, 2);
        bool ok = false;
        const int v = digits.toInt(&ok, 10);
        return ok && digits.size() == 2 ? v : -1;
    };
    // "0812" gives height 8 and width 12; "812" fails, since the width reads just "2" and yields
    // -1.
    const BoardSize size{number(0), number(2)};
    // A zero size would divide by zero later; a larger board does not fit the planes.
    if (size.height < 1 || size.height > 99 || size.width < 1 || size.width > 99
        || size.height * size.width > kMaxBoardModules)
        return std::nullopt;
    return size;
}

void SignSelector::applyBoardSize(int index)
{
    // An unparsable size leaves ModuleHeight and ModuleWidth as they were and skips
    // boardSizeChanged; only the status line tells of it.
    const _STSignBoard &board = m_signs.board(index);
    const std::optional<BoardSize> size = parseBoardSize(board.BoardSize);
    if (!size) {
        m_schedule.showStatus(board.BoardName + QLatin1Char(' ') + m_schedule.caption(55));
        return;
    }
    m_schedule.setup().ModuleHeight = size->height;
    m_schedule.setup().ModuleWidth = size->width;
    // boardSizeChanged may be left unset, and calling an empty std::function throws, hence the
    // test.
    if (boardSizeChanged)
        boardSizeChanged();
}

SignSelector::Pick SignSelector::cbSignClick(int index, const QString &shownText)
{
    // An index of -1 (nothing selected) or past the list returns before any status message or
    // board size change.
    if (index < 0 || index >= m_signs.SignCount())
        return Pick::NoSign;
    Schedule &s = m_schedule;
    const QString name = m_signs.board(index).SchFileName;

    // The board size is the sign's whatever becomes of its schedule.
    auto done = [&](Pick pick) {
        applyBoardSize(index);
        return pick;
    };

    // The record names a file in the schedule folder; nothing else is opened.
    if (!name.isEmpty() && !isBareFileName(name)) {
        s.showStatus(name + QLatin1Char(' ') + s.caption(31));
        return done(Pick::Unreadable);
    }
    // An empty name skips the folder search and is then reported as a missing schedule below.
    const FoundFile schedule = name.isEmpty() ? FoundFile() : s.Folders.find(s.Folders.SchDir, name);
    if (schedule.folderUnreadable()) {
        s.showStatus(s.notFoundText(schedule, name));
        return done(Pick::Unreadable);
    }
    const QString &path = schedule.path;
    // A path that exists but is no regular file, such as a folder, also counts as a missing
    // schedule.
    if (name.isEmpty() || !QFileInfo(path).isFile()) {
        s.showStatus(name + QLatin1Char(' ') + s.caption(6));
        return done(Pick::NoSchedule);
    }
    {
        // A file that opens but holds zero bytes is reported as unreadable rather than missing.
        const ReadableFile file(path, ReadableFile::Kind::Schedule);
        if (!file.isOpen() || file.size() == 0) {
            s.showStatus(name + QLatin1Char(' ') + s.caption(31) + file.reasonSuffix(s.language().isKorean()));
            return done(Pick::Unreadable);
        }
    }
    // Unsaved edits are not dropped without asking.
    if (!m_commands.AskSaveSchedule())
        return Pick::Cancelled;
    s.NoSavePrompt = true;
    m_commands.BNewClick();
    s.CurSchName = path;
    s.setup().LastSchName = path;
    s.setup().LastSignBoardName = shownText;
    if (m_commands.seams.resetPreviewStart)
        m_commands.seams.resetPreviewStart();
    // The new names are set and the grid is cleared before the read, so the file goes into an
    // empty schedule; SchSaved follows the read's result, so a partly read schedule counts as
    // unsaved.
    const bool ok = s.ReadScheduleFile(path);
    s.Controls.setTitle(s.titleFor(QFileInfo(path).fileName()));
    s.SchSaved = ok;
    return done(ok ? Pick::Opened : Pick::OpenedIncomplete);
}
