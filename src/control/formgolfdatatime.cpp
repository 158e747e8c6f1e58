/*
 * Edits the data-file polling settings held in the shared setup and drives the DataFileFeed with
 * them. The settings are the period in seconds, automatic or manual polling, and the data file's
 * path. The constructor builds the controls and then loads them from the setup. OK writes the
 * period and the mode back only when the period parses as a whole number, switches the feed's
 * timer to match and resets its TimerCnt. In manual mode the send button asks the feed to send at
 * once. A file chosen through the chooseFile callback goes to the feed immediately, whatever
 * happens to the dialog afterwards.
 */
#include "control/formgolfdatatime.h"

#include "common/setup.h"
#include "control/datafilefeed.h"
#include "language/flanguage.h"
#include "platform/trim.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormGolfDataTime::TFormGolfDataTime(QWidget *owner, _STSetup &setup, const FLanguage &language, DataFileFeed &feed,
                                     const QString &sysDir)
    : QDialog(owner)
    , m_setup(setup)
    , m_language(language)
    , m_feed(feed)
    , m_sysDir(sysDir)
{
    setObjectName(QStringLiteral("FormGolfDataTime"));
    buildControls();
    FormCreate();
}

void TFormGolfDataTime::buildControls()
{
    const FLanguage &L = m_language;
    setWindowTitle(L.text(Caption::FormServerDataTimeCaption));
    auto *main = new QVBoxLayout(this);
    auto *label1 = new QLabel(L.text(Caption::FormServerDataTimeLabel1), this);
    label1->setObjectName(QStringLiteral("Label1"));
    main->addWidget(label1);
    auto *period = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAlignment(Qt::AlignRight);
    Edit1->setMaximumWidth(100);
    auto *label2 = new QLabel(QStringLiteral("초"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    period->addWidget(Edit1);
    period->addWidget(label2);
    period->addStretch(1);
    main->addLayout(period);

    auto *rgAuto = new QGroupBox(QStringLiteral("데이터"), this);
    rgAuto->setObjectName(QStringLiteral("rgAuto"));
    auto *rg = new QHBoxLayout(rgAuto);
    rgAutoManual = new QRadioButton(L.text(Caption::FormServerDataTimergAutoItem1), rgAuto);
    rgAutoAuto = new QRadioButton(L.text(Caption::FormServerDataTimergAutoItem2), rgAuto);
    rgAutoManual->setObjectName(QStringLiteral("rgAutoItem0"));
    rgAutoAuto->setObjectName(QStringLiteral("rgAutoItem1"));
    rg->addWidget(rgAutoManual);
    rg->addWidget(rgAutoAuto);
    BtnSend = new QPushButton(QStringLiteral("전송(&S)"), this);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    // Starts disabled; rgAutoClick, called from FormCreate, decides from the mode whether it is
    // enabled.
    BtnSend->setEnabled(false);
    BtnSend->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(rgAuto, 1);
    row->addWidget(BtnSend);
    main->addLayout(row);

    auto *pathLabel = new QLabel(L.text(Caption::FormServerDataTimeLabel2), this);
    main->addWidget(pathLabel);
    auto *path = new QHBoxLayout;
    LabeledEditPath = new QLineEdit(this);
    LabeledEditPath->setObjectName(QStringLiteral("LabeledEditPath"));
    LabeledEditPath->setMinimumWidth(280);
    pathLabel->setBuddy(LabeledEditPath);
    SpeedButtonPath = new QPushButton(QStringLiteral("..."), this);
    SpeedButtonPath->setObjectName(QStringLiteral("SpeedButtonPath"));
    SpeedButtonPath->setAutoDefault(false);
    SpeedButtonPath->setToolTip(L.either("Choose the data file", "데이터 파일 선택"));
    path->addWidget(LabeledEditPath, 1);
    path->addWidget(SpeedButtonPath);
    main->addLayout(path);

    auto *buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton(L.text(Caption::BtnCon), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnCancel = new QPushButton(L.text(Caption::BtnCancel), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnOk->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    main->addLayout(buttons);

    // Only the manual button is wired. The two radio buttons share a parent and are therefore
    // mutually exclusive, so every switch of mode toggles the manual button one way or the other.
    connect(rgAutoManual, &QRadioButton::toggled, this, &TFormGolfDataTime::rgAutoClick);
    connect(BtnSend, &QPushButton::clicked, this, &TFormGolfDataTime::BtnSendClick);
    connect(SpeedButtonPath, &QPushButton::clicked, this, &TFormGolfDataTime::SpeedButtonPathClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormGolfDataTime::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormGolfDataTime::FormCreate()
{
    Edit1->setText(QString::number(m_setup.ReceiveGolfTime));
    (m_setup.ReceiveAuto ? rgAutoAuto : rgAutoManual)->setChecked(true);
    LabeledEditPath->setText(trimRight(m_setup.DataFile));
    // This direct call is needed when the auto button was the one checked, because the manual
    // button then never toggles and no signal has set the send button.
    rgAutoClick();
}

void TFormGolfDataTime::rgAutoClick()
{
    BtnSend->setEnabled(rgAutoManual->isChecked());
}

void TFormGolfDataTime::BitBtnOkClick()
{
    bool ok = false;
    // Trailing spaces are dropped before parsing. Any integer passes, zero and negatives included,
    // while text such as "30s" or an empty field fails. On failure OK changes nothing, not even
    // the mode.
    const int period = trimRight(Edit1->text()).toInt(&ok);
    if (!ok)
        return; // no number: nothing changes
    m_setup.ReceiveGolfTime = period;
    m_setup.ReceiveAuto = rgAutoAuto->isChecked();
    // The feed's timer follows the chosen mode, and its TimerCnt is set back to 0.
    m_feed.setTimerOn(m_setup.ReceiveAuto);
    m_feed.TimerCnt = 0;
}

void TFormGolfDataTime::BtnSendClick()
{
    // The button is disabled during the send. rgAutoClick then enables it again only if manual
    // mode is still checked.
    BtnSend->setEnabled(false);
    m_feed.sendNow();
    rgAutoClick();
}

void TFormGolfDataTime::SpeedButtonPathClick()
{
    ModalSeam::FileRequest request;
    request.title = m_language.either("Open Data File", "데이터 파일 열기");
    request.filter = QStringLiteral("Data File (*.txt *.dat);;All files (*)");
    const QString current = LabeledEditPath->text();
    // An empty path, or one that is a single space, opens the chooser in m_sysDir; any other path
    // is passed as the starting folder.
    request.folder = (current.isEmpty() || current == QLatin1String(" ")) ? m_sysDir : current;
    // If no chooseFile is set, the result is an empty string and nothing changes.
    const QString chosen = chooseFile ? chooseFile(request) : QString();
    if (chosen.isEmpty())
        return;
    // Taken at once, whatever the dialog's later apply or cancel.
    LabeledEditPath->setText(chosen);
    m_feed.setDataFile(chosen);
}
