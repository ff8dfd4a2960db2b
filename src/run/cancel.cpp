/*
 * Ends a cancelled run through EndOnClearScreen, with no detail text.
 */
#include "run/cancel.h"

#include "run/end_on_screen.h"

void CancelInstall() {
  EndOnClearScreen("Tarnwick installation cancelled.", "", 0);
}
