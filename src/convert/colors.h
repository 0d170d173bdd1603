// The colours the program draws with: the theme both windows are painted in, which is also the
// background the conversion draws a picture's transparent pixels over. No Qt: the CLI and the
// windows take them from here.
#pragma once

#include "icon/icon_file.h"

namespace icogen {

// Background of both windows and nearly every control, and the colour of their texts.
inline constexpr Color themeBackColor = 0x00FF8800;  // RGB(0, 136, 255)
inline constexpr Color themeTextColor = 0x0000FFFF;  // RGB(255, 255, 0)

}  // namespace icogen
