#pragma once

#include "schedule/sttextform.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The layout dialog of the text editor: the whole board, two parts or three
// parts, the pages laid side by side and the side part's width in modules.
class TFormSeting : public QDialog
{
    Q_OBJECT
public:
    // layout: the editor's record, which the dialog starts from.
    TFormSeting(QWidget *owner, int moduleWidth, const _STTextForm &layout);

    void cdFormKindClick();
    void BitBtnOkClick();

    // After OK: 0 whole board, 1 two parts, 2 three parts.
    int kindIndex() const;
    int pageCount() const;
    int sideSize() const;

private:
    int m_moduleWidth;
    QComboBox *cdFormKind = nullptr;
    QSpinBox *UpDownCnt = nullptr;
    QSpinBox *UpDownSize = nullptr;
    QLabel *LabelCount = nullptr;
    QLabel *LabelSide = nullptr;
    QLabel *LabelSideUnit = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
