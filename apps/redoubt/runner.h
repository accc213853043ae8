// The program's shape, shared by the windowed and the headless modes:
// parse options, build the engine, load the first scene, loop frames, write
// what was asked for (dump, result), shut down.
#pragma once

namespace rd {

int RunMain(int argc, char** argv);

}  // namespace rd
