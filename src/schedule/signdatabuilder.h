#pragma once

#include "common/stparam.h"
#include "platform/filesetnaming.h"
#include "schedule/colourplanes.h"
#include "schedule/stschdata.h"
#include "schedule/stschwindow.h"
#include "schedule/sttextform.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

class ReadableFile;
struct CommitResult;
struct FoundFile;
namespace PictureFile {
struct Picture;
}

class Schedule;
struct _STSchItem;

// Builds the sign's data files in SD_Memory from a saved schedule: FRAME000.LMX
// (two colour planes per frame, items in order: the pages of a text, a
// picture, an empty frame for a message page), one MOVIEnnn.lmx copy per
// animation, SCHED000.LMX and PARAM000.LMX; and, in memory, the schedule
// entries and date windows the transfer sends.
//
// Everything is built in memory first; SD_Memory's files are then replaced as
// one set (old or new, after a kill too), so a failed build leaves the
// previous one complete. SD_Memory may be the sign's card itself: nothing
// else in it is touched.
class SignDataBuilder
{
public:
    // Animations the sign can address (movie numbers 0..15).
    static constexpr int MaxMovies = 16;
    // Frames one text item may bring (its entry carries the count in a byte).
    static constexpr int MaxTextPages = 255;
    // The frame file every text, picture and information page of a build is in.
    static inline const QString FrameFileName = QLatin1String(FileSetNaming::FrameFile);

    explicit SignDataBuilder(Schedule &schedule);

    // The folder the sign data goes to: SD_Memory in the program folder.
    QString sdMemoryDir() const;

    // Builds everything from the named schedule file. False after a failure,
    // which is reported (message box for content files that are missing,
    // cannot be read or are too large, status text otherwise); SD_Memory and
    // the entries are then as the last successful build left them.
    //
    // Texts whose bitmap was made for another board (its size, or a board
    // size other than the last build's) are drawn again. The user is told
    // once, in one box, which texts were drawn again, which pictures are
    // damaged (their missing rows are black) and which animations have frames
    // larger than the board; such an animation fails the build, so nothing
    // is sent.
    bool BuildSignData(const QString &scheduleFileName);

    // Rebuilds SchData, SchWindows and SchDataCount from the schedule's loaded
    // records (every record whose kind is not 255).
    void BuildSchData();

    // Writes SCHED000.LMX into the folder: count * 16 + 2 zero bytes.
    static bool WriteSchedFile(const QString &folder, int count);

    int SchDataCount = 0;
    QVector<_STSchData> SchData;
    QVector<_STSchWindow> SchWindows;
    // The parameter block as last written to PARAM000.LMX (byte 1 comes from
    // the file already there, 0 for a new one).
    _STParam Param;
    // The scratch planes every frame passes through.
    ColourPlanes Planes;
    // Animation copies (MOVIE000.lmx ...) of the last successful build.
    int MovieCount = 0;
    // What the last build that failed on the status bar said (the file and
    // why); empty after one that did not.
    QString LastFailure;
    // What the last build said of an old file of the card it could not
    // remove (the new set saved all the same); empty when there was none.
    QString LeftOver;

    // The entry of one record (the kind must not be 255).
    static _STSchData entryOf(const _STSchItem &item, int moduleHeight);

    // True when a rendered text bitmap has the size its layout record gives
    // for a board of width x height modules.
    static bool bitmapFits(const QImage &bitmap, const _STTextForm &layout, int width, int height);

    // The pixel picture of page `page` of a rendered text: for the two-part
    // kinds the side part stays at the left and the page's main part follows
    // it; otherwise the page's board-wide slice. What lies beyond the bitmap
    // is black.
    static QImage textPage(const QImage &bitmap, const _STTextForm &layout, int page, int width, int height);

private:
    // "name No file found.", or, when something that is no file stands at
    // path (a link to nothing), the name and what is there.
    bool fail(const QString &missingName, const QString &path = QString());
    // A content file that could not be had: missing, or its folder cannot be read.
    bool failLookUp(const FoundFile &file, const QString &name);
    bool failStatus(const QString &name, int message, const QString &why = QString());
    // The sign data could not be written: the frame file's failure text and
    // why, on the status bar and in a box (every build follows a button).
    bool failCommit(const QString &why);
    // Why SD_Memory cannot take the sign data, in words; empty when it is a folder.
    QString notAFolder(const QString &sd) const;
    // Why a commit failed, in words: the file and the reason.
    QString commitFailure(const CommitResult &result) const;
    // Whether the card refused the build's writes as write-protected.
    static bool writeProtected(const CommitResult &result);
    // A file that was there but not read (a FIFO, a folder, too large, ...): a box naming it and why.
    bool failRefused(const ReadableFile &file);
    bool failPicture(const PictureFile::Picture &picture, const QString &name, const QString &path);
    bool buildText(const _STSchItem &item, QByteArray &frames, bool boardChanged);
    bool buildImage(const _STSchItem &item, QByteArray &frames);
    QString text(const char *english, const char *korean) const;
    // The one box of what the build changed or found (empty: nothing to tell).
    QString notices() const;

    // What the build in progress found, for notices().
    QStringList m_redrawn;
    QStringList m_damaged;
    QStringList m_unfit;
    _STParam paramBlock(const _STParam &existing) const;

    Schedule &m_schedule;
};
