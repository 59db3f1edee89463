// The VGA registers the model reads, by name: register indices and the bits within
// them, for the adapter (vga.cpp) and the short paths that depend on its mode
// (machine.cpp).
#pragma once

#include <cstdint>

namespace pc::vga_reg {

// Miscellaneous Output (3C2h write, 3CCh read).
inline constexpr std::uint8_t kMiscColorAddresses = 0x01;  // CRTC at 3D4h/3D5h, status at 3DAh
inline constexpr int kMiscClockShift = 2;                   // bits 2-3: dot clock select
inline constexpr std::uint8_t kMiscClockMask = 0x03;

// Sequencer (3C4h index, 3C5h data).
inline constexpr int kSeqClocking = 1;
inline constexpr std::uint8_t kClockingEightDots = 0x01;  // characters 8 dots wide, not 9
inline constexpr std::uint8_t kClockingHalfDots = 0x08;   // dot clock divided by 2
inline constexpr std::uint8_t kClockingScreenOff = 0x20;
inline constexpr int kSeqMapMask = 2;
inline constexpr int kSeqCharacterMap = 3;  // text fonts: map B in bits 0-1 and 4, map A in 2-3 and 5
inline constexpr int kSeqMemoryMode = 4;
inline constexpr std::uint8_t kMemorySequential = 0x04;  // odd/even addressing off
inline constexpr std::uint8_t kMemoryChain4 = 0x08;      // low two address bits pick the plane

// Graphics Controller (3CEh index, 3CFh data).
inline constexpr int kGcSetReset = 0;
inline constexpr int kGcEnableSetReset = 1;
inline constexpr int kGcColorCompare = 2;
inline constexpr int kGcDataRotate = 3;
inline constexpr std::uint8_t kRotateCount = 0x07;
inline constexpr int kRotateFunctionShift = 3;  // bits 3-4: replace, AND, OR, XOR
inline constexpr int kGcReadMapSelect = 4;
inline constexpr int kGcMode = 5;
inline constexpr std::uint8_t kModeWriteMode = 0x03;
inline constexpr std::uint8_t kModeReadCompare = 0x08;  // read mode 1
inline constexpr std::uint8_t kModeShift256 = 0x40;     // 256-colour shift: graphics of mode 13h
inline constexpr int kGcColorDontCare = 7;
inline constexpr int kGcBitMask = 8;
inline constexpr int kGcLast = 8;

// CRT Controller (3D4h index, 3D5h data).
inline constexpr int kCrtcHorizontalTotal = 0x00;
inline constexpr int kCrtcHorizontalDisplayEnd = 0x01;
inline constexpr int kCrtcVerticalTotal = 0x06;
inline constexpr int kCrtcOverflow = 0x07;
inline constexpr std::uint8_t kOverflowLineCompare8 = 0x10;  // the one bit protection lets through
inline constexpr int kCrtcPresetRowScan = 0x08;
inline constexpr std::uint8_t kPresetRowScan = 0x1F;  // the first character row's first scan line
inline constexpr int kCrtcMaxScanLine = 0x09;
inline constexpr std::uint8_t kMaxScanLineCount = 0x1F;
inline constexpr int kMaxScanLineCompare9Shift = 6;
inline constexpr std::uint8_t kMaxScanLineDouble = 0x80;  // each line scanned twice
inline constexpr int kCrtcCursorStart = 0x0A;
inline constexpr std::uint8_t kCursorOff = 0x20;
inline constexpr std::uint8_t kCursorLine = 0x1F;  // in Cursor Start and Cursor End
inline constexpr int kCrtcCursorEnd = 0x0B;
inline constexpr int kCrtcStartHigh = 0x0C;
inline constexpr int kCrtcStartLow = 0x0D;
inline constexpr int kCrtcCursorHigh = 0x0E;
inline constexpr int kCrtcCursorLow = 0x0F;
inline constexpr int kCrtcRetraceStart = 0x10;
inline constexpr int kCrtcRetraceEnd = 0x11;
inline constexpr std::uint8_t kRetraceEndLength = 0x0F;  // low four bits of the end line
inline constexpr std::uint8_t kRetraceEndProtect = 0x80;  // registers 0-7 write-protected
inline constexpr int kCrtcDisplayEnd = 0x12;
inline constexpr int kCrtcOffset = 0x13;
inline constexpr int kCrtcUnderline = 0x14;
inline constexpr std::uint8_t kUnderlineLine = 0x1F;
inline constexpr std::uint8_t kUnderlineDoubleword = 0x40;
inline constexpr int kCrtcModeControl = 0x17;
inline constexpr std::uint8_t kModeControlWrap15 = 0x20;  // word mode takes address bit 15, not 13
inline constexpr std::uint8_t kModeControlByte = 0x40;    // byte addressing, not word
inline constexpr int kCrtcLineCompare = 0x18;
inline constexpr int kCrtcLast = 0x18;
inline constexpr int kCrtcProtectedLast = 0x07;

// Attribute Controller (3C0h): the index register's palette address source bit; clear,
// the display shows the border colour only.
inline constexpr std::uint8_t kAttrPaletteSource = 0x20;
inline constexpr int kAttrModeControl = 0x10;
inline constexpr std::uint8_t kAttrGraphics = 0x01;
inline constexpr std::uint8_t kAttrLineGraphics = 0x04;     // C0h-DFh carry dot 8 into the ninth
inline constexpr std::uint8_t kAttrBlink = 0x08;            // attribute bit 7 blinks, not bright background
inline constexpr std::uint8_t kAttrPanAboveSplit = 0x20;    // below the line compare, no pel panning
inline constexpr std::uint8_t kAttrColourSelect54 = 0x80;   // bits 5-4 from Colour Select
inline constexpr int kAttrPlaneEnable = 0x12;
inline constexpr int kAttrPanning = 0x13;
inline constexpr int kAttrColourSelect = 0x14;
inline constexpr int kAttrLast = 0x14;

// Input Status 1 (3DAh read).
inline constexpr std::uint8_t kStatusBlank = 0x01;    // display blanked (either direction)
inline constexpr std::uint8_t kStatusRetrace = 0x08;  // vertical retrace

}  // namespace pc::vga_reg
