/*
 * Implements the preview driver's panel interface on the main window's widgets. createPreview
 * docks a new preview form in one of three board panels and keeps a guarded pointer to it per
 * panel; freePreview releases it, and the destructor deletes any form still alive. Controls are
 * looked up by object name in the window on every call, so a control whose name is not found is
 * skipped by the enable and toggle calls, reads as disabled, and leaves setToggleDown doing
 * nothing. setHost must be called before createPreview, which builds the form on the host. The
 * time source is optional and falls back to the real-time one.
 */
#include "app/formmainpreviewpanels.h"

#include "content/formpreview.h"
#include "language/flanguage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Maps each control to the object name its widget carries in the main window.
const char *controlName(PreviewPanels::Control control)
{
    switch (control) {
    case PreviewPanels::Grid: return "StringGrid";
    case PreviewPanels::ScheduleButtons: return "PanelSchButton";
    case PreviewPanels::EditButtons: return "PanelEdit";
    case PreviewPanels::PreviewButton: return "SpeedButtonPreview";
    case PreviewPanels::LEDScreenButton: return "SpeedButtonLEDScreen";
    case PreviewPanels::PlayButton: return "SpeedButtonPlay";
    case PreviewPanels::SlideButton: return "SpeedButtonSlide";
    case PreviewPanels::ViewPanel: return "PanelView";
    case PreviewPanels::FirstButton: return "BitBtnFirst";
    case PreviewPanels::PrevButton: return "BitBtnPrev";
    case PreviewPanels::NextButton: return "BitBtnNext";
    case PreviewPanels::LastButton: return "BitBtnLast";
    }
    return "";
}

} // namespace

FormMainPreviewPanels::FormMainPreviewPanels(const Widgets &widgets, const FLanguage &language)
    : m_w(widgets), m_language(language)
{
}

FormMainPreviewPanels::~FormMainPreviewPanels()
{
    // A form already destroyed leaves its QPointer null, and deleting null does nothing.
    for (auto &window : m_windows)
        delete window.data();
}

QWidget *FormMainPreviewPanels::panelWidget(Panel panel) const
{
    // Any panel other than MainBoard or MidBoard is the small board.
    return panel == MainBoard ? m_w.PanelBoard : panel == MidBoard ? m_w.PanelMidBoard : m_w.PanelSmlBoard;
}

QWidget *FormMainPreviewPanels::control(Control c) const
{
    return m_w.window->findChild<QWidget *>(QLatin1String(controlName(c)));
}

PreviewWindow *FormMainPreviewPanels::createPreview(Panel panel)
{
    // A form already docked in this panel is released before the new one takes its slot.
    freePreview(panel);
    QWidget *parent = panelWidget(panel);
    auto *form = new TFormPreview(*m_host, m_time ? *m_time : RealPreviewTime::instance(), parent);
    // The first form docked in a panel gives it a margin-free vertical layout, and later forms
    // reuse that layout.
    if (!parent->layout()) {
        auto *layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(form);
    form->show();
    m_windows[panel] = form;
    return form;
}

void FormMainPreviewPanels::freePreview(Panel panel)
{
    // The slot is cleared before release is called, so the panel no longer names the form while it
    // is let go.
    if (TFormPreview *form = m_windows[panel]) {
        m_windows[panel] = nullptr;
        form->release();
    }
}

PreviewWindow *FormMainPreviewPanels::preview(Panel panel) const
{
    return m_windows[panel].data();
}

void FormMainPreviewPanels::showBoards(bool midAndSmall)
{
    m_w.PanelMidBoard->setVisible(midAndSmall);
    m_w.PanelSmlBoard->setVisible(midAndSmall);
    if (!midAndSmall) {
        m_w.PanelBoard->raise();
        m_w.PanelBoard->show();
        m_w.PanelBoard->update();
    } else {
        // The small board is raised first, so the middle board ends on top.
        m_w.PanelSmlBoard->raise();
        m_w.PanelMidBoard->raise();
    }
}

void FormMainPreviewPanels::setControlEnabled(Control c, bool enabled)
{
    if (QWidget *w = control(c))
        w->setEnabled(enabled);
}

bool FormMainPreviewPanels::controlEnabled(Control c) const
{
    QWidget *w = control(c);
    return w && w->isEnabled();
}

void FormMainPreviewPanels::setToggleDown(Control c, bool down)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control(c))) {
        // The blocker keeps setChecked from emitting toggled, so setting the state from the driver
        // does not re-run the buttons' handlers.
        const QSignalBlocker quiet(button);
        button->setChecked(down);
    }
}

void FormMainPreviewPanels::showModeName(bool boardView)
{
    QLabel *label = m_w.PanelShowName;
    label->setText(boardView ? m_language.text(Caption::BtnSpeedButtonLEDScreen) : m_language.text(Caption::PanelName1));
    QPalette palette = label->palette();
    // Board view shows the LED-screen caption on red; the other mode shows its panel name on light
    // blue.
    palette.setColor(QPalette::Window, boardView ? QColor(Qt::red) : QColor(0xa6, 0xca, 0xf0));
    label->setPalette(palette);
    // A label paints its Window colour only with auto-fill on.
    label->setAutoFillBackground(true);
}

void FormMainPreviewPanels::layOut()
{
    if (layOutWindow)
        layOutWindow();
}

bool FormMainPreviewPanels::gridShown() const
{
    return m_w.StringGrid && !m_w.StringGrid->isHidden();
}

int FormMainPreviewPanels::selectedSign() const
{
    // Gives -1 when no callback is set.
    return signIndex ? signIndex() : -1;
}
