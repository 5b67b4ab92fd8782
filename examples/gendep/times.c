/*
 * Multiplies two numbers as long; the product must fit that type.
 */
#include "calc.h"

number times(number a, number b)
{
    return a * b;
}
