// nearest.h — how far apart two names are, for the reader's warning about
// a directive name it does not know: it names the known one closest to it.
#pragma once

namespace mirvo {

// How many letters must change to make `a` into `b`, case ignored: a
// letter put in, left out, replaced, or two neighbours swapped counts one.
int name_distance(const char* a, const char* b);

}  // namespace mirvo
