// The data feeds' dialogs: weather settings, data time and production data.
#include "feedtesthelpers.h"

#include "control/formgolfdatatime.h"
#include "control/formmrinput.h"
#include "control/formweatherset.h"
#include "control/weatherdata.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Each test builds its own feed on the harness context and opens one form over h.setup, whose
// fields it reads back after clicking.
class FeedForms : public ::testing::Test
{
protected:
    void SetUp() override { h.startFeeds(0); }
    // A missing object name is recorded as a failure that names the widget.
    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Clears the edit, then sends real key clicks, so the edit's signals fire as they would for
    // typing.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    // Fills the feed's tables with two weather records and two environment records. The later
    // steps pick the second of each: weather index 1 and EnvRegion.
    void fillTables(WeatherFeed &feed)
    {
        _STWeatherRec a, b;
        a.RegionName = QStringLiteral("서울");
        b.RegionName = QStringLiteral("인천");
        _STEnvRec e, f;
        e.RegionName = QStringLiteral("중구");
        f.RegionName = QStringLiteral("남동구");
        feed.tables().setWeatherBytes(a.serialize() + b.serialize());
        feed.tables().setEnvBytes(e.serialize() + f.serialize());
    }
    FeedHarness h;
};

} // namespace

// The form opens with no weather region chosen, and the environment boxes show EnvRegion's entry.
// Send is enabled while the manual choice is selected.
TEST_F(FeedForms, WeatherSettingsListRegionsAndApply)
{
    WeatherFeed feed(*h.context);
    fillTables(feed);
    h.setup.EnvRegion = QStringLiteral("남동구");
    h.setup.ReceiveAuto = true; // the polled file's switch: the weather dialog leaves it alone
    TFormWeatherSet form(nullptr, h.setup, feed);
    form.show();
    auto *weather = child<QComboBox>(&form, "WeatherBox");
    EXPECT_EQ(weather->count(), 2);
    EXPECT_EQ(weather->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(&form, "SidoEnvBox")->currentText(), QStringLiteral("인천"));
    EXPECT_EQ(child<QComboBox>(&form, "InChunEnvBox")->currentText(), QStringLiteral("남동구"));
    auto *pass = child<QLineEdit>(&form, "edServerPass");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    auto *send = child<QPushButton>(&form, "BtnSend");
    EXPECT_TRUE(send->isEnabled()); // manual

    weather->setCurrentIndex(1);
    // The trailing space must be trimmed from the stored host.
    type(child<QLineEdit>(&form, "edServerHost"), QStringLiteral("127.0.0.1:2121 "));
    type(child<QLineEdit>(&form, "edServerID"), QStringLiteral("user"));
    type(pass, QStringLiteral("pw"));
    // Choosing automatic fetching disables Send at once.
    child<QRadioButton>(&form, "rgAutoItem1")->setChecked(true);
    EXPECT_FALSE(send->isEnabled());
    // OK stores the region and server fields, turns on auto fetch and BootFirst, and starts the
    // boot timer.
    child<QPushButton>(&form, "BitBtnOk")->click();
    EXPECT_EQ(h.setup.WeatherRegion, QStringLiteral("인천"));
    EXPECT_EQ(h.setup.ServerHost, QStringLiteral("127.0.0.1:2121"));
    EXPECT_EQ(h.setup.ServerID, QStringLiteral("user"));
    EXPECT_EQ(h.setup.ServerPass, QStringLiteral("pw"));
    EXPECT_TRUE(feed.autoFetch());
    EXPECT_TRUE(feed.BootFirst);
    EXPECT_TRUE(WeatherFeedProbe::bootTimerOn(feed));
    EXPECT_TRUE(h.setup.ReceiveAuto);

    // Back to manual, BSave stops the boot timer and closes the form.
    child<QRadioButton>(&form, "rgAutoItem0")->setChecked(true);
    child<QPushButton>(&form, "BSave")->click();
    EXPECT_FALSE(WeatherFeedProbe::bootTimerOn(feed));
    EXPECT_TRUE(h.setup.ReceiveAuto);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FeedForms, DataTimeApplyAndFileChoice)
{
    DataFileFeed feed(*h.context);
    h.setup.ReceiveGolfTime = 60;
    h.setup.DataFile = QStringLiteral("text.dat");
    TFormGolfDataTime form(nullptr, h.setup, h.language, feed, h.sysDir);
    form.show();
    auto *period = child<QLineEdit>(&form, "Edit1");
    EXPECT_EQ(period->text(), QStringLiteral("60"));
    EXPECT_EQ(child<QLineEdit>(&form, "LabeledEditPath")->text(), QStringLiteral("text.dat"));
    EXPECT_TRUE(child<QPushButton>(&form, "BtnSend")->isEnabled());

    // A non-numeric period keeps the stored 60. Even with the auto choice checked, ReceiveAuto
    // ends up false and the timer stays off.
    type(period, QStringLiteral("abc"));
    child<QRadioButton>(&form, "rgAutoItem1")->setChecked(true);
    EXPECT_FALSE(child<QPushButton>(&form, "BtnSend")->isEnabled());
    child<QPushButton>(&form, "BitBtnOk")->click();
    EXPECT_EQ(h.setup.ReceiveGolfTime, 60);
    EXPECT_FALSE(h.setup.ReceiveAuto);
    EXPECT_FALSE(DataFileFeedProbe::timerOn(feed));

    type(period, QStringLiteral("30"));
    // The preset TimerCnt shows that a valid OK restarts the count at 0.
    feed.TimerCnt = 12;
    child<QPushButton>(&form, "BitBtnOk")->click();
    EXPECT_EQ(h.setup.ReceiveGolfTime, 30);
    EXPECT_TRUE(h.setup.ReceiveAuto);
    EXPECT_TRUE(DataFileFeedProbe::timerOn(feed));
    EXPECT_EQ(feed.TimerCnt, 0);

    // chooseFile stands in for the file dialog. The stub records the request for the title check,
    // and its path goes to both DataFile and the edit.
    ModalSeam::FileRequest asked;
    form.chooseFile = [&](const ModalSeam::FileRequest &r) {
        asked = r;
        return QStringLiteral("/data/env/text.dat");
    };
    child<QPushButton>(&form, "SpeedButtonPath")->click();
    EXPECT_EQ(asked.title, QStringLiteral("Open Data File"));
    EXPECT_EQ(h.setup.DataFile, QStringLiteral("/data/env/text.dat"));
    EXPECT_EQ(child<QLineEdit>(&form, "LabeledEditPath")->text(), QStringLiteral("/data/env/text.dat"));
}

// Sending by hand reads the 100-byte file and puts exactly one 'U' frame of 246 data bytes on the
// sign. DataTime must stay unchanged and Send must stay enabled.
TEST_F(FeedForms, DataTimeHandSendGoesToTheSign)
{
    DataFileFeed feed(*h.context);
    const QString path = h.dir.filePath(QStringLiteral("env.dat"));
    ASSERT_TRUE(h.writeFile(path, QByteArray(100, '\0')));
    h.setup.DataFile = path;
    TFormGolfDataTime form(nullptr, h.setup, h.language, feed, h.sysDir);
    form.show();
    const QString stamp = h.setup.DataTime;
    child<QPushButton>(&form, "BtnSend")->click();
    ASSERT_EQ(h.sign.frames().size(), 1);
    EXPECT_EQ(h.sign.frames().first().command, 'U');
    EXPECT_EQ(h.sign.frames().first().data.size(), 246);
    EXPECT_EQ(h.setup.DataTime, stamp);
    EXPECT_TRUE(child<QPushButton>(&form, "BtnSend")->isEnabled());
}

TEST_F(FeedForms, ProductionDialogShowsAndStoresTheFigures)
{
    h.setup.DataFile = QStringLiteral("text.dat");
    // The figures are text fields inside a 540-byte block. The form reads it from sysDir joined
    // with DataFile: Edit1 shows Quantity, Edit3 WorkRate and Edit2 PerHour.
    QByteArray block(540, '\0');
    ProductionData::setField(block, ProductionData::Quantity, QStringLiteral("1200"));
    ProductionData::setField(block, ProductionData::WorkRate, QStringLiteral("97.5"));
    ASSERT_TRUE(h.writeFile(h.sysDir + QStringLiteral("/text.dat"), block));
    ProductionData data(*h.context);
    TFormMRInput form(nullptr, data, h.reporter, h.language);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("MR 데이터 설정 창"));
    EXPECT_EQ(child<QLineEdit>(&form, "Edit1")->text(), QStringLiteral("1200"));
    EXPECT_EQ(child<QLineEdit>(&form, "Edit3")->text(), QStringLiteral("97.5"));
    type(child<QLineEdit>(&form, "Edit2"), QStringLiteral("44"));
    // Sending writes Edit2 into the file's PerHour field and puts five frames on the sign.
    child<QPushButton>(&form, "BDataSend")->click();
    EXPECT_EQ(ProductionData::field(h.fileBytes(h.sysDir + QStringLiteral("/text.dat")), ProductionData::PerHour),
              QStringLiteral("44"));
    EXPECT_EQ(h.sign.frames().size(), 5);
    EXPECT_TRUE(child<QPushButton>(&form, "BDataSend")->isEnabled());

    // A full path in DataFile: the composed name cannot be written.
    h.setup.DataFile = h.dir.filePath(QStringLiteral("elsewhere/text.dat"));
    // The failed write must show one message box and leave Send disabled.
    child<QPushButton>(&form, "BDataSend")->click();
    ASSERT_EQ(h.reporter.boxes.size(), 1);
    EXPECT_TRUE(h.reporter.boxes.first().text.contains(QStringLiteral("파일을 쓸 수 없습니다.")));
    EXPECT_FALSE(child<QPushButton>(&form, "BDataSend")->isEnabled());
}

// gtest skips DISABLED_ tests unless asked to run them. Each dialog is shown and events are
// processed before grab(), so it is laid out when saved as a PNG under screenshotDir().
TEST_F(FeedForms, DISABLED_Screenshots)
{
    const QString dir = screenshotDir();
    WeatherFeed weather(*h.context);
    fillTables(weather);
    h.setup.ServerPass = QStringLiteral("secret");
    DataFileFeed dataFile(*h.context);
    ProductionData production(*h.context);
    TFormWeatherSet w(nullptr, h.setup, weather);
    TFormGolfDataTime g(nullptr, h.setup, h.language, dataFile, h.sysDir);
    TFormMRInput m(nullptr, production, h.reporter, h.language);
    const std::pair<QDialog *, const char *> dialogs[] = {{&w, "weatherset"}, {&g, "golfdatatime"}, {&m, "mrinput"}};
    for (auto [dialog, name] : dialogs) {
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name))));
    }
}
