#include "shapes.h"

int triangle_area(int base, int height)
{
    /* Multiplying first loses at most the final half: 3 x 5 gives 15 / 2 = 7, whereas 3 / 2 * 5
       would give 5. */
    return base * height / 2;
}
