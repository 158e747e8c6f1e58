/*
 * Gives a system error number's words, in Korean when the language uses Korean.
 */
#include "language/systemerrortext.h"

#include "language/flanguage.h"
#include "platform/systemerror.h"

QString systemErrorText(int code, const FLanguage &language)
{
    return systemError(code, language.isKorean());
}
