// The second codes of the extended keys, as the PC keyboard gave them after a 0. The
// console backends deliver them and the screens compare with them; this is their one
// definition.
#pragma once

constexpr int SCAN_F1 = 59;
constexpr int SCAN_F10 = 68;
constexpr int SCAN_HOME = 71;
constexpr int SCAN_UP = 72;
constexpr int SCAN_PGUP = 73;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_END = 79;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_PGDN = 81;
constexpr int SCAN_INSERT = 82;
constexpr int SCAN_DELETE = 83;
