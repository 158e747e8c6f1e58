#pragma once

#include "schedule/sttextform.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;

// The position dialog of the text editor: the text as rendered and the same
// picture moved by the horizontal and vertical shift, on black. Apply hands
// the shift to the editor and leaves the dialog open.
class TFormTextPosition : public QDialog
{
    Q_OBJECT
public:
    // source: the text rendered without its shift; layout: the editor's
    // record (its shift and pages); apply: takes the column and row shift.
    TFormTextPosition(QWidget *owner, const QImage &source, const _STTextForm &layout, int moduleWidth,
                      int moduleHeight, std::function<void(int colPos, int rowPos)> apply);

    void ShowShiftedText(int x, int y);
    void BApplayClick();

    QImage shiftedImage() const { return m_dest; }

private:
    void ArrangeControls(int width, int height);

    QImage m_source;
    QImage m_dest;
    std::function<void(int, int)> m_apply;
    QLabel *ImageSouce = nullptr;
    QLabel *ImageDest = nullptr;
    QSpinBox *UpDownX = nullptr;
    QSpinBox *UpDownY = nullptr;
    QPushButton *BApplay = nullptr;
    QPushButton *BCancel = nullptr;
};
