#pragma once

#include "platform/fileidentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Lines of a save's journal as the program writes them, with what identifies
// each file: the bytes a rename's file holds and what its target held before
// (none: nothing was there), and the bytes of a file to remove.
inline QByteArray renameLine(const QString &from, const QString &to, const QByteArray &fromBytes,
                             const std::optional<QByteArray> &toBytes)
{
    return "R\t" + from.toUtf8() + '\t' + to.toUtf8() + '\t' + FileIdentity::ofBytes(fromBytes) + '\t'
           + (toBytes ? FileIdentity::ofBytes(*toBytes) : QByteArray(FileIdentity::Nothing)) + '\n';
}

inline QByteArray removeLine(const QString &name, const QByteArray &bytes)
{
    return "X\t" + name.toUtf8() + '\t' + FileIdentity::ofBytes(bytes) + '\n';
}
