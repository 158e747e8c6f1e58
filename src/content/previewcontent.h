#pragma once

#include <QImage>

#include <optional>

// Content of a previewed item that the step machine fetches while the item
// runs: the further pages of a text, the lines of a scrolling text and the
// frames of an animation. Every picture comes back board-sized in LED colours;
// anything costly (decoding a file) was done when the content was loaded.
class PreviewContent
{
public:
    virtual ~PreviewContent() = default;

    // Page pageNo (from 0) of a multi-page text; empty when it cannot be had.
    virtual std::optional<QImage> page(int pageNo) { (void)pageNo; return std::nullopt; }
    // Line lineNo (from 0) of a scrolling small-board text.
    virtual std::optional<QImage> line(int lineNo) { (void)lineNo; return std::nullopt; }

    // Animation: number of frames and the frame time in units of 20 ms from
    // the file's header, and frame n (from 1); empty when the file ends early.
    virtual int frameCount() const { return 0; }
    virtual int frameTime() const { return 0; }
    virtual std::optional<QImage> frame(int n) { (void)n; return std::nullopt; }
};
