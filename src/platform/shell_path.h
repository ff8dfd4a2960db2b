// The current directory as a user types it into a Linux shell, for the
// closing line of a fresh install.
#pragma once

// The host's absolute path of the current directory, in its real case; put
// in single quotes when it holds a character that the shell would otherwise
// take for syntax (a blank, a quote, $, *, ~, a byte outside ASCII...), a
// quote inside written as '\''. An empty string when it does not fit in
// size bytes, or holds a control character.
void ShellCurrentDir(char* out, int size);
