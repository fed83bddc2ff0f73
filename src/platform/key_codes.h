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

// Keys that no screen uses still arrive, so that each screen treats them as any other
// extended key it has no use for. Function keys with a modifier run from F1 to F10 in
// a block of ten, F11 and F12 in a pair.
constexpr int SCAN_SHIFT_TAB = 15;
constexpr int SCAN_SHIFT_F1 = 84;
constexpr int SCAN_CTRL_F1 = 94;
constexpr int SCAN_ALT_F1 = 104;
constexpr int SCAN_F11 = 133;
constexpr int SCAN_F12 = 134;
constexpr int SCAN_SHIFT_F11 = 135;
constexpr int SCAN_CTRL_F11 = 137;
constexpr int SCAN_ALT_F11 = 139;

constexpr int SCAN_CTRL_LEFT = 115;
constexpr int SCAN_CTRL_RIGHT = 116;
constexpr int SCAN_CTRL_END = 117;
constexpr int SCAN_CTRL_PGDN = 118;
constexpr int SCAN_CTRL_HOME = 119;
constexpr int SCAN_CTRL_PGUP = 132;
constexpr int SCAN_CTRL_UP = 141;
constexpr int SCAN_CTRL_DOWN = 145;
constexpr int SCAN_CTRL_INSERT = 146;
constexpr int SCAN_CTRL_DELETE = 147;

constexpr int SCAN_ALT_HOME = 151;
constexpr int SCAN_ALT_UP = 152;
constexpr int SCAN_ALT_PGUP = 153;
constexpr int SCAN_ALT_LEFT = 155;
constexpr int SCAN_ALT_RIGHT = 157;
constexpr int SCAN_ALT_END = 159;
constexpr int SCAN_ALT_DOWN = 160;
constexpr int SCAN_ALT_PGDN = 161;
constexpr int SCAN_ALT_INSERT = 162;
constexpr int SCAN_ALT_DELETE = 163;

// The PC gave Shift with a grey cursor key the plain key's code, which a screen would
// act on; here they have codes of their own past the PC's last one (166): the plain
// key's code plus 100.
constexpr int SCAN_SHIFT_HOME = SCAN_HOME + 100;
constexpr int SCAN_SHIFT_UP = SCAN_UP + 100;
constexpr int SCAN_SHIFT_PGUP = SCAN_PGUP + 100;
constexpr int SCAN_SHIFT_LEFT = SCAN_LEFT + 100;
constexpr int SCAN_SHIFT_RIGHT = SCAN_RIGHT + 100;
constexpr int SCAN_SHIFT_END = SCAN_END + 100;
constexpr int SCAN_SHIFT_DOWN = SCAN_DOWN + 100;
constexpr int SCAN_SHIFT_PGDN = SCAN_PGDN + 100;
constexpr int SCAN_SHIFT_INSERT = SCAN_INSERT + 100;
constexpr int SCAN_SHIFT_DELETE = SCAN_DELETE + 100;
