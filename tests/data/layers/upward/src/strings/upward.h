// A string header that reaches up to the text streamer: the edge the
// layer check must refuse.
#include "streamer/text_streamer.h"
