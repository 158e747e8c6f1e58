#include "content/formpreview.h"

#include "common/setup.h"
#include "language/flanguage.h"
#include "schedule/picturefile.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

struct TFormPreview::Busy {
    explicit Busy(TFormPreview &form) : form(form) { ++form.m_busy; }
    ~Busy()
    {
        if (--form.m_busy == 0 && form.m_released)
            form.deleteLater();
    }
    TFormPreview &form;
};

TFormPreview::TFormPreview(PreviewHost &host, PreviewTimeSource &time, QWidget *parent)
    : QWidget(parent),
      m_host(host),
      m_time(time),
      m_imageTimer(time.createTimer()),
      m_displayTimer(time.createTimer()),
      m_replayTimer(time.createTimer())
{
    setObjectName(QStringLiteral("FormPreview"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The hold runs once per item; the replay timer once per repetition.
    m_displayTimer->setSingleShot(true);
    m_replayTimer->setSingleShot(true);
    m_imageTimer->onTimeout = [this] { ImageTimerTimer(); };
    m_displayTimer->onTimeout = [this] { DisplayTimerTimer(); };
    m_replayTimer->onTimeout = [this] { RePlayTimerTimer(); };
}

TFormPreview::~TFormPreview() = default;

void TFormPreview::SetItem(const _STSchItem &item)
{
    m_item = item;
    m_itemReady = true;
    const auto &status = m_host.boardStatus();
    if ((status[1] & BoardShowsInfoPage) && status[6] > 17)
        m_item.FileType = 24;
}

void TFormPreview::StartItem(bool start, bool smallBoard, int mode)
{
    if (!m_itemReady || m_released)
        return;
    Busy busy(*this);
    m_previewMode = mode;
    const _STSetup &setup = m_host.previewSetup();

    QSize modules(setup.ModuleWidth, setup.ModuleHeight);
    PreviewEffectItem active;
    active.Kind = m_item.FileType;
    active.Effect = m_item.MainEffect;
    active.Direct = m_item.MainDirect;
    active.Speed = m_item.Speed;
    active.Time = m_item.Time;
    m_curFileName = m_item.FileName;
    if (m_item.FileType == ftMiddleText && !smallBoard) {
        modules = QSize(setup.MidModuleWidth, setup.MidModuleHeight);
    } else if (m_item.SideFileType == ftSmallText && smallBoard) {
        modules = QSize(setup.SmlModuleWidth, setup.SmlModuleHeight);
        active.Kind = m_item.SideFileType;
        active.Effect = m_item.LeftEffect;
        active.Direct = m_item.LeftDirect;
        active.Speed = m_item.SideSpeed;
        active.Time = m_item.SideTime;
        m_curFileName = m_item.SideFileName;
    }
    // An empty grid row neither starts nor stops.
    if (m_curFileName.compare(QLatin1String("dummy"), Qt::CaseInsensitive) == 0)
        return;

    if (!start) {
        stopItem();
        return;
    }
    // An item that runs already begins again.
    stopItem();

    active.PartCount = m_item.PartCount;
    active.SideFormSize = m_item.SideFormSize;
    active.PageCount = m_item.PageCount;
    active.LineCount = m_item.LineCount;
    active.LeftEffect = m_item.LeftEffect;
    active.LeftDirect = m_item.LeftDirect;
    active.RightEffect = m_item.RightEffect;
    active.RightDirect = m_item.RightDirect;

    const QSize board(std::max(modules.width(), 0) * 16, std::max(modules.height(), 0) * 16);
    if (m_engine.boardSize() != board) {
        m_engine.setBoardSize(board);
        update();
    }
    PreviewLoadRequest request;
    request.item = active;
    request.fileName = m_curFileName;
    request.board = board;
    request.direct = setup.Direct;
    request.boardView = m_host.boardViewDown();
    request.boardStatus = m_host.boardStatus();
    request.korean = m_host.previewLanguage().isKorean();
    const PreviewLoad load = PreviewLoader::load(request, m_host.previewFolders());
    const FLanguage &language = m_host.previewLanguage();
    switch (load.problem) {
    case PreviewLoad::None:
        break;
    case PreviewLoad::NothingToShow:
        return;
    case PreviewLoad::Missing:
        if (load.endBoardView)
            m_host.endBoardView();
        m_host.previewStatus(load.file + QLatin1Char(' ') + language.text(Caption::Message06));
        return;
    case PreviewLoad::Unreadable:
        m_host.previewStatus(load.reason.isEmpty() ? load.file + QLatin1Char(' ') + language.text(Caption::Message31)
                                                   : load.reason);
        return;
    case PreviewLoad::TooLarge:
        m_host.previewStatus(PictureFile::tooLargeText(load.file, language.isKorean()));
        return;
    case PreviewLoad::BadMovie:
        m_host.previewStatus(load.reason);
        return;
    }
    if (load.damaged)
        m_host.previewStatus(PictureFile::damagedText(m_curFileName, language.isKorean()));
    if (m_released)
        return;

    m_engine.setEffectSpeed(setup.EffectSpeed);
    m_engine.start(load.item, load.source, load.content);
    m_stepInterval = load.stepInterval > 0 ? load.stepInterval : m_engine.stepInterval();
    m_holdMs = load.holdMs;
    m_itemStartMs = m_time.nowMs();
    m_paintedFrame = -1;
    step(1);
    if (!m_engine.itemDone()) {
        m_imageTimer->start(m_stepInterval);
        sleepUntilNextPaint();
    }
}

void TFormPreview::stopItem()
{
    m_imageTimer->stop();
    m_displayTimer->stop();
    m_replayTimer->stop();
    m_engine.stop();
    if (!m_unpainted.isEmpty())
        update(m_unpainted);
    m_unpainted = QRect();
}

void TFormPreview::step(int steps)
{
    PreviewEngine::StepResult result = PreviewEngine::StepResult::Running;
    int ran = 0;
    while (ran < steps && result == PreviewEngine::StepResult::Running) {
        int n = 0;
        result = m_engine.stepAhead(steps - ran, n);
        ran += n;
        // Catching up stops where an animation changes its pace.
        if (m_item.FileType == ftFrame && m_engine.stepInterval() != m_stepInterval)
            break;
    }
    // What the steps changed together, found once for all of them.
    m_unpainted |= m_engine.changedRect();
    paintSteps(result == PreviewEngine::StepResult::Finished);
    if (result == PreviewEngine::StepResult::Finished) {
        m_imageTimer->stop();
        if (m_engine.contentMissing())
            m_host.previewStatus(m_curFileName + QLatin1Char(' ')
                                 + m_host.previewLanguage().text(Caption::Message06));
        // The item ended on its last step's beat: the beats this tick stood
        // for after it are part of the hold already.
        m_displayTimer->start(std::max(m_holdMs - (steps - ran) * m_stepInterval, 0));
        return;
    }
    // An animation sets its own pace after its first frame.
    if (m_item.FileType == ftFrame && m_engine.stepInterval() != m_stepInterval) {
        m_stepInterval = m_engine.stepInterval();
        if (m_imageTimer->isActive())
            m_imageTimer->start(m_stepInterval);
    }
    sleepUntilNextPaint();
}

void TFormPreview::sleepUntilNextPaint()
{
    if (!m_imageTimer->isActive())
        return;
    // Steps that draw the board as it is run with the step after them.
    const int still = m_engine.stillSteps();
    m_imageTimer->skipBeats(still);
    // Steps before the next frame run with the first step in it, but a step
    // that may end the item runs on its own beat, so the hold starts on time.
    const qint64 nextFrame = frameAt(m_time.nowMs()) + 1;
    m_imageTimer->skipUntil(m_itemStartMs + (nextFrame * 1000 + FramesPerSecond - 1) / FramesPerSecond,
                            m_engine.stepsBeforeEnd() - still);
}

void TFormPreview::paintSteps(bool lastStep)
{
    if (m_unpainted.isEmpty())
        return;
    const qint64 frame = frameAt(m_time.nowMs());
    if (!lastStep && frame <= m_paintedFrame)
        return;
    // Painted at once, in the step's own turn of the event loop: an update
    // would cost a second turn for every step.
    repaint(m_unpainted);
    m_unpainted = QRect();
    m_paintedFrame = frame;
}

void TFormPreview::ImageTimerTimer()
{
    if (m_busy > 0 || m_released)
        return;
    Busy busy(*this);
    // A tick that came too late stands for the beats it missed as well: the
    // effect catches up and stays on time, painted once.
    step(1 + m_imageTimer->behind());
}

void TFormPreview::DisplayTimerTimer()
{
    if (m_busy > 0 || m_released)
        return;
    Busy busy(*this);
    int &showing = m_host.PreviewRepeatNo();
    if (showing < m_host.PreviewRepeat()) {
        ++showing;
        m_replayTimer->start(10);
        return;
    }
    showing = 1;
    m_host.WMPreviewNext(messageMode());
}

void TFormPreview::RePlayTimerTimer()
{
    if (m_busy > 0 || m_released)
        return;
    Busy busy(*this);
    m_replayTimer->stop();
    const int mode = messageMode();
    m_host.WMPreview(0, mode);
    if (!m_released)
        m_host.WMPreview(1, mode);
}

void TFormPreview::release()
{
    if (m_released)
        return;
    m_released = true;
    stopItem();
    hide();
    if (m_busy == 0)
        deleteLater();
}

void TFormPreview::paintEvent(QPaintEvent *event)
{
    // Straight from the board, only the part asked for; black beyond it.
    QPainter painter(this);
    const QImage &board = m_engine.board();
    for (const QRect &rect : event->region()) {
        const QRect onBoard = rect.intersected(board.rect());
        if (!onBoard.isEmpty())
            painter.drawImage(onBoard.topLeft(), board, onBoard);
        for (const QRect &beyond : QRegion(rect).subtracted(board.rect()))
            painter.fillRect(beyond, Qt::black);
    }
}
