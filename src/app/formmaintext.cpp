// The main window's side of the sign text editor: the text button, the
// D-Day item and the editor Modify opens on a text row.
#include "app/formmain.h"

#include "content/formtext.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

TextEditorContext textEditorContext(Session &session, Reporter &reporter)
{
    return TextEditorContext{session.setup(), session.language(), reporter, session.folders()};
}

} // namespace

void TFormMain::connectContentEditors()
{
    connect(BitBtnText, &QPushButton::clicked, this, &TFormMain::BitBtnTextClick);
    m_session->scheduleCommands().seams.editItem = [this](ItemEditor editor, const QString &path) {
        return editItem(editor, path);
    };
}

void TFormMain::BitBtnTextClick()
{
    TFormText form(this, textEditorContext(*m_session, *this));
    form.exec();
}

void TFormMain::NDDayClick()
{
    TFormText form(this, textEditorContext(*m_session, *this));
    form.NDDayClick();
    form.ActivePart = 1;
    form.exec();
}

ItemEditResult TFormMain::editItem(ItemEditor editor, const QString &path)
{
    switch (editor) {
    case ItemEditor::Text: {
        TFormText form(this, textEditorContext(*m_session, *this));
        if (!form.LoadTextFile(path, false))
            return {ItemEditResult::NotLoaded, QString()};
        form.showApplyButton();
        form.exec();
        // Only a text saved under its name can go into the schedule.
        if (form.applied() && form.FileName == form.FilePath && QFileInfo::exists(form.FileName))
            return {ItemEditResult::Applied, form.FileName};
        return {ItemEditResult::Closed, QString()};
    }
    default:
        return editScheduleItem(editor, path);
    }
}
