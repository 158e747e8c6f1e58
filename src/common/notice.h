#pragma once

#include <QList>
#include <QString>

class FLanguage;

// One problem a notice may tell: what it is about, and apart from it the file
// or folder it is about (none for some), so that a notice can put it last.
struct NoticeItem {
    QString words;
    QString path = {};

    // As a line of the log tells it: the words, then the path.
    QString text() const;
    bool operator==(const NoticeItem &) const = default;
};

// What the status bar's notice tells: the first problem's words, how many
// more the log window has, and the first problem's path last, so that a bar
// too narrow for all of it gives up the path before the words and the count.
struct Notice {
    QString words;
    QString more = {};      // " (and 2 more in the log window)"; empty for a single problem
    QString moreShort = {}; // the same count in a few characters (" (+2)"), for a narrow bar
    QString path = {};
    qsizetype others = 0; // how many more problems the count tells of

    // The first of items with the count of the others, in the language in use.
    static Notice of(const QList<NoticeItem> &items, const FLanguage &language);
    // This notice, still first, with later's problems added to its count: one
    // the user has not read yet is never hidden by one that comes after it.
    // An empty notice adds nothing; after an empty one, later shows alone.
    Notice followedBy(const Notice &later, const FLanguage &language) const;
    // The whole notice on one line: words, count, path.
    QString text() const;
    bool isEmpty() const { return words.isEmpty() && path.isEmpty(); }
};
