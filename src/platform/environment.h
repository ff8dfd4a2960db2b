#pragma once

// The value of an environment variable, or "" when it is unset.
const char* GetEnv(const char* name);
