#pragma once

#include <QString>

// Sizes of boards and frames in modules, with each number named: the sign
// list keeps a board's height first, the settings its width first, so a bare
// "6 x 2" is read either way.
namespace SizeTexts {

// "6 wide x 2 high modules", "가로 6 x 세로 2 모듈".
QString modules(bool korean, int width, int height);
// The captions beside the two boxes of a board size.
QString height(bool korean);
QString width(bool korean);

} // namespace SizeTexts
