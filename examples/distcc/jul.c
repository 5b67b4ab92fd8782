/*
 * July has 31 days; the void cast marks leap as deliberately unused.
 */
#include "months.h"

int days_jul(int leap) {
    (void)leap;
    return 31;
}
