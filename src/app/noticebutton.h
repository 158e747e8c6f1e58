#pragma once

#include "common/notice.h"

#include <QPushButton>

class QFontMetrics;

// The status bar's notice. It shows as much of the notice as its room takes,
// cut between glyphs with "…" (fittedNotice), and again whenever its room
// changes; the whole notice is its tool tip and what a screen reader reads.
// The window puts it away when it is clicked.
class NoticeButton : public QPushButton
{
public:
    explicit NoticeButton(QWidget *parent);

    // Shows notice, or hides the button when it is empty; hint says what a click does.
    void setNotice(const Notice &notice, const QString &hint);
    // The width its text is drawn in.
    int textRoom() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();

    Notice m_notice;
};

// What of notice fits in width at metrics. The whole notice where it fits;
// else its words and count, then its path cut in the middle; where even a
// few characters of the path do not fit, ": …" stands for it; then the words
// are cut at their end, the count after them, in short where the long count
// leaves too few of the words, down to a letter of them before the count.
QString fittedNotice(const Notice &notice, const QFontMetrics &metrics, int width);
