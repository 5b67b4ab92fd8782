# Template of the calc project.  gendep writes the makefile from it: the
# definitions of SRCS, OBJS and HDRS get the project's files, and the
# dependency lines follow the marker line at the end.  After adding a
# source or an #include, run `kmake depend`.
PROGRAM = calc
SRCS =
OBJS =
HDRS =

$(PROGRAM): $(OBJS)
	$(CC) -o $@ $(OBJS)

depend:
	gendep

clean:
	-del $(PROGRAM)
	-del *.o
