#pragma once

#include "common/unsavedwork.h"
#include "common/workingfolders.h"
#include "content/texteditormodel.h"
#include "content/textlayout.h"
#include "platform/foundfile.h"
#include "schedule/sttextform.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <functional>

class FLanguage;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;
class Reporter;
struct _STSetup;
class TFormSeting;
class TFormTextPosition;

// What the text editor works with.
struct TextEditorContext {
    const _STSetup &setup;
    const FLanguage &language;
    Reporter &reporter; // status bar and the program-wide message box
    WorkingFolders folders;
};

// The sign text editor: one to three rich-text parts laid out at the board's
// pixel size (one LED a pixel), a layout kind, pages, a side size, a side
// picture, background and font colours and a position shift. It saves the
// text's whole file set (.lag, .lag2, .lag3, .rbc, .bzp) at once and shows
// the bitmap the renderer makes of it below the parts.
class TFormText : public QDialog, public UnsavedWork
{
    Q_OBJECT
public:
    TFormText(QWidget *owner, const TextEditorContext &context);
    ~TFormText() override;

    // Loads the text whose part-1 file is fileName (or, with dDay, the D-Day
    // text) and shows its preview. False when a part file cannot be read;
    // lastError() then says why.
    bool LoadTextFile(const QString &fileName, bool dDay);
    QString lastError() const { return m_lastError; }

    void SetEditLayout();
    void ApplyCountAndSize();
    void SetFileName(const QString &name);
    // The save question; false when the user cancelled or the save failed.
    bool QuerySave();
    QString unsavedWork() const override;

    // Commands. The save commands answer whether every file was written.
    void NNewClick();
    void NOpenClick();
    bool NSaveClick();
    bool NSaveAsClick();
    void NDDayClick();
    void SBExitClick();
    void SBCheckClick();
    void SBPreviewClick();
    void NSetingClick();
    void NPositionClick();
    void SpeedButtonPathClick();
    // Picks a layout kind as the layout list does (the save question first).
    void cdFormKindClick(int kind);

    // Formatting and editing on the active part.
    void FontNameChange(const QString &family);
    void FontSizeChange();
    void laFontClick(TextLayout::SignColour colour);
    void laBackClick(TextLayout::SignColour colour);
    void AlignClick(Qt::Alignment alignment);
    void NFontClick();
    void NCutClick();
    void NCopyClick();
    void NPasteClick();
    void NUndoClick();
    void NFindClick();
    // Selects the next match of text after the active part's selection.
    bool findInActivePart(const QString &text);
    void NWordWrapClick();
    void NTopClick();
    void NTemplateClick(int which); // 0 large, 1 middle, 2 small

    // The modify operation shows the apply button and reads the outcome.
    void showApplyButton();
    bool applied() const;

    // State.
    QString FileName;
    QString FilePath;
    const QString DefaultName = QStringLiteral("Untitled.rtf");
    _STTextForm Layout;
    int ActivePart = 0;
    bool ddayOn() const { return m_model.dday(); }
    int layoutKind() const { return m_model.kind(); }
    int pageCount() const;
    int sideSize() const;
    QTextEdit *part(int index) const { return m_parts[size_t(qBound(0, index, 2))]; }
    QColor partBackground(int index) const { return m_model.background(index); }
    // What the editor decides, from its controls' values.
    const TextEditorModel &model() const { return m_model; }
    QImage previewImage() const { return m_preview; }
    const TextLayout::EditGeometry &geometry() const { return m_geometry; }
    // The layout record from the controls, as a save writes it.
    _STTextForm currentRecord();
    // The text rendered in memory as the sign will show it.
    QImage renderText(bool noShift);
    // The position dialog's Apply.
    void setPosition(int colPos, int rowPos);

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDesign(); // the designed form: bars, menus, fields, the parts and the preview (formtextdesign.cpp)
    void FormCreate();
    void switchLayout(int kind);
    void startEmpty();
    void leaveDDay();
    void enterDDay();
    void applyKindControls();
    void applyRecordControls(const _STTextForm &record);
    void showBackground(int part, const QColor &colour);
    void markFontButton(TextLayout::SignColour colour);
    void markBackButton(TextLayout::SignColour colour);
    void selectionChanged(int part);
    void keepPartFont(QTextEdit *edit);
    void tellColoursChanged();
    QTextEdit *activeEdit() const; // the active part's editor; nullptr when no part is active
    void setCharFormat(const std::function<void(QTextCharFormat &)> &change);
    QList<int> partsInUse() const;
    bool anyPartChanged() const;
    bool confirmEmptyingForNewForm();
    // Yes saves (going on only when the save worked), No goes on, anything else stays.
    bool goOnAfterSaveAnswer(int answer);
    void clearModified();
    // The pages, side size, shift and image name the controls hold.
    TextEditorModel::Values values() const;
    bool writeText(const QString &lagPath);
    // Writes the set; on success the record is the text's layout.
    bool commitText(const QList<FileContent> &files, const QStringList &leaving, const _STTextForm &record);
    bool saveDDay();
    bool confirmOverwrite(const QString &path);
    void errorBox(const QString &text);
    QString chooseFile(bool save, const QString &title, const QString &folder, const QString &filter,
                       const QString &suggested);
    void showPreview(const QImage &image);
    // A picture the user chose, or one looked up by name.
    void loadSidePicture(const QString &path, bool cut);
    void loadSidePicture(const FoundFile &file, bool cut);
    void caretToStart();
    int moduleWidth() const;
    int moduleHeight() const;

    TextEditorContext m_context;
    QString m_lastError;
    TextEditorModel m_model;
    bool m_updating = false;
    bool m_building = true;
    bool m_layoutChanged = false; // pages, side size or shift changed since the last save
    QImage m_preview;
    TextLayout::EditGeometry m_geometry;

    std::array<QTextEdit *, 3> m_parts{};
    QToolBar *ToolBarMain = nullptr;
    QToolBar *ToolBar = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QToolBar *ToolBar3 = nullptr;
    QToolBar *ToolBar4 = nullptr;
    QToolButton *tbFile = nullptr;
    QToolButton *tbEdit = nullptr;
    QToolButton *tbOption = nullptr;
    QAction *NNew = nullptr;
    QAction *NOpen = nullptr;
    QAction *NSave = nullptr;
    QAction *NSaveAs = nullptr;
    QAction *NExit = nullptr;
    QAction *NUndo = nullptr;
    QAction *NCut = nullptr;
    QAction *NCopy = nullptr;
    QAction *NPaste = nullptr;
    QAction *NFind = nullptr;
    QAction *NSeting = nullptr;
    QAction *NPosition = nullptr;
    QAction *NDDay = nullptr;
    QAction *NTop = nullptr;
    QAction *NWordWrap = nullptr;
    std::array<QAction *, 3> NTemplate{};
    QAction *ToolButtonBold = nullptr;
    QAction *ToolButtonItalic = nullptr;
    QAction *ToolButtonUnderline = nullptr;
    QAction *AlignLeft = nullptr;
    QAction *AlignCenter = nullptr;
    QAction *AlignRight = nullptr;
    QComboBox *FontName = nullptr;
    QComboBox *FontSize = nullptr;
    std::array<QToolButton *, 4> laF{}; // red, lime, yellow, black
    std::array<QToolButton *, 4> laB{};
    QSpinBox *UpDownX = nullptr;
    QSpinBox *UpDownY = nullptr;
    QToolButton *SBPreview = nullptr;
    QToolButton *SBCheck = nullptr;
    QToolButton *SBExit = nullptr;
    QComboBox *cdFormKind = nullptr;
    QSpinBox *UpDownCnt = nullptr;
    QSpinBox *UpDownSize = nullptr;
    QLineEdit *Edit5 = nullptr;
    QToolButton *SpeedButtonPath = nullptr;
    QScrollArea *Panel2 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *DDayImage = nullptr;
    QLabel *ImagePreview = nullptr;
    QMenu *PopupMenu = nullptr;
};
