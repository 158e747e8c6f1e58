/*
 * Converts a schedule entry to and from its 16-byte record, each field at the offset its Fields
 * entry gives, with serialize and parse handling the same eleven fields. The reserved bytes 10 and
 * 13..15 are neither written nor read.
 */
#include "schedule/stschdata.h"

#include "platform/recordreader.h"
#include "platform/recordwriter.h"

QByteArray _STSchData::serialize() const
{
    using L = _STSchData::Fields;
    RecordWriter w(Size);
    w.put(L::StartPage, StartPage)
        .put(L::PageCount, PageCount)
        .put(L::Flags, Flags)
        .put(L::SubIndex, SubIndex)
        .put(L::Layout, Layout)
        .put(L::LeftEffectCode, LeftEffectCode)
        .put(L::MainEffectCode, MainEffectCode)
        .put(L::Speed, Speed)
        .put(L::Time, Time)
        .put(L::ModuleHeight, ModuleHeight)
        .put(L::ItemMark, ItemMark);
    return w.bytes();
}

// The reserved bytes of the input are not kept, so they do not survive a parse followed by
// serialize.
_STSchData _STSchData::parse(QByteArrayView bytes)
{
    using L = _STSchData::Fields;
    const RecordReader r(bytes);
    _STSchData d;
    d.StartPage = r.get(L::StartPage);
    d.PageCount = r.get(L::PageCount);
    d.Flags = r.get(L::Flags);
    d.SubIndex = r.get(L::SubIndex);
    d.Layout = r.get(L::Layout);
    d.LeftEffectCode = r.get(L::LeftEffectCode);
    d.MainEffectCode = r.get(L::MainEffectCode);
    d.Speed = r.get(L::Speed);
    d.Time = r.get(L::Time);
    d.ModuleHeight = r.get(L::ModuleHeight);
    d.ItemMark = r.get(L::ItemMark);
    return d;
}
