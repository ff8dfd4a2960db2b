/*
 * Hands the process's arguments straight to RunInstall, which ends the run.
 */
#include "driver/install_sequence.h"

int main(int argc, char** argv) {
  RunInstall(argc, argv);  // never returns
}
