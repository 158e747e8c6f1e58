#include "language/othernames.h"

#include <QHash>

namespace OtherNames {

namespace {

struct Pair {
    const char *english;
    const char *korean;
    bool writtenInKorean; // the caption the program writes is the Korean one
};

// The item kinds (defaults of FileType1 to FileType25), the effect names and
// the captions windows keep in one language.
const Pair kPairs[] = {
    {"Text File", "문안 파일", false},     {"MiddleText", "중형 문안", false},  {"SmallText", "소형 문안", false},
    {"Image File", "그림 파일", false},    {"Frame File", "애니 파일", false},  {"Message1", "메시지1", false},
    {"Message2", "메시지2", false},        {"Message3", "메시지3", false},      {"Message4", "메시지4", false},
    {"Message5", "메시지5", false},        {"Message6", "메시지6", false},      {"Message7", "메시지7", false},
    {"Message8", "메시지8", false},        {"Message9", "메시지9", false},      {"MessageEnd", "메시지 끝", false},
    {"Nitrogen dioxide", "이산화질소", true}, {"Ozone", "오  존", true},       {"Carbon monoxide", "일산화탄소", true},
    {"Sulphur dioxide", "아황산가스", true}, {"Fine dust", "미세먼지", true},   {"Total dust", "총 먼지", true},
    {"Info7 File", "정보7 파일", false},   {"Info8 File", "정보8 파일", false}, {"Info9 File", "정보9 파일", false},
    {"InfoEnd File", "정보 끝 파일", false},
    {"No effect", "효과없음", true},       {"Move left", "왼쪽이동", true},     {"Move right", "오른쪽이동", true},
    {"Move up", "위로이동", true},         {"Move down", "아래로이동", true},   {"Clear, then left", "삭제후왼쪽", true},
    {"Clear, then right", "삭제후오른쪽", true}, {"Clear, then up", "삭제후위로", true},
    {"Clear, then down", "삭제후아래로", true}, {"Not used", "사용안함", true},
    // The designed captions of windows, kept on screen in every language.
    // Main window: the service keys, the bell and its sounds, the preview
    // buttons, the grid's headings.
    {"Reset", "리   셋", true},            {"Time (s):", "시간(초) :", true},    {"Ring the bell", "벨켜기", true},
    {"No sound", "소리없음", true},        {"Cuckoo", "뻐꾸기", true},          {"Siren 2", "싸이렌2", true},
    {"Alarm", "알   람", true},            {"Doorbell", "초인종", true},        {"Water drop", "물방울", true},
    {"Ambulance", "구급차", true},         {"Siren", "싸이렌", true},           {"Thunder", "천둥소리", true},
    {"Send form", "폼전송", true},         {"Write a CDMA text", "CDMA 문안 작성", true},
    {"Play", "보기", true},                {"First", "처음", true},             {"Previous", "이전", true},
    {"Next", "다음", true},                {"Last", "마지막", true},            {"Slide show", "연속보기", true},
    {"Large and middle files", "대중파일", true}, {"Small files", "소파일", true},
    // Buttons many windows share.
    {"Apply", "적용(&A)", true},           {"Apply", "적용(&P)", true},         {"Apply", "적용", true},
    {"OK", "확인(&O)", true},              {"OK", "확인(&S)", true},            {"Cancel", "취소 (&C)", true},
    {"Cancel", "취소(&C)", true},          {"Cancel", "취소", true},            {"Send", "전송(&S)", true},
    {"Send", "전송", true},                {"Close", "닫기", true},             {"Close", "닫기(&D)", true},
    // Program settings, link settings (the CDMA part), PLC.
    {"Display Type", "표출 타입", true},    {"Link option", "통신 옵션", true},  {"Single link", "Single통신", true},
    {"Multi link", "Multi통신", true},     {"CDMA link", "CDMA 통신", true},    {"CDMA port:", "CDMA포트 설정 :", true},
    {"CDMA speed:", "CDMA속도 설정 :", true}, {"Modem number:", "모뎀번호 :", true}, {"Send number:", "전송번호 :", true},
    {"Close the port", "포트닫기(&C)", true},
    // Weather and environment data, the data time, the warning, MR data, About.
    {"Weather region", "기상 지역 설정", true}, {"Environment region", "환경 지역 설정", true},
    {"Province / city", "시 / 도", true},   {"District / county", "구(동) / 군", true},
    {"Server address:", "서버 주소 :", true}, {"Server ID:", "서버 ID       :", true},
    {"Server password:", "서버 Pass :", true}, {"Server data", "서버데이터", true}, {"Manual", "수동", true},
    {"Automatic", "자동", true},           {"seconds", "초", true},             {"Data", "데이터", true},
    {"Environment warning", "주의보 발령 설정 창", true}, {"Warning kind", "주의보 종류", true},
    {"Issued at", "발령 일시", true},       {"Year", "년", true},                {"Month", "월", true},
    {"Day", "일", true},                   {"Hour", "시", true},
    {"MR data", "MR 데이터 설정 창", true}, {"Output:", "생산량 :", true},       {"Work rate (%):", "작업률(%) :", true},
    {"Send the colours", "색상전송", true}, {"Send the data", "데이터전송", true}, {"Leave", "나가기", true},
    {"Contact: the system administrator", "문의: 시스템 관리자", true},
    // The frame editor, the text layout, the colour choice, the text position.
    {"Frame editor", "프레임 편집 창", true}, {"Preview", "미리보기화면", true}, {"Content", "내용보기 화면", true},
    {"Frame commands", "프레임 편집 버튼", true}, {"New frame", "새프레임", true}, {"Preview", "미리보기", true},
    {"Open", "읽기", true},                {"Save", "저장", true},              {"Open a picture", "이미지읽기", true},
    {"Edit the picture", "이미지편집", true}, {"Add", "추가", true},            {"Delete", "삭제", true},
    {"Up", "위로", true},                  {"Down", "아래로", true},            {"Speed", "속도", true},
    {"Text layout", "텍스트 셋팅 폼", true}, {"Form kind:", "폼종류 : ", true},  {"Number of forms:", "폼갯수 : ", true},
    {"Side form size:", "사이드폼크기 : ", true}, {"Colour", "색상 설정 창", true}, {"Chosen colour:", "선택된 색: ", true},
    {"Text position", "문구 위치 이동 폼", true}, {"Original text", "원본 문구", true}, {"Moved text", "변환 문구", true},
    {"Horizontal position:", "가로 위치 : ", true}, {"Vertical position:", "세로 위치 : ", true},
    {"Options", "옵션", true},
    // A title written in English.
    {"FormWeatherSet", "기상 설정 창", false},
};

} // namespace

namespace {

// As a caption is read: no mnemonic marks, blanks run together.
QString readable(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

} // namespace

QString nameFor(const QString &caption, bool korean)
{
    // Written in Korean: named in English for an English user, and the other way round.
    static const auto table = [] {
        QHash<QString, QString> toEnglish;
        QHash<QString, QString> toKorean;
        for (const Pair &p : kPairs) {
            if (p.writtenInKorean)
                toEnglish.insert(readable(QString::fromUtf8(p.korean)), QString::fromUtf8(p.english));
            else
                toKorean.insert(readable(QString::fromUtf8(p.english)), QString::fromUtf8(p.korean));
        }
        return std::pair{toEnglish, toKorean};
    }();
    return korean ? table.second.value(readable(caption)) : table.first.value(readable(caption));
}

} // namespace OtherNames
