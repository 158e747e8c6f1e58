/*
 * Builds the size captions of boards and frames: Korean when the flag is set, English otherwise.
 */
#include "language/sizetexts.h"

namespace SizeTexts {

QString modules(bool korean, int width, int height)
{
    // Both wordings put the width first, as %1, then the height.
    return korean ? QStringLiteral("가로 %1 x 세로 %2 모듈").arg(width).arg(height)
                  : QStringLiteral("%1 wide x %2 high modules").arg(width).arg(height);
}

QString height(bool korean)
{
    return korean ? QStringLiteral("세로") : QStringLiteral("Height");
}

QString width(bool korean)
{
    return korean ? QStringLiteral("가로") : QStringLiteral("Width");
}

} // namespace SizeTexts
