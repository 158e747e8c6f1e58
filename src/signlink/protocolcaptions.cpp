/*
 * Gives the built-in English text of a caption key: the reply captions Message07 to Message30 and
 * Message59, plus Message44 and MessageButton04.
 */
#include "signlink/protocolcaptions.h"

#include <QHash>

QString ProtocolCaptions::builtInEnglish(const QString &key)
{
    // The table is built once, on the first call, and is shared by every later call; the language
    // guarantees that this static is initialized only once, even with concurrent callers.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Message07"), QStringLiteral("Power : Action")},
        {QStringLiteral("Message08"), QStringLiteral("Setup Address")},
        {QStringLiteral("Message09"), QStringLiteral("Setup On/Off Time")},
        {QStringLiteral("Message10"), QStringLiteral("Clear")},
        {QStringLiteral("Message11"), QStringLiteral("Setup Bright")},
        {QStringLiteral("Message12"), QStringLiteral("Setup Check Time")},
        {QStringLiteral("Message13"), QStringLiteral("Setup Sound")},
        {QStringLiteral("Message14"), QStringLiteral("Setup Waring Message")},
        {QStringLiteral("Message15"), QStringLiteral("Play Display")},
        {QStringLiteral("Message16"), QStringLiteral("Save Flash")},
        {QStringLiteral("Message17"), QStringLiteral("Setup D-Day")},
        {QStringLiteral("Message18"), QStringLiteral("Setup Board Size")},
        {QStringLiteral("Message19"), QStringLiteral("Reset Board")},
        {QStringLiteral("Message20"), QStringLiteral("Send Schedule")},
        {QStringLiteral("Message21"), QStringLiteral("Send Data")},
        {QStringLiteral("Message22"), QStringLiteral("Time synchronization")},
        {QStringLiteral("Message23"), QStringLiteral("Nomarl Message")},
        {QStringLiteral("Message24"), QStringLiteral("Emergency Message")},
        {QStringLiteral("Message25"), QStringLiteral("Information Data")},
        {QStringLiteral("Message26"), QStringLiteral("Setup Information Data")},
        {QStringLiteral("Message27"), QStringLiteral("Nomarl Message")},
        {QStringLiteral("Message28"), QStringLiteral("Emergency Message")},
        {QStringLiteral("Message29"), QStringLiteral("Infomation Image Data")},
        {QStringLiteral("Message30"), QStringLiteral("Upload Data")},
        {QStringLiteral("Message59"), QStringLiteral("Upload CDS Value")},
        {QStringLiteral("Message44"), QStringLiteral("Failed Transfer.")},
        {QStringLiteral("MessageButton04"), QStringLiteral("Confirm")},
    };
    // An unknown key returns an empty string, because QHash::value falls back to a
    // default-constructed QString, so callers can tell a missing text apart from a real one.
    // Message23 and Message27 share one text, and so do Message24 and Message28, so two reply
    // codes can show the same caption.
    return texts.value(key);
}
