/*
 * Builds the sign control dialog and passes what the user sets to the SignControl it owns. The
 * constructor lays out every widget, some of them hidden, and hooks the busy state and the
 * protocol's light-sensor replies. FormCreate then loads the settings into those widgets. Each
 * button gathers widget values and hands them to m_control. done puts tested signs back unless OK
 * succeeded first.
 */
#include "control/formcontrol.h"

#include "common/keptfocus.h"
#include "common/objectname.h"
#include "common/setup.h"
#include "common/sliderscale.h"
#include "control/signbox.h"
#include "language/flanguage.h"
#include "signlink/signlist.h"
#include "signlink/signprotocol.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Default item of each band's hour list.
const char *const BandDefaults[4] = {"6", "12", "18", "0"};

// Makes object names such as "cbTime1"; callers pass b + 1, so the names count from 1 while the
// arrays count from 0.
QString indexed(const char *stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

} // namespace

// buildControls must run before FormCreate, because FormCreate writes the settings into the
// widgets it creates.
TFormControl::TFormControl(QWidget *owner, const ControlContext &context)
    : QDialog(owner)
    , m_ctx(context)
    , m_control(context)
{
    setObjectName(QStringLiteral("FormControl"));
    buildControls();
    // SignControl calls this hook while a command waits; setBusy locks the dialog for that time.
    m_control.setBusyHook([this](bool busy) { setBusy(busy); });
    // Sensor values show in the two panels whenever the protocol reports them, whichever button
    // asked.
    connect(&m_ctx.protocol, &SignProtocol::lightSensorValues, this, &TFormControl::showSensorValues);
    FormCreate();
}

void TFormControl::buildControls()
{
    const FLanguage &L = m_ctx.language;
    setWindowTitle(L.text(Caption::FormControlCaption));
    auto *main = new QVBoxLayout(this);

    GroupBox1 = named(new QGroupBox(L.text(Caption::FormControlrgBright), this), "GroupBox1");
    auto *brightLayout = new QVBoxLayout(GroupBox1);
    auto *bands = new QGridLayout;
    // Each of the four bands takes two grid rows: row b*2 holds the labels, the hour list, the bar
    // and the edit, and the next row holds the scale under the bar. For example, band 3 (b = 2)
    // uses rows 4 and 5.
    for (int b = 0; b < 4; ++b) {
        const int row = b * 2;
        bands->addWidget(new QLabel(QString::number(b + 1) + L.text(Caption::FormControlrgbLanbel1), GroupBox1), row, 0);
        bands->addWidget(new QLabel(L.text(Caption::FormControlrgbLanbel2), GroupBox1), row, 1);
        cbTime[b] = new QComboBox(GroupBox1);
        cbTime[b]->setObjectName(indexed("cbTime", b + 1));
        cbTime[b]->setEditable(true);
        cbTime[b]->setMinimumWidth(70);
        // The list holds the hours 0 to 23, but the box is editable, so its text may name no item
        // until cbTimeClick snaps it back.
        for (int h = 0; h < 24; ++h)
            cbTime[b]->addItem(QString::number(h));
        // The band defaults are "6", "12", "18" and "0"; FormCreate overwrites them with the
        // stored times.
        cbTime[b]->setCurrentText(QLatin1String(BandDefaults[b]));
        bands->addWidget(cbTime[b], row, 2);
        // activated comes only from a user's choice, so filling the box in code does not run
        // cbTimeClick.
        connect(cbTime[b], &QComboBox::activated, this, [this, b] { cbTimeClick(b); });

        TrackBarR[b] = new QSlider(Qt::Horizontal, GroupBox1);
        TrackBarR[b]->setObjectName(indexed("TrackBarR", b + 1));
        TrackBarR[b]->setRange(0, 255);
        TrackBarR[b]->setMinimumWidth(260);
        bands->addWidget(TrackBarR[b], row, 3);
        // The tick labels match the bar's 0 to 255 range.
        auto *scale = new SliderScale(TrackBarR[b], {0, 32, 64, 96, 128, 160, 192, 224, 255}, GroupBox1);
        scale->setObjectName(indexed("ScaleR", b + 1));
        QFont small = scale->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        scale->setFont(small);
        bands->addWidget(scale, row + 1, 3);
        bands->addWidget(new QLabel(L.text(Caption::FormControlrgbLanbel3), GroupBox1), row, 4);
        eBrightR[b] = new QLineEdit(GroupBox1);
        eBrightR[b]->setObjectName(indexed("eBrightR", b + 1));
        eBrightR[b]->setMaximumWidth(50);
        bands->addWidget(eBrightR[b], row, 5);

        // The band's heading names its three controls for a screen reader.
        const QString band = QString::number(b + 1) + L.text(Caption::FormControlrgbLanbel1);
        cbTime[b]->setAccessibleName(band + QLatin1Char(' ') + L.text(Caption::FormControlrgbLanbel2));
        TrackBarR[b]->setAccessibleName(band);
        eBrightR[b]->setAccessibleName(band + QLatin1Char(' ') + L.either("value", "값"));

        // The second level of each band is kept in the settings only.
        TrackBarG[b] = new QSlider(Qt::Horizontal, GroupBox1);
        TrackBarG[b]->setObjectName(indexed("TrackBarG", b + 1));
        TrackBarG[b]->setRange(0, 255);
        TrackBarG[b]->hide();
        eBrightG[b] = new QLineEdit(GroupBox1);
        eBrightG[b]->setObjectName(indexed("eBrightG", b + 1));
        eBrightG[b]->hide();

        // Each bar and edit pair is wired both ways. A bar move writes its number into the edit,
        // and typing moves the bar through eBrightKeyUp. textEdited fires only for user typing,
        // not for setText, so the two updates cannot loop.
        for (const auto &pair : {std::pair{TrackBarR[b], eBrightR[b]}, std::pair{TrackBarG[b], eBrightG[b]}}) {
            // Plain variables: clang 14 cannot capture structured bindings in a lambda.
            QSlider *bar = pair.first;
            QLineEdit *edit = pair.second;
            connect(bar, &QSlider::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
            connect(edit, &QLineEdit::textEdited, this, [this, edit, bar] { eBrightKeyUp(edit, bar); });
        }
    }
    brightLayout->addLayout(bands);

    auto *sensors = new QHBoxLayout;
    gbCDSRange = named(new QGroupBox(L.text(Caption::FormControlrgCDSR), GroupBox1), "gbCDSRange");
    gbBrightRange = named(new QGroupBox(L.text(Caption::FormControlrgBrightR), GroupBox1), "gbBrightRange");
    // Every spin box takes 0 to 255.
    auto spin = [](QWidget *parent, const char *name) {
        auto *box = named(new QSpinBox(parent), name);
        box->setRange(0, 255);
        return box;
    };
    {
        auto *g = new QGridLayout(gbCDSRange);
        udCDSRangeMin = spin(gbCDSRange, "udCDSRangeMin");
        udCDSRangeMax = spin(gbCDSRange, "udCDSRangeMax");
        g->addWidget(new QLabel(L.text(Caption::FormControlrgCDSRLanbel1), gbCDSRange), 0, 0);
        g->addWidget(udCDSRangeMin, 0, 1);
        g->addWidget(new QLabel(L.text(Caption::FormControlrgCDSRLanbel2), gbCDSRange), 1, 0);
        g->addWidget(udCDSRangeMax, 1, 1);
    }
    {
        auto *g = new QGridLayout(gbBrightRange);
        udBrightRangeLow = spin(gbBrightRange, "udBrightRangeLow");
        // Only the low bound wraps: stepping up from 255 gives 0.
        udBrightRangeLow->setWrapping(true);
        udBrightRangeHigh = spin(gbBrightRange, "udBrightRangeHigh");
        g->addWidget(new QLabel(L.text(Caption::FormControlrgBrightRLanbel1), gbBrightRange), 0, 0);
        g->addWidget(udBrightRangeLow, 0, 1);
        g->addWidget(new QLabel(L.text(Caption::FormControlrgBrightRLanbel2), gbBrightRange), 1, 0);
        g->addWidget(udBrightRangeHigh, 1, 1);
    }
    gbBrightness = named(new QGroupBox(L.text(Caption::FormControlrgBrightness), GroupBox1), "gbBrightness");
    {
        auto *g = new QGridLayout(gbBrightness);
        rbBrightAuto = named(new QRadioButton(L.text(Caption::FormControlrbAuto), gbBrightness), "rbBrightAuto");
        rbBrightMenual = named(new QRadioButton(L.text(Caption::FormControlrbMenual), gbBrightness), "rbBrightMenual");
        // Manual is only the starting choice; FormCreate checks one of the pair from the settings.
        rbBrightMenual->setChecked(true);
        btnCDSRead = named(new QPushButton(QStringLiteral("CDSRead"), gbBrightness), "btnCDSRead");
        auto panel = [this](const char *name) {
            auto *p = named(new QLabel(gbBrightness), name);
            p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            p->setAlignment(Qt::AlignCenter);
            p->setMinimumWidth(50);
            return p;
        };
        PanelCDSRead = panel("PanelCDSRead");
        PanelCDS2Read = panel("PanelCDS2Read");
        g->addWidget(rbBrightAuto, 0, 0);
        g->addWidget(rbBrightMenual, 0, 1);
        g->addWidget(btnCDSRead, 0, 2);
        g->addWidget(new QLabel(L.text(Caption::FormControlrgBrightnessLanbel1), gbBrightness), 1, 0, 1, 2);
        g->addWidget(PanelCDSRead, 1, 2);
        g->addWidget(new QLabel(L.text(Caption::FormControlrgBrightnessLanbel2), gbBrightness), 2, 0, 1, 2);
        g->addWidget(PanelCDS2Read, 2, 2);
    }
    sensors->addWidget(gbCDSRange);
    sensors->addWidget(gbBrightRange);
    sensors->addWidget(gbBrightness, 1);
    brightLayout->addLayout(sensors);

    auto *applyRow = new QHBoxLayout;
    Label17 = named(new QLabel(L.text(Caption::FormControlESpeed), GroupBox1), "Label17");
    eEffectSpeed = named(new QLineEdit(GroupBox1), "eEffectSpeed");
    // The effect speed edit stays hidden, yet it carries the stored EffectSpeed into BrightInput
    // on apply.
    Label17->hide();
    eEffectSpeed->hide();
    Label14 = named(new QLabel(L.text(Caption::CBSignBoard), GroupBox1), "Label14");
    CBDisplay = named(new QComboBox(GroupBox1), "CBDisplay");
    CBDisplay->setMinimumWidth(160);
    // Shown and filled only for Multi setups. Otherwise the box stays empty, so its currentIndex
    // is -1 when BBrghjtConClick passes it on.
    Label14->hide();
    CBDisplay->hide();
    BBrghjtCon = named(new QPushButton(L.text(Caption::BtnApply), GroupBox1), "BBrghjtCon");
    applyRow->addWidget(Label14);
    applyRow->addWidget(CBDisplay);
    applyRow->addStretch(1);
    applyRow->addWidget(BBrghjtCon);
    brightLayout->addLayout(applyRow);
    main->addWidget(GroupBox1);

    RGSC = named(new QGroupBox(L.text(Caption::FormControlrgScreen), this), "RGSC");
    auto *screen = new QVBoxLayout(RGSC);
    auto *items = new QHBoxLayout;
    m_screenItems = new QButtonGroup(this);
    // The four items get ids 0 to 3 in the group, and none starts checked, so checkedId() is -1
    // until the user picks one.
    const char *const screenItems[] = {"Clear", "Yellow", "Green", "Red"};
    for (int i = 0; i < 4; ++i) {
        auto *item = new QRadioButton(QLatin1String(screenItems[i]), RGSC);
        item->setObjectName(QStringLiteral("RGSC%1").arg(i));
        m_screenItems->addButton(item, i);
        items->addWidget(item);
    }
    screen->addLayout(items);
    auto *screenRow = new QHBoxLayout;
    cbReverse = named(new QCheckBox(L.text(Caption::FormControlReverse), RGSC), "cbReverse");
    // The hidden reverse box still carries the stored Reverse value to Confirm on OK.
    cbReverse->hide();
    Label32 = named(new QLabel(L.text(Caption::CBSignBoard), RGSC), "Label32");
    ComboBox1 = named(new QComboBox(RGSC), "ComboBox1");
    ComboBox1->setMinimumWidth(160);
    Label32->hide();
    ComboBox1->hide();
    BClearCon = named(new QPushButton(L.text(Caption::BtnApply), RGSC), "BClearCon");
    screenRow->addWidget(Label32);
    screenRow->addWidget(ComboBox1);
    screenRow->addStretch(1);
    screenRow->addWidget(BClearCon);
    screen->addLayout(screenRow);
    main->addWidget(RGSC);

    // The address change: nothing shows these.
    auto *addressRow = new QHBoxLayout;
    Label15 = named(new QLabel(QStringLiteral("Current Address :"), this), "Label15");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Label16 = named(new QLabel(QStringLiteral("Change Address :"), this), "Label16");
    Edit2 = named(new QLineEdit(this), "Edit2");
    // Both address edits accept at most two characters.
    Edit1->setMaxLength(2);
    Edit2->setMaxLength(2);
    btnChangeAddress = named(new QPushButton(QStringLiteral("적용(&P)"), this), "btnChangeAddress");
    // Each address widget is added to the row and hidden right away.
    for (QWidget *w : std::initializer_list<QWidget *>{Label15, Edit1, Label16, Edit2, btnChangeAddress}) {
        addressRow->addWidget(w);
        w->hide();
    }
    main->addLayout(addressRow);

    auto *okRow = new QHBoxLayout;
    BSave = named(new QPushButton(L.text(Caption::BtnCon), this), "BSave");
    okRow->addStretch(1);
    okRow->addWidget(BSave);
    main->addLayout(okRow);

    connect(BBrghjtCon, &QPushButton::clicked, this, &TFormControl::BBrghjtConClick);
    connect(BClearCon, &QPushButton::clicked, this, &TFormControl::BClearConClick);
    connect(btnCDSRead, &QPushButton::clicked, this, &TFormControl::btnCDSReadClick);
    connect(btnChangeAddress, &QPushButton::clicked, this, &TFormControl::btnChangeAddressClick);
    connect(BSave, &QPushButton::clicked, this, &TFormControl::BSaveClick);
}

// Places the dialog 50 pixels right of and 150 below the owner's top-left corner; an owner at
// (100, 80) puts it at (150, 230).
void TFormControl::FormCreate()
{
    const _STSetup &s = m_ctx.setup;
    if (QWidget *owner = parentWidget())
        move(owner->geometry().left() + 50, owner->geometry().top() + 150);
    const std::array<int, 4> red{s.BrightR1, s.BrightR2, s.BrightR3, s.BrightR4};
    const std::array<int, 4> green{s.BrightG1, s.BrightG2, s.BrightG3, s.BrightG4};
    const std::array<QString, 4> times{s.btTime1, s.btTime2, s.btTime3, s.btTime4};
    for (int b = 0; b < 4; ++b) {
        // Each edit gets the bar's value rather than the stored one, because setValue clamps: a
        // stored 300 leaves the bar at 255 and the edit showing "255". The explicit setText also
        // covers a value equal to the bar's start, which emits no valueChanged.
        TrackBarR[b]->setValue(red[b]);
        eBrightR[b]->setText(QString::number(TrackBarR[b]->value()));
        TrackBarG[b]->setValue(green[b]);
        eBrightG[b]->setText(QString::number(TrackBarG[b]->value()));
        cbTime[b]->setCurrentText(times[b]);
    }
    (s.BrightnessAuto ? rbBrightAuto : rbBrightMenual)->setChecked(true);
    udCDSRangeMin->setValue(s.CDSMin);
    udCDSRangeMax->setValue(s.CDSMax);
    udBrightRangeLow->setValue(s.BrightLow);
    udBrightRangeHigh->setValue(s.BrightHigh);
    eEffectSpeed->setText(QString::number(s.EffectSpeed));
    cbReverse->setChecked(s.Reverse);

    // The sensor range and brightness mode groups show only when AutoBright is set.
    gbCDSRange->setVisible(s.AutoBright);
    gbBrightRange->setVisible(s.AutoBright);
    gbBrightness->setVisible(s.AutoBright);

    // With Multi, both sign lists are shown and filled from the same sign list. ComboBox1 serves
    // both the screen test and the sensor read.
    if (s.Multi) {
        for (auto [label, box] : {std::pair{Label14, CBDisplay}, std::pair{Label32, ComboBox1}}) {
            label->show();
            box->show();
            fillSignBox(box, m_ctx.signs);
        }
    }
    // The size is recomputed after the visibility changes above.
    adjustSize();
}

// An empty edit leaves the bar alone, so the user can clear the field and type anew. Text is
// trimmed on the right and parsed; text that is not a number gives 0. The bar clamps the value,
// and the clamped number is written back: "300" becomes 255 and the edit then shows "255".
void TFormControl::eBrightKeyUp(QLineEdit *edit, QSlider *bar)
{
    if (edit->text().isEmpty())
        return;
    bool ok = false;
    const int value = trimRight(edit->text()).toInt(&ok);
    // The bar keeps its range; its change handler writes the position back.
    bar->setValue(ok ? value : 0);
    edit->setText(QString::number(bar->value()));
}

// Selects the item whose text exactly matches what was typed, otherwise the band's default item.
// For example, band 2 with "25" typed finds no item and falls back to "12", which is index 12.
void TFormControl::cbTimeClick(int band)
{
    QComboBox *box = cbTime[band];
    const int item = box->findText(box->currentText());
    box->setCurrentIndex(item >= 0 ? item : box->findText(QLatin1String(BandDefaults[band])));
}

void TFormControl::setBusy(bool busy)
{
    // The whole dialog waits; the keyboard's place is kept for the user (taken
    // before a button is disabled, given back once the buttons are enabled).
    if (busy)
        m_keptFocus.setWindowEnabled(this, false);
    // The buttons too, so a second operation cannot start while one waits.
    BBrghjtCon->setEnabled(!busy);
    BClearCon->setEnabled(!busy);
    btnCDSRead->setEnabled(!busy);
    if (!busy)
        m_keptFocus.setWindowEnabled(this, true);
}

void TFormControl::showSensorValues(int cdsRead, int cds2Read)
{
    PanelCDSRead->setText(QString::number(cdsRead));
    PanelCDS2Read->setText(QString::number(cds2Read));
}

void TFormControl::BBrghjtConClick()
{
    // Every band's hidden second level and the hidden effect speed go out with the visible values.
    BrightInput in;
    for (int b = 0; b < 4; ++b) {
        in.red[b] = TrackBarR[b]->value();
        in.green[b] = TrackBarG[b]->value();
        in.times[b] = cbTime[b]->currentText();
    }
    in.autoMode = rbBrightAuto->isChecked();
    in.cdsMin = udCDSRangeMin->value();
    in.cdsMax = udCDSRangeMax->value();
    in.brightLow = udBrightRangeLow->value();
    in.brightHigh = udBrightRangeHigh->value();
    in.effectSpeed = eEffectSpeed->text();
    m_control.ApplyBright(CBDisplay->currentIndex(), in);
}

void TFormControl::BClearConClick()
{
    // The sign index comes from ComboBox1, and the colour is the checked id, or -1 when no item is
    // chosen.
    m_control.ScreenTest(ComboBox1->currentIndex(), m_screenItems->checkedId());
}

void TFormControl::btnCDSReadClick()
{
    // This uses the same sign list as the screen test, not CBDisplay. The reply reaches
    // showSensorValues through the protocol signal.
    m_control.ReadSensor(ComboBox1->currentIndex());
}

void TFormControl::btnChangeAddressClick()
{
    // Both address texts go out as typed, at most two characters each.
    m_control.ChangeAddress(Edit1->text(), Edit2->text());
}

void TFormControl::BSaveClick()
{
    // While another command holds the link nothing is sent or kept: the
    // dialog stays open and the status bar says why.
    if (!m_control.Confirm(cbReverse->isChecked()))
        return;
    // The flag is set before accept so that done skips the restore.
    m_confirmed = true;
    accept();
}

// QDialog sends accept, reject and the close box through done, so this one place sees every way
// the dialog closes. m_confirmed is set only by a successful BSaveClick.
void TFormControl::done(int result)
{
    // Cancel and the close box skip OK's display command, but a sign left
    // showing a test colour is put back all the same.
    if (!m_confirmed)
        m_control.RestoreTestedSigns();
    QDialog::done(result);
}
