#pragma once

#include "content/formpreview.h"
#include "content/previewdriver.h"

#include <QPointer>

#include <functional>

class PreviewHost;
class PreviewTimeSource;
class QAbstractButton;
class QLabel;
class QWidget;
class FLanguage;

// The main window's board panels and mode controls as the preview driver
// sees them: it docks the preview windows in the three board panels and
// switches the controls the two modes disable.
class FormMainPreviewPanels : public PreviewPanels
{
public:
    struct Widgets {
        QWidget *window = nullptr; // owner of the named controls
        QWidget *PanelBoard = nullptr;
        QWidget *PanelMidBoard = nullptr;
        QWidget *PanelSmlBoard = nullptr;
        QLabel *PanelShowName = nullptr;
        QWidget *StringGrid = nullptr;
    };

    FormMainPreviewPanels(const Widgets &widgets, const FLanguage &language);
    ~FormMainPreviewPanels() override;

    // The preview windows report to this host and run their timers on this source.
    void setHost(PreviewHost *host) { m_host = host; }
    void setTimeSource(PreviewTimeSource &source) { m_time = &source; }
    std::function<void()> layOutWindow;
    std::function<int()> signIndex;

    PreviewWindow *createPreview(Panel panel) override;
    void freePreview(Panel panel) override;
    PreviewWindow *preview(Panel panel) const override;
    void showBoards(bool midAndSmall) override;
    void setControlEnabled(Control control, bool enabled) override;
    bool controlEnabled(Control control) const override;
    void setToggleDown(Control control, bool down) override;
    void showModeName(bool boardView) override;
    void layOut() override;
    bool gridShown() const override;
    int selectedSign() const override;

    TFormPreview *window(Panel panel) const { return m_windows[panel]; }

private:
    QWidget *panelWidget(Panel panel) const;
    QWidget *control(Control control) const;

    Widgets m_w;
    const FLanguage &m_language;
    PreviewHost *m_host = nullptr;
    PreviewTimeSource *m_time = nullptr;
    QPointer<TFormPreview> m_windows[3];
};
