#pragma once

// The warning screen after a failed archive check. Returns once F10 is
// pressed (install anyway); ESC cancels the installation.
void AskInstallAnyway();
