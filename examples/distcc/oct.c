/*
 * October has 31 days, with leap taken and ignored.
 */
#include "months.h"

int days_oct(int leap) {
    (void)leap;
    return 31;
}
