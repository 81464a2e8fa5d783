// What both programs do first: standard input, output and error that the
// caller left closed are opened on /dev/null, so that no file the program
// opens takes their numbers (a picture's temporary file as descriptor 2
// would take the progress lines into the picture).
#pragma once

// Gives each of the descriptors 0, 1 and 2 that is closed to /dev/null.
void reopenClosedStandardDescriptors();
