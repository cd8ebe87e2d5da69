// tintlist-pic: editor sections for the PIC assemblers ASPIC, ASPIC7X, ASPIC8X and ASPIC42.
#include "core/stdio.h"
#include "profiles/pic/pic.h"

int main(int argc, char** argv) { return runstd(profilepic, argc, argv); }
