#pragma once

#include "schedule/rtfcharset.h"

#include <QFile>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

// A document as one line per run, enough to compare what a reader saw:
// alignment per paragraph, then text and every attribute per run.
inline QString describeDocument(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        out += QStringLiteral("[%1]\n").arg(a & Qt::AlignHCenter ? "centre" : a & Qt::AlignRight ? "right" : a & Qt::AlignJustify ? "justify" : "left");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            const QStringList families = c.fontFamilies().toStringList();
            QString text = f.text();
            text.replace(QChar::LineSeparator, QStringLiteral("<line>"));
            text.replace(u'\t', QStringLiteral("<tab>"));
            out += QStringLiteral("  \"%1\" %2/%3 %4pt%5%6%7%8 %9\n")
                       .arg(text, families.value(0), c.property(RtfCharset::Property).toString())
                       .arg(c.fontPointSize())
                       .arg(c.fontWeight() >= QFont::DemiBold ? " bold" : "", c.fontItalic() ? " italic" : "",
                            c.fontUnderline() ? " underline" : "", c.fontStrikeOut() ? " strike" : "",
                            c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color().name() : "auto");
        }
    }
    return out;
}

inline QByteArray readRichTextFixture(const QString &name)
{
    // Kept in the repository so the tests run on any checkout.
    QFile f(QStringLiteral(LUMOR_FIXTURES_DIR "/richtext/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
