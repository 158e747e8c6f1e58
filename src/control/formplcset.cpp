/*
 * A dialog for the PLC settings: five columns, each pairing a start-address field with a
 * data-length field. FormCreate fills the ten fields from the setup's PLCAddr and PLCLen entries,
 * and shows the sign chooser only for a multi-sign setup. Apply reads all ten fields as text and
 * passes them, with the chosen sign, to the dialog's SignControl, and the dialog stays open.
 * Cancel rejects without sending.
 */
#include "control/formplcset.h"

#include "common/setup.h"
#include "control/signbox.h"
#include "language/flanguage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormPLCSet::TFormPLCSet(QWidget *owner, const ControlContext &context)
    : QDialog(owner)
    , m_ctx(context)
    , m_control(context)
{
    setObjectName(QStringLiteral("FormPLCSet"));
    buildControls();
    // While the control reports busy, both Apply and the whole dialog are disabled, so no second
    // send can start until the current one ends.
    m_control.setBusyHook([this](bool busy) {
        BitBtnOk->setEnabled(!busy);
        setEnabled(!busy);
    });
    FormCreate();
}

void TFormPLCSet::buildControls()
{
    const FLanguage &L = m_ctx.language;
    setWindowTitle(L.text(Caption::FormPLCSetCaption));
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Grid column 0 holds the two row labels, so field column c goes into grid column c + 1.
    // Headings take numbered captions 3 to 7, and the fields are named 1 to 5. For example, c = 0
    // gives heading Label3 above ePLCAddr1 and ePLCLen1.
    for (int c = 0; c < 5; ++c) {
        auto *heading = new QLabel(L.numbered(CaptionFamily::FormPLCSetLabel, c + 3), this);
        heading->setObjectName(QStringLiteral("Label%1").arg(c + 3));
        heading->setAlignment(Qt::AlignCenter);
        heading->setVisible(c != 4); // the Error column's fields stay, its heading does not
        grid->addWidget(heading, 0, c + 1);
        ePLCAddr[c] = new QLineEdit(this);
        ePLCAddr[c]->setObjectName(QStringLiteral("ePLCAddr%1").arg(c + 1));
        ePLCLen[c] = new QLineEdit(this);
        ePLCLen[c]->setObjectName(QStringLiteral("ePLCLen%1").arg(c + 1));
        for (QLineEdit *field : {ePLCAddr[c], ePLCLen[c]}) {
            field->setAlignment(Qt::AlignCenter);
            field->setMaximumWidth(90);
        }
        grid->addWidget(ePLCAddr[c], 1, c + 1);
        grid->addWidget(ePLCLen[c], 2, c + 1);
    }
    grid->addWidget(new QLabel(L.text(Caption::FormPLCSetLabel1), this), 1, 0);
    grid->addWidget(new QLabel(L.text(Caption::FormPLCSetLabel2), this), 2, 0);
    main->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    Label8 = new QLabel(L.text(Caption::CBSignBoard), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    CBDisplay = new QComboBox(this);
    CBDisplay->setObjectName(QStringLiteral("CBDisplay"));
    CBDisplay->setMinimumWidth(150);
    // These stay hidden unless FormCreate finds a multi-sign setup.
    Label8->hide();
    CBDisplay->hide();
    // Designed in Korean; the caption table has them in English.
    BitBtnOk = new QPushButton(L.isKorean() ? QStringLiteral("적용(&A)") : QLatin1Char('&') + L.text(Caption::BtnApply),
                               this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    // With auto-default off, Apply is not pressed by Enter when it has focus.
    BitBtnOk->setAutoDefault(false);
    BitBtnCancel = new QPushButton(
        L.isKorean() ? QStringLiteral("취소 (&C)") : QLatin1Char('&') + L.text(Caption::BtnCancel), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    bottom->addWidget(Label8);
    bottom->addWidget(CBDisplay);
    bottom->addStretch(1);
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BitBtnCancel);
    main->addLayout(bottom);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormPLCSet::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormPLCSet::FormCreate()
{
    // The five setup entries fill the columns in order, with no conversion of the text.
    for (int n = 0; n < 5; ++n) {
        ePLCAddr[n]->setText(m_ctx.setup.PLCAddr[n]);
        ePLCLen[n]->setText(m_ctx.setup.PLCLen[n]);
    }
    if (m_ctx.setup.Multi) {
        Label8->show();
        CBDisplay->show();
        fillSignBox(CBDisplay, m_ctx.signs);
    }
    adjustSize();
}

void TFormPLCSet::BitBtnOkClick()
{
    std::array<QString, 5> addr, len;
    for (int n = 0; n < 5; ++n) {
        addr[n] = ePLCAddr[n]->text();
        len[n] = ePLCLen[n]->text();
    }
    // In a single-sign setup the combo box is never filled, so the index passed here is -1.
    m_control.SendPlc(CBDisplay->currentIndex(), addr, len);
}
