// Stands in for the text streamer header of the fixture tree.
