#pragma once

// The terms screen: returns once the user has typed AGREE and pressed Enter;
// ESC cancels the installation.
void AgreeToTerms();
