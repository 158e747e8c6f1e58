/*
 * Runs the emergency text dialog: it sets up the message boxes, loads stored item indexes into
 * them and sends what the user chose through an owned EmergencyTextSender. cbEntClick switches the
 * screen list and the emergency-only boxes between the two modes. input gathers every box into one
 * EntSetInput for sendText. OK writes back only the block and emergency flags.
 */
#include "control/formentset.h"

#include "common/othernamehints.h"
#include "common/setup.h"
#include "control/emergencytext.h"
#include "control/signcontrol.h"
#include "language/flanguage.h"
#include "signlink/stsignboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both ends are included, and from > to gives an empty list; numbers(0, -1) is empty when
// MessageCount is 0.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, bool editable)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setEditable(editable);
    return box;
}

// A stored item index: out-of-range indexes leave the box without a choice.
void selectIndex(QComboBox *box, int index)
{
    // For example, cbFontSize holds two items, so a stored 2 leaves it with no choice rather than
    // failing.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// The ten effect items are built once and shared by both effect boxes.
const QStringList &effectItems()
{
    static const QStringList items{QStringLiteral("효과없음"),   QStringLiteral("왼쪽이동"),     QStringLiteral("오른쪽이동"),
                                   QStringLiteral("위로이동"),   QStringLiteral("아래로이동"),   QStringLiteral("삭제후왼쪽"),
                                   QStringLiteral("삭제후오른쪽"), QStringLiteral("삭제후위로"), QStringLiteral("삭제후아래로"),
                                   QStringLiteral("사용안함")};
    return items;
}

} // namespace

TFormEntSet::TFormEntSet(QWidget *owner, const ControlContext &context, const QString &sysFolder)
    : QDialog(owner)
    , m_context(context)
    , m_sysFolder(sysFolder)
    , m_sender(std::make_unique<EmergencyTextSender>(context))
{
    buildDesign();
    FormCreate();
}

TFormEntSet::~TFormEntSet() = default;

void TFormEntSet::buildDesign()
{
    const FLanguage &L = m_context.language;
    setObjectName(QStringLiteral("FormEntSet"));
    setWindowTitle(L.text(Caption::FormEntSetCaption));

    // The screen list starts empty; cbEntClick fills it for the current mode.
    cbYScreenPos = combo(this, "cbYScreenPos", {}, true);
    cbDispEffect = combo(this, "cbDispEffect", {QStringLiteral("Nomarl"), QStringLiteral("Clear")}, false);
    // The repeat list has thirteen items, 0 to 5 and then 10 to 240. The stored DisplayCnt is an
    // item index: index 6 is "10".
    cbRepeatCnt = combo(this, "cbRepeatCnt",
                        numbers(0, 5) + QStringList{QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                                                    QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("100"),
                                                    QStringLiteral("240")},
                        true);
    cbFontSize = combo(this, "cbFontSize", {QStringLiteral("16x16"), QStringLiteral("32x32")}, false);
    cbDispKind = combo(this, "cbDispKind", {QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Overlap")}, false);
    cbLModuleCnt = combo(this, "cbLModuleCnt", numbers(0, 15), false);
    cbRModuleCnt = combo(this, "cbRModuleCnt", numbers(0, 15), false);
    cbLImageData = combo(this, "cbLImageData", numbers(0, 15), false);
    cbRImageData = combo(this, "cbRImageData", numbers(0, 15), false);
    cbLREffect = combo(this, "cbLREffect", effectItems(), false);
    cbMainEffect = combo(this, "cbMainEffect", effectItems(), false);
    for (QComboBox *box : {cbLREffect, cbMainEffect})
        nameItemsInLanguage(box, m_context.language.isKorean());
    cbSpeed = combo(this, "cbSpeed",
                    {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                     QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("75"),
                     QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200"), QStringLiteral("250")},
                    true);
    cbDelay = combo(this, "cbDelay",
                    {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                     QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                     QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60"),
                     QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("250")},
                    true);
    cbModulePos = combo(this, "cbModulePos", {QStringLiteral("0"), QStringLiteral("1")}, true);

    // The default length of 32767 matches QLineEdit's own default limit.
    const auto edit = [this](const char *name, int maxLength = 32767) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    eData = edit("eData");
    eColor = edit("eColor");
    eUserFont = edit("eUserFont");
    // The link-check time takes two characters and starts at "10"; the display digits take four
    // and start at "1234".
    eTimeCheck = edit("eTimeCheck", 2);
    eTimeCheck->setText(QStringLiteral("10"));
    eFNDData = edit("eFNDData", 4);
    eFNDData->setText(QStringLiteral("1234"));

    cbEnt = new QCheckBox(L.text(Caption::FormEntSetcbEnt), this);
    cbEnt->setObjectName(QStringLiteral("cbEnt"));
    cbBlockAdd = new QCheckBox(L.text(Caption::FormEntSetcbBlockAdd), this);
    cbBlockAdd->setObjectName(QStringLiteral("cbBlockAdd"));
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, none of these buttons becomes the dialog's default when it takes
        // focus.
        b->setAutoDefault(false);
        return b;
    };
    DataSend = button("DataSend", L.text(Caption::FormEntSetDataSend));
    BitBtnOk = button("BitBtnOk", L.text(Caption::BtnCon));
    FormSend = button("FormSend", L.text(Caption::FormEntSetFormSend));
    bTimeCheck = button("bTimeCheck", QStringLiteral("Send"));
    bFNDSend = button("bFNDSend", QStringLiteral("Send"));

    // Each call makes a new label from the numbered caption, so each number is asked for only
    // once. Label 6 is indented by four spaces.
    const auto label = [&](int n) {
        QString text = L.numbered(CaptionFamily::FormEntSetLabel, n);
        if (n == 6)
            text = QStringLiteral("    ") + text;
        auto *l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("Label%1").arg(n));
        return l;
    };
    Label2 = label(2);
    Label3 = label(3);
    Label4 = label(4);
    Label11 = label(11);

    auto *grid = new QGridLayout;
    // Each call takes the next row from rowCount, so rows appear in call order. The optional
    // second pair fills columns 2 and 3.
    const auto row = [&](QLabel *l, QWidget *w, QLabel *l2 = nullptr, QWidget *w2 = nullptr) {
        const int r = grid->rowCount();
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r, 1);
        if (l2) {
            grid->addWidget(l2, r, 2);
            grid->addWidget(w2, r, 3);
        }
    };
    row(Label2, cbYScreenPos, Label3, cbDispEffect);
    row(Label4, cbRepeatCnt, label(5), cbFontSize);
    row(label(6), cbDispKind, label(7), cbLModuleCnt);
    row(label(9), cbLImageData, Label11, cbLREffect);
    row(label(12), cbMainEffect, label(13), cbSpeed);
    row(label(14), cbDelay, label(15), cbModulePos);
    // The colour row comes before the text row, and each edit spans columns 1 to 3.
    for (const auto &[caption, edit] : {std::pair{17, eColor}, std::pair{16, eData}}) {
        const int r = grid->rowCount();
        grid->addWidget(label(caption), r, 0);
        grid->addWidget(edit, r, 1, 1, 3);
    }

    // Designed hidden and shown by nothing: the right-hand boxes, the user
    // fonts, the link-check time and the display digits.
    for (QWidget *hidden : std::initializer_list<QWidget *>{label(1), label(8), cbRModuleCnt, label(10), cbRImageData,
                                                             label(18), eUserFont, FormSend, eTimeCheck, bTimeCheck,
                                                             eFNDData, bFNDSend})
        hidden->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbEnt);
    buttons->addWidget(cbBlockAdd);
    buttons->addStretch();
    buttons->addWidget(DataSend);
    buttons->addWidget(BitBtnOk);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(cbEnt, &QCheckBox::clicked, this, &TFormEntSet::cbEntClick);
    connect(DataSend, &QPushButton::clicked, this, &TFormEntSet::DataSendClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormEntSet::BitBtnOkClick);
    connect(bTimeCheck, &QPushButton::clicked, this, &TFormEntSet::bTimeCheckClick);
    connect(bFNDSend, &QPushButton::clicked, this, &TFormEntSet::bFNDSendClick);
    connect(FormSend, &QPushButton::clicked, this, &TFormEntSet::FormSendClick);
}

void TFormEntSet::FormCreate()
{
    const _STSetup &s = m_context.setup;
    // Every box gets its stored index through selectIndex, so an index past a box's items leaves
    // that box with no choice.
    selectIndex(cbDispEffect, s.DisEffect);
    selectIndex(cbFontSize, s.FontSize);
    selectIndex(cbDispKind, s.DispKind);
    selectIndex(cbLModuleCnt, s.LModuleCnt);
    selectIndex(cbRModuleCnt, s.RModuleCnt);
    selectIndex(cbLImageData, s.LImageData);
    selectIndex(cbRImageData, s.RImageData);
    selectIndex(cbLREffect, s.FrameLREffect);
    selectIndex(cbMainEffect, s.FrameMEffect);
    selectIndex(cbSpeed, s.FrameSpeed);
    selectIndex(cbDelay, s.FrameDelay);
    selectIndex(cbModulePos, s.YStartNum);
    // Stored texts lose their trailing spaces before they are shown.
    eData->setText(trimRight(s.EntData));
    eColor->setText(trimRight(s.EntColor));
    eUserFont->setText(trimRight(s.EntUserFont));
    cbBlockAdd->setChecked(s.Block);
    cbEnt->setChecked(s.Ent);
    // cbEntClick must run before the screen index is selected, because it clears and refills the
    // screen list; selecting YScreen first would be lost.
    cbEntClick();
    selectIndex(cbYScreenPos, s.YScreen);
    selectIndex(cbRepeatCnt, s.DisplayCnt);
}

// Emergency mode offers screens 0 and 1 under one caption. Otherwise it offers 0 to MessageCount -
// 1 under another caption. The first item is selected, or none when the list is empty. The
// emergency-only boxes are enabled only in emergency mode. Both a user's click and FormCreate call
// this.
void TFormEntSet::cbEntClick()
{
    const bool emergency = cbEnt->isChecked();
    const FLanguage &L = m_context.language;
    cbYScreenPos->clear();
    if (emergency) {
        Label2->setText(L.text(Caption::FormEntSetLabel2));
        cbYScreenPos->addItems({QStringLiteral("0"), QStringLiteral("1")});
    } else {
        Label2->setText(L.text(Caption::FormEntSetLabel19));
        cbYScreenPos->addItems(numbers(0, m_context.setup.MessageCount - 1));
    }
    cbYScreenPos->setCurrentIndex(cbYScreenPos->count() > 0 ? 0 : -1);
    for (QWidget *w : std::initializer_list<QWidget *>{Label3, Label4, Label11, cbDispEffect, cbRepeatCnt, cbLREffect})
        w->setEnabled(emergency);
}

EntSetInput TFormEntSet::input() const
{
    // Editable boxes give both index and text, since text typed into them may differ from any
    // item.
    EntSetInput in;
    in.emergency = cbEnt->isChecked();
    in.blockAdd = cbBlockAdd->isChecked();
    in.screen = cbYScreenPos->currentIndex();
    in.screenText = cbYScreenPos->currentText();
    in.dispEffect = cbDispEffect->currentIndex();
    in.repeat = cbRepeatCnt->currentIndex();
    in.repeatText = cbRepeatCnt->currentText();
    in.fontSize = cbFontSize->currentIndex();
    in.dispKind = cbDispKind->currentIndex();
    in.lModuleCnt = cbLModuleCnt->currentIndex();
    in.rModuleCnt = cbRModuleCnt->currentIndex();
    in.lImageData = cbLImageData->currentIndex();
    in.rImageData = cbRImageData->currentIndex();
    in.lrEffect = cbLREffect->currentIndex();
    in.mainEffect = cbMainEffect->currentIndex();
    in.speed = cbSpeed->currentIndex();
    in.speedText = cbSpeed->currentText();
    in.delay = cbDelay->currentIndex();
    in.delayText = cbDelay->currentText();
    in.modulePos = cbModulePos->currentIndex();
    in.modulePosText = cbModulePos->currentText();
    in.text = eData->text();
    in.colors = eColor->text();
    return in;
}

void TFormEntSet::DataSendClick()
{
    // The button stays disabled until sendText returns.
    DataSend->setEnabled(false);
    m_sender->sendText(input()); // the outcome shows in the status bar or the failure box
    DataSend->setEnabled(true);
}

void TFormEntSet::BitBtnOkClick()
{
    // Only the block and emergency flags are kept; the other choices are not written back to the
    // settings here.
    m_context.setup.Block = cbBlockAdd->isChecked();
    m_context.setup.Ent = cbEnt->isChecked();
    accept();
}

void TFormEntSet::bTimeCheckClick()
{
    bTimeCheck->setEnabled(false);
    // The time text goes out as typed, at most two characters.
    m_sender->sendCheckTime(eTimeCheck->text());
    bTimeCheck->setEnabled(true);
}

void TFormEntSet::bFNDSendClick()
{
    bFNDSend->setEnabled(false);
    // The digits go out as typed, at most four characters.
    m_sender->sendDisplayDigits(eFNDData->text());
    bFNDSend->setEnabled(true);
}

void TFormEntSet::FormSendClick()
{
    FormSend->setEnabled(false);
    // The user fonts are sent from the Sys folder given to the constructor.
    m_sender->sendUserFonts(m_sysFolder);
    FormSend->setEnabled(true);
}
