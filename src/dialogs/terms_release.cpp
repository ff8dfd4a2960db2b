/*
 * Asks for agreement to the terms before the release directory is chosen.
 */
#include "dialogs/terms_release.h"

#include "dialogs/release_dir_screen.h"
#include "dialogs/terms_screen.h"

void RunTermsAndReleaseCheck() {
  AgreeToTerms();
  ChooseReleaseDirectory();
}
