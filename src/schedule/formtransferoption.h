#pragma once

#include <QDialog>
#include <QVector>

class FLanguage;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
struct _STSchItem;

// Chooses the animation files a transfer sends: one row per animation record,
// unticked at first; OK writes the ticks into the records' Send flags. Cancel,
// Escape and the close box end it without them.
class TFormTransferOption : public QDialog
{
    Q_OBJECT
public:
    // Modal results, as the program's boxes give them.
    static constexpr int ResultYes = 6;
    static constexpr int ResultCancel = 2;

    TFormTransferOption(QWidget *owner, const FLanguage &language);

    // The records whose Send flags OK writes, and their count.
    void SetRecords(_STSchItem *records, int count);
    // The schedule shown above the list (its file name only).
    void setScheduleName(const QString &path);
    // Shows the dialog modally; ResultYes or ResultCancel.
    int showModal();

    void CheckListBoxFileClickCheck(int row);
    void RadioButtonSelectAllClick();
    void RadioButtonUnselectAllClick();
    void BitBtnOkClick();
    void BCancelClick();
    // Cancel's path, for Escape and the close box too.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void finish(int result);

    _STSchItem *Records = nullptr;
    int RecordCount = 0;
    QVector<int> RowRecord; // for each row, the index of its record
    int m_result = ResultCancel;

    QLabel *Label1 = nullptr;
    QLabel *LabelSchedule = nullptr;
    QListWidget *CheckListBoxFile = nullptr;
    QRadioButton *RadioButtonSelectAll = nullptr;
    QRadioButton *RadioButtonUnselectAll = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BCancel = nullptr;
};
