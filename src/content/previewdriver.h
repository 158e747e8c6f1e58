#pragma once

#include "content/previewhost.h"
#include "schedule/stschitem.h"

#include <QObject>

#include <array>

class FLanguage;
class Reporter;
class Schedule;
class SignLinks;
class SignList;
class SignProtocol;
struct _STSetup;

// The main window's side of the preview: the panels the preview windows dock
// in and the controls the two modes switch. The main window implements it.
class PreviewPanels
{
public:
    enum Panel { MainBoard, MidBoard, SmallBoard };
    enum Control {
        Grid,
        ScheduleButtons,
        EditButtons,
        PreviewButton,
        LEDScreenButton,
        PlayButton,
        SlideButton,
        ViewPanel,
        FirstButton,
        PrevButton,
        NextButton,
        LastButton,
    };

    virtual ~PreviewPanels() = default;
    // Frees the panel's preview window, if any, and docks a new one that fills it.
    virtual PreviewWindow *createPreview(Panel panel) = 0;
    // Frees the panel's preview window; one whose handler is running goes when it ends.
    virtual void freePreview(Panel panel) = 0;
    virtual PreviewWindow *preview(Panel panel) const = 0;
    // Shows the middle and small board panels, or the main board panel alone.
    virtual void showBoards(bool midAndSmall) = 0;
    virtual void setControlEnabled(Control control, bool enabled) = 0;
    virtual bool controlEnabled(Control control) const = 0;
    // Puts a toggle button up or down without running its handler.
    virtual void setToggleDown(Control control, bool down) = 0;
    // The preview area's heading: board view, or the schedule preview.
    virtual void showModeName(bool boardView) = 0;
    // Lays the main window out again.
    virtual void layOut() = 0;
    // The schedule grid is shown (a schedule is open).
    virtual bool gridShown() const = 0;
    // Index of the sign picked in the sign selector, -1 for none.
    virtual int selectedSign() const = 0;
};

// The preview driver: plays the schedule grid's rows one after another on the
// preview windows (preview mode), or mirrors the item the sign reports (board
// view), through the two preview messages, handled at once (nested when sent
// from inside a handler).
class PreviewDriver : public QObject, public PreviewHost
{
    Q_OBJECT
public:
    PreviewDriver(Schedule &schedule, _STSetup &setup, const FLanguage &language, Reporter &reporter,
                  SignProtocol &protocol, SignLinks &links, const SignList &signs, PreviewPanels &panels,
                  QObject *parent = nullptr);
    ~PreviewDriver() override;

    // Click handlers, run after the button changed state.
    void SpeedButtonPreviewClick(bool down);
    void SpeedButtonLEDScreenClick(bool down);
    void SpeedButtonPlayClick(bool down);
    void SpeedButtonSlideClick(bool down);
    void BitBtnFirstClick();
    void BitBtnPrevClick();
    void BitBtnNextClick();
    void BitBtnLastClick();

    // The item record of a grid row; false (reported) when its speed or time
    // is not a whole number.
    bool itemFromRow(int row, _STSchItem &item);

    qint32 PreviewIndex = 0;
    qint32 PreviewStartIndex = 0;
    qint32 PreviewRepeatCount = 1; // PreviewRepeat
    qint32 RepeatNo = 1;           // PreviewRepeatNo
    bool PreviewEnabled = false;
    std::array<quint8, 10> BoardStatus{};

    // PreviewHost
    const _STSetup &previewSetup() const override { return m_setup; }
    const FLanguage &previewLanguage() const override { return m_language; }
    PreviewFolders previewFolders() const override;
    const std::array<quint8, 10> &boardStatus() const override { return BoardStatus; }
    bool boardViewDown() const override { return m_ledScreenDown; }
    void previewStatus(const QString &text) override;
    void WMPreview(int wParam, int lParam) override;
    void WMPreviewNext(int lParam) override;
    void endBoardView() override;
    int PreviewRepeat() const override { return PreviewRepeatCount; }
    int &PreviewRepeatNo() override { return RepeatNo; }

private:
    void onBoardViewReply(int previewStartIndex);
    void handOver(const _STSchItem &item, int wParam, int lParam);
    void freeAll();
    void enableNavigation();
    // Next (+1) or previous (-1) row; at either end a running slide show stops.
    void stepRow(int delta);
    // Play or slide show toggled: the step buttons go off, and while it runs
    // so do the other of the two and the view panel.
    void disableStepping(PreviewPanels::Control other, bool down);
    // Address of the sign board view asks; false (reported) when there is none.
    bool boardViewAddress(quint8 &address);
    // Sends 'a' and waits; replies that arrive meanwhile only update the status.
    bool askSign(quint8 address);
    // askSign to the board view's sign, its button off meanwhile; false when it has no address.
    bool askBoardViewSign();
    void setEditing(bool enabled, PreviewPanels::Control modeButton);

    Schedule &m_schedule;
    _STSetup &m_setup;
    const FLanguage &m_language;
    Reporter &m_reporter;
    SignProtocol &m_protocol;
    SignLinks &m_links;
    const SignList &m_signs;
    PreviewPanels &m_panels;

    bool m_previewDown = false;
    bool m_ledScreenDown = false;
    bool m_playDown = false;
    bool m_slideDown = false;
    bool m_asking = false;
    // The record board view asks (multi-sign mode), picked when it starts.
    int m_boardViewSign = -1;
    bool m_replyWhileAsking = false;
};
