/*
 * Drives the preview boards of the schedule editor in two ways: grid preview, with its play and
 * slide runs, and board view, which mirrors the item a sign reports. Each mode's button handler
 * switches the editing controls, creates or frees the main, middle and small preview windows, and
 * then calls WMPreview. WMPreview's wParam starts (non-zero) or stops (0) an item, and its lParam
 * goes on to StartItem. In grid preview the item is built from the current grid row by
 * itemFromRow. In board view it is copied from the loaded schedule records at the index the sign
 * reports in BoardStatus[4]. WMPreviewNext moves on after an item and, in board view, asks the
 * sign again first; replies that arrive on their own come in through onBoardViewReply.
 */
#include "content/previewdriver.h"

#include "common/reporter.h"
#include "common/setup.h"
#include "content/previewloader.h"
#include "language/flanguage.h"
#include "platform/filenames.h"
#include "platform/readablefile.h"
#include "platform/trim.h"
#include "schedule/schedule.h"
#include "schedule/sttextform.h"
#include "signlink/signlinks.h"
#include "signlink/signlinktarget.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QFile>

namespace {

bool blankCell(const QString &text)
{
    // A cell counts as empty when it holds nothing or a single blank.
    return text.isEmpty() || text == QLatin1String(" ");
}

} // namespace

PreviewDriver::PreviewDriver(Schedule &schedule, _STSetup &setup, const FLanguage &language, Reporter &reporter,
                             SignProtocol &protocol, SignLinks &links, const SignList &signs,
                             PreviewPanels &panels, QObject *parent)
    : QObject(parent),
      m_schedule(schedule),
      m_setup(setup),
      m_language(language),
      m_reporter(reporter),
      m_protocol(protocol),
      m_links(links),
      m_signs(signs),
      m_panels(panels)
{
    connect(&m_protocol, &SignProtocol::boardViewReply, this, &PreviewDriver::onBoardViewReply);
}

PreviewDriver::~PreviewDriver() = default;

PreviewFolders PreviewDriver::previewFolders() const
{
    PreviewFolders folders;
    folders.exeDir = m_schedule.Folders.ExeDir;
    folders.textDir = m_schedule.Folders.TextDir;
    folders.imageDir = m_schedule.Folders.ImageDir;
    folders.movieDir = m_schedule.Folders.MovieDir;
    return folders;
}

void PreviewDriver::previewStatus(const QString &text)
{
    m_reporter.showStatus(text, 1);
}

// ---------------------------------------------------------------------------
// Item records

bool PreviewDriver::itemFromRow(int row, _STSchItem &item)
{
    // Builds the item from the row's cells: column 1 for the file or kind, then the effect,
    // direction, Speed and Time columns. It returns false only when Speed or Time is not an
    // integer, after a message box has named the text.
    const ScheduleGrid &grid = m_schedule.Grid;
    item = _STSchItem{};
    const QString cell = trimRight(grid.text(1, row));
    // A kind name in column 1 gives the file type by its index and the file name from
    // FileTypeNames. A blank cell becomes "dummy", and any other text is a file name typed by its
    // extension.
    const int k = m_schedule.FindNameIndex(cell, ScheduleNames::KindList);
    QString name = cell;
    if (k != -1)
        name = m_schedule.Names.FileTypeNames.value(k);
    else if (blankCell(cell))
        name = QStringLiteral("dummy");
    item.FileName = name.left(_STSchItem::FileNameWidth);

    if (k != -1) {
        item.FileType = quint8(k);
    } else {
        const QString ext = lowerExtension(name);
        // A .sml name sets only SideFileType, so FileType keeps the value _STSchItem{} gave it.
        if (ext == QLatin1String(".bmp") || ext == QLatin1String(".jpg"))
            item.FileType = ftImage;
        else if (ext == QLatin1String(".lag") || ext == QLatin1String(".bzp"))
            item.FileType = ftText;
        else if (ext == QLatin1String(".mid"))
            item.FileType = ftMiddleText;
        else if (ext == QLatin1String(".sml"))
            item.SideFileType = ftSmallText;
        else if (ext == QLatin1String(".lmx"))
            item.FileType = ftFrame;
        else
            item.FileType = ftNone;
    }

    // For a text given by a bare file name, the page, part and side form counts come from the .rbc
    // record with the same base name in the text folder: "news.lag" reads "news.rbc".
    if (item.FileType == ftText && isBareFileName(name)) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString rbc = (dot > 0 ? name.left(dot) : name) + QStringLiteral(".rbc");
        // A record that cannot be read leaves the counts; the text's own load then says why.
        ReadableFile file(m_schedule.Folders.path(m_schedule.Folders.TextDir, rbc), ReadableFile::Kind::Record);
        {
            const QByteArray bytes = file.read(_STTextForm::Size);
            // A short or failed read leaves the counts at their defaults.
            if (!file.failed() && bytes.size() == _STTextForm::Size) {
                const _STTextForm layout = _STTextForm::parse(bytes);
                item.PageCount = layout.FormCount;
                item.PartCount = layout.PartCount;
                item.SideFormSize = layout.SideFormSize;
            }
        }
    }

    // Effects and directions: the number the cell keeps, else its name.
    const auto value = [&](ColumnRole role, int list) -> quint8 {
        // A missing column gives 0, and a number in the cell is taken as it stands, cut to 8 bits.
        const int column = grid.column(role);
        if (column < 0)
            return 0;
        if (const std::optional<int> number = grid.number(column, row))
            return quint8(*number);
        const int index = m_schedule.FindNameIndex(grid.text(column, row), list);
        // A name not in the list gives NoZone.
        return index < 0 ? NoZone : quint8(index);
    };
    constexpr int effects = ScheduleNames::EffectList, directions = ScheduleNames::DirList;
    item.MainEffect = value(ColumnRole::MainEffect, effects);
    item.MainDirect = value(ColumnRole::MainDirect, directions);
    // Side effects are read only when the grid has those columns; otherwise they keep their
    // defaults.
    if (grid.column(ColumnRole::LeftEffect) >= 0) {
        item.LeftEffect = value(ColumnRole::LeftEffect, effects);
        item.LeftDirect = value(ColumnRole::LeftDirect, directions);
    }
    if (grid.column(ColumnRole::RightEffect) >= 0) {
        item.RightEffect = value(ColumnRole::RightEffect, effects);
        item.RightDirect = value(ColumnRole::RightDirect, directions);
    }
    const auto whole = [&](ColumnRole role, qint32 &out) {
        // The cell must parse as a base-10 integer after trimming; on failure one message box
        // shows the text.
        const QString text = grid.text(grid.column(role), row).trimmed();
        bool ok = false;
        out = text.toInt(&ok, 10);
        if (!ok) {
            MessageBoxRequest box;
            box.text = QStringLiteral("'%1' is not a valid integer value.").arg(text);
            box.button1 = m_language.messageButton(4);
            box.chars = int(box.text.size());
            box.lines = 1;
            m_reporter.showMessageBox(box);
        }
        return ok;
    };
    // Time is not checked when Speed already failed, so at most one message shows.
    if (!whole(ColumnRole::Speed, item.Speed) || !whole(ColumnRole::Time, item.Time))
        return false;
    item.Extra = 1;
    // PreviewIndex counts items from 0, so grid row 1 is index 0.
    PreviewRepeatCount = 1;
    PreviewIndex = row - 1;
    return true;
}

// ---------------------------------------------------------------------------
// Messages

void PreviewDriver::handOver(const _STSchItem &item, int wParam, int lParam)
{
    // Middle and small texts go to both the middle and the small board, the small one with
    // StartItem's second argument true. Every other item goes to the main board. A board without a
    // window is skipped.
    const bool start = wParam != 0;
    if (item.FileType == ftMiddleText || item.FileType == ftSmallText) {
        if (PreviewWindow *mid = m_panels.preview(PreviewPanels::MidBoard)) {
            mid->SetItem(item);
            mid->StartItem(start, false, lParam);
        }
        if (PreviewWindow *small = m_panels.preview(PreviewPanels::SmallBoard)) {
            small->SetItem(item);
            small->StartItem(start, true, lParam);
        }
        return;
    }
    if (PreviewWindow *main = m_panels.preview(PreviewPanels::MainBoard)) {
        main->SetItem(item);
        main->StartItem(start, false, lParam);
    }
}

void PreviewDriver::WMPreview(int wParam, int lParam)
{
    // Held within 0..MaxItems so record() never reads outside SchItems.
    const int count = std::clamp(m_schedule.SchItemCount, 0, Schedule::MaxItems);
    // A record past the loaded ones is an empty item: it shows nothing.
    const auto record = [&](int index) {
        if (index >= 0 && index < count)
            return m_schedule.SchItems[std::size_t(index)];
        _STSchItem none;
        none.FileType = ftNone;
        return none;
    };

    // lParam 2 is board view's own start and stop. Starting uses the record at the sign's reported
    // index BoardStatus[4], and stopping uses the one at PreviewStartIndex. In this branch the
    // item goes only to the main board.
    if (lParam == 2) {
        const _STSchItem item = record(wParam != 0 ? BoardStatus[4] : PreviewStartIndex);
        if (PreviewWindow *main = m_panels.preview(PreviewPanels::MainBoard)) {
            main->SetItem(item);
            main->StartItem(wParam != 0, false, 2);
        }
        return;
    }

    _STSchItem item;
    if (!m_previewDown) {
        // A reported index past the loaded records wraps to 0.
        if (BoardStatus[4] >= count)
            BoardStatus[4] = 0;
        PreviewIndex = wParam != 0 ? BoardStatus[4] : PreviewStartIndex;
        const _STSchItem from = record(PreviewIndex);
        // With BoardShowsInfoPage set in BoardStatus[1] and BoardStatus[6] at least 18, the item
        // gets file type 24 and no file name instead of the record's own; effects, speed and time
        // still come from the record.
        if ((BoardStatus[1] & BoardShowsInfoPage) && BoardStatus[6] >= 18) {
            item.FileType = 24;
        } else {
            item.FileType = from.FileType;
            item.FileName = from.FileName;
        }
        item.MainEffect = from.MainEffect;
        item.MainDirect = from.MainDirect;
        item.Speed = from.Speed;
        item.Time = from.Time;
        item.LeftEffect = from.LeftEffect;
        item.LeftDirect = from.LeftDirect;
        item.RightEffect = from.RightEffect;
        item.RightDirect = from.RightDirect;
    } else if (m_panels.gridShown()) {
        if (!itemFromRow(m_schedule.Grid.currentRow(), item))
            return;
    }
    handOver(item, wParam, lParam);
}

void PreviewDriver::WMPreviewNext(int lParam)
{
    // s stops and r starts: with lParam 2 (board view) both pass 2, otherwise the stop passes 0
    // and the start passes 1.
    const int s = lParam == 2 ? 2 : 0;
    const int r = lParam == 2 ? 2 : 1;
    ScheduleGrid &grid = m_schedule.Grid;
    if (m_previewDown) {
        WMPreview(0, s);
        const int rows = grid.RowCount();
        // True while a later row still holds an item. With 5 grid rows (items in rows 1 to 4),
        // PreviewIndex 2 (row 3) moves on and PreviewIndex 3 wraps to row 1.
        if (PreviewIndex < rows - 2) {
            // With play down the item is stopped here and nothing else is started.
            if (m_playDown)
                return;
            if (grid.currentRow() < rows - 1)
                grid.setCurrentRow(grid.currentRow() + 1);
            ++PreviewIndex;
            ++BoardStatus[4];
        } else {
            // Past the last item the run starts over at row 1 with RepeatNo reset.
            PreviewIndex = 0;
            BoardStatus[4] = 0;
            RepeatNo = 1;
            grid.setCurrentRow(1);
        }
        WMPreview(1, r);
        return;
    }
    // Board view stops the item and asks the sign for its current one. It starts an item only when
    // an address was found and board view is still on after the wait.
    if (m_ledScreenDown) {
        WMPreview(0, s);
        if (!askBoardViewSign())
            return;
        // Board view may have ended during the wait (the reset command).
        if (m_ledScreenDown)
            WMPreview(1, r);
    }
}

void PreviewDriver::onBoardViewReply(int previewStartIndex)
{
    // Stored before the board-view check, so they stay current even while board view is off.
    BoardStatus = m_protocol.BoardStatus();
    PreviewStartIndex = previewStartIndex;
    if (!m_ledScreenDown)
        return;
    // While board view asks, the item waits for the end of the wait.
    if (m_asking) {
        m_replyWhileAsking = true;
        return;
    }
    // Stop, then start, so the board switches to the newly reported item.
    WMPreview(0, 2);
    WMPreview(1, 2);
}

// ---------------------------------------------------------------------------
// Board view

bool PreviewDriver::boardViewAddress(quint8 &address)
{
    // A single sign uses Controler1. With several signs the address comes from the board-view
    // sign: 0 for any link other than serial, and the parsed serial address, which must lie in
    // 0..255, for a serial one.
    if (!m_setup.Multi) {
        address = m_setup.Controler1;
        return true;
    }
    const int index = m_boardViewSign;
    bool ok = index >= 0 && index < m_signs.SignCount();
    if (ok) {
        const _STSignBoard &sign = m_signs.board(index);
        int number = 0;
        if (sign.LinkKind != lkSerial) {
            number = 0;
        } else {
            // Trimming a copy keeps trailing blanks out of the address parse without changing the
            // sign list.
            _STSignBoard trimmed = sign;
            trimmed.BoardNo = trimRight(sign.BoardNo);
            ok = trimmed.serialAddress(number) && number >= 0 && number <= 255;
        }
        address = quint8(number);
    }
    // An index out of range or a bad serial address shows language message 33 between blank lines
    // and returns false.
    if (!ok) {
        MessageBoxRequest box;
        const QString message = m_language.message(33);
        box.text = QStringLiteral("\r\n") + message + QStringLiteral("\r\n");
        box.button1 = m_language.messageButton(4);
        box.chars = int(message.size()) - 2;
        box.lines = 3;
        m_reporter.showMessageBox(box);
    }
    return ok;
}

bool PreviewDriver::askSign(quint8 address)
{
    // Board view asks again when the next item ends; while a command holds
    // the link it asks nothing and shows what it has.
    return m_protocol.runner().run(SignProtocol::HoldKind::Question, false, [&] {
        // While m_asking is set, onBoardViewReply holds replies back and only sets
        // m_replyWhileAsking; SpeedButtonLEDScreenClick starts that item once the wait is over.
        m_asking = true;
        m_replyWhileAsking = false;
        bool answered = false;
        if (!m_setup.Multi) {
            SignTarget to = SignTarget::configuredSign(m_setup);
            to.address = address;
            answered = m_protocol.SendCommandWait(to, 0, Frames::CMD_UPLOAD).answered();
        } else {
            const _STSignBoard &sign = m_signs.board(m_boardViewSign);
            SignLinkTarget target = SignLinkTarget::fromSignBoard(sign, m_setup.DTR1, m_setup.RTS1);
            target.signIndex = m_boardViewSign;
            SignTarget to;
            SignTarget::fromSignBoard(sign, m_boardViewSign, to);
            to.address = address;
            // With several signs the link must connect first; without a connection nothing is sent
            // and answered stays false.
            if (m_links.ConnectSign(target, true) == LinkOutcome::Connected)
                answered = m_protocol.SendCommandWait(to, 0, Frames::CMD_UPLOAD).answered();
        }
        m_asking = false;
        // Only an answered question refreshes BoardStatus.
        if (answered)
            BoardStatus = m_protocol.BoardStatus();
        return answered;
    });
}

void PreviewDriver::setEditing(bool enabled, PreviewPanels::Control modeButton)
{
    // The grid, the schedule and edit buttons and the other mode's button switch together, so one
    // mode blocks the other.
    m_panels.setControlEnabled(PreviewPanels::Grid, enabled);
    m_panels.setControlEnabled(PreviewPanels::ScheduleButtons, enabled);
    m_panels.setControlEnabled(PreviewPanels::EditButtons, enabled);
    m_panels.setControlEnabled(modeButton, enabled);
}

void PreviewDriver::freeAll()
{
    m_panels.freePreview(PreviewPanels::MainBoard);
    m_panels.freePreview(PreviewPanels::MidBoard);
    m_panels.freePreview(PreviewPanels::SmallBoard);
    // The pictures are kept for one run of the preview.
    PreviewLoader::forgetPictures();
}

void PreviewDriver::SpeedButtonLEDScreenClick(bool down)
{
    if (down && m_protocol.linkBusy()) {
        // Board view asks the sign at once: like any command it waits its turn.
        m_panels.setToggleDown(PreviewPanels::LEDScreenButton, false);
        m_reporter.showStatus(m_protocol.linkBusyText(), 1);
        return;
    }
    // BoardViewDown tells the protocol that board view is on.
    m_ledScreenDown = down;
    m_protocol.BoardViewDown = down;
    if (down)
        PreviewEnabled = m_panels.controlEnabled(PreviewPanels::PreviewButton);
    setEditing(!down, PreviewPanels::PreviewButton);
    // Board view starts from index 0 with the cancel flag cleared.
    PreviewIndex = 0;
    BoardStatus[4] = 0;
    m_protocol.setCancelFlag(false);

    if (!down) {
        // Turning off stops the item with lParam 2, hides the side boards, frees every preview
        // window and lays the panels out again.
        m_panels.showModeName(false);
        WMPreview(0, 2);
        m_panels.showBoards(false);
        freeAll();
        m_panels.layOut();
        return;
    }

    m_panels.showModeName(true);
    // The sign board view mirrors stays the same for the whole run.
    m_boardViewSign = m_panels.selectedSign();
    // One sign uses the last schedule file. With several, it uses the selected sign's schedule
    // name (at most 30 characters, cut at the first NUL) in the schedule folder, and only when
    // that name is a bare file name. An empty file name keeps the records already loaded.
    QString file = m_setup.LastSchName;
    if (m_setup.Multi) {
        const int index = m_boardViewSign;
        file.clear();
        if (index >= 0 && index < m_signs.SignCount()) {
            const QString name = m_signs.board(index).SchFileName.left(30).section(QChar(0), 0, 0);
            if (isBareFileName(name))
                file = m_schedule.Folders.path(m_schedule.Folders.SchDir, name);
        }
    }
    if (!file.isEmpty())
        m_schedule.LoadScheduleRecords(file);

    // The boards follow the first record: a middle text opens the middle board and a small side
    // file the small board, and anything else opens the main board.
    const _STSchItem &first = m_schedule.SchItems[0];
    if (first.FileType == ftMiddleText || first.FileType == ftSmallText) {
        if (first.FileType == ftMiddleText)
            m_panels.createPreview(PreviewPanels::MidBoard);
        if (first.SideFileType == ftSmallText)
            m_panels.createPreview(PreviewPanels::SmallBoard);
        m_panels.showBoards(true);
    } else {
        m_panels.createPreview(PreviewPanels::MainBoard);
        m_panels.showBoards(false);
    }

    // Without an address the call ends here, before the panels are laid out, and the button stays
    // down.
    if (!askBoardViewSign())
        return;
    // The reported item shows once the wait is over.
    if (m_ledScreenDown && m_replyWhileAsking) {
        WMPreview(0, 2);
        WMPreview(1, 2);
    }
    m_panels.layOut();
}

void PreviewDriver::endBoardView()
{
    // Does nothing unless board view is on; otherwise it releases the button and takes the same
    // off path as a click.
    if (!m_ledScreenDown)
        return;
    m_panels.setToggleDown(PreviewPanels::LEDScreenButton, false);
    SpeedButtonLEDScreenClick(false);
}

// ---------------------------------------------------------------------------
// Preview mode

void PreviewDriver::disableStepping(PreviewPanels::Control other, bool down)
{
    // The four step buttons go off. The other run button and the view panel go off while this run
    // is down and come back when it ends.
    for (auto c : {PreviewPanels::PrevButton, PreviewPanels::FirstButton, PreviewPanels::NextButton,
                   PreviewPanels::LastButton})
        m_panels.setControlEnabled(c, false);
    m_panels.setControlEnabled(other, !down);
    m_panels.setControlEnabled(PreviewPanels::ViewPanel, !down);
}

bool PreviewDriver::askBoardViewSign()
{
    quint8 address = 0;
    if (!boardViewAddress(address))
        return false;
    // The LED screen button is off during the question, so board view cannot be switched while the
    // sign is being asked.
    m_panels.setControlEnabled(PreviewPanels::LEDScreenButton, false);
    // askSign's result is not used: true from this method means only that an address was found.
    askSign(address);
    m_panels.setControlEnabled(PreviewPanels::LEDScreenButton, true);
    return true;
}

void PreviewDriver::enableNavigation()
{
    const ScheduleGrid &grid = m_schedule.Grid;
    // Row 0 holds no item, so the first item is row 1 and the last is row RowCount - 1.
    const bool notLast = grid.currentRow() < grid.RowCount() - 1;
    const bool notFirst = grid.currentRow() > 1;
    m_panels.setControlEnabled(PreviewPanels::NextButton, notLast);
    m_panels.setControlEnabled(PreviewPanels::LastButton, notLast);
    m_panels.setControlEnabled(PreviewPanels::PrevButton, notFirst);
    m_panels.setControlEnabled(PreviewPanels::FirstButton, notFirst);
}

void PreviewDriver::SpeedButtonPreviewClick(bool down)
{
    m_previewDown = down;
    setEditing(!down, PreviewPanels::LEDScreenButton);
    PreviewIndex = 0;
    // Each toggle first stops the current item with lParam 1; turning off then stops again with
    // lParam 0 before the boards are freed.
    WMPreview(0, 1);
    RepeatNo = 1;
    if (!down) {
        WMPreview(0, 0);
        m_panels.showBoards(false);
        freeAll();
        return;
    }
    enableNavigation();
    const ScheduleGrid &grid = m_schedule.Grid;
    const int row = grid.currentRow();
    // The current row's extension chooses the boards. For .sml or .mid, the middle board opens if
    // column 1 has text and the small board if column 2 has text.
    const QString ext = lowerExtension(trimRight(grid.text(1, row)));
    if (ext == QLatin1String(".sml") || ext == QLatin1String(".mid")) {
        if (!blankCell(grid.text(1, row)))
            m_panels.createPreview(PreviewPanels::MidBoard);
        if (!blankCell(grid.text(2, row)))
            m_panels.createPreview(PreviewPanels::SmallBoard);
        m_panels.showBoards(true);
    } else {
        m_panels.createPreview(PreviewPanels::MainBoard);
        m_panels.showBoards(false);
    }
    WMPreview(1, 0);
}

void PreviewDriver::SpeedButtonPlayClick(bool down)
{
    m_playDown = down;
    // The step buttons go off here, and when play is turned on, enableNavigation sets them again
    // from the current row.
    disableStepping(PreviewPanels::SlideButton, down);
    WMPreview(0, 1);
    RepeatNo = 1;
    if (!down) {
        WMPreview(0, 0);
        m_panels.freePreview(PreviewPanels::MainBoard);
        return;
    }
    enableNavigation();
    m_panels.createPreview(PreviewPanels::MainBoard);
    WMPreview(1, 0);
}

void PreviewDriver::SpeedButtonSlideClick(bool down)
{
    m_slideDown = down;
    disableStepping(PreviewPanels::PlayButton, down);
    ScheduleGrid &grid = m_schedule.Grid;
    // Slide always begins from row 1. If no row has text in column 1, nothing starts or stops,
    // although m_slideDown and the buttons have already changed.
    grid.setCurrentRow(1);
    bool any = false;
    for (int row = 1; row < grid.RowCount(); ++row)
        any = any || !blankCell(grid.text(1, row));
    if (!any)
        return;
    if (down) {
        m_panels.createPreview(PreviewPanels::MainBoard);
        // Slide starts with lParam 1, which stepRow keeps passing while slide is down.
        WMPreview(1, 1);
    } else {
        WMPreview(0, 1);
        m_panels.freePreview(PreviewPanels::MainBoard);
    }
}

void PreviewDriver::BitBtnFirstClick()
{
    // Stop, reset the repeat count, jump to row 1 and start again.
    WMPreview(0, 0);
    RepeatNo = 1;
    m_schedule.Grid.setCurrentRow(1);
    WMPreview(1, 0);
}

void PreviewDriver::BitBtnLastClick()
{
    // Same as First, but jumps to the last item row.
    WMPreview(0, 0);
    RepeatNo = 1;
    m_schedule.Grid.setCurrentRow(m_schedule.Grid.RowCount() - 1);
    WMPreview(1, 0);
}

void PreviewDriver::BitBtnNextClick()
{
    stepRow(+1);
}

void PreviewDriver::BitBtnPrevClick()
{
    stepRow(-1);
}

void PreviewDriver::stepRow(int delta)
{
    WMPreview(0, 0);
    RepeatNo = 1;
    ScheduleGrid &grid = m_schedule.Grid;
    // True when a row lies in that direction within the item rows 1..RowCount-1.
    const bool room = delta > 0 ? grid.currentRow() < grid.RowCount() - 1 : grid.currentRow() > 1;
    if (room) {
        grid.setCurrentRow(grid.currentRow() + delta);
        WMPreview(1, m_slideDown ? 1 : 0);
    } else if (m_slideDown) {
        grid.setCurrentRow(1);
        m_slideDown = false;
        m_panels.setToggleDown(PreviewPanels::SlideButton, false);
        m_panels.setControlEnabled(PreviewPanels::PlayButton, true);
    } else {
        // Outside slide, at an end the same item starts again.
        WMPreview(1, 0);
    }
}
