#pragma once

#include <QList>
#include <QString>

// How each writer of a file set names the set's files: the one place the
// writers take their names from, and the start's check of a journal found on
// the disk reads. A journal may touch only the files its set's writer makes
// (and their temporary files and backups), so a journal copied in, left by
// another tool or written by hand cannot reach a file of the user's by naming
// it.
namespace FileSetNaming {

enum class Writer {
    Text,     // NAME.lag, NAME.lag2, NAME.lag3, NAME.rbc, NAME.bzp (the D-Day text: DDay.rbc first)
    CdmaText, // NAME.cdm, NAME.cdm2 .. NAME.cdm4, NAME.rbc, NAME.bzp
    SignData, // FRAME000.LMX, SCHED000.LMX, PARAM000.LMX, MOVIEnnn.lmx
};

// Every writer of the program.
QList<Writer> all();

// A text's files, from the path of its first part (NAME.lag) or of any file
// of its set: part 0, 1 or 2 (NAME.lag, NAME.lag2, NAME.lag3), its layout
// record and its bitmap. A CDMA text's line 0 to 3 (NAME.cdm .. NAME.cdm4);
// its layout record and bitmap are named as a text's.
inline constexpr int TextParts = 3;
inline constexpr int CdmaLines = 4;
QString textPart(const QString &path, int part);
QString cdmaLine(const QString &path, int line);
QString layoutOf(const QString &path);
QString bitmapOf(const QString &path);
// The D-Day text's part file (the first of its set is its layout record).
inline constexpr char DDayPart[] = "DDay.lag2";

// The sign data's files, by name in the card's folder: the frame file (the
// first of the set), the schedule, the parameter block and animation n (0..999).
inline constexpr char FrameFile[] = "FRAME000.LMX";
inline constexpr char ScheduleFile[] = "SCHED000.LMX";
inline constexpr char ParamFile[] = "PARAM000.LMX";
inline constexpr int MaxMovies = 1000;
QString movieFile(int number);

// Whether name (a plain file name) is a file of the set whose first file,
// after which its journal is named, is head, as the writer names them.
// Letter case does not count.
bool isMember(Writer writer, const QString &head, const QString &name);

// Whether the writer's sets are usually named after head: a text after its
// NAME.lag (the D-Day text after DDay.rbc), a CDMA text after NAME.cdm, the
// sign data after FRAME000.LMX. A start-up obeys only journals of those; a
// set saved under another name completes its journal at its next save.
bool isUsualHead(Writer writer, const QString &head);

// Whether the writer may take name out of the set (a text saved with fewer
// parts loses its NAME.lag2 and NAME.lag3); only those go without a new file
// put in under their name.
bool mayLeave(Writer writer, const QString &head, const QString &name);

} // namespace FileSetNaming
