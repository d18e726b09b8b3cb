#include "foundation/Random15.h"

Random15 theRandom15;

int Random15::Next()
{
    // A linear congruential step; the high bits are the better ones.
    state = state * 1103515245u + 12345u;
    return int((state >> 16) & 0x7FFFu);
}
