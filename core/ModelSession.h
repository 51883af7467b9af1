// The viewer's model outside its window: the model shown and the path it came from, the texture
// roots in force, the recent paths, and the ways from one model to another (a load, the next or
// previous model of the folder or archive, a reload). The window shows what a call returns and
// keeps only its widgets.
#pragma once

#include "LoadPipeline.h"
#include "ModelFolder.h"
#include "ModelPath.h"
#include "RecentFiles.h"
#include "TextureRoots.h"

#include <memory>
#include <string>
#include <vector>

class TModelSession {
  public:
    // The model shown; replaced by each load from the moment its file is open.
    std::unique_ptr<TNIFFile> Model;
    // The --textures roots (folders or archives), tried after each model's own.
    std::vector<std::string> UserTextureRoots;
    // The roots kept between runs, tried after those; one that has gone finds nothing.
    std::vector<std::string> KeptTextureRoots;
    // The paths loaded to their end, most recent first, as absolute paths.
    TRecentFiles Recent;

    // Loads path (the window's hooks are called as LoadModelFile calls them). Errors propagate;
    // from the moment the file is open the session names the new path, whatever comes after.
    TLoadResult Load(const TModelPath& path, const TLoadHooks& hooks);
    // Loads the next (+1) or previous (-1) model of the current one's collection, each that fails
    // skipped with a line to hooks.Log, and returns the one loaded; none with nothing to step to
    // (a line says so). Raises when every other member failed.
    std::optional<TModelPath> Step(int direction, const TLoadHooks& hooks);
    // Loads the current path again, keeping the position a step gave it; false without one.
    bool Reload(const TLoadHooks& hooks);

    // The model's path since its file was opened; empty before the first load got that far.
    const TModelPath& Path() const { return FPath; }
    // " (2/31)" after a step to the second of 31 models; "" after any other load.
    const std::string& Position() const { return FPosition; }
    // The caption's name for the model: its display name and position.
    std::string Caption() const { return FPath.DisplayName() + FPosition; }
    // Where the last load looked for textures: its texture folder, and every root in order.
    const std::string& TextureFolder() const { return FPath.TextureFolder(); }
    const std::vector<TTextureRoot>& TextureRoots() const { return FRoots; }

  private:
    TLoadResult LoadAt(const TModelPath& path, const std::string& position,
                       const TLoadHooks& hooks);

    TModelPath FPath;
    std::string FPosition;
    std::vector<TTextureRoot> FRoots;
};
