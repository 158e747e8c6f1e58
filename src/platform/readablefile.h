#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

// The one way the program opens a file to read it. Only a regular file is
// read: the open cannot block (a FIFO with no writer, a device, a socket or a
// folder under the name is refused, never read), and a file larger than its
// kind's bound is refused before a byte is read. A refusal names the file and
// says why, in words the caller shows or logs as they are.
class ReadableFile
{
public:
    // What is read; each kind has its bound on the file's size.
    enum class Kind {
        Settings,  // INI profiles (the settings file), the resolver's configuration
        Language,  // language files
        SignList,  // sign lists (.Ssf)
        Schedule,  // schedules (.Sch)
        Record,    // small fixed records: layout records (.rbc), the parameter block,
                   // production and colour tables, glyphs, weather and environment data
        Bitmap,    // BMP pictures and rendered text bitmaps (.bmp, .bzp), or any picture read by its contents
        Jpeg,      // JPEG pictures
        Animation, // animations (.lmx)
        RichText,  // rich-text parts (.lag, .lag2, ...) and CDMA lines
        FrameList, // frame lists
        DataFile,  // a data feed's file
        Journal,   // commit journals
        Log,       // the day logs the log viewer shows
    };
    static qint64 maxBytes(Kind kind);

    enum class Refusal { None, Missing, Folder, Fifo, Socket, Device, TooLarge, Unreadable };

    ReadableFile(const QString &path, Kind kind);
    ~ReadableFile();
    ReadableFile(const ReadableFile &) = delete;
    ReadableFile &operator=(const ReadableFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Set by the open, or by a read that failed or found the file grown past its bound.
    Refusal refusal() const { return m_refusal; }
    // The system's error number of an Unreadable refusal (0 otherwise).
    int errorCode() const { return m_error; }
    bool failed() const { return m_refusal != Refusal::None; }
    const QString &path() const { return m_path; }
    // The size when it was opened.
    qint64 size() const { return m_size; }

    // Why it was refused: "is not a regular file (a FIFO)", "is a folder",
    // "is larger than 65536 bytes", ...; empty when it was not.
    QString reason(bool korean = false) const;
    // The file's name and the reason: "Lumor.Ssf is not a regular file (a FIFO)".
    QString message(bool korean = false) const;
    // " (reason)" to add to a caller's own words; empty when nothing was
    // refused, or the file is missing (callers say that in their own words).
    QString reasonSuffix(bool korean = false) const;

    // What stands under a name that is no regular file, looked at without
    // opening it: "is a folder", "is not a regular file (a FIFO)", "is a link
    // to nothing"; empty for a regular file or when nothing is there at all.
    // A caller that was about to say "No file found" says this instead.
    static QString whatIsThere(const QString &path, bool korean = false);

    // The rest of the file from where the last read ended; empty and failed()
    // when it cannot be read or has grown past the bound.
    QByteArray readAll();
    // At most n bytes from where the last read ended (fewer at its end).
    QByteArray read(qint64 n);
    // Up to n bytes at offset into to, without moving; the count read, -1 on error.
    qint64 readAt(qint64 offset, char *to, qint64 n);

    // The open file for a reader that takes a device (an image reader); it
    // reads from where the last read ended.
    QIODevice *device();

private:
    static QString reasonText(Refusal refusal, Kind kind, int error, bool korean);
    void refuse(Refusal refusal, int error = 0);
    void close();

    QString m_path;
    Kind m_kind;
    int m_fd = -1;
    qint64 m_size = 0;
    Refusal m_refusal = Refusal::None;
    int m_error = 0;
    std::unique_ptr<QIODevice> m_device;
};
