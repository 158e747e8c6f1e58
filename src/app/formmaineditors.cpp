// The main window's side of the frame and CDMA editors and the outside
// programs: Modify on a frame list or a picture (editItem hands them here),
// the graphic and converter buttons.
#include "app/formmain.h"

#include "content/externaltools.h"
#include "content/formframe.h"

#include <QPushButton>

void TFormMain::connectEditors()
{
    connect(BtnGrapic, &QPushButton::clicked, this, &TFormMain::BtnGrapicClick);
    connect(BtnFrame, &QPushButton::clicked, this, &TFormMain::BtnFrameClick);
}

ItemEditResult TFormMain::editScheduleItem(ItemEditor editor, const QString &path)
{
    switch (editor) {
    case ItemEditor::Frame:
        return editFrameList(path);
    case ItemEditor::Picture:
        ExternalTools(m_session->setup(), m_session->folders()).openInPaintProgram(path);
        return {ItemEditResult::Closed, {}};
    default:
        return {};
    }
}

ItemEditResult TFormMain::editFrameList(const QString &path)
{
    TFormFrame editor(m_session->setup(), m_session->folders(), this);
    FrameForm = &editor;
    ItemEditResult result{ItemEditResult::NotLoaded, {}};
    if (editor.LoadFrameFile(path)) {
        // The row keeps its animation: a frame list is saved under a frame-list
        // name of its own, which the schedule does not play.
        editor.exec();
        result = {ItemEditResult::Closed, editor.CurFrameName};
    }
    FrameForm = nullptr;
    return result;
}

void TFormMain::BtnGrapicClick()
{
    ExternalTools(m_session->setup(), m_session->folders()).BtnGrapicClick();
}

void TFormMain::BtnFrameClick()
{
    ExternalTools(m_session->setup(), m_session->folders()).BtnFrameClick(m_session->language(), *this);
}
