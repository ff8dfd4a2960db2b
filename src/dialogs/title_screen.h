#pragma once

// The first screen: the coloured title fill, the prompt row and the edition
// panel; returns after a key, with the keyboard empty and the kit attribute
// at the mapped 0Fh.
void ShowTitleScreen();
void ShowEditionPanel();
