/*
 * Builds the text layout dialog from the editor's record and keeps its controls consistent. The
 * kind combo decides, through TextLayout's rules, whether the page count or the side size can be
 * edited and what range the side size has. Those rules are applied once at construction and again
 * each time the user picks a kind. OK passes the side size through TextLayout before accepting,
 * and the caller then reads kindIndex, pageCount and sideSize.
 */
#include "content/formseting.h"

#include "content/textlayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// The module width is raised to at least 1, so the page range and the layout rules never get zero
// or a negative width.
TFormSeting::TFormSeting(QWidget *owner, int moduleWidth, const _STTextForm &layout)
    : QDialog(owner), m_moduleWidth(qMax(1, moduleWidth))
{
    setObjectName(QStringLiteral("FormSeting"));
    setWindowTitle(QStringLiteral("텍스트 셋팅 폼"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("폼종류 : "), this), 0, 0);
    cdFormKind = new QComboBox(this);
    cdFormKind->setObjectName(QStringLiteral("cdFormKind"));
    cdFormKind->addItems({QStringLiteral("전체폼"), QStringLiteral("2 단폼"), QStringLiteral("3 단폼")});
    grid->addWidget(cdFormKind, 0, 1, 1, 2);
    LabelCount = new QLabel(QStringLiteral("폼갯수 : "), this);
    grid->addWidget(LabelCount, 1, 0);
    UpDownCnt = new QSpinBox(this);
    UpDownCnt->setObjectName(QStringLiteral("UpDownCnt"));
    UpDownCnt->setRange(1, TextLayout::maxPages(m_moduleWidth));
    grid->addWidget(UpDownCnt, 1, 1);
    LabelSide = new QLabel(QStringLiteral("사이드폼크기 : "), this);
    grid->addWidget(LabelSide, 2, 0);
    UpDownSize = new QSpinBox(this);
    UpDownSize->setObjectName(QStringLiteral("UpDownSize"));
    UpDownSize->setRange(1, 99);
    grid->addWidget(UpDownSize, 2, 1);
    LabelSideUnit = new QLabel(QStringLiteral("X 16"), this);
    grid->addWidget(LabelSideUnit, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtnOk = new QPushButton(QStringLiteral("확인(&S)"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    btnCancel = new QPushButton(QStringLiteral("취소 (&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    // The editor's layout, when it has one: the dialog's index names the
    // number of parts, so both two-part kinds open as "two parts".
    int index = 0;
    int pages = 1;
    if (layout.PartCount != 0) {
        switch (layout.FormKind) {
        case fkNormal: index = 0; break;
        case fkImgText:
        case fkTextText: index = 1; break;
        case fkTextTextText: index = 2; break;
        // An unknown form kind leaves the combo with no selection (index -1), and that index is
        // passed to the rule as it is.
        default: index = -1; break;
        }
        // A FormCount of zero or less still opens as one page.
        pages = qMax(1, int(layout.FormCount));
    }
    cdFormKind->setCurrentIndex(index);
    UpDownCnt->setValue(pages);
    // Called before the saved side size is set, because it overwrites UpDownSize with the rule's
    // value; the saved size then replaces it, but only for the part kinds (index above 0).
    cdFormKindClick();
    if (layout.PartCount != 0 && layout.SideFormSize != 0 && index > 0)
        UpDownSize->setValue(layout.SideFormSize);

    // activated fires only on a user's choice, not on setCurrentIndex, which is why the rules were
    // applied by hand above.
    connect(cdFormKind, &QComboBox::activated, this, &TFormSeting::cdFormKindClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormSeting::BitBtnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSeting::cdFormKindClick()
{
    const int index = cdFormKind->currentIndex();
    const TextLayout::SetingRule rule = TextLayout::setingRule(index, m_moduleWidth, UpDownSize->maximum());
    // Page count and side size exclude each other: whichever one the rule enables, the other group
    // is disabled.
    for (QWidget *w : {static_cast<QWidget *>(LabelCount), static_cast<QWidget *>(UpDownCnt)})
        w->setEnabled(rule.pagesEnabled);
    for (QWidget *w : {static_cast<QWidget *>(LabelSide), static_cast<QWidget *>(LabelSideUnit),
                       static_cast<QWidget *>(UpDownSize)})
        w->setEnabled(!rule.pagesEnabled);
    // The maximum is set before the value, so the rule's side value is not clamped by the previous
    // kind's smaller range.
    UpDownSize->setMaximum(rule.sideMaximum);
    UpDownSize->setValue(rule.side);
}

void TFormSeting::BitBtnOkClick()
{
    // The range is first widened to at least the module width, so a result up to that width is
    // kept rather than clamped by the spin box.
    UpDownSize->setMaximum(qMax(UpDownSize->maximum(), m_moduleWidth));
    UpDownSize->setValue(TextLayout::setingOkSide(cdFormKind->currentIndex(), UpDownSize->value(), m_moduleWidth));
    accept();
}

int TFormSeting::kindIndex() const
{
    return cdFormKind->currentIndex();
}

int TFormSeting::pageCount() const
{
    return UpDownCnt->value();
}

int TFormSeting::sideSize() const
{
    return UpDownSize->value();
}
