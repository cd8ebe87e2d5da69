// The PIC profile (assemblers ASPIC, ASPIC7X, ASPIC8X and ASPIC42).
#ifndef TINTLIST_PROFILES_PIC_H
#define TINTLIST_PROFILES_PIC_H

#include "core/profile.h"

extern const ProcessorProfile profilepic;

#endif
