// tintlist-m16: editor sections for the Mitsubishi 16 bit assembler AS77.
#include "core/stdio.h"
#include "profiles/m16/m16.h"

int main(int argc, char** argv) { return runstd(profilem16, argc, argv); }
