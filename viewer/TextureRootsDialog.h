// "Texture folders…": the folders and archives, beyond the model's own places, where the viewer
// also looks for textures, in the order they are tried. It edits a list and knows nothing of the
// main window: the caller reads Roots() when it is accepted.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QListWidget;
class QPushButton;

class TTextureRootsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TTextureRootsDialog(QWidget* parent = nullptr);

    // Lists the roots; a root that names nothing now stays listed, marked as missing.
    void SetRoots(const std::vector<std::string>& roots);
    std::vector<std::string> Roots() const;
    // Adds a root at the end and selects it; one listed already is selected instead.
    void AddRoot(const std::string& path);

    // Ask the user for a folder or an archive; "" when none was chosen. File dialogs unless
    // replaced (the tests answer them).
    std::function<std::string(QWidget* parent)> ChooseFolder;
    std::function<std::string(QWidget* parent)> ChooseArchive;
    // An error that ended a command.
    std::function<void(const std::string& text)> OnError;

    QListWidget* lstRoots = nullptr;
    QPushButton* btnAddFolder = nullptr;
    QPushButton* btnAddArchive = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QDialogButtonBox* Buttons = nullptr; // OK and Cancel

  private:
    void CreateControls();
    void btnAddClick(const std::function<std::string(QWidget*)>& choose);
    void btnRemoveClick();
    // Moves the selected root by one place (-1 up, +1 down).
    void MoveSelected(int direction);
    void UpdateButtons();
    void Report(const std::function<void()>& command);
};
