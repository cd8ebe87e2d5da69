// tintlist-78c10: editor sections for the 78C10 assembler AS10.
#include "core/stdio.h"
#include "profiles/78c10/p78c10.h"

int main(int argc, char** argv) { return runstd(profile78c10, argc, argv); }
