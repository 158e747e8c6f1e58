#pragma once

#include <QTranslator>

// Qt's own texts (file dialogs, standard buttons, context menus of text
// fields) in the language the program uses, from the translations the
// system installs with Qt.
class QtTranslations
{
public:
    QtTranslations() = default;
    ~QtTranslations();
    QtTranslations(const QtTranslations &) = delete;
    QtTranslations &operator=(const QtTranslations &) = delete;

    // Replaces what was loaded before; false when the system has no
    // translation for the language (Qt's texts then stay English).
    bool use(bool korean);

private:
    QTranslator m_translator;
    bool m_installed = false;
};
