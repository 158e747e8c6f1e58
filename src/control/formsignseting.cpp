/*
 * A dialog for a sign's settings, with two sends that act at once and two values stored on OK. The
 * board-size group passes width, height and the program flag to SignControl::SendBoardSize, and it
 * calls the boardResized callback only when that call returns true. The display-type group passes
 * its choice to SendDisplayType and disables the dialog while the control is busy. OK writes the
 * language code and the send-image mode into the context's setup and closes, and Cancel rejects.
 * Each group's sign chooser appears only in a multi-sign setup.
 */
#include "control/formsignseting.h"

#include "common/objectname.h"
#include "common/setup.h"
#include "control/controlpayloads.h"
#include "control/signbox.h"
#include "language/flanguage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormSignSeting::TFormSignSeting(QWidget *owner, const ControlContext &context, std::function<void()> boardResized)
    : QDialog(owner)
    , m_ctx(context)
    , m_control(context)
    , m_boardResized(std::move(boardResized))
{
    setObjectName(QStringLiteral("FormSignSeting"));
    buildControls();
    FormCreate();
}

void TFormSignSeting::buildControls()
{
    const FLanguage &L = m_ctx.language;
    setWindowTitle(L.text(Caption::FormSignSetingCaption));
    auto *main = new QVBoxLayout(this);

    auto *gbSignSize = named(new QGroupBox(L.text(Caption::FormSignSetinggbSignSize), this), "gbSignSize");
    auto *size = new QGridLayout(gbSignSize);
    // Each row adds a caption, a spin box limited to 1 to 99 and a fixed "X 16" label in grid
    // columns 0 to 2. The box is written back through the reference, so after the two calls
    // UpDownWidth and UpDownHeight point at live widgets.
    auto sizeRow = [&](int row, Caption caption, QSpinBox *&box, const char *name) {
        box = named(new QSpinBox(gbSignSize), name);
        box->setRange(1, 99);
        size->addWidget(new QLabel(L.text(caption), gbSignSize), row, 0);
        size->addWidget(box, row, 1);
        size->addWidget(new QLabel(QStringLiteral("X 16"), gbSignSize), row, 2);
    };
    sizeRow(0, Caption::FormSignSetingLabel1, UpDownWidth, "UpDownWidth");
    sizeRow(1, Caption::FormSignSetingLabel2, UpDownHeight, "UpDownHeight");
    cbProgram = named(new QCheckBox(L.text(Caption::FormSignSetingcbProgram), gbSignSize), "cbProgram");
    size->addWidget(cbProgram, 2, 0, 1, 3);
    Label14 = named(new QLabel(L.text(Caption::CBSignBoard), gbSignSize), "Label14");
    CBDisplay = named(new QComboBox(gbSignSize), "CBDisplay");
    Label14->hide();
    CBDisplay->hide();
    size->addWidget(Label14, 3, 0);
    size->addWidget(CBDisplay, 3, 1, 1, 2);
    BtnSignSize = named(new QPushButton(L.text(Caption::BtnApply), gbSignSize), "BtnSignSize");
    size->addWidget(BtnSignSize, 4, 1, 1, 2);
    main->addWidget(gbSignSize);

    auto *rgLanguage = named(new QGroupBox(L.text(Caption::FormSignSetingrgLanguage), this), "rgLanguage");
    auto *language = new QHBoxLayout(rgLanguage);
    cbLanguage = named(new QComboBox(rgLanguage), "cbLanguage");
    // The list has exactly two entries, KOR at index 0 and ENG at index 1. FormCreate relies on
    // this count when it checks the stored entry.
    cbLanguage->addItems({QStringLiteral("KOR"), QStringLiteral("ENG")});
    language->addWidget(new QLabel(L.text(Caption::FormSignSetingLabel3), rgLanguage));
    language->addWidget(cbLanguage, 1);
    main->addWidget(rgLanguage);

    auto *gbDispType = named(new QGroupBox(L.text(Caption::FormSignSetinggbDispType), this), "gbDispType");
    auto *disp = new QGridLayout(gbDispType);
    cbDispType = named(new QComboBox(gbDispType), "cbDispType");
    cbDispType->addItems({QStringLiteral("16D"), QStringLiteral("8D"), QStringLiteral("4D")});
    // Designed in Korean; the caption table has both in English.
    const QString apply = L.isKorean() ? QStringLiteral("적용(&A)") : QLatin1Char('&') + L.text(Caption::BtnApply);
    BtnDispType = named(new QPushButton(apply, gbDispType), "BtnDispType");
    Label6 = named(new QLabel(L.text(Caption::CBSignBoard), gbDispType), "Label6");
    CBDisplay2 = named(new QComboBox(gbDispType), "CBDisplay2");
    Label6->hide();
    CBDisplay2->hide();
    disp->addWidget(cbDispType, 0, 0);
    disp->addWidget(BtnDispType, 0, 1);
    disp->addWidget(Label6, 1, 0);
    disp->addWidget(CBDisplay2, 1, 1);
    main->addWidget(gbDispType);

    rgImageSetup = named(new QGroupBox(L.text(Caption::FormSignSetingLabel4), this), "rgImageSetup");
    auto *images = new QGridLayout(rgImageSetup);
    m_imageModes = new QButtonGroup(this);
    // Each button's id in the group equals its index here, from 0 to 2, and the setup's
    // SendInforImage is stored and restored as that id. The grid places ids 0 and 1 on the first
    // row and id 2 alone on the second.
    const char *const modes[] = {"Nomarl Image", "Block Image", "Info Image"};
    for (int i = 0; i < 3; ++i) {
        auto *mode = new QRadioButton(QLatin1String(modes[i]), rgImageSetup);
        mode->setObjectName(QStringLiteral("rgImageSetup%1").arg(i));
        m_imageModes->addButton(mode, i);
        images->addWidget(mode, i / 2, i % 2);
    }
    main->addWidget(rgImageSetup);

    auto *buttons = new QHBoxLayout;
    BitBtnOk = named(new QPushButton(L.text(Caption::BtnCon), this), "BitBtnOk");
    BitBtnCancel = named(new QPushButton(L.text(Caption::BtnCancel), this), "BitBtnCancel");
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    main->addLayout(buttons);
    // Without auto-default, Enter does not fire either immediate send when the button has focus.
    BtnSignSize->setAutoDefault(false);
    BtnDispType->setAutoDefault(false);

    connect(BtnSignSize, &QPushButton::clicked, this, &TFormSignSeting::BtnSignSizeClick);
    connect(BtnDispType, &QPushButton::clicked, this, &TFormSignSeting::BtnDispTypeClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormSignSeting::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSignSeting::FormCreate()
{
    const _STSetup &s = m_ctx.setup;
    UpDownWidth->setValue(s.ModuleWidth);
    UpDownHeight->setValue(s.ModuleHeight);
    if (s.Multi) {
        // Both sign choosers are shown and filled the same way, one for the size send and one for
        // the display-type send.
        for (auto [label, box] : {std::pair{Label14, CBDisplay}, std::pair{Label6, CBDisplay2}}) {
            label->show();
            box->show();
            fillSignBox(box, m_ctx.signs);
        }
    }
    // "jap" and "cha" have no entry in the list: nothing is shown selected.
    const int language = languageEntryForCode(s.LangCode);
    // With two entries, only entries 0 and 1 can be selected. For example, an entry of 2 gives
    // index -1, which leaves the box blank.
    cbLanguage->setCurrentIndex(language < cbLanguage->count() ? language : -1);
    // The mode in use, so that OK does not quietly reset it.
    if (QAbstractButton *mode = m_imageModes->button(s.SendInforImage))
        mode->setChecked(true);
    else
        m_imageModes->button(0)->setChecked(true);
    adjustSize();
}

void TFormSignSeting::BtnSignSizeClick()
{
    // The button stays disabled for the whole send, so a second click cannot start another one.
    BtnSignSize->setEnabled(false);
    const bool stored = m_control.SendBoardSize(CBDisplay->currentIndex(), UpDownWidth->value(),
                                                UpDownHeight->value(), cbProgram->isChecked());
    // The main window is laid out again only after a size the control reports as stored.
    if (stored && m_boardResized)
        m_boardResized();
    BtnSignSize->setEnabled(true);
}

void TFormSignSeting::BtnDispTypeClick()
{
    // The busy hook is set only around this send and cleared afterwards, so the board-size send
    // does not go through it.
    m_control.setBusyHook([this](bool busy) {
        BtnSignSize->setEnabled(!busy);
        BtnDispType->setEnabled(!busy);
        setEnabled(!busy);
    });
    m_control.SendDisplayType(CBDisplay2->currentIndex(), cbDispType->currentIndex());
    m_control.setBusyHook({});
}

void TFormSignSeting::BitBtnOkClick()
{
    // The selected entry is mapped back to a code by languageCodeForEntry, the counterpart of the
    // lookup in FormCreate.
    m_ctx.setup.LangCode = languageCodeForEntry(cbLanguage->currentIndex());
    // If no mode is checked, checkedId() is -1, and mode 0 is stored instead.
    m_ctx.setup.SendInforImage = m_imageModes->checkedId() < 0 ? 0 : m_imageModes->checkedId();
    accept();
}
