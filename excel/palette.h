#pragma once
// The spreadsheet's standard palette of 56 colours, by colour index.
#include <QtGlobal>

namespace excel {

// 0xRRGGBB of colour index 1 to 56; 0 for any other index.
quint32 paletteColor(int colorIndex);
// The first colour index of the palette with that colour; 0 when none has it.
int paletteIndexOf(quint32 rgb);

} // namespace excel
