#pragma once

class QComboBox;
class SignList;

// Fills a dialog's sign box with the first 20 characters of each sign's name
// and selects the first sign (nothing when the list is empty).
void fillSignBox(QComboBox *box, const SignList &signs);
