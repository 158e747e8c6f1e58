#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

class FLanguage;

// Power on and off times and the date picker's record.
struct _STDateTime
{
    quint16 Year = 0; // no key; nothing uses it
    quint16 Month = 0;
    quint16 Day = 0;
    quint16 WeekDay = 0;
    quint16 Hour = 0;
    quint16 Minute = 0;

    bool operator==(const _STDateTime &) const = default;
};

// One information page block of section MsgInfo (block n holds the keys
// MICheckn, MInFont1, MInCount1, ... MInColorData2).
struct _STMsgInfoSetup
{
    bool MICheck = false;
    qint32 Font1 = 0;
    qint32 Count1 = 0;
    qint32 XPos1 = 0;
    qint32 YPos1 = 0;
    QString ColorData1;
    qint32 Font2 = 0;
    qint32 Count2 = 0;
    qint32 XPos2 = 0;
    qint32 YPos2 = 0;
    QString ColorData2;

    bool operator==(const _STMsgInfoSetup &) const = default;
};

// Every program setting. Members with a key carry the key's name; numbered key
// families are arrays indexed from 0 (FileType[0] is FileType1). A default
// constructed record is all zero, empty and false.
struct _STSetup
{
    // Main: link
    QString PortUse1;
    qint8 BaudRate1 = 0;
    quint8 Controler1 = 0;
    bool Direct = false;
    QString PortUse2;      // no key: CDMA modem port
    qint8 BaudRate2 = 0;   // no key
    QString ModemNum;      // no key
    QString SendNum;       // no key
    qint8 DTR1 = 0;
    qint8 RTS1 = 0;
    qint32 ModuleWidth = 0;
    qint32 ModuleHeight = 0;
    qint32 MidModuleWidth = 0;  // no key; nothing assigns it
    qint32 MidModuleHeight = 0; // no key
    qint32 SmlModuleWidth = 0;  // no key
    qint32 SmlModuleHeight = 0; // no key

    // D-Day
    qint32 DayX1 = 0;
    qint32 DayY1 = 0;
    qint32 DayX2 = 0;
    qint32 DayY2 = 0;
    qint8 DayColor1 = 0;
    qint8 DayColor2 = 0;
    qint32 TimeX1 = 0;
    qint32 TimeY1 = 0;
    qint32 TimeX2 = 0;
    qint32 TimeY2 = 0;
    qint8 TimeColor1 = 0;
    qint8 TimeColor2 = 0;
    qint32 DDayX1 = 0;
    qint32 DDayY1 = 0;
    qint32 DDayX2 = 0;
    qint32 DDayY2 = 0;
    qint8 DDayColor1 = 0;
    qint8 DDayColor2 = 0;
    qint32 DDayYear = 0;
    qint32 DDayMonth = 0;
    qint32 DDayDay = 0;

    qint32 ReceiveGolfTime = 0;
    QString LastSchName;
    QString LastSignBoardName;
    QString WeatherRegion; // no key
    QString EnvRegion;     // no key
    QString ServerHost;    // no key
    QString ServerID;      // no key
    QString ServerPass;    // no key: typed by the user, held for the run only
    QString IPAddress;
    qint32 IPPort = 0;
    qint32 ServerPort = 0;
    QString ServerListenAddress; // the data server's listen address; empty: every interface
    QString ServerAllowedPeers;  // addresses allowed to connect to it; empty: any (each logged)
    bool DDNS = false;
    bool ComKind = false;
    bool ReceiveAuto = false;
    bool PowerBoot = false;
    bool Multi = false;
    bool Reverse = false;
    bool CDMAMode = false; // no key
    qint8 Option = 0;
    _STDateTime StartTime;
    _STDateTime EndTime;
    quint8 OnOffWeekMask = 0; // no key
    qint32 ComCloseTotal = 0;
    qint32 ProtocolKind = 0;
    qint32 ReceiveData = 0;
    qint32 LimitSchCnt = 0;
    bool ShowInfomation = false;
    bool DelayRun = false;
    qint32 DelayTime = 0;
    bool Block = false;
    bool Ent = false;
    qint32 PacketKind = 0;
    bool AniFile = false;
    bool Converter = false;
    QString PaintProgram;     // program the picture and frame editing opens (a name on the PATH or a full path)
    QString ConverterProgram; // full path of the converter; empty: none is installed
    bool BoardView = false;
    bool ServerDataSetup = false;
    bool AutoBright = false;
    qint32 FormWidth = 0;
    bool ScheduleTime = false;
    bool ShowImageText = false;
    qint32 SendInforImage = 0; // read only
    QString LangCode;          // no key: follows the system language
    QString HomePage;          // read only
    QString Email;             // read only

    // Bright
    qint32 BrightR1 = 0;
    qint32 BrightG1 = 0;
    qint32 BrightR2 = 0;
    qint32 BrightG2 = 0;
    qint32 BrightR3 = 0;
    qint32 BrightG3 = 0;
    qint32 BrightR4 = 0;
    qint32 BrightG4 = 0;
    QString btTime1;
    QString btTime2;
    QString btTime3;
    QString btTime4;
    bool BrightnessAuto = false;
    qint32 CDSMin = 0;
    qint32 CDSMax = 0;
    qint32 BrightLow = 0;
    qint32 BrightHigh = 0;
    qint32 EffectSpeed = 0;

    QString LastMultiFile;
    QString DataFile;
    QString OldDataFile;
    QString DataTime;

    // EntInfo
    qint32 YScreen = 0;
    qint32 DisEffect = 0;
    qint32 DisplayCnt = 0;
    qint32 FontSize = 0;
    qint32 DispKind = 0;
    qint32 LModuleCnt = 0;
    qint32 RModuleCnt = 0;
    qint32 LImageData = 0;
    qint32 RImageData = 0;
    qint32 FrameLREffect = 0;
    qint32 FrameMEffect = 0;
    qint32 FrameSpeed = 0;
    qint32 FrameDelay = 0;
    qint32 YStartNum = 0;
    QString EntData;
    QString EntColor;
    QString EntUserFont; // read only
    qint32 emgLeftModule = 0;
    qint32 emgRightModule = 0;

    bool LogAutoSave = false;
    qint32 LogLife = 0;

    // PLC: PLCAddr[n-1] is key PLCAddrn
    QString PLCAddr[5];
    QString PLCLen[5];

    // FileType: FileType[n-1] is key FileTypen
    qint32 FileTypeCount = 0;
    qint32 MessageCount = 0;
    qint32 InfoFileCount = 0;
    QString FileType[25];

    // MsgInfo: MsgInfo[n-1] is block n
    _STMsgInfoSetup MsgInfo[6];
    float MaxValue1 = 0; // MaxValue1 .. MinValue6 are read only
    float MinValue1 = 0;
    float MaxValue2 = 0;
    float MinValue2 = 0;
    float MaxValue3 = 0;
    float MinValue3 = 0;
    float MaxValue4 = 0;
    float MinValue4 = 0;
    qint32 MaxValue5 = 0;
    qint32 MinValue5 = 0;
    qint32 MaxValue6 = 0;
    qint32 MinValue6 = 0;

    bool operator==(const _STSetup &) const = default;
};

// The colour planes hold 10,240 bytes per colour, that is 320 modules of
// 16 x 16 pixels: no board may be larger.
inline constexpr int kMaxBoardModules = 320;

// Keeps the board size inside what the colour planes hold (see setup.cpp).
void BoundBoardSize(_STSetup &s);

// Fills every member that has a key from the settings file, with the built-in
// default for a missing or unreadable value, then bounds the board size and
// sets LangCode from the locale. A missing file is created empty. exeDir is the
// program folder with a trailing '/'. Returns false when the file exists but
// cannot be read; every member then holds its default, and *problem (when
// given) names the file and says why. *upToDate (when given)
// tells whether the file already holds every written key with the value
// SaveSetup would write for what was read, so that saving it back would
// change nothing.
bool LoadSetup(_STSetup &s, const QString &iniPath, const QString &exeDir,
               const QLocale &locale = QLocale::system(), bool *upToDate = nullptr, QString *problem = nullptr);

// Writes the written keys (all but the read-only ones) into the settings file,
// keeping every other line. All or nothing: on failure the old file is left as
// it was, false is returned and *error (when given) says why.
// A write that failed says why and what became of the file, in the language given (English without one).
bool SaveSetup(const _STSetup &s, const QString &iniPath, QString *error = nullptr,
               const FLanguage *language = nullptr);

// The 16-bit language id the system would report for a locale (primary
// language and sub-language). Languages without captions of their own give 0.
quint16 windowsLanguageId(const QLocale &locale);

// The caption language code ("kor", "eng", ...) for a language id.
QString langCodeForLangId(quint16 langId);

// The character set of the schedule grid's font for a language id
// (129 Hangul, 128 Shift-JIS, 134 GB2312, else 1 default).
int gridCharsetForLangId(quint16 langId);
