// Running outside programs through the command interpreter.
#pragma once

// Runs `program` with a DOS command tail ("/c COMMAND ..."): the program is
// `program` when it is not empty, otherwise /bin/sh; "/c" becomes "-c" and a
// redirection to the DOS device NUL goes to /dev/null. The child runs in the
// current directory, with that directory in front of PATH, and all three
// standard streams on /dev/null. Waits for it; its status is ignored, and a
// program that cannot be started is skipped silently. The child may have
// changed the terminal: redrawing the screen afterwards is the caller's job.
void RunCommandInterpreter(const char* program, const char* tail);
