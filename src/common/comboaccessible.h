#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What a screen reader sees of a drop-down: its name is its own (the name the
// form or the accessible namer gave it, else the label whose buddy it is) and
// its value is the chosen entry. Qt's own interface on Linux gives the value
// as the name too, so a name never reached the screen reader.
class ComboAccessible : public QAccessibleWidget
{
public:
    explicit ComboAccessible(QComboBox *combo);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    static QAccessibleInterface *factory(const QString &className, QObject *object);

private:
    QComboBox *combo() const;
};
