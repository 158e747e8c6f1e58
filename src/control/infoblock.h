#pragma once

#include "control/signcontrol.h"

#include "platform/recordfield.h"
#include "platform/systemerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>

struct _STMsgInfoSetup;
struct _STSetup;

// One information block: two text lines that the sign fills with live data.
// The same 49 bytes in memory, in INFOR000.LMX and in the 'V' frame.
struct _STInfoBlock {
    static constexpr int Size = 49;
    static constexpr int ColorCount = 20;

    struct Layout {
        static constexpr Field::U8 Tag{0};
        static constexpr Field::U8 Font1{1};
        static constexpr Field::U8 YPos1{2};
        static constexpr Field::U8 XPos1{3};
        static constexpr Field::U8 Count1{4};
        static constexpr Field::U8Array<ColorCount> ColorData1{5};
        static constexpr Field::U8 Font2{25};
        static constexpr Field::U8 YPos2{26};
        static constexpr Field::U8 XPos2{27};
        static constexpr Field::U8 Count2{28};
        static constexpr Field::U8Array<ColorCount> ColorData2{29};
    };

    quint8 Tag = 2;
    quint8 Font1 = 0;  // 0 = 32 x 32, 1 = 16 x 16, 255 = none chosen
    quint8 YPos1 = 0;  // rows of 16 pixels
    quint8 XPos1 = 0;  // columns of 8 pixels
    quint8 Count1 = 0; // characters
    std::array<quint8, ColorCount> ColorData1{}; // LedColor per character (numbers, not digits)
    quint8 Font2 = 0;
    quint8 YPos2 = 0;
    quint8 XPos2 = 0;
    quint8 Count2 = 0;
    std::array<quint8, ColorCount> ColorData2{};

    QByteArray serialize() const;
    static _STInfoBlock parse(QByteArrayView bytes);

    // A block from one block of the settings (font index -1 or beyond the two
    // fonts gives 255; up-down values go in as their low 8 bits).
    static _STInfoBlock fromSetup(const _STMsgInfoSetup &setup);
};

namespace InfoBlocks {

// Colour bytes of a line: character k of the text (trailing blanks removed) as
// its decimal value; a missing character or one that is no digit gives 3.
std::array<quint8, _STInfoBlock::ColorCount> colorData(const QString &text);

// The information setup frame 'V' with its check byte: the blocks back to back.
QByteArray setupFrame(int protocolKind, quint8 address, QByteArrayView blocks);

// INFOR000.LMX: the ticked blocks back to back. Written through a temporary file.
bool writeFile(const QString &path, QByteArrayView blocks, FileProblem &problem);

} // namespace InfoBlocks

// Applies the information dialog: builds the ticked blocks, sends them to the
// sign (configured link, or the sign picked in the dialog's sign box), keeps
// them and writes INFOR000.LMX.
class InfoPageSender
{
public:
    InfoPageSender(const ControlContext &context, std::array<_STInfoBlock, 6> &infoBlocks, QString infoFilePath);

    enum class Outcome {
        Sent,
        NotAnswered,
        NothingTicked,
        Refused,     // no address for the chosen sign
        SignRefused, // the sign answered NAK: nothing kept, written or stored
        Cancelled,
        NotConnected,
        FileFailed,
    };

    // blocks: the dialog's six blocks as the settings keep them; signIndex: the
    // sign box's choice (multi-sign mode). The blocks reach the settings unless
    // the sign was refused, the sign refused the blocks or the apply was cancelled.
    Outcome apply(const std::array<_STMsgInfoSetup, 6> &blocks, int signIndex);

    // Frame 'V' over the link, then the reply wait of the data sender.
    SignOutcome SendInfoSetupWait(const SignTarget &to, const QByteArray &blocks);

private:
    ControlContext m_context;
    std::array<_STInfoBlock, 6> &m_infoBlocks;
    QString m_infoFilePath;
};
