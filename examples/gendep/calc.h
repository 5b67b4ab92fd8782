/*
 * Declares the arithmetic that main calls, and passes types.h on to its includers.
 */
#ifndef CALC_H
#define CALC_H

#include "types.h"

number add(number a, number b);
number times(number a, number b);

#endif
