#pragma once

#include <QList>
#include <QString>

// How each writer of a file set names the set's files. A journal found on the
// disk may touch only the files its set's writer makes (and their temporary
// files and backups), so a journal copied in, left by another tool or written
// by hand cannot reach a file of the user's by naming it.
namespace FileSetNaming {

enum class Writer {
    Text,     // NAME.lag, NAME.lag2, NAME.lag3, NAME.rbc, NAME.bzp (the D-Day text: DDay.rbc first)
    CdmaText, // NAME.cdm, NAME.cdm2 .. NAME.cdm4, NAME.rbc, NAME.bzp
    SignData, // FRAME000.LMX, SCHED000.LMX, PARAM000.LMX, MOVIEnnn.lmx
};

// Every writer of the program.
QList<Writer> all();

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
