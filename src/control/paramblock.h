#pragma once

#include "common/stparam.h"
#include "platform/systemerror.h"

#include <QDate>
#include <QString>

#include <functional>

struct _STSetup;
struct _STOnOffTime;

// Changes some bytes of the parameter block file ("PARAM000.LMX") and keeps
// the others. The file's bytes (up to the block's size) are laid over param,
// a missing file starts from the defaults of the settings and today's date;
// then patch runs and the whole block is written through a temporary file, so
// a failed write leaves the old file as it was. param holds the patched block
// afterwards in every case. False (with *problem) when the file was not written.
bool PatchParamFile(const QString &path, const _STSetup &setup, const QDate &today, _STParam &param,
                    const std::function<void(_STParam &)> &patch, FileProblem *problem = nullptr);

// Bytes 13 to 25: the brightness bands, band hours, sensor control and ranges
// from the settings (levels as stored, below 10 too).
void patchBrightFields(_STParam &param, const _STSetup &setup);
// Bytes 2 to 6: week mask, on and off times of the 'F' payload.
void patchOnOffFields(_STParam &param, const _STOnOffTime &onOff);
