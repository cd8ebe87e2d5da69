// The 78C10 profile (assembler AS10).
#ifndef TINTLIST_PROFILES_78C10_H
#define TINTLIST_PROFILES_78C10_H

#include "core/profile.h"

extern const ProcessorProfile profile78c10;

#endif
