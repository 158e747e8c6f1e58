#pragma once

#include "common/modalseam.h"

#include <QString>
#include <functional>

class Schedule;

// What a row shows, chosen in the item column: a message or information page
// kind is written at once; a text, picture or frame animation is picked in a
// file dialog on its folder, checked, and written into the row with the
// effects, directions and time that suit it.
class ContentChoice
{
public:
    // The three file dialogs, by the kind chosen.
    enum class Dialog { Text, Image, Frame };
    // What a chosen file is, by its extension: ".bmp"/".jpg" pictures,
    // ".lmx" frame animations, anything else a text.
    enum class FileClass { Text, Picture, Frame };

    enum class Outcome {
        Ignored,     // a kind without content of its own (middle or small board text, unknown)
        Written,     // the row holds the new content
        Cancelled,   // the dialog was cancelled
        WrongFolder, // the file is not in the folder of its kind (reported)
        BadName,     // the name cannot be stored in a schedule record (reported)
        PageLimit,   // the schedule's pages are used up (reported)
        Unreadable,  // a part of the text cannot be read (reported)
    };

    explicit ContentChoice(Schedule &schedule);

    // The file name from the dialog, empty when cancelled.
    std::function<QString(const ModalSeam::FileRequest &)> chooseFile;
    // Renders the bitmap (.bzp) of a text (full path) whose bitmap is
    // missing. Unset: the schedule's renderer.
    std::function<void(const QString &textPath)> renderTextBitmap;

    // The kind `kind` (its name `kindName`) was chosen in the item cell of `row`.
    Outcome ChooseContentFile(int kind, const QString &kindName, int row);

    static FileClass classOf(const QString &fileName);
    // The folder (relative to the program folder) a file of that class must lie in.
    QString folderOf(FileClass fileClass) const;
    // The dialog's request: title, initial folder, filters.
    ModalSeam::FileRequest request(Dialog dialog) const;

    static inline const QString Title = QStringLiteral("Select File");
    static inline const QString KoreanTitle = QStringLiteral("파일 선택");

private:
    Outcome chooseFile_(Dialog dialog, int row);
    Outcome chooseText(const QString &path, int row);
    bool inFolder(const QString &path, const QString &folder) const;
    // Writes the row: item, main effect and direction, the side zones, time.
    struct Zone {
        QString effect;
        int effectNumber;
        QString direction;
        int directionNumber;
    };
    void writeRow(int row, const QString &item, const Zone &main, const Zone &left, const Zone &right,
                  const QString &time);
    Zone notUsed() const;
    Zone noEffect() const;

    Schedule &m_schedule;
};
