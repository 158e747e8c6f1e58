#include "platform/filesetnaming.h"

#include <QRegularExpression>

namespace FileSetNaming {

namespace {

// What the files of a set share: NAME for NAME.lag.
QString baseOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// NAME.ext for one of the extensions given.
bool hasBaseAndExtension(const QString &name, const QString &base, std::initializer_list<const char *> extensions)
{
    for (const char *extension : extensions)
        if (sameName(name, base + QLatin1Char('.') + QLatin1String(extension)))
            return true;
    return false;
}

} // namespace

QList<Writer> all()
{
    return {Writer::Text, Writer::CdmaText, Writer::SignData};
}

bool isMember(Writer writer, const QString &head, const QString &name)
{
    const QString base = baseOf(head);
    switch (writer) {
    case Writer::Text:
        return sameName(name, head) || hasBaseAndExtension(name, base, {"lag", "lag2", "lag3", "rbc", "bzp"});
    case Writer::CdmaText:
        return sameName(name, head) || hasBaseAndExtension(name, base, {"cdm", "cdm2", "cdm3", "cdm4", "rbc", "bzp"});
    case Writer::SignData: {
        static const QRegularExpression movie(QStringLiteral("^MOVIE[0-9]{3}\\.lmx$"),
                                              QRegularExpression::CaseInsensitiveOption);
        return sameName(head, QStringLiteral("FRAME000.LMX"))
               && (sameName(name, head) || sameName(name, QStringLiteral("SCHED000.LMX"))
                   || sameName(name, QStringLiteral("PARAM000.LMX")) || movie.match(name).hasMatch());
    }
    }
    return false;
}

bool isUsualHead(Writer writer, const QString &head)
{
    const qsizetype dot = head.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? head.mid(dot + 1) : QString();
    switch (writer) {
    case Writer::Text:
        return sameName(extension, QStringLiteral("lag")) || sameName(head, QStringLiteral("DDay.rbc"));
    case Writer::CdmaText:
        return sameName(extension, QStringLiteral("cdm"));
    case Writer::SignData:
        return sameName(head, QStringLiteral("FRAME000.LMX"));
    }
    return false;
}

bool mayLeave(Writer writer, const QString &head, const QString &name)
{
    return writer == Writer::Text && !sameName(name, head) && hasBaseAndExtension(name, baseOf(head), {"lag2", "lag3"});
}

} // namespace FileSetNaming
