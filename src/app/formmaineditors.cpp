// The main window's side of the frame and CDMA editors and the outside
// programs: Modify on a frame list or a picture (editItem hands them here),
// the graphic and converter buttons.
#include "app/formmain.h"

#include "content/externaltools.h"
#include "content/formcdmatext.h"
#include "content/formframe.h"

#include <QFileInfo>

#include <QPushButton>

void TFormMain::connectEditors()
{
    connect(BtnGrapic, &QPushButton::clicked, this, &TFormMain::BtnGrapicClick);
    connect(BtnFrame, &QPushButton::clicked, this, &TFormMain::BtnFrameClick);
    connect(BitBtnCDMA, &QPushButton::clicked, this, &TFormMain::BitBtnCDMAClick);
}

ItemEditResult TFormMain::editScheduleItem(ItemEditor editor, const QString &path)
{
    switch (editor) {
    case ItemEditor::Frame:
        return editFrameList(path);
    case ItemEditor::Cdma:
        return editCdmaText(path);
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

ItemEditResult TFormMain::editCdmaText(const QString &path)
{
    TFormCDMAText editor(m_session->setup(), m_session->folders(), *this, this);
    CDMATextForm = &editor;
    editor.showApplyButton(true);
    editor.SetLineSize(m_session->setup().ModuleWidth * 16, 18);
    for (int line = 0; line < CdmaText::LineCount; ++line) {
        // A line that cannot be read is reported and the others still load.
        if (!editor.LoadLine(line, CdmaText::linePath(path, line)))
            m_session->schedule().showBox(QFileInfo(path).fileName() + QLatin1Char(' ')
                                              + m_session->schedule().caption(31),
                                          true);
    }
    editor.SetFileName(path);
    editor.FilePath = path;
    editor.exec();
    CDMATextForm = nullptr;
    // Only a text saved under its name can go into the row.
    if (editor.applied() && !editor.FilePath.isEmpty() && QFileInfo::exists(editor.FilePath))
        return {ItemEditResult::Applied, editor.FilePath};
    return {ItemEditResult::Closed, {}};
}

void TFormMain::BitBtnCDMAClick()
{
    TFormCDMAText editor(m_session->setup(), m_session->folders(), *this, this);
    CDMATextForm = &editor;
    editor.SetLineSize(m_session->setup().ModuleWidth * 16 + 2, 18);
    editor.exec();
    CDMATextForm = nullptr;
}

void TFormMain::BtnGrapicClick()
{
    const ExternalTools tools(m_session->setup(), m_session->folders());
    bool started = false;
    if (!tools.BtnGrapicClick(&started).isEmpty() && !started) {
        const QString text = tools.paintProgramMissing(m_session->language().isKorean());
        int widest = 0;
        for (const QString &line : text.split(QStringLiteral("\r\n")))
            widest = qMax(widest, int(line.size()));
        showMessageBox(oneButtonBox(boxedText(text),
                                    m_session->language().messageButton(4), widest, 4));
    }
}

void TFormMain::BtnFrameClick()
{
    ExternalTools(m_session->setup(), m_session->folders()).BtnFrameClick(m_session->language(), *this);
}
