// The window's part in the shared thumbnail cache: after a model is shown, nifthumb --cache draws
// its file's entries in a process of its own. A process rather than a draw in the window: the
// window's GL context stays the view's alone, the window never waits on a software rasteriser for
// a picture (tens to hundreds of milliseconds), a crash while drawing costs the picture only, and
// the picture is the very one nifthumb --cache makes, up-to-date check included.
#pragma once

#include <string>
#include <vector>

// nifthumb next to the program in executableDir (installed), else in the build tree's
// ../tools/nifthumb; "" when there is none.
std::string NifthumbFor(const std::string& executableDir);

// Starts "nifthumb --cache -j 1 [--textures ROOT]... -- FILE" detached: its own session, its
// output discarded, reaped by a thread of its own (never a zombie, never waited for). The calling
// thread pays for a spawn and nothing else. Returns false when no process could be started.
bool StartThumbnailCacheWriter(const std::string& nifthumb, const std::string& file,
                               const std::vector<std::string>& textureRoots);
