/*
 * Keeps the colours in use, which the three helpers read at each call, so a changed scheme applies
 * from the next one.
 */
#include "ui/colours.h"

#include "ui/screen.h"

const ColourScheme DEFAULT_COLOURS = {15, 0, 14, 5, 15, 0, 3, 1, 4, 7, 0, 7, 1, 5};
const ColourScheme MONOCHROME_COLOURS = {15, 7, 15, 15, 15, 7, 0, 0, 0, 0, 0, 7, 0, 0};

// A copy, so changes leave the built-in set whole.
ColourScheme scheme = DEFAULT_COLOURS;
int16_t video_mode = 3;

void use_label_colour() { set_colour(scheme.C_HDGTXT, scheme.C_MAINT); }
void use_value_colour() { set_colour(scheme.C_EDITTXT, scheme.C_MAINT); }
void use_highlight_colour() { set_colour(scheme.C_HLTTXT, scheme.C_MAINT); }
