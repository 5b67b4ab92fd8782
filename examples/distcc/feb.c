/*
 * February alone depends on leap: any nonzero value gives 29, zero 28.
 */
#include "months.h"

int days_feb(int leap) { return leap ? 29 : 28; }
