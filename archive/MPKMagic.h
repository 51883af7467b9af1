// Recognising an MPAK archive by its first bytes, so that a file is opened as an archive whatever
// its name says (a file manager types files by content too).
#pragma once

class TStream;

// True when the stream starts with the archive magic "MPAK". Reads at most four bytes from the
// start and leaves the stream's position where it was.
bool StartsWithMPKMagic(TStream& stream);
