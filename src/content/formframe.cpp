#include "content/formframe.h"

#include "language/flanguage.h"

#include "common/messageboxrequest.h"
#include "common/modalseam.h"
#include "common/setup.h"
#include "common/sourcetimer.h"
#include "common/workingfolders.h"
#include "content/editordialogs.h"
#include "content/externaltools.h"
#include "platform/atomicfile.h"
#include "platform/programfolder.h"
#include "platform/readablefile.h"
#include "schedule/picturefile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Filter for the save dialog; the open dialog uses the same pattern plus All files.
const QString FrameFilter = QStringLiteral("Frame File (*.ffd *.frm)");

// The suffix is compared in lower case, so "Show.FFD" counts as a list name, while "show.bmp" does
// not and gets ".ffd" appended on save, giving "show.bmp.ffd".
bool isFrameListName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("ffd") || suffix == QLatin1String("frm");
}

} // namespace

TFormFrame::TFormFrame(const _STSetup &setup, const WorkingFolders &folders, QWidget *owner, TimeSource &time)
    : QDialog(owner), m_setup(setup), m_folders(folders)
{
    setObjectName(QStringLiteral("FormFrame"));
    setWindowTitle(says("Frame editor", "프레임 편집 창"));
    // One LED is 16 pixels here: ModuleWidth 4 and ModuleHeight 2 give a 64 x 32 preview, and qMax
    // keeps each side at 16 or more when the setup holds 0 or less.
    PreviewWidth = qMax(1, setup.ModuleWidth) * 16;
    PreviewHeight = qMax(1, setup.ModuleHeight) * 16;

    pnFrameName = new QLabel(this);
    pnFrameName->setObjectName(QStringLiteral("pnFrameName"));
    pnFrameName->setFrameShape(QFrame::Panel);
    pnFrameName->setFrameShadow(QFrame::Sunken);
    tvFrame = new QTreeWidget(this);
    tvFrame->setObjectName(QStringLiteral("tvFrame"));
    tvFrame->setHeaderHidden(true);
    tvFrame->setColumnCount(1);
    // Items never collapse; refreshTree expands the whole tree each time.
    tvFrame->setItemsExpandable(false);
    tvFrame->header()->setStretchLastSection(false);
    tvFrame->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(pnFrameName);
    leftLayout->addWidget(tvFrame, 1);

    auto *pnButton = new QGroupBox(says("Frame commands", "프레임 편집 버튼"), this);
    pnButton->setObjectName(QStringLiteral("pnButton"));
    // Creates a command button inside the group box and stores it through the reference, so each
    // member pointer is set before the grid and the connections below use it.
    auto button = [pnButton](QToolButton *&b, const char *name, const QString &caption) {
        b = new QToolButton(pnButton);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setMinimumWidth(96);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    };
    button(sbNewFrame, "sbNewFrame", says("New frame", "새프레임"));
    button(sbFramePreview, "sbFramePreview", says("Preview", "미리보기"));
    button(sbOpenFrame, "sbOpenFrame", says("Open", "읽기"));
    button(sbSaveFrame, "sbSaveFrame", says("Save", "저장"));
    button(sbImageOpen, "sbImageOpen", says("Open a picture", "이미지읽기"));
    button(sbGraphic, "sbGraphic", says("Edit the picture", "이미지편집"));
    button(sbNewSubFrame, "sbNewSubFrame", says("Add", "추가"));
    button(sbFrameDelete, "sbFrameDelete", says("Delete", "삭제"));
    button(sbFrameUp, "sbFrameUp", says("Up", "위로"));
    button(sbFrameDown, "sbFrameDown", says("Down", "아래로"));
    // Checkable so that its toggled signal starts and stops the preview; stopPreview unchecks it
    // with signals blocked.
    sbFramePreview->setCheckable(true);
    laSpeed = new QLabel(says("Speed", "속도"), pnButton);
    laSpeed->setObjectName(QStringLiteral("laSpeed"));
    // The speed label and box stay hidden, but speedSelection still reads the box's index to set
    // the preview period.
    laSpeed->hide();
    SpeedBox = new QComboBox(pnButton);
    SpeedBox->setObjectName(QStringLiteral("SpeedBox"));
    // Sixteen entries 0..15, so the current index equals the shown number.
    for (int i = 0; i <= 15; ++i)
        SpeedBox->addItem(QString::number(i));
    SpeedBox->hide();
    auto *grid = new QGridLayout(pnButton);
    grid->setHorizontalSpacing(6);
    // Row c of this table is grid column c, so the buttons fill two columns of five from the top.
    const QToolButton *const columns[2][5] = {{sbNewFrame, sbOpenFrame, sbImageOpen, sbNewSubFrame, sbFrameUp},
                                              {sbFramePreview, sbSaveFrame, sbGraphic, sbFrameDelete, sbFrameDown}};
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 5; ++r)
            grid->addWidget(const_cast<QToolButton *>(columns[c][r]), r, c);
    }
    grid->addWidget(laSpeed, 5, 0);
    grid->addWidget(SpeedBox, 5, 1);

    auto *pnFramePreview = new QGroupBox(says("Preview screen", "미리보기화면"), this);
    pnFramePreview->setObjectName(QStringLiteral("pnFramePreview"));
    auto *pnPreview = new QWidget(pnFramePreview);
    pnPreview->setObjectName(QStringLiteral("pnPreview"));
    Image1 = new QLabel(pnPreview);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(says("Content", "내용보기 화면"));
    Image1->setFixedSize(PreviewWidth, PreviewHeight);
    auto *centre = new QGridLayout(pnPreview);
    centre->addWidget(Image1, 0, 0, Qt::AlignCenter);
    auto *previewLayout = new QVBoxLayout(pnFramePreview);
    previewLayout->addWidget(pnPreview);
    // Leaves room for the group's title and margins: a 32-pixel preview with a 15-pixel font needs
    // at least 32 + 6 + 30 = 68.
    pnFramePreview->setMinimumHeight(PreviewHeight + 6 + pnFramePreview->fontMetrics().height() * 2);

    auto *Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(pnButton);
    Splitter2->addWidget(pnFramePreview);
    Splitter2->setChildrenCollapsible(false);
    auto *Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(left);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setChildrenCollapsible(false);

    BitBtnOk = new QPushButton(says("&OK", "확인(&S)"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    btnCancel = new QPushButton(says("&Cancel", "취소 (&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button becomes the default that Return presses.
    BitBtnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Splitter1, 1);
    main->addLayout(bottom);
    // Keeps 340 pixels beside the preview for the tree and buttons: a 512-pixel preview gives a
    // minimum width of 852.
    setMinimumWidth(qMax(608, PreviewWidth + 340));
    resize(qMax(613, PreviewWidth + 360), 474);

    // The timer counts with the given TimeSource.
    PreviewTimer = new SourceTimer(time, this);
    PreviewTimer->setObjectName(QStringLiteral("PreviewTimer"));
    connect(PreviewTimer, &SourceTimer::timeout, this, &TFormFrame::PreviewTimerTimer);

    connect(sbNewFrame, &QToolButton::clicked, this, &TFormFrame::sbNewFrameClick);
    connect(sbOpenFrame, &QToolButton::clicked, this, &TFormFrame::sbOpenFrameClick);
    connect(sbSaveFrame, &QToolButton::clicked, this, [this] { sbSaveFrameClick(); });
    connect(sbImageOpen, &QToolButton::clicked, this, &TFormFrame::sbImageOpenClick);
    connect(sbGraphic, &QToolButton::clicked, this, &TFormFrame::sbGraphicClick);
    connect(sbNewSubFrame, &QToolButton::clicked, this, &TFormFrame::sbNewSubFrameClick);
    connect(sbFrameDelete, &QToolButton::clicked, this, &TFormFrame::sbFrameDeleteClick);
    connect(sbFrameUp, &QToolButton::clicked, this, &TFormFrame::sbFrameUpClick);
    connect(sbFrameDown, &QToolButton::clicked, this, &TFormFrame::sbFrameDownClick);
    connect(sbFramePreview, &QToolButton::toggled, this, &TFormFrame::sbFramePreviewClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormFrame::BitBtnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormFrame::btnCancelClick);
    // A click sets the selection from the item (root 0, child k gives k+1) before tvFrameClick
    // shows that line's picture.
    connect(tvFrame, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int index = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
        m_list.selected = index;
        tvFrameClick();
    });
    // Keeps m_list.selected in step with keyboard moves; a null item is ignored, and refreshTree's
    // signal blocker keeps its own changes from arriving here.
    connect(tvFrame, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            m_list.selected = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
    });

    // A new list.
    m_list.clear(DefaultFrameName);
    CurFrameName = DefaultFrameName;
    FrameSaved = false;
    // Speed index 8 gives a preview period of (12 - 8) * 10 = 40 ms.
    SpeedBox->setCurrentIndex(8);
    clearPreview();
    refreshTree();
    showName();
}

// Chooses the English or Korean text by the setup's language code.
QString TFormFrame::says(const char *english, const char *korean) const
{
    return FLanguage::eitherFor(m_setup.LangCode, english, korean);
}

bool TFormFrame::korean() const
{
    return FLanguage::usesKoreanTable(m_setup.LangCode);
}

TFormFrame::~TFormFrame()
{
    // The timer is stopped so no tick reaches a half-destroyed window.
    stopPreview();
}

QString TFormFrame::movieFolder() const
{
    const QString folder = m_folders.path(m_folders.MovieDir);
    // The folder is created, if absent, so the file dialog can start in it; a failure to create it
    // is not reported.
    QDir().mkpath(folder);
    return folder;
}

QString TFormFrame::imageFolder() const
{
    const QString folder = m_folders.path(m_folders.ImageDir);
    QDir().mkpath(folder);
    return folder;
}

int TFormFrame::speedSelection() const
{
    return SpeedBox->currentIndex();
}

bool TFormFrame::previewRunning() const
{
    return PreviewTimer->isActive();
}

void TFormFrame::refreshTree()
{
    // Without the blocker, clear() and setCurrentItem would fire currentItemChanged and overwrite
    // m_list.selected.
    const QSignalBlocker quiet(tvFrame);
    tvFrame->clear();
    if (m_list.lines.isEmpty())
        return;
    auto *root = new QTreeWidgetItem(tvFrame, QStringList{m_list.lines[0]});
    for (int i = 1; i < m_list.count(); ++i)
        new QTreeWidgetItem(root, QStringList{m_list.lines[i]});
    tvFrame->expandAll();
    if (m_list.selected == 0)
        tvFrame->setCurrentItem(root);
    else if (m_list.isFrameLine(m_list.selected))
        tvFrame->setCurrentItem(root->child(m_list.selected - 1));
}

void TFormFrame::selectLine(int index)
{
    // An index outside the list becomes -1, no selection: with 3 lines, index 3 gives -1.
    m_list.selected = index >= 0 && index < m_list.count() ? index : -1;
    refreshTree();
}

void TFormFrame::showName()
{
    pnFrameName->setText(QFileInfo(CurFrameName).fileName());
}

void TFormFrame::clearPreview()
{
    // A black image of board size stands for an empty preview.
    m_preview = QImage(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    m_preview.fill(Qt::black);
    Image1->setPixmap(QPixmap::fromImage(m_preview));
}

bool TFormFrame::showInPreview(const QString &path)
{
    // A null image means the picture could not be read, and the preview keeps what it showed.
    const QImage frame = PictureFile::read(path, QSize(PreviewWidth, PreviewHeight));
    if (frame.isNull())
        return false;
    // One pixel per LED; a larger bitmap is cut at the right and bottom.
    QImage shown(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    shown.fill(Qt::black);
    // Drawn at the origin, so a smaller picture leaves black at the right and bottom; the painter
    // is ended before the image is copied.
    QPainter painter(&shown);
    painter.drawImage(0, 0, frame);
    painter.end();
    m_preview = shown;
    Image1->setPixmap(QPixmap::fromImage(m_preview));
    return true;
}

void TFormFrame::missingFile(const QString &path)
{
    // Behind a folder that cannot be read the picture may well be there: the folder is named.
    const FoundFile file = ProgramFolder::locate(path);
    EditorDialogs::inform(this,
                          boxedText(file.folderUnreadable() ? file.folderText(korean(), m_folders.ExeDir)
                                                            : QFileInfo(path).fileName()
                                                                  + says(": no such file.", " 파일이 없습니다.")),
                          windowTitle());
}

bool TFormFrame::checkFramesExist()
{
    for (int i = 1; i < m_list.count(); ++i) {
        if (!QFileInfo(m_list.lines[i]).isFile()) {
            missingFile(m_list.lines[i]);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Files

bool TFormFrame::LoadFrameFile(const QString &path)
{
    ReadableFile file(path, ReadableFile::Kind::FrameList);
    const QByteArray bytes = file.readAll();
    // A read failure is reported with the reason ReadableFile gives.
    if (file.failed()) {
        EditorDialogs::inform(this,
                              boxedText(QFileInfo(path).fileName() + says(" cannot be read.", " 파일을 읽을 수 없습니다.")
                                        + file.reasonSuffix(korean())),
                              windowTitle());
        return false;
    }
    // Bytes that are not a frame list give nullopt; a parsed but empty list is accepted and given
    // its name line below.
    const std::optional<QStringList> read = FrameListFile::parse(bytes);
    if (!read) {
        EditorDialogs::inform(this, boxedText(QFileInfo(path).fileName()
                                                      + says(" is no frame file.", " 파일은 프레임 파일이 아닙니다.")),
                              windowTitle());
        return false;
    }
    QStringList lines = *read;
    if (lines.isEmpty())
        lines.append(QFileInfo(path).fileName()); // every list keeps its name line
    // The first picture that cannot be found aborts the load; m_list is assigned only after this
    // loop, so the editor keeps its previous list.
    for (int i = 1; i < lines.size(); ++i) {
        // A list from an older installation may spell the pictures' names in other letters.
        const FoundFile picture = ProgramFolder::locate(FrameListFile::fromStored(lines[i], m_folders.ExeDir));
        lines[i] = picture.path;
        if (!picture.found() || !QFileInfo(lines[i]).isFile()) {
            missingFile(lines[i]);
            return false;
        }
    }
    // Everything is committed only after all pictures were found, and the list then counts as
    // saved.
    FrameFileName = path;
    m_list.lines = lines;
    m_list.selected = 0;
    CurFrameName = FrameFileName;
    refreshTree();
    showName();
    FrameSaved = true;
    return true;
}

TFormFrame::Write TFormFrame::writeList(const QString &path)
{
    if (!checkFramesExist())
        return Write::MissingFrame;
    QStringList stored = m_list.lines;
    // The stored name line is the target's file name: saving to a Movie folder as show.ffd stores
    // "show.ffd".
    stored[0] = QFileInfo(path).fileName();
    for (int i = 1; i < stored.size(); ++i)
        stored[i] = FrameListFile::toStored(stored[i], m_folders.ExeDir);
    // On a failed write the list in memory is left as it was.
    if (!writeFileAtomically(path, FrameListFile::serialize(stored)))
        return Write::Failed;
    m_list.lines[0] = stored[0];
    refreshTree();
    return Write::Done;
}

bool TFormFrame::sbSaveFrameClick()
{
    if (m_list.lines.isEmpty())
        return false;
    QString path = CurFrameName;
    // The dialog is skipped only when CurFrameName equals FrameFileName, as it does after a load
    // or a save.
    if (CurFrameName != FrameFileName) {
        ModalSeam::FileRequest request;
        request.save = true;
        request.title = says("Save Frame File", "프레임 파일 저장");
        request.folder = movieFolder();
        request.filter = FrameFilter;
        const QStringList chosen = EditorDialogs::chooseFiles(this, request, QStringLiteral("ffd"));
        if (chosen.isEmpty())
            return false;
        path = chosen.constFirst();
        // A frame list never takes another kind's name (an animation beside it).
        if (!isFrameListName(path))
            path += QStringLiteral(".ffd");
        // A list of that name in other letters is the one there: asked about and written over.
        QString unreadable;
        // Without a result a folder could not be read, and unreadable holds the text shown to the
        // user.
        const std::optional<QString> found = ProgramFolder::lookUp(path, &unreadable);
        if (!found) {
            EditorDialogs::ask(this, windowTitle(), boxedText(unreadable), EditorDialogs::Buttons::Ok);
            return false;
        }
        path = *found;
        // The frames are checked before the replace question, so no one is asked to overwrite with
        // a list that cannot be written.
        if (!checkFramesExist())
            return false;
        // MbFirst is Yes; No leaves the existing file and returns false.
        if (QFileInfo::exists(path)
            && EditorDialogs::ask(this, windowTitle(),
                                  boxedText(QFileInfo(path).fileName()
                                            + says(" already exists. Replace it?", " 파일이 이미 있습니다. 바꾸시겠습니까?")),
                                  EditorDialogs::Buttons::YesNo)
                   != MbFirst)
            return false;
    }
    const Write outcome = writeList(path);
    // MissingFrame was already reported by checkFramesExist, so only Failed gets a message here.
    if (outcome == Write::Failed)
        EditorDialogs::inform(this, boxedText(QFileInfo(path).fileName()
                                                      + says(" cannot be saved.", " 파일을 저장할 수 없습니다.")),
                              windowTitle());
    if (outcome != Write::Done)
        return false;
    // Both names now point to the written file, so the next Save writes without a dialog.
    FrameFileName = path;
    CurFrameName = path;
    showName();
    FrameSaved = true;
    return true;
}

bool TFormFrame::QuerySave(int reason)
{
    // No question for reason 3 (Cancel), for a list holding only its name line, or for a saved
    // list.
    if (reason == 3 || m_list.count() < 2 || FrameSaved)
        return true;
    const int answer = EditorDialogs::ask(this, windowTitle(), boxedText(says("Save the frame file?", "프레임 파일을 저장하시겠습니까?")),
                                          EditorDialogs::Buttons::YesNoCancel);
    if (answer == MbFirst)
        return sbSaveFrameClick(); // a failed save keeps the list open
    // MbSecond is No: the list is dropped and the caller goes on; Cancel returns false.
    return answer == MbSecond;
}

// ---------------------------------------------------------------------------
// Commands

void TFormFrame::sbNewFrameClick()
{
    if (!QuerySave(0))
        return;
    stopPreview();
    m_list.clear(DefaultFrameName);
    CurFrameName = DefaultFrameName;
    refreshTree();
    showName();
    FrameSaved = false;
    // A new list starts at speed index 5, a period of (12 - 5) * 10 = 70 ms.
    SpeedBox->setCurrentIndex(5);
}

void TFormFrame::sbOpenFrameClick()
{
    if (!QuerySave(0))
        return;
    ModalSeam::FileRequest request;
    request.title = FLanguage::eitherFor(m_setup.LangCode, "Open Frame File", "프레임 파일 열기");
    request.folder = movieFolder();
    request.filter = QStringLiteral("Frame File (*.ffd *.frm);;All files (*)");
    const QStringList chosen = EditorDialogs::chooseFiles(this, request, QStringLiteral("ffd"));
    if (chosen.isEmpty())
        return;
    stopPreview();
    // LoadFrameFile also marks the list saved on success; on failure the previous list stays.
    if (LoadFrameFile(chosen.constFirst()))
        FrameSaved = true;
}

bool TFormFrame::LoadFrameImages()
{
    ModalSeam::FileRequest request;
    request.title = FLanguage::eitherFor(m_setup.LangCode, "Open Image File", "그림 파일 열기");
    request.folder = imageFolder();
    request.filter = QStringLiteral("Image File (*.bmp);;All files (*)");
    // The dialog may return several names; they are handled by the loop below.
    const QStringList chosen = EditorDialogs::chooseFiles(this, request, QStringLiteral("bmp"), true);
    if (chosen.isEmpty() || m_list.selected < 0 || m_list.selected >= m_list.count())
        return false;
    const QSize board(PreviewWidth, PreviewHeight);
    // Only the size is needed here: the picture's part the board shows is read.
    auto wrongSize = [&](const PictureFile::Picture &picture) {
        if (picture.refusal != ReadableFile::Refusal::None) {
            EditorDialogs::inform(this, boxedText(picture.errorText(korean())), windowTitle());
            return true;
        }
        if (!picture.ok() || picture.size == board)
            return false;
        EditorDialogs::inform(this, boxedText(says("The picture is not the size of the board.", "이미지 사이즈가 다릅니다.")), windowTitle());
        return true;
    };
    if (chosen.size() == 1) {
        const PictureFile::Picture image = PictureFile::load(chosen.constFirst(), board);
        if (wrongSize(image))
            return false;
        // A picture that did not load still has its name stored, but the preview is not changed.
        if (image.ok())
            showInPreview(chosen.constFirst());
        m_list.lines[m_list.selected] = chosen.constFirst();
        refreshTree();
        return true;
    }
    // Each name fills the current line, and one line is inserted after it for each following name,
    // so three names make two insertions; a refused picture stops here with its name already
    // stored and earlier ones kept.
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        m_list.lines[m_list.selected] = chosen[i];
        if (wrongSize(PictureFile::load(chosen[i], board))) {
            refreshTree();
            return false;
        }
        if (i + 1 < chosen.size())
            m_list.insertAfterSelected();
    }
    refreshTree();
    showInPreview(m_list.lines[m_list.selected]);
    return true;
}

void TFormFrame::sbImageOpenClick()
{
    // Needs at least one frame and a selected line.
    if (m_list.frameCount() < 1 || m_list.selected < 0)
        return;
    if (LoadFrameImages())
        FrameSaved = false;
}

void TFormFrame::sbNewSubFrameClick()
{
    // Nothing happens when there is no list or no line can be inserted.
    if (m_list.lines.isEmpty() || !m_list.insertAfterSelected())
        return;
    refreshTree();
    if (LoadFrameImages()) {
        FrameSaved = false;
        return;
    }
    // The picture was cancelled or refused, so the inserted line is removed again, and a selection
    // inside the list moves up one line.
    sbFrameDeleteClick();
    if (m_list.selected < m_list.count() - 1 && m_list.selected > 0) {
        --m_list.selected;
        refreshTree();
    }
}

void TFormFrame::sbFrameDeleteClick()
{
    if (!m_list.removeSelected())
        return;
    refreshTree();
    FrameSaved = false;
}

void TFormFrame::sbFrameUpClick()
{
    if (m_list.moveSelectedUp())
        refreshTree();
}

void TFormFrame::sbFrameDownClick()
{
    if (m_list.moveSelectedDown())
        refreshTree();
}

void TFormFrame::sbGraphicClick()
{
    ExternalTools tools(m_setup, m_folders);
    // The board template is written before the paint program opens either the selected frame or a
    // fresh blank picture named UntitledName.
    tools.writeBoardTemplate();
    QString file;
    if (m_list.frameCount() >= 1 && m_list.selected >= 0 && m_list.selected < m_list.count())
        file = m_list.lines[m_list.selected];
    if (file.isEmpty())
        file = tools.freshBlankPicture(UntitledName);
    // An empty name, from no selection and no blank picture, opens nothing.
    if (!file.isEmpty())
        tools.openInPaintProgram(file);
}

void TFormFrame::tvFrameClick()
{
    // An out-of-range selection is ignored, and a missing file shows nothing without a message.
    if (m_list.selected < 0 || m_list.selected >= m_list.count())
        return;
    const QString path = m_list.lines[m_list.selected];
    if (QFileInfo(path).isFile())
        showInPreview(path);
}

// ---------------------------------------------------------------------------
// Preview

void TFormFrame::stopPreview()
{
    // Both pointers are tested before use, as this also runs from the destructor.
    if (PreviewTimer)
        PreviewTimer->stop();
    if (sbFramePreview && sbFramePreview->isChecked()) {
        // Blocked so that unchecking does not call sbFramePreviewClick again.
        const QSignalBlocker quiet(sbFramePreview);
        sbFramePreview->setChecked(false);
    }
}

void TFormFrame::sbFramePreviewClick(bool down)
{
    if (!down) {
        PreviewTimer->stop();
        return;
    }
    // With only the name line there is nothing to play, and the button is unchecked again.
    if (m_list.count() < 2) {
        stopPreview();
        return;
    }
    PreviewPos = 1;
    PreviewTimer->start(10);
}

void TFormFrame::PreviewTimerTimer()
{
    // A tick while the last one is still handled (a message box open) is dropped.
    if (m_inTick)
        return;
    m_inTick = true;
    // Restarted on every tick, so a change of speed takes effect on the next frame: index 8 gives
    // 40 ms.
    PreviewTimer->start((12 - speedSelection()) * 10);
    if (PreviewPos < 1 || PreviewPos >= m_list.count()) {
        // The list was edited under the running preview.
        stopPreview();
    } else {
        const QString path = m_list.lines[PreviewPos];
        if (QFileInfo(path).isFile()) {
            showInPreview(path);
            // The last frame stays shown and the preview stops, so each press plays the list once.
            if (PreviewPos == m_list.count() - 1)
                stopPreview();
            else
                ++PreviewPos;
        } else {
            // The preview stops before the message, so no ticks run while it is open.
            stopPreview();
            missingFile(path);
        }
    }
    m_inTick = false;
}

// ---------------------------------------------------------------------------
// Closing

void TFormFrame::BitBtnOkClick()
{
    // Tag is passed as the reason; a Tag of 3 skips the save question.
    if (!QuerySave(Tag))
        return;
    stopPreview();
    accept();
}

void TFormFrame::btnCancelClick()
{
    // Tag 3 makes the QuerySave inside reject return true without asking.
    Tag = 3;
    reject();
}

QString TFormFrame::unsavedWork() const
{
    // A list with only its name line, or a saved list, holds nothing unsaved; otherwise the list
    // is named by its file name.
    if (m_list.count() < 2 || FrameSaved)
        return QString();
    return says("frame list ", "프레임 목록 ") + QFileInfo(CurFrameName).fileName();
}

void TFormFrame::reject()
{
    // Nobody is there to answer at an unattended shut-down: the list stays as it is.
    if (!ModalSeam::unattendedShutdown() && !QuerySave(Tag))
        return;
    // The preview stops before the dialog closes.
    stopPreview();
    QDialog::reject();
}
