/*
 * Keeps the window's switchable state as plain values and emits changed() only when a setter
 * alters something, so the window mirrors it no more often than needed. Every setter compares
 * before it stores, and the group setters gather all their assignments into one notice.
 */
#include "schedule/schedulecontrols.h"

const QStringList &ScheduleControls::panelButtons()
{
    // Built on the first call and returned by reference, so every caller shares the one list.
    static const QStringList names{
        QStringLiteral("BNew"),    QStringLiteral("BOpen"),   QStringLiteral("BSave"),
        QStringLiteral("BSaveAs"), QStringLiteral("BClose"),  QStringLiteral("BAdd"),
        QStringLiteral("BDelete"), QStringLiteral("BUp"),     QStringLiteral("BDown"),
        QStringLiteral("BDupe"),   QStringLiteral("BModify"),
    };
    return names;
}

ScheduleControls::ScheduleControls(QObject *parent)
    : QObject(parent)
{
}

bool ScheduleControls::assign(const QString &control, bool enabled)
{
    auto it = m_enabled.find(control);
    // A control never set is absent from the hash, so setting it to false the first time is still
    // stored and counts as a change.
    if (it != m_enabled.end() && *it == enabled)
        return false;
    m_enabled.insert(control, enabled);
    return true;
}

void ScheduleControls::setEnabled(const QString &control, bool enabled)
{
    if (assign(control, enabled))
        emit changed();
}

// One notice for a whole group: the window mirrors every state on each.
void ScheduleControls::setEnabled(std::initializer_list<const char *> controls, bool enabled)
{
    QStringList names;
    for (const char *name : controls)
        names.append(QString::fromLatin1(name));
    setEnabled(names, enabled);
}

void ScheduleControls::setEnabled(const QStringList &controls, bool enabled)
{
    bool any = false;
    for (const QString &name : controls)
        any = assign(name, enabled) || any;
    if (any)
        emit changed();
}

void ScheduleControls::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void ScheduleControls::setGridVisible(bool visible)
{
    if (visible == m_gridVisible)
        return;
    m_gridVisible = visible;
    emit changed();
}

void ScheduleControls::setKindNameVisible(bool visible)
{
    if (visible == m_kindNameVisible)
        return;
    m_kindNameVisible = visible;
    emit changed();
}
