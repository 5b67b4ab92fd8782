/*
 * March has 31 days; the leap day is counted in February.
 */
#include "months.h"

int days_mar(int leap) {
    (void)leap;
    return 31;
}
