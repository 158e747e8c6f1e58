#include "common/screenfit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

constexpr char kFitted[] = "lumorWindowFitted";
constexpr char kScrollName[] = "WindowScroll";
constexpr char kScrollsSideways[] = "lumorScrollsSideways";
// A title bar's icon, its buttons and the gaps around the title.
constexpr int kTitleBarExtra = 120;

bool isPlacedWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    // Menus, drop-down lists and tool tips place themselves next to what opened them.
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

QMargins frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    if (!known.isNull() || (window->windowFlags() & Qt::FramelessWindowHint))
        return known;
    // The window manager tells the frame only once the window is mapped:
    // leave room for a title bar and borders.
    return QMargins(4, 30, 4, 4);
}

// The width a title bar needs for the window's title: the text in the
// desktop's font and room for the window manager's buttons and borders.
int titleWidth(const QWidget *window)
{
    if (window->windowTitle().isEmpty())
        return 0;
    const QFontMetrics metrics(QApplication::font());
    return metrics.horizontalAdvance(window->windowTitle()) + kTitleBarExtra;
}

// The size under which the window cannot be made: what its layout or its own
// setting asks, whichever is more.
QSize leastSize(const QWidget *window)
{
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

QScrollArea *newScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QLatin1String(kScrollName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes to the controls inside, and the area follows the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

// What a scrolling window shows: never smaller than the least size the window
// had, nor than what its controls ask now (a column that grows later is not
// cut off).
class ScrolledContent : public QWidget
{
public:
    explicit ScrolledContent(QSize floor) : m_floor(floor) { setObjectName(QStringLiteral("WindowContent")); }
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(m_floor); }

private:
    QSize m_floor;
};

// Puts the window's content into a scroll area the window can shrink around:
// nothing in it is squeezed, it scrolls instead.
// A widget moved to another parent shows only later, from the event loop:
// the window is about to show now, with the focus on one of them.
void showAsBefore(QWidget *w)
{
    if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        w->setVisible(true);
}

// A part of a window that scrolls sideways only: as tall as its content and
// the scroll bar under it, so the window scrolls it up and down as a whole.
class SidewaysScroll : public QScrollArea
{
public:
    SidewaysScroll()
    {
        setObjectName(QLatin1String(kScrollName));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize minimumSizeHint() const override
    {
        const int height = widget() ? widget()->minimumSizeHint().height() : 0;
        return {QScrollArea::minimumSizeHint().width(), height + horizontalScrollBar()->sizeHint().height()};
    }
};

// Puts part, where it stands in its splitter or layout, into a scroll area
// of its own that scrolls it sideways.
QScrollArea *scrollSidewaysInPlace(QWidget *part)
{
    QWidget *holder = part->parentWidget();
    if (!holder)
        return nullptr;
    auto *scroll = new SidewaysScroll;
    scroll->setSizePolicy(part->sizePolicy()); // a splitter's stretch with it
    if (auto *splitter = qobject_cast<QSplitter *>(holder)) {
        splitter->replaceWidget(splitter->indexOf(part), scroll);
    } else if (QLayout *layout = holder->layout()) {
        delete layout->replaceWidget(part, scroll);
    } else {
        delete scroll;
        return nullptr;
    }
    scroll->setWidget(part);
    showAsBefore(scroll);
    showAsBefore(part);
    return scroll;
}

QScrollArea *scrollContent(QWidget *window)
{
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        if (!main->centralWidget())
            return nullptr;
        // Where the window names parts that scroll sideways by themselves,
        // the window scrolls only up and down: one scroll bar each way, and
        // what lies beside those parts stays in view at any width.
        bool sideways = false;
        for (QWidget *w : main->centralWidget()->findChildren<QWidget *>()) {
            if (w->property(kScrollsSideways).toBool())
                sideways = scrollSidewaysInPlace(w) || sideways;
        }
        // The menu and status bars keep their places; only the central part
        // scrolls, no narrower than the window may be (where it scrolls
        // sideways itself, no narrower than its parts can be).
        auto *content = new ScrolledContent(QSize(sideways ? 0 : main->minimumWidth(), 0));
        auto *holder = new QVBoxLayout(content);
        holder->setContentsMargins(0, 0, 0, 0);
        QWidget *central = main->takeCentralWidget();
        holder->addWidget(central);
        QScrollArea *scroll = newScrollArea(main);
        if (sideways)
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(content);
        main->setCentralWidget(scroll);
        for (QWidget *w : std::initializer_list<QWidget *>{scroll, content, central})
            showAsBefore(w);
        main->setMinimumSize(0, 0);
        main->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return scroll;
    }
    QLayout *layout = window->layout();
    // Placed by coordinates, the content keeps the window's designed size.
    auto *content = new ScrolledContent(layout ? leastSize(window) : window->size().expandedTo(leastSize(window)));
    if (layout) { // taking the layout over moves its controls along with it
        content->setLayout(layout);
        for (QWidget *w : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            showAsBefore(w);
    }
    const QList<QWidget *> children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!child->isWindow() && child != content) {
            const QRect where = child->geometry();
            const bool shown = !child->isHidden();
            child->setParent(content);
            child->setGeometry(where);
            child->setVisible(shown);
        }
    }
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = newScrollArea(window);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    showAsBefore(scroll);
    showAsBefore(content);
    return scroll;
}

// Scrolls so that the whole of control shows, with a little room around it
// where there is room; of a control larger than the view, as much as fits
// from its top left. (Qt's own following of the focus shows no more than the
// text cursor of a field, which leaves the rest of the field cut off.)
void showWhole(QScrollArea *scroll, QWidget *control)
{
    if (!scroll->widget() || !scroll->widget()->isAncestorOf(control))
        return;
    const QRect where(control->mapTo(scroll->widget(), QPoint()), control->size());
    const QSize view = scroll->viewport()->size();
    const int xMargin = qBound(0, (view.width() - where.width()) / 2, 8);
    const int yMargin = qBound(0, (view.height() - where.height()) / 2, 8);
    scroll->ensureVisible(where.right(), where.bottom(), xMargin, yMargin);
    scroll->ensureVisible(where.left(), where.top(), xMargin, yMargin);
}

class WindowFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show comes after the window was laid out and placed by its owner,
        // before the window system maps it.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isPlacedWindow(w))
                fitWindowToScreen(w);
        }
        return false;
    }
};

} // namespace

void installWindowFit()
{
    static QPointer<WindowFit> installed;
    if (installed || !qApp)
        return;
    installed = new WindowFit(qApp);
    qApp->installEventFilter(installed);
    // Whatever scrolls keeps the control with the focus in view, however the
    // focus got there (a window opening, a shortcut, a click, a Tab from
    // outside the scrolling part), through every scroll area it lies in: the
    // innermost first, so the outer ones see where it ended up.
    QObject::connect(qApp, &QApplication::focusChanged, installed, [](QWidget *, QWidget *now) {
        if (!now)
            return;
        // Once laid out: a window that just opened has not placed its controls yet.
        QTimer::singleShot(0, now, [focus = QPointer<QWidget>(now)] {
            if (!focus || !focus->hasFocus())
                return;
            for (QWidget *w = focus->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(w))
                    showWhole(scroll, focus);
            }
        });
    });
}

QSize roomInside(const QWidget *window)
{
    const QWidget *owner = window->isVisible() || !window->parentWidget() ? window : window->parentWidget()->window();
    QScreen *screen = owner->screen();
    return screen ? screen->availableGeometry().size().shrunkBy(frameOf(window)) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void scrollSidewaysWhenCramped(QWidget *part)
{
    part->setProperty(kScrollsSideways, true);
}

void fitWindowToScreen(QWidget *window)
{
    if (window->property(kFitted).toBool())
        return;
    window->setProperty(kFitted, true);
    QScreen *where = window->screen();
    if (!where)
        return;
    const QRect room = where->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize inside = roomInside(window);
    const QSize designed = window->size();
    const QSize least = leastSize(window);
    QSize wanted = designed;
    if (least.width() > inside.width() || least.height() > inside.height()) {
        // Moving the controls takes the focus from the one that has it: it stays there.
        const QPointer<QWidget> focus = window->focusWidget();
        QScrollArea *scroll = scrollContent(window);
        if (focus && !window->focusWidget() && window->isAncestorOf(focus))
            focus->setFocus(Qt::OtherFocusReason);
        if (scroll) {
            // A scroll bar takes its room beside the content, not out of it.
            const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
            if (qMax(designed.height(), least.height()) > inside.height())
                wanted.rwidth() += bar;
            if (qMax(designed.width(), least.width()) > inside.width())
                wanted.rheight() += bar;
        }
    }
    // Wide enough for its title, which the window manager cuts off otherwise.
    wanted.setWidth(qMax(wanted.width(), titleWidth(window)));
    window->resize(wanted.boundedTo(inside).expandedTo(leastSize(window).boundedTo(inside)));
    // Where the owner put it, moved as little as needed to lie inside the room;
    // centred when nobody placed it.
    QRect placed(window->pos(), window->size().grownBy(frame));
    if (!window->testAttribute(Qt::WA_Moved))
        placed.moveCenter(room.center());
    placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() + 1 - placed.height())));
    window->move(placed.topLeft());
}
