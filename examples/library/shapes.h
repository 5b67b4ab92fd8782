/*
 * Declares the integer area functions, one source file for each shape.
 */
#ifndef SHAPES_H
#define SHAPES_H

int square_area(int side);
int triangle_area(int base, int height);

#endif
