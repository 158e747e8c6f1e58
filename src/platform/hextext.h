#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The value of a text of hexadecimal digits alone (either case, any number of
// them); nullopt when it is empty, holds anything else or does not fit 32 bits.
std::optional<quint32> hexDigitsValue(QStringView digits);

// A typed hexadecimal field: trailing blanks cut, then 1 to 8 digits with no
// prefix and no leading blank; nullopt when it is not one.
std::optional<quint32> hexFieldValue(const QString &text);
