// The main window's side of the LED preview: the board panels for the
// preview windows and the two mode buttons (and the hidden play panel) on the
// preview driver.
#include "app/formmain.h"

#include "app/formmainpreviewpanels.h"
#include "content/formpreview.h"
#include "content/previewdriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

void TFormMain::connectPreview()
{
    Session &s = *m_session;
    FormMainPreviewPanels::Widgets widgets;
    widgets.window = this;
    widgets.PanelBoard = PanelBoard;
    widgets.PanelMidBoard = PanelMidBoard;
    widgets.PanelSmlBoard = PanelSmlBoard;
    widgets.PanelShowName = PanelShowName;
    widgets.StringGrid = StringGrid;
    m_previewPanels = std::make_unique<FormMainPreviewPanels>(widgets, s.language());
    m_previewPanels->layOutWindow = [this] { FormResize(); };
    m_previewPanels->signIndex = [this] { return cbSign->currentIndex(); };
    m_preview = std::make_unique<PreviewDriver>(s.schedule(), s.setup(), s.language(), *this, s.protocol(), s.links(),
                                                s.signList(), *m_previewPanels);
    m_previewPanels->setHost(m_preview.get());

    // A toggle's clicked signal comes after its state changed, as the handlers expect.
    const std::pair<QToolButton *, void (PreviewDriver::*)(bool)> toggles[] = {
        {SpeedButtonPreview, &PreviewDriver::SpeedButtonPreviewClick},
        {SpeedButtonLEDScreen, &PreviewDriver::SpeedButtonLEDScreenClick},
        {SpeedButtonPlay, &PreviewDriver::SpeedButtonPlayClick},
        {SpeedButtonSlide, &PreviewDriver::SpeedButtonSlideClick},
    };
    for (const auto &[button, handler] : toggles)
        connect(button, &QToolButton::clicked, m_preview.get(), handler);
    const std::pair<QPushButton *, void (PreviewDriver::*)()> buttons[] = {
        {BitBtnFirst, &PreviewDriver::BitBtnFirstClick},
        {BitBtnPrev, &PreviewDriver::BitBtnPrevClick},
        {BitBtnNext, &PreviewDriver::BitBtnNextClick},
        {BitBtnLast, &PreviewDriver::BitBtnLastClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, m_preview.get(), handler);
}

void TFormMain::setPreviewTimeSource(PreviewTimeSource &source)
{
    m_previewPanels->setTimeSource(source);
}
