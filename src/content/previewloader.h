#pragma once

#include "content/previewengine.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

// Where the content of previewed items lies, relative to the program folder.
struct PreviewFolders {
    QString exeDir;                           // the program folder
    QString textDir = QStringLiteral("Data/Text");
    QString imageDir = QStringLiteral("Data/Image");
    QString movieDir = QStringLiteral("Data/Movie");
    QString sysDir = QStringLiteral("Sys");
};

// Bit of the second byte of the sign's status reply: it shows an information
// page, whose number is in the seventh byte.
constexpr quint8 BoardShowsInfoPage = 0x20;

// What a loader needs besides the files.
struct PreviewLoadRequest {
    PreviewEffectItem item;   // the active fields of the item
    QString fileName;         // CurFileName, without folder
    QSize board;              // board size in pixels
    bool direct = true;       // setting Direct: scan order of the animation planes
    bool boardView = false;   // the board-view button is down
    std::array<quint8, 10> boardStatus{}; // the sign's last status reply
    bool korean = false;      // the language of reasons
};

// The outcome of loading an item: content ready to play, or the file that
// could not be had.
struct PreviewLoad {
    // NothingToShow: a kind no loader handles (none, above 24); nothing starts.
    // TooLarge: a picture refused for its size or the work it would take.
    // BadMovie: an animation file whose head does not fit its contents or the
    // board; reason says how.
    enum Problem { None, Missing, Unreadable, NothingToShow, TooLarge, BadMovie };

    Problem problem = None;
    QString file;              // the file named in the status message
    bool endBoardView = false; // an information page is missing while board view is on
    QString reason;            // BadMovie: what is wrong, in the language asked for; Unreadable:
                               // the file and why it was not read (a FIFO, a folder, ...), when known
    // The picture shown is damaged (its missing rows are black); set the first
    // time the file is read, so that the user is told once.
    bool damaged = false;

    PreviewEffectItem item;    // the active fields as the loader left them
    QImage source;             // first picture, board-sized, in LED colours
    std::shared_ptr<PreviewContent> content;
    int holdMs = 10;           // display time after the last step
    int stepInterval = 0;      // the loader's own step interval, 0 when it sets none

    bool ok() const { return problem == None; }
};

// The loaders of the four families of item kinds: texts (0 to 2), pictures (3),
// animations (4) and message and information pages (5 to 24). All decoding
// happens here; the steps only copy. Names that are not bare file names are
// refused as missing.
namespace PreviewLoader {

PreviewLoad LoadText(const PreviewLoadRequest &request, const PreviewFolders &folders);
PreviewLoad LoadImage(const PreviewLoadRequest &request, const PreviewFolders &folders);
PreviewLoad LoadMovie(const PreviewLoadRequest &request, const PreviewFolders &folders);
PreviewLoad LoadInfoPage(const PreviewLoadRequest &request, const PreviewFolders &folders);

// The loader of the request's kind; kinds above 24 load nothing (problem None,
// no content: the caller starts nothing).
PreviewLoad load(const PreviewLoadRequest &request, const PreviewFolders &folders);

// Pictures are decoded and turned into LED colours once: a file that has not
// changed since (nor the board, nor a text's layout) is taken from memory,
// refused or damaged as it was. Empties it.
void forgetPictures();

// Display time of a finished item in milliseconds: time units of 1.5 s for
// texts, 0.5 s for everything else; 10 ms for a time of 0.
int holdTime(quint8 kind, int time);

} // namespace PreviewLoader
