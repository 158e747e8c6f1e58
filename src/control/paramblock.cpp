/*
 * Patches the parameter block file. PatchParamFile lays the file's bytes over a block, runs a
 * caller's patch (such as the two helpers below) and writes the result through a temporary file.
 * Each helper copies one group of fields, from the settings or from an 'F' payload.
 */
#include "control/paramblock.h"

#include "common/setup.h"
#include "control/controlpayloads.h"
#include "platform/atomicfile.h"
#include "platform/readablefile.h"

#include <QFile>
#include <QFileInfo>

bool PatchParamFile(const QString &path, const _STSetup &setup, const QDate &today, _STParam &param,
                    const std::function<void(_STParam &)> &patch, FileProblem *problem)
{
    ReadableFile in(path, ReadableFile::Kind::Record);
    // Only a missing file falls back to the defaults; for any other refusal, whether the read
    // fails decides what param keeps.
    if (in.refusal() != ReadableFile::Refusal::Missing) {
        // A short file changes only the bytes it has; one we cannot read leaves
        // the block in memory as it is.
        const QByteArray head = in.read(_STParam::Size);
        if (!in.failed() && !head.isEmpty()) {
            QByteArray block = param.serialize();
            // Bytes past the file's end come from param as it was passed in: a 10-byte file sets
            // bytes 0 to 9 and leaves the rest as param held them.
            block.replace(0, head.size(), head);
            param = _STParam::parse(block);
        }
    } else {
        param = defaultParam(setup, today);
    }
    if (patch)
        patch(param);
    FileProblem failed;
    if (writeFileAtomically(path, param.serialize(), failed))
        return true;
    if (problem)
        *problem = failed;
    return false;
}

void patchBrightFields(_STParam &param, const _STSetup &setup)
{
    // Only the brightness fields of this result are copied, so the empty date never reaches param.
    const _STParam fromSettings = defaultParam(setup, QDate());
    for (int i = 0; i < 4; ++i) {
        param.Bright[i] = fromSettings.Bright[i];
        param.BrightTime[i] = fromSettings.BrightTime[i];
    }
    param.BrightnessAuto = fromSettings.BrightnessAuto;
    param.CDSMin = fromSettings.CDSMin;
    param.CDSMax = fromSettings.CDSMax;
    param.BrightLow = fromSettings.BrightLow;
    param.BrightHigh = fromSettings.BrightHigh;
}

void patchOnOffFields(_STParam &param, const _STOnOffTime &onOff)
{
    param.WeekMask = onOff.WeekMask;
    param.StartHour = onOff.OnHour;
    param.StartMinute = onOff.OnMinute;
    param.EndHour = onOff.OffHour;
    param.EndMinute = onOff.OffMinute;
}
