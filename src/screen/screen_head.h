#pragma once

// The head shared by the dialog screens: clear the screen, hide the cursor,
// "Tarnwick" and "1.52/Install" top right, the outer frame from row 2 to 23
// and the screen's title over its top edge. The help line is the caller's.
void DrawScreenHead(const char* title);
