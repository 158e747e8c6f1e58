#include "language/othernames.h"

#include <QHash>

namespace OtherNames {

namespace {

struct Pair {
    const char *english;
    const char *korean;
    bool writtenInKorean; // the caption the program writes is the Korean one
};

// The item kinds (defaults of FileType1 to FileType25) and the effect names.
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
};

} // namespace

QString nameFor(const QString &caption, bool korean)
{
    // Written in Korean: named in English for an English user, and the other way round.
    static const auto table = [] {
        QHash<QString, QString> toEnglish;
        QHash<QString, QString> toKorean;
        for (const Pair &p : kPairs) {
            if (p.writtenInKorean)
                toEnglish.insert(QString::fromUtf8(p.korean), QString::fromUtf8(p.english));
            else
                toKorean.insert(QString::fromUtf8(p.english), QString::fromUtf8(p.korean));
        }
        return std::pair{toEnglish, toKorean};
    }();
    return korean ? table.second.value(caption) : table.first.value(caption);
}

} // namespace OtherNames
