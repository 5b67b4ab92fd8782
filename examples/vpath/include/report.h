/*
 * Declares the two values that main puts into its sentence.
 */
#ifndef REPORT_H
#define REPORT_H

const char* word(void);
int number(void);

#endif
