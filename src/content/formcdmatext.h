#pragma once

#include "common/unsavedwork.h"
#include "content/cdmatext.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QFrame;
class QMenuBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class Reporter;
struct WorkingFolders;
struct _STSetup;

// The CDMA text editor: four one-line texts in yellow on black whose single
// characters may be coloured red, green or yellow, saved as the line files,
// their colour map and the board-size bitmap.
class TFormCDMAText : public QDialog, public UnsavedWork
{
    Q_OBJECT
public:
    // reporter: the program's log and the notice on its status bar.
    TFormCDMAText(const _STSetup &setup, const WorkingFolders &folders, Reporter &reporter, QWidget *owner = nullptr);

    // Lays the window out for lines W x H pixels.
    void SetLineSize(int W, int H);
    // The caption shows the name without its folder.
    void SetFileName(const QString &name);
    // Reads line 0..3 from a file; its modified mark is cleared. False (with
    // *error) when the file cannot be read; the line then keeps its text.
    bool LoadLine(int line, const QString &path, QString *error = nullptr);

    // The save question: false on Cancel, or on Yes when the save failed.
    bool QuerySave();

    // Commands.
    void NNewClick();
    void NOpenClick();
    bool NSaveClick();
    bool NSaveAsClick();
    void NExitClick();
    void NUndoClick();
    void NCutClick();
    void NCopyClick();
    void NPasteClick();
    void NFColorClick();
    void ToolButtonApplyClick();

    // The apply button is shown when the schedule's Modify opens the editor;
    // down after the run when the user applied.
    void showApplyButton(bool show);
    bool applied() const;

    int ActiveLine = 0;
    QString FileName;
    QString FilePath;
    const QString DefaultName = QStringLiteral("Untitled.cdm");
    int MinClientWidth = 0;
    int MinClientHeight = 0;

    QTextEdit *line(int index) const { return m_lines[size_t(qBound(0, index, 3))]; }
    bool anyModified() const;
    QString unsavedWork() const override;
    // The colour the picker offers and returns; tests answer it here
    // (std::nullopt: the picker was cancelled). Default: the picker window.
    std::function<std::optional<QColor>(const QColor &current)> pickColor;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString dialogFolder() const;
    bool saveTo(const QString &path);
    void limitLine(int index);
    void setShapeColour(const QColor &colour);
    CdmaText::Lines documents() const;

    const _STSetup &m_setup;
    const WorkingFolders &m_folders;
    Reporter &m_reporter;
    std::array<QTextEdit *, 4> m_lines{};
    std::array<int, 4> m_limits{{40, 40, 40, 40}};
    std::array<int, 4> m_lengths{};
    bool m_limiting = false;

    QMenuBar *MainMenu = nullptr;
    QToolBar *ToolBar = nullptr;
    QToolButton *ToolButtonOpen = nullptr;
    QToolButton *ToolButtonSave = nullptr;
    QToolButton *ToolButtonUndo = nullptr;
    QToolButton *ToolButtonCut = nullptr;
    QToolButton *ToolButtonCopy = nullptr;
    QToolButton *ToolButtonPaste = nullptr;
    QToolButton *ToolButtonApply = nullptr;
    QToolButton *ToolButtonExit = nullptr;
    QFrame *ShapeF = nullptr;
    QFrame *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
};
