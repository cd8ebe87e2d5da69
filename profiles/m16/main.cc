// tintlist-m16: editor sections for the Mitsubishi 16 bit assembler AS77.
#include "core/program.h"
#include "profiles/m16/m16.h"

int main(int argc, char** argv) { return programmain(profilem16, argc, argv); }
