#pragma once

class QComboBox;

// The items of a list whose captions exist in one language only keep their
// captions; those the program wrote itself get their name in the language in
// use as a tool tip and as what a screen reader says.
void nameItemsInLanguage(QComboBox *box, bool korean);
