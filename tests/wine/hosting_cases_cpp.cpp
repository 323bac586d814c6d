// The hosting cases of hosting_cases.c, compiled as C++: the header and its helpers work the same from g++.
#include "tests/wine/hosting_cases.c"
