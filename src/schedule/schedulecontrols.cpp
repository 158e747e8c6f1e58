#include "schedule/schedulecontrols.h"

const QStringList &ScheduleControls::panelButtons()
{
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

void ScheduleControls::setEnabled(const QString &control, bool enabled)
{
    auto it = m_enabled.find(control);
    if (it != m_enabled.end() && *it == enabled)
        return;
    m_enabled.insert(control, enabled);
    emit changed();
}

void ScheduleControls::setEnabled(std::initializer_list<const char *> controls, bool enabled)
{
    for (const char *name : controls)
        setEnabled(QString::fromLatin1(name), enabled);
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
