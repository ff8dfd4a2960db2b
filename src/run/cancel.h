#pragma once

// Clears the screen, shows the cursor, writes "Tarnwick installation
// cancelled." and ends the run with exit code 0. Writes no file.
[[noreturn]] void CancelInstall();
