/*
 * Builds the user-facing messages of the control screens, each in Korean or English as a flag or
 * the FLanguage chooses. Values go into the %N markers through QString::arg. Where one arg call
 * takes several strings, they fill the markers in a single pass. Board sizes, write reasons and
 * shown file names come from SizeTexts::modules, writeProblemText and shownName.
 */
#include "control/controltexts.h"

#include "language/filetexts.h"
#include "language/flanguage.h"
#include "language/sizetexts.h"
#include "platform/shownname.h"

namespace ControlTexts {

QString noSignSelected(bool korean)
{
    return korean ? QStringLiteral("전광판이 선택되지 않았습니다.") : QStringLiteral("No signboard is selected.");
}

QString badBandHour(bool korean, int band, const QString &text)
{
    // Chained arg calls fill the lowest marker first: the band number goes into %1, then the typed
    // text into %2.
    return korean ? QStringLiteral("%1번째 시간 \"%2\"이(가) 올바르지 않습니다. 0에서 23 사이로 입력하세요.").arg(band).arg(text)
                  : QStringLiteral("Time %1 \"%2\" is not an hour from 0 to 23.").arg(band).arg(text);
}

QString badOnOffTime(bool korean, bool offRow, bool minute, const QString &text)
{
    if (korean) {
        const QString row = offRow ? QStringLiteral("끄기") : QStringLiteral("켜기");
        // Hours are asked for within 0 to 12 and minutes within 0 to 59; offRow picks the Off or
        // On wording.
        return minute ? QStringLiteral("%1 시간의 분 \"%2\"이(가) 올바르지 않습니다. 0에서 59 사이로 입력하세요.").arg(row, text)
                      : QStringLiteral("%1 시간의 시 \"%2\"이(가) 올바르지 않습니다. 0에서 12 사이로 입력하세요.").arg(row, text);
    }
    const QString row = offRow ? QStringLiteral("Off") : QStringLiteral("On");
    return minute ? QStringLiteral("%1 Time minute \"%2\" is not a number from 0 to 59.").arg(row, text)
                  : QStringLiteral("%1 Time hour \"%2\" is not a number from 0 to 12.").arg(row, text);
}

QString boardTooLarge(bool korean, int width, int height, int maxModules)
{
    // The size text is written by SizeTexts::modules in the same language as the message.
    const QString size = SizeTexts::modules(korean, width, height);
    return korean ? QStringLiteral("전광판 크기(%1)가 너무 큽니다. 모듈 수는 %2개를 넘을 수 없습니다.").arg(size).arg(maxModules)
                  : QStringLiteral("A board of %1 is too large: at most %2 modules.").arg(size).arg(maxModules);
}

QString badPlcField(bool korean, int field, const QString &text)
{
    // Field numbers follow plcPayload's badField: 0..4 are the start addresses of columns 1..5,
    // and 5..9 the data lengths; field 7 is the third data length.
    const int column = field % 5 + 1;
    const bool length = field >= 5;
    // The Korean text puts the column before the label and the English text puts the label first,
    // so the two arg chains differ.
    if (korean)
        return QStringLiteral("%1번째 %2 \"%3\"은(는) 16진수가 아닙니다.")
            .arg(column)
            .arg(length ? QStringLiteral("데이터 길이") : QStringLiteral("시작 주소"), text);
    return QStringLiteral("%1 %2 \"%3\" is not a hexadecimal number.")
        .arg(length ? QStringLiteral("Data length") : QStringLiteral("Start address"))
        .arg(column)
        .arg(text);
}

QString noBoardWidth(bool korean)
{
    return korean ? QStringLiteral("전광판의 가로 모듈 수가 0입니다. 전광판 크기를 설정하세요.")
                  : QStringLiteral("The board is 0 modules wide. Set the board size first.");
}

QString textTooLong(bool korean, int maxBytes)
{
    return korean ? QStringLiteral("문구가 너무 깁니다. %1바이트까지 보낼 수 있습니다.").arg(maxBytes)
                  : QStringLiteral("The text is too long: at most %1 bytes can be sent.").arg(maxBytes);
}

QString badNumber(bool korean, const QString &text)
{
    return korean ? QStringLiteral("\"%1\"은(는) 0에서 255 사이의 숫자가 아닙니다.").arg(text)
                  : QStringLiteral("\"%1\" is not a number from 0 to 255.").arg(text);
}

QString unreadableFile(bool korean, const QString &path)
{
    return korean ? QStringLiteral("파일을 읽을 수 없습니다: %1").arg(path)
                  : QStringLiteral("Unable to read %1").arg(path);
}

QString unwritableFile(const FLanguage &language, const QString &path, const FileProblem &problem)
{
    const QString reason = writeProblemText(problem, language);
    // Only the shown name of the file and the write problem's reason appear, unlike
    // unreadableFile, which shows the whole path.
    return language.isKorean() ? QStringLiteral("파일을 저장할 수 없습니다: %1 (%2)").arg(shownName(path), reason)
                               : QStringLiteral("Unable to write %1 (%2)").arg(shownName(path), reason);
}

QString withReason(const QString &text, const QString &reason)
{
    // "Colour table not sent" with the reason "timeout" becomes "Colour table not sent (timeout)".
    return text + QStringLiteral(" (") + reason + QLatin1Char(')');
}

QString configuredSignUnreachable(bool korean, const QString &where)
{
    return korean ? QStringLiteral("설정된 전광판(%1)에 연결할 수 없습니다.").arg(where)
                  : QStringLiteral("The configured sign (%1) cannot be reached.").arg(where);
}

QString nothingSent(bool korean, const QString &reason)
{
    // Here the reason follows a colon rather than the parentheses withReason adds.
    return korean ? QStringLiteral("보내지 않았습니다: %1").arg(reason) : QStringLiteral("Nothing was sent: %1").arg(reason);
}

QString unencodableCharacters(bool korean, const QString &list)
{
    return korean ? QStringLiteral("전광판이 표시할 수 없는 문자가 있습니다 ('?'로 나갑니다): %1").arg(list)
                  : QStringLiteral("The sign cannot show these characters (they go as '?'): %1").arg(list);
}

QString sendAnyway(bool korean)
{
    return korean ? QStringLiteral("그대로 보내시겠습니까?") : QStringLiteral("Send all the same?");
}

QString resetFailed(bool korean)
{
    return korean ? QStringLiteral("전광판 리셋 실패") : QStringLiteral("Failed reset");
}

QString addressChangeFailed(bool korean)
{
    return korean ? QStringLiteral("전광판 주소 변경 실패") : QStringLiteral("Failed address change");
}

QString normalDisplayFailed(bool korean)
{
    return korean ? QStringLiteral("전광판 표출 복귀 실패") : QStringLiteral("Failed return to normal display");
}

QString emergencyTextFailed(bool korean)
{
    return korean ? QStringLiteral("긴급 문구 전송 실패") : QStringLiteral("Failed send of the emergency text");
}

QString colourTableSent(bool korean)
{
    return korean ? QStringLiteral("색상표 전송 성공") : QStringLiteral("Colour table sent");
}

QString colourTableNotSent(bool korean)
{
    return korean ? QStringLiteral("색상표 전송 실패") : QStringLiteral("Colour table not sent");
}

QString testColourLeft(bool korean, const QString &signs)
{
    // An empty list of signs gives the wording without names; otherwise the names fill the
    // parentheses.
    if (korean)
        return signs.isEmpty() ? QStringLiteral("다른 명령이 진행 중이라 화면 시험 중인 전광판을 정상 표시로 돌리지 못했습니다.")
                               : QStringLiteral("다른 명령이 진행 중이라 화면 시험 중인 전광판(%1)을 정상 표시로 돌리지 못했습니다.").arg(signs);
    return signs.isEmpty()
               ? QStringLiteral("Another command was running: the sign under the screen test was not put back to normal display.")
               : QStringLiteral("Another command was running: the signs under the screen test (%1) were not put back to normal display.")
                     .arg(signs);
}

} // namespace ControlTexts
