/*
 * January, the first entry in main's table, has 31 days regardless of leap.
 */
#include "months.h"

int days_jan(int leap) {
    (void)leap;
    return 31;
}
