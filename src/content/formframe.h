#pragma once

#include "content/framelist.h"
#include "common/timesource.h"
#include "common/unsavedwork.h"

#include <QDialog>
#include <QImage>

class QComboBox;
class SourceTimer;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
struct WorkingFolders;
struct _STSetup;

// The frame animation editor: keeps a frame list (board-size bitmaps in
// playing order), edits a frame in the paint program and plays the list in a
// small preview at one pixel per LED.
class TFormFrame : public QDialog, public UnsavedWork
{
    Q_OBJECT
public:
    TFormFrame(const _STSetup &setup, const WorkingFolders &folders, QWidget *owner = nullptr,
               TimeSource &time = TimeSource::system());
    ~TFormFrame() override;

    // Loads a frame list; the list is unchanged unless it loaded and every
    // frame it names exists.
    bool LoadFrameFile(const QString &path);
    // The save question before the list is dropped: false when the user
    // cancelled or chose to save and the save failed. Reason 3 (Cancel) asks nothing.
    bool QuerySave(int reason);
    QString unsavedWork() const override;
    // Picks bitmap file(s) and writes them into the list from the selected
    // line on; true when every picked file was taken.
    bool LoadFrameImages();

    // The buttons.
    void sbNewFrameClick();
    void sbOpenFrameClick();
    bool sbSaveFrameClick();
    void sbImageOpenClick();
    void sbGraphicClick();
    void sbNewSubFrameClick();
    void sbFrameDeleteClick();
    void sbFrameUpClick();
    void sbFrameDownClick();
    void sbFramePreviewClick(bool down);
    void BitBtnOkClick();
    void btnCancelClick();
    // A line of the tree was clicked: its bitmap in the preview.
    void tvFrameClick();
    void PreviewTimerTimer();

    const QString DefaultFrameName = FrameList::DefaultFrameName;
    QString FrameFileName;
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    bool FrameSaved = false;
    int PreviewPos = 0;
    QString CurFrameName;
    // 3 after Cancel: closing asks nothing.
    int Tag = 0;

    const FrameList &list() const { return m_list; }
    void selectLine(int index);
    // The preview as shown: PreviewWidth x PreviewHeight, black where no frame covers it.
    const QImage &previewImage() const { return m_preview; }
    bool previewRunning() const;
    // Closed with OK (the list's name then stands for what the user confirmed).
    bool closedWithOk() const { return result() == QDialog::Accepted; }

    static inline const QString UntitledName = QStringLiteral("제목없음.bmp");

public slots:
    void reject() override;

private:
    // The window speaks the program's language, captions and messages alike.
    QString says(const char *english, const char *korean) const;
    bool korean() const;
    enum class Write { Done, MissingFrame, Failed };
    Write writeList(const QString &path);
    bool checkFramesExist();
    // Tells that a picture of the list is not there (or its folder cannot be read).
    void missingFile(const QString &path);
    void refreshTree();
    void showName();
    bool showInPreview(const QString &path);
    void clearPreview();
    void stopPreview();
    int speedSelection() const;
    QString movieFolder() const;
    QString imageFolder() const;

    const _STSetup &m_setup;
    const WorkingFolders &m_folders;
    FrameList m_list;
    QImage m_preview;
    SourceTimer *PreviewTimer = nullptr;
    bool m_inTick = false;

    QLabel *pnFrameName = nullptr;
    QTreeWidget *tvFrame = nullptr;
    QToolButton *sbNewFrame = nullptr;
    QToolButton *sbFramePreview = nullptr;
    QToolButton *sbOpenFrame = nullptr;
    QToolButton *sbSaveFrame = nullptr;
    QToolButton *sbImageOpen = nullptr;
    QToolButton *sbGraphic = nullptr;
    QToolButton *sbNewSubFrame = nullptr;
    QToolButton *sbFrameDelete = nullptr;
    QToolButton *sbFrameUp = nullptr;
    QToolButton *sbFrameDown = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QComboBox *SpeedBox = nullptr;
    QLabel *laSpeed = nullptr;
    QLabel *Image1 = nullptr;
};
