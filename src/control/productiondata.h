#pragma once

#include "control/feedcontext.h"

#include <QByteArray>
#include <QString>

// The production figures (the 540-byte block MRData in a file of Sys) and the
// colour table TextColor.dat, with their sends to the sign.
class ProductionData
{
public:
    static constexpr int BlockSize = 540;
    static constexpr int ColorDataSize = 600;
    static constexpr int ColorSendBytes = 96;
    // The three figures: offset and width in the block.
    struct Field {
        int offset;
        int width;
    };
    static constexpr Field Quantity{126, 22};
    static constexpr Field PerHour{186, 6};
    static constexpr Field WorkRate{202, 6};
    // The block goes to the sign in five parts of this many bytes.
    static constexpr int PartCount = 5;
    static constexpr int PartBytes = BlockSize / PartCount;

    explicit ProductionData(const FeedContext &context);

    // Text of a field: its bytes up to the first zero byte.
    static QString field(const QByteArray &block, Field f);
    // Writes a text into a field: at most the width (never half a character),
    // a shorter text followed by zero bytes.
    static void setField(QByteArray &block, Field f, const QString &text);
    // The data of send n (0..4): n, then the n-th fifth of the block.
    static QByteArray partData(const QByteArray &block, int n);

    // The production-data file: DataFile's text inside Sys.
    QString blockPath() const;
    QString colorPath() const;

    enum class FileResult { Ok, Missing, Unreadable, Unwritable };
    // Reads the block when the file exists (a missing file keeps the block in memory).
    FileResult loadBlock();
    // Stores the three figures, sends the block in five parts to the
    // configured sign and writes the file with its backup.
    FileResult sendFigures(const QString &quantity, const QString &perHour, const QString &workRate);
    // Reads TextColor.dat, sends its first 96 bytes to the configured sign and
    // writes the table back with its backup (600 zero bytes when it was missing).
    FileResult sendColorTable();
    // The hidden colour button: the first 96 bytes of TextColor.dat to the
    // configured sign, or to every sign of the list in multi-sign mode.
    FileResult SendFormClick();

    QByteArray MRData = QByteArray(BlockSize, '\0');
    QByteArray ColorData = QByteArray(ColorDataSize, '\0');
    QString lastError;

private:
    // Up to size bytes from the start of the file; false with lastError set when it cannot be read.
    bool readHead(const QString &path, int size, QByteArray &bytes);
    void fillColorFrame(const QByteArray &table);
    // Sends the colour frame and logs under the prefix whether the sign took it.
    void sendColorFrame(const SignTarget &to);

    FeedContext m_ctx;
};
