// Key presses as an xterm sends them (TERM=xterm-256color, normal cursor-key
// mode). Send them with PtySession::Send.
#pragma once

namespace twtest::keys {

inline constexpr const char* kEnter = "\r";
inline constexpr const char* kEsc = "\x1B";
inline constexpr const char* kBackspace = "\x7F";  // xterm's kbs is ^?
inline constexpr const char* kTab = "\t";

inline constexpr const char* kF1 = "\x1BOP";
inline constexpr const char* kF2 = "\x1BOQ";
inline constexpr const char* kF3 = "\x1BOR";
inline constexpr const char* kF4 = "\x1BOS";
inline constexpr const char* kF5 = "\x1B[15~";
inline constexpr const char* kF6 = "\x1B[17~";  // 16 is skipped, as on a VT220
inline constexpr const char* kF7 = "\x1B[18~";
inline constexpr const char* kF8 = "\x1B[19~";
inline constexpr const char* kF9 = "\x1B[20~";
inline constexpr const char* kF10 = "\x1B[21~";
// Alt+0, which the installer takes for F10 where the terminal keeps F10.
inline constexpr const char* kAltZero =
    "\x1B"
    "0";

inline constexpr const char* kUp = "\x1B[A";
inline constexpr const char* kDown = "\x1B[B";
inline constexpr const char* kRight = "\x1B[C";
inline constexpr const char* kLeft = "\x1B[D";
inline constexpr const char* kHome = "\x1B[H";
inline constexpr const char* kEnd = "\x1B[F";
inline constexpr const char* kPgUp = "\x1B[5~";
inline constexpr const char* kPgDn = "\x1B[6~";
inline constexpr const char* kIns = "\x1B[2~";
inline constexpr const char* kDel = "\x1B[3~";

// The same keys in application cursor-key mode (after terminfo smkx).
inline constexpr const char* kUpApp = "\x1BOA";
inline constexpr const char* kDownApp = "\x1BOB";
inline constexpr const char* kRightApp = "\x1BOC";
inline constexpr const char* kLeftApp = "\x1BOD";
inline constexpr const char* kHomeApp = "\x1BOH";
inline constexpr const char* kEndApp = "\x1BOF";

}  // namespace twtest::keys
