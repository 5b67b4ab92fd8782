#ifndef TYPES_H
#define TYPES_H

/* main prints these values with %ld, so changing this type means changing that format too. */
typedef long number;

#endif
