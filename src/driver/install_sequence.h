#pragma once

// The whole run, from start-up to the exit code. Never returns.
[[noreturn]] void RunInstall(int argc, char** argv);
