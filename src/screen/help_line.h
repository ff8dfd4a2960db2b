#pragma once

// The help line on screen row 0: text whose 01h bytes toggle between the
// normal (3) and highlighted (14) hardware attributes, then blanks in
// attribute 7 up to column 67. Columns 68 to 79 are left alone.
void ShowHelpLine(const char* text);
