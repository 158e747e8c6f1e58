#pragma once

#include "content/previewloader.h"

#include <QString>

#include <array>

struct _STSetup;
class FLanguage;

// What a preview window needs of the window that drives it: the settings, the
// sign's last status, its status bar and the two preview messages (handled at
// once, nested when they come from inside a handler).
class PreviewHost
{
public:
    virtual ~PreviewHost() = default;

    virtual const _STSetup &previewSetup() const = 0;
    virtual const FLanguage &previewLanguage() const = 0;
    virtual PreviewFolders previewFolders() const = 0;
    virtual const std::array<quint8, 10> &boardStatus() const = 0;
    virtual bool boardViewDown() const = 0;
    // Second panel of the status bar.
    virtual void previewStatus(const QString &text) = 0;

    // WM_PREVIEW (wParam 1 show, 0 stop) and WM_PREVIEW_NEXT.
    virtual void WMPreview(int wParam, int lParam) = 0;
    virtual void WMPreviewNext(int lParam) = 0;
    // Releases the board-view button and runs its handler.
    virtual void endBoardView() = 0;

    // How often an item is shown, and the current showing (from 1).
    virtual int PreviewRepeat() const = 0;
    virtual int &PreviewRepeatNo() = 0;
};

// A preview window as its driver sees it.
class PreviewWindow
{
public:
    virtual ~PreviewWindow() = default;
    virtual void SetItem(const struct _STSchItem &item) = 0;
    virtual void StartItem(bool start, bool smallBoard, int mode) = 0;
};
