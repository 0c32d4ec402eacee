/*
 * Passes the command line on and returns the program's exit code.
 */
#include "session/app/startup.h"

int main(int argc, char** argv) {
  return poread::session::RunProgram(argc, argv);
}
