/*
 * Reads an environment variable, with an unset one given as "".
 */
#include "platform/environment.h"

#include <stdlib.h>

const char* GetEnv(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}
