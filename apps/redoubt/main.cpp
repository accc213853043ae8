// The game's program: parses the command line and hands over to the runner.
#include "apps/redoubt/runner.h"

int main(int argc, char** argv) { return rd::RunMain(argc, argv); }
