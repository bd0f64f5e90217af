// A test of strings that includes the text streamer, which is above it.
#include "encoding/text_streamer.h"
