#pragma once

#include "common/modalseam.h"

#include <QObject>
#include <QString>
#include <functional>

class Schedule;

// The content editors Modify opens, by the item's extension.
enum class ItemEditor {
    Text,    // ".lag": the text editor
    Picture, // ".bmp", ".jpg": the paint program
    Frame,   // ".lmx": the frame animation editor
    Cdma,    // ".cdm": the CDMA text editor
};

// What an editor reports back to Modify.
struct ItemEditResult {
    enum Status {
        NotLoaded, // the content could not be loaded (Modify reports it for texts)
        Closed,    // shown and closed without applying
        Applied,   // the user applied a change
    };
    Status status = Closed;
    QString path; // the file the editor saved (Applied)
};

// The list commands of the schedule panel (New, Open, Save, Save As, Close,
// Add, Delete, Up, Down, Duplicate, Modify) and the save question, on a
// Schedule. Everything that needs a window goes through the seams below, so
// the commands run headless in tests.
class ScheduleCommands : public QObject
{
    Q_OBJECT
public:
    struct Seams {
        // A file name from the open or save dialog; empty when cancelled.
        // The main window answers it through the modal seam or a real dialog.
        std::function<QString(const ModalSeam::FileRequest &)> chooseFile;
        // The main window is disabled while Save runs.
        std::function<void(bool enabled)> setWindowEnabled;
        // Builds the sign data files from a schedule just saved; its errors
        // do not undo the save.
        std::function<void(const QString &schedulePath)> buildSignData;
        // The main window lays itself out again (column widths, band).
        std::function<void()> layoutChanged;
        // The preview starts again at the first item.
        std::function<void()> resetPreviewStart;
        // The grid's in-place editor is dropped (New, Close).
        std::function<void()> dropCellEditor;
        // Opens a content editor on a file (full path) and waits for it.
        std::function<ItemEditResult(ItemEditor, const QString &path)> editItem;
    };

    static inline const QString OpenTitle = QStringLiteral("Open Schedule File");
    static inline const QString SaveTitle = QStringLiteral("Schedule File Save");
    static inline const QString KoreanOpenTitle = QStringLiteral("스케줄 파일 열기");
    static inline const QString KoreanSaveTitle = QStringLiteral("스케줄 파일 저장");
    static inline const QString Filter = QStringLiteral("Schedule File (*.Sch);;All files (*.*)");

    explicit ScheduleCommands(Schedule &schedule, QObject *parent = nullptr);

    Schedule &schedule() const { return m_schedule; }
    Seams seams;

    // The save question asked before a schedule with unsaved rows is
    // dropped. True when the caller may go on: nothing to save, "No", or
    // "Yes" and the save succeeded.
    bool AskSaveSchedule();

    void BNewClick();
    void BOpenClick();
    void BSaveClick();
    void BSaveAsClick();
    void BCloseClick();
    void BAddClick();
    void BDeleteClick();
    void BUpClick();
    void BDownClick();
    void BDupeClick();
    void BModifyClick();

    // Start-up: New, then the schedule named by LastSchName when it exists
    // (else the transfer buttons stay off). True when a file was read.
    bool openLastSchedule();
    // Open without its dialog: New and the file read into the grid, the
    // settings and title follow. False (status reported, grid unchanged)
    // when the file cannot be opened or is empty.
    bool openScheduleFile(const QString &path);

private:
    bool anyItemEmpty() const;
    QString scheduleFolder() const;
    void setTitleName(const QString &fileName);
    // Tells the status bar that the schedule file was written.
    void announceSaved(const QString &path);
    void enableTransfer(bool enabled);
    void exchangeRows(int r, int other);
    void setModifiedItem(const QString &path);
    void modifyText(const QString &name);
    void modifyPicture(const QString &name);

    Schedule &m_schedule;
};
