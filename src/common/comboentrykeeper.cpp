/*
 * Keeps an editable combo box's current entry in step with its typed text. keep() connects
 * editTextChanged once per box, using a property as the mark. Each text change then selects the
 * entry that matches the text exactly, or clears the current entry while leaving the text in
 * place. offer() adds a new text as a sorted entry and makes it current, and eventFilter() applies
 * keep() to any combo box it sees polished.
 */
#include "common/comboentrykeeper.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

constexpr const char *kKept = "lumorEntryKept";

void putInStep(QComboBox *box)
{
    QLineEdit *edit = box->isEditable() ? box->lineEdit() : nullptr;
    if (!edit)
        return;
    const QString text = edit->text();
    // Case counts, so typing "send" does not select an entry "Send".
    const int row = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row == box->currentIndex())
        return;
    if (row >= 0) {
        box->setCurrentIndex(row); // the text stays as it is
        return;
    }
    // No entry: Qt clears the text with the entry, so it is put back, the
    // text cursor where it was, without telling anyone the text changed.
    const int cursor = edit->cursorPosition();
    // Only the line edit is silenced; the box's own currentIndexChanged for -1 still goes out.
    const QSignalBlocker quiet(edit);
    box->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

} // namespace

ComboEntryKeeper::ComboEntryKeeper(QObject *parent)
    : QObject(parent)
{
}

void ComboEntryKeeper::keep(QComboBox *box)
{
    if (!box->property(kKept).toBool()) {
        box->setProperty(kKept, true);
        connect(box, &QComboBox::editTextChanged, box, [box] { putInStep(box); });
    }
    putInStep(box);
}

void ComboEntryKeeper::offer(QComboBox *box, const QString &text)
{
    constexpr Qt::MatchFlags exactly = Qt::MatchExactly | Qt::MatchCaseSensitive;
    // An empty text is never added as an entry.
    if (!text.isEmpty() && box->findText(text, exactly) < 0) {
        int at = 0;
        // Moves past every entry that sorts before the text by QString's case-sensitive <, so "b"
        // lands between "a" and "c" in a sorted list.
        while (at < box->count() && box->itemText(at) < text)
            ++at;
        box->insertItem(at, text);
    }
    box->setCurrentIndex(box->findText(text, exactly));
}

bool ComboEntryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        if (auto *box = qobject_cast<QComboBox *>(watched))
            keep(box);
    }
    // Returning false lets every event still reach the box.
    return false;
}
