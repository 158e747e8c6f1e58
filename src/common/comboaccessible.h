#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What a screen reader sees of a drop-down: its name is its own (the name the
// form or the accessible namer gave it, else the label whose buddy it is) and
// its value is the chosen entry. Qt's own interface on Linux gives the value
// as the name too, so a name never reached the screen reader.
//
// Over the AT-SPI bus the value itself does not travel, so the chosen entry
// is given twice more: as the drop-down's text (read-only), and as the
// selected entry of its list, which the drop-down keeps in step with its
// current entry (an editable one: the entry its text names) while the list is
// closed.
class ComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboAccessible(QComboBox *combo);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QAccessibleInterface *parent() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTextInterface: the chosen entry, read-only.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    static QAccessibleInterface *factory(const QString &className, QObject *object);

private:
    // Marks the current entry selected in the closed list, now and whenever
    // it changes.
    static void markCurrentEntry(QComboBox *combo);
    QComboBox *combo() const;
    QString entry() const;
};
