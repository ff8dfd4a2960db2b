// Program parameters. (The program's end is the kit's: ProgramExit.)
#pragma once

// Also takes the owner's bits out of the umask, so that every file and
// directory the installer creates is writable by its owner; the programs it
// starts get the umask as found.
void InitProgram(int argc, char** argv);

// Number of program parameters (argv[1] onward).
int ParamCount();

// Parameter 0 is the full path of the running executable, from
// /proc/self/exe (argv[0] can be a bare name found on PATH); 1 onward are the
// arguments.
const char* ParamStr(int index);
