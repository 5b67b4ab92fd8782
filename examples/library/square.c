/*
 * Squares the side in int, so sides above 46340 overflow a 32-bit int.
 */
#include "shapes.h"

int square_area(int side)
{
    return side * side;
}
