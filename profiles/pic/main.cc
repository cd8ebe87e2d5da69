// tintlist-pic: editor sections for the PIC assemblers ASPIC, ASPIC7X, ASPIC8X and ASPIC42.
#include "core/program.h"
#include "profiles/pic/pic.h"

int main(int argc, char** argv) { return programmain(profilepic, argc, argv); }
