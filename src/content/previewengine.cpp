#include "content/previewengine.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

namespace {

bool isHorizontal(quint8 direct)
{
    return direct == DirLeft || direct == DirRight || direct == DirClearLeft || direct == DirClearRight;
}

// A zone narrower than one module has nothing to show: it ends at once.
constexpr int MinZoneWidth = 16;

} // namespace

PreviewEngine::PreviewEngine()
{
    setBoardSize(QSize(0, 0));
}

void PreviewEngine::setBoardSize(QSize size)
{
    m_board = QImage(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    m_board.fill(LedRgb::Black);
    m_source = QImage(m_board.size(), QImage::Format_RGB32);
    m_source.fill(LedRgb::Black);
    // A new board shows nothing of the old one: all of it is new.
    m_changed = m_board.rect();
    m_changesRead = false;
}

int PreviewEngine::stepIntervalFor(quint8 kind, int speed, quint8 mainEffect, int effectSpeed)
{
    int ms;
    if (kind == PreviewKind::Movie)
        ms = speed == 0 ? 2 : speed * 10;
    else if (speed == 0)
        ms = 15;
    else if (mainEffect == EffectEqualizer)
        ms = speed * (effectSpeed + 1) + 5;
    else
        ms = speed * (effectSpeed - 1) + 5;
    // An interval of 0 would make a busy timer.
    return std::max(ms, 1);
}

int PreviewEngine::lastStep(quint8 effect, quint8 direct, int z, int h, int time)
{
    switch (effect) {
    case EffectBlink:
        return 81;
    case EffectNone:
        return 2;
    case EffectEqualizer:
        return time * 10 + 1;
    case EffectBlind:
        return 17;
    case EffectZoom:
        return direct == DirOut ? h / 2 : h - h / 2;
    case EffectCurtain:
        // The curtains that open up and down run half the height; those that
        // open sideways half the zone's width, so the whole picture shows.
        if (direct == DirUp || direct == DirDown || direct == DirRightLeft || direct == DirLeftRight)
            return h / 2;
        return z / 2;
    default:
        return isHorizontal(direct) ? z : h;
    }
}

void PreviewEngine::start(const PreviewEffectItem &item, const QImage &source,
                          std::shared_ptr<PreviewContent> content)
{
    m_item = item;
    m_content = std::move(content);
    // The new item's changes count from the board as it stands.
    (void)changedRect();
    // An animation starts on black; its frames arrive with the steps.
    adopt(item.Kind == PreviewKind::Movie ? QImage() : source);

    const int w = m_board.width();
    m_mainStep = m_leftStep = m_rightStep = 1;
    m_pageNo = 0;
    m_sidePageNo = 1;
    m_pageLoadPending = false;
    m_mainDone = m_leftDone = m_rightDone = m_itemDone = false;
    m_contentMissing = false;
    m_mainWidth = w;
    m_sideWidth = 0;
    if (m_item.PartCount < 2) {
        m_leftDone = true;
    } else {
        m_sideWidth = std::max(m_item.SideFormSize, 0) * 16;
        m_mainWidth = w - m_sideWidth;
    }
    if (m_item.PartCount < 3)
        m_rightDone = true;
    else
        m_mainWidth = w - 2 * m_sideWidth;

    m_frameCount = m_content ? m_content->frameCount() : 0;
    m_stepInterval = stepIntervalFor(m_item.Kind, m_item.Speed, m_item.Effect, m_effectSpeed);
    if (m_item.Kind == PreviewKind::Movie) {
        const int frameTime = m_content ? m_content->frameTime() : 0;
        m_stepInterval = std::max(m_item.Speed == 0 ? frameTime * 20 : m_item.Speed * 10, 1);
    }
    setUpEqualizer();
    m_running = true;
}

void PreviewEngine::adopt(const QImage &picture)
{
    if (picture.size() == m_board.size() && picture.format() == QImage::Format_RGB32) {
        m_source = picture;
        return;
    }
    // A picture of another size sits at the top left of a black board.
    m_source = QImage(m_board.size(), QImage::Format_RGB32);
    m_source.fill(LedRgb::Black);
    if (!picture.isNull()) {
        QPainter painter(&m_source);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture.convertToFormat(QImage::Format_RGB32));
    }
}

void PreviewEngine::stop()
{
    m_running = false;
    m_content.reset();
}

void PreviewEngine::setUpEqualizer()
{
    // Every zone can draw the Equalizer (a side zone too, whatever the main
    // effect), so the columns always exist: one per 8 pixels of the board and
    // enough for the widest side zone.
    const int n = std::max({(m_board.width() / 16) * 2, m_item.SideFormSize * 2, 0});
    const int range = std::abs((m_board.height() / 16 - 4) * 2);
    m_eqLevels.assign(n, 0);
    m_eqFalling.assign(n, 0);
    if (n == 0 || range == 0)
        return;
    std::mt19937 random(m_seeded ? m_seed : QRandomGenerator::global()->generate());
    if (range >= n) {
        // All levels differ: the first n of a shuffled 0 .. range-1.
        std::vector<int> levels(range);
        std::iota(levels.begin(), levels.end(), 0);
        std::shuffle(levels.begin(), levels.end(), random);
        std::copy_n(levels.begin(), n, m_eqLevels.begin());
    } else {
        // Too few levels for all to differ: they repeat.
        std::uniform_int_distribution<int> pick(0, range - 1);
        for (int &level : m_eqLevels)
            level = pick(random);
    }
}

PreviewEngine::StepResult PreviewEngine::finish()
{
    m_itemDone = true;
    m_running = false;
    return StepResult::Finished;
}

PreviewEngine::StepResult PreviewEngine::step()
{
    if (m_changesRead) {
        // Read: the steps from here on count afresh.
        m_changed = QRect();
        m_changesRead = false;
    }
    if (!m_running)
        return StepResult::Finished;
    drawStep();
    if (!stepMain())
        return finish();
    if (m_item.PartCount >= 2 && !stepLeft())
        return finish();
    if (m_item.PartCount >= 3 && !stepRight())
        return finish();
    return StepResult::Running;
}

int PreviewEngine::coveredSteps() const
{
    // One zone whose picture stays the same until its last step.
    if (!m_running || m_mainDone || m_pageLoadPending || m_item.PartCount >= 2 || m_item.Kind == PreviewKind::Movie
        || (m_item.Kind == PreviewKind::SmallText && m_item.LineCount > 1))
        return 0;
    switch (m_item.Effect) {
    case EffectEqualizer:
        // Its columns move on with every step drawn.
        return 0;
    case EffectZoom:
        // Zooming out leaves the larger pictures of earlier steps around the smaller one.
        if (m_item.Direct == DirOut)
            return 0;
        break;
    default:
        // Shift moves by all the steps at once; every other effect draws an
        // area that holds what the steps before it drew, or the whole zone.
        break;
    }
    return stepsBeforeEnd();
}

PreviewEngine::StepResult PreviewEngine::stepAhead(int count, int &ran)
{
    const int covered = std::clamp(coveredSteps(), 0, std::max(count - 1, 0));
    m_mainStep += covered;
    m_shiftBy = covered + 1;
    const StepResult result = step();
    m_shiftBy = 1;
    ran = covered + 1;
    return result;
}

// Moves the main zone on; false when the item finishes.
bool PreviewEngine::stepMain()
{
    if (m_item.Kind == PreviewKind::Movie) {
        if (m_mainStep > m_frameCount) {
            m_mainDone = true;
            return !(m_leftDone && m_rightDone);
        }
        ++m_mainStep;
        if (m_mainStep != 2) {
            const int frameTime = m_content ? m_content->frameTime() : 0;
            m_stepInterval = std::max(m_item.Speed == 0 ? frameTime * 20 : m_item.Speed * 10, 1);
        }
        std::optional<QImage> frame = m_content ? m_content->frame(m_mainStep - 1) : std::nullopt;
        if (!frame) {
            m_contentMissing = true;
            return false;
        }
        adopt(*frame);
        return true;
    }

    if (m_item.Kind == PreviewKind::SmallText && m_item.LineCount > 1) {
        if (m_mainStep < m_board.width()) {
            ++m_mainStep;
            return true;
        }
        if (m_pageNo >= m_item.LineCount - 1)
            return false;
        m_item.Effect = EffectShift;
        m_item.Direct = DirLeft;
        std::optional<QImage> line = m_content ? m_content->line(m_pageNo + 1) : std::nullopt;
        if (!line) {
            m_contentMissing = true;
            return false;
        }
        adopt(*line);
        ++m_pageNo;
        m_mainStep = 1;
        return true;
    }

    if (m_item.Kind == PreviewKind::Text && m_item.PageCount > 1 && m_pageNo > 0 && m_pageLoadPending) {
        m_pageLoadPending = false;
        if (m_pageNo >= m_item.PageCount)
            return false;
        m_item.Effect = EffectShift;
        m_item.Direct = DirLeft;
        m_mainStep = 1;
        m_mainDone = false;
        std::optional<QImage> page = m_content ? m_content->page(m_pageNo) : std::nullopt;
        if (!page) {
            m_contentMissing = true;
            return false;
        }
        adopt(*page);
        return true;
    }

    if (advanceZone(m_mainStep, m_mainDone, m_item.Effect, m_item.Direct, m_mainWidth))
        return true;
    if (!(m_mainDone && m_leftDone && m_rightDone))
        return true;
    // Only a text has further pages to load; any other item ends here.
    if (m_item.PageCount < 2 || m_item.Kind != PreviewKind::Text)
        return false;
    const quint8 e = m_item.Effect;
    const bool plainRows = e != EffectBlink && e != EffectNone && e != EffectEqualizer && e != EffectZoom
                           && e != EffectCurtain;
    if (plainRows && m_item.Direct > 4)
        m_item.Direct -= 4;
    ++m_pageNo;
    m_pageLoadPending = true;
    return true;
}

int PreviewEngine::stillSteps() const
{
    // One zone showing one picture, drawn at least once since it came: a
    // step of a still effect draws what the step before it drew.
    if (!m_running || m_mainDone || m_pageLoadPending || m_mainStep < 2 || m_item.PartCount >= 2
        || m_item.Kind == PreviewKind::Movie || (m_item.Kind == PreviewKind::SmallText && m_item.LineCount > 1))
        return 0;
    const int last = zoneLastStep(m_item.Effect, m_item.Direct, m_mainWidth);
    switch (m_item.Effect) {
    case EffectNone:
    case EffectScroll:
    case EffectTest:
        return std::max(last - m_mainStep, 0);
    case EffectBlink: {
        // The picture changes where the step crosses into the other half of a 16-step turn.
        const bool shown = (m_mainStep - 1) % 16 < 8;
        int step = m_mainStep;
        while (step < last && (step % 16 < 8) == shown)
            ++step;
        return step - m_mainStep;
    }
    default:
        // Effect values no draw knows show the zone as it is.
        return m_item.Effect > EffectZoom ? std::max(last - m_mainStep, 0) : 0;
    }
}

int PreviewEngine::stepsBeforeEnd() const
{
    if (!m_running || m_pageLoadPending || m_item.Kind == PreviewKind::Movie)
        return 0;
    if (m_item.Kind == PreviewKind::SmallText && m_item.LineCount > 1)
        return std::max(m_board.width() - m_mainStep, 0);
    // The item ends once every zone has shown its last step.
    int steps = 0;
    if (!m_mainDone)
        steps = zoneLastStep(m_item.Effect, m_item.Direct, m_mainWidth) - m_mainStep;
    if (m_item.PartCount >= 2 && !m_leftDone)
        steps = std::max(steps, zoneLastStep(m_item.LeftEffect, m_item.LeftDirect, m_sideWidth) - m_leftStep);
    if (m_item.PartCount >= 3 && !m_rightDone)
        steps = std::max(steps, zoneLastStep(m_item.RightEffect, m_item.RightDirect, m_sideWidth) - m_rightStep);
    return std::max(steps, 0);
}

int PreviewEngine::zoneLastStep(quint8 effect, quint8 direct, int width) const
{
    return width < MinZoneWidth ? 1 : lastStep(effect, direct, width, m_board.height(), m_item.Time);
}

bool PreviewEngine::advanceZone(int &step, bool &done, quint8 effect, quint8 direct, int width)
{
    const int last = zoneLastStep(effect, direct, width);
    if (step < last) {
        ++step;
        return true;
    }
    done = true;
    return false;
}

bool PreviewEngine::stepLeft()
{
    if (advanceZone(m_leftStep, m_leftDone, m_item.LeftEffect, m_item.LeftDirect, m_sideWidth))
        return true;
    if (!(m_mainDone && m_leftDone && m_rightDone))
        return true;
    if (m_item.PageCount < 2 || m_sidePageNo >= m_item.PageCount)
        return false;
    m_leftStep = 1;
    ++m_sidePageNo;
    return true;
}

bool PreviewEngine::stepRight()
{
    if (advanceZone(m_rightStep, m_rightDone, m_item.RightEffect, m_item.RightDirect, m_sideWidth))
        return true;
    return !(m_mainDone && m_leftDone && m_rightDone);
}

// ---- drawing ----

QRect PreviewEngine::changedRect() const
{
    m_changesRead = true;
    return m_changed;
}

namespace {

// Where two rows of n pixels differ: false when they are the same, else the
// first and the last pixel that differs. The compare stops at the first
// difference, so rows that change near both ends cost next to nothing.
bool differingSpan(const QRgb *now, const QRgb *next, int n, int &first, int &last)
{
    if (n <= 0 || std::memcmp(now, next, std::size_t(n) * sizeof(QRgb)) == 0)
        return false;
    first = 0;
    while (now[first] == next[first])
        ++first;
    last = n - 1;
    while (now[last] == next[last])
        --last;
    return true;
}

} // namespace

void PreviewEngine::noteChanged(int y, int left, int right)
{
    m_changed |= QRect(QPoint(left, y), QPoint(right, y));
}

void PreviewEngine::setRow(int y, int left, const QRgb *from, int n)
{
    QRgb *line = reinterpret_cast<QRgb *>(m_board.scanLine(y)) + left;
    int first, last;
    if (!differingSpan(line, from, n, first, last))
        return;
    // from may lie in the same row (a move sideways): memmove allows the overlap.
    std::memmove(line + first, from + first, std::size_t(last - first + 1) * sizeof(QRgb));
    noteChanged(y, left + first, left + last);
}

template <typename RowPixels>
void PreviewEngine::setPixels(const QRect &rect, RowPixels rowPixels)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto pixelAt = rowPixels(y);
        QRgb *line = reinterpret_cast<QRgb *>(m_board.scanLine(y));
        int first = rect.right() + 1, last = -1;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = pixelAt(x, line[x]);
            if (c == line[x])
                continue;
            line[x] = c;
            first = std::min(first, x);
            last = x;
        }
        if (last >= 0)
            noteChanged(y, first, last);
    }
}

void PreviewEngine::drawStep()
{
    const int w = m_board.width();
    const int h = m_board.height();
    m_clip = m_board.rect();
    if (m_item.Kind == PreviewKind::Movie) {
        copy(0, 0, w, h, 0, 0);
        return;
    }
    if (m_item.Kind == PreviewKind::SmallText && m_item.LineCount > 1) {
        const int s = m_mainStep;
        move(0, 0, w - s, h, 1, 0);
        copy(w - s, 0, s, h, 0, 0);
        return;
    }
    if (m_item.PartCount < 2) {
        drawZone({0, w, m_item.Effect, m_item.Direct, m_mainStep, false});
        return;
    }
    const int side = m_sideWidth;
    drawZone({side, m_mainWidth, m_item.Effect, m_item.Direct, m_mainStep, true});
    drawZone({0, side, m_item.LeftEffect, m_item.LeftDirect, m_leftStep, true});
    if (m_item.PartCount >= 3)
        drawZone({w - side, side, m_item.RightEffect, m_item.RightDirect, m_rightStep, true});
}

void PreviewEngine::drawZone(const Zone &zone)
{
    if (zone.width <= 0)
        return;
    m_clip = QRect(zone.x, 0, zone.width, m_board.height()).intersected(m_board.rect());
    if (m_clip.isEmpty())
        return;
    quint8 effect = zone.effect;
    if (zone.zoned && effect > EffectCover)
        effect = EffectScroll;
    const int h = m_board.height();
    switch (effect) {
    case EffectShift:
        drawShift(zone, zone.direct);
        break;
    case EffectWipe:
        drawWipe(zone, zone.direct);
        break;
    case EffectBlind:
        drawBlind(zone, zone.direct);
        break;
    case EffectCurtain:
        drawCurtain(zone, zone.direct);
        break;
    case EffectBlink:
        drawBlink(zone);
        break;
    case EffectEqualizer:
        drawEqualizer(zone);
        break;
    case EffectCover:
        drawCover(zone, zone.direct);
        break;
    case EffectZoom:
        drawZoom(zone);
        break;
    default: // NoEffect, Scroll, Test and unknown values show the zone as it is
        copy(zone.x, 0, zone.width, h, zone.x, 0);
        break;
    }
}

void PreviewEngine::drawShift(const Zone &z, quint8 direct)
{
    const int x = z.x, w = z.width, e = z.x + z.width, t = z.step, h = m_board.height();
    // The picture moves one pixel a step; a step that stands for the ones
    // before it moves it by all of them.
    const int by = m_shiftBy;
    switch (direct) {
    case DirDown:
        move(x, t, w, h - t, x, t - by);
        copy(x, 0, w, t, x, h - t);
        break;
    case DirLeft:
        move(x, 0, w - t, h, x + by, 0);
        copy(e - t, 0, t, h, x, 0);
        break;
    case DirRight:
        move(x + t, 0, w - t, h, x + t - by, 0);
        copy(x, 0, t, h, e - t, 0);
        break;
    case DirClearUp:
        clearZone();
        copy(x, h - t, w, t, x, 0);
        break;
    case DirClearDown:
        clearZone();
        copy(x, 0, w, t, x, h - t);
        break;
    case DirClearLeft:
        clearZone();
        copy(e - t, 0, t, h, x, 0);
        break;
    case DirClearRight:
        clearZone();
        copy(x, 0, t, h, e - t, 0);
        break;
    default: // Up: the mirror of Down, so the old picture's bottom row moves up too
        move(x, 0, w, h - t, x, by);
        copy(x, h - t, w, t, x, 0);
        break;
    }
}

void PreviewEngine::drawWipe(const Zone &z, quint8 direct)
{
    const int x = z.x, w = z.width, e = z.x + z.width, t = z.step, h = m_board.height();
    direct = clearForClearingDirection(direct);
    switch (direct) {
    case DirDown:
        copy(x, 0, w, t, x, 0);
        break;
    case DirLeft:
        copy(e - t, 0, t, h, e - t, 0);
        break;
    case DirRight:
        copy(x, 0, t, h, x, 0);
        break;
    default:
        copy(x, h - t, w, t, x, h - t);
        break;
    }
}

void PreviewEngine::drawBlind(const Zone &z, quint8 direct)
{
    const int x = z.x, w = z.width, t = z.step, h = m_board.height();
    direct = clearForClearingDirection(direct);
    switch (direct) {
    case DirDown:
        for (int k = 0; k <= h / 16 - 1; ++k)
            copy(x, 16 * k, w, t, x, 16 * k);
        break;
    case DirLeft:
        for (int k = 1; k <= w / 16; ++k)
            copy(x + 16 * k - t, 0, t, h, x + 16 * k - t, 0);
        break;
    case DirRight:
        for (int k = 0; k <= w / 16 - 1; ++k)
            copy(x + 16 * k, 0, t, h, x + 16 * k, 0);
        break;
    default:
        for (int k = 1; k <= h / 16; ++k)
            copy(x, 16 * k - t, w, t, x, 16 * k - t);
        break;
    }
}

void PreviewEngine::drawCurtain(const Zone &z, quint8 direct)
{
    const int x = z.x, w = z.width, e = z.x + z.width, t = z.step, h = m_board.height();
    const auto up = [&] {
        copy(x, h / 2 - t, w, t, x, 0);
        copy(x, h / 2, w, t, x, h - t);
    };
    const auto down = [&] {
        copy(x, 0, w, t, x, h / 2 - t);
        copy(x, h - t, w, t, x, h / 2);
    };
    const auto right = [&] {
        copy(x + w / 2, 0, t, h, e - t, 0);
        copy(x + w / 2 - t, 0, t, h, x, 0);
    };
    switch (direct) {
    case DirUp:
        up();
        break;
    case DirDown:
        down();
        break;
    case DirRight:
        right();
        break;
    case DirUpDown:
        clearZone();
        right();
        break;
    case DirRightLeft:
        clearZone();
        down();
        break;
    case DirLeftRight:
        clearZone();
        up();
        break;
    default:
        clearZone();
        copy(x, 0, t, h, x + w / 2 - t, 0);
        copy(e - t, 0, t, h, x + w / 2, 0);
        break;
    }
}

void PreviewEngine::drawBlink(const Zone &z)
{
    const int h = m_board.height();
    if (z.step % 16 < 8) {
        copy(z.x, 0, z.width, h, z.x, 0);
        return;
    }
    switch (z.direct) {
    case DirReverse:
        // Red and green change places; yellow stays, anything else goes dark.
        setPixels(m_clip, [this](int y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(m_source.constScanLine(y));
            return [src, width = m_source.width()](int x, QRgb) {
                const QRgb c = x < width ? src[x] : LedRgb::Black;
                return c == LedRgb::Red     ? LedRgb::Green
                       : c == LedRgb::Green  ? LedRgb::Red
                       : c == LedRgb::Yellow ? LedRgb::Yellow
                                             : LedRgb::Black;
            };
        });
        break;
    case DirRed:
        fill(m_clip, LedRgb::Red);
        xorZone();
        break;
    case DirGreen:
        fill(m_clip, LedRgb::Green);
        xorZone();
        break;
    default:
        clearZone();
        break;
    }
}

void PreviewEngine::drawEqualizer(const Zone &z)
{
    const int x = z.x, w = z.width, h = m_board.height();
    clearZone();
    copy(x, 0, w, 32, x, 0);
    int columns, turn;
    if (z.zoned) {
        columns = m_item.SideFormSize * 2;
        turn = m_item.SideFormSize * 2;
    } else {
        columns = (m_board.width() / 16) * 2;
        turn = (h / 16 - 4) * 2;
    }
    columns = std::min<int>(columns, int(m_eqLevels.size()));
    for (int c = 0; c < columns; ++c) {
        int v = m_eqLevels[c] + (m_eqFalling[c] ? -1 : 1);
        m_eqLevels[c] = v;
        if (v >= turn)
            m_eqFalling[c] = 1;
        if (v < 1)
            m_eqFalling[c] = 0;
        // Boards lower than 128 pixels leave no room for the columns.
        const int top = std::max(8 * v + 32, 0);
        const int height = h - 32 - top;
        if (height > 0)
            copy(x + 8 * c, top, 8, height, x + 8 * c, top);
    }
    copy(x, 96, w, 32, x, 96);
}

void PreviewEngine::drawCover(const Zone &z, quint8 direct)
{
    const int x = z.x, w = z.width, e = z.x + z.width, t = z.step, h = m_board.height();
    direct = clearForClearingDirection(direct);
    switch (direct) {
    case DirDown:
        copy(x, 0, w, t, x, h - t);
        break;
    case DirLeft:
        copy(e - t, 0, t, h, x, 0);
        break;
    case DirRight:
        copy(x, 0, t, h, e - t, 0);
        break;
    default:
        copy(x, h - t, w, t, x, 0);
        break;
    }
}

void PreviewEngine::drawZoom(const Zone &z)
{
    const int w = m_board.width(), h = m_board.height(), t = z.step;
    const int moduleHeight = h / 16;
    const double r = moduleHeight > 0 ? double(w / 16) / moduleHeight : 1.0;
    double tx, ty, tw, th;
    if (z.direct == DirOut) {
        tx = r * t - w / 2.0;
        ty = t - h / 2.0;
        tw = 2.0 * w - 2.0 * r * t;
        th = 2.0 * h - 2.0 * t;
    } else {
        tx = w / 2.0 - r * t;
        ty = h / 2.0 - t;
        tw = 2.0 * r * t;
        th = 2.0 * t;
    }
    const int ix = int(std::trunc(tx)), iy = int(std::trunc(ty));
    const int iw = int(std::trunc(tw)), ih = int(std::trunc(th));
    if (iw <= 0 || ih <= 0)
        return;
    // Nearest pixel: the board shows LED colours only, never blends of them.
    const QRect target = QRect(ix, iy, iw, ih).intersected(m_clip);
    // The source column of each target column, worked out once for all rows.
    std::vector<int> &columns = m_zoomColumns;
    columns.resize(std::size_t(target.width()));
    for (int x = target.left(); x <= target.right(); ++x)
        columns[std::size_t(x - target.left())] = std::clamp(int((qint64(x - ix) * w) / iw), 0, w - 1);
    setPixels(target, [&](int y) {
        const int sy = int((qint64(y - iy) * h) / ih);
        const QRgb *src = reinterpret_cast<const QRgb *>(m_source.constScanLine(std::clamp(sy, 0, h - 1)));
        return [src, from = columns.data() - target.left()](int x, QRgb) { return src[from[x]]; };
    });
}

// ---- rectangle operations ----

void PreviewEngine::copy(int x, int y, int w, int h, int sx, int sy)
{
    if (w <= 0 || h <= 0)
        return;
    const int ox = sx - x, oy = sy - y;
    QRect d = QRect(x, y, w, h).intersected(m_clip);
    d = d.translated(ox, oy).intersected(m_source.rect()).translated(-ox, -oy);
    if (d.isEmpty())
        return;
    // Only what differs is written and counted as changed.
    for (int row = d.top(); row <= d.bottom(); ++row)
        setRow(row, d.left(), reinterpret_cast<const QRgb *>(m_source.constScanLine(row + oy)) + d.left() + ox,
               d.width());
}

void PreviewEngine::move(int x, int y, int w, int h, int sx, int sy)
{
    if (w <= 0 || h <= 0)
        return;
    const int ox = sx - x, oy = sy - y;
    QRect d = QRect(x, y, w, h).intersected(m_clip);
    d = d.translated(ox, oy).intersected(m_board.rect()).translated(-ox, -oy);
    if (d.isEmpty())
        return;
    // Source and target may overlap: a move down copies the rows from the
    // bottom up, so every row is compared with and moved from a source row
    // not yet written; memmove handles an overlap within a row.
    const int firstRow = oy < 0 ? d.bottom() : d.top();
    const int lastRow = oy < 0 ? d.top() : d.bottom();
    const int delta = oy < 0 ? -1 : 1;
    for (int row = firstRow;; row += delta) {
        setRow(row, d.left(), reinterpret_cast<const QRgb *>(m_board.constScanLine(row + oy)) + d.left() + ox,
               d.width());
        if (row == lastRow)
            break;
    }
}

void PreviewEngine::fill(const QRect &rect, QRgb colour)
{
    const QRect r = rect.intersected(m_clip);
    if (r.isEmpty())
        return;
    // Rows are set from a row of the colour, so that a row already filled costs one compare.
    std::vector<QRgb> &solid = m_solidRow;
    if (solid.size() < std::size_t(r.width()) || solid.front() != colour)
        solid.assign(std::size_t(m_board.width()), colour);
    for (int y = r.top(); y <= r.bottom(); ++y)
        setRow(y, r.left(), solid.data(), r.width());
}

quint8 PreviewEngine::clearForClearingDirection(quint8 direct)
{
    if (direct < DirClearUp || direct > DirClearRight)
        return direct;
    clearZone();
    return quint8(direct - 4);
}

void PreviewEngine::clearZone()
{
    fill(m_clip, LedRgb::Black);
}

void PreviewEngine::xorZone()
{
    setPixels(m_clip.intersected(m_source.rect()), [this](int y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(m_source.constScanLine(y));
        return [src](int x, QRgb now) { return ((now ^ src[x]) & 0x00ffffff) | 0xff000000; };
    });
}
