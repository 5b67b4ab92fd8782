/*
 * Adds two numbers as long; a sum beyond its range is undefined behaviour.
 */
#include "calc.h"

number add(number a, number b)
{
    return a + b;
}
