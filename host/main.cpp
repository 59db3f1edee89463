// The process entry point. The program's own main was renamed gw_main by glimwave.h;
// this one belongs to the start-up.
#include "glimwave.h"
#include "run.h"

int main(int argc, char** argv) { return gw::host::run(argc, argv, &gw_main); }
