#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

// The memory card of the simulated sign: it reassembles the blocks of a data
// transfer into files, as a sign stores them. Animation blocks ('W') make the
// movie files, numbered by the file index of their head; frame-file blocks ('R'
// or 'X') make the frame file behind its 7-byte head; schedule blocks ('Q') the
// schedule stream. A block that comes again is kept once and counted. A
// display-mode command that readies the sign for a transfer ('E' 0 or 2)
// starts a fresh card.
class SimCard
{
public:
    // Takes one received frame; false when it is a block the card cannot place
    // (too short, or an index past the count its head gave).
    bool take(quint8 command, const QByteArray &data);
    void clear();

    // Bytes of one board frame (modules wide x high x 64); when set, the frame
    // file loses the zero padding of its last block down to whole frames.
    void setFrameBytes(int bytes) { m_frameBytes = bytes; }

    // Movie file numbers received, and a movie's bytes: as long as the head of
    // the animation says, or every byte received when the head does not say.
    QList<int> movieNumbers() const { return m_movies.keys(); }
    QByteArray movie(int number) const;
    // The 7-byte head of the frame file and the file behind it (trimmed as above).
    QByteArray frameHead() const;
    QByteArray frameFile() const;
    // Command of the frame-file blocks ('R' or 'X'); 0 when none came.
    quint8 frameCommand() const { return m_frameCommand; }
    // The schedule stream: the blocks in index order, each as long as it came.
    QByteArray scheduleStream() const;

    // Every block taken, duplicates included, and the duplicates alone.
    int blocks() const { return m_blocks; }
    int duplicates() const { return m_duplicates; }
    // True when every file has all the blocks its heads announced.
    bool complete() const;

    // Writes the files into a folder: MOVIEnnn.lmx, FRAME000.LMX and
    // SCHEDULE.STR (the stream). False when a file cannot be written.
    bool writeTo(const QString &folder, QString *error = nullptr) const;

private:
    struct File {
        int blockCount = 0;          // announced; 0 while unknown
        QMap<int, QByteArray> blocks; // by index
    };
    bool place(File &file, int index, const QByteArray &bytes);
    QByteArray joined(const File &file) const;
    QByteArray trimmed(QByteArray bytes) const;

    QMap<int, File> m_movies;
    File m_frame;
    File m_schedule;
    quint8 m_frameCommand = 0;
    int m_frameBytes = 0;
    int m_blocks = 0;
    int m_duplicates = 0;
};
