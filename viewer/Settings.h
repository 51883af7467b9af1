// What the viewer keeps between runs, in one file under the user's XDG config folder
// ("<config>/nifview/nifview.json"). The camera, the check boxes and the number box are not
// kept: each run starts with them as designed. A field added here is read and written in
// Settings.cpp alone.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

// The view aids that stay from run to run.
struct TViewAidSettings {
    bool Orthographic = false;
    bool ShadedWireframe = false;
    bool SelectionBox = false;
    std::string Background;             // "#rrggbb"; empty: the view's own colour
    std::string LevelsOfDetail = "all"; // "all", "distance" or "level N" (N from 1)
};

struct TSettings {
    QByteArray Geometry;                  // the window's, as QWidget::saveGeometry gives it
    std::vector<std::string> RecentFiles; // most recent first
    std::string LastFolder;               // where Browse opens before a model is loaded
    // Folders and archives where textures are also looked for, in order (after --textures).
    std::vector<std::string> TextureRoots;
    // Each model shown leaves its picture in the desktop's shared thumbnail cache.
    bool CacheThumbnails = true;
    TViewAidSettings ViewAids;
};

class TSettingsFile {
  public:
    // The file under the config folder ($XDG_CONFIG_HOME, else ~/.config).
    TSettingsFile();
    explicit TSettingsFile(std::string path);

    // The settings stored, or the defaults when there is no file. A file that cannot be read or
    // holds nonsense is ignored: the defaults, and one line for the log.
    TSettings Read(const std::function<void(const std::string& line)>& log) const;
    // Replaces the file (through the atomic rule every output follows); raises Exception.
    void Write(const TSettings& settings) const;

    const std::string& Path() const { return FPath; }

  private:
    std::string FPath;
};

// Whether this run keeps no settings: the --no-settings option, or NIFVIEW_NO_SETTINGS=1 in the
// environment (so that tests never touch the user's own).
bool SettingsDisabled(bool option);

// Qt's own widgets keep state of their own (the file dialog its history) in a settings file of
// Qt's in the config folder, written past the program's rule for files. While this object lives
// that file goes to a folder of this run, removed with it, so the program writes its own
// settings file alone, and nothing at all with --no-settings.
class TQtSettingsFolder {
  public:
    TQtSettingsFolder();

  private:
    QTemporaryDir FFolder;
};
