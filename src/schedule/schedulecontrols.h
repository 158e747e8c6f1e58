#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// What the schedule commands switch on the main window, kept as plain state so
// that the commands run without a window: the enabled state of the schedule
// buttons, menu items, transfer and preview buttons (by control name), the
// title text, and whether the grid and its band of group headings show.
// The main window mirrors it on its controls whenever changed() is emitted.
class ScheduleControls : public QObject
{
    Q_OBJECT
public:
    // The buttons of the schedule panel.
    static const QStringList &panelButtons(); // BNew, BOpen, BSave, ...

    explicit ScheduleControls(QObject *parent = nullptr);

    bool isEnabled(const QString &control) const { return m_enabled.value(control, false); }
    void setEnabled(const QString &control, bool enabled);
    // A group at once, with one changed() for all.
    void setEnabled(std::initializer_list<const char *> controls, bool enabled);
    void setEnabled(const QStringList &controls, bool enabled);
    const QHash<QString, bool> &enabledStates() const { return m_enabled; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);
    bool kindNameVisible() const { return m_kindNameVisible; }
    void setKindNameVisible(bool visible);

    // Remembered enabled state of the preview button.
    bool PreviewEnabled = false;
    // The preview's step mode toggle is down (the step buttons follow the rows).
    bool PlayDown = false;

signals:
    void changed();

private:
    // Sets a state without the notice; true when it changed.
    bool assign(const QString &control, bool enabled);

    QHash<QString, bool> m_enabled;
    QString m_title;
    bool m_gridVisible = false;
    bool m_kindNameVisible = false;
};
