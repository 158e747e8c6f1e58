/*
 * Installs Qt's own translator for Korean or English, replacing any earlier one, and removes it on
 * destruction.
 */
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

QtTranslations::~QtTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

bool QtTranslations::use(bool korean)
{
    // Removed before reloading, so a failed load leaves no translator installed and Qt's texts
    // fall back to English.
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    m_installed = false;
    const QLocale locale(korean ? QLocale::Korean : QLocale::English);
    if (!m_translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    m_installed = QCoreApplication::installTranslator(&m_translator);
    return m_installed;
}
