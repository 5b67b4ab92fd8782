/*
 * September has 30 days, with leap taken and ignored.
 */
#include "months.h"

int days_sep(int leap) {
    (void)leap;
    return 30;
}
