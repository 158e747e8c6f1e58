#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A frame list: the list's name on line 0, then one frame bitmap per line in
// playing order. The editor addresses lines by their index (0 is the name).
class FrameList
{
public:
    static inline const QString DefaultFrameName = QStringLiteral("NewFrame.frm");

    FrameList() { clear(DefaultFrameName); }

    // The name line alone, selected.
    void clear(const QString &name);

    QStringList lines;
    int selected = 0; // -1: none

    int count() const { return int(lines.size()); }
    int frameCount() const { return qMax(0, count() - 1); }
    bool isFrameLine(int index) const { return index >= 1 && index < count(); }

    // Opens a free line after the selected one: a line is added at the end
    // and every text from there back to the line after the selected one moves
    // down one place. The free line is selected. False when nothing is selected.
    bool insertAfterSelected();
    // Removes the selected frame line; the line that followed it is selected
    // (the last one, or the name line, when it was the last). False when the
    // name line or nothing is selected.
    bool removeSelected();
    // Swap the selected frame with the one above or below; the selection follows.
    bool moveSelectedUp();
    bool moveSelectedDown();
};

// The frame list file: text lines ending in CR LF; line 1 the list's name
// without indentation, every further line a TAB and a frame's path.
namespace FrameListFile {

// Reads the lines of a file. Leading TABs and blanks give a line's depth and
// are not part of its text; the first line is the name whatever its depth, and
// every later line counts as a frame in file order, whatever its depth, as long
// as it is at most one level deeper than the line before it. std::nullopt for
// a file that breaks that rule or holds no text (NUL bytes). A file without a
// line gives an empty list.
std::optional<QStringList> parse(const QByteArray &bytes, QString *error = nullptr);

// The file of a list: the name line as it is, each frame line after a TAB.
// Written as UTF-8, the system's code page.
QByteArray serialize(const QStringList &lines);

// A frame's path as the file stores it: relative to the program folder
// (exeDir, with its trailing '/') when it lies inside it, else as it is.
QString toStored(const QString &path, const QString &exeDir);
// A stored path back to a full one: '\' from older files becomes '/', and a
// relative path is taken from the program folder.
QString fromStored(const QString &text, const QString &exeDir);

} // namespace FrameListFile
