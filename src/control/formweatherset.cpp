/*
 * A dialog that edits the weather settings stored in the shared _STSetup reference and the
 * WeatherFeed's automatic-fetch switch. FormCreate fills the region lists from the feed's tables,
 * then selects the stored regions and fills the server fields. Apply writes the trimmed values
 * back and leaves the dialog open. OK applies and then accepts, and Cancel rejects without writing
 * anything. Send starts a manual fetch. rgAutoClick keeps Send enabled only in manual mode while
 * no fetch is running, and it runs again on each toggle and when the feed reports fetchDone.
 */
#include "control/formweatherset.h"

#include "common/setup.h"
#include "control/weatherfeed.h"
#include "platform/trim.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormWeatherSet::TFormWeatherSet(QWidget *owner, _STSetup &setup, WeatherFeed &feed)
    : QDialog(owner)
    , m_setup(setup)
    , m_feed(feed)
{
    setObjectName(QStringLiteral("FormWeatherSet"));
    setWindowTitle(QStringLiteral("FormWeatherSet"));
    buildControls();
    FormCreate();
}

void TFormWeatherSet::buildControls()
{
    // The lambda sets an object name and returns the same widget, so a label can be named inline
    // inside addRow.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    WeatherBox = new QComboBox(this);
    SidoEnvBox = new QComboBox(this);
    InChunEnvBox = new QComboBox(this);
    named(WeatherBox, "WeatherBox");
    named(SidoEnvBox, "SidoEnvBox");
    named(InChunEnvBox, "InChunEnvBox");
    form->addRow(named(new QLabel(QStringLiteral("기상 지역 설정"), this), "Label2"), WeatherBox);
    form->addRow(named(new QLabel(QStringLiteral("환경 지역 설정"), this), "Label1"));
    form->addRow(named(new QLabel(QStringLiteral("시 / 도"), this), "Label3"), SidoEnvBox);
    form->addRow(named(new QLabel(QStringLiteral("구(동) / 군"), this), "Label4"), InChunEnvBox);
    edServerHost = new QLineEdit(this);
    edServerID = new QLineEdit(this);
    edServerPass = new QLineEdit(this);
    named(edServerHost, "edServerHost");
    named(edServerID, "edServerID");
    named(edServerPass, "edServerPass");
    edServerPass->setEchoMode(QLineEdit::Password);
    form->addRow(named(new QLabel(QStringLiteral("서버 주소 :"), this), "Label5"), edServerHost);
    form->addRow(named(new QLabel(QStringLiteral("서버 ID       :"), this), "Label6"), edServerID);
    form->addRow(named(new QLabel(QStringLiteral("서버 Pass :"), this), "Label7"), edServerPass);
    main->addLayout(form);

    auto *rgAuto = new QGroupBox(QStringLiteral("서버데이터"), this);
    rgAuto->setObjectName(QStringLiteral("rgAuto"));
    auto *rg = new QHBoxLayout(rgAuto);
    rgAutoManual = new QRadioButton(QStringLiteral("수동"), rgAuto);
    rgAutoAuto = new QRadioButton(QStringLiteral("자동"), rgAuto);
    named(rgAutoManual, "rgAutoItem0");
    named(rgAutoAuto, "rgAutoItem1");
    rg->addWidget(rgAutoManual);
    rg->addWidget(rgAutoAuto);
    main->addWidget(rgAuto);

    auto *buttons = new QHBoxLayout;
    BtnSend = new QPushButton(QStringLiteral("전송(&S)"), this);
    BitBtnOk = new QPushButton(QStringLiteral("적용(&A)"), this);
    BSave = new QPushButton(QStringLiteral("확인(&O)"), this);
    BitBtnCancel = new QPushButton(QStringLiteral("취소 (&C)"), this);
    named(BtnSend, "BtnSend");
    named(BitBtnOk, "BitBtnOk");
    named(BSave, "BSave");
    named(BitBtnCancel, "BitBtnCancel");
    // Send starts disabled. rgAutoClick decides its state once FormCreate has set the mode.
    BtnSend->setEnabled(false);
    for (QPushButton *b : {BtnSend, BitBtnOk, BSave, BitBtnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    // The two radio buttons share a group box, so checking either one toggles the manual button.
    // This single connection therefore covers both.
    connect(rgAutoManual, &QRadioButton::toggled, this, &TFormWeatherSet::rgAutoClick);
    connect(BtnSend, &QPushButton::clicked, this, &TFormWeatherSet::BtnSendClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormWeatherSet::BitBtnOkClick);
    connect(BSave, &QPushButton::clicked, this, &TFormWeatherSet::BSaveClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Once a fetch ends, Send is re-evaluated so that manual mode can fetch again.
    connect(&m_feed, &WeatherFeed::fetchDone, this, [this] { rgAutoClick(); });
}

void TFormWeatherSet::FormCreate()
{
    // Clearing the boxes first means that calling FormCreate again does not add duplicate entries.
    WeatherBox->clear();
    SidoEnvBox->clear();
    InChunEnvBox->clear();
    const WeatherTables &t = m_feed.tables();
    // The loop stops at the first weather record with a blank name. Environment names at the same
    // index are added only when they are not blank. For example, if records 0 to 2 are named and
    // record 3 is blank, both weather boxes get three entries, and the environment box gets at
    // most three.
    for (int k = 0; k < WeatherData::RecordCount; ++k) {
        const QString weather = trimRight(t.WeatherRecs()[k].RegionName);
        if (weather.isEmpty())
            break;
        WeatherBox->addItem(weather);
        SidoEnvBox->addItem(weather);
        const QString env = trimRight(t.EnvRecs()[k].RegionName);
        if (!env.isEmpty())
            InChunEnvBox->addItem(env);
    }
    // Matching is exact and case-sensitive, and a name not in the list selects nothing (index -1).
    // Apply stores the names trimmed, so a name saved here matches again the next time.
    WeatherBox->setCurrentIndex(WeatherBox->findText(m_setup.WeatherRegion, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // SidoEnvBox holds the same entries as WeatherBox, so an index found in WeatherBox selects the
    // same name in SidoEnvBox.
    SidoEnvBox->setCurrentIndex(WeatherBox->findText(QStringLiteral("인천"), Qt::MatchExactly | Qt::MatchCaseSensitive));
    InChunEnvBox->setCurrentIndex(InChunEnvBox->findText(m_setup.EnvRegion, Qt::MatchExactly | Qt::MatchCaseSensitive));
    edServerHost->setText(trimRight(m_setup.ServerHost));
    edServerID->setText(trimRight(m_setup.ServerID));
    edServerPass->setText(trimRight(m_setup.ServerPass));
    (m_feed.autoFetch() ? rgAutoAuto : rgAutoManual)->setChecked(true);
    // Checking the automatic button leaves the manual button unchecked without emitting toggled,
    // so Send's state is set here explicitly.
    rgAutoClick();
}

void TFormWeatherSet::rgAutoClick()
{
    // Send stays off in automatic mode, and it stays off while a fetch is already running.
    BtnSend->setEnabled(rgAutoManual->isChecked() && !m_feed.fetching());
}

void TFormWeatherSet::BitBtnOkClick()
{
    // The region lists and the fields are trimmed on the right both when they are loaded and when
    // they are saved.
    m_setup.WeatherRegion = trimRight(WeatherBox->currentText());
    m_setup.EnvRegion = trimRight(InChunEnvBox->currentText());
    m_setup.ServerHost = trimRight(edServerHost->text());
    m_setup.ServerID = trimRight(edServerID->text());
    m_setup.ServerPass = trimRight(edServerPass->text());
    // This switch is the weather feed's own: the polled data file keeps ReceiveAuto.
    m_feed.setAutoFetch(rgAutoAuto->isChecked());
}

void TFormWeatherSet::BSaveClick()
{
    // Applying first means that OK saves exactly what Apply would, and then closes the dialog.
    BitBtnOkClick();
    accept();
}

void TFormWeatherSet::BtnSendClick()
{
    // Send is disabled only when FetchWeatherData returns true. If the fetch does not start, the
    // button stays usable.
    if (m_feed.FetchWeatherData())
        BtnSend->setEnabled(false); // again once the fetch has ended
}
