// A test of strings that includes the text streamer, which is above it.
#include "streamer/text_streamer.h"
