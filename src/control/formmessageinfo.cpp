/*
 * Builds the six-block information page dialog and loads each block from the matching MsgInfo
 * entry of the setup. On apply, all six blocks are read back into _STMsgInfoSetup values, which go
 * with the chosen sign index to an InfoPageSender. The dialog owns that sender, and the sender is
 * built with the info blocks array and the file path given to the constructor. Each block has an
 * enabling check box and two lines, each with font, count, X, Y and colour fields. Unticking a
 * block disables every label and field in its editable list. The sign chooser is visible and
 * filled only in a multi-sign setup.
 */
#include "control/formmessageinfo.h"

#include "common/setup.h"
#include "control/infoblock.h"
#include "control/signbox.h"
#include "control/signcontrol.h"
#include "language/flanguage.h"
#include "signlink/signlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormMessageInfo::TFormMessageInfo(QWidget *owner, const ControlContext &context,
                                   std::array<_STInfoBlock, 6> &infoBlocks, const QString &infoFilePath)
    : QDialog(owner)
    , m_context(context)
    , m_sender(std::make_unique<InfoPageSender>(context, infoBlocks, infoFilePath))
{
    buildDesign();
    FormCreate();
}

TFormMessageInfo::~TFormMessageInfo() = default;

void TFormMessageInfo::buildDesign()
{
    const FLanguage &L = m_context.language;
    setObjectName(QStringLiteral("FormMessageInfo"));
    setWindowTitle(L.text(Caption::FormMessageInfoCaption));

    auto *blocks = new QGridLayout;
    // Blocks are placed two to a grid row, block b at row b / 2 and column b % 2. For example,
    // index 4 (GroupBox5) lands at row 2, column 0.
    for (int b = 0; b < 6; ++b) {
        Block &k = m_blocks[std::size_t(b)];
        const int n = b + 1;
        k.group = new QGroupBox(this);
        k.group->setObjectName(QStringLiteral("GroupBox%1").arg(n));
        k.cbInfo = new QCheckBox(QString::number(n) + L.text(Caption::FormMessageInfocbInfo), k.group);
        k.cbInfo->setObjectName(QStringLiteral("cbInfo%1").arg(n));
        // The untitled group is named by its check box: it tells apart the
        // six blocks' fields, whose captions repeat.
        k.group->setAccessibleName(k.cbInfo->text());
        // b is captured by value, so each check box reports its own block.
        connect(k.cbInfo, &QCheckBox::clicked, this, [this, b] { cbInfoClick(b); });

        auto *grid = new QGridLayout(k.group);
        grid->addWidget(k.cbInfo, 0, 0, 1, 4);
        // Labels 1-7 belong to line 1, 8-14 to line 2; 4, 6, 11 and 13 are units.
        const auto label = [&](int number, const QString &text) {
            auto *l = new QLabel(text, k.group);
            l->setObjectName(QStringLiteral("laInfo%1%2").arg(n).arg(number));
            k.editable << l;
            return l;
        };
        for (int line = 0; line < 2; ++line) {
            const int first = line * 7;      // label numbers of this line start at first + 1
            const int caption = line * 5 + 1; // FormMessageLabel numbers of this line
            // Widget names carry the block number and then the line number. For example, the
            // second line of block 3 gives the suffix "32", so its widgets are "cbFontSize32",
            // "udX32Cnt", "udX32", "udY32" and "eColor32".
            const QString suffix = QStringLiteral("%1%2").arg(n).arg(line + 1);
            auto *font = new QComboBox(k.group);
            font->setObjectName(QStringLiteral("cbFontSize") + suffix);
            // Index 0 is 32x32 and index 1 is 16x16. These indices are what blockValues stores as
            // Font1 and Font2.
            font->addItems({QStringLiteral("32x32"), QStringLiteral("16x16")});
            const auto spin = [&](const QString &name, int max) {
                auto *s = new QSpinBox(k.group);
                s->setObjectName(name);
                // No wrapping: count and X run from 0 to 100 and Y from 0 to 10. A stored value
                // outside its range is clamped by setValue when the form loads.
                s->setRange(0, max);
                s->setWrapping(false);
                return s;
            };
            auto *count = spin(QStringLiteral("udX%1Cnt").arg(suffix), 100);
            auto *x = spin(QStringLiteral("udX") + suffix, 100);
            auto *y = spin(QStringLiteral("udY") + suffix, 10);
            auto *color = new QLineEdit(k.group);
            color->setObjectName(QStringLiteral("eColor") + suffix);
            color->setMaxLength(20);
            k.cbFontSize[std::size_t(line)] = font;
            k.udXCnt[std::size_t(line)] = count;
            k.udX[std::size_t(line)] = x;
            k.udY[std::size_t(line)] = y;
            k.eColor[std::size_t(line)] = color;
            k.editable << font << count << x << y << color;

            const int r = 1 + line * 3;
            grid->addWidget(label(first + 1, L.numbered(CaptionFamily::FormMessageLabel, caption)), r, 0);
            grid->addWidget(font, r, 1);
            grid->addWidget(label(first + 2, L.numbered(CaptionFamily::FormMessageLabel, caption + 1)), r, 2);
            grid->addWidget(count, r, 3);
            grid->addWidget(label(first + 3, L.numbered(CaptionFamily::FormMessageLabel, caption + 2)), r + 1, 0);
            auto *xRow = new QHBoxLayout;
            xRow->addWidget(x);
            xRow->addWidget(label(first + 4, QStringLiteral("X 8")));
            grid->addLayout(xRow, r + 1, 1);
            grid->addWidget(label(first + 5, L.numbered(CaptionFamily::FormMessageLabel, caption + 3)), r + 1, 2);
            auto *yRow = new QHBoxLayout;
            yRow->addWidget(y);
            yRow->addWidget(label(first + 6, QStringLiteral("X 16")));
            grid->addLayout(yRow, r + 1, 3);
            grid->addWidget(label(first + 7, L.numbered(CaptionFamily::FormMessageLabel, caption + 4)), r + 2, 0);
            grid->addWidget(color, r + 2, 1, 1, 3);
        }
        blocks->addWidget(k.group, b / 2, b % 2);
    }

    auto *signLabel = new QLabel(L.text(Caption::CBSignBoard), this);
    signLabel->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Only the visibility is set here; the box is filled in FormCreate, and only when the setup is
    // multi-sign.
    signLabel->setVisible(m_context.setup.Multi);
    ComboBox1->setVisible(m_context.setup.Multi);
    btnCon = new QPushButton(L.text(Caption::BtnApply), this);
    btnCon->setObjectName(QStringLiteral("btnCon"));
    btnCon->setAutoDefault(false);
    BitBtnCancel = new QPushButton(L.text(Caption::BtnCancel), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setAutoDefault(false);
    connect(btnCon, &QPushButton::clicked, this, &TFormMessageInfo::btnConClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(signLabel);
    bottom->addWidget(ComboBox1);
    bottom->addStretch();
    bottom->addWidget(btnCon);
    bottom->addWidget(BitBtnCancel);
    auto *top = new QVBoxLayout(this);
    top->addLayout(blocks);
    top->addLayout(bottom);
}

void TFormMessageInfo::FormCreate()
{
    if (m_context.setup.Multi)
        fillSignBox(ComboBox1, m_context.signs);
    for (int b = 0; b < 6; ++b) {
        const _STMsgInfoSetup &s = m_context.setup.MsgInfo[b];
        Block &k = m_blocks[std::size_t(b)];
        const int fonts[2] = {s.Font1, s.Font2};
        const int counts[2] = {s.Count1, s.Count2};
        const int xs[2] = {s.XPos1, s.XPos2};
        const int ys[2] = {s.YPos1, s.YPos2};
        const QString colors[2] = {s.ColorData1, s.ColorData2};
        for (std::size_t line = 0; line < 2; ++line) {
            // A stored index beyond the two fonts leaves the box without a choice.
            k.cbFontSize[line]->setCurrentIndex(fonts[line] == 0 || fonts[line] == 1 ? fonts[line] : -1);
            k.udXCnt[line]->setValue(counts[line]);
            k.udX[line]->setValue(xs[line]);
            k.udY[line]->setValue(ys[line]);
            // Stored colour text longer than 20 characters is cut to the field's maximum length.
            k.eColor[line]->setText(trimRight(colors[line]));
        }
        k.cbInfo->setChecked(s.MICheck);
        // setChecked does not emit clicked, so the loaded tick is applied to the block's fields by
        // this direct call.
        cbInfoClick(b);
    }
}

void TFormMessageInfo::cbInfoClick(int block)
{
    const Block &k = m_blocks[std::size_t(block)];
    // The check box itself is not in editable, so an unticked block can always be ticked again.
    for (QWidget *w : k.editable)
        w->setEnabled(k.cbInfo->isChecked());
}

_STMsgInfoSetup TFormMessageInfo::blockValues(int block) const
{
    const Block &k = m_blocks[std::size_t(block)];
    _STMsgInfoSetup s;
    s.MICheck = k.cbInfo->isChecked();
    // The index is -1 when the font box has no choice, and it is stored that way. Fields are read
    // whether or not the block is ticked.
    s.Font1 = k.cbFontSize[0]->currentIndex();
    s.Count1 = k.udXCnt[0]->value();
    s.XPos1 = k.udX[0]->value();
    s.YPos1 = k.udY[0]->value();
    s.ColorData1 = trimRight(k.eColor[0]->text());
    s.Font2 = k.cbFontSize[1]->currentIndex();
    s.Count2 = k.udXCnt[1]->value();
    s.XPos2 = k.udX[1]->value();
    s.YPos2 = k.udY[1]->value();
    s.ColorData2 = trimRight(k.eColor[1]->text());
    return s;
}

void TFormMessageInfo::btnConClick()
{
    btnCon->setEnabled(false);
    // All six blocks are collected; unticked ones carry MICheck false along with their field
    // values.
    std::array<_STMsgInfoSetup, 6> values;
    for (int b = 0; b < 6; ++b)
        values[std::size_t(b)] = blockValues(b);
    // The sign index is -1 when the box was never filled, that is, in a single-sign setup.
    m_sender->apply(values, ComboBox1->currentIndex());
    // The button comes back whatever happened, so the user can try again.
    btnCon->setEnabled(true);
}
