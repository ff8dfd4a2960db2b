/*
 * Defines the run's shared values; ReleaseHandle starts negative, the range that marks an error.
 */
#include "run/run_state.h"

PString ReleaseDir;
PString InstallDir;
char InstallMode = '0';
bool ResumedRun = false;
int16_t ReleaseHandle = -1;
int32_t InstallerSize = 0;
int32_t ProgressTotal = 0;
int32_t ProgressRemaining = 0;
int32_t ReplacedTotal = 0;
