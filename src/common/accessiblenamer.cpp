#include "common/accessiblenamer.h"

#include "language/othernames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMultiHash>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include <optional>

namespace {

// Marks a name this helper gave, so that the next pass may replace it.
constexpr const char *kGivenName = "lumorGivenAccessibleName";
constexpr const char *kGivenDescription = "lumorGivenAccessibleDescription";
constexpr const char *kGivenToolTip = "lumorGivenToolTip";

std::optional<bool> readInKorean;

QString plain(QString text)
{
    // Mnemonic marks and line breaks are not read out.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// A caption's name in the language in use, or nothing when it is in that
// language already (or is not one the program writes).
QString otherName(const QString &plainText)
{
    return readInKorean ? OtherNames::nameFor(plainText, *readInKorean) : QString();
}

QString readAs(const QString &plainText)
{
    const QString other = otherName(plainText);
    return other.isEmpty() ? plainText : other;
}

// A one-language caption shown on screen: its name in the language in use is
// its tool tip too, for a sighted user.
void tipInLanguage(QWidget *widget, const QString &other)
{
    const bool givenHere = widget->property(kGivenToolTip).toBool();
    if (!widget->toolTip().isEmpty() && !givenHere)
        return;
    widget->setToolTip(other);
    widget->setProperty(kGivenToolTip, !other.isEmpty());
}

// A label, a group or a window whose caption is in one language only is read
// by its name in the language in use.
void nameCaption(QWidget *widget, const QString &caption)
{
    const bool givenHere = widget->property(kGivenName).toBool();
    if (!widget->accessibleName().isEmpty() && !givenHere)
        return;
    const QString other = otherName(plain(caption));
    widget->setAccessibleName(other);
    widget->setProperty(kGivenName, !other.isEmpty());
    if (!widget->isWindow())
        tipInLanguage(widget, other);
}

// A text that says nothing when read out: no letter or digit at all ("...",
// "<<"), or a single Latin letter or digit ("X", "F"). A single Korean
// syllable is a word ("년", year).
bool bareSymbol(const QString &text)
{
    if (text.size() == 1 && text.at(0).unicode() < 0x80)
        return true;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return false;
    }
    return !text.isEmpty();
}

// A caption: a visible, unframed label with words (framed labels show values;
// a lone letter or symbol between two fields is a unit or a separator).
QString captionOf(QLayoutItem *item)
{
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    if (!label || label->isHidden() || label->frameShape() != QFrame::NoFrame)
        return QString();
    const QString text = plain(label->text());
    return bareSymbol(text) ? QString() : readAs(text);
}

bool blocks(QLayoutItem *item)
{
    return item && item->widget() && AccessibleNamer::isInteractive(item->widget());
}

// The layout that holds widget directly, and its index there.
QLayout *holder(QLayout *layout, const QWidget *widget, int *index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            *index = i;
            return layout;
        }
        if (QLayout *found = holder(item->layout(), widget, index))
            return found;
    }
    return nullptr;
}

QString gridCaption(QGridLayout *grid, int index)
{
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // A grid of fields has its captions at the row's start and the column's
    // top, with other fields between: look past them.
    QString rowCaption;
    for (int c = column - 1; c >= 0 && rowCaption.isEmpty(); --c)
        rowCaption = captionOf(grid->itemAtPosition(row, c));
    QString heading;
    for (int r = row - 1; r >= 0 && heading.isEmpty(); --r)
        heading = captionOf(grid->itemAtPosition(r, column));
    if (rowCaption.isEmpty() || heading.isEmpty())
        return rowCaption.isEmpty() ? heading : rowCaption;
    return rowCaption + QLatin1Char(' ') + heading;
}

// The caption for the item at index of layout; a row or column laid out
// inside a cell takes the cell's caption when it has none of its own.
QString captionAt(QLayout *layout, int index)
{
    QLayoutItem *item = layout->itemAt(index);
    QString caption;
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        QWidget *label = item->widget() ? form->labelForField(item->widget()) : form->labelForField(item->layout());
        auto *l = qobject_cast<QLabel *>(label);
        caption = l ? readAs(plain(l->text())) : QString();
    } else if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        caption = gridCaption(grid, index);
    } else {
        for (int i = index - 1; i >= 0 && caption.isEmpty(); --i) {
            if (blocks(layout->itemAt(i)))
                break;
            caption = captionOf(layout->itemAt(i));
        }
    }
    if (!caption.isEmpty())
        return caption;
    auto *outer = qobject_cast<QLayout *>(layout->parent());
    if (!outer)
        return QString();
    for (int i = 0; i < outer->count(); ++i) {
        if (outer->itemAt(i)->layout() == layout)
            return captionAt(outer, i);
    }
    return QString();
}

QString layoutCaption(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    int index = -1;
    QLayout *layout = parent ? holder(parent->layout(), widget, &index) : nullptr;
    return layout ? captionAt(layout, index) : QString();
}

// The title of the group box a control sits in; an untitled group may be
// named by its form.
QString groupTitle(const QWidget *widget)
{
    for (QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (auto *group = qobject_cast<QGroupBox *>(p))
            return group->title().isEmpty() ? plain(group->accessibleName()) : readAs(plain(group->title()));
    }
    return QString();
}

void nameControl(QWidget *widget)
{
    const bool givenHere = widget->property(kGivenName).toBool();
    const bool namedByForm = !widget->accessibleName().isEmpty() && !givenHere;
    QString name;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        // A button with words on it is read by them (the interface does
        // that); one that shows a symbol, a letter or only a picture is named
        // by its tool tip, else by its caption.
        const QString own = plain(button->text());
        if (own.isEmpty() || bareSymbol(own)) {
            name = plain(button->toolTip());
            if (name.isEmpty())
                name = layoutCaption(widget);
        } else if (const QString other = otherName(own); !other.isEmpty() || button->property(kGivenToolTip).toBool()) {
            name = other;
            tipInLanguage(button, other);
        }
    } else {
        name = layoutCaption(widget);
        if (name.isEmpty())
            name = plain(widget->toolTip());
        // As Qt does for a control with no label: the title of its group box.
        if (name.isEmpty())
            name = groupTitle(widget);
    }
    // The list or text a window is about, or the date a picker window shows,
    // is named by the window (or the window it belongs to).
    const bool content = qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QTextEdit *>(widget)
                         || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QDateTimeEdit *>(widget);
    for (QWidget *w = widget->window(); content && name.isEmpty() && w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        name = readAs(plain(w->windowTitle()));
    if (!namedByForm) {
        widget->setAccessibleName(name);
        widget->setProperty(kGivenName, !name.isEmpty());
    }
    // The group a control sits in only describes it.
    const QString group = groupTitle(widget);
    const bool describedHere = widget->property(kGivenDescription).toBool();
    if (widget->accessibleDescription().isEmpty() || describedHere) {
        const QString spoken = AccessibleNamer::spokenName(widget);
        const QString description = group == spoken ? QString() : group;
        widget->setAccessibleDescription(description);
        widget->setProperty(kGivenDescription, !description.isEmpty());
    }
}

} // namespace

AccessibleNamer::AccessibleNamer(QObject *parent)
    : QObject(parent)
{
}

bool AccessibleNamer::isInteractive(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget) || widget->objectName().startsWith(QLatin1String("qt_")))
        return false;
    // The parts of compound controls are named by the control; a drop-down's
    // list lies in a popup window of its own.
    for (const QWidget *p = widget->parentWidget(); p && (!p->isWindow() || p->windowType() == Qt::Popup);
         p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QCalendarWidget *>(p) || qobject_cast<const QAbstractItemView *>(p)
            || qobject_cast<const QTabBar *>(p))
            return false;
    }
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
           || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTabBar *>(widget) || qobject_cast<const QCalendarWidget *>(widget);
}

void AccessibleNamer::readCaptionsIn(bool korean)
{
    readInKorean = korean;
}

QString AccessibleNamer::inLanguage(const QString &text)
{
    return readAs(plain(text));
}

QString AccessibleNamer::spokenName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

void AccessibleNamer::nameControls(QWidget *window)
{
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    nameCaption(window, window->windowTitle());
    for (QWidget *widget : children) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            nameCaption(label, label->text());
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            nameCaption(group, group->title());
    }
    QMultiHash<QString, QWidget *> given;
    for (QWidget *widget : children) {
        if (!isInteractive(widget))
            continue;
        nameControl(widget);
        // Names the form did not set: given here, or a button's own words.
        if (widget->accessibleName().isEmpty() || widget->property(kGivenName).toBool())
            given.insert(spokenName(widget), widget);
    }
    // The text field of an editable drop-down takes the focus: it is read by
    // the drop-down's name.
    for (QWidget *widget : children) {
        auto *combo = qobject_cast<QComboBox *>(widget);
        QLineEdit *field = combo && isInteractive(combo) ? combo->lineEdit() : nullptr;
        if (field && (field->accessibleName().isEmpty() || field->property(kGivenName).toBool())) {
            field->setAccessibleName(spokenName(combo));
            field->setProperty(kGivenName, true);
        }
    }
    // The same captions repeated in several groups (one block of fields per
    // sign or per line, an Apply button per group): each control is told
    // apart by its group.
    for (const QString &name : given.uniqueKeys()) {
        const QList<QWidget *> alike = given.values(name);
        if (name.isEmpty() || alike.size() < 2)
            continue;
        for (QWidget *widget : alike) {
            const QString group = groupTitle(widget);
            if (!group.isEmpty() && !name.contains(group)) {
                widget->setAccessibleName(group + QStringLiteral(", ") + name);
                widget->setProperty(kGivenName, true);
            }
        }
    }
}

bool AccessibleNamer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            nameControls(widget);
    }
    return QObject::eventFilter(watched, event);
}
