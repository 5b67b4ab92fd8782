/* One function per month: its number of days in a common or a leap year. */
int days_jan(int leap);
int days_feb(int leap);
int days_mar(int leap);
int days_apr(int leap);
int days_may(int leap);
int days_jun(int leap);
int days_jul(int leap);
int days_aug(int leap);
int days_sep(int leap);
int days_oct(int leap);
int days_nov(int leap);
int days_dec(int leap);
