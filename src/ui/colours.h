// The colour scheme of every screen: fourteen colour words, the built-in and monochrome
// sets, and the display mode that chooses between them.
#pragma once

#include <cstdint>

// Fourteen colour words in their stored order; "fore" words are foregrounds, "back"
// words backgrounds. C_ERRTEXT and C_DSKTEXT are fixed; the others can be set by BILL.INI.
struct ColourScheme {
    int16_t C_EDITTXT;  // fore: entered data, selection dialogs, report bodies
    int16_t C_HDGTXT;   // fore: frames, titles and labels of the working windows
    int16_t C_HLTTXT;   // fore: menu frames, titles and hot keys, emphasised values
    int16_t C_ATTNTXT;  // fore: warnings; 128 is added at start-up so it blinks
    int16_t C_ERRTEXT;  // fore: the error and printer message windows
    int16_t C_DSKTEXT;  // fore: the desktop's header and status rows
    int16_t C_MAINT;    // back: maintenance, billing and utility windows
    int16_t C_SELECT;   // back: report selection dialogs and the bill header area
    int16_t C_ERRORS;   // back: the error and printer message windows
    int16_t C_DSKTOP;   // back: the desktop
    int16_t C_REPORT;   // back: report screens
    int16_t C_MUTXT;    // fore: menu items and pick lists
    int16_t C_MENUS;    // back: menus and the bill-entry question window
    int16_t C_HELP;     // back: pick lists
};

extern ColourScheme scheme;
extern const ColourScheme DEFAULT_COLOURS;
extern const ColourScheme MONOCHROME_COLOURS;

// 7 means a monochrome display; set by init_screen and possibly by BILL.INI.
extern int16_t video_mode;

// The colours of the working windows (maintenance, billing and utility screens): labels,
// entered values, and banners and questions.
void use_label_colour();
void use_value_colour();
void use_highlight_colour();
