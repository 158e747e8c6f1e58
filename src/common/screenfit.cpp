#include "common/screenfit.h"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

constexpr char kFitted[] = "lumorWindowFitted";
constexpr char kScrollName[] = "WindowScroll";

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

QScrollArea *scrollContent(QWidget *window)
{
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        if (!main->centralWidget())
            return nullptr;
        // The menu and status bars keep their places; only the central part
        // scrolls, no narrower than the window may be.
        auto *content = new ScrolledContent(QSize(main->minimumWidth(), 0));
        auto *holder = new QVBoxLayout(content);
        holder->setContentsMargins(0, 0, 0, 0);
        QWidget *central = main->takeCentralWidget();
        holder->addWidget(central);
        QScrollArea *scroll = newScrollArea(main);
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
    // A window that scrolls keeps the control with the focus in view, however
    // the focus got there (a window opening, a shortcut, a click), not only by Tab.
    QObject::connect(qApp, &QApplication::focusChanged, installed, [](QWidget *, QWidget *now) {
        for (QWidget *w = now ? now->parentWidget() : nullptr; w; w = w->parentWidget()) {
            auto *scroll = qobject_cast<QScrollArea *>(w);
            if (scroll && scroll->objectName() == QLatin1String(kScrollName)) {
                // Once laid out: a window that just opened has not placed its controls yet.
                QTimer::singleShot(0, scroll, [scroll, focus = QPointer<QWidget>(now)] {
                    if (focus && focus->hasFocus())
                        scroll->ensureWidgetVisible(focus);
                });
                return;
            }
        }
    });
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
    const QSize inside = room.size().shrunkBy(frame);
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
