// The view menu's "Textures…" window: every image block of the model, with the file its name
// led the texture lookup to, and whether it loaded (format and size) or why not. Its "Texture
// folders…" button is wired by the main window to the dialog of that name.
#pragma once

#include "TextureReport.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

class TTexturesWindow : public QDialog {
    Q_OBJECT
  public:
    explicit TTexturesWindow(QWidget* parent = nullptr);

    // Lists the results of one texture walk over the model's images, looked up in folder.
    void ShowResults(const std::vector<TTextureResult>& results, const std::string& folder);

    QTreeWidget* tvwTextures = nullptr; // columns: ID, stored name, looked up, result, root
    QPushButton* btnTextureRoots = nullptr;
};
