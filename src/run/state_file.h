// The state file TARNWIK.INS: ReleaseDir and InstallDir, one line each,
// always in the current directory.
#pragma once

void LoadInstallState();
// Silently skipped when the file cannot be created.
void SaveInstallState();
