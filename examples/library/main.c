/*
 * Prints two sample areas, 9 for the square and 10 for the triangle.
 */
#include <stdio.h>

#include "shapes.h"

int main(void)
{
    printf("square 3: %d\n", square_area(3));
    printf("triangle 4 x 5: %d\n", triangle_area(4, 5));
    return 0;
}
